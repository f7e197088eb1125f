/*
 * Sorts eigenpairs in place by selection. Each exchange moves the eigenvalue, its tag and its
 * eigenvector together, so that a pair stays whole; positions count from each array's own lower
 * bound.
 */
#include "kvx/state/eigord.hpp"

#include <utility>

#include "math/swap.hpp"

namespace kvx {

void eigord(int mb, int nb, lib::ArrayRef<double, 2> c, lib::ArrayRef<int, 1> nsym, lib::ArrayRef<double, 1> eval) {
  if (nb <= 0) return;
  lib::require_size(eval, nb);
  lib::require_size(nsym, nb);
  if (mb > 0) lib::require_size(c, mb, nb);
  const rt::index_t v0 = eval.lbound(1), t0 = nsym.lbound(1);
  for (int i = 1; i <= nb; ++i) {
    double bound = 1.0e30;
    int chosen = i;  // stays when no value qualifies
    for (int j = i; j <= nb; ++j)
      if (eval(v0 + j - 1) < bound) {
        bound = eval(v0 + j - 1);
        chosen = j;
      }
    if (chosen == i) continue;
    std::swap(eval(v0 + i - 1), eval(v0 + chosen - 1));
    std::swap(nsym(t0 + i - 1), nsym(t0 + chosen - 1));
    // With mb <= 0 there are no eigenvectors to carry, and c is not touched.
    if (mb > 0) lib::swap(c.column(c.lbound(2) + i - 1), c.column(c.lbound(2) + chosen - 1), mb);
  }
}

}  // namespace kvx

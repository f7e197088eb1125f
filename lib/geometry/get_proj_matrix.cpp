/*
 * Fills m with the outer product of a with itself; this is a projector onto a only if a has unit
 * length.
 */
#include "geometry/projection.hpp"

namespace lib {

void get_proj_matrix(int n, ConstArrayRef<double, 1> a, ArrayRef<double, 2> m) {
  if (n < 1) return;
  require_size(a, n);
  require_size(m, n, n);
  const rt::index_t a0 = a.lbound(1) - 1;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i)
      m.unchecked(m.lbound(1) + i - 1, m.lbound(2) + j - 1) = a.unchecked(a0 + i) * a.unchecked(a0 + j);
}

}  // namespace lib

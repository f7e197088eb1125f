/*
 * Averages each off-diagonal pair of the n x n block in place; opposite elements 1 and 3 both
 * become 2.
 */
#include "math/small_matrix.hpp"

namespace lib {

void set_sym_matrix(int n, ArrayRef<double, 2> a) {
  require_size(a, n, n);
  const rt::index_t r0 = a.lbound(1) - 1, c0 = a.lbound(2) - 1;
  for (int i = 2; i <= n; ++i) {
    for (int j = 1; j < i; ++j) {
      double& lower = a.unchecked(r0 + i, c0 + j);
      lower = (lower + a.unchecked(r0 + j, c0 + i)) / 2.0;
      a.unchecked(r0 + j, c0 + i) = lower;
    }
  }
}

}  // namespace lib

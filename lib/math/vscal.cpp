/*
 * Scales v in place after one size check, whatever its lower bound.
 */
#include "math/small_matrix.hpp"

namespace lib {

void vscal(int n, double skal, ArrayRef<double, 1> v) {
  require_size(v, n);
  for (int i = 0; i < n; ++i) v.unchecked(v.lbound(1) + i) = skal * v.unchecked(v.lbound(1) + i);
}

}  // namespace lib

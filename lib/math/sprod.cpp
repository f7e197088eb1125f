/*
 * Both sizes are checked once up front, so the loop reads unchecked from each lower bound.
 */
#include "math/small_matrix.hpp"

namespace lib {

double sprod(int n, ConstArrayRef<double, 1> v1, ConstArrayRef<double, 1> v2) {
  require_size(v1, n);
  require_size(v2, n);
  double s = 0.0;
  for (int i = 0; i < n; ++i) s = s + v1.unchecked(v1.lbound(1) + i) * v2.unchecked(v2.lbound(1) + i);
  return s;
}

}  // namespace lib

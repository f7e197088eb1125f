/*
 * Sums the six signed products of a 3 x 3 determinant. The view overload checks the extents,
 * copies from the view's own lower bounds into a Mat3 and delegates.
 */
#include "math/small_matrix.hpp"

namespace lib {

double determinant3(const math::Mat3& a) {
  return a(1, 1) * a(2, 2) * a(3, 3) + a(1, 2) * a(2, 3) * a(3, 1) + a(1, 3) * a(2, 1) * a(3, 2) -
         a(1, 3) * a(2, 2) * a(3, 1) - a(1, 1) * a(2, 3) * a(3, 2) - a(1, 2) * a(2, 1) * a(3, 3);
}

double determinant3(ConstArrayRef<double, 2> a) {
  require_size(a, 3, 3);
  math::Mat3 m;
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) m(i, j) = a.unchecked(a.lbound(1) + i - 1, a.lbound(2) + j - 1);
  return determinant3(m);
}

}  // namespace lib

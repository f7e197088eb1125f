/*
 * Gives the root-mean-square difference of two vectors: (0, 0) against (3, 4) gives sqrt(25 / 2),
 * about 3.54. For n < 1, d is left unwritten.
 */
#include <cmath>

#include "geometry/bonds.hpp"

namespace lib {

void get_dv(int n, ConstArrayRef<double, 1> v1, ConstArrayRef<double, 1> v2, double& d,
            int& info) {
  info = 0;
  if (n < 1) {
    info = -1;
    return;
  }
  require_size(v1, n);
  require_size(v2, n);
  double sum = 0.0;
  for (int i = 1; i <= n; ++i) {
    const double diff = v1.unchecked(v1.lbound(1) + i - 1) - v2.unchecked(v2.lbound(1) + i - 1);
    sum = sum + diff * diff;
  }
  d = std::sqrt(sum / n);
}

}  // namespace lib

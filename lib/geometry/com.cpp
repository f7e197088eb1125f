/*
 * Shifts a geometry in place so that its mass-weighted mean position becomes the origin.
 */
#include "geometry/mass_weighting.hpp"

namespace lib {

void com(int n, ConstArrayRef<double, 1> mass, ArrayRef<double, 2> x, int& info) {
  info = 0;
  if (n < 0) {
    info = -1;
    return;
  }
  // An empty geometry succeeds with info 0, before total = 0 could divide.
  if (n == 0) return;
  require_size(mass, n);
  require_size(x, 3, n);
  const rt::index_t m0 = mass.lbound(1) - 1;
  const rt::index_t r0 = x.lbound(1) - 1, c0 = x.lbound(2) - 1;
  double sum[3] = {0.0, 0.0, 0.0};
  double total = 0.0;
  for (int i = 1; i <= n; ++i) {
    const double m = mass.unchecked(m0 + i);
    for (int c = 1; c <= 3; ++c) sum[c - 1] = x.unchecked(r0 + c, c0 + i) * m + sum[c - 1];
    total = total + m;
  }
  // Masses 1 and 3 at 0 and 4 give 12 / 4 = 3, moving them to -3 and 1.
  double centre[3];
  for (int c = 0; c < 3; ++c) centre[c] = sum[c] / total;
  for (int i = 1; i <= n; ++i)
    for (int c = 1; c <= 3; ++c) x.unchecked(r0 + c, c0 + i) = x.unchecked(r0 + c, c0 + i) - centre[c - 1];
}

}  // namespace lib

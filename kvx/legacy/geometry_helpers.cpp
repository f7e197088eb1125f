/*
 * Small geometry routines: the distance of two points, the angle at a middle point, a fit of one
 * geometry to another by turning about the x axis, and an exchange of two vectors. The fit tries a
 * fixed grid of angles and applies the best one to the geometry and its companion columns.
 */
#include <algorithm>
#include <cmath>

#include "kvx/legacy/small_routines.hpp"
#include "math/swap.hpp"
#include "rt/list_output.hpp"
#include "rt/units.hpp"

namespace legacy {

double dist(const math::Vec3& x, const math::Vec3& y) {
  double s = 0.0;
  for (std::size_t k = 0; k < 3; ++k) s = s + (x[k] - y[k]) * (x[k] - y[k]);
  return std::sqrt(s);
}

// The angle is taken at y, in degrees; y must differ from x and z, as both distances are divisors.
double angle(const math::Vec3& x, const math::Vec3& y, const math::Vec3& z) {
  double aa = 0.0;
  for (std::size_t k = 0; k < 3; ++k) aa = aa + (x[k] - y[k]) * (z[k] - y[k]);
  // Rounding can put the cosine of collinear points just outside [-1, 1].
  const double cosine = std::clamp(aa / dist(x, y) / dist(y, z), -1.0, 1.0);
  return 180.0 * std::acos(cosine) / pi_single;
}

// Tries 0 to 360 degrees in steps of 0.1 and compares only y and z, which the turn changes. x2
// stays untouched during the scan, so each trial starts from the same geometry.
void c2x(ConstArrayRef<double, 2> x1, ArrayRef<double, 2> x2, int n, ArrayRef<double, 2> c2, int m3, int n23) {
  if (n > 0) {
    lib::require_size(x1, 3, n);
    lib::require_size(x2, 3, n);
  }
  if (n23 > 0 && n > 0) {
    if (3 * n > m3) rt::detail::index_out_of_range(c2.name(), 1, 3 * n, 1, m3);
    lib::require_size(c2, 3 * n, n23);
  }
  const auto turned = [&](int i, double ca, double sa, double& yy, double& zz) {
    yy = x2.unchecked(2, i) * ca - x2.unchecked(3, i) * sa;
    zz = x2.unchecked(3, i) * ca + x2.unchecked(2, i) * sa;
  };
  double errm = static_cast<double>(1.0e30f);
  double ca0 = 1.0, sa0 = 0.0;
  for (int ia = 0; ia <= 3600; ++ia) {
    // The angle is formed in single precision, as the scan always was.
    const float degrees = static_cast<float>(ia) / 10.0f;
    const float radians = degrees / 180.0f * static_cast<float>(pi_single);
    const double ca = std::cos(static_cast<double>(radians));
    const double sa = std::sin(static_cast<double>(radians));
    double err = 0.0;
    for (int i = 1; i <= n; ++i) {
      double yy, zz;
      turned(i, ca, sa, yy, zz);
      err = err + (x1.unchecked(2, i) - yy) * (x1.unchecked(2, i) - yy) +
            (x1.unchecked(3, i) - zz) * (x1.unchecked(3, i) - zz);
    }
    // The strict test keeps the first of equal fits; if no error is below the starting bound, the
    // turn stays the identity.
    if (err < errm) {
      errm = err;
      ca0 = ca;
      sa0 = sa;
      rt::write_list(rt::stdout_unit, "opt", degrees, err);
    }
  }
  for (int i = 1; i <= n; ++i) {
    double yy, zz;
    turned(i, ca0, sa0, yy, zz);
    // Both new values are formed before either is stored, since each needs the old y and z.
    x2.unchecked(2, i) = yy;
    x2.unchecked(3, i) = zz;
    for (int j = 1; j <= n23; ++j) {
      const int r = 3 * (i - 1);
      const double p = c2.unchecked(r + 2, j), q = c2.unchecked(r + 3, j);
      c2.unchecked(r + 2, j) = p * ca0 - q * sa0;
      c2.unchecked(r + 3, j) = q * ca0 + p * sa0;
    }
  }
}

void swaparray(int n, ArrayRef<double, 1> a, ArrayRef<double, 1> b) { lib::swap(a, b, n); }

}  // namespace legacy

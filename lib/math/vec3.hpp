// Small value types for Cartesian 3-vectors and 3 x 3 matrices.
#pragma once

#include <array>
#include <cmath>

namespace math {

// Components x, y, z at [0], [1], [2].
using Vec3 = std::array<double, 3>;

// A 3 x 3 matrix stored column by column; (i, j) is row i, column j, from 1.
// A rotation acts on column vectors, v' = R v.
struct Mat3 {
  std::array<double, 9> m{};

  double& operator()(int i, int j) { return m[(i - 1) + 3 * (j - 1)]; }
  double operator()(int i, int j) const { return m[(i - 1) + 3 * (j - 1)]; }
  double* data() { return m.data(); }
  const double* data() const { return m.data(); }
  bool operator==(const Mat3&) const = default;
};

// a b, each element summed from zero in rising k.
inline Mat3 product(const Mat3& a, const Mat3& b) {
  Mat3 c;
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) {
      double s = 0.0;
      for (int k = 1; k <= 3; ++k) s = s + a(i, k) * b(k, j);
      c(i, j) = s;
    }
  return c;
}

// The matrix of the cross product with v: [v]x w = v x w.
inline Mat3 cross_matrix(const Vec3& v) {
  Mat3 k;
  k(1, 2) = -v[2];
  k(1, 3) = v[1];
  k(2, 1) = v[2];
  k(2, 3) = -v[0];
  k(3, 1) = -v[1];
  k(3, 2) = v[0];
  return k;
}

// The index (0, 1, 2) of the component of v largest in magnitude, the
// first of equal ones: the coordinate axis v lies nearest to.
inline int largest_component(const Vec3& v) {
  int k = 0;
  for (int c = 1; c < 3; ++c)
    if (std::fabs(v[static_cast<std::size_t>(c)]) > std::fabs(v[static_cast<std::size_t>(k)])) k = c;
  return k;
}

// The turn by angle (radians) about the unit vector axis, right-handed
// (Rodrigues): I + sin K + (1 - cos) K^2, K = [axis]x.
inline Mat3 turn_about(const Vec3& axis, double angle) {
  Mat3 r;
  for (int i = 1; i <= 3; ++i) r(i, i) = 1.0;
  if (angle == 0.0) return r;
  const Mat3 k = cross_matrix(axis);
  const Mat3 k2 = product(k, k);
  const double s = std::sin(angle), c = 1.0 - std::cos(angle);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) r(i, j) += s * k(i, j) + c * k2(i, j);
  return r;
}

}  // namespace math

// Small value types for Cartesian 3-vectors and 3 x 3 matrices.
#pragma once

#include <array>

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

}  // namespace math

// A rigidly turned and shifted copy of a state as read: the geometry turned
// and moved, the mass-weighted Hessian (the master copy) turned with it atom
// block by atom block. Such a copy describes the same molecule, so every
// orientation-free result must come out the same.
#pragma once

#include <array>
#include <cmath>

#include "kvx/states.hpp"
#include "rt/array.hpp"

namespace kvx_test {

using M3 = std::array<std::array<double, 3>, 3>;

inline M3 m3_product(const M3& p, const M3& q) {
  M3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i][j] += p[i][k] * q[k][j];
  return r;
}

// A proper rotation from three angles (z, y, z, radians); with angles that
// are no multiples of 90 degrees no coordinate keeps its axis.
inline M3 turning(double a = 0.7, double b = 1.9, double c = -2.3) {
  const M3 z1 = {{{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}}};
  const M3 y = {{{std::cos(b), 0, std::sin(b)}, {0, 1, 0}, {-std::sin(b), 0, std::cos(b)}}};
  const M3 z2 = {{{std::cos(c), -std::sin(c), 0}, {std::sin(c), std::cos(c), 0}, {0, 0, 1}}};
  return m3_product(z2, m3_product(y, z1));
}

// x := r x + shift; fcm := (r per atom) fcm (r per atom)^T.
inline void turn_and_shift(file_class::states& st, const M3& r, const std::array<double, 3>& shift = {3.1, -1.7, 0.4}) {
  const int natom = st.natom, n3 = st.n3;
  for (int a = 1; a <= natom; ++a) {
    const double p[3] = {st.x(1, a), st.x(2, a), st.x(3, a)};
    for (int i = 0; i < 3; ++i) st.x(i + 1, a) = r[i][0] * p[0] + r[i][1] * p[1] + r[i][2] * p[2] + shift[i];
  }
  rt::Array<double, 2> half("half", n3, n3);
  for (int col = 1; col <= n3; ++col)
    for (int a = 0; a < natom; ++a)
      for (int i = 0; i < 3; ++i) {
        double s = 0.0;
        for (int k = 0; k < 3; ++k) s += r[i][k] * st.fcm(3 * a + k + 1, col);
        half(3 * a + i + 1, col) = s;
      }
  for (int row = 1; row <= n3; ++row)
    for (int b = 0; b < natom; ++b)
      for (int j = 0; j < 3; ++j) {
        double s = 0.0;
        for (int k = 0; k < 3; ++k) s += half(row, 3 * b + k + 1) * r[j][k];
        st.fcm(row, 3 * b + j + 1) = s;
      }
}

}  // namespace kvx_test

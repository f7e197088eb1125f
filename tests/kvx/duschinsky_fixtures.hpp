// Small state pairs for the Duschinsky tests, and the yardsticks the tests
// hold the results to: modes from LAPACK's dsyev, determinants by a Gaussian
// elimination of the test's own, and the reorganization energy as a quadratic
// form of the mass-weighted Hessian (no eigenvectors involved).
#pragma once

#include "lapack_oracle.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "kvx/reading/state_allocation.hpp"
#include "matrices.hpp"
#include "kvx/states.hpp"
#include "math/lapack.hpp"
#include "rt/array.hpp"

namespace kvx_test {

using Pair = rt::Array<file_class::states, 1>;
using Matrix = rt::Array<double, 2>;

// A record of natom atoms, allocated as the run allocates it, with every
// sqtmass 1.
inline file_class::states allocated_state(int natom) {
  file_class::states st;
  st.natom = natom;
  st.n3 = 3 * natom;
  file_class::kvx_allocate(st);
  st.sqtmass.fill(1.0);
  return st;
}

inline Pair allocated_pair(int natom) {
  Pair p("state", 2);
  p(1) = allocated_state(natom);
  p(2) = allocated_state(natom);
  return p;
}

inline Matrix identity(int n) {
  Matrix m("identity", n, n);
  for (int i = 1; i <= n; ++i) m(i, i) = 1.0;
  return m;
}

using test_matrices::random_symmetric;

// The state's fcm := a, cm := its eigenvectors and freq := the signed square
// roots of its eigenvalues, the way the normal-mode step leaves a state.
inline void set_hessian_and_modes(file_class::states& st, const Matrix& a) {
  const auto [w, v] = test_support::lapack_eigen(a);
  st.fcm = a;
  st.cm = v;
  for (int i = 1; i <= st.n3; ++i) {
    const double e = w[static_cast<std::size_t>(i - 1)];
    st.freq(i) = std::copysign(std::sqrt(std::fabs(e)), e);
  }
}

// Determinant by Gaussian elimination with partial pivoting.
inline double determinant(const Matrix& a) {
  const int n = static_cast<int>(a.extent(1));
  Matrix m = a;
  double det = 1.0;
  for (int k = 1; k <= n; ++k) {
    int p = k;
    for (int i = k + 1; i <= n; ++i)
      if (std::fabs(m(i, k)) > std::fabs(m(p, k))) p = i;
    if (m(p, k) == 0.0) return 0.0;
    if (p != k) {
      for (int j = 1; j <= n; ++j) std::swap(m(k, j), m(p, j));
      det = -det;
    }
    det *= m(k, k);
    for (int i = k + 1; i <= n; ++i) {
      const double f = m(i, k) / m(k, k);
      for (int j = k; j <= n; ++j) m(i, j) -= f * m(k, j);
    }
  }
  return det;
}

inline void negate_column(Matrix& a, int j) {
  for (int i = 1; i <= a.extent(1); ++i) a(i, j) = -a(i, j);
}

// Delta: state 2's geometry minus state 1's, flattened atom by atom and
// weighted with state 1's sqtmass.
inline std::vector<double> mass_weighted_difference(const Pair& p) {
  const file_class::states& s1 = p(1);
  const file_class::states& s2 = p(2);
  std::vector<double> delta(static_cast<std::size_t>(s1.n3));
  for (int i = 1; i <= s1.natom; ++i)
    for (int k = 1; k <= 3; ++k) {
      const int ik = 3 * (i - 1) + k;
      delta[static_cast<std::size_t>(ik - 1)] = (s2.x(k, i) - s1.x(k, i)) * s1.sqtmass(ik);
    }
  return delta;
}

// 1/2 v^T h v.
inline double half_quadratic_form(const Matrix& h, const std::vector<double>& v) {
  const int n = static_cast<int>(v.size());
  double sum = 0.0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) sum += v[static_cast<std::size_t>(i - 1)] * h(i, j) * v[static_cast<std::size_t>(j - 1)];
  return 0.5 * sum;
}

// Largest |(a^T a - I)(i, j)|.
inline double orthonormality_error(const Matrix& a) {
  const int n = static_cast<int>(a.extent(2));
  double worst = 0.0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      double p = 0.0;
      for (int k = 1; k <= a.extent(1); ++k) p += a(k, i) * a(k, j);
      worst = std::max(worst, std::fabs(p - (i == j ? 1.0 : 0.0)));
    }
  return worst;
}

}  // namespace kvx_test

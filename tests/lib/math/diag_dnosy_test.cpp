// The general real eigenproblem in complex arithmetic: residuals on both
// sides, unit lengths and the ascending order of real parts.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "math/lapack.hpp"
#include "math/math.hpp"
#include "rt/array.hpp"

namespace {

using complex = std::complex<double>;
using Matrix = rt::Array<double, 2>;

// Holds what one solve returns. info starts at -99, a value no test expects, so a call that never
// sets it cannot pass for success (0) or for a rejected job (-2).
struct Eigen {
  rt::Array<complex, 1> e{"e"};
  rt::Array<complex, 2> vr{"vr"}, vl{"vl"};
  int info = -99;
};

// Takes the order from the first extent of t and allocates both vector arrays whatever the job, so
// the tests check only the side they asked for.
Eigen solve(const Matrix& t, char job) {
  const int n = static_cast<int>(t.extent(1));
  Eigen r;
  r.e.allocate(n);
  r.vr.allocate(n, n);
  r.vl.allocate(n, n);
  math::diag_dnosy(n, job, t, r.e, r.vr, r.vl, r.info);
  return r;
}

// max over i of |(t x)(i) - e x(i)| for column j of v (right), or of
// |(y^H t)(i) - e y^H(i)| (left).
double residual(const Matrix& t, const Eigen& r, int j, bool right) {
  const int n = static_cast<int>(t.extent(1));
  double worst = 0.0;
  for (int i = 1; i <= n; ++i) {
    complex s = 0.0;
    if (right) {
      for (int k = 1; k <= n; ++k) s += t(i, k) * r.vr(k, j);
      worst = std::max(worst, std::abs(s - r.e(j) * r.vr(i, j)));
    } else {
      // Here k runs down column i of t, since the vector multiplies from the left. The conjugate
      // belongs to the vector only; e enters the comparison as it is.
      for (int k = 1; k <= n; ++k) s += std::conj(r.vl(k, j)) * t(k, i);
      worst = std::max(worst, std::abs(s - r.e(j) * std::conj(r.vl(i, j))));
    }
  }
  return worst;
}

// std::norm is the squared magnitude, so the root of the sum is the Euclidean length.
double length(const rt::Array<complex, 2>& v, int j) {
  double s = 0.0;
  for (int i = 1; i <= v.extent(1); ++i) s += std::norm(v(i, j));
  return std::sqrt(s);
}

Matrix random_matrix(int n, unsigned seed, bool symmetric) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Matrix t("t", n, n);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) t(i, j) = u(gen);
  // Mirrors the lower triangle only after all n * n draws, so one seed gives the same lower
  // triangle with or without symmetry.
  if (symmetric)
    for (int j = 1; j <= n; ++j)
      for (int i = j + 1; i <= n; ++i) t(j, i) = t(i, j);
  return t;
}

TEST(DiagDnosy, GeneralMatrixBothSidesAscendingUnitVectors) {
  const int n = 7;
  const Matrix t = random_matrix(n, 21, false);
  const Matrix before = t;
  const Eigen r = solve(t, 'B');
  EXPECT_EQ(r.info, 0);
  for (int j = 1; j <= n; ++j) {
    if (j > 1) {
      // The slack admits conjugate pairs, whose equal real parts may differ by rounding.
      EXPECT_LE(r.e(j - 1).real(), r.e(j).real() + 1e-14);
    }
    EXPECT_LT(residual(t, r, j, true), 1e-12) << "right " << j;
    EXPECT_LT(residual(t, r, j, false), 1e-12) << "left " << j;
    EXPECT_NEAR(length(r.vr, j), 1.0, 1e-14);
    EXPECT_NEAR(length(r.vl, j), 1.0, 1e-14);
  }
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) EXPECT_EQ(t(i, j), before(i, j));
}

TEST(DiagDnosy, SymmetricMatrixGivesLapacksRealEigenvalues) {
  const int n = 6;
  const Matrix t = random_matrix(n, 22, true);
  const Eigen r = solve(t, 'R');
  // dsyev overwrites its matrix, and t is still needed for the residuals. Its eigenvalues come out
  // ascending, so lambda[j - 1] pairs with e(j).
  Matrix w = t;
  std::vector<double> lambda(n), work(70 * n);
  int info = 0;
  lapack::dsyev('N', 'L', n, w.data(), n, lambda.data(), work.data(), 70 * n, info);
  for (int j = 1; j <= n; ++j) {
    EXPECT_NEAR(r.e(j).real(), lambda[j - 1], 1e-13);
    EXPECT_NEAR(r.e(j).imag(), 0.0, 1e-13);
    EXPECT_LT(residual(t, r, j, true), 1e-13);
    EXPECT_NEAR(length(r.vr, j), 1.0, 1e-14);
  }
}

TEST(DiagDnosy, ComplexPairStandsTogetherAndTriangularGivesItsDiagonal) {
  // A rotation block (eigenvalues 1 +- 2i) beside the real eigenvalues 3 and -1.
  Matrix t("t", 4, 4);
  t(1, 1) = 1, t(1, 2) = -2, t(2, 1) = 2, t(2, 2) = 1, t(3, 3) = 3, t(4, 4) = -1;
  // These couplings make t nonsymmetric but keep the eigenvalues: with the indices ordered 3, 1,
  // 2, 4 the matrix is block upper triangular.
  t(1, 4) = 0.5, t(3, 1) = 0.25;
  const Eigen r = solve(t, 'R');
  EXPECT_NEAR(r.e(1).real(), -1, 1e-14);
  EXPECT_NEAR(r.e(2).real(), 1, 1e-14);
  EXPECT_NEAR(r.e(3).real(), 1, 1e-14);
  // Equal real parts leave the order within the pair open, so only the magnitude 2 and the
  // opposite signs are checked.
  EXPECT_NEAR(std::fabs(r.e(2).imag()), 2, 1e-14);
  EXPECT_NEAR(r.e(2).imag(), -r.e(3).imag(), 1e-14);
  EXPECT_NEAR(r.e(4).real(), 3, 1e-14);
  for (int j = 1; j <= 4; ++j) EXPECT_LT(residual(t, r, j, true), 1e-13);

  Matrix u("u", 3, 3);
  // The diagonal 5, -2, 0.5 is out of order, so the ascending result needs a real sort.
  u(1, 1) = 5, u(2, 2) = -2, u(3, 3) = 0.5, u(1, 2) = 1, u(1, 3) = 7, u(2, 3) = -3;
  const Eigen tri = solve(u, 'L');
  const double expected[] = {-2, 0.5, 5};
  for (int j = 1; j <= 3; ++j) {
    EXPECT_NEAR(tri.e(j).real(), expected[j - 1], 1e-14);
    EXPECT_LT(residual(u, tri, j, false), 1e-13);
  }
}

TEST(DiagDnosy, RejectsAnUnknownSideWithoutEndingTheProgram) {
  const Matrix t = random_matrix(3, 1, false);
  const Eigen r = solve(t, 'X');
  // job is the second argument, and LAPACK's convention reports a bad argument i as -i.
  EXPECT_EQ(r.info, -2);
  const Eigen lower = solve(t, 'b');  // LAPACK reads either case
  EXPECT_EQ(lower.info, 0);
}

}  // namespace

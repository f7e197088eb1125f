// Powers and inverses of symmetric matrices and the small dense routines.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "math/small_matrix.hpp"
#include "matrices.hpp"
#include "rt/array.hpp"
#include "rt/stop.hpp"

namespace {

using test_matrices::from_rows;
using test_matrices::Matrix;
using Vector = rt::Array<double, 1>;

// Plain triple loop for square matrices. The sums are added straight into c, which relies on a new
// array starting at zero.
Matrix multiply(const Matrix& a, const Matrix& b) {
  const int n = static_cast<int>(a.extent(1));
  Matrix c("c", n, n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      for (int k = 1; k <= n; ++k) c(i, j) += a(i, k) * b(k, j);
  return c;
}

// A symmetric positive definite matrix: B B^T + n I from random B.
Matrix random_spd(int n, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Matrix b("b", n, n);
  for (double& x : b) x = u(gen);
  Matrix a("a", n, n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      // a(i, j) and a(j, i) add the same products in the same order, so the matrix is symmetric to
      // the bit.
      for (int k = 1; k <= n; ++k) a(i, j) += b(i, k) * b(j, k);
      // Adding n to the diagonal lifts every eigenvalue to about n or more, which keeps the
      // inverse and the negative powers well conditioned.
      if (i == j) a(i, j) += n;
    }
  return a;
}

// The extents come from a, so b must be at least as large. A tolerance of 0 demands equal values,
// and a NaN on either side fails.
void expect_matrix_near(const Matrix& a, const Matrix& b, double tol) {
  for (int j = 1; j <= a.extent(2); ++j)
    for (int i = 1; i <= a.extent(1); ++i) EXPECT_NEAR(a(i, j), b(i, j), tol) << "(" << i << "," << j << ")";
}

// Results of one matrix_power call: e holds the eigenvalues after they are raised to the power, v
// the eigenvectors and ap the powered matrix. The arrays have no size until power_of allocates
// them.
struct PowerResult {
  Vector e{"e"};
  Matrix v{"v"}, ap{"ap"};
};

PowerResult power_of(const Matrix& a, double p) {
  const int n = static_cast<int>(a.extent(1));
  PowerResult r;
  r.e.allocate(n);
  r.v.allocate(n, n);
  r.ap.allocate(n, n);
  lib::matrix_power(n, p, a, r.e, r.v, r.ap);
  return r;
}

// The rows mark out the special range: -1e-7 gives 0 for the powers -0.5 and -2 but is inverted
// for -1, while -1e-6 itself is already outside the range and gives 1e12 for -2.
TEST(PowerRule, MinusOneInvertsAndOtherNegativePowersDropTinyNegatives) {
  struct Row {
    double x, p, expected;
  };
  const Row rows[] = {
      {4.0, -1.0, 0.25},  {-1e-7, -1.0, -1e7}, {-1e-7, -0.5, 0.0}, {-1e-7, -2.0, 0.0},
      {-1e-6, -2.0, 1e12}, {0.0, 0.5, 0.0},      {9.0, 0.5, 3.0},    {4.0, -0.5, 0.5},
  };
  for (const Row& r : rows) EXPECT_DOUBLE_EQ(lib::power_rule(r.x, r.p), r.expected) << r.x << "^" << r.p;
  // A negative eigenvalue below -1e-6 is raised like any other: NaN for a
  // fractional power.
  EXPECT_TRUE(std::isnan(lib::power_rule(-1e-5, -0.5)));
}

TEST(MatrixPower, TheWorkedDiagonalCases) {
  // -0.5 on diag(4, -1e-7): eigenvalues -1e-7 and 4 become 0 and 0.5.
  const Matrix a = from_rows(2, {4, 0, 0, -1e-7});
  const PowerResult r = power_of(a, -0.5);
  // The order is that of the eigenvalues before the power, so the entry from -1e-7 comes first.
  EXPECT_EQ(r.e(1), 0.0);
  EXPECT_EQ(r.e(2), 0.5);
  expect_matrix_near(r.ap, from_rows(2, {0.5, 0, 0, 0}), 0.0);
  // -1 on the same matrix inverts the small negative eigenvalue instead.
  EXPECT_DOUBLE_EQ(power_of(a, -1.0).e(1), -1e7);
  // 0.5 on diag(4, 9).
  expect_matrix_near(power_of(from_rows(2, {4, 0, 0, 9}), 0.5).ap, from_rows(2, {2, 0, 0, 3}), 0.0);
}

TEST(MatrixPower, InverseSquareRootOfTheTwoByTwoPair) {
  // (2,1;1,2) = V diag(1, 3) V^T with V's columns (1,-1)/sqrt2, (1,1)/sqrt2:
  // the power -0.5 is ((1 + 1/sqrt3), (-1 + 1/sqrt3); ...) / 2.
  const PowerResult r = power_of(from_rows(2, {2, 1, 1, 2}), -0.5);
  const double s = 1.0 / std::sqrt(3.0);
  // The eigenvalues 1 and 3 are in ascending order, but their powers 1 and 0.577 descend: e is not
  // sorted again after the power. The expected matrix has about 0.789 on the diagonal and -0.211
  // off it.
  EXPECT_NEAR(r.e(1), 1.0, 1e-15);
  EXPECT_NEAR(r.e(2), s, 1e-15);
  expect_matrix_near(r.ap, from_rows(2, {(1 + s) / 2, (-1 + s) / 2, (-1 + s) / 2, (1 + s) / 2}), 1e-15);
}

// Checks the powers against each other rather than against known values: the power 1 rebuilds a,
// -1 times a gives the identity, the root squared gives a, and the inverse root squared times a
// gives the identity again.
TEST(MatrixPower, PowersOfAPositiveDefiniteMatrixMultiplyBack) {
  const int n = 12;
  const Matrix a = random_spd(n, 4);
  Matrix identity("i", n, n);
  for (int i = 1; i <= n; ++i) identity(i, i) = 1.0;
  // Copied before the first call, so that the loop at the end can show that none of the calls
  // changed a.
  const Matrix before = a;

  const PowerResult one = power_of(a, 1.0);
  expect_matrix_near(one.ap, a, 1e-12);
  expect_matrix_near(multiply(power_of(a, -1.0).ap, a), identity, 1e-12);
  const Matrix root = power_of(a, 0.5).ap;
  expect_matrix_near(multiply(root, root), a, 1e-11);
  const Matrix inv_root = power_of(a, -0.5).ap;
  expect_matrix_near(multiply(multiply(inv_root, inv_root), a), identity, 1e-12);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) {
      EXPECT_EQ(a(i, j), before(i, j));
      // Exact equality: the two triangles of the result must agree to the last bit, not just
      // within rounding.
      EXPECT_EQ(inv_root(i, j), inv_root(j, i));
    }
}

// The eigenvalues of diag(2, 1) come out ascending as 1 and 2, so the columns left in a are (0, 1)
// and then (1, 0). With the power 1, ap is the matrix that went in.
TEST(Mpower, LeavesTheEigenvectorsInTheInput) {
  Matrix a = from_rows(2, {2, 0, 0, 1});
  Matrix ap("ap", 2, 2);
  Vector eig("eig", 2);
  lib::mpower(ap, a, 2, 2, 1.0, eig);
  EXPECT_EQ(eig(1), 1.0);
  EXPECT_EQ(eig(2), 2.0);
  expect_matrix_near(a, from_rows(2, {0, 1, 1, 0}), 0.0);
  expect_matrix_near(ap, from_rows(2, {2, 0, 0, 1}), 0.0);
}

TEST(Mpower, GivesTheBitsOfMatrixPower) {
  const int n = 9;
  const Matrix a = random_spd(n, 8);
  const PowerResult r = power_of(a, -0.5);
  // mpower overwrites its input with the eigenvectors, so it works on a copy, which is then
  // compared with the v of matrix_power.
  Matrix work = a, ap("ap", n, n);
  Vector eig("eig", n);
  lib::mpower(ap, work, n, n, -0.5, eig);
  for (int j = 1; j <= n; ++j) {
    EXPECT_EQ(eig(j), r.e(j));
    for (int i = 1; i <= n; ++i) {
      EXPECT_EQ(ap(i, j), r.ap(i, j));
      EXPECT_EQ(work(i, j), r.v(i, j));
    }
  }
}

TEST(Mpower, RejectsARowCountOtherThanTheOrder) {
  Matrix a("a", 3, 2), ap("ap", 3, 2);
  Vector eig("eig", 2);
  try {
    lib::mpower(ap, a, 3, 2, 1.0, eig);
    // Reached only if mpower returns normally; the expected path is the Termination caught below,
    // which carries the exit status.
    FAIL() << "no error";
  } catch (const rt::Termination& t) {
    EXPECT_EQ(t.status(), rt::exit_runtime_error);
  }
}

TEST(Mvmult, RebuildsFromVectorsAndWeights) {
  // b = (1 2; 3 4; 9 9) (the last row beyond nb is not used), weights (2, -1):
  // a(i,j) = 2 b(i,1) b(j,1) - b(i,2) b(j,2).
  Matrix b("b", 3, 2);
  b(1, 1) = 1, b(1, 2) = 2, b(2, 1) = 3, b(2, 2) = 4, b(3, 1) = 9, b(3, 2) = 9;
  Vector w("w", 2);
  w(1) = 2, w(2) = -1;
  Matrix a("a", 3, 2);
  // Row 3 lies beyond nb = 2, so this 7 must survive the call.
  a(3, 1) = 7;
  lib::mvmult(3, 2, a, b, w);
  // By hand, a(1,1) = 2*1*1 - 2*2 = -2, a(2,1) = 2*3*1 - 4*2 = -2 and a(2,2) = 2*3*3 - 4*4 = 2.
  EXPECT_EQ(a(1, 1), 2 - 4);
  EXPECT_EQ(a(2, 1), 6 - 8);
  EXPECT_EQ(a(1, 2), 6 - 8);
  EXPECT_EQ(a(2, 2), 18 - 16);
  EXPECT_EQ(a(3, 1), 7);
}

TEST(Mvmult, MatchesTheLiteralSumBitForBit) {
  // Thirteen vectors: a group of eight elements of a row and a part group.
  // The lower triangle is summed, the upper is its mirror.
  constexpr int n = 13;
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Matrix b("b", n, n), a("a", n, n);
  Vector w("w", n);
  for (int k = 1; k <= n; ++k) {
    w(k) = 10.0 * u(gen);
    for (int i = 1; i <= n; ++i) b(i, k) = u(gen);
  }
  lib::mvmult(n, n, a, b, w);
  for (int j = 1; j <= n; ++j)
    for (int i = j; i <= n; ++i) {
      double s = 0.0;
      // The grouping matters: b(i, k) * w(k) is rounded first, then multiplied by b(j, k), and the
      // terms are added from k = 1 upwards. Another grouping could differ in the last bit and fail
      // the exact comparison.
      for (int k = 1; k <= n; ++k) s = s + b(j, k) * (b(i, k) * w(k));
      EXPECT_EQ(a(i, j), s) << i << ", " << j;
      EXPECT_EQ(a(j, i), s) << j << ", " << i;
    }
}

TEST(InverseMatrixN, InvertsFromTheUpperTriangle) {
  Matrix a = from_rows(2, {2, 1, 1, 2});
  a(2, 1) = 50.0;  // the strict lower triangle is not read
  const Matrix before = a;
  Matrix b("b", 2, 2);
  // Starts at a value other than 0, so the 0 expected below has to come from the call.
  int info = -1;
  lib::inverse_matrix_n(2, a, b, info);
  EXPECT_EQ(info, 0);
  // The determinant is 2*2 - 1*1 = 3, so the inverse is (2, -1; -1, 2) / 3. Had the 50 been read,
  // the result would be far off.
  expect_matrix_near(b, from_rows(2, {2.0 / 3, -1.0 / 3, -1.0 / 3, 2.0 / 3}), 1e-15);
  expect_matrix_near(a, before, 0.0);

  const int n = 10;
  const Matrix s = random_spd(n, 2);
  Matrix inv("inv", n, n);
  lib::inverse_matrix_n(n, s, inv, info);
  EXPECT_EQ(info, 0);
  Matrix identity("i", n, n);
  for (int i = 1; i <= n; ++i) identity(i, i) = 1.0;
  expect_matrix_near(multiply(s, inv), identity, 1e-13);
}

TEST(InverseMatrixN, ReportsASingularMatrixAndReturnsNoFactor) {
  for (const Matrix& a : {from_rows(2, {1, 1, 1, 1}), from_rows(2, {0, 0, 0, 0})}) {
    Matrix b("b", 2, 2);
    int info = 0;
    lib::inverse_matrix_n(2, a, b, info);
    EXPECT_GT(info, 0);
    // Every element must be NaN, so a caller that ignores info cannot take b for an inverse.
    for (double x : b) EXPECT_TRUE(std::isnan(x));
  }
}

TEST(Determinant3, SarrusOnTheWorkedMatrices) {
  EXPECT_EQ(lib::determinant3(from_rows(3, {1, 0, 0, 0, 1, 0, 0, 0, 1})), 1.0);
  // The first two rows are equal, hence 0. The next matrix gives 1*(0 - 24) - 2*(0 - 20) + 3*(0 -
  // 5) = 1, exact because all terms are small integers.
  EXPECT_EQ(lib::determinant3(from_rows(3, {1, 2, 3, 1, 2, 3, 4, 5, 6})), 0.0);
  EXPECT_EQ(lib::determinant3(from_rows(3, {1, 2, 3, 0, 1, 4, 5, 6, 0})), 1.0);
}

TEST(SmallRoutines, IdentitySymmetrisationDotProductAndScaling) {
  Matrix u = from_rows(3, {5, 5, 5, 5, 5, 5, 5, 5, 5});
  lib::set_matrix_unit(3, u);
  expect_matrix_near(u, from_rows(3, {1, 0, 0, 0, 1, 0, 0, 0, 1}), 0.0);
  Matrix one("one", 1, 1);
  lib::set_matrix_unit(1, one);
  EXPECT_EQ(one(1, 1), 1.0);

  Matrix s = from_rows(2, {1, 2, 4, 3});
  lib::set_sym_matrix(2, s);
  // The off-diagonal pair 2 and 4 is replaced by its mean 3; the diagonal stays.
  expect_matrix_near(s, from_rows(2, {1, 3, 3, 3}), 0.0);

  Vector v1("v1", 3), v2("v2", 3);
  v1(1) = 1, v1(2) = 2, v1(3) = 3;
  v2(1) = 4, v2(2) = -5, v2(3) = 6;
  // 1*4 - 2*5 + 3*6 = 12; a count of zero gives an empty sum of 0.
  EXPECT_EQ(lib::sprod(3, v1, v2), 12.0);
  EXPECT_EQ(lib::sprod(0, v1, v2), 0.0);
  lib::vscal(0, 10.0, v1);
  EXPECT_EQ(v1(1), 1.0);
  // A count of 2 leaves the third element alone, as the zero count above left the whole vector.
  lib::vscal(2, -2.0, v1);
  EXPECT_EQ(v1(1), -2.0);
  EXPECT_EQ(v1(2), -4.0);
  EXPECT_EQ(v1(3), 3.0);
}

}  // namespace

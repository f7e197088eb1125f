// Square products inside larger arrays, Gauss-Jordan inversion with full
// pivoting, and the map between two three-point frames.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "kvx/legacy/matrix_kernels.hpp"
#include "legacy_fixtures.hpp"
#include "math/lapack.hpp"

namespace {

using legacy_test::from_rows;
using legacy_test::LegacyTest;
using legacy_test::Matrix;
using Product = void (*)(int, int, lib::ArrayRef<double, 2>, lib::ConstArrayRef<double, 2>,
                         lib::ConstArrayRef<double, 2>);

// The extents of b set the range, so the expected matrix goes second and a must be at least as
// large. A tolerance of 0.0 asks for equal values.
void expect_near(const Matrix& a, const Matrix& b, double tol) {
  for (int j = 1; j <= b.extent(2); ++j)
    for (int i = 1; i <= b.extent(1); ++i) EXPECT_NEAR(a(i, j), b(i, j), tol) << "(" << i << "," << j << ")";
}

Matrix rotation_about(double angle, int axis) { return legacy_test::as_matrix(legacy_test::turn(angle, axis)); }

TEST(LegacyProducts, TheTwoByTwoTable) {
  const Matrix b = from_rows(2, {1, 2, 3, 4});
  const Matrix c = from_rows(2, {5, 6, 7, 8});
  const struct {
    const char* name;
    Product product;
    Matrix expected;
  } rows[] = {
      {"mmult = b c", legacy::mmult, from_rows(2, {19, 22, 43, 50})},
      {"mmulttr = b^T c", legacy::mmulttr, from_rows(2, {26, 30, 38, 44})},
      {"mmultts = b c^T", legacy::mmultts, from_rows(2, {17, 23, 39, 53})},
  };
  // The entries are small integers, so the sums are exact and the tolerance can be zero. Element
  // (1,1) tells the three apart: 1*5 + 2*7 = 19 for b c, 1*5 + 3*7 = 26 for b^T c, and 1*5 + 2*6 =
  // 17 for b c^T.
  for (const auto& row : rows) {
    Matrix a("a", 2, 2);
    row.product(2, 2, a, b, c);
    SCOPED_TRACE(row.name);
    expect_near(a, row.expected, 0.0);
  }
}

// The transpose of a rotation is its inverse, so both transposed products give the identity, while
// the plain product doubles the angle from 0.7 to 1.4.
TEST(LegacyProducts, RotationsGiveTheIdentityOrTheSquare) {
  const Matrix r = rotation_about(0.7, 3);
  Matrix identity = from_rows(3, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  Matrix a("a", 3, 3);
  legacy::mmulttr(3, 3, a, r, r);
  expect_near(a, identity, 1e-15);
  legacy::mmultts(3, 3, a, r, r);
  expect_near(a, identity, 1e-15);
  legacy::mmult(3, 3, a, r, r);
  expect_near(a, rotation_about(1.4, 3), 1e-15);
}

TEST(LegacyProducts, OnlyTheLeadingBlockIsReadAndWritten) {
  Matrix a("a", 420, 420), b("b", 420, 420), c("c", 420, 420);
  a.fill(-7.0);
  b.fill(1e300);  // anything outside the leading block would overflow the sums
  c.fill(1e300);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      b(i, j) = i == j ? 1.0 : 0.0;
      // The value spells out its row and column, so 32 belongs at (3,2) and a transposed result
      // would be noticed.
      c(i, j) = 10 * i + j;
    }
  // Here c is the left factor and the identity the right one. Transposing the identity changes
  // nothing, so both routines must return c.
  for (Product product : {legacy::mmult, legacy::mmultts}) {
    product(420, 3, a, c, b);  // c times the identity (transposed or not)
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_EQ(a(i, j), 10 * i + j);
    // The first elements past the block in each direction, and the far corner, must still hold the
    // fill value.
    EXPECT_EQ(a(4, 1), -7.0);
    EXPECT_EQ(a(1, 4), -7.0);
    EXPECT_EQ(a(420, 420), -7.0);
  }
  // This routine transposes its left factor, so the identity has to move to the left for the
  // result to remain c.
  legacy::mmulttr(420, 3, a, b, c);  // the identity transposed times c
  EXPECT_EQ(a(3, 2), 32.0);
}

TEST(LegacyProducts, NoOrderWritesNothingAndAnOrderAboveTheRowsIsAnIndexError) {
  Matrix a = from_rows(2, {9, 9, 9, 9});
  const Matrix b = from_rows(2, {1, 2, 3, 4});
  // A zero or negative order is accepted as an empty product: no error is raised and the nines
  // stay.
  legacy::mmult(2, 0, a, b, b);
  legacy::mmultts(2, -3, a, b, b);
  expect_near(a, from_rows(2, {9, 9, 9, 9}), 0.0);
  try {
    // Order 3 runs past the 2 x 2 arrays, and the index check must end the call with the
    // runtime-error status.
    legacy::mmult(2, 3, a, b, b);
    ADD_FAILURE() << "no index error";
  } catch (const rt::Termination& t) {
    EXPECT_EQ(t.status(), rt::exit_runtime_error);
    EXPECT_NE(t.text().find("a"), std::string::npos);
  }
}

// One matinv call on an n x n matrix without right-hand sides.
struct Inversion {
  // Holds the matrix on entry to matinv and the inverse afterwards.
  Matrix a;
  // A value that none of the cases expects, so a determinant that was never set is noticed.
  double determ = -99;
  std::vector<double> pivot;
  std::vector<int> index;
};

// The matrix is taken by value, so the caller's own stays as it was. The order is read before the
// matrix is moved into the result.
Inversion invert(Matrix a) {
  const int n = static_cast<int>(a.extent(1));
  Inversion r{std::move(a), -99, std::vector<double>(static_cast<std::size_t>(n)),
              std::vector<int>(static_cast<std::size_t>(n))};
  // The views give matinv 1-based access to the result's own vectors without copying, so these
  // must not be resized before the call is over.
  const rt::View<double, 1> pivot(r.pivot.data(), {rt::Bounds{1, n}}, {1}, "pivot");
  const rt::View<int, 1> index(r.index.data(), {rt::Bounds{1, n}}, {1}, "index");
  // No right-hand sides: the pivot vector stands in for b.
  legacy::matinv(r.a, n, rt::matrix_view(r.pivot.data(), n, 1, n, "b"), 0, r.determ, n, pivot, index);
  return r;
}

// The expected index entries fit 4096 * row + column: 8194 is (2,2), 8193 is (2,1) and 4097 is
// (1,1). In the singular case the pivot 4 at (2,2) turns row 2 into 0.5, 0.25 and row 1 into 0,
// -0.5. The next pivot is then zero, so the work stops with that half-finished matrix and a zero
// determinant.
TEST_F(LegacyTest, MatinvSmallCasesLeaveThePackedPivotsAndDeterminant) {
  const struct {
    const char* what;
    Matrix a;
    Matrix inverse;
    double determ;
    std::vector<int> index;
  } rows[] = {
      {"one element becomes its reciprocal", from_rows(1, {4}), from_rows(1, {0.25}), 4, {4097}},
      {"the identity pivots on the later of two equal elements first", from_rows(2, {1, 0, 0, 1}),
       from_rows(2, {1, 0, 0, 1}), 1, {8194, 4097}},
      {"the exchange matrix flips the sign", from_rows(2, {0, 1, 1, 0}), from_rows(2, {0, 1, 1, 0}), -1,
       {8193, 8194}},
      {"a singular matrix stops at the zero pivot", from_rows(2, {1, 2, 2, 4}), from_rows(2, {0, -0.5, 0.5, 0.25}),
       0, {8194, 4097}},
      {"a 3 x 3 by hand", from_rows(3, {2, 0, 0, 0, 0, 3, 0, 4, 0}), from_rows(3, {0.5, 0, 0, 0, 0, 0.25, 0, 1.0 / 3, 0}),
       -24, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const Inversion r = invert(row.a);
    expect_near(r.a, row.inverse, 1e-15);
    EXPECT_DOUBLE_EQ(r.determ, row.determ);
    // An empty list means that the pivot order is not checked for that case.
    if (!row.index.empty()) {
      EXPECT_EQ(r.index, row.index);
    }
  }
}

TEST_F(LegacyTest, MatinvOfNoOrderTouchesNothing) {
  Matrix a = from_rows(1, {5});
  double determ = -1, pivot = 7;
  int index = 9;
  const rt::View<double, 1> p(&pivot, {rt::Bounds{1, 1}}, {1}, "pivot");
  const rt::View<int, 1> ix(&index, {rt::Bounds{1, 1}}, {1}, "index");
  legacy::matinv(a, 0, a, 0, determ, 1, p, ix);
  // The determinant is still set, to the empty product 1, while the matrix and both work arrays
  // keep their values.
  EXPECT_EQ(determ, 1.0);
  EXPECT_EQ(a(1, 1), 5.0);
  EXPECT_EQ(pivot, 7.0);
  EXPECT_EQ(index, 9);
}

// A fixed seed gives the same matrix on every run, so a failure can be repeated.
Matrix random_matrix(int n, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Matrix a("a", n, n);
  for (double& x : a) x = u(gen);
  return a;
}

// det A from LAPACK's LU factorisation.
double lapack_determinant(const Matrix& a) {
  const int n = static_cast<int>(a.extent(1));
  // dgetrf overwrites its input with the factors, so it works on a copy.
  Matrix lu = a;
  std::vector<int> ipiv(static_cast<std::size_t>(n));
  int info = 0;
  lapack::dgetrf(n, n, lu.data(), n, ipiv.data(), info);
  EXPECT_EQ(info, 0);
  double det = 1;
  // L has a unit diagonal, so the determinant is the product of U's diagonal. Each ipiv entry that
  // differs from its own position records a row exchange, which flips the sign.
  for (int i = 1; i <= n; ++i) det *= ipiv[static_cast<std::size_t>(i - 1)] == i ? lu(i, i) : -lu(i, i);
  return det;
}

TEST_F(LegacyTest, MatinvOfRandomMatricesAgreesWithLapack) {
  for (int n : {3, 7, 30, 120}) {
    SCOPED_TRACE(n);
    const Matrix a = random_matrix(n, 17u + static_cast<unsigned>(n));
    // Right-hand sides: B = A X for a known X, so A^-1 B must give X back.
    Matrix x = random_matrix(n, 99u), rhs("rhs", n, n);
    // Only the first two columns of x and rhs take part, matching the count of 2 passed to matinv.
    // The sums rely on rhs starting at zero.
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= 2; ++j)
        for (int k = 1; k <= n; ++k) rhs(i, j) += a(i, k) * x(k, j);
    Matrix inv = a;
    double determ = 0;
    std::vector<double> pivot(static_cast<std::size_t>(n));
    std::vector<int> index(static_cast<std::size_t>(n));
    // Both inv and rhs are overwritten, with the inverse and the solutions, which is why a and x
    // are kept for the checks.
    legacy::matinv(inv, n, rhs, 2, determ, n, rt::View<double, 1>(pivot.data(), {rt::Bounds{1, n}}, {1}, "pivot"),
                   rt::View<int, 1>(index.data(), {rt::Bounds{1, n}}, {1}, "index"));
    // A ratio is compared because the size of a determinant changes greatly with the order, so no
    // absolute tolerance would suit all four.
    EXPECT_NEAR(determ / lapack_determinant(a), 1.0, 1e-10);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        double s = 0;
        for (int k = 1; k <= n; ++k) s += a(i, k) * inv(k, j);
        EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-9) << i << "," << j;
      }
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= 2; ++j) EXPECT_NEAR(rhs(i, j), x(i, j), 1e-9);
  }
}

TEST_F(LegacyTest, MatinvInvertsTheLeadingBlockOfALargerArray) {
  Matrix a("a", 420, 420);
  const Matrix small = random_matrix(5, 3u);
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= 5; ++j) a(i, j) = small(i, j);
  // Both values are far larger than the block's entries, which lie between -1 and 1, so a pivot
  // search that strayed outside the block would pick them.
  a(6, 6) = a(420, 1) = 123.0;
  std::vector<double> pivot(420);
  std::vector<int> index(420);
  double determ = 0;
  legacy::matinv(a, 5, a, 0, determ, 420, rt::View<double, 1>(pivot.data(), {rt::Bounds{1, 420}}, {1}, "pivot"),
                 rt::View<int, 1>(index.data(), {rt::Bounds{1, 420}}, {1}, "index"));
  EXPECT_NEAR(determ / lapack_determinant(small), 1.0, 1e-12);
  EXPECT_EQ(a(6, 6), 123.0);
  EXPECT_EQ(a(420, 1), 123.0);
  double s = 0;
  // One diagonal element of the product, row 2 of the original block times column 2 of the
  // inverse, is enough here.
  for (int k = 1; k <= 5; ++k) s += small(2, k) * a(k, 2);
  EXPECT_NEAR(s, 1.0, 1e-12);
}

// Under that packing, column 4096 of row 1 would give 8192, the same as column 0 of row 2, so
// order 4096 must be turned down.
TEST_F(LegacyTest, MatinvRefusesAnOrderBeyondItsPivotPacking) {
  Matrix a("a", 1, 1);
  double determ = 0, pivot = 0;
  int index = 0;
  const rt::View<double, 1> p(&pivot, {rt::Bounds{1, 1}}, {1}, "pivot");
  const rt::View<int, 1> ix(&index, {rt::Bounds{1, 1}}, {1}, "index");
  try {
    // The arrays hold a single element, so the order has to be checked before they are used. The
    // data-error status tells this stop from an index error.
    legacy::matinv(a, 4096, a, 0, determ, 4096, p, ix);
    ADD_FAILURE() << "no stop";
  } catch (const rt::Termination& t) {
    EXPECT_EQ(t.status(), rt::exit_data_error);
    EXPECT_NE(t.text().find("4096"), std::string::npos) << t.text();
  }
}

TEST(LegacyFrames, GetrtrGivesTheIdentityAndRecoversARigidRotation) {
  Matrix x("x", 3, 4);
  const double points[3][3] = {{0.3, -1.2, 0.5}, {1.7, 0.4, -0.2}, {-0.6, 0.9, 1.1}};
  for (int p = 1; p <= 3; ++p)
    for (int k = 1; k <= 3; ++k) x(k, p) = points[p - 1][k - 1];
  x(1, 4) = 1e300;  // the fourth point is never read
  Matrix rot("rot", 3, 3);
  // With the same points on both sides, the map between the two frames must be the identity.
  legacy::getrtr(x, x, rot);
  expect_near(rot, from_rows(3, {1, 0, 0, 0, 1, 0, 0, 0, 1}), 1e-14);

  Matrix r("r", 3, 3);
  const Matrix rz = rotation_about(0.4, 3), rx = rotation_about(-1.1, 1);
  // The product turns by -1.1 about x first and then by 0.4 about z, a general rotation that is
  // not symmetric, so a transposed answer would fail.
  legacy::mmult(3, 3, r, rz, rx);
  Matrix y("y", 3, 4);
  for (int p = 1; p <= 3; ++p)
    for (int i = 1; i <= 3; ++i) {
      y(i, p) = 2.5 * i;  // a translation, which the frame does not see
      for (int k = 1; k <= 3; ++k) y(i, p) += r(i, k) * x(k, p);
    }
  // The result carries the first argument's frame onto the second's. Swapping x and y would give
  // the transpose of r.
  legacy::getrtr(x, y, rot);
  expect_near(rot, r, 1e-13);
}

}  // namespace

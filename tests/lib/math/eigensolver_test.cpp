// The symmetric eigensolver: the worked cases, the order and sign rule that
// mode numbering and Duschinsky signs rest on, LAPACK's dsyev as the yardstick
// on random matrices, and the kernels held bit for bit to plain loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "math/ddiag.hpp"
#include "math/diag_symm.hpp"
#include "math/lapack.hpp"
#include "matrices.hpp"
#include "plain_ddiag.hpp"
#include "rt/array.hpp"

namespace {

using test_matrices::from_rows;
using test_matrices::Matrix;
using test_matrices::random_symmetric;
using Vector = rt::Array<double, 1>;

bool same_bits(const double* x, const double* y, std::size_t count) {
  return std::memcmp(x, y, count * sizeof(double)) == 0;
}

struct Decomposition {
  Vector eval{"eval"};
  Matrix vector{"vector"};
  int info = -99;
};

Decomposition diag(const Matrix& a) {
  const int n = static_cast<int>(a.extent(1));
  Decomposition r;
  r.eval.allocate(n);
  r.vector.allocate(n, n);
  lib::diag_symm(n, a, r.eval, r.vector, r.info);
  return r;
}

// The first element of largest magnitude in column j.
double deciding_element(const Matrix& v, int j) {
  double largest = 0.0, deciding = 0.0;
  for (int i = 1; i <= v.extent(1); ++i)
    if (std::fabs(v(i, j)) > largest) {
      largest = std::fabs(v(i, j));
      deciding = v(i, j);
    }
  return deciding;
}

// ---------------------------------------------------------------------------
// The worked cases

TEST(DiagSymm, OneByOneGivesTheElementAndAUnitVector) {
  const Decomposition r = diag(from_rows(1, {-4.5}));
  EXPECT_EQ(r.info, 0);
  EXPECT_EQ(r.eval(1), -4.5);
  EXPECT_EQ(r.vector(1, 1), 1.0);
}

TEST(DiagSymm, DiagonalInputGivesSortedValuesAndPositiveUnitVectors) {
  const Decomposition r = diag(from_rows(3, {3, 0, 0, 0, 1, 0, 0, 0, 2}));
  EXPECT_EQ(r.info, 0);
  EXPECT_EQ(r.eval(1), 1.0);
  EXPECT_EQ(r.eval(2), 2.0);
  EXPECT_EQ(r.eval(3), 3.0);
  // Columns: unit vectors 2, 3 and 1, each with +1.
  const int unit_of_column[] = {2, 3, 1};
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(r.vector(i, j), i == unit_of_column[j - 1] ? 1.0 : 0.0);
}

TEST(DiagSymm, EqualEigenvaluesKeepTheOrderOfTheSortRule) {
  const Decomposition twos = diag(from_rows(2, {2, 0, 0, 2}));
  EXPECT_EQ(twos.eval(1), 2.0);
  EXPECT_EQ(twos.eval(2), 2.0);
  EXPECT_EQ(twos.vector(1, 1), 1.0);
  EXPECT_EQ(twos.vector(2, 2), 1.0);
  EXPECT_EQ(twos.vector(1, 2), 0.0);
  EXPECT_EQ(twos.vector(2, 1), 0.0);

  // diag(2, 1, 2, 1, 3) by hand through the selection sort, where only a
  // strictly smaller value takes the place: step 1 swaps positions 1 and 2,
  // step 2 swaps 2 and 4, nothing else moves. Unit vectors 2, 4, 3, 1, 5.
  Matrix a("a", 5, 5);
  const double values[] = {2, 1, 2, 1, 3};
  for (int i = 1; i <= 5; ++i) a(i, i) = values[i - 1];
  const Decomposition r = diag(a);
  const double expected_eval[] = {1, 1, 2, 2, 3};
  const int unit_of_column[] = {2, 4, 3, 1, 5};
  for (int j = 1; j <= 5; ++j) {
    EXPECT_EQ(r.eval(j), expected_eval[j - 1]);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(r.vector(i, j), i == unit_of_column[j - 1] ? 1.0 : 0.0);
  }
}

TEST(DiagSymm, TwoByTwoPairGetsItsSignsFromTheFirstOfEqualMagnitudes) {
  const Decomposition r = diag(from_rows(2, {2, 1, 1, 2}));
  const double h = 1.0 / std::sqrt(2.0);
  EXPECT_NEAR(r.eval(1), 1.0, 1e-15);
  EXPECT_NEAR(r.eval(2), 3.0, 1e-15);
  // Column 1 is (1, -1)/sqrt 2, not (-1, 1)/sqrt 2; column 2 is (1, 1)/sqrt 2.
  EXPECT_NEAR(r.vector(1, 1), h, 1e-15);
  EXPECT_NEAR(r.vector(2, 1), -h, 1e-15);
  EXPECT_NEAR(r.vector(1, 2), h, 1e-15);
  EXPECT_NEAR(r.vector(2, 2), h, 1e-15);
}

TEST(DiagSymm, ThreeByThreeWithABlockGivesOneThreeFive) {
  const Decomposition r = diag(from_rows(3, {2, 1, 0, 1, 2, 0, 0, 0, 5}));
  const double h = 1.0 / std::sqrt(2.0);
  const double expected[3][3] = {{h, -h, 0}, {h, h, 0}, {0, 0, 1}};
  for (int j = 1; j <= 3; ++j) {
    EXPECT_NEAR(r.eval(j), 2.0 * j - 1.0, 1e-14);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(r.vector(i, j), expected[j - 1][i - 1], 1e-15);
  }
}

TEST(DiagSymm, ZeroMatrixGivesZerosAndTheIdentity) {
  const Decomposition r = diag(Matrix("a", 4, 4));
  for (int j = 1; j <= 4; ++j) {
    EXPECT_EQ(r.eval(j), 0.0);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(r.vector(i, j), i == j ? 1.0 : 0.0);
  }
}

TEST(DiagSymm, ReadsOnlyTheLowerTriangleAndLeavesTheInputUnchanged) {
  Matrix a = random_symmetric(9, 7);
  const Decomposition symmetric = diag(a);
  for (int j = 2; j <= 9; ++j)
    for (int i = 1; i < j; ++i) a(i, j) = 100.0 * i - j;  // upper triangle is noise
  const Matrix before = a;
  const Decomposition lower_only = diag(a);
  EXPECT_TRUE(same_bits(a.data(), before.data(), 81));
  EXPECT_TRUE(same_bits(symmetric.eval.data(), lower_only.eval.data(), 9));
  EXPECT_TRUE(same_bits(symmetric.vector.data(), lower_only.vector.data(), 81));
}

TEST(DiagSymm, SameStorageForMatrixAndVectorsGivesIdenticalBits) {
  for (int n : {1, 2, 5, 40}) {
    const Matrix a = random_symmetric(n, 100 + n);
    const Decomposition distinct = diag(a);
    Matrix shared = a;
    Vector eval("eval", n);
    int info = -1;
    lib::diag_symm(n, shared, eval, shared, info);
    EXPECT_EQ(info, 0);
    EXPECT_TRUE(same_bits(eval.data(), distinct.eval.data(), n)) << "n = " << n;
    EXPECT_TRUE(same_bits(shared.data(), distinct.vector.data(), n * n)) << "n = " << n;
  }
}

TEST(DiagSymm, WorksOnASubBlockWithItsLeadingDimension) {
  // The 3 x 3 matrix of the block case inside a 5 x 4 array, from (2, 1).
  Matrix big("big", 5, 4);
  const Matrix a = from_rows(3, {2, 1, 0, 1, 2, 0, 0, 0, 5});
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) big(i + 1, j) = a(i, j);
  Vector eval("eval", 3);
  Matrix out("out", 6, 6);
  out.fill(7.0);
  int info = -1;
  lib::diag_symm(3, big.view().block(2, 1, 3, 3), eval, out.view().block(1, 2, 3, 3), info);
  const Decomposition whole = diag(a);
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(eval(j), whole.eval(j));
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(out(i, j + 1), whole.vector(i, j));
  }
  EXPECT_EQ(out(4, 2), 7.0);  // nothing written outside the block
  EXPECT_EQ(out(1, 1), 7.0);
}

// ---------------------------------------------------------------------------
// The sign rule

struct SignCase {
  std::vector<double> column;
  std::vector<double> expected;
};

TEST(SortVecLarge, MakesTheFirstElementOfLargestMagnitudeNonNegative) {
  const std::vector<SignCase> cases = {
      {{-0.5, 0.5}, {0.5, -0.5}},  // of equal magnitudes the first decides
      {{0.3, -0.8}, {-0.3, 0.8}},
      {{0.3, 0.8}, {0.3, 0.8}},
      {{0.0, 0.0}, {0.0, 0.0}},  // no deciding element: no negative zeros
      {{NAN, -2.0, 1.0}, {NAN, 2.0, -1.0}},  // a NaN never decides
      // Magnitudes a symmetry makes equal differ only by rounding: within
      // 1e-8 of the largest they tie, and the first decides.
      {{0.5 - 1e-14, -0.5}, {0.5 - 1e-14, -0.5}},
      {{-0.5 + 1e-12, 0.5}, {0.5 - 1e-12, -0.5}},
      {{0.2, 0.5 * (1 - 5e-9), -0.5}, {0.2, 0.5 * (1 - 5e-9), -0.5}},
      // A real difference still decides.
      {{0.5 * (1 - 2e-8), -0.5}, {-0.5 * (1 - 2e-8), 0.5}},
  };
  for (const SignCase& c : cases) {
    const int m = static_cast<int>(c.column.size());
    Matrix a("c", m, 1);
    for (int i = 1; i <= m; ++i) a(i, 1) = c.column[i - 1];
    lib::sort_vec_large(m, 1, a);
    for (int i = 1; i <= m; ++i) {
      if (std::isnan(c.expected[i - 1])) {
        EXPECT_TRUE(std::isnan(a(i, 1)));
        continue;
      }
      EXPECT_EQ(a(i, 1), c.expected[i - 1]);
      EXPECT_EQ(std::signbit(a(i, 1)), std::signbit(c.expected[i - 1]));
    }
  }
}

TEST(SortVecLarge, TreatsEachColumnOnItsOwnAndMovesNothing) {
  Matrix a = from_rows(2, {-1, 3, 0.5, -4});  // columns (-1, 0.5) and (3, -4)
  lib::sort_vec_large(2, 2, a);
  EXPECT_EQ(a(1, 1), 1.0);
  EXPECT_EQ(a(2, 1), -0.5);
  EXPECT_EQ(a(1, 2), -3.0);
  EXPECT_EQ(a(2, 2), 4.0);
  lib::sort_vec_large(0, 2, a);
  lib::sort_vec_large(2, 0, a);
  EXPECT_EQ(a(1, 2), -3.0);
}

// ---------------------------------------------------------------------------
// Against LAPACK's dsyev

class AgainstLapack : public ::testing::TestWithParam<int> {};

TEST_P(AgainstLapack, ValuesVectorsSignsAndOrthonormality) {
  const int n = GetParam();
  const Matrix a = random_symmetric(n, 1000 + n);
  const Decomposition r = diag(a);
  ASSERT_EQ(r.info, 0);

  Matrix w = a;
  Vector lapack_eval("w", n);
  int info = 0;
  const int lwork = 66 * n;
  std::vector<double> work(lwork);
  lapack::dsyev('V', 'L', n, w.data(), n, lapack_eval.data(), work.data(), lwork, info);
  ASSERT_EQ(info, 0);

  double scale = 0.0;
  for (int i = 1; i <= n; ++i) scale = std::max(scale, std::fabs(lapack_eval(i)));
  for (int i = 1; i <= n; ++i) {
    EXPECT_NEAR(r.eval(i), lapack_eval(i), 1e-12 * scale) << "eigenvalue " << i;
    if (i > 1) {
      EXPECT_LE(r.eval(i - 1), r.eval(i));
    }
  }

  // A V and V^T V through BLAS, so that the check stays quick in a debug
  // build.
  std::vector<double> av(static_cast<std::size_t>(n) * n), vtv(av.size());
  lapack::dgemm('N', 'N', n, n, n, 1.0, a.data(), n, r.vector.data(), n, 0.0, av.data(), n);
  lapack::dgemm('T', 'N', n, n, n, 1.0, r.vector.data(), n, r.vector.data(), n, 0.0, vtv.data(), n);
  const double* v = r.vector.data();
  double worst_residual = 0.0, worst_orthonormality = 0.0, worst_alignment = 0.0;
  for (int j = 0; j < n; ++j) {
    double dot = 0.0;
    for (int i = 0; i < n; ++i) {
      const std::size_t ij = i + static_cast<std::size_t>(j) * n;
      worst_residual = std::max(worst_residual, std::fabs(av[ij] - r.eval(j + 1) * v[ij]));
      worst_orthonormality = std::max(worst_orthonormality, std::fabs(vtv[ij] - (i == j ? 1.0 : 0.0)));
      dot += v[ij] * w.data()[ij];
    }
    // The same direction as LAPACK's vector, and the sign rule.
    worst_alignment = std::max(worst_alignment, 1.0 - std::fabs(dot));
    EXPECT_GT(deciding_element(r.vector, j + 1), 0.0) << "column " << j + 1;
  }
  EXPECT_LT(worst_residual, 1e-12 * scale);
  EXPECT_LT(worst_orthonormality, 1e-12);
  EXPECT_LT(worst_alignment, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(RandomSymmetric, AgainstLapack, ::testing::Values(3, 4, 10, 31, 97, 600));

// ---------------------------------------------------------------------------
// The kernels against plain loops, bit for bit

struct KernelResult {
  std::vector<double> d, e, z;
  int ierr = -99;
};

// Runs the reduction and the iteration either with the library or with the
// plain loops, on the leading n x n block of an nm x n array.
KernelResult run_kernels(bool library, const std::vector<double>& a, int nm, int n,
                         int iteration_limit = 30) {
  KernelResult r;
  r.d.assign(n, -1.0);
  r.e.assign(n, -1.0);
  r.z.assign(static_cast<std::size_t>(nm) * n, 5.0);
  if (library) {
    lib::tred2e(nm, n, a.data(), r.d.data(), r.e.data(), r.z.data());
    lib::detail::tql2e_limited(nm, n, r.d.data(), r.e.data(), r.z.data(), r.ierr, iteration_limit);
  } else {
    plain::tred2e(nm, n, a.data(), r.d.data(), r.e.data(), r.z.data());
    plain::tql2e(nm, n, r.d.data(), r.e.data(), r.z.data(), r.ierr, iteration_limit);
  }
  return r;
}

std::vector<double> random_lower(int nm, int n, unsigned seed, double zero_fraction = 0.0) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> a(static_cast<std::size_t>(nm) * n, 9.0);
  for (int j = 0; j < n; ++j)
    for (int i = j; i < n; ++i) {
      const double x = u(gen);
      a[i + j * nm] = (x + 1.0) / 2.0 < zero_fraction ? 0.0 : x;
    }
  return a;
}

void expect_same_kernel_bits(const std::vector<double>& a, int nm, int n, const char* what) {
  const KernelResult fast = run_kernels(true, a, nm, n);
  const KernelResult slow = run_kernels(false, a, nm, n);
  EXPECT_EQ(fast.ierr, slow.ierr) << what;
  EXPECT_TRUE(same_bits(fast.d.data(), slow.d.data(), n)) << what;
  EXPECT_TRUE(same_bits(fast.z.data(), slow.z.data(), fast.z.size())) << what;
  for (int j = 0; j < n; ++j)
    for (int i = n; i < nm; ++i) EXPECT_EQ(fast.z[i + j * nm], 5.0) << what << ": row below n written";
}

TEST(Ddiag, KernelsGiveTheBitsOfThePlainLoops) {
  for (int n = 1; n <= 24; ++n) expect_same_kernel_bits(random_lower(n, n, n), n, n, "random");
  // Larger than the blocks of four columns in the accumulation, with a rest.
  expect_same_kernel_bits(random_lower(103, 103, 5), 103, 103, "n = 103");
  // Rows that are all zero left of the diagonal skip their transformation.
  expect_same_kernel_bits(random_lower(30, 30, 6, 0.8), 30, 30, "sparse");
  // A block inside a taller array: rows below n are neither read nor written
  // (the plain loops fill z with 5 too, so a write there would differ).
  expect_same_kernel_bits(random_lower(13, 9, 7), 13, 9, "nm > n");
}

TEST(Ddiag, ReductionInPlaceGivesTheSameBitsAsIntoAnotherArray) {
  for (int n : {1, 2, 3, 17, 64}) {
    const std::vector<double> a = random_lower(n, n, 50 + n);
    std::vector<double> d1(n), e1(n), z1(a.size()), d2(n), e2(n);
    const std::vector<double> a_before = a;
    lib::tred2e(n, n, a.data(), d1.data(), e1.data(), z1.data());
    EXPECT_TRUE(same_bits(a.data(), a_before.data(), a.size())) << "a changed, n = " << n;
    std::vector<double> shared = a;
    lib::tred2e(n, n, shared.data(), d2.data(), e2.data(), shared.data());
    EXPECT_TRUE(same_bits(d1.data(), d2.data(), n));
    EXPECT_TRUE(same_bits(e1.data(), e2.data(), n));
    EXPECT_TRUE(same_bits(z1.data(), shared.data(), a.size()));
  }
}

TEST(Ddiag, OneByOneReductionGivesTheElementZeroAndOne) {
  const double a = 3.25;
  double d = 0, e = 8, z = 0;
  lib::tred2e(1, 1, &a, &d, &e, &z);
  EXPECT_EQ(d, 3.25);
  EXPECT_EQ(e, 0.0);
  EXPECT_EQ(z, 1.0);
  int ierr = -1;
  lib::tql2e(1, 1, &d, &e, &z, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(d, 3.25);
  EXPECT_EQ(z, 1.0);
}

TEST(Ddiag, AnEmptyOrderWritesNothing) {
  double d = 4, e = 4, z = 4;
  const double a = 1;
  lib::tred2e(1, 0, &a, &d, &e, &z);
  int ierr = -1;
  lib::tql2e(1, 0, &d, &e, &z, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(d, 4.0);
  EXPECT_EQ(e, 4.0);
  EXPECT_EQ(z, 4.0);
}

TEST(Ddiag, AnEigenvalueOverTheIterationLimitReturnsItsIndexUnsorted) {
  const int n = 8;
  const std::vector<double> a = random_lower(n, n, 77);
  // One iteration is not enough for the first eigenvalue of a full random
  // matrix; the plain loops stop at the same place with the same state.
  const KernelResult fast = run_kernels(true, a, n, n, 1);
  const KernelResult slow = run_kernels(false, a, n, n, 1);
  EXPECT_GE(fast.ierr, 1);
  EXPECT_EQ(fast.ierr, slow.ierr);
  EXPECT_TRUE(same_bits(fast.d.data(), slow.d.data(), n));
  EXPECT_TRUE(same_bits(fast.z.data(), slow.z.data(), fast.z.size()));

  // With a limit of 3, some eigenvalues converge before one fails; those
  // that did are eigenvalues of the matrix, with their vectors beside them.
  const KernelResult partial = run_kernels(true, a, n, n, 3);
  ASSERT_GT(partial.ierr, 1);
  Matrix full("a", n, n);
  for (int j = 1; j <= n; ++j)
    for (int i = j; i <= n; ++i) full(i, j) = full(j, i) = a[(i - 1) + (j - 1) * n];
  for (int l = 1; l < partial.ierr; ++l) {
    double worst = 0.0;
    for (int i = 1; i <= n; ++i) {
      double av = 0.0;
      for (int k = 1; k <= n; ++k) av += full(i, k) * partial.z[(k - 1) + (l - 1) * n];
      worst = std::max(worst, std::fabs(av - partial.d[l - 1] * partial.z[(i - 1) + (l - 1) * n]));
    }
    EXPECT_LT(worst, 1e-12) << "converged eigenvalue " << l;
  }
}

}  // namespace

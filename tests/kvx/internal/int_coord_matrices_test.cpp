// The dense products of the internal-coordinate treatment against the
// plain loops: every element summed over the shared index in rising order
// from zero, bit for bit, whatever way the product runs through memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kvx/internal/int_coord_matrices.hpp"

namespace {

using Matrix = rt::Array<double, 2>;

Matrix random_matrix(int rows, int cols, unsigned seed, double zero_share = 0.0) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Matrix a("a", rows, cols);
  for (int j = 1; j <= cols; ++j)
    for (int i = 1; i <= rows; ++i) a(i, j) = (u(gen) + 1.0) / 2.0 < zero_share ? 0.0 : u(gen);
  return a;
}

// The element (i, j) of op(a) op(b), with the operands' elements given.
template <class A, class B>
double literal_sum(int p, A a_il, B b_lj) {
  double s = 0.0;
  for (int l = 1; l <= p; ++l) s = s + a_il(l) * b_lj(l);
  return s;
}

bool same_bits(double x, double y) {
  return std::memcmp(&x, &y, sizeof(double)) == 0 || (std::isnan(x) && std::isnan(y));
}

TEST(IntCoordMatrices, ProductsMatchThePlainLoopsBitForBit) {
  // Sizes past one tile of eight and one depth block, with a part tile.
  const int m = 19, n = 11, p = 300;
  const Matrix a = random_matrix(m, p, 1), b = random_matrix(p, n, 2);
  Matrix c("c", m, n);
  kvx::multiply(m, n, p, a, b, c);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= m; ++i)
      EXPECT_TRUE(same_bits(c(i, j), literal_sum(p, [&](int l) { return a(i, l); }, [&](int l) { return b(l, j); }))) << i << "," << j;

  const Matrix at = random_matrix(p, m, 3);
  kvx::multiply_transposed_left(m, n, p, at, b, c);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= m; ++i)
      EXPECT_TRUE(same_bits(c(i, j), literal_sum(p, [&](int l) { return at(l, i); }, [&](int l) { return b(l, j); }))) << i << "," << j;

  const Matrix bt = random_matrix(n, p, 4);
  kvx::multiply_transposed_right(m, n, p, a, bt, c);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= m; ++i)
      EXPECT_TRUE(same_bits(c(i, j), literal_sum(p, [&](int l) { return a(i, l); }, [&](int l) { return bt(j, l); }))) << i << "," << j;
}

TEST(IntCoordMatrices, ProductsWithTheBMatrixLeaveOutOnlyZeroTerms) {
  // A^T B and A C_p^T C_q (C = B M^(-1/2), of two states) for B mostly zero
  // (as a Wilson B matrix), with negative zeros in B, and with an infinity
  // in A whose partners in B are zeros: the plain loop then gives 0 x inf, a
  // not-a-number, which must stay.
  const int m = 13, n3 = 9, nr = 40;
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string name;
    double a_special;
  };
  // A state with B (nr x n3) drawn with the given seed and its own masses.
  auto state_with_b = [&](unsigned seed, double mass_step) {
    file_class::states st;
    st.n3 = n3;
    st.nr = nr;
    const Matrix b = random_matrix(nr, n3, seed, 0.85);
    st.br.allocate(n3, nr);
    st.sqtmass.allocate(n3);
    for (int c = 1; c <= n3; ++c) st.sqtmass(c) = 1.0 + mass_step * c;
    for (int i = 1; i <= nr; ++i)
      for (int c = 1; c <= n3; ++c) st.br(c, i) = b(i, c);
    st.br(3, 2) = -0.0;
    st.br(1, 7) = -0.0;
    return st;
  };
  for (const Case& k : std::vector<Case>{{"finite", 0.5}, {"infinity in A", inf}}) {
    const file_class::states st = state_with_b(6, 0.37), other = state_with_b(8, 0.21);
    const kvx::SparseB sb = kvx::sparse_b(st), sq = kvx::sparse_b(other);
    auto b_il = [&](int i, int c) { return st.br(c, i); };
    auto c_il = [&](int i, int c) { return st.br(c, i) / st.sqtmass(c); };
    auto cq_il = [&](int i, int c) { return other.br(c, i) / other.sqtmass(c); };

    Matrix a = random_matrix(nr, m, 5);
    a(7, 4) = k.a_special;
    Matrix c("c", m, n3);
    for (int j = 1; j <= m; ++j) kvx::transposed_b_row(&a(1, j), sb, &c(j, 1), m);
    for (int col = 1; col <= n3; ++col)
      for (int j = 1; j <= m; ++j)
        EXPECT_TRUE(same_bits(c(j, col), literal_sum(nr, [&](int l) { return a(l, j); }, [&](int l) { return b_il(l, col); })))
            << k.name << " A^T B " << j << "," << col;

    Matrix ac = random_matrix(m, n3, 7);
    ac(4, 3) = k.a_special;
    kvx::multiply_through_coordinates(m, ac, sb, sq, c);
    for (int col = 1; col <= n3; ++col)
      for (int j = 1; j <= m; ++j) {
        // Through each coordinate in turn: t_i = A C_p(i, :)^T, then t_i C_q(i, col).
        double sum = 0.0;
        for (int i = 1; i <= nr; ++i) {
          const double t = literal_sum(n3, [&](int l) { return ac(j, l); }, [&](int l) { return c_il(i, l); });
          sum = sum + t * cq_il(i, col);
        }
        EXPECT_TRUE(same_bits(c(j, col), sum)) << k.name << " A C_p^T C_q " << j << "," << col;
      }
  }
}

}  // namespace

// The blocked matrix products and the weighted symmetric products against
// the plain loops, bit for bit: shapes that leave partial tiles, sums deeper
// than one block, leading dimensions larger than the rows, and signed zeros
// and infinities, which show whether each element's sum starts from zero and
// runs in rising p.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "math/matrix_product.hpp"
#include "math/weighted_gram.hpp"

namespace {

using idx = std::ptrdiff_t;

struct Shape {
  int m, n, k;
  idx extra_rows;  // leading dimensions exceed the rows by this much
  const char* what;
};

std::vector<double> random_block(idx rows, idx cols, unsigned seed) {
  std::mt19937_64 gen(seed);
  // Magnitudes over many decades, so that a different order of the sum
  // would show in the last bits.
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_int_distribution<int> decade(-8, 8);
  std::vector<double> a(static_cast<std::size_t>(rows * cols));
  for (double& x : a) x = u(gen) * std::pow(10.0, decade(gen));
  return a;
}

// The definition: c(i, j) = 0, then c(i, j) += op(a)(i, p) * b(p, j) for
// p = 1..k.
std::vector<double> plain_product(bool transpose_a, const Shape& s, const std::vector<double>& a, idx lda,
                                  const std::vector<double>& b, idx ldb, idx ldc) {
  std::vector<double> c(static_cast<std::size_t>(ldc * s.n), 7.0);
  for (idx j = 0; j < s.n; ++j)
    for (idx i = 0; i < s.m; ++i) {
      double sum = 0.0;
      for (idx p = 0; p < s.k; ++p) sum += (transpose_a ? a[p + i * lda] : a[i + p * lda]) * b[p + j * ldb];
      c[i + j * ldc] = sum;
    }
  return c;
}

bool same_bits(const std::vector<double>& x, const std::vector<double>& y) {
  return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0;
}

const Shape shapes[] = {
    {1, 1, 1, 0, "one element"},
    {8, 8, 8, 0, "one whole tile"},
    {13, 5, 7, 3, "partial tiles, padded leading dimensions"},
    {37, 41, 300, 0, "a sum deeper than one block"},
    {20, 530, 9, 2, "more columns than one column block"},
    {67, 66, 513, 5, "all edges at once"},
};

TEST(MatrixProduct, EveryShapeGivesTheBitsOfThePlainLoop) {
  for (const Shape& s : shapes) {
    for (const bool transpose_a : {false, true}) {
      const idx a_rows = transpose_a ? s.k : s.m, a_cols = transpose_a ? s.m : s.k;
      const idx lda = a_rows + s.extra_rows, ldb = s.k + s.extra_rows, ldc = s.m + s.extra_rows;
      const std::vector<double> a = random_block(lda, a_cols, 1 + s.m);
      const std::vector<double> b = random_block(ldb, s.n, 2 + s.n);
      std::vector<double> c(static_cast<std::size_t>(ldc * s.n), 7.0);
      if (transpose_a) {
        lib::product_tn(s.m, s.n, s.k, a.data(), lda, b.data(), ldb, c.data(), ldc);
      } else {
        lib::product_nn(s.m, s.n, s.k, a.data(), lda, b.data(), ldb, c.data(), ldc);
      }
      // Rows between m and the leading dimension keep their 7.0.
      EXPECT_TRUE(same_bits(c, plain_product(transpose_a, s, a, lda, b, ldb, ldc)))
          << s.what << (transpose_a ? ", A transposed" : "");
    }
  }
}

// The definition of the weighted symmetric product: c(i, j) = 0, then
// c(i, j) += w(k) (b(i,k) b(j,k)) (or b(j,k) (b(i,k) w(k))) for k rising,
// for i >= j, mirrored above the diagonal.
std::vector<double> plain_weighted_gram(idx m, idx len, const std::vector<double>& rows,
                                        const std::vector<double>& w, lib::WeightedTerm term, idx ldc) {
  std::vector<double> c(static_cast<std::size_t>(ldc * m), 7.0);
  for (idx j = 0; j < m; ++j)
    for (idx i = j; i < m; ++i) {
      double sum = 0.0;
      for (idx k = 0; k < len; ++k) {
        const double bi = rows[static_cast<std::size_t>(i * len + k)];
        const double bj = rows[static_cast<std::size_t>(j * len + k)];
        const double wk = w[static_cast<std::size_t>(k)];
        sum += term == lib::WeightedTerm::weight_of_product ? wk * (bi * bj) : bj * (bi * wk);
      }
      c[static_cast<std::size_t>(i + j * ldc)] = sum;
      c[static_cast<std::size_t>(j + i * ldc)] = sum;
    }
  return c;
}

TEST(WeightedGram, EveryOrderAndBothTermsGiveTheBitsOfThePlainLoop) {
  // Orders around the eight columns of a pass and the four rows summed side
  // by side, with the remainders of both; sums of one term and of many.
  for (const idx m : {1, 3, 4, 5, 8, 9, 12, 13, 17, 31, 40}) {
    for (const idx len : {1, 7, 64, 301}) {
      for (const auto term : {lib::WeightedTerm::weight_of_product, lib::WeightedTerm::weighted_left}) {
        const std::vector<double> rows = random_block(m, len, static_cast<unsigned>(3 + m + len));
        std::vector<double> w = random_block(len, 1, static_cast<unsigned>(5 + len));
        const idx ldc = m + 2;
        std::vector<double> c(static_cast<std::size_t>(ldc * m), 7.0);
        lib::weighted_gram(m, len, rows.data(), w.data(), term, c.data(), ldc);
        EXPECT_TRUE(same_bits(c, plain_weighted_gram(m, len, rows, w, term, ldc)))
            << "order " << m << ", length " << len
            << (term == lib::WeightedTerm::weight_of_product ? ", w (b b)" : ", b (b w)");
      }
    }
  }
}

TEST(MatrixProduct, SumsStartFromZeroAndRunInRisingOrder) {
  // A (2 x 3) has rows (-0, 0, 0) and (1e16, 1, -1e16); B's columns are
  // (1, 0, 0) and (1, 1, 1).
  const std::vector<double> a = {-0.0, 1e16, 0.0, 1.0, 0.0, -1e16};
  const std::vector<double> b = {1.0, 0.0, 0.0, 1.0, 1.0, 1.0};
  std::vector<double> c(4, 7.0);
  lib::product_nn(2, 2, 3, a.data(), 2, b.data(), 3, c.data(), 2);
  EXPECT_EQ(c[0], 0.0);
  EXPECT_FALSE(std::signbit(c[0]));  // 0 + (-0 * 1) is +0
  EXPECT_EQ(c[1], 1e16);
  EXPECT_EQ(c[3], 0.0);  // (1e16 + 1) - 1e16 in rising p; 1 in another order

  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> x = {inf, -inf};  // one column, k = 2
  std::vector<double> g(1, 7.0);
  lib::product_tn(1, 1, 2, x.data(), 2, x.data(), 2, g.data(), 1);
  EXPECT_EQ(g[0], inf);
  const std::vector<double> y = {1.0, inf};
  std::vector<double> h(1, 7.0);
  lib::product_tn(1, 1, 2, y.data(), 2, x.data(), 2, h.data(), 1);
  EXPECT_TRUE(std::isnan(h[0]));  // 1 * inf + inf * -inf
}

}  // namespace

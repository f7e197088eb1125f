// Wilson's G matrix, G = B M^-1 B^T.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "geometry/wilson_g.hpp"
#include "rt/array.hpp"

namespace {

using Matrix = rt::Array<double, 2>;
using Vector = rt::Array<double, 1>;

Vector masses() {
  Vector m("mass", 3);
  m(1) = 12.0;
  m(2) = 15.99491464;
  m(3) = 1.007825037;
  return m;
}

TEST(WilsonG, SingleCartesianRowGivesTheInverseMass) {
  const Vector mass = masses();
  for (int atom = 1; atom <= 3; ++atom) {
    Matrix b("b", 1, 9), g("g", 1, 1);
    b(1, 3 * (atom - 1) + 1) = 1.0;
    lib::get_wilson_g_matrix(3, 1, mass, b, g);
    EXPECT_EQ(g(1, 1), 1.0 / mass(atom)) << atom;
  }
}

TEST(WilsonG, StretchGivesTheSumOfInverseMasses) {
  // A C-O stretch along a general direction u: B row +u on atom 1, -u on 2.
  const Vector mass = masses();
  const double u[3] = {2.0 / 7.0, 3.0 / 7.0, 6.0 / 7.0};
  Matrix b("b", 2, 9), g("g", 2, 2);
  for (int c = 0; c < 3; ++c) {
    b(1, 1 + c) = u[c];
    b(1, 4 + c) = -u[c];
  }
  lib::get_wilson_g_matrix(3, 2, mass, b, g);
  EXPECT_NEAR(g(1, 1), 1.0 / 12.0 + 1.0 / 15.99491464, 1e-15);
  // The second coordinate's B row is zero: so are its row and column of G.
  EXPECT_EQ(g(2, 2), 0.0);
  EXPECT_EQ(g(1, 2), 0.0);
  EXPECT_EQ(g(2, 1), 0.0);
}

TEST(WilsonG, IsSymmetricBitForBit) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const Vector mass = masses();
  Matrix b("b", 7, 9), g("g", 7, 7);
  for (int k = 1; k <= 9; ++k)
    for (int i = 1; i <= 7; ++i) b(i, k) = u(gen);
  lib::get_wilson_g_matrix(3, 7, mass, b, g);
  for (int j = 1; j <= 7; ++j)
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(std::memcmp(&g(i, j), &g(j, i), sizeof(double)), 0);
  // Against the sum written out in the same order.
  double s = 0.0;
  for (int k = 1; k <= 9; ++k) s += (1.0 / mass((k - 1) / 3 + 1)) * (b(5, k) * b(2, k));
  EXPECT_EQ(g(5, 2), s);
}

// The sum of every element written out over k in rising order, from zero.
Matrix literal_g(int natom, int m, const Vector& mass, const Matrix& b) {
  Matrix g("literal g", m, m);
  for (int i = 1; i <= m; ++i)
    for (int j = 1; j <= m; ++j) {
      double s = 0.0;
      for (int k = 1; k <= 3 * natom; ++k) s = s + (1.0 / mass((k - 1) / 3 + 1)) * (b(i, k) * b(j, k));
      g(i, j) = s;
    }
  return g;
}

TEST(WilsonG, MatchesTheLiteralSumBitForBitOnSparseAndDenseRows) {
  // B rows of internal coordinates touch two to four atoms of twelve (mostly
  // zero), random rows touch all; rows with negative zeros, and with an
  // infinity whose zero partners give 0 x inf, must come out as the plain
  // loop gives them. Thirteen rows: one group of eight and a part group.
  constexpr int natom = 12, m = 13;
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string name;
    int atoms_per_row;  // 0: every number random
    double special;     // put into row 3, atom 1, x (0 = none)
  };
  const std::vector<Case> cases = {
      {"stretches", 2, 0.0}, {"torsions", 4, 0.0}, {"dense", 0, 0.0}, {"negative zeros", 3, -0.0}, {"infinity", 3, inf},
  };
  Vector mass("mass", natom);
  for (int a = 1; a <= natom; ++a) mass(a) = a % 3 == 0 ? 1.007825037 : 12.0 + 0.5 * a;
  for (const Case& c : cases) {
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::uniform_int_distribution<int> pick(1, natom);
    Matrix b("b", m, 3 * natom), g("g", m, m);
    for (int i = 1; i <= m; ++i) {
      if (c.atoms_per_row == 0) {
        for (int k = 1; k <= 3 * natom; ++k) b(i, k) = u(gen);
        continue;
      }
      for (int t = 0; t < c.atoms_per_row; ++t) {
        const int a = pick(gen);
        for (int x = 1; x <= 3; ++x) b(i, 3 * (a - 1) + x) = u(gen);
      }
    }
    if (c.special != 0.0 || std::signbit(c.special)) {
      b(3, 1) = c.special;
      b(5, 2) = -0.0;
    }
    lib::get_wilson_g_matrix(natom, m, mass, b, g);
    const Matrix expected = literal_g(natom, m, mass, b);
    for (int j = 1; j <= m; ++j)
      for (int i = 1; i <= m; ++i)
        EXPECT_TRUE(std::memcmp(&g(i, j), &expected(i, j), sizeof(double)) == 0 ||
                    (std::isnan(g(i, j)) && std::isnan(expected(i, j))))
            << c.name << " (" << i << ", " << j << "): " << g(i, j) << " against " << expected(i, j);
  }
}

TEST(WilsonG, EmptyCases) {
  const Vector mass = masses();
  Matrix b("b", 2, 9), g("g", 2, 2);
  g.fill(4.0);
  lib::get_wilson_g_matrix(3, 0, mass, b, g);
  EXPECT_EQ(g(1, 1), 4.0);
  lib::get_wilson_g_matrix(0, 2, mass, b, g);
  for (int j = 1; j <= 2; ++j)
    for (int i = 1; i <= 2; ++i) EXPECT_EQ(g(i, j), 0.0);
}

}  // namespace

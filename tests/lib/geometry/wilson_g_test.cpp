// Wilson's G matrix, G = B M^-1 B^T.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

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

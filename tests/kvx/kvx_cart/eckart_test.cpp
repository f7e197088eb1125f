// The Duschinsky matrices and displacements of one Eckart candidate: the
// relations between the two directions of the transformation for complete
// orthonormal mode sets (LAPACK's eigenvectors), displacements worked out by
// hand, the length unit, and the padding of larger arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "kvx/kvx_cart/eckart.hpp"
#include "lapack_oracle.hpp"
#include "rt/array.hpp"

namespace eckart_test {
namespace {

using Matrix = rt::Array<double, 2>;
using Vector = rt::Array<double, 1>;
using Cube = rt::Array<double, 3>;

struct Result {
  Cube ss;
  Matrix dd, kvx_brask;
  Vector d_brask;
};

// eckart on arrays of exactly n3 (or m3 >= n3 for kvx_brask and d_brask).
Result run(std::string_view unt, int n, const Vector& ratmas, const Matrix& x0, const Matrix& x1,
           const Matrix& c0, const Matrix& c1, int m3 = 0) {
  const int n3 = 3 * n;
  if (m3 == 0) m3 = n3;
  Result r{Cube("ss", n3, n3, 2), Matrix("dd", n3, 2), Matrix("kvx_brask", m3, m3), Vector("d_brask", m3)};
  r.kvx_brask.fill(7.0);
  r.d_brask.fill(7.0);
  kvx_cart::eckart(unt, n, n3, ratmas, x0, x1, c0, c1, r.kvx_brask, r.d_brask, r.ss, r.dd);
  return r;
}

// Complete orthonormal mode sets: the eigenvectors of random symmetric
// matrices, from LAPACK.
Matrix random_modes(int n3, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Matrix a("a", n3, n3);
  for (int j = 1; j <= n3; ++j)
    for (int i = j; i <= n3; ++i) a(i, j) = a(j, i) = u(gen);
  return test_support::lapack_eigen(a).second;
}

Matrix random_geometry(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  Matrix x("x", 3, n);
  for (double& v : x) v = u(gen);
  return x;
}

Vector random_ratmas(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(1.0, 20.0);
  Vector r("ratmas", 3 * n);
  for (int a = 1; a <= n; ++a) {
    const double m = std::sqrt(1822.88853 * u(gen));
    for (int k = 1; k <= 3; ++k) r(3 * (a - 1) + k) = m;
  }
  return r;
}

TEST(Eckart, BothDirectionsOfTheTransformationAgreeForCompleteModeSets) {
  const int n = 4, n3 = 12;
  const Matrix c0 = random_modes(n3, 1), c1 = random_modes(n3, 2);
  const Vector ratmas = random_ratmas(n, 3);
  const Result r = run("Au ", n, ratmas, random_geometry(n, 4), random_geometry(n, 5), c0, c1);
  for (int i = 1; i <= n3; ++i) {
    // Dg = -S(g,e) De
    double sd = 0.0;
    for (int j = 1; j <= n3; ++j) {
      // S(e,g) is S(g,e) transposed, and their product is the identity.
      EXPECT_EQ(r.ss(i, j, 2), r.ss(j, i, 1));
      EXPECT_EQ(r.kvx_brask(i, j), r.ss(i, j, 2));
      double p = 0.0;
      for (int k = 1; k <= n3; ++k) p += r.ss(i, k, 1) * r.ss(k, j, 2);
      EXPECT_NEAR(p, i == j ? 1.0 : 0.0, 1e-12) << i << "," << j;
      sd += r.ss(i, j, 1) * r.dd(j, 2);
    }
    EXPECT_NEAR(r.dd(i, 1), -sd, 1e-10 * std::abs(r.dd(i, 1)) + 1e-10) << i;
    EXPECT_EQ(r.d_brask(i), r.dd(i, 2));
  }
}

TEST(Eckart, IdenticalStatesGiveUnitMatricesAndNoDisplacement) {
  const int n = 3, n3 = 9;
  const Matrix c = random_modes(n3, 8);
  const Matrix x = random_geometry(n, 9);
  const Result r = run("Au ", n, random_ratmas(n, 10), x, x, c, c);
  for (int i = 1; i <= n3; ++i) {
    EXPECT_EQ(r.dd(i, 1), 0.0);
    EXPECT_EQ(r.dd(i, 2), 0.0);
    for (int j = 1; j <= n3; ++j)
      for (int b = 1; b <= 2; ++b) EXPECT_NEAR(r.ss(i, j, b), i == j ? 1.0 : 0.0, 1e-14);
  }
}

// One atom of mass 4 (ratmas 2), unit modes, state 2 moved by 1 along x:
// Dg = C0^T M^1/2 (x1 - x0) = (2, 0, 0) and De = (-2, 0, 0); "Ang", and only
// that spelling, turns the difference into bohr first.
TEST(Eckart, DisplacementsByHandAndTheAngstromFlag) {
  Matrix unit("c", 3, 3);
  for (int i = 1; i <= 3; ++i) unit(i, i) = 1.0;
  Vector ratmas("ratmas", 3);
  ratmas.fill(2.0);
  Matrix x0("x0", 3, 1), x1("x1", 3, 1);
  x1(1, 1) = 1.0;
  struct Case {
    const char* unt;
    double scale;
  };
  const double bohr_per_angstrom = static_cast<double>(1.889726f);
  for (const Case& c : {Case{"Au ", 1.0}, Case{"ang", 1.0}, Case{"ANG", 1.0}, Case{"Ang", bohr_per_angstrom}}) {
    const Result r = run(c.unt, 1, ratmas, x0, x1, unit, unit);
    EXPECT_EQ(r.dd(1, 1), 2.0 * c.scale) << c.unt;
    EXPECT_EQ(r.dd(1, 2), -2.0 * c.scale) << c.unt;
    for (int i = 2; i <= 3; ++i) {
      EXPECT_EQ(r.dd(i, 1), 0.0) << c.unt;
      EXPECT_EQ(r.dd(i, 2), 0.0) << c.unt;
    }
  }
  EXPECT_EQ(bohr_per_angstrom, 1.8897260427474976);
}

// Mode matrices declared larger than n3: the results fill only the leading
// n3 rows and columns, the rest of kvx_brask and d_brask is zero, and the
// padding of c0 and c1 (NaN here) is never read.
TEST(Eckart, LargerArraysArePaddedWithZeroAndTheirPaddingIsNotRead) {
  const int n = 2, n3 = 6, m3 = 8;
  const Matrix c0 = random_modes(n3, 11), c1 = random_modes(n3, 12);
  Matrix p0("p0", m3, m3), p1("p1", m3, m3);
  p0.fill(std::numeric_limits<double>::quiet_NaN());
  p1.fill(std::numeric_limits<double>::quiet_NaN());
  for (int j = 1; j <= n3; ++j)
    for (int i = 1; i <= n3; ++i) {
      p0(i, j) = c0(i, j);
      p1(i, j) = c1(i, j);
    }
  const Vector ratmas = random_ratmas(n, 13);
  const Matrix x0 = random_geometry(n, 14), x1 = random_geometry(n, 15);
  const Result exact = run("Au ", n, ratmas, x0, x1, c0, c1);
  const Result padded = run("Au ", n, ratmas, x0, x1, p0, p1, m3);
  for (int i = 1; i <= m3; ++i) {
    EXPECT_EQ(padded.d_brask(i), i <= n3 ? exact.dd(i, 2) : 0.0) << i;
    for (int j = 1; j <= m3; ++j)
      EXPECT_EQ(padded.kvx_brask(i, j), i <= n3 && j <= n3 ? exact.ss(i, j, 2) : 0.0) << i << "," << j;
  }
  for (int i = 1; i <= n3; ++i)
    for (int b = 1; b <= 2; ++b) {
      EXPECT_EQ(padded.dd(i, b), exact.dd(i, b));
      for (int j = 1; j <= n3; ++j) EXPECT_EQ(padded.ss(i, j, b), exact.ss(i, j, b));
    }
}

}  // namespace
}  // namespace eckart_test

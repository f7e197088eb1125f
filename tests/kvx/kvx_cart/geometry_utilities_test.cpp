// The Cartesian program's stand-alone geometry routines, by their
// properties: rotations orthogonal and proper, atoms on an axis kept, the
// planes' angle for planes worked out by hand, and the files as their record
// layouts give them.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kvx/kvx_cart/geometry_utilities.hpp"
#include "rt/array.hpp"
#include "scratch_dir.hpp"
#include "termination.hpp"

namespace geometry_utilities_test {
namespace {

using Matrix = rt::Array<double, 2>;
using math::Mat3;
using math::Vec3;
constexpr double pi = 3.141592653589793;

double det(const Mat3& a) {
  return a(1, 1) * (a(2, 2) * a(3, 3) - a(2, 3) * a(3, 2)) - a(1, 2) * (a(2, 1) * a(3, 3) - a(2, 3) * a(3, 1)) +
         a(1, 3) * (a(2, 1) * a(3, 2) - a(2, 2) * a(3, 1));
}

void expect_proper_rotation(const Mat3& t, const std::string& what) {
  EXPECT_NEAR(det(t), 1.0, 1e-14) << what;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      double s = 0.0;
      for (int k = 1; k <= 3; ++k) s += t(k, i) * t(k, j);
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-14) << what;
    }
}

Matrix random_geometry(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-3.0, 3.0);
  Matrix x("x", 3, n);
  for (double& v : x) v = u(gen);
  return x;
}

Vec3 atom(const Matrix& x, int i) { return {x(1, i), x(2, i), x(3, i)}; }

TEST(Eulerian, ZeroAnglesGiveTheIdentityAQuarterTurnItsRowsAndEveryResultIsProper) {
  const Mat3 id = kvx_cart::eulerian(0, 0, 0);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(id(i, j), i == j ? 1.0 : 0.0);
  const Mat3 q = kvx_cart::eulerian(pi / 2, 0, 0);
  const double rows[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(q(i, j), rows[i - 1][j - 1], 1e-15);
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> angle(-pi, pi);
  for (int k = 0; k < 20; ++k) expect_proper_rotation(kvx_cart::eulerian(angle(gen), angle(gen), angle(gen)), "random");
}

// The turn about the axis from p1 to p2: atoms on the axis stay, distances
// from the axis are kept, a half-turn moves every other atom to the opposite
// side, the sense is -angle by the right-hand rule, and an axis along z (no
// projection on the x-y plane) works like any other.
TEST(Axesrot, TurnsAboutTheAxisThroughTwoPoints) {
  Matrix x = random_geometry(6, 7);
  const Vec3 p1 = atom(x, 2), p2 = atom(x, 5);
  const Matrix before = x;
  kvx_cart::axesrot(p1, p2, x, 6, 0.0);
  for (int i = 1; i <= 6; ++i)
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(x(k, i), before(k, i), 1e-12);

  kvx_cart::axesrot(p1, p2, x, 6, pi);
  const Vec3 u = [&] {
    Vec3 d{p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    return Vec3{d[0] / r, d[1] / r, d[2] / r};
  }();
  for (int i = 1; i <= 6; ++i) {
    // Before and after, the offsets from p1 split into the part along the
    // axis (kept) and the part across it (reversed by a half-turn).
    Vec3 a{}, b{};
    for (int k = 0; k < 3; ++k) {
      a[static_cast<std::size_t>(k)] = before(k + 1, i) - p1[static_cast<std::size_t>(k)];
      b[static_cast<std::size_t>(k)] = x(k + 1, i) - p1[static_cast<std::size_t>(k)];
    }
    const double along = a[0] * u[0] + a[1] * u[1] + a[2] * u[2];
    for (int k = 0; k < 3; ++k) {
      const double across = a[static_cast<std::size_t>(k)] - along * u[static_cast<std::size_t>(k)];
      EXPECT_NEAR(b[static_cast<std::size_t>(k)], along * u[static_cast<std::size_t>(k)] - across, 1e-12)
          << "atom " << i;
    }
  }

  // About +z by a quarter turn: (1, 0, 0) goes to (0, -1, 0).
  Matrix y("y", 3, 1);
  y(1, 1) = 1.0;
  kvx_cart::axesrot({0, 0, 0}, {0, 0, 2}, y, 1, pi / 2);
  EXPECT_NEAR(y(1, 1), 0.0, 1e-15);
  EXPECT_NEAR(y(2, 1), -1.0, 1e-15);
  EXPECT_NEAR(y(3, 1), 0.0, 1e-15);
  // About -z the sense reverses.
  y(1, 1) = 1.0;
  y(2, 1) = 0.0;
  kvx_cart::axesrot({0, 0, 2}, {0, 0, 0}, y, 1, pi / 2);
  EXPECT_NEAR(y(2, 1), 1.0, 1e-15);
  for (int k = 1; k <= 3; ++k) EXPECT_TRUE(std::isfinite(y(k, 1)));
}

TEST(Axesrot, TwoEqualPointsDefineNoAxis) {
  Matrix x = random_geometry(2, 1);
  const auto [out, status] =
      test_support::printed_and_status([&] { kvx_cart::axesrot({1, 2, 3}, {1, 2, 3}, x, 2, 1.0); });
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("axesrot"), std::string::npos);
}

TEST(Dihedral, AnglesBetweenPlanesWorkedOutByHand) {
  const Vec3 o{0, 0, 0}, ex{1, 0, 0}, ey{0, 1, 0}, ez{0, 0, 1};
  EXPECT_EQ(kvx_cart::dihedral(o, ex, ey, o, ex, ey), 0.0) << "one plane twice (the cosine held at 1)";
  EXPECT_NEAR(kvx_cart::dihedral(o, ex, ey, o, ey, ex), pi, 1e-15) << "last two points exchanged";
  EXPECT_NEAR(kvx_cart::dihedral(o, ex, ey, o, ex, ez), pi / 2, 1e-15) << "x-y and x-z planes";
  EXPECT_NEAR(kvx_cart::dihedral(o, ex, ey, o, ex, {0, 1, 1}), pi / 4, 1e-15) << "tilted by 45 degrees";
  // The unit normal (1, 1, 1)/sqrt(3) has a dot product with itself of
  // 1 + 2^-52: without the clamp the angle of a plane with itself is NaN.
  const Vec3 a2{1, -1, 0}, a3{0, 1, -1};
  EXPECT_EQ(kvx_cart::dihedral(o, a2, a3, o, a2, a3), 0.0);

  const auto [out, status] =
      test_support::printed_and_status([&] { kvx_cart::dihedral(o, ex, {2, 0, 0}, o, ex, ey); });
  EXPECT_EQ(status, 1) << "three collinear points";
  EXPECT_NE(out.find("collinear"), std::string::npos);
}

TEST(Rotxdisp, TurnsTheGeometryAndEveryDisplacementLikeVectors) {
  const int natom = 3, n3 = 9;
  Matrix x = random_geometry(natom, 11);
  rt::Array<double, 3> disp("disp", n3, 3, natom);
  std::mt19937 gen(12);
  std::uniform_real_distribution<double> u(-1, 1);
  for (double& v : disp) v = u(gen);
  const Matrix x0 = x;
  const rt::Array<double, 3> d0 = disp;

  Mat3 id;
  for (int i = 1; i <= 3; ++i) id(i, i) = 1.0;
  kvx_cart::rotxdisp(natom, n3, id, x, disp);
  for (int i = 1; i <= natom; ++i)
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(x(k, i), x0(k, i));
      for (int j = 1; j <= n3; ++j) EXPECT_EQ(disp(j, k, i), d0(j, k, i));
    }

  const Mat3 t = kvx_cart::eulerian(0.3, 1.1, -0.4);
  kvx_cart::rotxdisp(natom, n3, t, x, disp);
  for (int i = 1; i <= natom; ++i)
    for (int k = 1; k <= 3; ++k) {
      EXPECT_NEAR(x(k, i), t(k, 1) * x0(1, i) + t(k, 2) * x0(2, i) + t(k, 3) * x0(3, i), 1e-14);
      for (int j = 1; j <= n3; ++j)
        EXPECT_NEAR(disp(j, k, i), t(k, 1) * d0(j, 1, i) + t(k, 2) * d0(j, 2, i) + t(k, 3) * d0(j, 3, i), 1e-14);
    }
}

// The rotational Eckart vector: zero for a geometry against itself, zero for
// a displacement that meets the condition, and sum m (a x b) by hand.
TEST(Getecakrt, VanishesForTheReferenceItselfAndSumsMassWeightedCrossProducts) {
  Matrix a = random_geometry(4, 5);
  rt::Array<double, 1> m("m", 4);
  for (int i = 1; i <= 4; ++i) m(i) = i;
  Vec3 eck{};
  double er = -1;
  kvx_cart::getecakrt(4, a, a, m, eck, er);
  EXPECT_EQ(er, 0.0);

  Matrix p("p", 3, 2), q("q", 3, 2);
  rt::Array<double, 1> w("w", 2);
  w(1) = 2.0;
  w(2) = 3.0;
  p(1, 1) = 1.0;  // (1,0,0) x (0,1,0) = (0,0,1), weight 2
  q(2, 1) = 1.0;
  p(2, 2) = 1.0;  // (0,1,0) x (0,0,2) = (2,0,0), weight 3
  q(3, 2) = 2.0;
  kvx_cart::getecakrt(2, p, q, w, eck, er);
  EXPECT_EQ(eck, (Vec3{6.0, 0.0, 2.0}));
  EXPECT_DOUBLE_EQ(er, std::sqrt(40.0));
}

TEST(Writegaussian, OneAtomGivesExactlyFiveRecords) {
  test_support::ScratchDir dir;
  Matrix x("x", 3, 1);
  x(1, 1) = 1.0;
  x(3, 1) = -2.0;
  rt::Array<std::string, 1> symbol("symbol", 1);
  symbol(1) = "cl";
  kvx_cart::writegaussian(x, symbol, 1, 200, dir.file("g.com"));
  EXPECT_EQ(dir.read("g.com"), "\ntitle\n\n0 1\ncl        0.5291770100594    0.0000000000000   -1.0583540201187\n");
}

TEST(WriteGrid, CountsOnePointAndTheValuesXFastest) {
  test_support::ScratchDir dir;
  rt::Array<double, 3> one("grid", rt::Bounds{0, 0}, rt::Bounds{0, 0}, rt::Bounds{0, 0});
  one(0, 0, 0) = 0.25;
  kvx_cart::write_grid(300, dir.file("one.xsf"), 0, 0, 0, one);
  const std::string cell = "   10.0000000    0.0000000    0.0000000\n"
                           "    0.0000000   10.0000000    0.0000000\n"
                           "    0.0000000    0.0000000   10.0000000\n";
  const std::string head = " CRYSTAL\n PRIMVEC\n" + cell + " CONVVEC\n" + cell +
                           " PRIMCOORD\n 1 1\n 0       0.0000000     0.0000000     0.0000000\n"
                           " BEGIN_BLOCK_DATAGRID_3D\n   my_first_example_of_3D_datagrid\n"
                           "   BEGIN_DATAGRID_3D_this_is_3Dgrid#1\n";
  const std::string spans = "     0.0  0.0  0.0\n    10.0  0.0  0.0\n     0.0 10.0  0.0\n     0.0  0.0 10.0\n";
  const std::string tail = "   END_DATAGRID_3D\n END_BLOCK_DATAGRID_3D\n";
  const std::string text = dir.read("one.xsf");
  ASSERT_EQ(text.substr(0, head.size()), head);
  std::istringstream rest(text.substr(head.size()));
  std::string counts, values;
  std::getline(rest, counts);
  EXPECT_EQ(counts, "         1         1         1");
  std::string s;
  for (int k = 0; k < 4; ++k) {
    std::getline(rest, s);
    EXPECT_EQ(s + "\n", spans.substr(static_cast<std::size_t>(19 * k), 19));
  }
  std::getline(rest, values);
  EXPECT_EQ(values.front(), ' ');
  EXPECT_EQ(std::stod(values), 0.25);
  std::string end((std::istreambuf_iterator<char>(rest)), std::istreambuf_iterator<char>());
  EXPECT_EQ(end, tail);

  // A 2 x 3 x 2 grid (bounds from 0): values in the order x fastest, each
  // read back exactly.
  rt::Array<double, 3> g("grid", rt::Bounds{0, 1}, rt::Bounds{0, 2}, rt::Bounds{0, 1});
  for (int iz = 0; iz <= 1; ++iz)
    for (int iy = 0; iy <= 2; ++iy)
      for (int ix = 0; ix <= 1; ++ix) g(ix, iy, iz) = 100 * iz + 10 * iy + ix + 1.0 / 3.0;
  kvx_cart::write_grid(300, dir.file("g.xsf"), 1, 2, 1, g);
  std::istringstream in(dir.read("g.xsf"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines[15], "         2         3         2");
  std::istringstream numbers(lines[20]);
  std::vector<double> read;
  for (double v; numbers >> v;) read.push_back(v);
  ASSERT_EQ(read.size(), 12u);
  std::size_t k = 0;
  for (int iz = 0; iz <= 1; ++iz)
    for (int iy = 0; iy <= 2; ++iy)
      for (int ix = 0; ix <= 1; ++ix) EXPECT_EQ(read[k++], g(ix, iy, iz));
}

}  // namespace
}  // namespace geometry_utilities_test

// The Cartesian program's principal-axis frame: the trace it writes for
// water, against text written by hand from the record layout, and what it
// does to the geometry and the mode vectors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

#include "kvx/kvx_cart/inertm.hpp"
#include "math/vec3.hpp"
#include "rt/array.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"

namespace {

using Matrix = rt::Array<double, 2>;

struct Molecule {
  Matrix x{"x"};
  rt::Array<int, 1> nat{"nat"};
  rt::Array<double, 1> mass{"mass"};
};

Molecule molecule(std::initializer_list<std::tuple<int, double, math::Vec3>> atoms) {
  Molecule m;
  const int n = static_cast<int>(atoms.size());
  m.x.allocate(3, n);
  m.nat.allocate(n);
  m.mass.allocate(n);
  int i = 1;
  for (const auto& [z, mass, p] : atoms) {
    m.nat(i) = z;
    m.mass(i) = mass;
    for (int c = 1; c <= 3; ++c) m.x(c, i) = p[static_cast<std::size_t>(c - 1)];
    ++i;
  }
  return m;
}

std::string frame_trace(Molecule& m, Matrix& c, int* handedness = nullptr) {
  test_support::ScratchDir dir;
  const int unit = rt::get_free_fid();
  rt::open_write(unit, dir.file("log"), rt::WriteMode::replace);
  const int n = static_cast<int>(m.nat.extent(1));
  const int h = kvx_cart::inertm(m.x, c, n, static_cast<int>(c.extent(2)), m.nat, m.mass, unit);
  if (handedness != nullptr) *handedness = h;
  rt::close(unit);
  return dir.read("log");
}

// Water in the x-y plane with its oxygen at (1, 2, 0) and masses 16 and 1.
// The centre is the oxygen alone (the centre of all atoms would be 1/9
// further along y). About it the inertia tensor is diagonal: 2, 4.5 and 6.5
// along x, y and z, already in ascending order, so the new x axis is the old
// z (perpendicular to the plane, the largest moment), y stays, and the new z
// is the old x: a reflection, as no handedness is imposed.
TEST(Inertm, WaterTraceWithTheCentreWithoutHydrogenAndXAlongTheLargestMoment) {
  Molecule w = molecule({{8, 16.0, {1.0, 2.0, 0.0}}, {1, 1.0, {2.5, 3.0, 0.0}}, {1, 1.0, {-0.5, 3.0, 0.0}}});
  // One mode column: every atom displaced by (0.1, 0.2, 0.3).
  Matrix c("c", 9, 1);
  for (int a = 0; a < 3; ++a)
    for (int k = 1; k <= 3; ++k) c(3 * a + k, 1) = 0.1 * k;

  const std::string expected =
      " c of m coords\n"
      "   1  0.000000  0.000000  0.000000\n"
      "   2  1.500000  1.000000  0.000000\n"
      "   3 -1.500000  1.000000  0.000000\n"
      " Full Moment of inertia matrix:\n"
      "   1    0.20000000E+01\n"
      "   2    0.00000000E+00    0.45000000E+01\n"
      "   3    0.00000000E+00    0.00000000E+00    0.65000000E+01\n"
      " Prin moments=    0.20000000E+01    0.45000000E+01    0.65000000E+01\n"
      "  1   1.00000   0.00000   0.00000\n"
      "  2   0.00000   1.00000   0.00000\n"
      "  3   0.00000   0.00000   1.00000\n"
      " coords after full-mass inertial transform\n"
      "   1  0.000000  0.000000  0.000000\n"
      "   2  0.000000  1.000000  1.500000\n"
      "   3  0.000000  1.000000 -1.500000\n";
  EXPECT_EQ(frame_trace(w, c), expected);
  // The mode's 3-vectors turn with the atoms: (0.1, 0.2, 0.3) -> (0.3, 0.2, 0.1).
  for (int a = 0; a < 3; ++a) {
    EXPECT_DOUBLE_EQ(c(3 * a + 1, 1), 0.3);
    EXPECT_DOUBLE_EQ(c(3 * a + 2, 1), 0.2);
    EXPECT_DOUBLE_EQ(c(3 * a + 3, 1), 0.1);
  }
}

// A general molecule: afterwards the heavy atoms' mass-weighted positions sum
// to zero (all atoms' do not), the inertia tensor is diagonal with the
// largest moment on x, and distances are kept.
TEST(Inertm, HeavyAtomCentreAndADiagonalTensorLargestFirst) {
  Molecule m = molecule({{6, 12.0, {0.3, -0.2, 0.1}},
                         {8, 16.0, {2.5, 0.4, -0.3}},
                         {1, 1.008, {-0.9, 1.7, 0.5}},
                         {1, 1.008, {-0.6, -1.9, -0.8}},
                         {7, 14.0, {0.1, 0.2, 2.6}}});
  const Matrix before = m.x;
  Matrix c("c", 15, 0);
  frame_trace(m, c);
  double heavy[3] = {0, 0, 0}, all[3] = {0, 0, 0};
  for (int i = 1; i <= 5; ++i)
    for (int k = 1; k <= 3; ++k) {
      all[k - 1] += m.mass(i) * m.x(k, i);
      if (m.nat(i) >= 2) heavy[k - 1] += m.mass(i) * m.x(k, i);
    }
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(heavy[k], 0.0, 1e-12);
  EXPECT_GT(std::abs(all[0]) + std::abs(all[1]) + std::abs(all[2]), 1e-3);

  double t[3][3] = {};
  for (int i = 1; i <= 5; ++i) {
    const double r2 = m.x(1, i) * m.x(1, i) + m.x(2, i) * m.x(2, i) + m.x(3, i) * m.x(3, i);
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) t[a][b] += m.mass(i) * ((a == b ? r2 : 0.0) - m.x(a + 1, i) * m.x(b + 1, i));
  }
  EXPECT_NEAR(t[0][1], 0.0, 1e-10);
  EXPECT_NEAR(t[0][2], 0.0, 1e-10);
  EXPECT_NEAR(t[1][2], 0.0, 1e-10);
  EXPECT_GT(t[0][0], t[1][1]);
  EXPECT_GT(t[1][1], t[2][2]);
  for (int i = 1; i <= 5; ++i)
    for (int j = i + 1; j <= 5; ++j) {
      double d0 = 0, d1 = 0;
      for (int k = 1; k <= 3; ++k) {
        d0 += (before(k, i) - before(k, j)) * (before(k, i) - before(k, j));
        d1 += (m.x(k, i) - m.x(k, j)) * (m.x(k, i) - m.x(k, j));
      }
      EXPECT_NEAR(d1, d0, 1e-12);
    }
}

// Hydrogen alone has no heavy-atom centre: the centre of all atoms is taken
// and the trace says so, where 0/0 would have put NaN everywhere.
TEST(Inertm, WithoutAHeavyAtomTheCentreOfAllAtomsIsTaken) {
  Molecule h2 = molecule({{1, 1.0, {0.2, 0.3, 1.0}}, {1, 1.0, {0.2, 0.3, 2.4}}});
  Matrix c("c", 6, 0);
  const std::string log = frame_trace(h2, c);
  EXPECT_EQ(log.substr(0, log.find('\n') + 1),
            " no atom heavier than hydrogen: the centre is the centre of mass of all atoms\n");
  for (int i = 1; i <= 2; ++i)
    for (int k = 1; k <= 3; ++k) EXPECT_TRUE(std::isfinite(h2.x(k, i)));
  EXPECT_NEAR(std::abs(h2.x(3, 1)) + std::abs(h2.x(2, 1)) + std::abs(h2.x(1, 1)), 0.7, 1e-12);
  EXPECT_NEAR(h2.x(1, 1) + h2.x(1, 2), 0.0, 1e-12);
}

// The handedness returned is that of the turn: the sign of the triple
// product of three edges from the centre after the frame over the same
// product before it. Water's frame above is a reflection (-1); the
// five-atom molecule and its mirror image through x = 0 take frames of
// whichever handedness the eigensolver gives, each reported as it is.
TEST(Inertm, ReturnsTheHandednessOfItsTurn) {
  Molecule w = molecule({{8, 16.0, {1.0, 2.0, 0.0}}, {1, 1.0, {2.5, 3.0, 0.0}}, {1, 1.0, {-0.5, 3.0, 0.0}}});
  Matrix none("c", 9, 0);
  int h = 0;
  frame_trace(w, none, &h);
  EXPECT_EQ(h, -1);

  const auto triple = [](const Molecule& m) {
    const math::Vec3 a{m.x(1, 2) - m.x(1, 1), m.x(2, 2) - m.x(2, 1), m.x(3, 2) - m.x(3, 1)};
    const math::Vec3 b{m.x(1, 3) - m.x(1, 1), m.x(2, 3) - m.x(2, 1), m.x(3, 3) - m.x(3, 1)};
    const math::Vec3 c{m.x(1, 5) - m.x(1, 1), m.x(2, 5) - m.x(2, 1), m.x(3, 5) - m.x(3, 1)};
    return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
  };
  for (const double mirror : {1.0, -1.0}) {
    Molecule m = molecule({{6, 12.0, {0.3 * mirror, -0.2, 0.1}},
                           {8, 16.0, {2.5 * mirror, 0.4, -0.3}},
                           {1, 1.008, {-0.9 * mirror, 1.7, 0.5}},
                           {1, 1.008, {-0.6 * mirror, -1.9, -0.8}},
                           {7, 14.0, {0.1 * mirror, 0.2, 2.6}}});
    const double before = triple(m);
    Matrix c("c", 15, 0);
    frame_trace(m, c, &h);
    EXPECT_EQ(h, triple(m) / before > 0.0 ? 1 : -1) << "mirror " << mirror;
    EXPECT_NEAR(std::abs(triple(m)), std::abs(before), 1e-9);
  }
}

}  // namespace

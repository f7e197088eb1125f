// Principal-axis frames, the choice among sign patterns, and the rotation of
// Hessians.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "geometry/frames.hpp"
#include "geometry_fixtures.hpp"
#include "rt/array.hpp"

namespace {

using namespace geometry_test;

Vector vec(std::initializer_list<double> values) {
  Vector v("v", static_cast<int>(values.size()));
  int i = 1;
  for (double x : values) v(i++) = x;
  return v;
}

Matrix random_vectors(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Matrix v("v", 3, n);
  for (int i = 1; i <= n; ++i)
    for (int c = 1; c <= 3; ++c) v(c, i) = u(gen);
  return v;
}

// S_t R v for each column, written out here.
Matrix turned(const Matrix& v, const math::Mat3& r, int pattern) {
  const double signs[4][3] = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
  const int n = static_cast<int>(v.extent(2));
  Matrix out("out", 3, n);
  for (int i = 1; i <= n; ++i)
    for (int a = 1; a <= 3; ++a) {
      double s = 0.0;
      for (int b = 1; b <= 3; ++b) s += r(a, b) * v(b, i);
      out(a, i) = signs[pattern - 1][a - 1] * s;
    }
  return out;
}

void expect_near(const Matrix& a, const Matrix& b, double tol, const std::string& what) {
  for (int j = 1; j <= static_cast<int>(a.extent(2)); ++j)
    for (int i = 1; i <= static_cast<int>(a.extent(1)); ++i)
      EXPECT_NEAR(a(i, j), b(i, j), tol) << what << " (" << i << "," << j << ")";
}

TEST(MaxAbs, SignedElementOfLargestMagnitudeFirstOnTies) {
  struct Case {
    Vector v;
    double expected;
  };
  const Case cases[] = {{vec({-2, 2, 1}), -2},      {vec({1, -3, 3}), -3},
                        {vec({0, 0.5, -0.25}), 0.5}, {vec({0, 0, 0}), 0},
                        {vec({-0.0, 0, 0}), 0},      {vec({7}), 7},
                        // rounding apart, within 1e-8: still a tie
                        {vec({0.6 - 1e-15, -0.6, 0.1}), 0.6 - 1e-15}};
  for (const Case& c : cases) {
    EXPECT_EQ(lib::max_abs(static_cast<int>(c.v.extent(1)), c.v), c.expected);
  }
  // No element at all: 0 rather than an unset value.
  EXPECT_EQ(lib::max_abs(0, vec({5})), 0.0);
}

// The frame of three molecules, each reached by the two eigensolver paths.
TEST(PrincipalFrame, DiagonalAscendingInertiaAndAProperRotation) {
  for (const Molecule& m : {water(), formaldehyde(), asymmetric_top()}) {
    const int n = m.n();
    Matrix x = m.x, x_tred = m.x;
    Matrix fc = random_symmetric(3 * n, 7);
    const std::vector<double> spectrum = lapack_eigenvalues(fc);
    math::Mat3 r;
    lib::inertm_fc(n, m.mass, x, fc, r);
    lib::inertm(n, m.mass, x_tred);

    // Centred, and the inertia tensor diagonal with ascending moments.
    for (int c = 1; c <= 3; ++c) {
      double s = 0.0;
      for (int i = 1; i <= n; ++i) s += m.mass(i) * x(c, i);
      EXPECT_NEAR(s, 0.0, 1e-11) << m.name;
    }
    const math::Mat3 t = inertia_about_origin(m.mass, x);
    const double scale = t(1, 1) + t(2, 2) + t(3, 3);
    EXPECT_NEAR(t(1, 2) / scale, 0.0, 1e-13) << m.name;
    EXPECT_NEAR(t(1, 3) / scale, 0.0, 1e-13) << m.name;
    EXPECT_NEAR(t(2, 3) / scale, 0.0, 1e-13) << m.name;
    EXPECT_LT(t(1, 1), t(2, 2)) << m.name;
    EXPECT_LT(t(2, 2), t(3, 3)) << m.name;

    // R orthonormal and proper; e1 and e2 point along their largest component.
    for (int a = 1; a <= 3; ++a)
      for (int b = 1; b <= 3; ++b) {
        double dot = 0.0;
        for (int k = 1; k <= 3; ++k) dot += r(a, k) * r(b, k);
        EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-14) << m.name;
      }
    EXPECT_NEAR(det3(r), 1.0, 1e-14) << m.name;
    for (int a = 1; a <= 2; ++a) {
      const Vector row = vec({r(a, 1), r(a, 2), r(a, 3)});
      EXPECT_GT(lib::max_abs(3, row), 0.0) << m.name << " axis " << a;
    }

    // x = R (x0 - centre), and both eigensolver paths give the same frame.
    Matrix centred = m.x;
    double centre[3] = {0, 0, 0}, total = 0;
    for (int i = 1; i <= n; ++i) {
      for (int c = 0; c < 3; ++c) centre[c] += m.mass(i) * m.x(c + 1, i);
      total += m.mass(i);
    }
    for (int i = 1; i <= n; ++i)
      for (int c = 1; c <= 3; ++c) centred(c, i) -= centre[c - 1] / total;
    expect_near(x, turned(centred, r, 1), 1e-12, m.name + " x = R(x0 - c)");
    expect_near(x_tred, x, 1e-12, m.name + " inertm and inertm_fc");

    // The Hessian keeps its spectrum and comes back exactly symmetric.
    const std::vector<double> after = lapack_eigenvalues(fc);
    for (std::size_t k = 0; k < spectrum.size(); ++k)
      EXPECT_NEAR(after[k], spectrum[k], 1e-13) << m.name;
    for (int j = 1; j <= 3 * n; ++j)
      for (int i = 1; i <= 3 * n; ++i) EXPECT_EQ(fc(i, j), fc(j, i));
  }
}

TEST(PrincipalFrame, AGeometryInItsFrameStaysPut) {
  for (const Molecule& m : {water(), asymmetric_top()}) {
    Matrix x = m.x;
    lib::inertm(m.n(), m.mass, x);
    Matrix again = x;
    lib::inertm(m.n(), m.mass, again);
    expect_near(again, x, 1e-12, m.name);
  }
}

// x and reference agree row by row, each row up to its sign.
void expect_same_up_to_axis_signs(const Matrix& x, const Matrix& reference, const std::string& what) {
  for (int c = 1; c <= 3; ++c) {
    const int n = static_cast<int>(x.extent(2));
    Matrix row("row", 1, n), ref_row("reference row", 1, n);
    double overlap = 0.0;
    for (int i = 1; i <= n; ++i) overlap += x(c, i) * reference(c, i);
    for (int i = 1; i <= n; ++i) {
      row(1, i) = x(c, i);
      ref_row(1, i) = overlap < 0.0 ? -reference(c, i) : reference(c, i);
    }
    expect_near(row, ref_row, 1e-12, what + ", axis " + std::to_string(c));
  }
}

// Two or three equal moments leave axes open; every orientation of such a
// top must still come to the same frame, up to the directions of its axes
// (which the eigensolver's sign rule sets, as for any molecule: a half-turn
// about an axis keeps every operation the point-group search along the axes
// looks for). The prolate chloromethane has its axis along axis 1 (smallest
// moment) and its first atom off the axis (a hydrogen) in the plane of axes
// 1 and 2; the planar, oblate boron trifluoride has its axis along axis 3
// and its first fluorine on axis 1; methane's first hydrogen lies on axis 1.
TEST(PrincipalFrame, ATopInAnyOrientationComesToTheSameFrame) {
  const struct {
    Molecule m;
    int atom;      // the atom that fixes the open axes
    int zero_row;  // the coordinate that is zero for it, or 0
    int axis;      // the axis along which it lies, or 0
  } tops[] = {{chloromethane(), 3, 3, 0}, {boron_trifluoride(), 2, 0, 1}, {methane(), 2, 0, 1}};
  for (const auto& t : tops) {
    Matrix reference = t.m.x;
    lib::inertm(t.m.n(), t.m.mass, reference);
    if (t.zero_row > 0) {
      EXPECT_NEAR(reference(t.zero_row, t.atom), 0.0, 1e-12) << t.m.name;
    }
    for (int c = 1; c <= 3; ++c) {
      if (t.axis > 0 && c != t.axis) {
        EXPECT_NEAR(reference(c, t.atom), 0.0, 1e-12) << t.m.name;
      }
    }
    for (unsigned seed = 1; seed <= 6; ++seed) {
      const math::Mat3 q = seed <= 3 ? rotation_about({1, 1, 1}, 25.0 * seed) : random_rotation(seed);
      Matrix x = t.m.x;
      move_rigidly(x, q, {0.4, -1.1, 2.0});
      Matrix y = x;
      Matrix fc("fc", 3 * t.m.n(), 3 * t.m.n());
      math::Mat3 r;
      lib::inertm(t.m.n(), t.m.mass, x);
      lib::inertm_fc(t.m.n(), t.m.mass, y, fc, r);
      expect_same_up_to_axis_signs(x, reference, t.m.name + ", turn " + std::to_string(seed));
      expect_same_up_to_axis_signs(y, reference, t.m.name + ", turn " + std::to_string(seed) + ", inertm_fc");
    }
  }
}

// A file prints the coordinates of a top rounded, which splits its equal
// moments by parts in 1e6 (six decimals of an angstrom, the coarsest print)
// to 1e8 (eight): still a top, whose axes within the plane of those moments
// its atoms fix. Every orientation, rounded as printed, comes to the frame of
// the exact top to within the rounding, so that the point-group search
// along the axes finds the same group; an eigensolver's axes in that plane
// would stand anywhere.
TEST(PrincipalFrame, ATopPrintedToSixOrEightDecimalsComesToTheFrameOfTheExactTop) {
  constexpr double bohr = 0.529177249;
  const struct {
    Molecule m;
    double decimals;
  } cases[] = {{chloromethane(), 6}, {chloromethane(), 8}, {boron_trifluoride(), 6},
               {boron_trifluoride(), 8}, {methane(), 6}, {methane(), 8}};
  for (const auto& c : cases) {
    Matrix reference = c.m.x;
    lib::inertm(c.m.n(), c.m.mass, reference);
    const double step = std::pow(10.0, -c.decimals);
    for (unsigned seed = 11; seed <= 16; ++seed) {
      const std::string what = c.m.name + ", " + std::to_string(static_cast<int>(c.decimals)) + " decimals, turn " +
                               std::to_string(seed);
      Matrix x = c.m.x;
      move_rigidly(x, random_rotation(seed), {0.4, -1.1, 2.0});
      for (int i = 1; i <= c.m.n(); ++i)
        for (int k = 1; k <= 3; ++k) x(k, i) = std::round(x(k, i) * bohr / step) * step / bohr;
      Matrix fc("fc", 3 * c.m.n(), 3 * c.m.n());
      math::Mat3 r;
      lib::inertm_fc(c.m.n(), c.m.mass, x, fc, r);
      // Rounding moves an atom by up to sqrt(3)/2 units of the last decimal;
      // the frame that the atoms fix turns with them by as much over their
      // distance from the axis.
      const double moved = 10.0 * step / bohr;
      for (int k = 1; k <= 3; ++k) {
        const int n = c.m.n();
        double overlap = 0.0;
        for (int i = 1; i <= n; ++i) overlap += x(k, i) * reference(k, i);
        for (int i = 1; i <= n; ++i)
          EXPECT_NEAR(x(k, i), overlap < 0.0 ? -reference(k, i) : reference(k, i), moved)
              << what << ", axis " << k << ", atom " << i;
      }
    }
  }
}

TEST(PrincipalFrame, SingleAtomEndsAtTheOrigin) {
  Matrix x("x", 3, 1);
  x(1, 1) = 1.0;
  x(2, 1) = -2.0;
  x(3, 1) = 0.5;
  const Vector mass = vec({16.0});
  lib::inertm(1, mass, x);
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(x(c, 1), 0.0);
}

TEST(PrincipalFrame, LinearMoleculeLiesAlongTheFirstAxis) {
  Molecule m = carbon_dioxide();
  lib::inertm(m.n(), m.mass, m.x);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(m.x(2, i), 0.0, 1e-12);
    EXPECT_NEAR(m.x(3, i), 0.0, 1e-12);
  }
  EXPECT_NEAR(std::abs(m.x(1, 1)), 2.196, 1e-12);
}

// The reference is the molecule in its frame; x is the reference turned by
// a proper rotation Q and shifted. The matching undoes Q, and the vectors
// come back as Q^T v.
TEST(InertmvRef, RecoversTheReferenceFromATurnedAndShiftedCopy) {
  unsigned seed = 100;
  for (const Molecule& m : {water(), formaldehyde(), asymmetric_top()}) {
    const int n = m.n();
    Matrix x1 = m.x;
    lib::inertm(n, m.mass, x1);
    for (int trial = 0; trial < 4; ++trial) {
      const math::Mat3 q = random_rotation(++seed);
      Matrix x = x1;
      move_rigidly(x, q, {0.3 * trial, -1.0, 2.0});
      const Matrix v0 = random_vectors(n, seed);
      const Matrix w0 = random_vectors(2 * n + 1, seed + 50);
      Matrix v = v0, w = w0, dipole = random_vectors(1, seed + 60), x2 = x;
      lib::inertmv_ref(n, m.mass, x1, x, v);
      expect_near(x, x1, 1e-11, m.name + " x");
      math::Mat3 qt;
      for (int a = 1; a <= 3; ++a)
        for (int b = 1; b <= 3; ++b) qt(a, b) = q(b, a);
      expect_near(v, turned(v0, qt, 1), 1e-12, m.name + " v");

      // The two-set form turns both sets with the same rotation.
      const Matrix d0 = dipole;
      lib::inertmv2_ref(n, 1, 2 * n + 1, m.mass, x1, x2, dipole, w);
      expect_near(x2, x1, 1e-11, m.name + " x (two sets)");
      expect_near(dipole, turned(d0, qt, 1), 1e-12, m.name + " v1");
      expect_near(w, turned(w0, qt, 1), 1e-12, m.name + " v2");
    }
  }
}

// A linear molecule turned end over end about a perpendicular axis matches
// its reference under patterns 3 and 4 alike (they differ by a half turn
// about the molecular axis, which moves no atom): the lower one is taken.
TEST(InertmvRef, EqualDistancesKeepTheLowerPattern) {
  Molecule m = make_molecule("HCN", {"H", "C", "N"}, {{0, 0, -2.0}, {0, 0, 0}, {0, 0, 2.2}});
  Matrix x1 = m.x;
  lib::inertm(3, m.mass, x1);
  Matrix x = x1;
  for (int i = 1; i <= 3; ++i) x(1, i) = -x(1, i);  // end over end
  const Matrix v0 = random_vectors(3, 9);

  Matrix frame_x = x, fc("fc", 9, 9);
  math::Mat3 r;
  lib::inertm_fc(3, m.mass, frame_x, fc, r);

  Matrix v = v0;
  lib::inertmv_ref(3, m.mass, x1, x, v);
  expect_near(x, x1, 1e-12, "x");
  expect_near(v, turned(v0, r, 3), 1e-14, "v");
}

// A NaN in the reference leaves no distance below the start value; the frame
// then keeps the first pattern instead of an undefined one.
TEST(InertmvRef, NoFiniteDistanceFallsBackToTheFirstPattern) {
  const Molecule m = asymmetric_top();
  const int n = m.n();
  Matrix x1("x1", 3, n);
  x1.fill(std::numeric_limits<double>::quiet_NaN());
  Matrix x = m.x, frame_x = m.x, fc("fc", 3 * n, 3 * n);
  math::Mat3 r;
  lib::inertm_fc(n, m.mass, frame_x, fc, r);
  const Matrix v0 = random_vectors(n, 3);
  Matrix v = v0;
  lib::inertmv_ref(n, m.mass, x1, x, v);
  expect_near(x, frame_x, 1e-14, "x");
  expect_near(v, turned(v0, r, 1), 1e-14, "v");

  // A massless molecule has no centre at all: the frame is NaN, but the
  // routine finishes.
  Vector zero("mass", n);
  Matrix xn = m.x, vn = v0;
  lib::inertmv_ref(n, zero, frame_x, xn, vn);
  EXPECT_TRUE(std::isnan(xn(1, 1)));
}

TEST(RotFc, IdentityFlushesTinyProductsAndAveragesMirrorPairs) {
  Matrix fc = random_symmetric(6, 21);
  fc(1, 2) = 1.0;
  fc(2, 1) = 3.0;
  fc(5, 5) = 1e-301;
  fc(4, 6) = fc(6, 4) = -2e-300;  // stays: not below 1e-300 in magnitude
  const Matrix before = fc;
  math::Mat3 identity;
  for (int k = 1; k <= 3; ++k) identity(k, k) = 1.0;
  lib::rot_fc(2, identity, fc);
  for (int j = 1; j <= 6; ++j)
    for (int i = 1; i <= 6; ++i) {
      if ((i == 1 && j == 2) || (i == 2 && j == 1))
        EXPECT_EQ(fc(i, j), 2.0);
      else if (i == 5 && j == 5)
        EXPECT_EQ(fc(i, j), 0.0);
      else
        EXPECT_EQ(fc(i, j), before(i, j)) << i << "," << j;
    }
}

TEST(RotFc, TurnsEveryBlockAsRFRt) {
  const Matrix fc0 = random_symmetric(9, 31);
  const math::Mat3 q = random_rotation(32);
  Matrix fc = fc0;
  lib::rot_fc(3, q, fc);
  expect_near(fc, turn_hessian(fc0, q), 1e-14, "rot_fc");

  // The array form of the rotation gives the same bits.
  Matrix r("r", 3, 3), fc2 = fc0;
  for (int a = 1; a <= 3; ++a)
    for (int b = 1; b <= 3; ++b) r(a, b) = q(a, b);
  lib::rot_fc(3, r, fc2);
  for (int j = 1; j <= 9; ++j)
    for (int i = 1; i <= 9; ++i) EXPECT_EQ(fc2(i, j), fc(i, j));
}

}  // namespace

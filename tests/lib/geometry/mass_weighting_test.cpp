// Mass weighting of Hessians and mode vectors, and the centre of mass.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "geometry/mass_weighting.hpp"
#include "process.hpp"
#include "rt/array.hpp"
#include "rt/stop.hpp"

namespace {

using Matrix = rt::Array<double, 2>;
using Vector = rt::Array<double, 1>;

// Each array gets one known constant, so a later comparison with that constant shows whether a
// routine wrote to it.
Matrix filled(int n, double value) {
  Matrix a("a", n, n);
  a.fill(value);
  return a;
}

// One value per Cartesian coordinate, so an atom takes three equal entries in a row. The values
// are used as given, with no root taken: {2, 2, 2} describes an atom of mass 4.
Vector sqtmass_of(std::initializer_list<double> per_coordinate) {
  Vector s("sqtmass", static_cast<int>(per_coordinate.size()));
  int i = 1;
  for (double v : per_coordinate) s(i++) = v;
  return s;
}

TEST(MassWeighting, RefusesABadSizeOrDirectionWithoutWriting) {
  struct Case {
    int n3, direction, info;
  };
  // A size of zero or below must give -1 under either valid direction; with a good size, any
  // direction but 1 and -1 must give -2.
  const Case cases[] = {{0, 1, -1}, {0, -1, -1}, {-3, 1, -1}, {6, 0, -2}, {6, 2, -2}};
  const Vector s = sqtmass_of({2, 2, 2, 3, 3, 3});
  for (const Case& c : cases) {
    for (int routine = 0; routine < 2; ++routine) {
      // The two fills differ, so a copy in either direction would show as well as a scaling.
      Matrix a = filled(6, 5.0), b = filled(6, 7.0);
      int info = 99;
      if (routine == 0)
        lib::fc_to_fcm(c.n3, s, a, b, c.direction, info);
      else
        lib::c_to_cm(c.n3, s, a, b, c.direction, info);
      EXPECT_EQ(info, c.info) << "n3 " << c.n3 << " direction " << c.direction;
      for (int j = 1; j <= 6; ++j)
        for (int i = 1; i <= 6; ++i) {
          EXPECT_EQ(a(i, j), 5.0);
          EXPECT_EQ(b(i, j), 7.0);
        }
    }
  }
}

TEST(FcToFcm, ReadsOnlyTheUpperTriangleAndWritesASymmetricTarget) {
  const Vector s = sqtmass_of({2, 2, 2});
  Matrix fc = filled(3, 0.0), fcm = filled(3, -1.0);
  // The two triangles disagree on purpose: 8 / (2 * 2) = 2 must appear on both sides of the
  // diagonal, while a read of the lower 5 would give 1.25.
  fc(1, 2) = 8.0;
  fc(2, 1) = 5.0;
  fc(3, 3) = 12.0;
  int info = 99;
  lib::fc_to_fcm(3, s, fc, fcm, 1, info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(fcm(1, 2), 2.0);
  EXPECT_EQ(fcm(2, 1), 2.0);
  EXPECT_EQ(fcm(3, 3), 3.0);
  EXPECT_EQ(fcm(1, 1), 0.0);

  // And back: fc(j,i) = fcm(j,i) sqtmass(j) sqtmass(i), upper triangle again.
  fcm(3, 1) = 100.0;
  // The 100 placed below the diagonal must be ignored. Had it been read, fc(3,1) would become 100
  // * 2 * 2 = 400 instead of the 0 that comes from fcm(1,3).
  lib::fc_to_fcm(3, s, fc, fcm, -1, info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(fc(1, 2), 8.0);
  EXPECT_EQ(fc(2, 1), 8.0);
  EXPECT_EQ(fc(1, 3), 0.0);
  EXPECT_EQ(fc(3, 1), 0.0);
}

TEST(MassWeighting, RoundTripsReturnTheSource) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const Vector s = sqtmass_of({148.1, 148.1, 148.1, 42.9, 42.9, 42.9, 170.8, 170.8, 170.8});
  Matrix fc("fc", 9, 9), c("c", 9, 9);
  for (int j = 1; j <= 9; ++j)
    for (int i = 1; i <= 9; ++i) {
      c(i, j) = u(gen);
      // fc has to be symmetric to survive the round trip, because the lower triangle is rebuilt
      // from the upper one. c is only scaled by rows and may be general.
      if (i <= j) fc(i, j) = fc(j, i) = u(gen);
    }
  Matrix fcm("fcm", 9, 9), cm("cm", 9, 9), fc2 = fc, c2 = c;
  int info = 99;
  lib::fc_to_fcm(9, s, fc, fcm, 1, info);
  lib::fc_to_fcm(9, s, fc2, fcm, -1, info);
  lib::c_to_cm(9, s, c, cm, 1, info);
  lib::c_to_cm(9, s, c2, cm, -1, info);
  for (int j = 1; j <= 9; ++j)
    for (int i = 1; i <= 9; ++i) {
      EXPECT_NEAR(fc2(i, j), fc(i, j), 1e-14);
      EXPECT_EQ(fc2(i, j), fc2(j, i));
      EXPECT_NEAR(c2(i, j), c(i, j), 1e-14);
    }
}

TEST(CToCm, ScalesEachRowByItsAtom) {
  const Vector s = sqtmass_of({2, 2, 2, 3, 3, 3});
  Matrix c = filled(6, 6.0), cm = filled(6, 0.0);
  int info = 99;
  lib::c_to_cm(6, s, c, cm, 1, info);
  EXPECT_EQ(info, 0);
  // Rows 1 to 3 are divided by 2 and rows 4 to 6 by 3, whatever the column: 6 / 2 = 3 and 6 / 3 =
  // 2.
  for (int j = 1; j <= 6; ++j)
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(cm(i, j), i <= 3 ? 3.0 : 2.0);
  // Going back multiplies by the row's own entry, here 0.5 * 3 = 1.5.
  cm(4, 2) = 0.5;
  lib::c_to_cm(6, s, c, cm, -1, info);
  EXPECT_EQ(c(4, 2), 1.5);
  EXPECT_EQ(c(1, 1), 6.0);
}

// An element without a table mass (0) used to make Inf and NaN silently.
TEST(MassWeighting, StopsNamingTheAtomWithoutAMass) {
  const std::pair<const char*, const char*> cases[] = {
      {"fc", " Error! Atom 2 has no positive mass: the Hessian cannot be mass-weighted.\n"},
      {"c", " Error! Atom 2 has no positive mass: the mode vectors cannot be mass-weighted.\n"},
      {"g", " Error! Atom 2 has no positive mass: the Wilson G matrix cannot be formed.\n"}};
  for (const auto& [what, message] : cases) {
    // The whole output is compared, so the probe's closing "finished" line would fail the test if
    // the routine returned instead of stopping.
    const auto r = test_support::run_process(GEOMETRY_PROBE, {"mass_weight", what});
    EXPECT_EQ(r.status, 1) << what;
    EXPECT_EQ(r.out, message) << what;
  }
}

TEST(MassWeighting, MasslessAtomLeavesTheTargetUntouched) {
  const Vector s = sqtmass_of({2, 2, 2, 0, 0, 0});
  Matrix fc = filled(6, 1.0), fcm = filled(6, 9.0);
  int info = 99;
  try {
    lib::fc_to_fcm(6, s, fc, fcm, 1, info);
    FAIL() << "no stop";
  } catch (const rt::Termination& t) {
    EXPECT_EQ(t.status(), 1);
  }
  // Even the block of atom 1, whose mass is good, must still hold 9: the masses have to be checked
  // before the first write.
  for (int j = 1; j <= 6; ++j)
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(fcm(i, j), 9.0);
  // Multiplying back is harmless and stays allowed.
  lib::fc_to_fcm(6, s, fc, fcm, -1, info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(fc(4, 4), 0.0);
}

TEST(Com, MovesTheCentreOfMassToTheOrigin) {
  Matrix x("x", 3, 2);
  Vector mass("mass", 2);
  mass(1) = 1.0;
  mass(2) = 3.0;
  // The centre lies at (1 * 0 + 3 * 4) / 4 = 3 on x, which puts the atoms at -3 and 1. The
  // coordinates not set here count as zero.
  x(1, 2) = 4.0;
  int info = 99;
  lib::com(2, mass, x, info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(x(1, 1), -3.0);
  EXPECT_EQ(x(1, 2), 1.0);
  EXPECT_EQ(x(2, 1), 0.0);

  Matrix one("x", 3, 1);
  one(1, 1) = 1.5;
  one(2, 1) = -2.0;
  one(3, 1) = 7.0;
  lib::com(1, mass, one, info);
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(one(c, 1), 0.0);

  // No atoms is a valid call and a negative count gives -1; the last check shows that neither
  // moved x.
  lib::com(0, mass, x, info);
  EXPECT_EQ(info, 0);
  lib::com(-1, mass, x, info);
  EXPECT_EQ(info, -1);
  EXPECT_EQ(x(1, 1), -3.0);
}

}  // namespace

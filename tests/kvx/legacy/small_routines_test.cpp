// Distance and bond angle, the best turn about x, the package's element
// lookup, the exchange of two arrays and the 85-atom reordering.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kvx/legacy/records.hpp"
#include "kvx/legacy/small_routines.hpp"
#include "legacy_fixtures.hpp"

namespace {

using legacy_test::ConnectedUnits;
using legacy_test::LegacyTest;
using legacy_test::Matrix;
using legacy_test::printed;
using legacy_test::Vector;

TEST(LegacyGeometry, DistanceAndTheSinglePrecisionDegreesOfAngle) {
  EXPECT_EQ(legacy::dist({1.5, -2, 3}, {1.5, -2, 3}), 0.0);
  // The squares 9 + 16 + 144 add up to 169, whose root is exact, so no tolerance is needed.
  EXPECT_EQ(legacy::dist({0, 0, 0}, {3, 4, 12}), 13.0);
  // Degrees from pi in single precision: not 90 and 180.
  EXPECT_EQ(legacy::angle({1, 0, 0}, {0, 0, 0}, {0, 1, 0}), 89.99999749552191);
  // Pi rounded to single precision is slightly too large (3.14159274), so dividing by it leaves a
  // straight angle about 5e-6 degrees short of 180.
  EXPECT_EQ(legacy::angle({1, 0, 0}, {0, 0, 0}, {-1, 0, 0}), 179.99999499104382);
  // The arms have lengths 2 and 5 but one direction: the lengths must cancel, and zero stays zero
  // whatever the conversion factor.
  EXPECT_EQ(legacy::angle({2, 0, 0}, {0, 0, 0}, {5, 0, 0}), 0.0);
}

TEST(LegacyGeometry, CollinearPointsWhoseCosineRoundsPastOneGiveZeroDegrees) {
  // For these three points the cosine comes out as 1.0000000000000002.
  const math::Vec3 x = {-6.386529005137829, -3.578593492543318, 2.073427693733495};
  const math::Vec3 y = {-1.0849511149181894, 1.7810827822156892, 1.6057098304459343};
  const math::Vec3 z = {-3.348431738803267, -0.5072026394875024, 1.8053994969788658};
  // The arc cosine of a value above one is NaN, which compares unequal to everything, so the
  // excess has to be dealt with before the arc cosine is taken.
  EXPECT_EQ(legacy::angle(x, y, z), 0.0);
}

// Atom 1 lies on the x axis and stays put under a turn about it; the other three atoms determine
// the angle.
Matrix bent_molecule() {
  return legacy_test::geometry({{0.1, 0.0, 0.0}, {0.3, 1.4, 0.2}, {-0.2, -0.6, 1.3}, {0.5, 0.9, -1.1}});
}

TEST_F(LegacyTest, C2xLeavesAnAlignedGeometryAloneWithOneLine) {
  const Matrix x1 = bent_molecule();
  Matrix x2 = x1;
  Matrix c("c", 12, 2);
  for (int i = 1; i <= 12; ++i) c(i, 1) = c(i, 2) = 0.1 * i;
  const Matrix c0 = c;
  const auto p = printed([&] { legacy::c2x(x1, x2, 4, c, 12, 2); });
  // The whole output is compared, so a second " opt" line would fail here as well.
  EXPECT_EQ(p.out, " opt   0.00000000       0.0000000000000000     \n");
  for (int i = 1; i <= 4; ++i)
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(x2(k, i), x1(k, i));
  for (int i = 1; i <= 12; ++i) EXPECT_EQ(c(i, 1), c0(i, 1));
}

TEST_F(LegacyTest, C2xFindsThirtyDegreesAndTurnsTheModesWithTheGeometry) {
  const Matrix x1 = bent_molecule();
  Matrix x2 = x1;
  // The copy is turned by minus 30 degrees, so c2x has to report plus 30 to bring it back.
  const double t = -30.0 * M_PI / 180.0;
  for (int i = 1; i <= 4; ++i) {
    // Both components are computed from x1, so the y just stored does not leak into z.
    x2(2, i) = x1(2, i) * std::cos(t) - x1(3, i) * std::sin(t);
    x2(3, i) = x1(3, i) * std::cos(t) + x1(2, i) * std::sin(t);
  }
  // One mode: the displacement x2 - x1 of every atom, turned like x2.
  Matrix c("c", 12, 1);
  // Row 3 * (i - 1) + k belongs to component k of atom i: y of atom 2 is row 5. The column holds
  // the turned coordinates themselves, so turning it back must give x1.
  for (int i = 1; i <= 4; ++i)
    for (int k = 1; k <= 3; ++k) c(3 * (i - 1) + k, 1) = x2(k, i);
  const auto p = printed([&] { legacy::c2x(x1, x2, 4, c, 12, 1); });
  // Several " opt" lines may be printed; the last one carries the final angle. Only its first 20
  // characters are compared, which leaves out the number after the angle.
  const std::string last = p.out.substr(p.out.rfind(" opt"));
  EXPECT_EQ(last.substr(0, 20), " opt   30.0000000   ") << p.out;
  for (int i = 1; i <= 4; ++i)
    for (int k = 1; k <= 3; ++k) {
      EXPECT_NEAR(x2(k, i), x1(k, i), 1e-6);
      EXPECT_NEAR(c(3 * (i - 1) + k, 1), x1(k, i), 1e-6);
    }
}

TEST_F(LegacyTest, GetsymbolLowersTheCallersTextAndTakesThePackagesTable) {
  // The first two characters decide: the 7 in "NA7" is ignored. The caller's string is lowered in
  // place and keeps its length and blanks.
  const struct {
    const char* text;
    int nat;
    const char* after;
  } rows[] = {
      {"CL", 17, "cl"}, {"Cl", 17, "cl"}, {"C ", 6, "c "}, {"h  ", 1, "h  "}, {"Lr", 103, "lr"}, {"NA7", 11, "na7"},
  };
  for (const auto& row : rows) {
    std::string s = row.text;
    EXPECT_EQ(legacy::getsymbol(s), row.nat) << row.text;
    EXPECT_EQ(s, row.after);
  }
}

TEST_F(LegacyTest, GetsymbolStopsOnTextThatSpellsNoElement) {
  // A digit in second place is not skipped as one in third place is, and Rf, element 104, comes
  // right after Lr, the last one found above.
  for (const char* text : {"C1", "X ", "Rf"}) {
    std::string s = text;
    const auto p = printed([&] { legacy::getsymbol(s); });
    EXPECT_EQ(p.out, " atomic number assignment from element symbol failed\n") << text;
    EXPECT_EQ(p.status, rt::exit_data_error);
    EXPECT_EQ(p.text, "Turbomole symb lookup");
  }
}

TEST(LegacySwaparray, ExchangesTheLeadingElements) {
  Vector a("a", 3), b("b", 3);
  for (int i = 1; i <= 3; ++i) {
    a(i) = i;
    b(i) = -i;
  }
  legacy::swaparray(2, a, b);
  EXPECT_EQ(a(1), -1.0);
  EXPECT_EQ(a(2), -2.0);
  EXPECT_EQ(a(3), 3.0);
  EXPECT_EQ(b(2), 2.0);
  // A count of zero must leave the arrays alone, so a(1) keeps the value from the first exchange.
  legacy::swaparray(0, a, b);
  EXPECT_EQ(a(1), -1.0);
}

// The arrays of the 85-atom system, every entry telling where it came from.
struct System {
  Matrix x{"x", 3, 85}, fc{"fc", 255, 255}, c{"c", 255, 255};
  Vector wk{"wk", 255}, atmas{"atmas", 85}, ratmas{"ratmas", 255};
  rt::Array<int, 1> nat{"nat", 85};
  System() {
    for (int a = 1; a <= 85; ++a) {
      nat(a) = a;
      atmas(a) = 1000.0 + a;
      for (int k = 1; k <= 3; ++k) x(k, a) = 10.0 * a + k;
    }
    for (int i = 1; i <= 255; ++i) {
      ratmas(i) = 0.5 * i;
      for (int j = 1; j <= 255; ++j) {
        // The column number stays below 1000, so no two entries are equal: fc(12, 11) is 12011.
        fc(i, j) = 1000.0 * i + j;
        c(i, j) = i + 0.001 * j;
      }
    }
  }
};

TEST_F(LegacyTest, BchlpPutsFiveAtomsFirstAndMovesEveryPerAtomQuantity) {
  ConnectedUnits report({legacy::report_unit});
  System s;
  const auto p = printed([&] { legacy::bchlp(85, 255, 255, s.x, s.fc, s.c, s.wk, s.atmas, s.ratmas, s.nat); });
  EXPECT_EQ(p.out, " DOING bchlp REORDER\n");
  EXPECT_EQ(report.text(legacy::report_unit), " DOING bchlp REORDER\n");
  // new atom -> old atom
  const int moved[][2] = {{1, 1}, {2, 4}, {3, 8}, {4, 20}, {5, 30}, {6, 2}, {7, 3}, {8, 5}, {10, 7}, {11, 9},
                          {30, 29}, {31, 31}, {85, 85}};
  for (const auto& m : moved) {
    // Old atoms 1, 4, 8, 20 and 30 lead and the rest keep their order. Old atom 5 becomes 8
    // because three atoms from behind it (8, 20, 30) moved ahead.
    const int a = m[0], old = m[1];
    EXPECT_EQ(s.nat(a), old);
    EXPECT_EQ(s.atmas(a), 1000.0 + old);
    EXPECT_EQ(s.x(2, a), 10.0 * old + 2);
    EXPECT_EQ(s.ratmas(3 * a), 0.5 * (3 * old));
    // The rows of c move, its columns stay; fc moves both ways.
    EXPECT_EQ(s.c(3 * a - 2, 7), (3 * old - 2) + 0.007);
    EXPECT_EQ(s.fc(3 * a, 3 * 2 - 1), 1000.0 * (3 * old) + (3 * 4 - 1));
  }
}

TEST_F(LegacyTest, BchlpRefusesAnyOtherSizeAfterItsHeading) {
  ConnectedUnits report({legacy::report_unit});
  const struct {
    int n, n3, m3;
    const char* text;
  } rows[] = {
      {84, 252, 255, "incorrect n for bchlp"},
      {85, 254, 255, "incorrect n3 = 254 or m3 = 255 for bchlp (needs 255 and at least 255)"},
      {85, 255, 200, "incorrect n3 = 255 or m3 = 200 for bchlp (needs 255 and at least 255)"},
  };
  for (const auto& row : rows) {
    // A fresh system for each row keeps the check on nat independent of the rows before.
    System s;
    const auto p = printed([&] { legacy::bchlp(row.n, row.n3, row.m3, s.x, s.fc, s.c, s.wk, s.atmas, s.ratmas, s.nat); });
    EXPECT_EQ(p.out, " DOING bchlp REORDER\n");
    EXPECT_EQ(p.status, rt::exit_data_error);
    EXPECT_EQ(p.text, row.text);
    EXPECT_EQ(s.nat(2), 2);  // nothing moved
  }
}

}  // namespace

// Bond detection, bond counts, geometry differences and atom labels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/bonds.hpp"
#include "process.hpp"
#include "rt/array.hpp"
#include "rt/stop.hpp"

namespace {

using Bonds = rt::Array<bool, 2>;

// The atomic number takes the name z, so the third coordinate is zc; coordinates are in angstrom.
struct Atom {
  int z;
  double x, y, zc;
};

// Copies the atoms into the 1-based arrays that get_bond takes and returns the bond matrix. The
// checks after the call run for every geometry passed through here, so each test using this helper
// also verifies a false diagonal and a symmetric matrix.
Bonds bonds_of(const std::vector<Atom>& atoms) {
  const int n = static_cast<int>(atoms.size());
  rt::Array<double, 2> x("x", 3, n);
  rt::Array<int, 1> nat("nat", n);
  for (int i = 1; i <= n; ++i) {
    const Atom& a = atoms[static_cast<std::size_t>(i - 1)];
    nat(i) = a.z;
    x(1, i) = a.x;
    x(2, i) = a.y;
    x(3, i) = a.zc;
  }
  Bonds bond("bond", n, n);
  // Starting from all true means get_bond has to write the false entries itself; one it skipped
  // would show up as a bond.
  bond.fill(true);
  lib::get_bond(n, x, nat, bond);
  for (int i = 1; i <= n; ++i) {
    EXPECT_FALSE(bond(i, i));
    for (int j = 1; j <= n; ++j) EXPECT_EQ(bond(i, j), bond(j, i));
  }
  return bond;
}

// Two atoms d angstrom apart on the x axis.
bool pair_bonded(int z1, int z2, double d) { return bonds_of({{z1, 0, 0, 0}, {z2, d, 0, 0}})(1, 2); }

// The bounds are single-precision constants widened to double, so a distance equal to the decimal
// bound can fall on either side. 1.8 becomes 1.7999999523 and excludes 1.80, 2.2 becomes
// 2.2000000477 and includes 2.2, while 2.0 is exact and the strict comparison excludes it.
TEST(GetBond, ElementPairRulesWithTheirSinglePrecisionBounds) {
  struct Case {
    int z1, z2;
    double d;
    bool bonded;
    const char* why;
  };
  // The first case needs the element rule: 1.1 x 1.54 = 1.694, so radii alone would refuse C-C at
  // 1.75.
  const Case cases[] = {
      {6, 6, 1.75, true, "C-C under 1.8, though over 1.1 x 1.54"},
      {6, 6, 1.80, false, "C-C at 1.8: the bound is 1.7999999523"},
      {6, 6, 1.7999999, true, "C-C just under the single-precision 1.8"},
      {12, 17, 3.0, true, "Mg-Cl: Mg with Z > 8 under 3.8"},
      {17, 12, 3.0, true, "Cl-Mg: the rule applies in either order"},
      {12, 8, 3.0, false, "Mg-O: O is not above 8"},
      {12, 17, 3.8, false, "Mg-Cl at 3.8 (bound 3.7999999523)"},
      {11, 8, 1.9, true, "Na-O: Z > 9 with Z > 1 under 2.0 (Na has radius 0)"},
      {11, 8, 2.0, false, "Na-O at 2.0 exactly"},
      {1, 11, 1.25, true, "H-Na: hydrogen rule under 1.3"},
      {1, 11, 1.30, false, "H-Na at 1.3 (bound 1.2999999523)"},
      {77, 11, 2.1, true, "Ir-Na: iridium rule under 2.2"},
      {77, 11, 2.2, true, "Ir-Na at 2.2: the bound is 2.2000000477"},
      {1, 1, 0.76, true, "H-H by radii: 0.76 < 0.77"},
      {1, 1, 0.78, false, "H-H: no element rule pairs two hydrogens"},
      {18, 6, 2.9, true, "Ar-C by radii: 2.9 < 1.1 x 2.68"},
  };
  for (const Case& c : cases) EXPECT_EQ(pair_bonded(c.z1, c.z2, c.d), c.bonded) << c.why;
}

TEST(GetBond, WaterByRadiiWithCounts) {
  const double a = 0.96, half = 0.76;  // O-H 0.96, H-H 1.52
  // Height of the hydrogens above the oxygen: sqrt(0.9216 - 0.5776) = 0.587. The H-H distance of
  // 1.52 is far over the 0.77 limit by radii, so only the two O-H bonds remain.
  const double h = std::sqrt(a * a - half * half);
  const Bonds bond = bonds_of({{8, 0, 0, 0}, {1, half, h, 0}, {1, -half, h, 0}});
  EXPECT_TRUE(bond(1, 2));
  EXPECT_TRUE(bond(1, 3));
  EXPECT_FALSE(bond(2, 3));
  rt::Array<int, 1> count("bond_num", 3);
  lib::get_bond_num(3, bond, count);
  EXPECT_EQ(count(1), 2);
  EXPECT_EQ(count(2), 1);
  EXPECT_EQ(count(3), 1);
}

// N-H...O: the hydrogen, bonded to N, is also bonded to an O closer than 2.0.
TEST(GetBond, HydrogenBondToASecondNitrogenOrOxygen) {
  // The oxygen sits at 1.0 + d, which makes d the H...O distance; the bound itself, 2.0, is
  // already unbonded.
  for (const auto& [d, bonded] : std::vector<std::pair<double, bool>>{{1.9, true}, {2.0, false}}) {
    const Bonds bond = bonds_of({{7, 0, 0, 0}, {1, 1.0, 0, 0}, {8, 1.0 + d, 0, 0}});
    EXPECT_TRUE(bond(1, 2)) << d;
    EXPECT_EQ(bond(2, 3), bonded) << d;
    EXPECT_FALSE(bond(1, 3)) << d;
  }
  // A hydrogen without an N or O neighbour gains nothing.
  const Bonds lone = bonds_of({{6, 0, 0, 0}, {1, 1.09, 0, 0}, {8, 1.09 + 1.9, 0, 0}});
  // The oxygen is again 1.9 from the hydrogen, the distance that bonded above, so only the carbon
  // neighbour makes the difference.
  EXPECT_TRUE(lone(1, 2));
  EXPECT_FALSE(lone(2, 3));
}

TEST(GetBond, SingleAtom) {
  const Bonds bond = bonds_of({{6, 0, 0, 0}});
  rt::Array<int, 1> count("bond_num", 1);
  // A nonzero start shows that the zero is written by get_bond_num.
  count(1) = 7;
  lib::get_bond_num(1, bond, count);
  EXPECT_EQ(count(1), 0);
}

// An element without a covalent radius used to leave its radius, and those
// of every later atom, unset. It now counts as radius 0 with a warning, and
// the later atoms keep their radii: Ar-C at 2.5 is bonded by radii alone.
TEST(GetBond, AtomWithoutARadiusGetsZeroAndAWarning) {
  // The first atom is 10 away from the others, leaving Ar-C to test the radii: 2.5 is under 1.1 x
  // 2.68 = 2.948, but over the 1.1 x 1.91 = 2.101 that argon's radius would give alone.
  const Bonds bond = bonds_of({{106, 0, 0, 10}, {18, 0, 0, 0}, {6, 2.5, 0, 0}});
  EXPECT_TRUE(bond(2, 3));
  EXPECT_FALSE(bond(1, 2));

  // Sg, Ar and C on a line, 1.0 apart: Sg-Ar by Ar's radius alone
  // (1.0 < 1.1 x 1.91), Sg-C at 2.0 by nothing.
  const auto r = test_support::run_process(GEOMETRY_PROBE, {"bonds", "106", "18", "6"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            " Warning! No covalent radius for atom 1 (atomic number 106): its bonds are found by "
            "distance rules only.\n"
            "FTF\nTFT\nFTF\n");
}

TEST(GetBondNum, IgnoresTheDiagonal) {
  Bonds bond("bond", 2, 2);
  bond.fill(true);
  rt::Array<int, 1> count("bond_num", 2);
  lib::get_bond_num(2, bond, count);
  EXPECT_EQ(count(1), 1);
  EXPECT_EQ(count(2), 1);
  count(1) = 9;
  // With zero atoms nothing is written, so the 9 survives.
  lib::get_bond_num(0, bond, count);
  EXPECT_EQ(count(1), 9);
}

TEST(GetDv, RootMeanSquareDifference) {
  rt::Array<double, 1> v1("v1", 2), v2("v2", 2);
  v1(1) = 1.0;
  v1(2) = 2.0;
  v2(1) = 1.0;
  v2(2) = 0.0;
  double d = -1.0;
  int info = 9;
  lib::get_dv(2, v1, v2, d, info);
  EXPECT_EQ(info, 0);
  // The differences are 0 and 2, giving sqrt((0 + 4) / 2).
  EXPECT_EQ(d, std::sqrt(2.0));
  d = -1.0;
  // An empty vector has no mean: info reports -1 and d keeps its earlier value.
  lib::get_dv(0, v1, v2, d, info);
  EXPECT_EQ(info, -1);
  EXPECT_EQ(d, -1.0);
}

TEST(GetSymNum, LabelsRightAlignTheSymbolBeforeTheIndex) {
  struct Case {
    std::string symbol;
    int index;
    std::size_t length;
    std::string label;
  };
  const Case cases[] = {
      {"H ", 3, 10, " H(3)     "}, {"Cl", 12, 10, "Cl(12)    "}, {"  ", 5, 10, "  (5)     "},
      {"C  ", 1, 6, "  C(1)"},     {"Fe", 1, 5, "Fe(1)"},
  };
  for (const Case& c : cases) {
    // The arrays end at the index under test, so the last label carries it.
    rt::Array<std::string, 1> symbol("symbol", c.index), label("sym_num", c.index);
    for (int i = 1; i <= c.index; ++i) {
      symbol(i) = c.symbol;
      // The incoming string length sets the label width, and the question marks prove that unused
      // positions are overwritten with blanks.
      label(i) = std::string(c.length, '?');
    }
    lib::get_sym_num(c.index, symbol, label);
    EXPECT_EQ(label(c.index), c.label) << c.symbol << c.index;
  }
}

// Cl(10) needs six characters and the labels hold five, so the tenth atom is the first that fails.
TEST(GetSymNum, ALabelTooLongIsARunTimeError) {
  rt::Array<std::string, 1> symbol("symbol", 10), label("sym_num", 10);
  for (int i = 1; i <= 10; ++i) {
    symbol(i) = "Cl";
    label(i) = std::string(5, ' ');
  }
  try {
    lib::get_sym_num(10, symbol, label);
    FAIL() << "no error";
  } catch (const rt::Termination& t) {
    EXPECT_EQ(t.status(), 2);
  }
  // Labels are written in order, so those before the failing one are already filled in.
  EXPECT_EQ(label(9), "Cl(9)");
}

}  // namespace

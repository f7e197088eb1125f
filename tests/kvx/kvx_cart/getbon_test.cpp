// The Cartesian program's bond table, one case per rule: pairs at chosen
// distances (angstrom) along x, read as sentences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvx/kvx_cart/getbon.hpp"
#include "rt/array.hpp"

namespace {

// The members after x default to zero, so {C, 1.54} is a carbon on the x axis and {O, 0.97, 2.9}
// is an oxygen moved off it along y. Here z is the atomic number, while z_coord is the third
// coordinate.
struct Atom {
  int z;
  double x, y = 0.0, z_coord = 0.0;
};

// Runs getbon on the listed atoms and returns its table. Atom k of the list, counted from 1, keeps
// index k, and the padding follows it, so a test can raise the atom count without renumbering the
// atoms it asks about.
rt::Array<bool, 2> bonds(const std::vector<Atom>& atoms, int padding = 0) {
  const int n = static_cast<int>(atoms.size()) + padding;
  rt::Array<double, 2> x("x", 3, n);
  rt::Array<int, 1> nat("nat", n);
  // With two listed atoms and 128 of padding, the padding runs from x = 1030 (i = 3) to x = 2300
  // (i = 130), with neighbours 10 apart.
  for (int i = 1; i <= n; ++i) {
    // Padding atoms: helium far apart from everything, bonded to nothing.
    const Atom a = i <= static_cast<int>(atoms.size()) ? atoms[static_cast<std::size_t>(i - 1)]
                                                       : Atom{2, 1000.0 + 10.0 * i};
    nat(i) = a.z;
    x(1, i) = a.x;
    x(2, i) = a.y;
    x(3, i) = a.z_coord;
  }
  rt::Array<bool, 2> bond("bond", n, n);
  // Every entry starts as true, so a false one in a test, the diagonal included, shows that getbon
  // wrote it and did not merely leave it alone.
  for (bool& b : bond) b = true;
  kvx_cart::getbon(x, nat, n, bond);
  return bond;
}

constexpr int H = 1, He = 2, C = 6, N = 7, O = 8, Na = 11, Mg = 12, Ir = 77;

TEST(Getbon, PairRulesFromEitherAtomsSide) {
  // Atom 1 has z1 and sits at the origin; atom 2 has z2 and sits at x = r. The order is part of
  // the case: magnesium and carbon 1.7 apart give different answers when exchanged.
  struct Case {
    const char* what;
    int z1, z2;
    double r;
    bool bonded;
  };
  // The carbon distances 1.7999999 and 1.8 lie on either side of 1.7999999523, which is 1.8
  // rounded to single precision, so a limit held in double precision would fail one of them.
  const Case cases[] = {
      {"two carbon atoms 1.54 apart are bonded", C, C, 1.54, true},
      {"two carbon atoms 1.8 apart are not: 1.8 lies above the widened 1.7999999523", C, C, 1.8, false},
      {"carbon 1.7999999 from carbon is bonded", C, C, 1.7999999, true},
      {"carbon and hydrogen 1.5 apart are bonded by carbon's rule a", C, H, 1.5, true},
      {"hydrogen and carbon 1.5 apart likewise, hydrogen first", H, C, 1.5, true},
      {"two hydrogen atoms 1.29 apart are bonded (rule b)", H, H, 1.29, true},
      {"two hydrogen atoms 1.31 apart are not", H, H, 1.31, false},
      {"sodium and oxygen 2.3 apart are bonded (rule d)", Na, O, 2.3, true},
      {"sodium and hydrogen 2.0 apart are not (rule d needs Z >= 2)", Na, H, 2.0, false},
      {"iridium and nitrogen 1.7 apart are bonded (rule a)", Ir, N, 1.7, true},
      {"iridium and nitrogen 2.1 apart are bonded (rule e)", Ir, N, 2.1, true},
      {"iridium and nitrogen 1.9 apart are not", Ir, N, 1.9, false},
      {"nitrogen first, iridium second, 2.1: rule e from iridium's side", N, Ir, 2.1, true},
      {"iridium and nitrogen 40 apart are bonded: rule e has no upper bound", Ir, N, 40.0, true},
      {"iridium and carbon 2.0 apart are not: rule d leaves iridium out", Ir, C, 2.0, false},
      {"magnesium and oxygen 2.4 apart are bonded by rule d", Mg, O, 2.4, true},
      {"magnesium and carbon 2.2 apart are never bonded", Mg, C, 2.2, false},
      {"magnesium before carbon 1.7 apart: bonded by carbon's own rule a", Mg, C, 1.7, true},
      {"carbon before magnesium 1.7 apart: the exclusion comes last", C, Mg, 1.7, false},
      {"magnesium before hydrogen 1.2 apart: bonded by hydrogen's rule b", Mg, H, 1.2, true},
      {"hydrogen before magnesium 1.2 apart: not bonded", H, Mg, 1.2, false},
      {"two atoms at one position with Z >= 1 are bonded", He, He, 0.0, true},
  };
  for (const Case& c : cases) {
    const rt::Array<bool, 2> b = bonds({{c.z1, 0.0}, {c.z2, c.r}});
    // Whichever atom's rule decides, both halves of the table must agree.
    EXPECT_EQ(b(1, 2), c.bonded) << c.what;
    EXPECT_EQ(b(2, 1), c.bonded) << c.what;
    EXPECT_FALSE(b(1, 1)) << c.what;
    EXPECT_FALSE(b(2, 2)) << c.what;
  }
}

// Rule c holds only in a molecule of exactly 130 atoms.
TEST(Getbon, MagnesiumOxygenAt3Point5OnlyInAMoleculeOf130Atoms) {
  // The two listed atoms count too: 128 + 2 = 130, while 127 + 2 = 129. The last line keeps 130
  // atoms but stretches the distance, so it tests the rule's upper limit.
  EXPECT_TRUE(bonds({{Mg, 0.0}, {O, 3.5}}, 128)(1, 2));
  EXPECT_FALSE(bonds({{Mg, 0.0}, {O, 3.5}}, 127)(1, 2));
  EXPECT_FALSE(bonds({{Mg, 0.0}, {O, 3.9}}, 128)(1, 2));
}

// A hydroxyl hydrogen 0.97 from its oxygen gets a second oxygen 2.6 away as a
// partner, but not one 2.9 away; a hydrogen bonded to carbon gets none.
TEST(Getbon, HydrogenBondPartnersOfAHydrogenBondedToNitrogenOrOxygen) {
  // Atoms 3, 4 and 5 lie 2.6, 2.9 and 2.5 from the hydrogen, atom 2: the first along x, the others
  // along y at the hydrogen's own x.
  const auto b = bonds({{O, 0.0}, {H, 0.97}, {O, 0.97 + 2.6}, {O, 0.97, 2.9}, {N, 0.97, -2.5}});
  EXPECT_TRUE(b(2, 1));
  EXPECT_TRUE(b(2, 3));
  EXPECT_TRUE(b(3, 2));
  EXPECT_FALSE(b(2, 4));
  EXPECT_TRUE(b(2, 5)) << "nitrogen 2.5 away is a partner too";
  EXPECT_FALSE(b(1, 3)) << "the two oxygen atoms are not bonded to each other";

  // The oxygen is 2.0 from the hydrogen, closer than the 2.6 accepted above, so only the carbon
  // neighbour can explain the missing partner.
  const auto ch = bonds({{C, 0.0}, {H, 1.09}, {O, 1.09 + 2.0}});
  EXPECT_TRUE(ch(1, 2));
  EXPECT_FALSE(ch(2, 3)) << "a hydrogen bonded to carbon only gets no hydrogen-bond partner";
}

}  // namespace

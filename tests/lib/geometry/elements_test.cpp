// Element tables: symbol lookups both ways, masses and covalent radii.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "geometry/elements.hpp"
#include "process.hpp"
#include "rt/array.hpp"
#include "rt/text.hpp"

namespace {

using Texts = rt::Array<std::string, 1>;
using Ints = rt::Array<int, 1>;
using Reals = rt::Array<double, 1>;

int lookup(const std::string& symbol, int preset = -7) {
  Texts s("symbol", 1);
  Ints nat("nat", 1);
  s(1) = symbol;
  nat(1) = preset;
  lib::symbol_to_nat(1, s, nat);
  return nat(1);
}

struct SymbolCase {
  const char* text;
  int expected;  // -7: left as preset
};

TEST(SymbolToNat, MatchesIgnoringCaseAndSurroundingBlanks) {
  const std::vector<SymbolCase> cases = {
      {"FE", 26},   {"fe", 26},   {"  Fe", 26}, {"Fe   ", 26}, {"Fe", 26},
      {"og", 118},  {"CL ", 17},  {" cl", 17},  {"H", 1},      {"h  ", 1},
      {"Nh", 113},  {"Lv", 116},  {"C", 6},     {"Co", 27},   {"MC", 115},
      {"ts", 117},
  };
  for (const auto& c : cases) EXPECT_EQ(lookup(c.text), c.expected) << "'" << c.text << "'";
}

TEST(SymbolToNat, LeavesUnmatchedEntriesAsTheyWere) {
  // The dummy atom, a blank, a non-element, atom labels with digits and a
  // word whose first three letters are no symbol.
  for (const char* text : {"X", "   ", "", "Qq", "C1", "Cl1", "Carbon", "Xx"})
    EXPECT_EQ(lookup(text), -7) << "'" << text << "'";
}

TEST(SymbolToNat, TreatsEachAtomOfAList) {
  Texts s("symbol", 4);
  Ints nat("nat", 4);
  s(1) = "O ";
  s(2) = "Zz";
  s(3) = " h";
  s(4) = "BR";
  nat.fill(0);
  lib::symbol_to_nat(4, s, nat);
  EXPECT_EQ(nat(1), 8);
  EXPECT_EQ(nat(2), 0);
  EXPECT_EQ(nat(3), 1);
  EXPECT_EQ(nat(4), 35);
}

TEST(NatToSymbol, CutsOrPadsToTheCallersLength) {
  Ints nat("nat", 4);
  nat(1) = 0;
  nat(2) = 113;
  nat(3) = 6;
  nat(4) = 17;
  Texts two("symbol", 4), five("symbol", 4);
  for (int i = 1; i <= 4; ++i) {
    two(i) = std::string(2, '?');
    five(i) = std::string(5, '?');
  }
  lib::nat_to_symbol(4, nat, two);
  lib::nat_to_symbol(4, nat, five);
  EXPECT_EQ(two(1), "X ");
  EXPECT_EQ(two(2), "Nh");
  EXPECT_EQ(two(3), "C ");
  EXPECT_EQ(two(4), "Cl");
  EXPECT_EQ(five(2), "Nh   ");
  EXPECT_EQ(five(4), "Cl   ");
}

// The names IUPAC gave in 2016 to the last four elements that still had
// systematic ones (Uut, Uup, Uus, Uuo).
TEST(NatToSymbol, NamesElements113To118ByTheirIupacSymbols) {
  const std::vector<std::pair<int, std::string>> named = {
      {113, "Nh"}, {114, "Fl"}, {115, "Mc"}, {116, "Lv"}, {117, "Ts"}, {118, "Og"}};
  Ints nat("nat", 6);
  Texts symbol("symbol", 6);
  for (int i = 1; i <= 6; ++i) {
    nat(i) = named[static_cast<std::size_t>(i - 1)].first;
    symbol(i) = std::string(3, '?');
  }
  lib::nat_to_symbol(6, nat, symbol);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(rt::trim(symbol(i)), named[static_cast<std::size_t>(i - 1)].second) << nat(i);
}

TEST(NatToSymbol, EverySymbolLooksUpItsOwnNumber) {
  std::set<std::string> seen;
  for (int z = 1; z <= lib::max_atomic_number; ++z) {
    const std::string s(lib::element_symbols[static_cast<std::size_t>(z)]);
    EXPECT_TRUE(seen.insert(s).second) << s;
    EXPECT_EQ(lookup(s), z) << s;
  }
}

// A stop by data: exit 1 (not the plain stop of old). The probe prints the
// first symbol as it stands after the stop, to show that the atoms before the
// offending one were stored.
TEST(NatToSymbol, StopsWithTheTwoErrorLinesOutsideTheTable) {
  for (const auto& [z, line] : std::vector<std::pair<std::string, std::string>>{
           {"119", " nat(2) = 119 is out of [1,118]"}, {"-1", " nat(2) = -1 is out of [1,118]"}}) {
    const auto r = test_support::run_process(GEOMETRY_PROBE, {"nat_to_symbol", "8", z});
    EXPECT_EQ(r.status, 1) << z;
    EXPECT_EQ(r.out, " Error!\n" + line + "\nfirst symbol: O \n") << z;
  }
}

TEST(NatToMass, TableMassesAndUntouchedEntries) {
  Ints nat("nat", 7);
  Reals mass("mass", 7);
  const int zs[7] = {6, 61, 0, 119, 34, 1, 8};
  for (int i = 1; i <= 7; ++i) nat(i) = zs[i - 1];
  mass.fill(-3.0);
  lib::nat_to_mass(7, nat, mass);
  EXPECT_EQ(mass(1), 12.0);
  EXPECT_EQ(mass(2), 0.0);
  EXPECT_EQ(mass(3), -3.0);
  EXPECT_EQ(mass(4), -3.0);
  EXPECT_EQ(mass(5), 78.96);
  // NWChem 7.0.2 prints 1.007825 and 15.994910 for formaldehyde ("Atomic
  // Mass" block); its own table stops at 15.99491 for oxygen.
  EXPECT_NEAR(mass(6), 1.007825, 5e-7);
  EXPECT_NEAR(mass(7), 15.994910, 1e-5);
  for (int z = 102; z <= lib::max_atomic_number; ++z)
    EXPECT_EQ(lib::element_masses[static_cast<std::size_t>(z - 1)], 0.0) << z;
}

TEST(NatToRadius, StopsAtTheFirstAtomWithoutARadius) {
  Ints nat("nat", 3);
  Reals radius("radius", 3);
  nat(1) = 6;
  nat(2) = 106;
  nat(3) = 1;
  radius.fill(-1.0);
  int info = 99;
  lib::nat_to_radius(3, nat, radius, info);
  EXPECT_EQ(info, -1);
  EXPECT_EQ(radius(1), 0.77);
  EXPECT_EQ(radius(2), -1.0);
  EXPECT_EQ(radius(3), -1.0);

  info = 99;
  lib::nat_to_radius(0, nat, radius, info);
  EXPECT_EQ(info, 0);

  const int zs[3] = {11, 26, 105};
  for (int i = 1; i <= 3; ++i) nat(i) = zs[i - 1];
  lib::nat_to_radius(3, nat, radius, info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(radius(1), 0.0);
  EXPECT_EQ(radius(2), 1.165);
  EXPECT_EQ(radius(3), 1.3);

  nat(1) = 0;
  lib::nat_to_radius(1, nat, radius, info);
  EXPECT_EQ(info, -1);
}

}  // namespace

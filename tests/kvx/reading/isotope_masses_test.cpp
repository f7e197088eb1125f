// The isotope keys as a user writes them: kvx names on the console each atom
// that takes a mass from the input, and refuses a mass that no isotope of
// the atom's element comes near, naming the key, the atom and the element,
// before any result file. The pair is NWChem's deuterated formaldehyde
// (atoms 3 and 4 are hydrogen); the frequencies with hydrogen put back are
// those of tests/data/qc/modes_nwchem/modes_reference.py.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "process.hpp"
#include "scratch_dir.hpp"
#include "state_fixtures.hpp"

namespace {

struct KvxRun {
  test_support::ScratchDir dir;
  test_support::ProcessResult result;
  explicit KvxRun(const std::string& keys) {
    for (const char* f : {"ch2o_s0_d.out", "ch2o_cat_d.out"})
      kvx_test::copy_into(dir, std::string(KVX_MODES_DATA) + "/" + f, f);
    dir.write("kvx.inp", "&kvx\n  ffreq = 'ch2o_s0_d.out', 'ch2o_cat_d.out'\n  set_cart = .true.\n" + keys + "/\n");
    result = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  }
};

// The vibrations (modes 7 to 12) of the "Projected freq" block of state 1.
std::vector<double> projected_vibrations(const std::string& report) {
  const std::string head = "  Projected freq\n  Mol  1    Frequency (cm^-1)\n";
  std::istringstream in(report.substr(report.find(head) + head.size()));
  std::vector<double> v(12);
  for (double& x : v) in >> x;
  return std::vector<double>(v.begin() + 6, v.end());
}

TEST(IsotopeMasses, EachAtomThatTakesAMassFromTheInputIsNamedWithItsMassAndKey) {
  const KvxRun run("  if_isotope = .true.\n  mass_atom(3) = 1.007825037, 1.007825037\n");
  ASSERT_EQ(run.result.status, 0) << run.result.out << run.result.err;
  EXPECT_NE(run.result.out.find(" Masses from the input, in both states (the others are those of the frequency "
                                "files):\n   H3  1.007825 amu  (mass_atom(3))\n   H4  1.007825 amu  (mass_atom(4))\n"),
            std::string::npos)
      << run.result.out;
  // The masses are the ones used: hydrogen's frequencies of the reference.
  const std::vector<double> expected{1335.9705, 1383.2578, 1679.6715, 2027.7882, 3160.0817, 3231.7597};
  const std::vector<double> s0 = projected_vibrations(run.dir.read("kvx.out"));
  for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(s0[k], expected[k], 0.0056) << "mode " << k + 7;

  // An element's mass wins over an atom's, and is named with its own key.
  const KvxRun both("  if_isotope = .true.\n  mass_atom(3) = 3.016\n  mass_type(1) = 2.014\n  mass_atom(1) = 13.003\n");
  ASSERT_EQ(both.result.status, 0) << both.result.out << both.result.err;
  EXPECT_NE(both.result.out.find("   C1  13.003000 amu  (mass_atom(1))\n   H3  2.014000 amu  (mass_type(1))\n"
                                 "   H4  2.014000 amu  (mass_type(1))\n"),
            std::string::npos)
      << both.result.out;

  // Masses given while if_isotope is .false. are said to be unused.
  const KvxRun unused("  mass_atom(3) = 1.007825037\n");
  ASSERT_EQ(unused.result.status, 0);
  EXPECT_NE(unused.result.out.find("if_isotope is .false.: every atom keeps the mass of its frequency file"),
            std::string::npos)
      << unused.result.out;
}

// An element's isotopes lie between half and twice the mass number of its
// most abundant isotope (hydrogen: 1 to 3, H, D and T; carbon 6 to 24;
// helium 2 to 8), with half a mass unit on each side.
TEST(IsotopeMasses, AMassNoIsotopeOfTheElementComesNearIsRefusedNamingTheKeyTheAtomAndTheElement) {
  const struct {
    const char* keys;
    std::vector<std::string> said;
  } cases[] = {
      // The decimal comma of the issue: 2,014 is 2 for atom 3 and 14 for atom 4.
      {"  mass_atom(3) = 2,014\n",
       {" Error! mass_atom(4) = 14.000000 amu for atom 4 (H4): no isotope of H comes near it; it takes 0.500000 "
        "to 3.500000 amu (mass numbers 1 to 3, within half a unit).\n",
        "mass_atom(3) = 2.000000 and mass_atom(4) may be such a pair: write the mass with a decimal point.\n"}},
      {"  mass_atom(1) = 1.5\n",
       {" Error! mass_atom(1) = 1.500000 amu for atom 1 (C1): no isotope of C comes near it; it takes 5.500000 "
        "to 24.500000 amu (mass numbers 6 to 24, within half a unit).\n"}},
      {"  mass_atom(3) = 3.6\n", {" Error! mass_atom(3) = 3.600000 amu for atom 3 (H3)"}},
      {"  mass_atom(1) = 24.6\n", {" Error! mass_atom(1) = 24.600000 amu for atom 1 (C1)"}},
      // Per element, whether or not the molecule holds it.
      {"  mass_type(1) = 2,014\n",
       {" Error! mass_type(2) = 14.000000 amu for element He (Z = 2): no isotope of He comes near it; it takes "
        "1.500000 to 8.500000 amu (mass numbers 2 to 8, within half a unit).\n"}},
      // A mass for an atom the molecule does not have.
      {"  mass_atom(4) = 2,014\n",
       {" Error! mass_atom(5) = 14.000000 amu names no atom: the molecule has 4 atoms.\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    const KvxRun run(std::string("  if_isotope = .true.\n") + c.keys);
    EXPECT_EQ(run.result.status, 1) << run.result.out << run.result.err;
    for (const std::string& s : c.said) EXPECT_NE(run.result.out.find(s), std::string::npos) << run.result.out;
    EXPECT_FALSE(std::filesystem::exists(run.dir.file("kvx.cart.dat")));
    EXPECT_FALSE(std::filesystem::exists(run.dir.file("kvx.dint.dat")));
  }
  // The edges of the ranges are taken, as the message says: tritium,
  // hydrogen at 3.5 and 0.5 amu, and carbon at 24.4.
  for (const char* keys : {"  mass_atom(3) = 3.016, 3.4\n  mass_atom(1) = 24.4\n", "  mass_atom(3) = 0.5, 3.5\n"}) {
    const KvxRun edges(std::string("  if_isotope = .true.\n") + keys);
    EXPECT_EQ(edges.result.status, 0) << keys << edges.result.out << edges.result.err;
  }
}

}  // namespace

// Atomic masses: the masses a file prints, or layout by layout the standard
// masses (most abundant isotope) of its elements. Standard values from the
// element table: H 1.007825037, C 12.0, O 15.99491464.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "qm/qm_file.hpp"
#include "qm_test_support.hpp"
#include "rt/array.hpp"
#include "scratch_dir.hpp"

namespace mass_test {
namespace {

using qm_test::ending_of;
using qm_test::fixture;
using qm_test::nwchem_log;

// No real mass is negative, so an entry still equal to this after a call was left unwritten by the
// reader.
constexpr double preset = -1.5;
// These three are compared with ==, without a tolerance, so they must carry the same digits as the
// element table; shortening one to 1.00783 would fail every case that uses it.
constexpr double h = 1.007825037;
constexpr double c = 12.0;
constexpr double o = 15.99491464;

// info starts at 99 because the tests expect 0 or -1, so a reader that returns without setting it
// can't pass by accident.
struct MassResult {
  std::vector<double> mass;
  int info = 99;
};

// Fills the array with preset before the call, so the result shows which atoms the reader wrote as
// well as what it wrote. The copy into a vector lets the tests compare the whole list in one
// expectation.
MassResult read_mass(const std::string& file, int natom) {
  rt::Array<double, 1> mass("mass", natom);
  mass.fill(preset);
  MassResult r;
  lib::qm_file_mass(file, natom, mass, r.info);
  r.mass.assign(mass.begin(), mass.end());
  return r;
}

// The length of mass doubles as the atom count handed to the reader. An atom expected to stay
// untouched therefore still needs its entry, written as preset; leaving it out would ask for one
// atom fewer.
struct MassCase {
  const char* what;
  std::string file;
  std::vector<double> mass;
  int info;
};

// Test names in ctest read as the case's sentence.
void PrintTo(const MassCase& c, std::ostream* os) { *os << c.what; }

class ReadsMasses : public testing::TestWithParam<MassCase> {};

// Vector equality compares the doubles exactly, so each expected literal has to be the number as
// the file prints it, to the last digit: 1.00783 and 1.007825 are different results here.
TEST_P(ReadsMasses, MassesAndInfo) {
  const MassCase& m = GetParam();
  const MassResult r = read_mass(m.file, static_cast<int>(m.mass.size()));
  EXPECT_EQ(r.mass, m.mass);
  EXPECT_EQ(r.info, m.info);
}

// Two outcomes leave preset behind. One unknown symbol among known ones keeps info at 0 and only
// that atom's entry unchanged, while a layout that has no masses gives -1 with every entry
// unchanged. The suffix is the position in the list (case0, case1 and so on), so a case inserted
// in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    EveryBranch, ReadsMasses,
    testing::Values(
        MassCase{"ChemShell: its atomic weights table", fixture("chemshell.out"),
                 {13.003355, 15.994915, 2.014102, 1.007825}, 0},
        MassCase{"ChemShell with the weights headed in capitals: standard masses of the Turbomole symbols",
                 fixture("chemshell_turbomole.out"), {c, h, h}, 0},
        MassCase{"Turbomole: its ATOMIC WEIGHTS table", fixture("turbomole.out"), {15.99940, 2.01410, 1.00797}, 0},
        MassCase{"Turbomole without weights: standard masses; an unknown symbol keeps its mass",
                 fixture("turbomole_noweights.out"), {c, h, h, preset}, 0},
        MassCase{"Gaussian log of 25 atoms: AtmWgt lines of 10, 10 and 5 atoms",
                 fixture("gaussian_masses25.log"),
                 {12.0, 12.0, 12.0, 12.0, 12.0, 12.0, 1.007825, 1.007825, 1.007825, 1.007825,
                  12.0, 12.0, 15.9949146, 15.9949146, 14.003074, 1.007825, 1.007825, 1.007825, 1.007825, 2.0141018,
                  13.0033548, 1.007825, 1.007825, 17.9991596, 34.9688527},
                 0},
        MassCase{"Gaussian log without AtmWgt: word 9 of the thermochemistry rows", fixture("gaussian_thermo.log"),
                 {15.99491, 2.01410, 1.00783}, 0},
        MassCase{"Gaussian log with neither: standard masses of the first table's numbers",
                 fixture("gaussian_opt.log"), {o, h, h}, 0},
        MassCase{"Gaussian checkpoint: the weights run on across lines", fixture("gaussian.fchk"),
                 {12.0, 12.0, 1.00782504, 1.00782504, 2.01410178, 1.00782504}, 0},
        MassCase{"Molpro: the masses on the line under their heading", fixture("molpro.out"),
                 {15.994915, 2.014102, 1.007825}, 0},
        MassCase{"Molpro without them: standard masses of the table's symbols", fixture("molpro_eof.out"),
                 {c, h, h, h, h}, 0},
        MassCase{"NWChem: standard masses of the tags", nwchem_log("h2co_s0.out"), {c, o, h, h}, 0},
        MassCase{"NWChem run with masses of its own: those of its vibrational analysis' atom table where they "
                 "are another isotope's",
                 std::string(QC_DATA_DIR) + "/modes_nwchem/ch2o_s0_d.out", {c, o, 2.0141018, 2.0141018}, 0},
        MassCase{"NUMFORCE: word 3 of the coordinate rows", fixture("numforce.out"),
                 {15.99491464, 2.01410178, 1.00782503}, 0},
        MassCase{"ORCA: word 2 of the atom rows", fixture("orca.hess"), {15.999, 2.014, 1.008}, 0},
        MassCase{"Q-Chem: word 7 of the Has Mass lines", fixture("qchem.out"), {15.99491, 2.01410, 1.00783}, 0},
        MassCase{"GAMESS: word 3 of the weight rows", fixture("gamess.out"), {15.99491, 2.01410, 1.00782}, 0},
        MassCase{"PWscf has no layout for masses", fixture("pwscf.out"), {preset, preset}, -1},
        MassCase{"nor has VASP", fixture("vasp.out"), {preset, preset, preset}, -1}),
    [](const testing::TestParamInfo<MassCase>& info) { return "case" + std::to_string(info.index); });

TEST(QmFileMass, TheAtomsWhoseMassesAFileStatesForItsHessianAreNamed) {
  // ch2o_s0_d.out ran its frequencies with "mass 3 2.014101778" and
  // "mass 4 2.014101778"; its atom table prints 2.0141018D+00 for both, and
  // 1.5994910D+01 for the oxygen, which is NWChem's own table of the
  // element (the suite's: 15.99491464), no other isotope.
  const struct {
    std::string file;
    // Atom numbers count from 1, in the order the reader is expected to report them; empty means
    // that no mass differs from the element's own.
    std::vector<int> atoms;
  } cases[] = {
      {std::string(QC_DATA_DIR) + "/modes_nwchem/ch2o_s0_d.out", {3, 4}},
      {std::string(QC_DATA_DIR) + "/modes_nwchem/ch2o_cat_d.out", {3, 4}},
      {nwchem_log("h2co_s0.out"), {}},
  };
  for (const auto& k : cases) {
    // Not filled with preset, since this test checks info and the stated list but never the masses
    // themselves.
    rt::Array<double, 1> mass("mass", 4);
    std::vector<lib::StatedMass> stated;
    int info = 99;
    lib::qm_file_mass(k.file, 4, mass, info, &stated);
    EXPECT_EQ(info, 0) << k.file;
    // ASSERT, not EXPECT: the loop below indexes k.atoms by the size of stated, so going on after
    // a mismatch could read past its end.
    ASSERT_EQ(stated.size(), k.atoms.size()) << k.file;
    for (std::size_t i = 0; i < stated.size(); ++i) {
      EXPECT_EQ(stated[i].atom, k.atoms[i]) << k.file;
      // Both expected values are fixed for all files, so a file added to the list has to state
      // deuterium for hydrogen atoms and nothing else.
      EXPECT_EQ(stated[i].element_mass, h) << k.file;
      EXPECT_EQ(stated[i].mass, 2.0141018) << k.file;
    }
  }
}

// Each text carries its program's mark but no usable masses. The expected result is the same -1 as
// for a layout without masses, not an ended run, and no standard masses are filled in.
TEST(QmFileMass, LayoutsWhoseMassesAreMissingKeepTheCallersMasses) {
  test_support::ScratchDir dir;
  struct Case {
    const char* what;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"a Gaussian log whose thermochemistry has no Atom line",
       " Entering Gaussian System\n NAtoms= 2\n - Thermochemistry -\n Temperature 298.15 Kelvin.\n"},
      {"a checkpoint without weights", "Title\nFreq\nNumber of atoms    I   2\n"},
      {"a Turbomole weight heading without rows", " force : TURBOMOLE V7-2\n ATOMIC WEIGHTS\n none\n"},
      {"a ChemShell weight heading without rows",
       " ChemShell version 3.7.1 (Tcl)\n          atomic weights\n none\n"},
      {"a Q-Chem output without Has Mass lines", " Q-Chem 5.1, Q-Chem, Inc., Pleasanton\n"},
      {"a GAMESS output without weights", " *  GAMESS VERSION = 2018  *\n"},
  };
  for (const Case& k : cases) {
    // Every case writes to the same file name and is read before the next one is written, so
    // failures are told apart by what, not by path.
    const MassResult r = read_mass(dir.write("m.out", k.text), 2);
    EXPECT_EQ(r.mass, (std::vector<double>{preset, preset})) << k.what;
    EXPECT_EQ(r.info, -1) << k.what;
  }
}

// The reader ends the run here instead of returning through info, so the call goes through
// ending_of, which hands back the exit status and the message to check.
TEST(QmFileMass, AGaussianLogWithFewerAtmWgtLinesThanBlocksIsARunTimeError) {
  // 35 atoms need a fourth AtmWgt line (atoms 31 to 35); the log has three.
  const qm_test::Ending end = ending_of([] { read_mass(fixture("gaussian_masses25.log"), 35); });
  EXPECT_EQ(end.status, 2);
  EXPECT_NE(end.message.find("AtmWgt"), std::string::npos) << end.message;
  EXPECT_NE(end.message.find("gaussian_masses25.log"), std::string::npos) << end.message;
}

TEST(QmFileMass, MolproMassesRunOverAsManyLinesAsTheAtomCountNeeds) {
  // Molpro prints ten masses to a line, each line led by its atom range; the
  // real 20-atom output of tests/data/real/molpro has two such lines.
  test_support::ScratchDir dir;
  const std::string banner = std::string(41, ' ') + "***  PROGRAM SYSTEM MOLPRO  ***\n";
  // Ranges of two atoms and one make the second line necessary at three atoms already; full lines
  // of ten would need eleven.
  const std::string file = dir.write("molpro.out", banner +
                                                       " Atomic Masses\n   1-  2   12.011000    1.007940\n"
                                                       "   3-  3    1.007940\n");
  // The same file serves both counts: two atoms are complete after the first line, the third is
  // found only by going on to the next.
  EXPECT_EQ(read_mass(file, 2).mass, (std::vector<double>{12.011, 1.00794}));
  EXPECT_EQ(read_mass(file, 3).mass, (std::vector<double>{12.011, 1.00794, 1.00794}));
  // A file that ends before every atom has its mass, and a line without its
  // atom range, are run-time errors naming the file.
  for (const std::string& broken : {dir.write("short.out", banner + " Atomic Masses\n   1-  2   12.0  1.0\n"),
                                    dir.write("bare.out", banner + " Atomic Masses\n   12.0  1.0  1.0\n")}) {
    // Both files are asked for three atoms. The first holds two masses; the second holds three
    // numbers, enough by count, and still has to fail because its line doesn't start with a range.
    const qm_test::Ending end = ending_of([&] { read_mass(broken, 3); });
    EXPECT_EQ(end.status, 2) << broken;
    EXPECT_NE(end.message.find(broken), std::string::npos) << end.message;
  }
}

// Unlike the layouts above that return -1 when their masses are absent, a log with only the NWChem
// banner ends the run with status 2.
TEST(QmFileMass, AnNwchemLogWithoutItsTableIsARunTimeError) {
  test_support::ScratchDir dir;
  const std::string file = dir.write("nw.out", " Northwest Computational Chemistry Package (NWChem) 7.0.2\n");
  EXPECT_EQ(ending_of([&] { read_mass(file, 2); }).status, 2);
}

}  // namespace
}  // namespace mass_test

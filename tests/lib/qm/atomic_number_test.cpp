// Atomic numbers: printed numbers, or element symbols looked up without
// regard to case.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "qm/qm_file.hpp"
#include "qm_test_support.hpp"
#include "rt/array.hpp"
#include "scratch_dir.hpp"

namespace {

using qm_test::ending_of;
using qm_test::fixture;
using qm_test::nwchem_log;

// What nat holds before the call; entries the file does not give keep it.
constexpr int preset = -7;

struct NatResult {
  std::vector<int> nat;
  int info = 99;
};

NatResult read_nat(const std::string& file, int natom) {
  rt::Array<int, 1> nat("nat", natom);
  nat.fill(preset);
  NatResult r;
  lib::qm_file_nat(file, natom, nat, r.info);
  r.nat.assign(nat.begin(), nat.end());
  return r;
}

struct NatCase {
  const char* what;
  std::string file;
  std::vector<int> nat;
  int info;
};

// Test names in ctest read as the case's sentence.
void PrintTo(const NatCase& c, std::ostream* os) { *os << c.what; }

class ReadsAtomicNumbers : public testing::TestWithParam<NatCase> {};

TEST_P(ReadsAtomicNumbers, NumbersAndInfo) {
  const NatCase& c = GetParam();
  const NatResult r = read_nat(c.file, static_cast<int>(c.nat.size()));
  EXPECT_EQ(r.nat, c.nat);
  EXPECT_EQ(r.info, c.info);
}

INSTANTIATE_TEST_SUITE_P(
    EveryBranch, ReadsAtomicNumbers,
    testing::Values(
        NatCase{"ChemShell: symbols of the coordinate block", fixture("chemshell.out"), {6, 8, 1, 1}, 0},
        NatCase{"Gaussian log: the numbers of the first coordinate table", fixture("gaussian_opt.log"), {8, 1, 1}, 0},
        NatCase{"Gaussian log without a table: the Mulliken symbols", fixture("gaussian_thermo.log"), {8, 1, 1}, 0},
        NatCase{"Molpro: the symbols of the coordinate table", fixture("molpro.out"), {8, 1, 1}, 0},
        NatCase{"Turbomole: lower-case symbols", fixture("turbomole.out"), {8, 1, 1}, 0},
        NatCase{"Turbomole: a symbol that names no element keeps its entry", fixture("turbomole_noweights.out"),
                {6, 1, 1, preset}, 0},
        NatCase{"NWChem: the tags of the first table", nwchem_log("h2co_s0.out"), {6, 8, 1, 1}, 0},
        NatCase{"NUMFORCE: the printed numbers", fixture("numforce.out"), {8, 1, 1}, 0},
        NatCase{"ORCA: word 1 of the atom rows", fixture("orca.hess"), {8, 1, 1}, 0},
        NatCase{"Q-Chem: the symbols of the first orientation", fixture("qchem.out"), {8, 1, 1}, 0},
        NatCase{"GAMESS: the nuclear charges of the coordinate table", fixture("gamess.out"), {8, 1, 1}, 0},
        NatCase{"GAMESS: those of the last angstrom table of an optimisation", fixture("gamess_opt.out"), {8, 1, 1},
                0},
        NatCase{"a checkpoint has no layout for atomic numbers", fixture("gaussian.fchk"), {preset, preset}, -1},
        NatCase{"nor has a CIF", fixture("nacl.cif"), {preset, preset}, -1},
        NatCase{"nor has VASP", fixture("vasp.out"), {preset, preset, preset}, -1}),
    [](const testing::TestParamInfo<NatCase>& info) { return "case" + std::to_string(info.index); });

TEST(QmFileNat, SymbolsAreMatchedWithoutCaseAndCutToThreeCharacters) {
  // An ORCA atom block with "c", "C", "C1" (a label, no element) and "Hxyz"
  // (cut to "Hxy", no element).
  test_support::ScratchDir dir;
  const std::string file = dir.write("labels.hess",
                                     "$orca_hessian_file\n$atoms\n4\n c 12.0 0 0 0\n C 12.0 0 0 1\n"
                                     " C1 12.0 0 0 2\n Hxyz 1.0 0 0 3\n");
  EXPECT_EQ(read_nat(file, 4).nat, (std::vector<int>{6, 6, preset, preset}));
}

TEST(QmFileNat, AGaussianLogTakesTheFirstTableNotALaterOne) {
  test_support::ScratchDir dir;
  const std::string file = dir.write("two_tables.log", qm_test::read_file(fixture("gaussian_opt.log")) +
                                                           " Center Atomic Atomic Coordinates (Angstroms)\n"
                                                           "      1          9           0   0.0 0.0 0.0\n"
                                                           "      2          9           0   0.0 0.0 1.0\n"
                                                           "      3          9           0   0.0 0.0 2.0\n");
  EXPECT_EQ(read_nat(file, 3).nat, (std::vector<int>{8, 1, 1}));
}

TEST(QmFileNat, RangeCheckOfPrintedNumbers) {
  // NUMFORCE rows: 0 is a dummy atom and passes; 119 stops the program.
  test_support::ScratchDir dir;
  const std::string head = " NUMERICAL FREQUENCY\n VERSION 2.1\n NAtoms 2\n Coordinate Bohr\n No. Z Mass X Y Z\n";
  const std::string dummy = dir.write("dummy.out", head + " 1 8 16.0 0 0 0\n 2 0 0.0 0 0 1\n");
  EXPECT_EQ(read_nat(dummy, 2).nat, (std::vector<int>{8, 0}));
  const std::string beyond = dir.write("beyond.out", head + " 1 8 16.0 0 0 0\n 2 119 0.0 0 0 1\n");
  EXPECT_EQ(ending_of([&] { read_nat(beyond, 2); }).status, 1);
}

TEST(QmFileNat, AChemShellFileWithoutItsBlockKeepsAndStillChecksTheCallersNumbers) {
  test_support::ScratchDir dir;
  const std::string file = dir.write("noblock.out", " ChemShell version 3.7.1 (Tcl)\n no coordinates here\n");
  rt::Array<int, 1> nat("nat", 2);
  nat.fill(3);
  int info = 99;
  lib::qm_file_nat(file, 2, nat, info);
  EXPECT_EQ(std::vector<int>(nat.begin(), nat.end()), (std::vector<int>{3, 3}));
  EXPECT_EQ(info, -1);
  nat.fill(200);
  EXPECT_EQ(ending_of([&] { lib::qm_file_nat(file, 2, nat, info); }).status, 1);
}

TEST(QmFileNat, AMissingTableIsARunTimeErrorNamingFileAndMarker) {
  test_support::ScratchDir dir;
  const std::vector<std::string> texts = {
      " Northwest Computational Chemistry Package (NWChem) 7.0.2\n",
      " Entering Gaussian System\n ****************************\n Gaussian 09:  ES64L-G09RevD.01 x\n",
      " Q-Chem 5.1, Q-Chem, Inc., Pleasanton, CA (2018)\n",
  };
  for (const std::string& text : texts) {
    const std::string file = dir.write("bare.out", text);
    const qm_test::Ending end = ending_of([&] { read_nat(file, 2); });
    EXPECT_EQ(end.status, 2) << text;
    EXPECT_NE(end.message.find("bare.out"), std::string::npos) << end.message;
    EXPECT_NE(end.message.find("atomic numbers"), std::string::npos) << end.message;
  }
}

TEST(QmFileNat, AGamessAtomTakesItsChargeElseItsLabelAndOneThatNamesNoElementStopsTheRun) {
  // Row 2 of the bohr table of gamess.out (line 9) relabelled. A charge that
  // is no atomic number (a ghost atom's 0.0, a model atom's 1.5) leaves the
  // label to name the element.
  struct Case {
    std::string row;  // label in columns 2 to 13, charge in 14 to 16
    std::string label, charge;
    int nat2;  // 0: the run stops
  };
  const std::vector<Case> cases = {
      {" HYDROGEN    1.0", "HYDROGEN", "1.0", 1}, {" D1          1.0", "D1", "1.0", 1},
      {" H           0.0", "H", "0.0", 1},        {" Cl          1.5", "Cl", "1.5", 17},
      {" BQ          0.0", "BQ", "0.0", 0},       {" X           1.5", "X", "1.5", 0},
  };
  test_support::ScratchDir dir;
  for (const Case& c : cases) {
    std::string text = qm_test::read_file(fixture("gamess.out"));
    const std::string old_row = " H           1.0     1.4300000000";
    text.replace(text.find(old_row), c.row.size(), c.row);
    const std::string file = dir.write("labelled.out", text);
    const test_support::ProcessResult r = qm_test::probe({"nat", file, "3"});
    if (c.nat2 > 0) {
      EXPECT_EQ(r.status, 0) << c.label << "\n" << r.out << r.err;
      EXPECT_EQ(r.out, "info = 0\nnat = 8 " + std::to_string(c.nat2) + " 1\n") << c.label;
      continue;
    }
    EXPECT_EQ(r.status, 1) << c.label;
    EXPECT_EQ(r.out, " Error! Atom 2 of " + file + " (line 9), labelled " + c.label + " with nuclear charge " +
                         c.charge + ", is no element.\n Its masses, isotopes and bonds cannot be known. Stop!\n")
        << c.label;
  }
}

// NWChem's own reading of tags (an input probe with NWChem 7.0.2,
// tests/data/qc/water_units_nwchem/README.md): it prints Hx with charge 1,
// Ho1 with 67 (two letters before one), Xe1 with 54, carbon with 6, and
// Bq1 and X1 (a ghost atom, a dummy centre) with 0. Row 2 of the tagged
// water's table (H_a, line 107) retagged: the element is the one whose
// nuclear charge stands beside a tag that begins with its symbol; a ghost,
// a dummy centre or a tag with a charge of its own stops the run.
TEST(QmFileNat, AnNwchemAtomTaggedWithALabelIsTheElementOfItsChargeWhoseSymbolBeginsTheTag) {
  struct Case {
    std::string tag, charge;
    int nat2;  // 0: the run stops
    const char* why = "";
  };
  const char* no_element =
      "is no element: a tag names its element when it begins with the element's symbol and stands beside that "
      "element's nuclear charge.";
  const char* ghost = "is a ghost atom (Bq) or a dummy centre (X), no element.";
  const std::vector<Case> cases = {
      {"H_a", "1.0000", 1},  {"h_a", "1.0000", 1},   {"Hx", "1.0000", 1},
      {"Ho1", "67.0000", 67}, {"Xe1", "54.0000", 54}, {"carbon", "6.0000", 6},
      {"Bq1", "0.0000", 0, ghost},       {"Bq5", "5.0000", 0, ghost}, {"X1", "0.0000", 0, ghost},
      {"H_a", "2.0000", 0, no_element},  {"O1", "7.5000", 0, no_element},
      {"iron", "26.0000", 0, no_element},
  };
  const std::string water = qm_test::read_file(std::string(QC_DATA_DIR) + "/water_units_nwchem/w_tags.out");
  const std::string row2 = "    2 H_a                  1.0000";
  test_support::ScratchDir dir;
  for (const Case& c : cases) {
    std::string text = water;
    text.replace(text.find(row2), row2.size(), "    2 " + c.tag + " " + c.charge);
    const std::string file = dir.write("tagged.out", text);
    const test_support::ProcessResult r = qm_test::probe({"nat", file, "3"});
    if (c.nat2 > 0) {
      EXPECT_EQ(r.status, 0) << c.tag << "\n" << r.out << r.err;
      EXPECT_EQ(r.out, "info = 0\nnat = 8 " + std::to_string(c.nat2) + " 1\n") << c.tag;
      continue;
    }
    EXPECT_EQ(r.status, 1) << c.tag;
    EXPECT_EQ(r.out, " Error! Atom 2 of " + file + " (line 107), tagged " + c.tag + " with nuclear charge " + c.charge +
                         ", " + c.why + "\n Its masses, isotopes and bonds cannot be known. Stop!\n")
        << c.tag;
  }
}

// The real runs: atoms tagged O1, H_a, H_b, or O, H1, H2, in angstrom or in
// a.u.; and the ghost atom Bq of a frequency run, which NWChem's frequency
// task gives the mass 0 (not boron's 5).
TEST(QmFileNat, RealNwchemRunsWithTaggedAtomsAndAGhostAtom) {
  const auto water = [](const std::string& name) { return std::string(QC_DATA_DIR) + "/water_units_nwchem/" + name; };
  EXPECT_EQ(read_nat(water("w_tags.out"), 3).nat, (std::vector<int>{8, 1, 1}));
  EXPECT_EQ(read_nat(water("w_tags2.out"), 3).nat, (std::vector<int>{8, 1, 1}));
  EXPECT_EQ(read_nat(water("w_named_au.out"), 3).nat, (std::vector<int>{8, 1, 1}));
  const test_support::ProcessResult r = qm_test::probe({"nat", water("w_ghost.out"), "4"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, " Error! Atom 4 of " + water("w_ghost.out") +
                       " (line 110), tagged Bq with nuclear charge 0.0000, is a ghost atom (Bq) or a dummy centre (X), "
                       "no element.\n Its masses, isotopes and bonds cannot be known. Stop!\n");
}

// The water run with its first geometry row (row1) retagged: the file.
std::string with_first_row(const test_support::ScratchDir& dir, std::string text, const std::string& row1,
                           const char* tag, const char* charge) {
  text.replace(text.find(row1), row1.size(), std::string("    1 ") + tag + std::string(20, ' ') + charge);
  return dir.write("charged.out", text);
}

// A symbol stands beside its element's nuclear charge (or a smaller one,
// where a core potential takes the core's): a row whose charge is another,
// larger element's (tag N beside calcium's 20) is damaged, and the run stops
// naming both, not reading the atom as nitrogen.
TEST(QmFileNat, AnNwchemSymbolBesideALargerElementsChargeStopsTheRunNamingBoth) {
  const std::string water = qm_test::read_file(std::string(QC_DATA_DIR) + "/water_units_nwchem/w_angstrom.out");
  const std::string row1 = "    1 O                    8.0000";
  ASSERT_NE(water.find(row1), std::string::npos);
  const auto line_of = [](const std::string& text, const std::string& row) {
    return 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(text.find(row)), '\n');
  };
  struct Case {
    const char* tag;
    const char* charge;
    const char* stops;  // empty: read, oxygen
  };
  const std::vector<Case> cases = {
      {"N", "20.0000", " (that of Ca)"},
      {"O", "9.0000", " (that of F)"},
      {"O", "8.5000", ""},  // no element's charge at all
      {"O", "6.0000", nullptr},  // a core potential's two core electrons
  };
  test_support::ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " " + c.charge);
    const std::string file = with_first_row(dir, water, row1, c.tag, c.charge);
    const test_support::ProcessResult r = qm_test::probe({"nat", file, "3"});
    if (c.stops == nullptr) {
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(r.out, "info = 0\nnat = 8 1 1\n");
      continue;
    }
    const int z = std::string(c.tag) == "N" ? 7 : 8;
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.out, " Error! Atom 1 of " + file + " (line " + std::to_string(line_of(water, row1)) + "), tagged " +
                         c.tag + " (nuclear charge " + std::to_string(z) + "), stands beside nuclear charge " +
                         c.charge + c.stops +
                         ": the row is damaged, and which element the atom is cannot be told.\n Mend the tag or the "
                         "charge, or run the task again. Stop!\n");
  }
}

// A nuclear charge is a number above 0 (0 only beside a ghost atom or a
// dummy centre). NaN, 0 or a negative charge beside an element's tag or a
// label is no charge a run computed with: the row is refused as unreadable
// (status 2), naming the file, the line and the charge, not read as the
// tag's element.
TEST(QmFileNat, AnNwchemNuclearChargeThatIsNoNumberAboveZeroIsRefusedAsUnreadable) {
  const std::string water = qm_test::read_file(std::string(QC_DATA_DIR) + "/water_units_nwchem/w_angstrom.out");
  const std::string row1 = "    1 O                    8.0000";
  ASSERT_NE(water.find(row1), std::string::npos);
  const std::string line =
      std::to_string(1 + std::count(water.begin(), water.begin() + static_cast<std::ptrdiff_t>(water.find(row1)), '\n'));
  struct Case {
    const char* tag;
    const char* charge;
  };
  const std::vector<Case> cases = {{"O", "NaN"}, {"O", "0.0000"}, {"O", "-6.0000"}, {"O1", "NaN"}, {"O1", "-8.0000"}};
  test_support::ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " " + c.charge);
    const std::string file = with_first_row(dir, water, row1, c.tag, c.charge);
    const test_support::ProcessResult r = qm_test::probe({"nat", file, "3"});
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    const std::string said = r.out + r.err;
    EXPECT_NE(said.find(file), std::string::npos) << said;
    EXPECT_NE(said.find("line " + line), std::string::npos) << said;
    EXPECT_NE(said.find(c.charge), std::string::npos) << said;
    EXPECT_EQ(said.find("nat = "), std::string::npos) << said;
  }
}

// NWChem prints the tag H_b of a zmatrix geometry as "H b", in two words:
// the row is read with its tag's words joined, the element that of the
// charge beside it, and the positions those of the row's last three words.
// A row whose extra word is a number (a number split by a blank) is no tag
// of two words and stays refused.
TEST(QmFileNat, AnNwchemTagPrintedInTwoWordsIsOneTag) {
  const std::string tags = std::string(QC_DATA_DIR) + "/water_units_nwchem/w_tags.out";
  std::string text = qm_test::read_file(tags);
  for (const char* tag : {"H_a", "H_b"}) {
    const std::string row = std::string("    ") + (tag[2] == 'a' ? "2 " : "3 ") + tag + " ";
    ASSERT_NE(text.find(row), std::string::npos) << tag;
    text.replace(text.find(row), row.size(), std::string("    ") + (tag[2] == 'a' ? "2 " : "3 ") + "H " + tag[2]);
  }
  test_support::ScratchDir dir;
  const std::string file = dir.write("zmatrix.out", text);
  EXPECT_EQ(read_nat(file, 3).nat, (std::vector<int>{8, 1, 1}));
  // The input's positions, 0.7572 and -0.4692 angstrom, as the table prints
  // them.
  rt::Array<double, 2> x("x", 3, 3);
  int info = 99;
  lib::qm_file_coord(file, 3, x, info);
  EXPECT_EQ(info, 0);
  EXPECT_NEAR(x(2, 3), -0.7572 / 0.529177249, 1e-8);
  EXPECT_NEAR(x(3, 3), -0.4692 / 0.529177249, 1e-8);

  std::string split = qm_test::read_file(tags);
  const std::string row = "    3 H_b                  1.0000     0.00000000    -0.75720000";
  ASSERT_NE(split.find(row), std::string::npos);
  split.replace(split.find(row), row.size(), "    3 H_b                  1.0000     0.00000000    -0 .75720000");
  const test_support::ProcessResult r = qm_test::probe({"nat", dir.write("split.out", split), "3"});
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE((r.out + r.err).find("line 108"), std::string::npos) << r.out << r.err;
}

}  // namespace

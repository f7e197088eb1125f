// Atom counts: one layout per type, each read from the first line.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "qm/qm_file.hpp"
#include "qm_test_support.hpp"
#include "scratch_dir.hpp"

namespace {

using qm_test::ending_of;
using qm_test::fixture;
using qm_test::nwchem_log;

// Checks how lib::qm_file_natom counts the atoms of a quantum-chemistry output and which info it
// returns with the count. A parameterised suite runs it over stored fixture files, and the later
// tests write short texts into a scratch directory and read those back. Three outcomes are kept
// apart: a count with info 0, no count with natom 0 and info -1, and a table cut off by the end of
// the file, which ends the run with status 2. A new layout therefore needs a row in the fixture
// table, and a small text for each rule about where its count starts or stops.
struct CountCase {
  const char* what;
  std::string file;
  int natom;
  int info;
};

// Test names in ctest read as the case's sentence.
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.what; }

class CountsAtoms : public testing::TestWithParam<CountCase> {};

TEST_P(CountsAtoms, CountAndInfo) {
  const CountCase& c = GetParam();
  // Both start at 99, which no case expects, so a call that leaves either argument unset fails,
  // also where the expected result is 0 and -1.
  int natom = 99;
  int info = 99;
  lib::qm_file_natom(c.file, natom, info);
  EXPECT_EQ(natom, c.natom);
  EXPECT_EQ(info, c.info);
}

// Generated names may hold only letters, digits and underscores, so the sentences in what cannot
// serve and the index does: the first row is case0. A row inserted in the middle renumbers those
// after it, which matters to a filter that picks a case by name.
INSTANTIATE_TEST_SUITE_P(
    ThirteenTypes, CountsAtoms,
    testing::Values(
        CountCase{"ChemShell counts atom-number rows; a blank line inside the block does not end it",
                  fixture("chemshell.out"), 4, 0},
        CountCase{"ChemShell finds its heading anywhere", fixture("chemshell_turbomole.out"), 3, 0},
        CountCase{"Gaussian log: word 2 of NAtoms=", fixture("gaussian_opt.log"), 3, 0},
        CountCase{"Gaussian log of 25 atoms", fixture("gaussian_masses25.log"), 25, 0},
        CountCase{"Gaussian checkpoint: word 5 of Number of atoms", fixture("gaussian.fchk"), 6, 0},
        CountCase{"Molpro: the table rows up to the blank line", fixture("molpro.out"), 3, 0},
        CountCase{"Molpro: a table that runs to the end of the file ends there", fixture("molpro_eof.out"), 5, 0},
        CountCase{"Turbomole: word 2 of the basis total", fixture("turbomole.out"), 3, 0},
        CountCase{"NUMFORCE: word 2 of NAtoms", fixture("numforce.out"), 3, 0},
        CountCase{"NWChem: the rows of the first geometry table", nwchem_log("h2co_s0.out"), 4, 0},
        CountCase{"NWChem cation", nwchem_log("h2co_cation.out"), 4, 0},
        CountCase{"CIF: the lines after the occupancy column up to loop_", fixture("nacl.cif"), 4, 0},
        CountCase{"PWscf: the word from column 34", fixture("pwscf.out"), 2, 0},
        CountCase{"VASP: the word from column 67", fixture("vasp.out"), 3, 0},
        CountCase{"ORCA: the line after $atoms", fixture("orca.hess"), 3, 0},
        CountCase{"Q-Chem: the rows of the orientation table up to its rule", fixture("qchem.out"), 3, 0},
        CountCase{"GAMESS: the word after the =", fixture("gamess.out"), 3, 0},
        CountCase{"WIEN2k files have no count", fixture("wien2k_potential.output1"), 0, -1},
        CountCase{"a file of no known type has no count", fixture("vasp_uppercase.out"), 0, -1}),
    [](const testing::TestParamInfo<CountCase>& info) { return "case" + std::to_string(info.index); });

// Texts written into a scratch directory, each showing one rule.
struct TextCase {
  const char* what;
  // The whole file, first line included. That line must identify the program, because an unknown
  // type also gives 0 and -1 and a no-count case would then pass without reaching its layout.
  const char* text;
  int natom;
  int info;
};

TEST(QmFileNatom, RulesShownOnSmallTexts) {
  // In the first CIF the lines after the occupancy column are Na1, a blank one and Cl1, which
  // makes 3. In the second they are Na1, the indented loop_ and Cl1, again 3; the loop_ in column
  // 1 then ends the rows, so x is not counted.
  const std::vector<TextCase> cases = {
      {"a CIF whose rows run to the end of the file counts them all, blank lines too",
       "_cell_length_a 5.0\n_atom_site_occupancy\nNa1 Na 0 0 0 1\n\nCl1 Cl .5 .5 .5 1\n", 3, 0},
      {"a CIF loop_ indented by a blank is counted and does not end the rows",
       "_cell_length_a 5.0\n_atom_site_occupancy\nNa1 Na 0 0 0 1\n loop_\nCl1 Cl .5 .5 .5 1\nloop_\nx\n", 3, 0},
      {"a Gaussian log takes its first NAtoms= line",
       " Entering Gaussian System\n NAtoms=      3 NQM=  3\n NAtoms=      5 NQM=  5\n", 3, 0},
      {"a Gaussian log without NAtoms= has no count", " Entering Gaussian System\n #p freq\n", 0, -1},
      {"a ChemShell file without a row under its heading has no count",
       " ChemShell version 3.7.1 (Tcl)\n Input Coordinates\n none\n", 0, -1},
      {"an NWChem log without a geometry table has no count",
       " Northwest Computational Chemistry Package (NWChem) 7.0.2\n", 0, -1},
      {"a Q-Chem output without its orientation table has no count",
       " Q-Chem 5.1, Q-Chem, Inc., Pleasanton, CA (2018)\n", 0, -1},
      {"a Turbomole output without the basis total has no count", " force : TURBOMOLE V7.2\n", 0, -1},
  };
  test_support::ScratchDir dir;
  for (const TextCase& c : cases) {
    const std::string file = dir.write("count.out", c.text);
    int natom = 99;
    int info = 99;
    lib::qm_file_natom(file, natom, info);
    // The loop shares one test and one file name, so only the sentence in what tells which case
    // failed.
    EXPECT_EQ(natom, c.natom) << c.what;
    EXPECT_EQ(info, c.info) << c.what;
  }
}

TEST(QmFileNatom, ACountThatRunsIntoTheEndOfTheFileIsARunTimeError) {
  // The NWChem and Q-Chem tables end at a line of their own; a file cut
  // inside the table is damaged.
  test_support::ScratchDir dir;
  // Each text has its heading and at least one row but nothing after the rows. ChemShell belongs
  // here too: without a row it reports info -1, but once rows have begun the end of the file is an
  // error, unlike in the Molpro and CIF layouts, where it closes the table.
  const std::vector<std::string> texts = {
      " Northwest Computational Chemistry Package (NWChem) 7.0.2\n"
      " Geometry\n  No.  Tag\n ----\n    1 C 6.0 0 0 0\n",
      " Q-Chem 5.1, Q-Chem, Inc., Pleasanton, CA (2018)\n"
      " Standard Nuclear Orientation (Angstroms)\n I Atom\n --\n 1 O 0 0 0\n",
      " ChemShell version 3.7.1 (Tcl)\n Input Coordinates\n 1 C 6.0 0 0 0\n 2 O 8.0 0 0 1\n",
  };
  for (const std::string& text : texts) {
    const std::string file = dir.write("cut.out", text);
    int natom = 0;
    int info = 0;
    // The call is expected to end the run instead of returning, so natom and info are not checked
    // afterwards.
    const qm_test::Ending end = ending_of([&] { lib::qm_file_natom(file, natom, info); });
    EXPECT_EQ(end.status, 2) << text;
    EXPECT_NE(end.message.find("cut.out"), std::string::npos) << end.message;
  }
}

// A GAMESS run echoes its input cards, comments among them: a comment that
// quotes "TOTAL NUMBER OF ATOMS" is no count the run printed. The real
// divinylbenzene run (20 atoms, line 391) with such a comment among its
// cards gives the run's count, and its state is still read.
TEST(QmFileNatom, AGamessCommentCardQuotingTheCountIsNotTheCount) {
  std::string text = qm_test::read_file(std::string(QM_REAL_DATA_DIR) + "/gamess/dvb_ir.out");
  const std::string card = " INPUT CARD> $GUESS  GUESS=HUCKEL $END";
  // This must be an ASSERT: with the card absent, find gives npos and the insert below would
  // throw.
  ASSERT_NE(text.find(card), std::string::npos);
  // The added line ends in a newline and goes in front of the card, which so keeps a line of its
  // own. Its 99 differs from the run's 20 and from natom's starting 0, so a failure shows whether
  // the comment was taken or nothing was read.
  text.insert(text.find(card), " INPUT CARD>! TOTAL NUMBER OF ATOMS                        =   99\n");
  test_support::ScratchDir dir;
  const std::string file = dir.write("dvb.out", text);
  int natom = 0, info = 99;
  lib::qm_file_natom(file, natom, info);
  EXPECT_EQ(natom, 20);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(lib::qm_file_jobs(file).refusal, "");
}

}  // namespace

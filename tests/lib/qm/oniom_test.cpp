// ONIOM layers from the molecule input a Gaussian log echoes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qm/qm_file.hpp"
#include "qm_test_support.hpp"
#include "rt/array.hpp"

namespace {

using qm_test::ending_of;
using qm_test::fixture;
using qm_test::nwchem_log;

// Checks the two ONIOM readers, the one that counts high-layer atoms and the one that lists their
// positions, against a shared table of logs. The counting reader runs in the probe process,
// because its printed lines are part of what is compared. The index reader is called directly,
// except where it ends the program with a message that has to be captured. The last test gives
// both readers files without layer assignments.
struct LayerCase {
  const char* what;
  const char* file;
  // Also sizes the index array, so a row with a non-empty idx needs exactly nqm entries there.
  int nqm;
  int nqmmm;
  std::vector<int> idx;  // empty: the index reader stops on this file
};

const std::vector<LayerCase> layer_cases = {
    {"six-word lines: word 6 is the layer; L, M and a lower-case h do not count", "gaussian_oniom6.log", 3, 6,
     {1, 2, 5}},
    {"five-word lines: word 5 is the layer", "gaussian_oniom5.log", 2, 4, {1, 4}},
    {"the old form: word 2 is 0 for the high layer", "gaussian_oniom_old.log", 3, 4, {1, 2, 4}},
    {"the word count of the first atom line decides for every line", "gaussian_oniom_mixed.log", 2, 3, {}},
};

TEST(QmFileNatomOniomQm, CountsHighLayerAtomsAndPrintsFileAndCount) {
  for (const LayerCase& c : layer_cases) {
    const std::string file = fixture(c.file);
    // The -5 is the starting nqmmm, a value no atom count can have, so the number printed
    // afterwards must come from the file.
    const test_support::ProcessResult r = qm_test::probe({"natom_oniom_qm", file, "-5"});
    EXPECT_EQ(r.status, 0) << c.what;
    char count_line[64];
    // The count is right-aligned in 11 columns: 3 is printed after ten padding blanks.
    std::snprintf(count_line, sizeof count_line, " Number of QM atoms =  %11d\n", c.nqm);
    EXPECT_EQ(r.out, " File: " + file + "\n" + count_line + "info = 0\nnqm = " + std::to_string(c.nqm) +
                         "\nnqmmm = " + std::to_string(c.nqmmm) + "\n")
        << c.what;
  }
}

TEST(QmFileOniomIndex, ListsThePositionsOfTheHighLayerAtoms) {
  for (const LayerCase& c : layer_cases) {
    if (c.idx.empty()) continue;
    rt::Array<int, 1> idx("idx", c.nqm);
    int info = 99;
    lib::qm_file_oniom_index(fixture(c.file), c.nqm, c.nqmmm, idx, info);
    EXPECT_EQ(std::vector<int>(idx.begin(), idx.end()), c.idx) << c.what;
    EXPECT_EQ(info, 0) << c.what;
  }
}

TEST(QmFileOniomIndex, ALayerWordThatIsNotMadeOfLettersStops) {
  // Word 5 of the six-word line of gaussian_oniom_mixed.log is a coordinate.
  const test_support::ProcessResult r = qm_test::probe({"oniom_index", fixture("gaussian_oniom_mixed.log"), "3", "3"});
  EXPECT_EQ(r.status, 1);
  // The output ends with the message: the reader stops before the probe reaches its own "info ="
  // line.
  EXPECT_EQ(r.out,
            "  Can not find H or L layer (oniom) information in log file\n"
            "  Method has not been implemented\n"
            "  Stop\n");
}

TEST(QmFileOniomIndex, MoreHighLayerAtomsThanRoomIsAnIndexError) {
  rt::Array<int, 1> idx("idx", 2);
  int info = 0;
  // The table gives this log three high-layer atoms, so the third has no place in an array of two.
  // A status of -1 would mean that the call returned.
  EXPECT_EQ(ending_of([&] { lib::qm_file_oniom_index(fixture("gaussian_oniom6.log"), 2, 6, idx, info); }).status, 2);
}

TEST(QmFileOniom, FilesWithoutLayerAssignmentsReadNothingAndPrintNothing) {
  struct Case {
    const char* what;
    std::string file;
    // Here -5 is the caller's value left untouched, while 3 is read from the log although info is
    // still -1.
    int nqmmm;
  };
  const std::vector<Case> cases = {
      {"an NWChem log: only Gaussian logs have layers", nwchem_log("h2co_s0.out"), -5},
      {"a Gaussian log without a Charge = line still gives its NAtoms= count", fixture("gaussian_thermo.log"), 3},
  };
  for (const Case& c : cases) {
    const test_support::ProcessResult r = qm_test::probe({"natom_oniom_qm", c.file, "-5"});
    EXPECT_EQ(r.status, 0) << c.what;
    // The probe starts nqm at -1, so the 0 is set by the reader.
    EXPECT_EQ(r.out, "info = -1\nnqm = 0\nnqmmm = " + std::to_string(c.nqmmm) + "\n") << c.what;

    rt::Array<int, 1> idx("idx", 2);
    // Filled beforehand so that any write to the array shows.
    idx.fill(-9);
    int info = 99;
    lib::qm_file_oniom_index(c.file, 2, 4, idx, info);
    EXPECT_EQ(info, -1) << c.what;
    EXPECT_EQ(std::vector<int>(idx.begin(), idx.end()), (std::vector<int>{-9, -9})) << c.what;
  }
}

}  // namespace

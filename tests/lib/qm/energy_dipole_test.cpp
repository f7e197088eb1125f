// The energies and transition dipole of an excited-state Gaussian log, and
// the transition-dipole derivatives of a NUMFORCE file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qm/qm_file.hpp"
#include "qm_test_support.hpp"
#include "rt/array.hpp"
#include "scratch_dir.hpp"

namespace energy_dipole_test {
namespace {

using qm_test::ending_of;
using qm_test::fixture;

// Both helpers put this into every array element before the read, so an element the reader never
// touched can be told from one it set to zero.
constexpr double preset = 42.0;

struct Energy2Result {
  std::vector<double> energy;
  std::vector<double> dipole;
  // No test expects 99, so a reader that returns without setting info fails the check.
  int info = 99;
};

// The arrays are filled before the call and copied out after it, so the result shows exactly what
// the reader wrote. Energy 1 comes from "SCF Done" and energy 2 from "Total Energy".
Energy2Result read_energy2(const std::string& file) {
  rt::Array<double, 1> energy("energy", 2);
  rt::Array<double, 1> dipole("dipole", 3);
  energy.fill(preset);
  dipole.fill(preset);
  Energy2Result r;
  lib::qm_file_energy2(file, energy, dipole, r.info);
  r.energy.assign(energy.begin(), energy.end());
  r.dipole.assign(dipole.begin(), dipole.end());
  return r;
}

// Three elements, the size of both dipole and dip0, so both groups of tests compare with it.
const std::vector<double> unchanged = {preset, preset, preset};

TEST(QmFileEnergy2, TakesTheLastEnergiesAndTheFollowedStatesRowOfTheLastDipoleTable) {
  // The state is the nearest "Excited State" above the last "Total Energy"
  // (state 3), not the state-1 line printed after it.
  const Energy2Result r = read_energy2(fixture("energy2_gaussian.log"));
  EXPECT_EQ(r.info, 0);
  EXPECT_EQ(r.energy, (std::vector<double>{-114.51, -114.29}));
  EXPECT_EQ(r.dipole, (std::vector<double>{0.0, 0.0, -0.4458}));
}

TEST(QmFileEnergy2, ReportsWhatItCouldNotRead) {
  test_support::ScratchDir dir;
  const std::string text = qm_test::read_file(fixture("energy2_gaussian.log"));
  const std::string banner = text.substr(0, text.find(" #p"));
  // Cut before the first dipole table, the log keeps only an earlier SCF energy: the case expects
  // -114.5, not the -114.51 of the whole log.
  const std::string scf_only = text.substr(0, text.find(" Ground to excited"));
  std::string no_table = text;
  // Every table heading has to go, or an earlier table could still be found. The seven characters
  // " Ground" become " Ground-", which no longer matches, so searching from the start again comes
  // to an end.
  for (std::size_t at = no_table.find(" Ground to excited"); at != std::string::npos;
       at = no_table.find(" Ground to excited"))
    no_table.replace(at, 7, " Ground-");
  struct Case {
    const char* what;
    std::string file;
    std::vector<double> energy;
  };
  // Energies that were not found come back as 0.0, not as the preset: the reader clears them even
  // when it fails.
  const std::vector<Case> cases = {
      {"a log without Total Energy: the SCF energy alone", dir.write("scf.log", scf_only), {-114.5, 0.0}},
      {"a log without the dipole table: both energies", dir.write("notable.log", no_table), {-114.51, -114.29}},
      {"a log without SCF Done: nothing", dir.write("banner.log", banner), {0.0, 0.0}},
      {"a file that is not there: nothing", dir.path() + "/missing.log", {0.0, 0.0}},
      {"another program's output: nothing", fixture("turbomole.out"), {0.0, 0.0}},
  };
  for (const Case& c : cases) {
    const Energy2Result r = read_energy2(c.file);
    // info is -1 whether one energy, both or neither was read; only the energies tell these cases
    // apart.
    EXPECT_EQ(r.info, -1) << c.what;
    EXPECT_EQ(r.energy, c.energy) << c.what;
    EXPECT_EQ(r.dipole, unchanged) << c.what;
  }
}

TEST(QmFileEnergy2, ATotalEnergyWithoutAnExcitedStateAboveItEndsTheSearchAtLineOneAndReportsFailure) {
  // The backward search used to step on line 1 for ever.
  test_support::ScratchDir dir;
  const std::string file = dir.write("noexcited.log",
                                     " Entering Gaussian System, Link 0=g09\n"
                                     " SCF Done:  E(RB3LYP) =  -114.500000000     A.U. after   12 cycles\n"
                                     " Total Energy, E(TD-HF/TD-KS) =  -114.280000000\n"
                                     " Normal termination of Gaussian 09.\n");
  const Energy2Result r = read_energy2(file);
  EXPECT_EQ(r.info, -1);
  // The failure concerns the dipole alone: both energies found before the search stay in the
  // result.
  EXPECT_EQ(r.energy, (std::vector<double>{-114.5, -114.28}));
  EXPECT_EQ(r.dipole, unchanged);
}

TEST(QmFileEnergy2, ALogEndingWithItsTotalEnergyLineStillFindsTheStateAboveIt) {
  // The search looks at the line after "Total Energy" first; that there is
  // none used to make it fail.
  test_support::ScratchDir dir;
  std::string text = qm_test::read_file(fixture("energy2_gaussian.log"));
  // Cutting at the last " Copying" leaves the earlier text whole, so the expected values are those
  // of the full log.
  text = text.substr(0, text.rfind(" Copying"));
  const Energy2Result r = read_energy2(dir.write("ends.log", text));
  EXPECT_EQ(r.info, 0);
  EXPECT_EQ(r.energy, (std::vector<double>{-114.51, -114.29}));
  EXPECT_EQ(r.dipole, (std::vector<double>{0.0, 0.0, -0.4458}));
}

TEST(QmFileEnergy2, AnExcitedStateLineWithoutAColonIsARunTimeError) {
  test_support::ScratchDir dir;
  std::string text = qm_test::read_file(fixture("energy2_gaussian.log"));
  // Both texts are 19 characters long, so only the colon is lost and no column moves. rfind takes
  // the last state 3 line, the one the search reaches.
  text.replace(text.rfind(" Excited State   3:"), 19, " Excited State   3 ");
  const qm_test::Ending end = ending_of([&] { read_energy2(dir.write("nocolon.log", text)); });
  EXPECT_EQ(end.status, 2);
  EXPECT_NE(end.message.find("nocolon.log"), std::string::npos) << end.message;
}

struct TdipdResult {
  std::vector<double> dip0;
  std::vector<double> tdipd;  // storage order: k, j, atom
  int info = 99;
};

TdipdResult read_tdipd(const std::string& file, int natom) {
  rt::Array<double, 1> dip0("dip0", 3);
  rt::Array<double, 3> tdipd("tdipd", 3, 3, natom);
  dip0.fill(preset);
  tdipd.fill(preset);
  TdipdResult r;
  lib::qm_file_tdipd(file, natom, dip0, tdipd, r.info);
  r.dip0.assign(dip0.begin(), dip0.end());
  // The first index runs fastest: element (k, j, i) lands at (k-1) + 3(j-1) + 9(i-1). So tdipd(2,
  // 1, 2) is at position 10, which is -0.042 in the fixture.
  r.tdipd.assign(tdipd.begin(), tdipd.end());
  return r;
}

TEST(QmFileTdipd, ReadsTheReferenceDipoleAndOneRowPerAtomAndAxis) {
  const TdipdResult r = read_tdipd(fixture("numforce_dipole.out"), 2);
  EXPECT_EQ(r.info, 0);
  EXPECT_EQ(r.dip0, (std::vector<double>{0.1, -0.2, 0.3}));
  // tdipd(k, j, i): atom 1 x, y, z, then atom 2 x, y, z.
  EXPECT_EQ(r.tdipd, (std::vector<double>{0.011, 0.012, 0.013, 0.021, 0.022, 0.023, 0.031, 0.032, 0.033,
                                          -0.041, -0.042, -0.043, -0.051, -0.052, -0.053, -0.061, -0.062,
                                          -0.063}));
}

TEST(QmFileTdipd, WithoutItsTableOrForAnotherTypeNothingIsRead) {
  for (const char* name : {"numforce.out", "gaussian_opt.log"}) {
    const TdipdResult r = read_tdipd(fixture(name), 2);
    EXPECT_EQ(r.info, -1) << name;
    EXPECT_EQ(r.dip0, unchanged) << name;
    // 18 is 3 x 3 x 2 atoms. Unlike the energies above, nothing here is cleared on failure.
    EXPECT_EQ(r.tdipd, std::vector<double>(18, preset)) << name;
  }
}

TEST(QmFileTdipd, AnAtomCountBelowOneStops) {
  // The probe runs the call as a separate process, so the whole printed text and the exit status
  // can be compared.
  const test_support::ProcessResult r = qm_test::probe({"tdipd", fixture("numforce_dipole.out"), "0"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "  Error!\n  natom =                   0\n  Stop!\n");
}

}  // namespace
}  // namespace energy_dipole_test

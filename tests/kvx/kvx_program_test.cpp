// The program kvx as a user runs it, each run in its own directory: the real
// example and the hand-made Gaussian pair run to their frequencies, and the
// ways its input and files end a run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "long_paths.hpp"
#include "planted_report.hpp"
#include "process.hpp"
#include "report_blocks.hpp"
#include "scratch_dir.hpp"
#include "state_fixtures.hpp"
#include "text_files.hpp"

namespace {

using kvx_test::frequency_block;

bool exists(const test_support::ScratchDir& dir, const std::string& name) {
  return std::filesystem::exists(dir.file(name));
}

// The report's section titles, in order.
std::vector<std::string> section_titles(const std::string& report) {
  std::vector<std::string> titles;
  std::istringstream in(report);
  std::string line, previous;
  while (std::getline(in, line)) {
    if (previous == std::string(80, '_')) titles.push_back(line);
    previous = line;
  }
  return titles;
}

void expect_vibrations(const std::vector<double>& block, const double (&nwchem)[6], double tol, const char* what) {
  ASSERT_EQ(block.size(), 12u) << what;
  for (int i = 0; i < 6; ++i) EXPECT_LT(std::fabs(block[i]), 0.01) << what << ", mode " << i + 1;
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(block[6 + i], nwchem[i], tol) << what << ", mode " << i + 7;
}

TEST(KvxProgram, TheNWChemExampleGivesTheProjectedFrequenciesNWChemPrinted) {
  // The example as shipped in examples/h2co_nwchem, its input included.
  test_support::ScratchDir dir;
  for (const char* name : {"kvx.inp", "h2co_s0.out", "h2co_cation.out"})
    kvx_test::copy_into(dir, std::string(KVX_EXAMPLE_DIR) + "/" + name, name);
  dir.write("kvx.out", "left over from an earlier run\n");
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp", "ignored", "arguments"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, kvx_test::formaldehyde_pairing_warning);
  EXPECT_EQ(r.err, "");
  const std::string report = dir.read("kvx.out");
  expect_vibrations(frequency_block(report, "Projected freq", 1), kvx_test::s0_projected, 0.05, "S0");
  expect_vibrations(frequency_block(report, "Projected freq", 2), kvx_test::d0_projected, 0.05, "D0");
  // The Eckart step runs by default, after the frames and before the modes;
  // the formaldehyde pair shares its frame, so candidate 1 (the identity)
  // fits best.
  const std::vector<std::string> expected = {
      "  Mol  1    Original Coordinate (Angstrom) for state 1",
      "  Mol  2    Original Coordinate (Angstrom) for state 2",
      "Do Eckart rotation",
      "Eckart rotation   1  Delta x =",
      "Eckart rotation   2  Delta x =",
      "Eckart rotation   3  Delta x =",
      "Eckart rotation   4  Delta x =",
      "Select rotation   1",
      "  Mol  1    Eckart   Coordinate (Angstrom) for state 1",
      "  Mol  2    Eckart   Coordinate (Angstrom) for state 2",
      "  Mol  1    Inertial Coordinate (Angstrom) for state 1",
      "  Mol  2    Inertial Coordinate (Angstrom) for state 2",
      "  Original freq", "  Projected freq", "  Original freq", "  Projected freq",
  };
  std::vector<std::string> titles = section_titles(report);
  for (std::string& t : titles)
    if (t.starts_with("Eckart rotation")) t = t.substr(0, 30);  // the deviation left out
  EXPECT_EQ(titles, expected) << report;
  EXPECT_NE(report.find("Select rotation   1\nSet mirror operation to E\n"), std::string::npos);
}

// A run started with its standard streams closed (kvx kvx.inp >&-) writes
// its report and results as a run with them open: a closed descriptor is
// not taken by the report, which would then receive the run's messages.
TEST(KvxProgram, WithItsStandardStreamsClosedTheReportAndResultsAreThoseOfARunWithThemOpen) {
  const auto example_in = [](const test_support::ScratchDir& dir) {
    for (const char* name : {"kvx.inp", "h2co_s0.out", "h2co_cation.out"})
      kvx_test::copy_into(dir, std::string(KVX_EXAMPLE_DIR) + "/" + name, name);
  };
  test_support::ScratchDir open;
  example_in(open);
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, open.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ASSERT_FALSE(r.out.empty());  // the pairing warning, which must not reach the report
  for (const std::vector<int>& closed : std::vector<std::vector<int>>{{1}, {0, 1, 2}}) {
    test_support::ScratchDir dir;
    example_in(dir);
    const auto c = test_support::run_process_with_closed(closed, KVX_PROGRAM, {"kvx.inp"}, dir.path());
    EXPECT_EQ(c.status, 0) << closed.size() << " closed";
    for (const char* name : {"kvx.out", "kvx.cart.dat", "kvx.dint.dat"})
      EXPECT_EQ(dir.read(name), open.read(name)) << name << ", " << closed.size() << " closed";
  }
}

// A NUL in the input group's value reaches the message as "\x00", not as
// the end of the message.
TEST(KvxProgram, ANulInAValueIsShownInTheMessageWhichGoesOnPastIt) {
  test_support::ScratchDir dir;
  dir.write("kvx.inp", std::string("&kvx\n  ffreq = 'h2co_s0.out', 'h2co_cation.out'\n  gcut = 1") + '\0' +
                           "e-8\n/\n");
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("key gcut: bad real value '1\\x00e-8"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\0'), std::string::npos);
}

// Frequency files in a project folder whose relative path runs to 300
// characters are read by their whole names: the run writes what it writes
// for the same files in the working directory.
TEST(KvxProgram, FrequencyFilesNamedByLongPathsAreReadByTheirWholeNames) {
  test_support::ScratchDir near, deep;
  const std::string folder = test_support::long_folder(6);
  std::filesystem::create_directories(deep.file(folder));
  for (const char* name : {"h2co_s0.out", "h2co_cation.out"}) {
    kvx_test::copy_into(near, std::string(KVX_EXAMPLE_DIR) + "/" + name, name);
    kvx_test::copy_into(deep, std::string(KVX_EXAMPLE_DIR) + "/" + name, folder + name);
  }
  ASSERT_GT(folder.size() + 11, 250u);
  near.write("kvx.inp", "&kvx ffreq = 'h2co_s0.out', 'h2co_cation.out', set_cart = .true. /\n");
  deep.write("kvx.inp", "&kvx ffreq = '" + folder + "h2co_s0.out', '" + folder + "h2co_cation.out', set_cart = .true. /\n");
  for (const test_support::ScratchDir* dir : {&near, &deep}) {
    const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir->path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  EXPECT_EQ(deep.read("kvx.cart.dat"), near.read("kvx.cart.dat"));
}

TEST(KvxProgram, TheHandMadeGaussianPairProjectedLikeNWChemGivesItsFrequenciesAndAShortNegativeLineOnlyWarns) {
  // The logs sit in a subdirectory, their checkpoint files in the working
  // directory, where the program looks for them. The cation's log gets a
  // last frequency line of one negative value, as a list whose length is no
  // multiple of three ends.
  test_support::ScratchDir dir;
  std::filesystem::create_directories(dir.file("logs"));
  kvx_test::copy_into(dir, kvx_test::gaussian_file("h2co_s0.log"), "logs/h2co_s0.log");
  kvx_test::copy_into(dir, kvx_test::gaussian_file("h2co_s0.fchk"), "h2co_s0.fchk");
  kvx_test::copy_into(dir, kvx_test::gaussian_file("h2co_cation.fchk"), "h2co_cation.fchk");
  const std::string short_line = " Frequencies --    -41.7000";
  dir.write("logs/h2co_cation.log", kvx_test::read_file(kvx_test::gaussian_file("h2co_cation.log")) + short_line + "\n");
  // NWChem projects the Cartesian Hessian, as proj_hessian 2 does; its
  // projected frequencies of this Hessian are the ones to meet.
  dir.write("kvx.inp", "&kvx ffreq = 'logs/h2co_s0.log', 'logs/h2co_cation.log', proj_hessian = 2 /\n");
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, " WARNING - Imaginary Frequency Found! - WARNING\n"
                   " FILE: logs/h2co_cation.log, AT LINE:           58\n " +
                       short_line + "\n" + kvx_test::formaldehyde_pairing_warning);
  const std::string report = dir.read("kvx.out");
  expect_vibrations(frequency_block(report, "Projected freq", 1), kvx_test::s0_projected, 0.05, "S0");
  expect_vibrations(frequency_block(report, "Projected freq", 2), kvx_test::d0_projected, 0.05, "D0");
}

TEST(KvxProgram, AGaussianLogWhoseCheckpointHoldsOtherAtomsOrPositionsExits1) {
  // The S0 log (atom 1 at 0, 0, -0.528039 angstrom) with checkpoint files
  // made from its own: the checkpoint's atom 1 z is -9.97848337E-01 bohr.
  struct Case {
    const char* what;
    std::string fchk;
    int status;
    std::string difference;  // what the message says differs
  };
  const std::string own = kvx_test::read_file(kvx_test::gaussian_file("h2co_s0.fchk"));
  const auto edited = [&](const std::string& from, const std::string& to) {
    std::string text = own;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  const std::vector<Case> cases = {
      // 0.877251 = 1.65776357 bohr x 0.529177249, and so on.
      {"the checkpoint of the molecule turned and moved",
       kvx_test::read_file(kvx_test::gaussian_file("h2co_s0_moved.fchk")), 1,
       "atom 1 stands at (0.000000, 0.000000, -0.528039) angstrom in the log, at (0.877251, -0.761147, 2.128015) in"
       " the checkpoint"},
      {"a fluorine for hydrogen 4",
       edited("1           1\nCurrent", "1           9\nCurrent"), 1,
       "atom 4 is H (Z = 1) in the log, F (Z = 9) in the checkpoint"},
      {"the log itself", kvx_test::read_file(kvx_test::gaussian_file("h2co_s0.log")), 1,
       "it is no Gaussian formatted checkpoint file"},
      // 5e-6 angstrom (9.449e-6 bohr) is within the log's print; 3e-5
      // angstrom (5.669e-5 bohr) is not.
      {"atom 1 off by 5e-6 angstrom", edited("-9.97848337E-01", "-9.97838888E-01"), 0, ""},
      {"atom 1 off by 3e-5 angstrom", edited("-9.97848337E-01", "-9.97791645E-01"), 1,
       "atom 1 stands at (0.000000, 0.000000, -0.528039) angstrom in the log, at (0.000000, 0.000000, -0.528009) in"
       " the checkpoint"},
  };
  for (const Case& c : cases) {
    test_support::ScratchDir dir;
    kvx_test::copy_into(dir, kvx_test::gaussian_file("h2co_s0.log"), "h2co_s0.log");
    dir.write("h2co_s0.fchk", c.fchk);
    dir.write("kvx.inp", "&kvx ffreq = 'h2co_s0.log', 'h2co_s0.log' /\n");
    const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out << r.err;
    if (c.status == 0) continue;
    EXPECT_EQ(r.out, "Error! The checkpoint file h2co_s0.fchk does not belong to its log h2co_s0.log: " + c.difference +
                         ".\nThe Hessian is read from the checkpoint, in the frame of the checkpoint's own geometry;"
                         " both files must come from the same calculation. Stop!\n")
        << c.what;
  }
}

TEST(KvxProgram, AGaussianLogWithoutItsCheckpointFileExits1) {
  test_support::ScratchDir dir;
  std::filesystem::create_directories(dir.file("s0"));
  kvx_test::copy_into(dir, kvx_test::gaussian_file("h2co_s0.log"), "s0/h2co_s0.log");
  kvx_test::copy_into(dir, kvx_test::gaussian_file("h2co_s0.fchk"), "s0/h2co_s0.fchk");  // beside the log only
  kvx_test::copy_into(dir, kvx_test::nwchem_file("h2co_cation.out"), "h2co_cation.out");
  dir.write("kvx.inp", "&kvx ffreq = 's0/h2co_s0.log', 'h2co_cation.out' /\n");
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, " Error! Can not find Gaussian fchk file!\n The Hessian of s0/h2co_s0.log is read from h2co_s0.fchk"
                   " in the working directory, which cannot be opened.\n Stop!\n");
  EXPECT_EQ(dir.read("kvx.out"), "") << "stopped before any section";
}

// A file that a key names and that cannot be opened (missing, a directory,
// a file the user may not read) is named by its key, what the file is for
// and what it is, before anything is read or written.
TEST(KvxProgram, AnInputThatCannotBeOpenedExits2NamingItItsKeyAndWhatItIs) {
  struct Row {
    const char* keys;
    const char* said;
    const char* unreadable = "";  // a file the run may not read
  };
  const Row rows[] = {
      {"ffreq = 'h2co_s0.out', 'missing.out'",
       "Error: ffreq(2), the frequency file of state 2, names 'missing.out', which cannot be opened for reading: No "
       "such file or directory\n"},
      {"ffreq = 'missing.out', 'h2co_s0.out'",
       "Error: ffreq(1), the frequency file of state 1, names 'missing.out', which cannot be opened for reading: No "
       "such file or directory\n"},
      {"ffreq = 'h2co_s0.out', 'h2co_s0.out', fnacme = 'nac.out'",
       "Error: fnacme, the file of the non-adiabatic couplings, names 'nac.out', which cannot be opened for "
       "reading: No such file or directory\n"},
      {"ffreq = 'h2co_s0.out', 'sub'",
       "Error: ffreq(2), the frequency file of state 2, names 'sub', which cannot be opened for reading: it is a "
       "directory\n"},
      {"ffreq = 'h2co_s0.out', 'h2co_s0.out', ftdipd = 'tdipd.out'",
       "Error: ftdipd, the file of the transition-dipole derivatives, names 'tdipd.out', which cannot be opened for "
       "reading: Permission denied\n",
       "tdipd.out"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.keys);
    test_support::ScratchDir dir;
    kvx_test::copy_into(dir, kvx_test::nwchem_file("h2co_s0.out"), "h2co_s0.out");
    std::filesystem::create_directory(dir.file("sub"));
    dir.write("tdipd.out", "a file of transition-dipole derivatives\n");
    dir.write("kvx.inp", std::string("&kvx ") + row.keys + " /\n");
    const auto r = *row.unreadable == '\0'
                       ? test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path())
                       : test_support::run_process_unable_to_read(dir.file(row.unreadable), KVX_PROGRAM, {"kvx.inp"},
                                                                  dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, row.said);
    EXPECT_FALSE(std::filesystem::exists(dir.file("kvx.out")));
  }
}

TEST(KvxProgram, FourPointEnergiesThatCannotBeReadStopTheRunBeforeAnySection) {
  test_support::ScratchDir dir;
  kvx_test::copy_into(dir, kvx_test::nwchem_file("h2co_s0.out"), "h2co_s0.out");
  kvx_test::copy_into(dir, kvx_test::nwchem_file("h2co_cation.out"), "h2co_cation.out");
  dir.write("kvx.inp", "&kvx ffreq = 'h2co_s0.out', 'h2co_cation.out', finit_final = 'td.log' /\n");
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, " Error in reading energy and transition dipole moment in td.log\n");
  EXPECT_EQ(dir.read("kvx.out"), "");
}

TEST(KvxProgram, NoArgumentOrNoInputFileExits2WithoutAReport) {
  struct Row {
    const char* what;
    std::vector<std::string> args;
    const char* named;
  };
  const std::vector<Row> rows = {
      {"no argument", {}, "no input file"},
      {"a missing input file", {"missing.inp"}, "missing.inp"},
      {"a directory", {"."}, "'.'"},
  };
  for (const Row& row : rows) {
    test_support::ScratchDir dir;
    const auto r = test_support::run_process(KVX_PROGRAM, row.args, dir.path());
    EXPECT_EQ(r.status, 2) << row.what;
    EXPECT_NE(r.err.find(row.named), std::string::npos) << row.what << ": " << r.err;
    EXPECT_FALSE(exists(dir, "kvx.out")) << row.what;
  }
}

TEST(KvxProgram, UnreadableInputExits2NamingTheKeyWithoutAReport) {
  struct Row {
    const char* what;
    const char* input;
    const char* named;
  };
  const std::vector<Row> rows = {
      {"an unknown key", "&kvx ffreq = 'a', 'b', eckart = 2 /\n", "eckart"},
      {"a bad index", "&kvx ffreq(3) = 'c' /\n", "ffreq"},
      {"a blank text atom field", "&kvx ffreq = 'a', 'b', def_add_int_coord_c(1:3,2) = 'a', '1', '2' /\n",
       "def_add_int_coord_c(4,2)"},
      {"no group kvx", "&control ffreq = 'a', 'b' /\n", "&kvx"},
  };
  for (const Row& row : rows) {
    test_support::ScratchDir dir;
    dir.write("kvx.inp", row.input);
    const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
    EXPECT_EQ(r.status, 2) << row.what;
    EXPECT_NE(r.err.find(row.named), std::string::npos) << row.what << ": " << r.err;
    EXPECT_FALSE(exists(dir, "kvx.out")) << row.what;
  }
}

// A key whose values form a table is refused with any other value, before
// the report, rather than taken for one of them (sort_mode 4 as 0,
// proj_hessian 4 as no projection, start_mode 3 running on). The frequency
// files need not exist: the value is refused first.
TEST(KvxProgram, AValueOutsideAKeysTableExits1NamingTheKeyAndItsValuesWithoutAReport) {
  struct Row {
    const char* key;
    const char* value;
    const char* values;  // the table the message gives
  };
  const std::vector<Row> rows = {
      {"sort_mode", "4", "0, 1, 2 or 3"},        {"sort_mode", "-1", "0, 1, 2 or 3"},
      {"proj_hessian", "4", "0, 1, 2 or 3"},     {"proj_hessian", "7", "0, 1, 2 or 3"},
      {"start_mode", "3", "1 or 7"},             {"start_mode", "0", "1 or 7"},
      {"same_hessian", "3", "0, 1 or 2"},        {"select_state", "-2", "0, 1 or 2"},
      {"order_int_for", "1", "0 or 2"},          {"set_eckart_order", "5", "0, 1, 2, 3 or 4"},
      {"proj_nacme", "3", "0, 1 or 2"},          {"proj_tdipd", "-1", "0, 1 or 2"},
  };
  for (const Row& row : rows) {
    const std::string what = std::string(row.key) + " = " + row.value;
    test_support::ScratchDir dir;
    dir.write("kvx.inp", "&kvx ffreq = 'a.out', 'b.out', " + what + " /\n");
    const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
    EXPECT_EQ(r.status, 1) << what << ": " << r.err;
    EXPECT_NE(r.err.find("STOP Error, " + what + " is none of the values it takes: " + row.values + " ("),
              std::string::npos)
        << what << ": " << r.err;
    EXPECT_FALSE(exists(dir, "kvx.out")) << what;
  }
}

TEST(KvxProgram, AMissingFrequencyFileKeyExits1NamingIt) {
  test_support::ScratchDir dir;
  dir.write("kvx.inp", "&kvx ffreq = 's0.log' /\n");
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("ffreq(2)"), std::string::npos) << r.out;
  EXPECT_FALSE(exists(dir, "kvx.out"));
}

// A run writes its report and result files under fixed names; an input
// that stands under one of them (by name, through a link, or where an
// output will stand) would be lost before it is read. The run stops with
// status 1 before it opens any output, every file as it was.
TEST(KvxProgram, AnInputThatIsAlsoAnOutputStopsTheRunBeforeAnythingIsWritten) {
  struct Row {
    const char* what;
    const char* input_name;  // the input group file
    const char* s0_name;     // where the state-1 frequency file is put
    const char* extra;       // more keys
    const char* message;     // what the message says
  };
  const std::vector<Row> rows = {
      {"a frequency file named kvx.out", "kvx.inp", "kvx.out", "", "ffreq(1) 'kvx.out' is the file kvx.out that"},
      {"the input group file named kvx.out", "kvx.out", "h2co_s0.out", "",
       "The input file 'kvx.out' is the file kvx.out that"},
      {"a frequency file named as the result file", "kvx.inp", "kvx.cart.dat", "",
       "ffreq(1) 'kvx.cart.dat' is the file kvx.cart.dat that"},
      {"a frequency file spelt ./kvx.dint.dat", "kvx.inp", "kvx.dint.dat", "",
       "ffreq(1) './kvx.dint.dat' is the file kvx.dint.dat that"},
      {"a coupling file named as the coupling result", "kvx.inp", "h2co_s0.out", ", fnacme = 'kvx.cart.nac'",
       "fnacme 'kvx.cart.nac' is the file kvx.cart.nac that"},
      {"a dipole file named as a result file that does not exist yet", "kvx.inp", "h2co_s0.out",
       ", ftdipd = 'proj_reorg.dat'", "ftdipd 'proj_reorg.dat' is the file proj_reorg.dat that"},
      {"four-point energies named as a viewer file", "kvx.inp", "h2co_s0.out", ", finit_final = 'kvx.vib2.xyz'",
       "finit_final 'kvx.vib2.xyz' is the file kvx.vib2.xyz that"},
      {"a link to the report", "kvx.inp", "link.out", "", "ffreq(1) 'link.out' is the file kvx.out that"},
      {"the report a link to a frequency file", "kvx.inp", "s0.out", "", "ffreq(1) 's0.out' is the file kvx.out that"},
      {"a Gaussian checkpoint file that is a link to the result file", "kvx.inp", "h2co_s0.log", "",
       "The checkpoint file of ffreq(1) 'h2co_s0.fchk' is the file kvx.cart.dat that"},
  };
  for (const Row& row : rows) {
    test_support::ScratchDir dir;
    const std::string s0 = row.s0_name;
    const std::string state2 = s0 == "h2co_s0.log" ? "h2co_cation.log" : "h2co_cation.out";
    if (s0 == "h2co_s0.log") {
      for (const char* name : {"h2co_s0.log", "h2co_cation.log", "h2co_cation.fchk"})
        kvx_test::copy_into(dir, kvx_test::gaussian_file(name), name);
      kvx_test::copy_into(dir, kvx_test::gaussian_file("h2co_s0.fchk"), "kvx.cart.dat");
      std::filesystem::create_symlink("kvx.cart.dat", dir.file("h2co_s0.fchk"));
    } else if (s0 == "link.out") {
      kvx_test::copy_into(dir, kvx_test::nwchem_file("h2co_s0.out"), "kvx.out");
      std::filesystem::create_symlink("kvx.out", dir.file("link.out"));
    } else if (s0 == "s0.out") {
      kvx_test::copy_into(dir, kvx_test::nwchem_file("h2co_s0.out"), s0);
      std::filesystem::create_symlink(s0, dir.file("kvx.out"));
    } else {
      kvx_test::copy_into(dir, kvx_test::nwchem_file("h2co_s0.out"), s0);
    }
    kvx_test::copy_into(dir, kvx_test::nwchem_file("h2co_cation.out"), "h2co_cation.out");
    for (const char* other : {"kvx.cart.nac", "kvx.vib2.xyz"}) dir.write(other, "kept\n");
    const std::string spelt = s0 == "kvx.dint.dat" ? "./" + s0 : s0;
    dir.write(row.input_name, "&kvx ffreq = '" + spelt + "', '" + state2 + "'" + row.extra + " /\n");
    const auto before = test_support::directory_snapshot(dir.path());
    const auto r = test_support::run_process(KVX_PROGRAM, {row.input_name}, dir.path());
    EXPECT_EQ(r.status, 1) << row.what << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find(std::string("Error! ") + row.message + " this run writes"), std::string::npos)
        << row.what << "\n" << r.out;
    EXPECT_EQ(test_support::directory_snapshot(dir.path()), before) << row.what;
  }
}

// kvx in a folder that others may write (sticky and writable by all, as
// /tmp, or writable by all without the sticky bit) where another user has
// put something under the name of its report before the run: a symbolic
// link to a private file, a file of their own that anyone may write (the
// user nobody's), a FIFO, a hard link to the private file. The run ends
// with status 2 and a message naming kvx.out and what stands there, before
// a byte of the report is written and without a result: the private file
// and the other user's keep their text, and the folder holds what it held.
TEST(KvxProgram, AReportNameThatIsALinkAFifoOrAnotherUsersFileInAFolderOthersMayWriteIsRefused) {
  // Every plant in a sticky folder; without the sticky bit, those that
  // only such a folder refuses.
  std::vector<std::pair<mode_t, test_support::PlantedReport>> cases;
  for (const test_support::PlantedReport& planted : test_support::planted_reports) {
    cases.emplace_back(01777, planted);
    if (std::string(planted.what) == "another user's file") cases.emplace_back(0777, planted);
  }
  cases.emplace_back(0777, test_support::planted_hard_link);
  for (const auto& [folder_mode, planted] : cases) {
    if (!test_support::can_plant(planted)) continue;
    const std::string sentence = std::string(planted.what) + (folder_mode == 0777 ? ", 0777" : ", 1777");
    test_support::ScratchDir elsewhere, dir;
    const std::string private_file = elsewhere.write("private", "private text\n");
    ::chmod(dir.path().c_str(), folder_mode);
    for (const char* name : {"kvx.inp", "h2co_s0.out", "h2co_cation.out"})
      kvx_test::copy_into(dir, std::string(KVX_EXAMPLE_DIR) + "/" + name, name);
    test_support::plant_report(planted, dir.file("kvx.out"), private_file, test_support::nobody.uid);
    const auto r = test_support::ChildProcess(KVX_PROGRAM, {"kvx.inp"}, dir.path()).wait(120);
    EXPECT_EQ(r.status, 2) << sentence << "\n" << r.out << r.err;
    EXPECT_EQ(r.err, "Error: cannot open file 'kvx.out' for writing: " + std::string(planted.refusal) + "\n")
        << sentence;
    EXPECT_EQ(test_support::read_file(private_file), "private text\n") << sentence;
    if (std::string(planted.what) == "another user's file") {
      EXPECT_EQ(dir.read("kvx.out"), test_support::their_own_text);
    }
    EXPECT_EQ(test_support::sorted_names(dir.path()),
              (std::vector<std::string>{"h2co_cation.out", "h2co_s0.out", "kvx.inp", "kvx.out"}))
        << sentence;
  }
}

// kvx started by a script that took its folder's lock through a descriptor
// of its shell and closed it for the run, "exec 9<.; flock 9; kvx kvx.inp
// 9<&-", with the flock(1) that took it ended: the lock is the run's own,
// and the run ends at once with status 0 and its results (bounded here at
// a minute, which status 124 would mean).
TEST(KvxProgram, ARunStartedUnderItsScriptsLockOfTheFolderFinishes) {
  test_support::ScratchDir dir;
  for (const char* name : {"kvx.inp", "h2co_s0.out", "h2co_cation.out"})
    kvx_test::copy_into(dir, std::string(KVX_EXAMPLE_DIR) + "/" + name, name);
  const auto r = test_support::run_process(
      "/usr/bin/timeout", {"60", "/bin/bash", "-c", R"(exec 9<.; flock 9; "$0" kvx.inp 9<&-; exit $?)", KVX_PROGRAM},
      dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(std::filesystem::exists(dir.file("kvx.cart.dat")));
}

// A result file that kvx's commit would refuse is found at the start, by
// the commit's own rule, before the run reads its frequency files (which
// are not there: a run that went on would stop at them) or writes its
// report: status 2 and the commit's message, saying that the run stops
// before its work, and the folder as it was. A directory under a result
// name, in any folder; another user's file under kvx.cart.dat in a folder
// that everyone may write with the sticky bit (1777, as /tmp), for root's
// run too. A name that no run with these keys writes (kvx.dint.dat with
// set_cart) is no hindrance: that run, with its frequency files, ends
// with status 0.
TEST(KvxProgram, AResultThatItsCommitWouldRefuseStopsTheRunBeforeItsWork) {
  struct Case {
    const char* what;
    const char* name;
    mode_t folder_mode;
    const char* refusal;
  };
  const Case cases[] = {
      {"a directory", "kvx.dint.dat", 0755, "it is a directory"},
      {"another user's file", "kvx.cart.dat", 01777, "it belongs to another user, in a folder that others may write"},
  };
  for (const Case& c : cases) {
    if (std::string(c.what) == "another user's file" && ::geteuid() != 0) continue;
    test_support::ScratchDir dir;
    ::chmod(dir.path().c_str(), c.folder_mode);
    kvx_test::copy_into(dir, std::string(KVX_EXAMPLE_DIR) + "/kvx.inp", "kvx.inp");
    if (std::string(c.what) == "a directory") {
      std::filesystem::create_directory(dir.file(c.name));
    } else {
      dir.write(c.name, test_support::their_own_text);
      ASSERT_EQ(::chown(dir.file(c.name).c_str(), test_support::nobody.uid, test_support::nobody.gid), 0);
    }
    const auto before = test_support::sorted_names(dir.path());
    const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
    EXPECT_EQ(r.status, 2) << c.what << "\n" << r.out << r.err;
    EXPECT_EQ(r.err, "Error: cannot write file '" + std::string(c.name) + "': " + c.refusal +
                         "; this run stops here, before its work (remove or rename it, or run in a folder of your "
                         "own)\n")
        << c.what;
    EXPECT_EQ(test_support::sorted_names(dir.path()), before) << c.what;
  }
  test_support::ScratchDir dir;
  for (const char* name : {"h2co_s0.out", "h2co_cation.out"})
    kvx_test::copy_into(dir, std::string(KVX_EXAMPLE_DIR) + "/" + name, name);
  dir.write("kvx.inp", "&kvx ffreq = 'h2co_s0.out', 'h2co_cation.out', set_cart = .true. /\n");
  std::filesystem::create_directory(dir.file("kvx.dint.dat"));
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir.file("kvx.cart.dat")));
}

// Two members of a group (users 2000 and 2001 of group 3000) share a
// folder (2775, no sticky bit): the second member's kvx, where the first
// member's results stand (kvx.cart.dat, kvx.dint.dat and the rest; the
// first member's report is gone), puts its own in their places with
// status 0, as the folder lets every member rename any name there.
TEST(KvxProgram, AGroupMemberReplacesAnotherMembersResultsInTheirSharedFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root acts as two members of a group";
  const test_support::OtherUser first = {2000, 3000}, second = {2001, 3000};
  test_support::ScratchDir top;
  ::chmod(top.path().c_str(), 0755);
  // (The program is copied where the other users reach it.)
  const std::string program = top.file("kvx"), shared = top.file("shared");
  std::filesystem::copy_file(KVX_PROGRAM, program);
  std::filesystem::create_directory(shared);
  for (const char* name : {"kvx.inp", "h2co_s0.out", "h2co_cation.out"}) {
    std::filesystem::copy_file(std::string(KVX_EXAMPLE_DIR) + "/" + name, shared + "/" + name);
    ::chmod((shared + "/" + name).c_str(), 0644);
  }
  ASSERT_EQ(::chown(shared.c_str(), first.uid, first.gid), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 02775), 0);
  const auto owner_of = [&](const char* name) {
    struct stat st {};
    return ::lstat((shared + "/" + name).c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
  };
  const auto r1 = test_support::run_process(first, program, {"kvx.inp"}, shared);
  ASSERT_EQ(r1.status, 0) << r1.out << r1.err;
  ASSERT_EQ(owner_of("kvx.cart.dat"), first.uid);
  std::filesystem::remove(shared + "/kvx.out");
  const std::string earlier = test_support::read_file(shared + "/kvx.cart.dat");
  const auto r2 = test_support::run_process(second, program, {"kvx.inp"}, shared);
  EXPECT_EQ(r2.status, 0) << r2.out << r2.err;
  EXPECT_EQ(r2.err, "");
  for (const char* name : {"kvx.cart.dat", "kvx.cart.abs", "kvx.dint.dat", "kvx.vib1.xyz"})
    EXPECT_EQ(owner_of(name), second.uid) << name;
  EXPECT_EQ(test_support::read_file(shared + "/kvx.cart.dat"), earlier);
  EXPECT_EQ(test_support::hidden_names(shared), std::vector<std::string>{});
}

// select_state 1 hands state 1's force constants to state 2, which then
// works from them with its own masses and geometry: its vibrations become
// those of the neutral molecule (NWChem's, up to the projection at the
// cation's geometry), in every run. The isotope step, which rebuilds the
// mass-weighted Hessian from the force constants, changes nothing when its
// mass lists keep their defaults, with or without the key.
TEST(KvxProgram, SelectStateHandsOverTheForceConstantsWithOrWithoutIsotopes) {
  const auto run = [](const std::string& keys) {
    test_support::ScratchDir dir;
    for (const char* name : {"h2co_s0.out", "h2co_cation.out"})
      kvx_test::copy_into(dir, kvx_test::nwchem_file(name), name);
    dir.write("kvx.inp", "&kvx ffreq = 'h2co_s0.out', 'h2co_cation.out'" + keys + " /\n");
    const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
    EXPECT_EQ(r.status, 0) << keys << "\n" << r.out << r.err;
    return std::pair(dir.read("kvx.out"), dir.read("kvx.cart.dat"));
  };
  const auto [plain_report, plain] = run("");
  const auto [isotope_report, isotope] = run(", if_isotope = .true.");
  const auto [selected_report, selected] = run(", select_state = 1");
  const auto [both_report, both] = run(", select_state = 1, if_isotope = .true.");
  EXPECT_EQ(isotope, plain);
  EXPECT_EQ(both, selected);
  EXPECT_EQ(both_report, selected_report);
  expect_vibrations(frequency_block(plain_report, "Projected freq", 2), kvx_test::d0_projected, 0.05, "cation");
  expect_vibrations(frequency_block(selected_report, "Projected freq", 2), kvx_test::s0_projected, 0.5,
                    "cation with the neutral's force constants");
  // State 1 is left as it was.
  EXPECT_EQ(frequency_block(selected_report, "Projected freq", 1),
            frequency_block(plain_report, "Projected freq", 1));
}

}  // namespace

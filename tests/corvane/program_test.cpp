// The program corvane as a user runs it, alone and under the MPI launcher,
// each run in its own directory: the same run on any number of ranks and
// with any block size, the rate and lifetime of a single line worked out by
// hand, the test run, the stop without selected modes, the error count and
// the timing lines.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "build_kind.hpp"
#include "corvane_fixtures.hpp"
#include "exit_status.hpp"
#include "diatomic_pair.hpp"
#include "fuse_folder.hpp"
#include "planted_report.hpp"
#include "processes.hpp"

namespace program_test {
namespace {

using corvane_test::ModeRow;

// The log from its "Begin Time" line on: what a run computes, without the
// echo of its input.
std::string log_after_echo(const std::string& log) { return log.substr(log.find("  Begin Time")); }

double value_after(const std::string& log, const std::string& label) {
  const std::size_t at = log.find(label);
  if (at == std::string::npos) return std::nan("");
  return std::stod(log.substr(at + label.size()));
}

// A real as an E field writes it: a three-digit exponent drops its "E"
// ("9.613677508-109").
double fortran_real(std::string field) {
  const std::size_t sign = field.find_last_of("+-");
  if (field.find('E') == std::string::npos && sign != std::string::npos && sign > field.find_first_not_of(" -"))
    field.insert(sign, "E");
  return std::stod(field);
}

// Standard output of a run that goes on to its enumeration: the size of its
// work alone (product states, the bytes of each result file, their sum and
// the free space, the memory of its parts, their sum and the memory
// available), and, where the files come to more than 2 GB, what a run
// without test would write.
void expect_only_the_work_report(const std::string& out, const std::string& note = "") {
  const auto lines = corvane_test::lines_of(out);
  ASSERT_EQ(lines.size(), note.empty() ? 18u : 19u) << out;
  if (!note.empty()) {
    EXPECT_EQ(lines[18], note);
  }
  EXPECT_EQ(lines[0].rfind("  Product states of emission        :", 0), 0u) << out;
  EXPECT_EQ(lines[1].rfind("  Product states of absorption      :", 0), 0u) << out;
  EXPECT_EQ(lines[2], "  Bytes of the result files of the run:");
  for (std::size_t i = 3; i < 8; ++i) EXPECT_EQ(lines[i].rfind("    spec.sums.", 0), 0u) << out;
  EXPECT_EQ(lines[8].rfind("  All result files                  :", 0), 0u) << out;
  EXPECT_EQ(lines[9].rfind("  Bytes free in the output folder   :", 0), 0u) << out;
  EXPECT_EQ(lines[10].rfind("  Bytes of memory of the run on this node (", 0), 0u) << out;
  const char* const parts[] = {"program and libraries", "spectrum grids", "broadening kernel", "Franck-Condon tables",
                               "product-state blocks"};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(lines[11 + i].rfind(std::string("    ") + parts[i], 0), 0u) << out;
  EXPECT_EQ(lines[16].rfind("  All memory                        :", 0), 0u) << out;
  EXPECT_EQ(lines[17].rfind("  Bytes of memory available         :", 0), 0u) << out;
}

// The log without the lines of the work report that state the machine (the
// free disk space and the memory available, which other processes change)
// and the memory of the run, which grows with its ranks' blocks.
std::string without_machine_lines(const std::string& log) {
  return std::regex_replace(log,
                            std::regex("  Bytes free in the output folder .*\n|  Bytes of memory.*\n|    (program and "
                                       "libraries|spectrum grids|broadening kernel|Franck-Condon tables|"
                                       "product-state blocks) .*\n|"
                                       "  All memory .*\n"),
                            "");
}

// The sizes the work report states for the files names are those of the
// files in dir.
void expect_stated_sizes(const std::string& report, const test_support::ScratchDir& dir,
                         const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const std::string label = "    " + name;
    EXPECT_EQ(value_after(report, label + std::string(36 - label.size(), ' ') + ":"),
              static_cast<double>(std::filesystem::file_size(dir.file(name))))
        << name;
  }
}

struct Job {
  test_support::ScratchDir dir;
  test_support::ProcessResult result;
  std::string log;
  Job(const std::string& result_file, const std::vector<std::string>& keys, int ranks) {
    dir.write("kvx.cart.dat", result_file);
    std::vector<std::string> lines = {"dsfile = kvx.cart.dat"};
    lines.insert(lines.end(), keys.begin(), keys.end());
    dir.write("corvane.inp", corvane_test::input_block(lines));
    result = corvane_test::run_corvane(dir, "corvane.inp", ranks, 300);
    if (corvane_test::exists(dir, "log")) log = dir.read("log");
  }
};

std::string formaldehyde() { return corvane_test::read_file(std::string(CORVANE_DATA) + "/h2co.kvx.cart.dat"); }

// The files a run writes besides its log.
const char* const spectrum_files[] = {"spec.sums.emi.dirac.dat", "spec.sums.emi.dat", "spec.sums.abs.dirac.dat",
                                      "spec.sums.abs.dat", "spec.sums.spec.dat"};

TEST(CorvaneProgram, AnyNumberOfRanksAndAnyBlockSizeGiveTheSameRun) {
  if (test_support::sanitized_build)
    GTEST_SKIP() << "runs compared across ranks in the optimised build; under the sanitizers the example runs on "
                    "three ranks with every block size";
  std::string reference;
  std::vector<std::string> reference_files;
  for (int ranks : {1, 2, 4})
    for (const char* blocksize : {"1", "7", "10000"}) {
      const Job job(formaldehyde(), {"maxvib = 3", "ead = 3.5 eV", std::string("blocksize = ") + blocksize}, ranks);
      ASSERT_TRUE(test_support::exited_with(job.result, 0)) << ranks << " ranks, blocksize " << blocksize;
      expect_only_the_work_report(job.result.out);
      // The rate is summed in chunks of states that the states alone fix:
      // its every digit, the lifetime's too, is the same on any ranks.
      const std::string run = without_machine_lines(log_after_echo(job.log));
      ASSERT_GT(value_after(run, "  Lifetime      is: "), 0.0) << run;
      std::vector<std::string> files;
      for (const char* name : spectrum_files) files.push_back(job.dir.read(name));
      if (reference.empty()) {
        reference = run;
        reference_files = files;
        continue;
      }
      EXPECT_EQ(run, reference) << ranks << " ranks, blocksize " << blocksize;
      for (std::size_t f = 0; f < files.size(); ++f)
        EXPECT_TRUE(files[f] == reference_files[f]) << spectrum_files[f] << ": " << ranks << " ranks, blocksize " << blocksize;
    }
}

// On a FUSE file system (bindfs) no rank but 0 opens the stick files, whose
// numbers there do not tell another process which file it opened: the rows
// travel to rank 0, as between nodes, and the files are those of a run on a
// plain folder, byte for byte.
TEST(CorvaneProgram, OnAFuseFileSystemThreeRanksMakeTheFilesOfAPlainFolder) {
  const test_support::FuseFolder fuse;
  if (!fuse.mounted()) GTEST_SKIP() << "no FUSE mount here (bindfs, /dev/fuse)";
  const std::vector<std::string> keys = {"maxvib = 3", "ead = 3.5 eV", "blocksize = 7"};
  const Job plain(formaldehyde(), keys, 1);
  ASSERT_TRUE(test_support::exited_with(plain.result, 0));
  for (const std::string& name : {std::string("kvx.cart.dat"), std::string("corvane.inp")})
    std::filesystem::copy_file(plain.dir.file(name), fuse.path() + "/" + name);
  corvane_test::set_mpi_environment();
  const auto r = test_support::run_process(
      "/usr/bin/timeout", {"-k", "10", "300", MPIEXEC, "--oversubscribe", "-n", "3", CORVANE_PROGRAM, "corvane.inp"},
      fuse.path());
  ASSERT_TRUE(test_support::exited_with(r, 0));
  for (const char* name : spectrum_files)
    EXPECT_TRUE(test_support::read_file(fuse.path() + "/" + name) == plain.dir.read(name)) << name;
}

// The example's five files, as the program wrote them before its rows were
// formatted by the ranks (one rank, the default blocksize): their SHA-256
// digests. One case per number of ranks, each with every blocksize; under the
// sanitizers three ranks, which split the rows unevenly, stand for them all.
class CorvaneExampleOnRanks : public testing::TestWithParam<int> {};

TEST_P(CorvaneExampleOnRanks, WritesTheReferenceFilesWithAnyBlockSize) {
  const std::pair<const char*, const char*> reference[] = {
      {"spec.sums.emi.dirac.dat", "8bee9a9149143c606b32d548b5faf065dfc8cbe666bf6808eb6ec49f16be85d5"},
      {"spec.sums.emi.dat", "468df5e33da1abe4088465f4e165ad917353c81783d05cfbc6275f0c9098b6bb"},
      {"spec.sums.abs.dirac.dat", "cb124785b2542036f1d86136dc73d73a11fb2f4b147948106f270f8590889fc1"},
      {"spec.sums.abs.dat", "a46e663b4a16cbc733a4f369be6cbd7ab4b7ba277c4c9fc08d753f6a3dba40b0"},
      {"spec.sums.spec.dat", "af3082d768045b28727a2041531702ab7cff4ee3b92d55aaaffe6d3ae95a68b3"}};
  const int ranks = GetParam();
  if (test_support::sanitized_build && ranks != 3) GTEST_SKIP() << "three ranks stand for any number here";
  for (const char* blocksize : {"", "1", "7", "997"}) {
    // The example's keys (examples/h2co_nwchem/corvane.inp).
    std::vector<std::string> keys = {"ead = 0.393858470698", "maxvib = 6", "fwhm = 100 cm-1"};
    if (*blocksize != '\0') keys.push_back(std::string("blocksize = ") + blocksize);
    const Job job(formaldehyde(), keys, ranks);
    const std::string where = std::to_string(ranks) + " ranks, blocksize " + (*blocksize ? blocksize : "default");
    ASSERT_TRUE(test_support::exited_with(job.result, 0)) << where;
    // One digest line per file, in the order named.
    std::vector<std::string> names;
    for (const auto& [name, digest] : reference) names.push_back(name);
    const auto sums = test_support::run_process("/usr/bin/sha256sum", names, job.dir.path());
    ASSERT_TRUE(test_support::exited_with(sums, 0));
    const auto lines = corvane_test::lines_of(sums.out);
    ASSERT_EQ(lines.size(), names.size()) << sums.out;
    for (std::size_t f = 0; f < names.size(); ++f)
      EXPECT_EQ(lines[f].substr(0, 64), reference[f].second) << names[f] << ": " << where;
  }
}

INSTANTIATE_TEST_SUITE_P(OneToFourRanks, CorvaneExampleOnRanks, testing::Values(1, 2, 3, 4));

// Formaldehyde S0 to S1 with maxvib 4 (its data README): one block covers
// each transition type on any number of ranks with the default blocksize,
// so the rate was once summed over each rank's share and its last digit
// followed the ranks. On 1, 2 and 3 ranks, and with blocksizes whose blocks
// (2991 and 5000 of the 5625 emission states) end inside the rate's chunks
// of 10000 states, the log and every file are the same, and the lifetime is
// the one rank's 337.81938548409 ns.
TEST(CorvaneProgram, TheLifetimeOfFormaldehydeToItsLastDigitOnOneTwoAndThreeRanks) {
  if (test_support::sanitized_build)
    GTEST_SKIP() << "runs compared across ranks in the optimised build; under the sanitizers the example runs on "
                    "three ranks with blocks that end inside the rate's chunks";
  const std::string data = std::string(CORVANE_DATA) + "/rank_digit/";
  std::string reference;
  std::vector<std::string> reference_files;
  const std::pair<int, const char*> runs[] = {{1, ""}, {2, ""}, {3, ""}, {3, "blocksize = 997"}, {2, "blocksize = 2500"}};
  for (const auto& [ranks, blocksize] : runs) {
    const std::string where = std::to_string(ranks) + " ranks " + blocksize;
    test_support::ScratchDir dir;
    dir.write("kvx.cart.dat", corvane_test::read_file(data + "kvx.cart.dat"));
    std::string input = corvane_test::read_file(data + "corvane.inp");
    if (*blocksize != '\0') input.insert(input.rfind("/"), std::string("  ") + blocksize + "\n");
    dir.write("corvane.inp", input);
    const auto result = corvane_test::run_corvane(dir, "corvane.inp", ranks, 300);
    ASSERT_TRUE(test_support::exited_with(result, 0)) << where;
    const std::string log = dir.read("log");
    EXPECT_NE(log.find("\n  Lifetime      is:      337.81938548409 ns\n"), std::string::npos) << where << "\n" << log;
    // The echo of the input at the head of the log names the blocksize.
    const std::string run = without_machine_lines(log_after_echo(log));
    std::vector<std::string> files;
    for (const char* name : spectrum_files) files.push_back(dir.read(name));
    if (reference.empty()) {
      reference = run;
      reference_files = files;
      continue;
    }
    EXPECT_EQ(run, reference) << where;
    for (std::size_t f = 0; f < files.size(); ++f)
      EXPECT_TRUE(files[f] == reference_files[f]) << spectrum_files[f] << ": " << where;
  }
}

TEST(CorvaneProgram, TheRateAndLifetimeOfASingleLine) {
  // No displacement and one level per mode: the only transition is the 0-0
  // line at e00 = ead = 3 eV with F = 1, so k = e00^3 4/(3 c^3) mu^2 with
  // mu = 1 debye: 1.07482520e-10 atomic units, 4.4435e9 s-1, 225.049 ns.
  const Job job(corvane_test::result_file(4, std::vector<ModeRow>(6)), {"ead = 3 eV", "dipole_emi = 1 debye"}, 2);
  ASSERT_TRUE(test_support::exited_with(job.result, 0));
  EXPECT_NE(job.log.find("  Emission rate is:        0.1074825E-09 au\n"), std::string::npos) << job.log;
  EXPECT_NEAR(value_after(job.log, "  Emission rate is: ") , 1.07482520e-10, 1e-16);
  EXPECT_NEAR(value_after(job.log, "  Lifetime      is: "), 225.049, 1e-3);
}

// A grid step or width that leaves the spectrum no resolved point is
// refused after the Franck-Condon tables, before any product state, naming
// the key and its value in cm-1. The single 0-0 line at 3 eV (24196.62 cm-1)
// has a grid of twice the 1000 cm-1 margin, 2000 cm-1, and nint(2000 / dw)
// points, while the Gaussian's standard deviation sigma is at most 100 cm-1:
// dw above 1333.3 cm-1 leaves fewer than 2. A wider Gaussian widens the grid
// to ten sigma on each side (below the line no further than half a step
// above zero energy), so the band stays whole: fwhm 4010 cm-1 (sigma
// 1702.89 cm-1) gives 2 x 17028.90 cm-1, 3406 points. Only a width whose
// half reaches from the line past zero energy (fwhm 48393.25 cm-1, degauss
// 20550.72 cm-1) is refused. Values without a unit are in hartree: fwhm =
// 50 is 1.0974e7 cm-1, dw = 10 is 2.1947e6 cm-1 and degauss = 0.1 is
// 21947 cm-1; they are warned of as well.
TEST(CorvaneProgram, AGridStepOrWidthThatLeavesTheSpectrumNoResolvedPointIsRefusedBeforeTheWork) {
  const struct Case {
    std::vector<std::string> keys;
    int status;
    std::vector<std::string> printed;
    long rows;  // the grid points of an accepted run
  } cases[] = {
      {{"fwhm = 50"}, 1, {"  WARNING : fwhm = 50 has no unit, so it is taken in hartree",
                          "  ERROR : fwhm = 1.0974E+07 cm-1 leaves the emission spectrum no resolved point",
                          "  the lines lie from 2.4197E+04 to 2.4197E+04 cm-1,",
                          "  Give fwhm below 4.8393E+04 cm-1"}, 0},
      {{"dw = 10"}, 1, {"  WARNING : dw = 10 has no unit, so it is taken in hartree",
                        "  ERROR : dw = 2.1947E+06 cm-1 leaves the emission spectrum 0 grid points: its grid spans "
                        "2.0000E+03 cm-1 (the lines from 2.4197E+04 to 2.4197E+04 cm-1 and 1000 cm-1 on each side)",
                        "  Give dw at most 1.3333E+03 cm-1"}, 0},
      {{"degauss = 0.1"}, 1, {"  ERROR : degauss = 2.1947E+04 cm-1 leaves the emission spectrum no resolved point",
                              "  Give degauss below 2.0551E+04 cm-1 (0 takes fwhm / 2.35482)"}, 0},
      {{"dw = 1334 cm-1"}, 1, {"  ERROR : dw = 1.3340E+03 cm-1 leaves the emission spectrum 1 grid point: "}, 0},
      {{"fwhm = 48400 cm-1"}, 1, {"  ERROR : fwhm = 4.8400E+04 cm-1 leaves the emission spectrum no resolved point"}, 0},
      // The wide grid of a wide band in steps of 25000 cm-1: 1 point. Below
      // the line it stops half a step above zero energy, 24196.62 - 12500.
      {{"fwhm = 4010 cm-1", "dw = 25000 cm-1"}, 1,
       {"  ERROR : dw = 2.5000E+04 cm-1 leaves the emission spectrum 1 grid point: its grid spans 2.8726E+04 cm-1 "
        "(the lines from 2.4197E+04 to 2.4197E+04 cm-1 and 1.1697E+04 cm-1 below and 1.7029E+04 cm-1 above)"}, 0},
      {{"dw = 1333 cm-1"}, 0, {}, 2},
      {{"fwhm = 3990 cm-1"}, 0, {}, 3389},
      {{"fwhm = 4010 cm-1"}, 0, {}, 3406},
      {{"degauss = 0.01"}, 0, {}, 4389},
      // Ten sigma, 203837 cm-1, above the line; below it the grid stops at
      // 5 cm-1: 24191.62 + 203837.23 cm-1.
      {{"fwhm = 48000 cm-1"}, 0, {}, 22803},
      // A test run is refused as well: it stops before the same work.
      {{"dw = 10", "test = .true."}, 1, {"  ERROR : dw = 2.1947E+06 cm-1"}, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> keys = {"ead = 3 eV"};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    const Job job(corvane_test::result_file(4, std::vector<ModeRow>(6)), keys, 2);
    SCOPED_TRACE(c.keys.front());
    EXPECT_TRUE(test_support::exited_with(job.result, c.status)) << job.result.out;
    for (const std::string& p : c.printed) EXPECT_NE(job.result.out.find(p), std::string::npos) << p << "\n" << job.result.out;
    for (const std::string& p : c.printed)
      if (p.find("ERROR") != std::string::npos) {
        EXPECT_NE(job.log.find(p), std::string::npos) << p;
      }
    if (c.status == 1) {
      EXPECT_EQ(job.log.find("Emission rate"), std::string::npos);
      for (const char* name : spectrum_files) EXPECT_FALSE(corvane_test::exists(job.dir, name)) << name;
      continue;
    }
    const std::string spectrum = job.dir.read("spec.sums.spec.dat");
    const auto rows = std::count(spectrum.begin(), spectrum.end(), '\n') - 1;
    EXPECT_EQ(rows, c.rows);
  }
}

// A mode of 500 cm-1 in both states displaced by D = 105.59 (Huang-Rhys
// factor 12.6999, the inter-ring torsion of biphenyl): with maxvib 4 its
// levels hold the Poisson sum exp(-S) (1 + S + S^2/2 + S^3/6 + S^4/24) =
// 0.46 % of its weight in emission and in absorption, and 99 % is reached
// from level 22 on (0.9889 at 21, 0.9941 at 22). The run says so on the screen
// and in the log, under the Franck-Condon tables, whichever sign the file
// gives state 2's displacement, and goes on; with maxvib 22 it says nothing.
TEST(CorvaneProgram, AModeCutShortByMaxvibIsNamedWithTheShareItKeepsAndTheMaxvibThatKeepsItsWeight) {
  std::vector<ModeRow> modes(6);
  modes[0] = {500.0, 105.59, 500.0, -105.59};
  const std::string warning =
      "  WARNING : levels 0 to maxvib = 4 of mode 1 of the result file (selected mode 1, Huang-Rhys factors 12.70 and "
      "12.70) hold 0.46 % of its emission and 0.46 % of its absorption Franck-Condon weight; maxvib = 22 would keep "
      "99.00 % of both.\n";
  const Job cut(corvane_test::result_file(4, modes), {"ead = 3 eV", "maxvib = 4"}, 0);
  ASSERT_TRUE(test_support::exited_with(cut.result, 0));
  EXPECT_NE(cut.result.out.find(warning), std::string::npos) << cut.result.out;
  EXPECT_NE(cut.result.out.find("The Franck-Condon-percent tables give each level against the strongest level kept"),
            std::string::npos);
  const std::size_t in_log = cut.log.find(warning);
  ASSERT_NE(in_log, std::string::npos) << cut.log;
  EXPECT_GT(in_log, cut.log.rfind("Franck-Condon-percent ( |FC")) << "under the tables";
  EXPECT_NE(cut.log.find("Lifetime"), std::string::npos);

  const Job whole(corvane_test::result_file(4, modes), {"ead = 3 eV", "maxvib = 22", "fc_eps_emi = 1e-4",
                                                        "fc_eps_abs = 1e-4"}, 0);
  ASSERT_TRUE(test_support::exited_with(whole.result, 0));
  EXPECT_EQ(whole.result.out.find("WARNING"), std::string::npos) << whole.result.out;
  EXPECT_EQ(whole.log.find("WARNING"), std::string::npos);
}

// The broadening takes a line's Gaussian at whole grid steps of its
// distance, so a step above half the full width at half maximum leaves a
// line its two enclosing points at full height: warned of, naming the width
// and the step, on the screen and in the log; the run goes on. A step of
// half the width (the Gaussian one step out at half its peak) or less draws
// nothing.
TEST(CorvaneProgram, AWidthTheGridCannotResolveIsWarnedOfNamingTheWidthAndTheStep) {
  const struct Case {
    std::vector<std::string> keys;
    std::string said;  // empty: no warning
  } cases[] = {
      {{"fwhm = 1 cm-1"},
       "  WARNING : fwhm = 1.0000E+00 cm-1 is narrower than two grid steps of dw = 1.0000E+01 cm-1: one step from a "
       "line its Gaussian has fallen below half its height"},
      {{"fwhm = 1 cm-1"}, "  Give dw at most 5.0000E-01 cm-1, half the full width (a tenth of it, 1.0000E-01 cm-1, "
                          "draws a smooth band), or a wider fwhm."},
      {{"degauss = 2 cm-1"},
       "  WARNING : degauss = 2.0000E+00 cm-1 (a full width at half maximum of 4.7096E+00 cm-1) is narrower than two "
       "grid steps of dw = 1.0000E+01 cm-1"},
      {{"fwhm = 100 cm-1", "dw = 51 cm-1"}, "fwhm = 1.0000E+02 cm-1 is narrower than two grid steps of dw = 5.1000E+01"},
      {{"fwhm = 19 cm-1"}, "fwhm = 1.9000E+01 cm-1 is narrower than two grid steps"},
      {{"fwhm = 20 cm-1"}, ""},
      {{"fwhm = 100 cm-1", "dw = 50 cm-1"}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> keys = {"ead = 3 eV"};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    SCOPED_TRACE(c.keys.empty() ? "the defaults" : c.keys.front());
    const Job job(corvane_test::result_file(4, std::vector<ModeRow>(6)), keys, 0);
    ASSERT_TRUE(test_support::exited_with(job.result, 0));
    if (c.said.empty()) {
      EXPECT_EQ(job.result.out.find("WARNING"), std::string::npos) << job.result.out;
      EXPECT_EQ(job.log.find("WARNING"), std::string::npos);
      continue;
    }
    EXPECT_NE(job.result.out.find(c.said), std::string::npos) << job.result.out;
    EXPECT_NE(job.log.find(c.said), std::string::npos);
  }
}

// Thirty-three displaced modes with maxvib 3 and the emission and absorption
// thresholds at 0.1, the internal-conversion one at its default 0: 31 modes
// of Huang-Rhys factor 0.05 keep level 0 alone (scaled factors 1, 0.05,
// 0.00125, ...) and two of factor 1 all four levels (1, 1, 0.5, 0.167), so
// emission and absorption have 4 x 4 = 16 product states each, while
// internal conversion keeps every level of every mode, 4^33 states, which
// no step enumerates: the run goes through. With the emission threshold at
// its default 0 the emission count is 4^33 too, and that run stops naming
// it before anything is written.
TEST(CorvaneProgram, AnInternalConversionCountBeyondSixtyFourBitsDoesNotStopARunThatNeverWalksIt) {
  constexpr double cm = 219474.6307;
  const auto displaced = [&](double w, double S) {
    ModeRow m;
    m.freq1 = m.freq2 = w;
    m.d1 = std::sqrt(2 * S / (w / cm));
    m.d2 = -m.d1;
    return m;
  };
  std::vector<ModeRow> modes(31, displaced(1000, 0.05));
  modes.push_back(displaced(800, 1.0));
  modes.push_back(displaced(1200, 1.0));
  const std::string file = corvane_test::result_file(13, modes);

  const Job job(file, {"ead = 3 eV", "maxvib = 3", "fc_eps_emi = 0.1", "fc_eps_abs = 0.1"}, 2);
  ASSERT_TRUE(test_support::exited_with(job.result, 0));
  EXPECT_NE(job.log.find("  Product states of emission        :                  16\n"
                         "  Product states of absorption      :                  16\n"),
            std::string::npos)
      << job.log;
  for (const char* name : spectrum_files) EXPECT_TRUE(corvane_test::exists(job.dir, name)) << name;
  // The stick file: its header, a blank line and the 16 rows.
  EXPECT_EQ(corvane_test::lines_of(job.dir.read("spec.sums.emi.dirac.dat")).size(), 18u);

  const Job emission(file, {"ead = 3 eV", "maxvib = 3", "fc_eps_abs = 0.1"}, 2);
  EXPECT_TRUE(test_support::exited_with(emission.result, 1));
  EXPECT_NE(emission.result.out.find("the number of product states of emission exceeds 9223372036854775807 with "
                                     "the kept levels of modes 1 to 32 of 33"),
            std::string::npos)
      << emission.result.out;
  EXPECT_NE(emission.result.out.find("Lower maxvib (now 3) or raise fc_eps_emi."), std::string::npos)
      << emission.result.out;
  for (const char* name : spectrum_files) EXPECT_FALSE(corvane_test::exists(emission.dir, name)) << name;
}

// A result file whose Duschinsky matrices make it large (64 MB after a mode
// table of a few kilobytes, as the matrices of a big molecule do): the run
// reads the head of the file alone, and the memory it states bounds the peak
// its process reaches, which stays far below the file's size.
TEST(CorvaneProgram, TheStatedMemoryBoundsThePeakOfARunOnALargeResultFile) {
  if (test_support::sanitized_build)
    GTEST_SKIP() << "the sanitizers' own memory (shadow, freed blocks held back) is no part of the run's figure";
  if (!std::filesystem::exists("/usr/bin/time")) GTEST_SKIP() << "no /usr/bin/time to measure the peak";
  const double cm = 219474.6307;
  std::vector<ModeRow> modes(6);
  for (std::size_t k = 0; k < modes.size(); ++k) {
    modes[k].freq1 = modes[k].freq2 = 800.0 + 150.0 * static_cast<double>(k);
    modes[k].d1 = std::sqrt(2 * 0.5 / (modes[k].freq1 / cm));
    modes[k].d2 = -modes[k].d1;
  }
  std::string file = corvane_test::result_file(4, modes);
  const std::size_t head = file.size();
  file += "BEGIN_DUSH_1     Delta DUSH =   -0.00 %\n";
  const std::string row = "    7    7" + std::string(12, ' ') + "0.99999999" + std::string(96, ' ') + "\n";
  while (file.size() < head + (std::size_t{64} << 20)) file += row;
  file += "END_DUSH_1\n";
  test_support::ScratchDir dir;
  dir.write("kvx.cart.dat", file);
  file.clear();
  file.shrink_to_fit();
  dir.write("corvane.inp", corvane_test::input_block({"dsfile = kvx.cart.dat", "ead = 3 eV", "maxvib = 3"}));
  corvane_test::set_mpi_environment();
  const auto r = test_support::run_process("/usr/bin/time", {"-f", "peak %M kB", CORVANE_PROGRAM, "corvane.inp"},
                                           dir.path());
  ASSERT_TRUE(test_support::exited_with(r, 0));
  const double stated = value_after(r.out, "  All memory                        :");
  const double peak = value_after(r.err, "peak ") * 1024;
  ASSERT_GT(stated, 0.0) << r.out;
  ASSERT_GT(peak, 0.0) << r.err;
  EXPECT_GE(stated, peak);
  EXPECT_LT(peak, 32e6) << "the run held the file, not its head";
}

// A diatomic (carbon monoxide, test_support's hand-made pair) through kvx
// and then corvane on two ranks: its one vibration, row 6 of the result
// file, is read, selected and enumerated like any other mode.
TEST(CorvaneProgram, ADiatomicsOneVibrationGivesItsSpectrum) {
  test_support::ScratchDir analysis;
  analysis.write("co_1.hess", test_support::co_state1_file());
  analysis.write("co_2.hess", test_support::co_state2_file());
  analysis.write("kvx.inp", "&kvx ffreq = 'co_1.hess', 'co_2.hess', set_cart = .true. /\n");
  const auto kvx = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, analysis.path());
  ASSERT_TRUE(test_support::exited_with(kvx, 0));
  const Job job(analysis.read("kvx.cart.dat"), {"ead = 3 eV", "maxvib = 8"}, 2);
  ASSERT_TRUE(test_support::exited_with(job.result, 0));
  EXPECT_NE(job.log.find("  Original nmode is:       1\n  Selected nmode is:       1\n"), std::string::npos)
      << job.log;
  EXPECT_NE(job.log.find("           1         1    6    6  2150.57"), std::string::npos) << job.log;
  for (const char* name : spectrum_files) EXPECT_TRUE(corvane_test::exists(job.dir, name)) << name;
}

// A word of the log that begins as a number does (a digit, or a sign or a
// point before a digit) is not two numbers joined, as a value that fills its
// column makes it ("-691.14502654.4089": two points, or a sign after a
// digit), and no word holds the asterisks of a value too wide for it.
bool reads_as_one_number(const std::string& word) {
  if (word.find('*') != std::string::npos) return false;
  const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  const bool number = digit(word[0]) || ((word[0] == '-' || word[0] == '+' || word[0] == '.') && word.size() > 1 &&
                                          (digit(word[1]) || word[1] == '.'));
  if (!number) return true;
  if (std::count(word.begin(), word.end(), '.') > 1) return false;
  for (std::size_t k = 1; k + 1 < word.size(); ++k)
    if ((word[k] == '-' || word[k] == '+') && digit(word[k - 1])) return false;
  return true;
}

// N2O straight against its bent anion (NWChem 7.0.2,
// tests/data/qc/linear_copies_nwchem) through kvx and corvane: the straight
// state's zero-point energy counts its bend component on the rigid row of
// the pair (row 6, or row 5 with sort_mode 1 and the straight state second),
// so ZeroG and ZeroE are half the sums of each state's own frequencies,
// 2540.11 cm-1 (624.77 x 2, 1391.51, 2439.18) and 1763.93, as kvx's ZPE1
// and ZPE2 say, and the 0-0 position is ead plus their difference. Every
// number of the log is a word of its own.
TEST(CorvaneProgram, AStraightStatesZeroPointEnergyCountsItsBendOnTheRigidRow) {
  const std::string folder = std::string(KVX_QC_DATA) + "/linear_copies_nwchem/";
  const struct {
    const char* state1;
    const char* state2;
    const char* keys;
    const char* zero_g;
    const char* zero_e;
  } cases[] = {
      {"n2o_s0.out", "n2o_an.out", "", "2540.11", "1763.93"},
      {"n2o_an.out", "n2o_s0.out", "  sort_mode = 1\n", "1763.93", "2540.11"},
      {"n2o_s0_off1e-7.out", "n2o_an.out", "", "2540.11", "1763.93"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.state1) + " + " + c.state2 + " " + c.keys);
    test_support::ScratchDir analysis;
    analysis.write("a.out", corvane_test::read_file(folder + c.state1));
    analysis.write("b.out", corvane_test::read_file(folder + c.state2));
    analysis.write("kvx.inp", std::string("&kvx\n  ffreq = 'a.out', 'b.out'\n  set_cart = .true.\n") + c.keys + "/\n");
    const auto kvx = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, analysis.path());
    ASSERT_TRUE(test_support::exited_with(kvx, 0));
    const Job job(analysis.read("kvx.cart.dat"), {"ead = 3 eV", "maxvib = 3"}, 0);
    ASSERT_TRUE(test_support::exited_with(job.result, 0));
    const std::string zero_e = "  Excited state zero point energy ZeroE is   " + std::string(c.zero_e) + " cm-1";
    const std::string zero_g = "  Ground  state zero point energy ZeroG is   " + std::string(c.zero_g) + " cm-1";
    EXPECT_NE(job.log.find(zero_e), std::string::npos) << job.log;
    EXPECT_NE(job.log.find(zero_g), std::string::npos) << job.log;
    // 3 eV = 24196.62 cm-1, plus ZeroE - ZeroG.
    const double e00 = 24196.6231 + std::stod(c.zero_e) - std::stod(c.zero_g);
    EXPECT_NEAR(value_after(job.log, "  Frequency(0-0)                        is"), e00, 0.011) << job.log;
    for (const std::string& line : corvane_test::lines_of(job.log)) {
      std::istringstream in(line);
      for (std::string word; in >> word;) EXPECT_TRUE(reads_as_one_number(word)) << "'" << word << "' in\n" << line;
    }
  }
}

TEST(CorvaneProgram, ATestRunStopsAfterTheEstimateOnEveryRank) {
  for (int ranks : {0, 3}) {
    const Job job(formaldehyde(), {"maxvib = 3", "ead = 3 eV", "test = .true.", "print_time = .true."}, ranks);
    EXPECT_TRUE(test_support::exited_with(job.result, 0));
    expect_only_the_work_report(job.result.out);
    const auto lines = corvane_test::lines_of(job.log);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "  End testing, stop!");
    // 512 emission product states: the 1000 test points are lowered to them.
    EXPECT_NE(job.log.find("  set testpoints = npoints =                 512\n"), std::string::npos) << job.log;
    // The estimate: "  Test", the count, "point cost", the time in ms.
    EXPECT_TRUE(std::regex_search(job.log, std::regex("\n  Test       512 point cost +[0-9]+\\.[0-9]{6} ms\n")))
        << job.log;
    EXPECT_NE(job.log.find("  There are         " + std::string(19, ' ') + std::to_string(ranks == 0 ? 1 : ranks) + " CPUs\n"),
              std::string::npos)
        << job.log;
    EXPECT_TRUE(std::regex_search(job.log, std::regex("\n  Estimate total CPU time is +[0-9]+\\.[0-9]{3} m?s\n")));
    // The estimate says what it leaves out: 5.2 MB of result files.
    EXPECT_TRUE(std::regex_search(job.log, std::regex("\n  The estimate leaves out the writing of the result files "
                                                      "\\([0-9.]+E\\+[0-9]+ bytes\\)\\.\n")))
        << job.log;
    EXPECT_EQ(job.log.find("Emission rate"), std::string::npos);
  }
}

// A run of some seconds shows on standard error, from rank 0 alone, how
// many of its product states have their rows written: a line after three
// seconds, one every ten seconds, each at the end of a block of product
// states, and a last line; the result files and the log hold none of it.
// Some 10^5 product states, each spread by a kernel of 6000 cm-1 in fine
// steps, take some seconds on an idle machine.
TEST(CorvaneProgram, ARunOfSomeSecondsShowsItsProgressOnStandardErrorFromRankZeroAlone) {
  const char* step = test_support::sanitized_build ? "dw = 8 cm-1" : "dw = 1 cm-1";
  const Job job(formaldehyde(), {"ead = 0.393858470698", "maxvib = 8", "fwhm = 6000 cm-1", step}, 2);
  ASSERT_TRUE(test_support::exited_with(job.result, 0));
  expect_only_the_work_report(job.result.out);
  const std::regex progress("corvane: ([0-9]+) of 182250 product states written \\(([0-9]+) %\\) after ([0-9]+) s");
  const std::regex last("corvane: all 182250 product states written after ([0-9]+) s");
  const auto lines = corvane_test::lines_of(job.result.err);
  ASSERT_FALSE(lines.empty()) << "a run of some seconds said nothing";
  long written = 0;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, progress)) << lines[i];
    const long count = std::stol(m[1]);
    EXPECT_GT(count, written) << lines[i];
    EXPECT_LT(count, 182250) << lines[i];
    EXPECT_EQ(std::stol(m[2]), std::lround(100.0 * static_cast<double>(count) / 182250.0)) << lines[i];
    EXPECT_GE(std::stol(m[3]), 3) << lines[i];
    written = count;
  }
  // One last line: no other rank speaks.
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines.back(), m, last)) << lines.back();
  EXPECT_GE(std::stol(m[1]), 3);
  for (const char* name : spectrum_files)
    EXPECT_EQ(job.dir.read(name).find("product states written"), std::string::npos) << name;
  EXPECT_EQ(job.log.find("product states written"), std::string::npos);
}

TEST(CorvaneProgram, NoSelectedModeStopsEveryRankWithStatusOne) {
  // No mode reaches a Huang-Rhys factor of 100 or a frequency change of 2.
  const Job job(formaldehyde(), {"seps = 100", "freqeps = 2", "ead = 3 eV"}, 2);
  EXPECT_TRUE(test_support::exited_with(job.result, 1));
  const std::string message = "  cal_nmode = 0. Please change parameter to make cal_nmode > 0\n  Stop!\n";
  // Once per rank; the launcher may interleave the two ranks' lines.
  std::vector<std::string> printed = corvane_test::lines_of(job.result.out);
  std::vector<std::string> expected = corvane_test::lines_of(message + message);
  std::sort(printed.begin(), printed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(printed, expected) << job.result.out;
  EXPECT_EQ(job.log.substr(job.log.size() - message.size()), message);
  EXPECT_EQ(job.log.find("Data for absorption"), std::string::npos);
}

TEST(CorvaneProgram, TheTimingLinesCloseTheLog) {
  const std::vector<ModeRow> modes(6, ModeRow{1000.0, 0.3, 1100.0, 0.3});
  const Job one(corvane_test::result_file(4, modes), {"ead = 2 eV", "print_time = .true."}, 0);
  ASSERT_TRUE(test_support::exited_with(one.result, 0));
  EXPECT_EQ(one.log.find("ERROR"), std::string::npos) << one.log;
  EXPECT_TRUE(std::regex_search(one.log, std::regex("\n  Total time is +[0-9]+\\.[0-9]{3} m?s\n"))) << one.log;
  EXPECT_TRUE(std::regex_search(one.log, std::regex("\n  node :  0   Begin:  [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:.]{12}\n")));

  const Job plain(corvane_test::result_file(4, modes), {"ead = 2 eV"}, 0);
  ASSERT_TRUE(test_support::exited_with(plain.result, 0));
  EXPECT_EQ(plain.log.find("Total time"), std::string::npos);
}

TEST(CorvaneProgram, AResultWithAnImaginaryOrZeroVibrationStopsTheJobWithStatusOneNamingIt) {
  // kvx on the GAMESS transition state of ammonia as both states: its
  // imaginary mode (GAMESS printed -825.18 cm-1) is vibration 1 of each.
  test_support::ScratchDir dir;
  dir.write("ts.out", corvane_test::read_file(std::string(KVX_REAL_DATA) + "/gamess/nh3_ts_ir.out"));
  dir.write("kvx.inp", "&kvx\n  ffreq = 'ts.out', 'ts.out'\n  set_cart = .true.\n/\n");
  const auto kvx = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  ASSERT_TRUE(test_support::exited_with(kvx, 0));
  const std::string result = dir.read("kvx.cart.dat");
  ASSERT_NE(result.find("\n   7   1    A -825.17"), std::string::npos) << result;

  std::vector<ModeRow> zero(6, ModeRow{1000.0, 0.3, 1100.0, 0.3});
  zero[2].freq2 = 0.0;
  const struct {
    const char* says;
    std::string file;
    int ranks;
    std::string message;
  } cases[] = {
      {"the transition state, on two ranks", result, 2,
       "  ERROR : vibration 1 (row 7) of state 1 has the frequency -825.17 cm-1, line 48 of kvx.cart.dat.\n"
       "  An imaginary frequency has no vibrational levels: the state is no minimum there. The spectrum needs the "
       "frequencies of both states at their minima.\n"},
      {"a zero frequency of state 2", corvane_test::result_file(4, zero), 0,
       "  ERROR : vibration 3 (row 9) of state 2 has the frequency 0.00 cm-1, line 19 of kvx.cart.dat.\n"
       "  A zero frequency has no vibrational levels: the state is no minimum there. The spectrum needs the "
       "frequencies of both states at their minima.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const Job job(c.file, {"ead = 2 eV"}, c.ranks);
    EXPECT_TRUE(test_support::exited_with(job.result, 1));
    EXPECT_NE(job.result.out.find(c.message), std::string::npos) << job.result.out;
    EXPECT_NE(job.log.find(c.message), std::string::npos) << job.log;
    for (const char* name : spectrum_files) EXPECT_FALSE(corvane_test::exists(job.dir, name)) << name;
  }
}

TEST(CorvaneProgram, ARunWhoseLifetimeWouldBeInfiniteStopsBeforeItsEnumeration) {
  // No emission product state (e00 below every level: ead is less than the
  // zero-point energies lose), or no emission intensity: the rate would be 0
  // and the lifetime infinite. Intensities beyond the range of double
  // precision are refused the same way.
  const struct {
    const char* key;
    const char* message;
  } cases[] = {
      {"ead = 0.01 eV", "  ERROR : no emission product state: a selected mode keeps no level below e00 = -5.7888E-02 eV"},
      {"dipole_emi = 0", "  ERROR : every emission intensity is 0 (dipole_emi = 0.0000E+00 debye)"},
      {"dipole_emi = 1e200 debye",
       "  ERROR : the intensities of the emission product states are beyond the range of double precision"},
      {"dipole_abs = 1e160 debye", "  Check dipole_abs (now 1.0000E+160 debye)."},
  };
  for (const auto& c : cases) {
    const Job job(formaldehyde(), {"maxvib = 3", "ead = 3 eV", c.key}, 2);
    EXPECT_TRUE(test_support::exited_with(job.result, 1)) << c.key;
    EXPECT_NE(job.result.out.find(c.message), std::string::npos) << c.key << "\n" << job.result.out;
    EXPECT_NE(job.log.find(c.message), std::string::npos) << c.key;
    for (const char* name : spectrum_files) EXPECT_FALSE(corvane_test::exists(job.dir, name)) << c.key << ": " << name;
  }
}

// The text with the line `after` (counted from 1) followed by an empty one.
std::string blank_line_after(const std::string& text, std::size_t after) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < after; ++n) at = text.find('\n', at) + 1;
  return text.substr(0, at) + "\n" + text.substr(at);
}

TEST(CorvaneProgram, DamagedInputStopsTheWholeJobWithAMessageAndNoResult) {
  const std::string dus = corvane_test::read_file(std::string(CORVANE_DATA) + "/h2co.kvx.dus");
  std::string three_atoms = formaldehyde();
  three_atoms.replace(three_atoms.find("   4  # num of atoms"), 20, "   3  # num of atoms");
  const std::vector<std::string> good = {"maxvib = 3", "ead = 3 eV"};
  const struct Case {
    const char* what;
    std::string result_file;
    std::vector<std::string> keys;
    int status;
    std::string message;  // on standard output
  } cases[] = {
      {"kvx.dus with a blank line after line 29", blank_line_after(dus, 29), good, 1,
       "  ERROR : line 30 of kvx.cart.dat: row 2 of the mode table of 12 rows (n = 2, m = 0) should stand here\n"},
      {"3 atoms over a 12-row table", three_atoms, good, 1,
       "  ERROR : line 3 of kvx.cart.dat: the mode count 12 is not 3 times the atom count 3 of line 2\n"},
      {"no ead", formaldehyde(), {"maxvib = 3"}, 1, "  ead is not given (or given as 0)"},
      {"ead below 0", formaldehyde(), {"ead = -2 eV"}, 1, "  ead must be above 0"},
      {"a width of 1e-200", formaldehyde(), {"ead = 3 eV", "fwhm = 1e-200 cm-1"}, 1, "  fwhm is too small for the broadening"},
      {"2e9 characters of rule", formaldehyde(), {"ead = 3 eV", "nchar = 2000000000"}, 1, "  nchar must be at most 10000"},
      {"testpoints 2^63-1", formaldehyde(), {"ead = 3 eV", "testpoints = 9223372036854775807"}, 1,
       "  the value 9223372036854775807 of the key testpoints is not an integer from -2147483648 to 2147483647\n"},
      {"an unknown key", formaldehyde(), {"ead = 3 eV", "nosuchkey = 3"}, 1, "  nosuchkey is no key of the input.\n"},
      {"a subscript", formaldehyde(), {"ead = 3 eV", "maxvib(2) = 3"}, 1, "  the key maxvib is a single value"},
      {"a unit on an integer key", formaldehyde(), {"ead = 3 eV", "maxvib = 3 cm-1"}, 1,
       "  the key maxvib is an integer: it takes no unit, and cm-1 is given\n"},
      // What is sound runs: the Cartesian program's layout, and a narrow
      // width whose Gaussian double precision still holds.
      {"the Cartesian program's kvx.dus", dus, good, 0, "  Product states of emission        :                 512\n"},
      {"a width of 1e-140 cm-1", formaldehyde(), {"maxvib = 3", "ead = 3 eV", "fwhm = 1e-140 cm-1"}, 0,
       "  Product states of absorption      :                 512\n"},
  };
  for (const Case& c : cases) {
    const Job job(c.result_file, c.keys, 2);
    EXPECT_TRUE(test_support::exited_with(job.result, c.status)) << c.what;
    EXPECT_NE(job.result.out.find(c.message), std::string::npos) << c.what << "\n" << job.result.out;
    for (const char* name : spectrum_files)
      EXPECT_EQ(corvane_test::exists(job.dir, name), c.status == 0) << c.what << ": " << name;
    if (c.status != 0) continue;
    for (const char* name : spectrum_files) {
      const std::string text = job.dir.read(name);
      EXPECT_EQ(text.find("NaN"), std::string::npos) << c.what << ": " << name;
      EXPECT_EQ(text.find("Infinity"), std::string::npos) << c.what << ": " << name;
    }
  }
}

TEST(CorvaneProgram, AProductStateOfTransitionEnergyZeroStopsTheJobNamingIt) {
  // Two displaced modes of 1000 cm-1 in both states and ead = 2000 cm-1
  // exactly (twice the frequency in hartree): the emission state with one
  // quantum in each, state 4, falls on 0, where its wavelength would be
  // infinite. The rank that evaluates it (rank 1 of 2) ends the job.
  std::vector<ModeRow> modes(6);
  modes[0].d1 = modes[0].d2 = 0.3;
  modes[1].d1 = modes[1].d2 = 0.3;
  const Job job(corvane_test::result_file(4, modes), {"maxvib = 1", "ead = 0.009112670533360191"}, 2);
  EXPECT_TRUE(test_support::exited_with(job.result, 1));
  EXPECT_NE(job.result.out.find("  ERROR : emission product state 4 (quantum numbers of the selected modes: 1 1 0 0 0 "
                                "0) has the transition energy 0 (0.0000E+00 hartree),\n  so its wavelength would be "
                                "infinite."),
            std::string::npos)
      << job.result.out;
  for (const char* name : spectrum_files) EXPECT_FALSE(corvane_test::exists(job.dir, name)) << name;
}

TEST(CorvaneProgram, ALifetimeOfOneHundredMillionNanosecondsOrMoreKeepsItsDigits) {
  // The lifetime goes as the inverse square of the transition dipole.
  const Job one(formaldehyde(), {"maxvib = 3", "ead = 3 eV"}, 0);
  const Job weak(formaldehyde(), {"maxvib = 3", "ead = 3 eV", "dipole_emi = 1e-5 debye"}, 0);
  ASSERT_TRUE(test_support::exited_with(weak.result, 0));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(weak.log, m, std::regex("\n  Lifetime      is: ( *[0-9]+\\.[0-9]{11}) ns\n")))
      << weak.log;
  EXPECT_GT(m[1].str().size(), 20u);
  EXPECT_NEAR(std::stod(m[1].str()), 1e10 * value_after(one.log, "  Lifetime      is: "), 1e-3 * std::stod(m[1].str()));
  // A lifetime below 1e8 ns keeps its 20 columns.
  EXPECT_TRUE(std::regex_search(one.log, std::regex("\n  Lifetime      is: [ 0-9.]{20} ns\n"))) << one.log;
}

TEST(CorvaneProgram, TheSpectrumFilesOfARunAndNothingElse) {
  const Job job(formaldehyde(), {"maxvib = 3", "ead = 3 eV", "if_cal_isc = .true."}, 2);
  ASSERT_TRUE(test_support::exited_with(job.result, 0));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(job.dir.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"corvane.inp", "kvx.cart.dat", "log", "spec.sums.abs.dat",
                                             "spec.sums.abs.dirac.dat", "spec.sums.emi.dat", "spec.sums.emi.dirac.dat",
                                             "spec.sums.isc.dat", "spec.sums.spec.dat"}));
  // The work report stated each file's size, the intersystem-crossing table
  // included.
  expect_stated_sizes(job.log, job.dir, std::vector<std::string>(names.begin() + 3, names.end()));
  // Intersystem crossing: the intensities are the bare Franck-Condon
  // factors, so every stick row shows the same number twice.
  const auto sticks = corvane_test::lines_of(job.dir.read("spec.sums.emi.dirac.dat"));
  for (std::size_t i = 2; i < sticks.size(); ++i) ASSERT_EQ(sticks[i].substr(68, 15), sticks[i].substr(83, 15)) << i;
  // The broadened emission block of the spectrum file ends where the
  // largest line is 1000 cm-1 from it; its normalised column peaks at 1.
  const auto table = corvane_test::lines_of(job.dir.read("spec.sums.spec.dat"));
  double largest = 0;
  for (std::size_t i = 1; i < table.size(); ++i)
    if (table[i].substr(table[i].size() - 2) != "--") largest = std::max(largest, fortran_real(table[i].substr(206)));
  EXPECT_EQ(largest, 1.0);
}

// Whether a field is a plain number: a sign or none, digits with a decimal
// point or without, or a point and digits, then an exponent (E or e, a sign
// or none, digits) or none. Matched by hand: a regular expression took most
// of the test's time under the sanitizers, over the thousands of fields.
bool plain_number(const std::string& f) {
  std::size_t at = 0;
  const auto sign = [&] {
    if (at < f.size() && (f[at] == '+' || f[at] == '-')) ++at;
  };
  const auto digits = [&] {
    const std::size_t from = at;
    while (at < f.size() && f[at] >= '0' && f[at] <= '9') ++at;
    return at - from;
  };
  sign();
  const std::size_t whole = digits();
  std::size_t fraction = 0;
  if (at < f.size() && f[at] == '.') {
    ++at;
    fraction = digits();
  }
  if (whole == 0 && fraction == 0) return false;
  if (at < f.size() && (f[at] == 'E' || f[at] == 'e')) {
    ++at;
    sign();
    if (digits() == 0) return false;
  }
  return at == f.size();
}

TEST(CorvaneProgram, TheExampleRunsKvxThenCorvaneOnTwoRanks) {
  test_support::ScratchDir dir;
  for (const char* name : {"kvx.inp", "corvane.inp", "h2co_s0.out", "h2co_cation.out"})
    dir.write(name, corvane_test::read_file(std::string(KVX_EXAMPLE_DIR) + "/" + name));
  const auto kvx = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  ASSERT_TRUE(test_support::exited_with(kvx, 0));
  const auto run = corvane_test::run_corvane(dir, "corvane.inp", 2, 300);
  ASSERT_TRUE(test_support::exited_with(run, 0));
  for (const char* name : spectrum_files) EXPECT_TRUE(corvane_test::exists(dir, name)) << name;
  const std::string log = dir.read("log");
  // e00 = ead + ZPE(cation) - ZPE(neutral) = 0.393858470698 hartree
  // (86441.94 cm-1) - 547.54 cm-1 (the zero-point energies that
  // kvx.cart.dat lists) = 85894.40 cm-1.
  EXPECT_NEAR(value_after(log, "  Frequency(0-0)                        is "), 85894.40, 0.02) << log;
  EXPECT_GT(value_after(log, "  Emission rate is: "), 0.0);

  // The size check passes, and the sizes it states, in the log and on
  // standard output, are those of the files the run wrote.
  expect_only_the_work_report(run.out);
  expect_stated_sizes(log, dir, std::vector<std::string>(std::begin(spectrum_files), std::end(spectrum_files)));
  expect_stated_sizes(run.out, dir, std::vector<std::string>(std::begin(spectrum_files), std::end(spectrum_files)));

  // Every field of every spectrum file reads as a plain number, with an E
  // before its exponent or without one, and finite (the "--" of a grid
  // point the shorter spectrum lacks stands for no number); in the stick
  // files the six values before the mode list.
  for (const char* name : spectrum_files) {
    const auto lines = corvane_test::lines_of(dir.read(name));
    const bool sticks = std::string(name).find("dirac") != std::string::npos;
    const std::size_t header = std::string(name) == "spec.sums.spec.dat" ? 1 : sticks ? 2 : 3;
    ASSERT_GT(lines.size(), header) << name;
    for (std::size_t i = header; i < lines.size(); ++i) {
      std::istringstream fields(sticks ? lines[i].substr(0, lines[i].find('|')) : lines[i]);
      int count = 0;
      for (std::string f; fields >> f; ++count) {
        if (f == "--" && !sticks) continue;
        ASSERT_TRUE(plain_number(f)) << name << " line " << i + 1 << ": " << f;
        ASSERT_TRUE(std::isfinite(std::stod(f))) << name << " line " << i + 1 << ": " << f;
      }
      ASSERT_GE(count, 7) << name << " line " << i + 1;
    }
  }
}

// dsfile naming another file of kvx's run (its report kvx.out, its
// absorption file kvx.cart.abs) or the input itself is refused saying that
// it is no result file and which files are; kvx.dint.dat, a result file,
// runs.
TEST(CorvaneProgram, ADsfileThatIsNoResultFileIsRefusedNamingTheFilesThatAre) {
  test_support::ScratchDir dir;
  for (const char* name : {"kvx.inp", "h2co_s0.out", "h2co_cation.out"})
    dir.write(name, corvane_test::read_file(std::string(KVX_EXAMPLE_DIR) + "/" + name));
  ASSERT_TRUE(test_support::exited_with(test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path()), 0));
  const std::string which = "which is no result file of kvx or kvx_cart: it holds no line BEGIN_BASIC_INFO, which "
                            "begins the data of each. corvane reads kvx.cart.dat or kvx.dint.dat of kvx (kvx.diso.dat "
                            "and kvx.disc.dat too, with dushin_int), or kvx.dus of kvx_cart";
  for (const char* file : {"kvx.out", "kvx.cart.abs", "other.inp"}) {
    SCOPED_TRACE(file);
    dir.write("other.inp", corvane_test::input_block({"dsfile = other.inp", "ead = 3 eV"}));
    dir.write("c.inp", corvane_test::input_block({std::string("dsfile = ") + file, "ead = 3 eV"}));
    const auto run = corvane_test::run_corvane(dir, "c.inp", 1, 120);
    EXPECT_TRUE(test_support::exited_with(run, 1));
    EXPECT_NE(run.err.find("dsfile names '" + std::string(file) + "', " + which), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("end of file on unit"), std::string::npos) << run.err;
  }
  dir.write("c.inp", corvane_test::input_block({"dsfile = kvx.dint.dat", "ead = 3 eV"}));
  EXPECT_TRUE(test_support::exited_with(corvane_test::run_corvane(dir, "c.inp", 1, 120), 0));
}

TEST(CorvaneProgram, TheSizeCheckRefusesTheDivinylbenzeneRunWithMaxvibOneBeforeAnyResult) {
  // Of the 54 vibrations of divinylbenzene (the Cartesian program's result
  // file for two states apart along two modes, data/README.md) the 35
  // displaced ones keep levels 0 and 1 with maxvib = 1: 2^35 product states
  // per type, 48.5 TB of stick and product-state files (a stick row of 11 columns of state number, six 15-column values,
  // "  | ", a list of 35 excited modes of 8 columns and " >", and its line
  // end is 388 bytes; a product-state row of 11 + 90 + 54 x 4 + 1 is 318).
  // The run stops on both ranks within the job's time limit, before any
  // result file.
  test_support::ScratchDir dir;
  dir.write("kvx.dus", corvane_test::read_file(std::string(CORVANE_DATA) + "/dvb.kvx.dus"));
  dir.write("corvane.inp", corvane_test::input_block({"dsfile = kvx.dus", "ead = 3 eV", "maxvib = 1"}));
  const auto r = corvane_test::run_corvane(dir, "corvane.inp", 2, 120);
  EXPECT_TRUE(test_support::exited_with(r, 1));
  const std::string expected[] = {
      "  Product states of emission        :         34359738368\n",
      "  Product states of absorption      :         34359738368\n",
      "    spec.sums.emi.dirac.dat         :      13331578486917\n",
      "    spec.sums.emi.dat               :      10926396801661\n",
      "  All result files                  :      48515951597531\n",
      // and 2 % of them as the margin for other writers of the disk
      "  ERROR : the result files of this run need 4.8516E+13 bytes and a margin of 9.7032E+11 bytes (2 % of their "
      "size, at least 100 MB) for other writers of the disk, but the output folder has ",
      "  The run has 34359738368 emission and 34359738368 absorption product states.\n",
      "  Fewer product states: lower maxvib (now 1), raise fc_eps_emi (now 0.0000E+00) and fc_eps_abs (now "
      "0.0000E+00),\n  or select fewer modes with seps (now 0.0000E+00) and freqeps (now 0.0000E+00). A larger dw "
      "makes the spectrum file smaller.\n",
  };
  const std::string log = dir.read("log");
  for (const std::string& text : expected) {
    EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
    EXPECT_NE(log.find(text), std::string::npos) << text;
  }
  EXPECT_TRUE(std::regex_search(r.out, std::regex("\n  Bytes free in the output folder   : +[0-9]+\n")));
  EXPECT_TRUE(std::regex_search(r.out, std::regex("the output folder has [0-9.]+E\\+[0-9]+ bytes free\\.\n")));
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().rfind("spec.sums", 0), std::string::npos) << e.path();

  // A test run writes no result, but it refuses what the run would refuse
  // before its work: the same sizes, the same stop and status.
  dir.write("corvane.inp",
            corvane_test::input_block({"dsfile = kvx.dus", "ead = 3 eV", "maxvib = 1", "test = .true."}));
  const auto test_run = corvane_test::run_corvane(dir, "corvane.inp", 2, 120);
  EXPECT_TRUE(test_support::exited_with(test_run, 1));
  for (const std::string& text : expected) EXPECT_NE(test_run.out.find(text), std::string::npos) << text;
  EXPECT_EQ(test_run.out.find("NOTE : without test = .true."), std::string::npos) << test_run.out;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().rfind("spec.sums", 0), std::string::npos) << e.path();
}

// A run whose keys name one file twice: the result file stands under
// result_name, the keys (and more_keys, and maxvib 3 and ead 3 eV) make it
// an output too, or make two outputs one file (a row whose sentence names a
// link puts the log as a link to the result file). It stops before it
// writes anything, with status 1 and the message after "Error! ", and every
// file in the directory stands as it was.
struct OneFileTwice {
  const char* sentence;
  const char* result_name;
  std::vector<std::string> keys;
  const char* message;
};

void expect_stopped_before_anything(const OneFileTwice& row, const std::vector<std::string>& more_keys, int ranks) {
  test_support::ScratchDir dir;
  dir.write(row.result_name, formaldehyde());
  std::vector<std::string> lines = row.keys;
  lines.insert(lines.end(), {"maxvib = 3", "ead = 3 eV"});
  lines.insert(lines.end(), more_keys.begin(), more_keys.end());
  dir.write("corvane.inp", corvane_test::input_block(lines));
  if (std::string(row.sentence).find("link") != std::string::npos)
    std::filesystem::create_symlink("kvx.cart.dat", dir.file("log"));
  const auto before = test_support::directory_snapshot(dir.path());
  const auto r = corvane_test::run_corvane(dir, "corvane.inp", ranks, 120);
  EXPECT_TRUE(test_support::exited_with(r, 1)) << row.sentence;
  EXPECT_NE(r.out.find(std::string("Error! ") + row.message), std::string::npos) << row.sentence << "\n" << r.out;
  EXPECT_EQ(test_support::directory_snapshot(dir.path()), before) << row.sentence;
}

// No file the run writes may be one it reads: the log, a spectrum file or a
// link among them that is the input file or the result file stops the run
// on rank 0 before it writes anything, with status 1, a message naming the
// key and both files, and every file in the directory as it was.
TEST(CorvaneProgram, AnInputThatIsAlsoAnOutputStopsTheRunBeforeAnythingIsWritten) {
  const std::vector<OneFileTwice> rows = {
      {"the result file named log", "log", {"dsfile = log"}, "dsfile 'log' is the file log (flog) that this run"},
      {"the log named as the result file", "kvx.cart.dat", {"dsfile = kvx.cart.dat", "flog = kvx.cart.dat"},
       "dsfile 'kvx.cart.dat' is the file kvx.cart.dat (flog) that this run"},
      {"the log named as the input file", "kvx.cart.dat", {"dsfile = kvx.cart.dat", "flog = corvane.inp"},
       "The input file 'corvane.inp' is the file corvane.inp (flog) that this run"},
      {"the log a link to the result file", "kvx.cart.dat", {"dsfile = kvx.cart.dat"},
       "dsfile 'kvx.cart.dat' is the file log (flog) that this run"},
      {"the result file named as the spectrum", "spec.sums.spec.dat", {"dsfile = spec.sums.spec.dat"},
       "dsfile 'spec.sums.spec.dat' is the file spec.sums.spec.dat that this run"},
      {"the result file named as a stick file, spelt with ./", "spec.sums.abs.dirac.dat",
       {"dsfile = ./spec.sums.abs.dirac.dat"},
       "dsfile './spec.sums.abs.dirac.dat' is the file spec.sums.abs.dirac.dat that this run"},
      {"the result file named as the intersystem-crossing table", "spec.sums.isc.dat",
       {"dsfile = spec.sums.isc.dat", "if_cal_isc = .true."},
       "dsfile 'spec.sums.isc.dat' is the file spec.sums.isc.dat that this run"},
  };
  for (const OneFileTwice& row : rows) expect_stopped_before_anything(row, {}, 2);
}

// A dry run (test = .true.) writes its log alone, but it refuses what the run
// it stands for would refuse before its work: a result file named as a
// spectrum file, and the log named as one, stop it as they stop the run
// (status 1, nothing written). The run's size and memory checks stop it too
// (TheSizeCheckRefusesTheDivinylbenzeneRunWithMaxvibOneBeforeAnyResult).
TEST(CorvaneProgram, ADryRunRefusesWhatTheRunWouldRefuseBeforeItsWork) {
  const std::vector<OneFileTwice> rows = {
      {"a dry run: the result file named as the spectrum", "spec.sums.spec.dat", {"dsfile = spec.sums.spec.dat"},
       "dsfile 'spec.sums.spec.dat' is the file spec.sums.spec.dat that this run"},
      {"a dry run: the log named as a stick file", "kvx.cart.dat", {"dsfile = kvx.cart.dat", "flog = spec.sums.emi.dat"},
       "This run writes spec.sums.emi.dat (flog) and spec.sums.emi.dat, which are one file"},
  };
  for (const OneFileTwice& row : rows) expect_stopped_before_anything(row, {"test = .true."}, 0);
}

// The log under the name of a result file would leave one of the two lost:
// the run stops on rank 0 before it writes anything, with status 1 and a
// message naming both. A result file to read that is a directory is named
// as such (status 2), before the log is written.
TEST(CorvaneProgram, TheLogUnderAResultsNameOrADirectoryToReadStopsTheRunBeforeAnythingIsWritten) {
  struct Row {
    const char* sentence;
    std::vector<std::string> keys;
    int status;
    const char* message;  // on standard output for status 1, on standard error for 2
  };
  const std::vector<Row> rows = {
      {"the log named as the spectrum", {"dsfile = kvx.cart.dat", "flog = spec.sums.spec.dat"}, 1,
       "Error! This run writes spec.sums.spec.dat (flog) and spec.sums.spec.dat, which are one file, so one of the "
       "two would be lost.\n"},
      {"the log named as a stick file, spelt with ./", {"dsfile = kvx.cart.dat", "flog = ./spec.sums.emi.dat"}, 1,
       "Error! This run writes ./spec.sums.emi.dat (flog) and spec.sums.emi.dat, which are one file"},
      {"a directory as the result file to read", {"dsfile = sub"}, 2,
       "dsfile, the result file to read, names 'sub', which cannot be opened for reading: it is a directory"},
  };
  for (const Row& row : rows) {
    test_support::ScratchDir dir;
    dir.write("kvx.cart.dat", formaldehyde());
    std::filesystem::create_directory(dir.file("sub"));
    std::vector<std::string> lines = row.keys;
    lines.insert(lines.end(), {"maxvib = 3", "ead = 3 eV"});
    dir.write("corvane.inp", corvane_test::input_block(lines));
    const auto before = test_support::directory_snapshot(dir.path());
    const auto r = corvane_test::run_corvane(dir, "corvane.inp", 2, 120);
    EXPECT_TRUE(test_support::exited_with(r, row.status)) << row.sentence << "\n" << r.out << r.err;
    EXPECT_NE((row.status == 1 ? r.out : r.err).find(row.message), std::string::npos)
        << row.sentence << "\n" << r.out << r.err;
    EXPECT_EQ(test_support::directory_snapshot(dir.path()), before) << row.sentence;
  }
}

// A job in a folder that others may write (sticky and writable by all, as
// /tmp, or writable by all without the sticky bit) where another user has
// put something under the name of its log before the job: a symbolic link
// to a private file, a file of their own that anyone may write (the user
// nobody's), a FIFO. The job ends with status 2 on every rank and a
// message naming the log and what stands there, before a byte of the log
// is written: the private file and the other user's keep their text, and
// the folder holds what it held.
TEST(CorvaneProgram, ALogNameThatIsALinkAFifoOrAnotherUsersFileInAFolderOthersMayWriteIsRefused) {
  // Every plant in a sticky folder; without the sticky bit, the one that
  // only such a folder refuses.
  std::vector<std::pair<mode_t, test_support::PlantedReport>> cases;
  for (const test_support::PlantedReport& planted : test_support::planted_reports) {
    cases.emplace_back(01777, planted);
    if (std::string(planted.what) == "another user's file") cases.emplace_back(0777, planted);
  }
  for (const auto& [folder_mode, planted] : cases) {
    if (!test_support::can_plant(planted)) continue;
    const std::string sentence = std::string(planted.what) + (folder_mode == 0777 ? ", 0777" : ", 1777");
    test_support::ScratchDir elsewhere, dir;
    const std::string private_file = elsewhere.write("private", "private text\n");
    ::chmod(dir.path().c_str(), folder_mode);
    dir.write("kvx.cart.dat", formaldehyde());
    dir.write("corvane.inp", corvane_test::input_block({"dsfile = kvx.cart.dat", "maxvib = 3", "ead = 3 eV"}));
    test_support::plant_report(planted, dir.file("log"), private_file, test_support::nobody.uid);
    const auto r = corvane_test::run_corvane(dir, "corvane.inp", 2, 120);
    EXPECT_TRUE(test_support::exited_with(r, 2)) << sentence;
    EXPECT_NE(r.err.find("Error: cannot open file 'log' for writing: " + std::string(planted.refusal) + "\n"),
              std::string::npos)
        << sentence << "\n" << r.err;
    EXPECT_EQ(test_support::read_file(private_file), "private text\n") << sentence;
    if (std::string(planted.what) == "another user's file") {
      EXPECT_EQ(dir.read("log"), test_support::their_own_text);
    }
    EXPECT_EQ(test_support::sorted_names(dir.path()), (std::vector<std::string>{"corvane.inp", "kvx.cart.dat", "log"}))
        << sentence;
  }
}

// A spectrum file that corvane's commit would refuse (another user's file
// under spec.sums.spec.dat in a folder that everyone may write with the
// sticky bit, 1777, as /tmp; root's job too) is found at the start, by the
// commit's own rule: the job ends with status 2 and the commit's message,
// saying that it stops before its work, before it writes its log or
// computes a spectrum, and the folder holds what it held.
TEST(CorvaneProgram, ASpectrumFileThatItsCommitWouldRefuseStopsTheJobBeforeItsWork) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root gives a file to another user";
  test_support::ScratchDir dir;
  ::chmod(dir.path().c_str(), 01777);
  dir.write("kvx.cart.dat", formaldehyde());
  dir.write("corvane.inp", corvane_test::input_block({"dsfile = kvx.cart.dat", "maxvib = 3", "ead = 3 eV"}));
  dir.write("spec.sums.spec.dat", test_support::their_own_text);
  ASSERT_EQ(::chown(dir.file("spec.sums.spec.dat").c_str(), test_support::nobody.uid, test_support::nobody.gid), 0);
  const auto r = corvane_test::run_corvane(dir, "corvane.inp", 2, 120);
  EXPECT_TRUE(test_support::exited_with(r, 2)) << r.err;
  EXPECT_NE(r.err.find("Error: cannot write file 'spec.sums.spec.dat': it belongs to another user, in a folder that "
                       "others may write; this run stops here, before its work (remove or rename it, or run in a "
                       "folder of your own)\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(dir.read("spec.sums.spec.dat"), test_support::their_own_text);
  EXPECT_EQ(test_support::sorted_names(dir.path()),
            (std::vector<std::string>{"corvane.inp", "kvx.cart.dat", "spec.sums.spec.dat"}));
  // A dry run of the same job stops as the job does: it writes no spectrum,
  // but it stands for a run that would.
  dir.write("corvane.inp",
            corvane_test::input_block({"dsfile = kvx.cart.dat", "maxvib = 3", "ead = 3 eV", "test = .true."}));
  const auto dry = corvane_test::run_corvane(dir, "corvane.inp", 0, 120);
  EXPECT_TRUE(test_support::exited_with(dry, 2)) << dry.err;
  EXPECT_NE(dry.err.find("Error: cannot write file 'spec.sums.spec.dat': it belongs to another user"),
            std::string::npos)
      << dry.err;
  EXPECT_EQ(test_support::sorted_names(dir.path()),
            (std::vector<std::string>{"corvane.inp", "kvx.cart.dat", "spec.sums.spec.dat"}));
}

// A job started by the usual idiom of a script that keeps other jobs out of
// its folder, "(flock 9; mpirun -np 2 corvane corvane.inp) 9<.": the lock
// is held through the open file of the subshell (or of mpirun, which the
// subshell may have become), which the launcher does not pass on to its
// ranks, and the flock(1) that took it has ended. The lock is the job's
// own: it puts its spectra in place at once, with status 0 (bounded here
// at two minutes, which status 124 would mean).
TEST(CorvaneProgram, AJobStartedUnderItsScriptsLockOfTheFolderFinishes) {
  corvane_test::set_mpi_environment();
  test_support::ScratchDir dir;
  dir.write("kvx.cart.dat", formaldehyde());
  dir.write("corvane.inp", corvane_test::input_block({"dsfile = kvx.cart.dat", "maxvib = 3", "ead = 3 eV"}));
  const std::string script =
      "(flock 9; \"$0\" --oversubscribe -n 2 \"$1\" corvane.inp > out 2> err; exit $?) 9<.";
  const auto r = test_support::run_process(
      "/usr/bin/timeout", {"-k", "10", "120", "/bin/bash", "-c", script, MPIEXEC, CORVANE_PROGRAM}, dir.path());
  EXPECT_EQ(r.status, 0) << dir.read("err");
  EXPECT_TRUE(corvane_test::exists(dir, "spec.sums.spec.dat"));
}

// A run that fails after some of its result files are written leaves every
// earlier result byte for byte: the four stick files (78466 and 63223 bytes
// each) are complete when the spectrum file (7173225 bytes, a grid in steps
// of 1 cm-1) no longer fits a file-size limit of 6 MiB (ulimit -f, as a
// batch system sets it), which fails the write as a full disk does and is
// no signal that kills the run.
TEST(CorvaneProgram, AFailedRunLeavesEveryEarlierResultByteForByte) {
  struct Row {
    const char* sentence;
    std::int64_t file_size_limit;  // -1: none
    int status;
  };
  const std::vector<Row> rows = {
      {"a complete run replaces every result", -1, 0},
      {"the disk fills while the spectrum file is written", std::int64_t{6} << 20, 2},
  };
  corvane_test::set_mpi_environment();
  for (const Row& row : rows) {
    test_support::ScratchDir dir;
    dir.write("kvx.cart.dat", formaldehyde());
    dir.write("corvane.inp",
              corvane_test::input_block({"dsfile = kvx.cart.dat", "maxvib = 3", "ead = 3 eV", "dw = 1 cm-1"}));
    for (const char* name : spectrum_files) dir.write(name, std::string("earlier ") + name + "\n");
    test_support::ChildProcess run(CORVANE_PROGRAM, {"corvane.inp"}, dir.path(), "", row.file_size_limit);
    const auto r = run.wait(120);
    EXPECT_TRUE(test_support::exited_with(r, row.status)) << row.sentence;
    if (row.status == 2) {
      EXPECT_NE(r.err.find("Error: cannot write file 'spec.sums.spec.dat': File too large"), std::string::npos)
          << r.err;
    }
    for (const char* name : spectrum_files) {
      const bool earlier = dir.read(name) == std::string("earlier ") + name + "\n";
      EXPECT_EQ(earlier, row.status != 0) << row.sentence << ": " << name;
    }
    EXPECT_EQ(test_support::hidden_names(dir.path()), std::vector<std::string>{}) << row.sentence;
  }
}

// On one node the ranks that format the rows write them into the stick
// files themselves. One of them meets a full disk (a file-size limit of
// 6 MiB, beyond which its rows of the 14 MB stick files lie; the launcher's
// own files, 4 MiB, fit): the job ends without success, no temporary is left
// and the earlier results stay as they were.
TEST(CorvaneProgram, ARankThatCannotWriteItsRowsEndsTheJobAndLeavesEveryEarlierResult) {
  corvane_test::set_mpi_environment();
  test_support::ScratchDir dir;
  dir.write("kvx.cart.dat", formaldehyde());
  dir.write("corvane.inp",
            corvane_test::input_block({"dsfile = kvx.cart.dat", "ead = 0.393858470698", "maxvib = 8"}));
  for (const char* name : spectrum_files) dir.write(name, std::string("earlier ") + name + "\n");
  test_support::ChildProcess job(MPIEXEC, {"--oversubscribe", "-n", "3", CORVANE_PROGRAM, "corvane.inp"}, dir.path(),
                                 "", std::int64_t{6} << 20);
  const auto r = job.wait(120);
  EXPECT_NE(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("Error: cannot write file 'spec.sums.emi.dirac.dat': File too large"), std::string::npos)
      << r.err;
  EXPECT_EQ(test_support::hidden_names(dir.path()), std::vector<std::string>{});
  for (const char* name : spectrum_files)
    EXPECT_TRUE(dir.read(name) == std::string("earlier ") + name + "\n") << name << " was replaced";
}

// A file-size limit too small for the MPI library's own start-up files (its
// launcher keeps the job's data in 4 MiB) ends the job before the library
// starts, on every rank, with exit status 2 and a message naming the limit:
// no rank is killed by the limit's signal and the launcher is never left
// waiting for a rank that could not start. Nothing is written and the
// earlier results stay as they were. The limit is in bytes (ulimit -f
// counts KiB).
TEST(CorvaneProgram, AFileSizeLimitBelowTheMpiStartUpFilesEndsTheJobWithExit2AndAMessage) {
  struct Row {
    const char* sentence;
    int ranks;  // 0: alone, without the launcher
    std::int64_t file_size_limit;
    const char* message;
  };
  const std::vector<Row> rows = {
      {"1000 KiB under the launcher, two ranks", 2, std::int64_t{1000} << 10,
       "Error: the file-size limit (ulimit -f) of 1000 KiB leaves no room for the MPI library's start-up files, "
       "which take more than 4096 KiB: raise the limit or lift it"},
      {"4 MiB under the launcher, three ranks", 3, std::int64_t{4} << 20,
       "Error: the file-size limit (ulimit -f) of 4096 KiB leaves no room"},
      {"1000 KiB alone", 0, std::int64_t{1000} << 10,
       "Error: the file-size limit (ulimit -f) of 1000 KiB leaves no room"},
  };
  corvane_test::set_mpi_environment();
  for (const Row& row : rows) {
    test_support::ScratchDir dir;
    dir.write("kvx.cart.dat", formaldehyde());
    dir.write("corvane.inp", corvane_test::input_block({"dsfile = kvx.cart.dat", "maxvib = 3", "ead = 3 eV"}));
    for (const char* name : spectrum_files) dir.write(name, std::string("earlier ") + name + "\n");
    const auto before = test_support::directory_snapshot(dir.path());
    std::vector<std::string> args = {"corvane.inp"};
    if (row.ranks > 0) args = {"--oversubscribe", "-n", std::to_string(row.ranks), CORVANE_PROGRAM, "corvane.inp"};
    test_support::ChildProcess job(row.ranks > 0 ? MPIEXEC : CORVANE_PROGRAM, args, dir.path(), "",
                                   row.file_size_limit);
    const auto r = job.wait(120);
    EXPECT_EQ(r.signal, 0) << row.sentence << ": the job was killed, or did not end in time\n" << r.err;
    EXPECT_TRUE(test_support::exited_with(r, 2)) << row.sentence;
    EXPECT_NE(r.err.find(row.message), std::string::npos) << row.sentence << "\n" << r.err;
    EXPECT_EQ(test_support::directory_snapshot(dir.path()), before) << row.sentence;
  }
}

// Two jobs of two ranks each that write their spectra into one folder at
// the same time, over an earlier family, the second started 0 to 450 ms
// after the first, at random: both end with status 0, and the folder holds
// the five files of one job, never some of each, and no hidden name. Each
// job has an adiabatic energy of its own, so that every file tells which
// job wrote it. (bench/concurrent_commits.sh runs many more trials, by
// hand.)
TEST(CorvaneProgram, TwoJobsThatWriteTheirSpectraIntoOneFolderAtOnceLeaveOneWholeFamily) {
  corvane_test::set_mpi_environment();
  const std::vector<std::pair<std::string, std::string>> jobs = {
      {"corvane.e", "0.393658470698"}, {"corvane.a", "0.393858470698"}, {"corvane.b", "0.394058470698"}};
  const auto write_inputs = [&](const test_support::ScratchDir& dir) {
    dir.write("kvx.cart.dat", formaldehyde());
    for (const auto& [name, ead] : jobs)
      dir.write(name, corvane_test::input_block({"dsfile = kvx.cart.dat", "maxvib = 6", "ead = " + ead,
                                                 "flog = log." + name.substr(name.size() - 1)}));
  };
  const auto spectra_in = [](const test_support::ScratchDir& dir) {
    std::vector<std::string> texts;
    for (const char* name : spectrum_files) texts.push_back(corvane_test::exists(dir, name) ? dir.read(name) : "");
    return texts;
  };
  std::map<std::string, std::vector<std::string>> alone;
  for (const auto& [name, ead] : jobs) {
    test_support::ScratchDir dir;
    write_inputs(dir);
    ASSERT_EQ(corvane_test::run_corvane(dir, name, 2).status, 0) << name;
    alone[name] = spectra_in(dir);
  }
  for (std::size_t k = 0; k < std::size(spectrum_files); ++k)
    ASSERT_NE(alone["corvane.a"][k], alone["corvane.b"][k]) << spectrum_files[k];
  std::mt19937 random(75);
  std::uniform_int_distribution<int> offset_ms(0, 450);
  for (int trial = 1; trial <= 3; ++trial) {
    const int offset = offset_ms(random);
    const std::string sentence = "trial " + std::to_string(trial) + ", second job " + std::to_string(offset) + " ms after";
    test_support::ScratchDir dir;
    write_inputs(dir);
    ASSERT_EQ(corvane_test::run_corvane(dir, "corvane.e", 2).status, 0);
    const std::vector<std::string> launch = {"-k", "10", "300", MPIEXEC, "--oversubscribe", "-n", "2", CORVANE_PROGRAM};
    auto with = [&](const char* input) {
      std::vector<std::string> args = launch;
      args.push_back(input);
      return args;
    };
    test_support::ChildProcess first("/usr/bin/timeout", with("corvane.a"), dir.path());
    std::this_thread::sleep_for(std::chrono::milliseconds(offset));
    test_support::ChildProcess second("/usr/bin/timeout", with("corvane.b"), dir.path());
    const auto a = first.wait(320), b = second.wait(320);
    EXPECT_TRUE(test_support::exited_with(a, 0)) << sentence;
    EXPECT_TRUE(test_support::exited_with(b, 0)) << sentence;
    const auto spectra = spectra_in(dir);
    EXPECT_TRUE(spectra == alone["corvane.a"] || spectra == alone["corvane.b"]) << sentence << ": a mixed family";
    EXPECT_EQ(test_support::hidden_names(dir.path()), std::vector<std::string>{}) << sentence;
  }
}

// A batch system's time limit (SIGTERM to the launcher) or Ctrl-C (SIGINT)
// while the stick files are written, on a file system without unnamed files
// (WithoutUnnamedFiles): each rank removes its temporaries,
// the job ends without success and the earlier results stay as they were.
// The launcher passes the signal on as SIGCONT at once and as SIGTERM a
// second later, with SIGKILL within milliseconds, which a named temporary
// does not outlive: a rank held up on a busy machine may not run its
// handler that soon, so the launcher is given two seconds here
// (tests/corvane/job_end_test.cpp has the unnamed files of other file
// systems, under the default timeouts, at every moment of a run).
TEST(CorvaneProgram, ASignalToTheLauncherDuringALongRunLeavesNoTemporaryAndEveryEarlierResult) {
  corvane_test::set_mpi_environment();
  const test_support::WithoutUnnamedFiles named;
  const test_support::ScopedEnvironment room("OMPI_MCA_odls_base_sigkill_timeout", "2");
  for (const int sig : {SIGTERM, SIGINT}) {
    test_support::ScratchDir dir;
    dir.write("kvx.cart.dat", formaldehyde());
    // Some 10^5 product states of each type (25 MB of stick files), each
    // spread by a kernel of 60000 steps of 1 cm-1 on either side: the stick
    // files stay open for some five seconds on an idle machine, longer than
    // the launcher takes to pass the signal on, while a rank needs some
    // 30 MB of memory.
    dir.write("corvane.inp", corvane_test::input_block({"dsfile = kvx.cart.dat", "ead = 0.393858470698", "maxvib = 8",
                                                         "fwhm = 6000 cm-1", "dw = 1 cm-1"}));
    for (const char* name : spectrum_files) dir.write(name, std::string("earlier ") + name + "\n");
    test_support::ChildProcess job(MPIEXEC, {"--oversubscribe", "-n", "2", CORVANE_PROGRAM, "corvane.inp"},
                                   dir.path());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    while (test_support::hidden_names(dir.path()).empty() && job.running() &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(test_support::hidden_names(dir.path()).empty()) << "the stick files were never begun";
    job.send(sig);
    const auto r = job.wait(120);
    EXPECT_TRUE(r.status != 0) << sig << ": the job ended as a complete run";
    EXPECT_EQ(test_support::hidden_names(dir.path()), std::vector<std::string>{}) << sig;
    for (const char* name : spectrum_files)
      EXPECT_TRUE(dir.read(name) == std::string("earlier ") + name + "\n") << sig << ": " << name << " was replaced";
  }
}

}  // namespace
}  // namespace program_test

// The program corvane as a user runs it, alone and under the MPI launcher,
// each run in its own directory: the same run on any number of ranks and
// with any block size, the rate and lifetime of a single line worked out by
// hand, the test run, the stop without selected modes, the error count and
// the timing lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "corvane_fixtures.hpp"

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
  std::string reference;
  double reference_lifetime = 0;
  std::vector<std::string> reference_files;
  for (int ranks : {1, 2, 4})
    for (const char* blocksize : {"1", "7", "10000"}) {
      const Job job(formaldehyde(), {"maxvib = 3", "ead = 3.5 eV", std::string("blocksize = ") + blocksize}, ranks);
      ASSERT_EQ(job.result.status, 0) << ranks << " ranks, blocksize " << blocksize << "\n" << job.result.err;
      EXPECT_EQ(job.result.out, "");
      std::string run = log_after_echo(job.log);
      // The rate is summed rank by rank and block by block: equal to 1e-12.
      const double lifetime = value_after(run, "  Lifetime      is: ");
      ASSERT_GT(lifetime, 0.0) << run;
      run = std::regex_replace(run, std::regex("Emission rate is:.*|Lifetime      is:.*"), "");
      std::vector<std::string> files;
      for (const char* name : spectrum_files) files.push_back(job.dir.read(name));
      if (reference.empty()) {
        reference = run;
        reference_lifetime = lifetime;
        reference_files = files;
        continue;
      }
      EXPECT_EQ(run, reference) << ranks << " ranks, blocksize " << blocksize;
      for (std::size_t f = 0; f < files.size(); ++f)
        EXPECT_TRUE(files[f] == reference_files[f]) << spectrum_files[f] << ": " << ranks << " ranks, blocksize " << blocksize;
      EXPECT_NEAR(lifetime, reference_lifetime, 1e-12 * reference_lifetime) << ranks << " ranks, blocksize " << blocksize;
    }
}

TEST(CorvaneProgram, TheRateAndLifetimeOfASingleLine) {
  // No displacement and one level per mode: the only transition is the 0-0
  // line at e00 = ead = 3 eV with F = 1, so k = e00^3 4/(3 c^3) mu^2 with
  // mu = 1 debye: 1.07482520e-10 atomic units, 4.4435e9 s-1, 225.049 ns.
  const Job job(corvane_test::result_file(4, std::vector<ModeRow>(6)), {"ead = 3 eV", "dipole_emi = 1 debye"}, 2);
  ASSERT_EQ(job.result.status, 0) << job.result.err;
  EXPECT_NE(job.log.find("  Emission rate is:        0.1074825E-09 au\n"), std::string::npos) << job.log;
  EXPECT_NEAR(value_after(job.log, "  Emission rate is: ") , 1.07482520e-10, 1e-16);
  EXPECT_NEAR(value_after(job.log, "  Lifetime      is: "), 225.049, 1e-3);
}

TEST(CorvaneProgram, ATestRunStopsAfterTheEstimateOnEveryRank) {
  for (int ranks : {0, 3}) {
    const Job job(formaldehyde(), {"maxvib = 3", "ead = 3 eV", "test = .true.", "print_time = .true."}, ranks);
    EXPECT_EQ(job.result.status, 0) << job.result.out << job.result.err;
    EXPECT_EQ(job.result.out, "");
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
    EXPECT_EQ(job.log.find("Emission rate"), std::string::npos);
  }
}

TEST(CorvaneProgram, NoSelectedModeStopsEveryRankWithStatusOne) {
  // No mode reaches a Huang-Rhys factor of 100 or a frequency change of 2.
  const Job job(formaldehyde(), {"seps = 100", "freqeps = 2"}, 2);
  EXPECT_EQ(job.result.status, 1) << job.result.err;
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

TEST(CorvaneProgram, TheErrorCountAndTheTimingLinesCloseTheLog) {
  std::vector<ModeRow> modes(6, ModeRow{1000.0, 0.3, 1100.0, 0.3});
  modes[1].freq1 = 0.0;
  const Job one(corvane_test::result_file(4, modes), {"ead = 2 eV", "print_time = .true."}, 0);
  ASSERT_EQ(one.result.status, 0) << one.result.err;
  const std::string rule(136, '=');
  EXPECT_NE(one.log.find("\n" + rule + "\n  There is        1 ERROR\n  Please find the key word ERROR in the log file!\n" +
                         rule + "\n"),
            std::string::npos)
      << one.log;
  EXPECT_TRUE(std::regex_search(one.log, std::regex("\n  Total time is +[0-9]+\\.[0-9]{3} m?s\n"))) << one.log;
  EXPECT_TRUE(std::regex_search(one.log, std::regex("\n  node :  0   Begin:  [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:.]{12}\n")));

  modes[2].freq2 = 0.0;
  modes[3].freq1 = 0.0;
  const Job three(corvane_test::result_file(4, modes), {"ead = 2 eV"}, 0);
  EXPECT_NE(three.log.find("  There are       3 ERRORs\n  Please find the key word ERROR in the log file!\n"),
            std::string::npos)
      << three.log;
  EXPECT_EQ(three.log.find("Total time"), std::string::npos);
}

TEST(CorvaneProgram, NoEmissionStateGivesAZeroRateAnInfiniteLifetimeAndAnEmptySpectrum) {
  // e00 below every level: emission keeps no level at all.
  const Job job(formaldehyde(), {"ead = -1 eV"}, 2);
  ASSERT_EQ(job.result.status, 0) << job.result.err;
  EXPECT_NE(job.log.find("  Emission rate is:        0.0000000E+00 au\n"), std::string::npos) << job.log;
  EXPECT_NE(job.log.find("  Lifetime      is:             Infinity ns\n"), std::string::npos) << job.log;
  EXPECT_NE(job.log.find("  No emission product state: the emission spectrum has no grid points.\n"), std::string::npos);
  // The stick files hold their headers; every row of the spectrum table has
  // the emission block in dashes.
  EXPECT_EQ(corvane_test::lines_of(job.dir.read("spec.sums.emi.dirac.dat")).size(), 2u);
  EXPECT_EQ(corvane_test::lines_of(job.dir.read("spec.sums.emi.dat")).size(), 3u);
  const auto table = corvane_test::lines_of(job.dir.read("spec.sums.spec.dat"));
  ASSERT_GT(table.size(), 100u);
  for (std::size_t i = 1; i < table.size(); ++i) ASSERT_EQ(table[i].substr(table[i].size() - 2), "--") << i;
}

TEST(CorvaneProgram, TheSpectrumFilesOfARunAndNothingElse) {
  const Job job(formaldehyde(), {"maxvib = 3", "ead = 3 eV", "if_cal_isc = .true."}, 2);
  ASSERT_EQ(job.result.status, 0) << job.result.err;
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(job.dir.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"corvane.inp", "kvx.cart.dat", "log", "spec.sums.abs.dat",
                                             "spec.sums.abs.dirac.dat", "spec.sums.emi.dat", "spec.sums.emi.dirac.dat",
                                             "spec.sums.isc.dat", "spec.sums.spec.dat"}));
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

TEST(CorvaneProgram, TheExampleRunsKvxThenCorvaneOnTwoRanks) {
  test_support::ScratchDir dir;
  for (const char* name : {"kvx.inp", "corvane.inp", "h2co_s0.out", "h2co_cation.out"})
    dir.write(name, corvane_test::read_file(std::string(KVX_EXAMPLE_DIR) + "/" + name));
  const auto kvx = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  ASSERT_EQ(kvx.status, 0) << kvx.err;
  const auto run = corvane_test::run_corvane(dir, "corvane.inp", 2, 300);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  for (const char* name : spectrum_files) EXPECT_TRUE(corvane_test::exists(dir, name)) << name;
  const std::string log = dir.read("log");
  // e00 = ead + ZPE(cation) - ZPE(neutral) = 0.393858470698 hartree
  // (86441.94 cm-1) - 547.54 cm-1 (the zero-point energies that
  // kvx.cart.dat lists) = 85894.40 cm-1.
  EXPECT_NEAR(value_after(log, "  Frequency(0-0)                        is "), 85894.40, 0.02) << log;
  EXPECT_GT(value_after(log, "  Emission rate is: "), 0.0);
}

// No file the run writes may be one it reads: the log, a spectrum file or a
// link among them that is the input file or the result file stops the run
// on rank 0 before it writes anything, with status 1, a message naming the
// key and both files, and every file in the directory as it was.
TEST(CorvaneProgram, AnInputThatIsAlsoAnOutputStopsTheRunBeforeAnythingIsWritten) {
  struct Row {
    const char* sentence;
    const char* result_name;  // where the result file stands
    std::vector<std::string> keys;
    const char* message;
  };
  const std::vector<Row> rows = {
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
  for (const Row& row : rows) {
    test_support::ScratchDir dir;
    dir.write(row.result_name, formaldehyde());
    std::vector<std::string> lines = row.keys;
    lines.insert(lines.end(), {"maxvib = 3", "ead = 3 eV"});
    dir.write("corvane.inp", corvane_test::input_block(lines));
    if (std::string(row.sentence).find("link") != std::string::npos)
      std::filesystem::create_symlink("kvx.cart.dat", dir.file("log"));
    const auto before = test_support::directory_snapshot(dir.path());
    const auto r = corvane_test::run_corvane(dir, "corvane.inp", 2, 120);
    EXPECT_EQ(r.status, 1) << row.sentence << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find(std::string("Error! ") + row.message), std::string::npos) << row.sentence << "\n" << r.out;
    EXPECT_EQ(test_support::directory_snapshot(dir.path()), before) << row.sentence;
  }
  // A test run writes its log alone: a result file named as a spectrum file
  // is read as usual.
  const Job test_run(formaldehyde(), {"maxvib = 3", "ead = 3 eV", "test = .true."}, 0);
  std::filesystem::rename(test_run.dir.file("kvx.cart.dat"), test_run.dir.file("spec.sums.spec.dat"));
  test_run.dir.write("corvane.inp", corvane_test::input_block({"dsfile = spec.sums.spec.dat", "maxvib = 3",
                                                                "ead = 3 eV", "test = .true."}));
  const auto r = corvane_test::run_corvane(test_run.dir, "corvane.inp", 0, 120);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// A batch system's time limit (SIGTERM to the launcher) or Ctrl-C (SIGINT)
// while the stick files are written: each rank removes its temporaries, the
// job ends without success and the earlier results stay as they were.
TEST(CorvaneProgram, ASignalToTheLauncherDuringALongRunLeavesNoTemporaryAndEveryEarlierResult) {
  corvane_test::set_mpi_environment();
  // The launcher passes the signal on to the ranks as SIGTERM a second after
  // it came and follows with SIGKILL a second later; a rank held up in a
  // write on a busy machine may not run its handler that soon. Two seconds
  // each give it room, and the run outlasts them.
  setenv("OMPI_MCA_odls_base_sigkill_timeout", "2", 1);
  for (const int sig : {SIGTERM, SIGINT}) {
    test_support::ScratchDir dir;
    dir.write("kvx.cart.dat", formaldehyde());
    // Some 10^6 product states of each type: longer than the signal takes.
    dir.write("corvane.inp",
              corvane_test::input_block(
                  {"dsfile = kvx.cart.dat", "ead = 0.393858470698", "maxvib = 13", "fwhm = 100 cm-1"}));
    for (const char* name : spectrum_files) dir.write(name, std::string("earlier ") + name + "\n");
    test_support::ChildProcess job(MPIEXEC, {"--oversubscribe", "-n", "2", CORVANE_PROGRAM, "corvane.inp"},
                                   dir.path());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    while (test_support::hidden_names(dir.path()).empty() && job.running() &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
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

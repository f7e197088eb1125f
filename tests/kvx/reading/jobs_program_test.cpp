// kvx on frequency files of more than one job (tests/data/qm/jobs): the
// state is the last job that computed a Hessian, with that job's geometry
// and masses, and standard output says so; a file none of whose jobs
// computed one is refused naming its jobs; a Gaussian log whose masses are
// not its checkpoint's is refused naming both. Expected frequencies: numpy's
// (the fixtures' README), NWChem's printed ones, and for the real GAMESS runs
// the independent re-read of tests/data/real/more/README.md.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "process.hpp"
#include "report_blocks.hpp"
#include "scratch_dir.hpp"
#include "state_fixtures.hpp"
#include "text_files.hpp"

namespace jobs_program_test {
namespace {

using kvx_test::frequency_block;

std::string job_file(const std::string& name) { return std::string(KVX_QM_DATA) + "/jobs/" + name; }
std::string real(const std::string& name) { return std::string(KVX_REAL_DATA) + "/" + name; }

struct KvxRun {
  int status = 0;
  std::string out, report;
};

// kvx with the file (and the checkpoint named after it, if any) as both
// states.
KvxRun run_kvx(const std::string& from, const std::string& name, const std::string& checkpoint = "",
            const std::string& checkpoint_name = "") {
  test_support::ScratchDir dir;
  kvx_test::copy_into(dir, from, name);
  if (!checkpoint.empty()) kvx_test::copy_into(dir, checkpoint, checkpoint_name);
  dir.write("kvx.inp", "&kvx\n  ffreq = '" + name + "', '" + name + "'\n/\n");
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  KvxRun run{r.status, r.out, ""};
  if (r.status == 0) run.report = dir.read("kvx.out");
  return run;
}

// The frequencies of the hand-made jobs' Hessians with their masses (numpy,
// tests/data/qm/jobs/README.md), cm-1.
const std::vector<double> job_b = {4.3103,   9.1595,   11.4542,  12.2546,   17.7207,   26.6434,
                                   689.5631, 856.3694, 923.3168, 1680.8211, 2049.2341, 2174.8891};
const std::vector<double> s0_deuterated = {-1.4697,  0.0000,    1.6000,    3.1467,    4.8385,    5.3741,
                                           962.0494, 1009.8376, 1140.9146, 1792.4111, 2131.7196, 2217.2851};
// Half a unit of the report's two decimals, and the numpy values' four.
constexpr double printed = 0.005 + 0.00005;

struct TwoJobs {
  const char* what;
  std::string file, name;
  std::string checkpoint = "", checkpoint_name = "";
  std::vector<double> expected = job_b;
};

void PrintTo(const TwoJobs& c, std::ostream* os) { *os << c.what; }

class KvxOnSeveralJobs : public testing::TestWithParam<TwoJobs> {};

TEST_P(KvxOnSeveralJobs, GivesTheFrequenciesOfTheLastFrequencyJobAndSaysWhichJobItIs) {
  const TwoJobs& c = GetParam();
  const KvxRun r = run_kvx(c.file, c.name, c.checkpoint, c.checkpoint_name);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("holds 2 jobs ("), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("the state is read from job 2, the last that computed a Hessian."), std::string::npos)
      << r.out;
  for (int mol = 1; mol <= 2; ++mol) {
    const std::vector<double> original = frequency_block(r.report, "Original freq", mol);
    ASSERT_EQ(original.size(), c.expected.size()) << r.report;
    for (std::size_t m = 0; m < original.size(); ++m)
      EXPECT_NEAR(original[m], c.expected[m], printed) << "state " << mol << ", mode " << m + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryFormatOfSeveralJobs, KvxOnSeveralJobs,
    testing::Values(
        TwoJobs{"GAMESS", job_file("gamess_two_jobs.out"), "a.out"},
        TwoJobs{"Q-Chem", job_file("qchem_two_jobs.out"), "a.out"},
        TwoJobs{"ORCA", job_file("orca_two_jobs.hess"), "a.hess"},
        TwoJobs{"Turbomole", job_file("turbomole_two_jobs.out"), "a.out"},
        TwoJobs{"Molpro", job_file("molpro_two_jobs.out"), "a.out"},
        TwoJobs{"NUMFORCE", job_file("numforce_two_jobs.out"), "a.out"},
        TwoJobs{"Gaussian log of two Link1 steps with its checkpoint", job_file("gaussian_two_jobs.log"), "a.log",
                job_file("gaussian_two_jobs.fchk"), "a.fchk"},
        TwoJobs{"Gaussian log of an isotopologue's Link1 step with its checkpoint",
                job_file("gaussian_isotopologue.log"), "a.log", job_file("gaussian_isotopologue.fchk"), "a.fchk",
                s0_deuterated}));

// NWChem's own projected frequencies of the task read (its "P.Frequency"
// lines), and those of kvx's projection, agree to 0.01 cm-1, whatever
// geometries the run defines or prints besides the frequency task's (the
// inputs beside the files, tests/data/qm/jobs/nwchem/README.md).
TEST(KvxOnSeveralJobs, NwchemRunsAndTasksGiveTheFrequenciesNwchemPrintedForTheTaskRead) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<double> printed;
    bool several_runs;
  };
  const auto nwchem = [](const std::string& name) { return kvx_test::read_file(job_file("nwchem/" + name)); };
  const std::vector<double> water = {2043.29, 4488.45, 4767.59};
  const std::vector<double> hdo = {1776.10, 3231.62, 4603.86};
  // B3LYP/STO-3G water at its input geometry, with deuterium for one H.
  const std::vector<double> g1 = {1795.68, 4350.65, 4636.85};
  const std::vector<double> hdo_restart = {1573.88, 3253.35, 4507.77};
  const std::vector<Case> cases = {
      {"two runs appended", nwchem("appended_runs.out"), hdo, true},
      {"a second frequency task on a new geometry of the atoms in another order", nwchem("two_freq_tasks.out"), hdo,
       false},
      {"an optimisation after the frequency task", nwchem("freq_then_optimize.out"), water, false},
      {"an optimisation, a geometry block for a later task, the frequencies", nwchem("opt_other_freq.out"),
       {2017.07, 3612.94, 3837.43}, false},
      {"two named geometries, the frequencies of the first", nwchem("named_set_freq.out"), g1, false},
      {"the same, numerical frequencies", nwchem("named_set_freq_numerical.out"), {1795.35, 4350.82, 4636.52}, false},
      {"the second named geometry optimised, its frequencies", nwchem("named_opt_freq.out"),
       {2017.05, 3613.03, 3837.53}, false},
      {"frequencies of g2 (atoms H, O, H), then of g1 (O, H, H)", nwchem("named_two_freqs.out"), g1, false},
      {"frequencies, then a new geometry block and a TDDFT task", nwchem("freq_then_tddft.out"), g1, false},
      {"frequencies twice, the second with deuterium", nwchem("freq_twice_masses.out"), hdo_restart, false},
      {"a restart without a geometry block, with deuterium", nwchem("restart_b.out"), hdo_restart, false},
      {"a run and its restart appended", nwchem("restart_a.out") + nwchem("restart_b.out"), hdo_restart, true},
  };
  test_support::ScratchDir files;
  for (const Case& c : cases) {
    const KvxRun r = run_kvx(files.write("run.out", c.text), "a.out");
    ASSERT_EQ(r.status, 0) << c.what << "\n" << r.out;
    EXPECT_EQ(r.out.find("holds 2 jobs") != std::string::npos, c.several_runs) << c.what << "\n" << r.out;
    const std::vector<double> projected = frequency_block(r.report, "Projected freq", 1);
    ASSERT_EQ(projected.size(), 9u) << c.what;
    for (std::size_t m = 0; m < 3; ++m) EXPECT_NEAR(projected[6 + m], c.printed[m], 0.01) << c.what << ", mode " << m + 7;
  }
}

TEST(KvxOnSeveralJobs, TwoRealGamessRunsAppendedGiveTheLastRunsFrequencies) {
  // A frequency run of divinylbenzene (GAMESS 2018) followed by an
  // optimisation with a Hessian (GAMESS 2004): the last run's own projected
  // lowest vibrations, as an independent re-read of that run alone gave them
  // (tests/data/real/more/README.md: 45.83, 81.28, 146.33, two decimals).
  test_support::ScratchDir dir;
  dir.write("a.out", kvx_test::read_file(real("gamess/dvb_ir.out")) +
                         kvx_test::read_file(real("more/gamess/ex_opt_hessian.out")));
  dir.write("kvx.inp", "&kvx\n  ffreq = 'a.out', 'a.out'\n/\n");
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("the state is read from job 2"), std::string::npos) << r.out;
  const std::vector<double> projected = frequency_block(dir.read("kvx.out"), "Projected freq", 1);
  ASSERT_EQ(projected.size(), 60u);
  const double rechecked[] = {45.83, 81.28, 146.33};
  for (std::size_t m = 0; m < 3; ++m) EXPECT_NEAR(projected[6 + m], rechecked[m], 0.01 + 0.005) << "mode " << m + 7;
}

TEST(KvxOnSeveralJobs, AFileNoneOfWhoseJobsComputedAHessianIsRefusedNamingTheJobs) {
  const KvxRun r = run_kvx(job_file("gamess_no_hessian.out"), "a.out");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("Error! The frequency file a.out (GAMESS_US) holds 2 jobs (job 1: lines 1-27; job 2: lines "
                       "28-46), none of which computed a Hessian"),
            std::string::npos)
      << r.out;
}

// A real NWChem run whose optimisation stopped unconverged never reached its
// frequency task: the message says so with NWChem's own lines and their
// numbers (tests/data/qc/failed_opt_nwchem/README.md), not only that the
// file holds no frequency calculation.
TEST(KvxOnSeveralJobs, AnNwchemRunWhoseOptimisationFailedIsNamedAsSuch) {
  test_support::ScratchDir dir;
  kvx_test::copy_into(dir, std::string(KVX_QC_DATA) + "/failed_opt_nwchem/h2o_failopt.out", "a.out");
  dir.write("kvx.inp", "&kvx\n  ffreq = 'a.out', 'a.out'\n/\n");
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("the file holds no frequency calculation, since the NWChem run stopped before its Hessian: its "
                       "optimisation did not converge (line 1618: \"Failed to converge in maximum number of steps or "
                       "available time\"), and it ended with an error: \"scf optimize failed\" (line 1723) at its "
                       "input line \"14: task scf optimize\". Rerun the optimisation to convergence (more steps: "
                       "maxiter in the driver block), then the frequency task"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("kvx.cart.dat")));
}

TEST(KvxOnSeveralJobs, AGaussianLogWhoseMassesAreNotItsCheckpointsIsRefusedNamingBoth) {
  const KvxRun r = run_kvx(job_file("gaussian_masses_differ.log"), "a.log", job_file("gaussian_masses_differ.fchk"),
                        "a.fchk");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("Error! The checkpoint file a.fchk does not belong to its log a.log: atom 3, H (Z = 1), has "
                       "the mass 1.0078300 amu in the log, 2.0141000 amu in the checkpoint."),
            std::string::npos)
      << r.out;
  // What the mismatch means, and how to pair the files.
  EXPECT_NE(r.out.find("The two files come from different jobs"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("turned into a.fchk by formchk"), std::string::npos) << r.out;
}

// A file whose last job, after the frequency job, is cut inside the heading
// of its Hessian is refused as cut, naming the file, its type and its jobs:
// it is not read from the earlier job.
TEST(KvxOnSeveralJobs, AFileWhoseLastJobIsCutInsideItsHessiansHeadingIsRefused) {
  const std::string water = kvx_test::read_file(job_file("nwchem/water.out"));
  test_support::ScratchDir files;
  const std::string cut = water + water.substr(0, water.find("MASS-WEIGHTED PROJ") + 9);
  const KvxRun r = run_kvx(files.write("cut.out", cut), "a.out");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("Error! The frequency file a.out (NWCHEM) holds 2 jobs (job 1: lines 1-835; job 2: lines "
                       "836-"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Keep the job of the state alone in a file"), std::string::npos) << r.out;
}

// The projected vibrations (modes 7 on) of state 1.
std::vector<double> projected_vibrations(const std::string& report) {
  const std::vector<double> all = frequency_block(report, "Projected freq", 1);
  return all.size() > 6 ? std::vector<double>(all.begin() + 6, all.end()) : std::vector<double>{};
}

// Gaussian 03 on Windows begins its log with the line of its first link,
// prints no "Entering Gaussian System" and ends its lines with CRLF: such a
// log (the real Gaussian 16 divinylbenzene log as Gaussian 03 writes it on
// Windows) with its checkpoint gives the frequencies Gaussian printed
// (tests/data/real/README.md: 53.1981 ... 3548.3320).
TEST(KvxOnSeveralJobs, AGaussian03WindowsLogWithCrlfLineEndsGivesTheFrequenciesGaussianPrinted) {
  const std::vector<std::string> lines = test_support::lines_of(kvx_test::read_file(real("gaussian/dvb_ir.out")));
  std::string log;
  for (std::size_t k = 3; k < lines.size(); ++k) {
    std::string line = k == 3 ? " Entering Link 1 = C:\\G03W\\l1.exe PID=      2540." : lines[k];
    if (line.find("Gaussian 16:  ES64L-G16RevA.03") != std::string::npos)
      line = " Gaussian 03:  IA32W-G03RevE.01 11-Sep-2007";
    log += line + "\r\n";
  }
  test_support::ScratchDir files;
  const KvxRun r = run_kvx(files.write("g03.log", log), "a.log", real("gaussian/dvb_ir.fchk"), "a.fchk");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<double> vibrations = projected_vibrations(r.report);
  ASSERT_EQ(vibrations.size(), 54u);
  const double printed_by_gaussian[] = {53.1981, 84.7415, 149.4005, 3548.3199, 3548.3320};
  const std::size_t modes[] = {0, 1, 2, 52, 53};
  for (std::size_t k = 0; k < 5; ++k) EXPECT_NEAR(vibrations[modes[k]], printed_by_gaussian[k], printed);
}

// A GAMESS Hessian run followed by an energy run whose input quotes
// "$CONTRL RUNTYP=HESSIAN $END" in a comment (echoed as an input card): the
// state is the Hessian run's, with the frequencies GAMESS printed for it
// (tests/data/real/README.md: 1691.24, 1691.29, 3639.72, 3639.78, 3661.48),
// and the quoted keyword begins no frequency calculation.
TEST(KvxOnSeveralJobs, AGamessRunQuotingRuntypHessianInACommentIsNoFrequencyRun) {
  const std::string hessian_run = kvx_test::read_file(real("gamess/nh3_ts_ir.out"));
  const std::vector<std::string> lines = test_support::lines_of(hessian_run);
  std::string energy_run;
  bool ended = false;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    std::string line = lines[k];
    if (line.find("EXECUTION OF GAMESS TERMINATED") != std::string::npos) ended = true;
    if ((k >= 367 && !ended) || (k >= 227 && k < 239)) continue;
    if (const std::size_t at = line.find("RUNTYP=HESSIAN"); at != std::string::npos) line.replace(at, 14, "RUNTYP=ENERGY ");
    energy_run += line + "\n";
    if (k == 103) energy_run += " INPUT CARD>! hessian run was: $CONTRL RUNTYP=HESSIAN $END\n";
  }
  test_support::ScratchDir files;
  const KvxRun r = run_kvx(files.write("two.out", hessian_run + energy_run), "a.out");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("the state is read from job 1, the last that computed a Hessian."), std::string::npos)
      << r.out;
  const std::vector<double> all = frequency_block(r.report, "Projected freq", 1);
  ASSERT_EQ(all.size(), 12u);
  const double printed_by_gamess[] = {1691.24, 1691.29, 3639.72, 3639.78, 3661.48};
  for (std::size_t k = 0; k < 5; ++k) EXPECT_NEAR(all[7 + k], printed_by_gamess[k], 0.02) << "mode " << k + 8;
}

// Two Q-Chem runs whose first lost its "Welcome to Q-Chem" line: the second
// run's banner still tells them apart, and the state is the second run's,
// with the frequencies Q-Chem printed for it (tests/data/real/README.md:
// 47.24 ... 3552.26).
TEST(KvxOnSeveralJobs, TwoQchemRunsWhoseFirstBannerIsLostGiveTheSecondRunsFrequencies) {
  std::string first = kvx_test::read_file(real("qchem/water_ir.out"));
  const std::size_t banner = first.find("Welcome to Q-Chem");
  first.erase(first.rfind('\n', banner) + 1, first.find('\n', banner) - first.rfind('\n', banner));
  test_support::ScratchDir files;
  const KvxRun r = run_kvx(files.write("two.out", first + kvx_test::read_file(real("qchem/dvb_ir.out"))), "a.out");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("holds 2 jobs (job 1: lines 1-"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("the state is read from job 2"), std::string::npos) << r.out;
  const std::vector<double> vibrations = projected_vibrations(r.report);
  ASSERT_EQ(vibrations.size(), 54u);
  const double printed_by_qchem[] = {47.24, 80.80, 152.36, 3552.24, 3552.26};
  const std::size_t modes[] = {0, 1, 2, 52, 53};
  // Q-Chem's two decimals, the re-check's 0.015 (the five-decimal masses)
  // and kvx's two decimals.
  for (std::size_t k = 0; k < 5; ++k) EXPECT_NEAR(vibrations[modes[k]], printed_by_qchem[k], 0.015 + 0.01);
}

// The lines of text up to line n, each with its line end.
std::string first_lines(const std::string& text, std::size_t n) {
  const std::vector<std::string> lines = test_support::lines_of(text);
  std::string head;
  for (std::size_t k = 0; k < n; ++k) head += lines[k] + "\n";
  return head;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// One NWChem run of two frequency tasks (tests/data/qm/jobs/nwchem/
// two_freq_321g.nw), trimmed inside the first task's normal modes or right
// after it, alone or after another run, gives the frequencies NWChem printed
// for that task; trimmed after the second, those of the second. Each says
// once, on standard output and in kvx.out, that the file lacks its closing
// line and which line it ends with. Cut after the second task began, it is
// refused, naming the line that began it: the second task was to give the
// state.
TEST(KvxOnSeveralJobs, ATrimmedNwchemRunIsReadWithAWarningUnlessCutAfterItsNextFrequencyTaskBegan) {
  const std::string run = kvx_test::read_file(job_file("nwchem/two_freq_321g.out"));
  const std::string water = kvx_test::read_file(job_file("nwchem/water.out"));
  const std::size_t water_lines = static_cast<std::size_t>(std::count(water.begin(), water.end(), '\n'));
  const std::vector<double> first_task = {1814.60, 3949.45, 4056.43};
  const std::vector<double> second_task = {1591.68, 2906.87, 4003.49};
  struct Case {
    std::size_t cut, last;
    const std::vector<double>& printed_by_nwchem;
  };
  test_support::ScratchDir files;
  for (const Case& c : {Case{785, 785, first_task}, Case{830, 829, first_task}, Case{1490, 1490, second_task}})
    for (const bool later : {false, true}) {
      SCOPED_TRACE(std::to_string(c.cut) + (later ? " after another run" : ""));
      const KvxRun r = run_kvx(files.write("cut.out", (later ? water : "") + first_lines(run, c.cut)), "a.out");
      ASSERT_EQ(r.status, 0) << r.out;
      const std::string warning = "Warning! The frequency file a.out (NWCHEM) ends without its program's closing "
                                  "line, at line " + std::to_string((later ? water_lines : 0) + c.last) + " (\"";
      // Once for each of the two states the file is given for.
      EXPECT_EQ(count_of(r.out, warning), 2u) << r.out;
      EXPECT_EQ(count_of(r.report, warning), 2u) << r.report;
      const std::vector<double> vibrations = projected_vibrations(r.report);
      ASSERT_EQ(vibrations.size(), 3u);
      for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(vibrations[k], c.printed_by_nwchem[k], 0.01 + 0.005);
    }
  const KvxRun begun = run_kvx(files.write("cut.out", first_lines(run, 1000)), "a.out");
  EXPECT_EQ(begun.status, 1) << begun.out;
  EXPECT_NE(begun.out.find("line 904, in the rest of the file"), std::string::npos) << begun.out;
  EXPECT_NE(begun.out.find("begins a frequency calculation (\"NWChem Nuclear Hessian and Frequency Analysis\")"),
            std::string::npos)
      << begun.out;
  const KvxRun whole = run_kvx(files.write("whole.out", run), "a.out");
  ASSERT_EQ(whole.status, 0) << whole.out;
  EXPECT_EQ(whole.out.find("Warning!"), std::string::npos) << whole.out;
  const std::vector<double> vibrations = projected_vibrations(whole.report);
  ASSERT_EQ(vibrations.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(vibrations[k], second_task[k], 0.01 + 0.005);
}

// The same run cut where its second task begins: in the input module that
// reads the task's directives (the task's kind not shown), or inside the
// task's heading. The whole run gives the second task's state, so neither
// cut is read from the first task: each is refused (status 1), naming the
// file, the line and what stands there.
TEST(KvxOnSeveralJobs, AnNwchemRunCutWhereItsNextTaskBeginsIsRefusedNamingTheLine) {
  const std::string run = kvx_test::read_file(job_file("nwchem/two_freq_321g.out"));
  const std::vector<std::string> lines = test_support::lines_of(run);
  ASSERT_NE(lines[831].find("NWChem Input Module"), std::string::npos);
  ASSERT_NE(lines[903].find("NWChem Nuclear Hessian and Frequency Analysis"), std::string::npos);
  struct Case {
    const char* what;
    std::string text;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"in the input module", first_lines(run, 840),
       "after line 832 (\"NWChem Input Module\") began to read the directives of a later step of it, whose kind "
       "the file does not show"},
      {"inside the heading", first_lines(run, 903) + lines[903].substr(0, 50),
       "after line 904 began a later step of it that may give another state (\"NWChem Nuclear Hessian and "
       "Freq\")"},
  };
  test_support::ScratchDir files;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const KvxRun r = run_kvx(files.write("cut.out", c.text), "a.out");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("Error! The frequency file a.out (NWCHEM): the file (lines 1-"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Warning!"), std::string::npos) << r.out;
  }
}

// A real NWChem frequency task followed by a TDDFT energy task that stopped
// on an error (freq_then_tddft_failed.out: NWChem's error lines after the
// TDDFT module's heading): the energy task gives no
// frequencies, and the state is the frequency task's, with the frequencies
// NWChem printed for it (1795.68 4350.65 4636.85) and the warning.
TEST(KvxOnSeveralJobs, AnNwchemRunWhoseLaterEnergyTaskFailedGivesTheFrequencyTasksState) {
  const std::string failed = kvx_test::read_file(job_file("nwchem/freq_then_tddft_failed.out"));
  test_support::ScratchDir files;
  const KvxRun r = run_kvx(files.write("failed.out", failed), "a.out");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string warning = "Warning! The frequency file a.out (NWCHEM) ends without its program's closing line, "
                              "at line 1106 (\"For further details see manual section:\")";
  EXPECT_EQ(count_of(r.out, warning), 2u) << r.out;
  EXPECT_EQ(count_of(r.report, warning), 2u) << r.report;
  const std::vector<double> vibrations = projected_vibrations(r.report);
  ASSERT_EQ(vibrations.size(), 3u);
  const double printed_by_nwchem[] = {1795.68, 4350.65, 4636.85};
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(vibrations[k], printed_by_nwchem[k], 0.01 + 0.005);
}

// Q-Chem prints "User input: 2 of 2" between the jobs of one input: a
// single-point job, that line, then the real water frequency job give the
// frequency job's state, 1860.10 3939.12 4272.64 cm-1 (the water job read
// alone by the previous release; Q-Chem printed 1860.10 3939.13 4272.66 with
// its own constants).
TEST(KvxOnSeveralJobs, AQchemFrequencyJobAfterASinglePointJobOfTheSameInputGivesItsFrequencies) {
  const std::string water = kvx_test::read_file(real("qchem/water_ir.out"));
  std::string single_point = water.substr(0, water.find(" Calculating analytic Hessian"));
  single_point.replace(single_point.find("jobtype = freq"), 14, "jobtype = sp  ");
  single_point += water.substr(water.find(" Total job time"));
  test_support::ScratchDir files;
  const KvxRun r = run_kvx(files.write("two.out", single_point + "\n\nUser input: 2 of 2\n\n" + water), "a.out");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("the state is read from job 2"), std::string::npos) << r.out;
  const std::vector<double> vibrations = projected_vibrations(r.report);
  ASSERT_EQ(vibrations.size(), 3u);
  const double expected[] = {1860.10, 3939.12, 4272.64};
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(vibrations[k], expected[k], 0.005 + 0.005);
}

// A NUL byte at the very end of a Gaussian log (read before, as the
// NUL after a GAMESS or NWChem run was refused): refused, naming the line.
TEST(KvxOnSeveralJobs, AGaussianLogEndingInANulByteIsRefusedNamingItsLine) {
  test_support::ScratchDir files;
  const std::string log = kvx_test::read_file(real("gaussian/dvb_ir.out"));
  const KvxRun r = run_kvx(files.write("nul.log", log + '\0'), "a.log", real("gaussian/dvb_ir.fchk"), "a.fchk");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("Error! The frequency file a.log (GAUSSIAN LOG): line 2678, in the frequency step the "
                       "state is read from (lines 1-2678), holds a NUL byte"),
            std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace jobs_program_test

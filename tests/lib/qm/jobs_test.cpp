// Files of more than one job (tests/data/qm/jobs): every quantity of a state
// comes from the last job that computed a Hessian, as if that job's file
// were read alone; a file of one job is read whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "damaged_rows.hpp"
#include "qm/jobs.hpp"
#include "qm/qm_file.hpp"
#include "qm_test_support.hpp"
#include "rt/array.hpp"
#include "scratch_dir.hpp"

namespace jobs_test {
namespace {

using qm_test::fixture;
using test_support::read_file;
using test_support::ScratchDir;

std::string job_file(const std::string& name) { return fixture("jobs/" + name); }
std::string real(const std::string& name) { return std::string(QM_REAL_DATA_DIR) + "/" + name; }

// The number of the line of text at offset at (from 1).
int line_at(const std::string& text, std::size_t at) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}
int lines_of(const std::string& text) { return line_at(text, text.size()) - (text.ends_with('\n') ? 1 : 0); }

// Everything a state takes from a frequency file.
struct State {
  int natom = 0;
  std::vector<int> nat;
  std::vector<double> mass, x, fc;
};

State read_state(const std::string& file, bool with_hessian) {
  State s;
  int info = 0;
  lib::qm_file_natom(file, s.natom, info);
  if (s.natom < 1) return s;
  rt::Array<int, 1> nat("nat", s.natom);
  rt::Array<double, 1> mass("mass", s.natom);
  rt::Array<double, 2> x("x", 3, s.natom);
  rt::Array<double, 2> fc("fc", 3 * s.natom, 3 * s.natom);
  lib::qm_file_nat(file, s.natom, nat, info);
  lib::qm_file_mass(file, s.natom, mass, info);
  lib::qm_file_coord(file, s.natom, x, info);
  if (with_hessian) lib::qm_file_fc(file, s.natom, fc, info);
  s.nat.assign(nat.begin(), nat.end());
  s.mass.assign(mass.begin(), mass.end());
  s.x.assign(x.begin(), x.end());
  s.fc.assign(fc.begin(), fc.end());
  return s;
}

// The text without its first line that holds marker.
std::string without_line_holding(const std::string& text, const std::string& marker) {
  const std::size_t at = text.find(marker);
  EXPECT_NE(at, std::string::npos) << marker;
  if (at == std::string::npos) return text;
  const std::size_t begin = text.rfind('\n', at) + 1, end = text.find('\n', at) + 1;
  return text.substr(0, begin) + text.substr(end);
}

// GAMESS's lines that begin and end a run, as Firefly prints them.
std::string as_firefly(std::string text) {
  text = test_support::replaced(text, "EXECUTION OF GAMESS BEGUN", "EXECUTION OF FIREFLY BEGUN");
  return test_support::replaced(text, "EXECUTION OF GAMESS TERMINATED", "EXECUTION OF FIREFLY TERMINATED");
}

// A GAMESS energy run of NH3 (from the real RUNTYP=HESSIAN run, its lines
// up to the SCF's properties and its last lines, RUNTYP=ENERGY) whose input
// quotes the Hessian run in a comment card, which GAMESS echoes.
std::string gamess_energy_quoting_hessian() {
  const std::vector<std::string> lines = test_support::lines_of(read_file(real("gamess/nh3_ts_ir.out")));
  std::string text;
  bool ended = false;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    std::string line = lines[k];
    if (line.find("EXECUTION OF GAMESS TERMINATED") != std::string::npos) ended = true;
    if (k >= 367 && !ended) continue;
    if (k >= 227 && k < 239) continue;  // the Hessian's control parameters
    const std::size_t runtyp = line.find("RUNTYP=HESSIAN");
    if (runtyp != std::string::npos) line.replace(runtyp, 14, "RUNTYP=ENERGY ");
    text += line + "\n";
    if (k == 103) text += " INPUT CARD>! hessian run was: $CONTRL RUNTYP=HESSIAN $END\n";
  }
  return text;
}

struct TwoJobs {
  const char* what;
  std::string file;   // several jobs
  std::string alone;  // the job a state is read from, alone
  bool with_hessian;  // a Gaussian log's Hessian is in its checkpoint
  // The largest difference of a force constant allowed: 0 where the job is
  // the same text; NWChem's two runs print the Hessian's zeros (1e-17 and
  // below) as the noise of each run.
  double fc_noise = 0.0;
};

void PrintTo(const TwoJobs& c, std::ostream* os) { *os << c.what; }

class FileOfSeveralJobs : public testing::TestWithParam<TwoJobs> {};

TEST_P(FileOfSeveralJobs, GivesTheStateOfItsLastFrequencyJobAsThatJobAlone) {
  const TwoJobs& c = GetParam();
  const State several = read_state(c.file, c.with_hessian);
  const State alone = read_state(c.alone, c.with_hessian);
  ASSERT_GE(alone.natom, 1);
  EXPECT_EQ(several.natom, alone.natom);
  EXPECT_EQ(several.nat, alone.nat);
  EXPECT_EQ(several.mass, alone.mass);
  EXPECT_EQ(several.x, alone.x);
  ASSERT_EQ(several.fc.size(), alone.fc.size());
  for (std::size_t k = 0; k < alone.fc.size(); ++k)
    EXPECT_LE(std::fabs(several.fc[k] - alone.fc[k]), c.fc_noise) << "element " << k;
}

INSTANTIATE_TEST_SUITE_P(
    EveryFormatOfSeveralJobs, FileOfSeveralJobs,
    testing::Values(
        TwoJobs{"GAMESS: two runs appended", job_file("gamess_two_jobs.out"), job_file("gamess_job_b.out"), true},
        TwoJobs{"Q-Chem: two jobs", job_file("qchem_two_jobs.out"), job_file("qchem_job_b.out"), true},
        TwoJobs{"ORCA: two Hessian files appended", job_file("orca_two_jobs.hess"), job_file("orca_job_b.hess"),
                true},
        TwoJobs{"Turbomole: two aoforce outputs appended", job_file("turbomole_two_jobs.out"),
                job_file("turbomole_job_b.out"), true},
        TwoJobs{"Molpro: two runs appended", job_file("molpro_two_jobs.out"), job_file("molpro_job_b.out"), true},
        TwoJobs{"NUMFORCE: two outputs appended", job_file("numforce_two_jobs.out"), job_file("numforce_job_b.out"),
                true},
        TwoJobs{"Gaussian: a Link1 log of two frequency steps", job_file("gaussian_two_jobs.log"),
                job_file("gaussian_job_b.log"), false},
        TwoJobs{"NWChem: two runs appended", job_file("nwchem/appended_runs.out"), job_file("nwchem/hdo.out"),
                true},
        TwoJobs{"NWChem: a second frequency task on a new geometry of the atoms in another order",
                job_file("nwchem/two_freq_tasks.out"), job_file("nwchem/hdo.out"), true, 1e-15},
        TwoJobs{"NWChem: an optimisation after the frequency task", job_file("nwchem/freq_then_optimize.out"),
                job_file("nwchem/water.out"), true, 1e-15}));

TEST(FileOfSeveralJobs, TheJobsAreNumberedByTheirLinesAndTheLastFrequencyJobIsRead) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::vector<int>> jobs;  // first line, last line, 1 for a Hessian
    int read;
  };
  const std::vector<Case> cases = {
      {"two GAMESS runs, each from its line \"EXECUTION OF GAMESS BEGUN\"", job_file("gamess_two_jobs.out"),
       {{1, 56, 1}, {57, 104, 1}}, 2},
      {"two GAMESS runs without a Hessian: none is read", job_file("gamess_no_hessian.out"),
       {{1, 27, 0}, {28, 46, 0}}, 0},
      {"a Gaussian Link1 log: the second step from its Link1 line", job_file("gaussian_isotopologue.log"),
       {{1, 42, 1}, {43, 79, 1}}, 2},
      {"two NWChem runs: the second from its banner", job_file("nwchem/appended_runs.out"),
       {{1, 835, 1}, {836, 1660, 1}}, 2},
      {"a file of one job (its lines not counted)", job_file("qchem_job_b.out"), {{1, 0, 1}}, 1},
      {"a checkpoint file holds one job", job_file("gaussian_job_b.fchk"), {{1, 0, 0}}, 0},
  };
  for (const Case& c : cases) {
    const lib::qm::FileJobs found = lib::qm_file_jobs(c.file);
    std::vector<std::vector<int>> jobs;
    for (const lib::qm::Job& job : found.jobs) jobs.push_back({job.first_line, job.last_line, job.frequency ? 1 : 0});
    EXPECT_EQ(jobs, c.jobs) << c.what;
    EXPECT_EQ(found.read, c.read) << c.what;
  }
}

TEST(FileOfSeveralJobs, AnIsotopologueStepIsReadWithItsOwnMasses) {
  // The Link1 step with deuterium: its masses, not the first step's.
  const State s = read_state(job_file("gaussian_isotopologue.log"), false);
  EXPECT_EQ(s.mass, (std::vector<double>{12.0, 15.99491, 2.0141, 2.0141}));
}

// NWChem's frequency task lists the atoms it computed the Hessian of under
// "Atom information": tag, number, x, y, z (bohr) and mass, between rules.
// The last such table of a file, as NWChem printed it.
struct AtomTable {
  std::vector<std::string> tags;
  std::vector<double> x, mass;
};

AtomTable last_atom_table(const std::string& text) {
  AtomTable t;
  std::istringstream in(text.substr(text.rfind("Atom information")));
  std::string line;
  for (int k = 0; k < 3; ++k) std::getline(in, line);
  while (std::getline(in, line) && line.find("---") == std::string::npos) {
    for (char& c : line)
      if (c == 'D') c = 'E';
    std::istringstream row(line);
    std::string tag;
    int number = 0;
    double x = 0, y = 0, z = 0, m = 0;
    row >> tag >> number >> x >> y >> z >> m;
    t.tags.push_back(tag);
    t.x.insert(t.x.end(), {x, y, z});
    t.mass.push_back(m);
  }
  return t;
}

// Every layout of tasks and geometries of one NWChem run (water, the inputs
// beside the files in tests/data/qm/jobs/nwchem and
// tests/data/qc/water_units_nwchem): the state has the atoms, the positions
// and the masses that its frequency task's atom table lists, whatever
// geometries the run printed before or after the task, in whatever unit,
// and whatever line ends the file was copied with (CRLF, CR CR LF).
TEST(FileOfSeveralJobs, AnNwchemStateIsTheAtomsItsFrequencyTaskListed) {
  struct Case {
    const char* what;
    std::string text;
  };
  const auto nwchem = [](const std::string& name) { return read_file(job_file("nwchem/" + name)); };
  const auto water = [](const std::string& name) {
    return read_file(std::string(QC_DATA_DIR) + "/water_units_nwchem/" + name);
  };
  const std::vector<Case> cases = {
      {"an optimisation, then a geometry block for a later task, then the frequencies", nwchem("opt_other_freq.out")},
      {"two named geometries, the frequencies of the first (set geometry)", nwchem("named_set_freq.out")},
      {"the same with numerical frequencies", nwchem("named_set_freq_numerical.out")},
      {"the second of two named geometries optimised, then its frequencies", nwchem("named_opt_freq.out")},
      {"frequencies of g2 (atoms H, O, H), then of g1 (O, H, H)", nwchem("named_two_freqs.out")},
      {"frequencies, then a new geometry block and a TDDFT task", nwchem("freq_then_tddft.out")},
      {"frequencies twice, the second with deuterium, no new geometry", nwchem("freq_twice_masses.out")},
      {"a restart without a geometry block, with deuterium", nwchem("restart_b.out")},
      {"a run and its restart appended", nwchem("restart_a.out") + nwchem("restart_b.out")},
      {"a second frequency task on a new geometry", nwchem("two_freq_tasks.out")},
      {"an optimisation after the frequency task", nwchem("freq_then_optimize.out")},
      {"two named geometries a1, a2 of SCF/3-21G water, the frequencies of a1", water("w_named.out")},
      {"the same, a1 in a.u. with atoms tagged O1, H_a, H_b", water("w_named_au.out")},
      {"a geometry in a.u. (units au)", water("w_au.out")},
      {"a geometry in a.u. (units bohr)", water("w_bohr.out")},
      {"a geometry in picometer", water("w_pm.out")},
      {"a geometry in nanometer", water("w_nm.out")},
      {"atoms tagged O1, H_a, H_b", water("w_tags.out")},
  };
  const std::map<std::string, int> atomic_number = {{"O", 8}, {"H", 1}};
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AtomTable listed = last_atom_table(c.text);
    const State s = read_state(dir.write("run.out", c.text), true);
    ASSERT_EQ(s.natom, static_cast<int>(listed.tags.size()));
    for (int a = 0; a < s.natom; ++a) {
      EXPECT_EQ(s.nat[a], atomic_number.at(listed.tags[a])) << "atom " << a + 1;
      // The masses of the isotopes the table lists (NWChem's own oxygen,
      // 15.994910, is 3e-7 of it from the element table's 15.99491464).
      EXPECT_NEAR(s.mass[a], listed.mass[a], 1e-6 * listed.mass[a]) << "atom " << a + 1;
      // The positions to its eight digits, of the table or of the
      // geometry whose positions it lists (eight decimals of an angstrom).
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(s.x[3 * a + k], listed.x[3 * a + k], 1e-7) << "atom " << a + 1 << ", axis " << k + 1;
    }
    // The file with the line ends of a Windows program or copy: every value
    // bit for bit.
    for (const std::string end : {"\r\n", "\r\r\n"}) {
      const State copied = read_state(dir.write("run.out", test_support::joined(test_support::split_lines(c.text), end)), true);
      EXPECT_EQ(copied.nat, s.nat) << (end.size() == 2 ? "CRLF" : "CR CR LF");
      EXPECT_EQ(copied.mass, s.mass) << (end.size() == 2 ? "CRLF" : "CR CR LF");
      EXPECT_EQ(copied.x, s.x) << (end.size() == 2 ? "CRLF" : "CR CR LF");
      EXPECT_EQ(copied.fc, s.fc) << (end.size() == 2 ? "CRLF" : "CR CR LF");
    }
  }
}

// A file whose last job, after the job with a Hessian, is cut inside the
// heading of its own Hessian or holds a NUL byte there (a file written when a
// run or a copy stopped), or lost that heading, cannot say which job is the
// state: it is refused, naming the job and, for a NUL, its line, not read
// from the earlier job. Each file is a real or hand-made output followed by
// a damaged copy of itself.
TEST(FileOfSeveralJobs, ALastJobCutOrDamagedInItsHessiansHeadingIsRefused) {
  enum class Damage { cut_inside, nul_inside, deleted };
  struct Case {
    const char* what;
    std::string file;
    std::string begins;  // the line that begins a job
    std::string heading;
    std::vector<Damage> damages;
  };
  const std::vector<Damage> all = {Damage::cut_inside, Damage::nul_inside, Damage::deleted};
  const std::vector<Case> cases = {
      {"NWChem", job_file("nwchem/water.out"), "Northwest Computational", "MASS-WEIGHTED PROJECTED HESSIAN", all},
      {"GAMESS", real("gamess/nh3_ts_ir.out"), "EXECUTION OF GAMESS BEGUN", "CARTESIAN FORCE CONSTANT MATRIX", all},
      {"Q-Chem", real("qchem/water_ir.out"), "Welcome to Q-Chem", "Hessian of the SCF Energy", all},
      {"Turbomole", real("turbomole/aoforce.out"), "TURBOMOLE V", "CARTESIAN FORCE CONSTANT MATRIX", all},
      {"Molpro", real("molpro/dvb_ir.out"), "PROGRAM SYSTEM MOLPRO", "Force Constants", all},
      {"ORCA", job_file("orca_job_b.hess"), "$orca_hessian_file", "$hessian", all},
      {"NUMFORCE", job_file("numforce_job_b.out"), "NUMERICAL FREQUENCY", "Unprojected Force Constant Matrix", all},
      // The log prints " Frequencies --" on every row of its analysis: only
      // one cut inside the first leaves it none.
      {"Gaussian log", real("gaussian/dvb_ir.out"), "Entering Gaussian System", " Frequencies --",
       {Damage::cut_inside}},
  };
  ScratchDir dir;
  for (const Case& c : cases)
    for (const Damage d : c.damages) {
      const std::string whole = read_file(c.file);
      const std::size_t at = whole.find(c.heading);
      ASSERT_NE(at, std::string::npos) << c.what;
      std::string copy;
      if (d == Damage::cut_inside) copy = whole.substr(0, at + c.heading.size() / 2);
      if (d == Damage::nul_inside) copy = whole.substr(0, at + 4) + '\0' + whole.substr(at + 5);
      if (d == Damage::deleted)
        copy = whole.substr(0, whole.rfind('\n', at) + 1) + whole.substr(whole.find('\n', at) + 1);
      const std::string text = whole + copy;
      const std::string second_job =
          "job 2 (lines " + std::to_string(lines_of(whole) + line_at(whole, whole.find(c.begins))) + "-";
      const lib::qm::FileJobs found = lib::qm_file_jobs(dir.write("two.out", text));
      SCOPED_TRACE(std::string(c.what) + (d == Damage::cut_inside   ? ", cut inside"
                                          : d == Damage::nul_inside ? ", a NUL inside"
                                                                    : ", deleted"));
      EXPECT_EQ(found.read, 1);
      EXPECT_NE(found.refusal.find(second_job), std::string::npos) << found.refusal;
      if (d == Damage::nul_inside) {
        EXPECT_NE(found.refusal.find("line " + std::to_string(lines_of(whole) + line_at(whole, at)) +
                                     ", in job 2"),
                  std::string::npos)
            << found.refusal;
      }
    }
}

// The readers refuse such a file themselves (for every program that reads
// one), with the same message.
TEST(FileOfSeveralJobs, AReaderOfAFileWhoseStateCannotBeToldEndsWithStatus1) {
  ScratchDir dir;
  const std::string water = read_file(job_file("nwchem/water.out"));
  const std::string file = dir.write("two.out", water + water.substr(0, water.find("MASS-WEIGHTED PROJECTED")));
  const test_support::ProcessResult r = qm_test::probe({"fc", file, "3"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind("Error! The frequency file " + file + " holds 2 jobs (job 1: lines 1-835; job 2: lines 836-",
                        0),
            0u)
      << r.out;
  EXPECT_NE(r.out.find("Keep the job of the state alone in a file"), std::string::npos) << r.out;
}

// Two GAMESS runs whose second lost the line that begins a run (deleted, a
// NUL in it, lower-cased) read as one job that ends twice: their steps cannot
// be told apart, and the file is refused, naming both ends, each quoted for
// itself (they print their dates), instead of giving the geometry of one run
// with the Hessian of the other.
TEST(FileOfSeveralJobs, TwoGamessRunsWhoseLineBetweenThemIsLostAreRefused) {
  const std::string first = read_file(real("gamess/dvb_ir.out"));
  const std::string second = read_file(real("more/gamess/ex_opt_hessian.out"));
  const std::string begun = "EXECUTION OF GAMESS BEGUN";
  const std::size_t at = second.find(begun);
  const std::size_t line_start = second.rfind('\n', at) + 1, line_end = second.find('\n', at) + 1;
  struct Case {
    const char* what;
    std::string second;
    int lines_lost;
  };
  std::string lower = second;
  for (std::size_t k = at; k < at + begun.size(); ++k) lower[k] = static_cast<char>(std::tolower(lower[k]));
  const std::vector<Case> cases = {
      {"the line deleted", second.substr(0, line_start) + second.substr(line_end), 1},
      {"a NUL in it", second.substr(0, at + 3) + '\0' + second.substr(at + 4), 0},
      {"lower-cased", lower, 0},
  };
  const std::string ended = "EXECUTION OF GAMESS TERMINATED";
  const int first_end = line_at(first, first.find(ended));
  const int second_end = lines_of(first) + line_at(second, second.find(ended));
  ScratchDir dir;
  for (const Case& c : cases) {
    const lib::qm::FileJobs found = lib::qm_file_jobs(dir.write("two.out", first + c.second));
    EXPECT_EQ(found.jobs.size(), 1u) << c.what;
    EXPECT_NE(found.refusal.find("holds two runs: \"" + ended), std::string::npos)
        << c.what << ": " << found.refusal;
    // The two ends print their dates: each is quoted on its own line.
    const std::size_t first_quoted = found.refusal.find("Mon Aug  5 13:01:48");
    const std::size_t between = found.refusal.find("\" stands on line " + std::to_string(first_end) + " and \"");
    const std::size_t second_quoted = found.refusal.find("Fri Aug 26 18:04:22");
    EXPECT_TRUE(first_quoted < between && between < second_quoted && second_quoted != std::string::npos)
        << c.what << ": " << found.refusal;
    EXPECT_NE(found.refusal.find("\" on line " + std::to_string(second_end - c.lines_lost) +
                                 ", where a run prints one such line"),
              std::string::npos)
        << c.what << ": " << found.refusal;
  }
  // The first run cut before its end, the second's line lost: the atom
  // count, which a run prints once, shows the two runs.
  const std::string cut_first = first.substr(0, first.rfind('\n', first.find(ended)) + 1);
  const std::string& lost = cases[0].second;
  const std::string count = "TOTAL NUMBER OF ATOMS";
  const lib::qm::FileJobs found = lib::qm_file_jobs(dir.write("two.out", cut_first + lost));
  EXPECT_NE(found.refusal.find("holds two runs: \"" + count), std::string::npos) << found.refusal;
  EXPECT_NE(found.refusal.find("on lines " + std::to_string(line_at(first, first.find(count))) + " and " +
                               std::to_string(lines_of(cut_first) + line_at(lost, lost.find(count))) + ","),
            std::string::npos)
      << found.refusal;
}

// Firefly writes GAMESS's layout and begins each run with "EXECUTION OF
// FIREFLY BEGUN": two runs appended, a frequency run and an optimisation
// without a Hessian after it, are two jobs, and the state is the frequency
// run's, as that run alone. (The runs are real GAMESS runs with Firefly's
// lines that begin and end a run; the optimisation is ex_opt_hessian.out
// without its Hessian and the analysis of it.)
TEST(FileOfSeveralJobs, FireflyRunsAppendedAreJobsApart) {
  const std::string frequencies = read_file(real("gamess/dvb_ir.out"));
  std::string optimisation = read_file(real("more/gamess/ex_opt_hessian.out"));
  const std::size_t hessian = optimisation.find("          CARTESIAN FORCE CONSTANT MATRIX");
  const std::string analysis_end = "......END OF NORMAL COORDINATE ANALYSIS......";
  const std::size_t after = optimisation.find('\n', optimisation.find(analysis_end)) + 1;
  optimisation = optimisation.substr(0, hessian) + optimisation.substr(after);
  ScratchDir dir;
  const std::string file = dir.write("firefly.out", as_firefly(frequencies) + as_firefly(optimisation));
  const lib::qm::FileJobs found = lib::qm_file_jobs(file);
  EXPECT_EQ(found.jobs.size(), 2u);
  EXPECT_EQ(found.read, 1);
  EXPECT_EQ(found.refusal, "");
  const State several = read_state(file, true);
  const State alone = read_state(real("gamess/dvb_ir.out"), true);
  EXPECT_EQ(several.nat, alone.nat);
  EXPECT_EQ(several.mass, alone.mass);
  EXPECT_EQ(several.x, alone.x);
  EXPECT_EQ(several.fc, alone.fc);
}

// A GAMESS run is read up to the normal coordinate analysis of its Hessian:
// a geometry printed after it (a later step, as an IRC prints them) is not
// the Hessian's.
TEST(FileOfSeveralJobs, AGamessGeometryPrintedAfterTheHessiansAnalysisIsNotRead) {
  const std::string run = read_file(real("gamess/nh3_ts_ir.out"));
  const std::string later_table =
      " COORDINATES OF ALL ATOMS ARE (ANGS)\n"
      "   ATOM   CHARGE       X              Y              Z\n"
      " ------------------------------------------------------------\n"
      " N           7.0   0.1000000000   0.2000000000   0.3000000000\n"
      " H           1.0   1.1000000000   0.2000000000   0.3000000000\n"
      " H           1.0   0.1000000000   1.2000000000   0.3000000000\n"
      " H           1.0   0.1000000000   0.2000000000   1.3000000000\n\n";
  const std::size_t end = run.find('\n', run.find("END OF NORMAL COORDINATE ANALYSIS")) + 1;
  ScratchDir dir;
  const State later = read_state(dir.write("later.out", run.substr(0, end) + later_table + run.substr(end)), true);
  const State alone = read_state(real("gamess/nh3_ts_ir.out"), true);
  EXPECT_EQ(later.nat, alone.nat);
  EXPECT_EQ(later.x, alone.x);
  EXPECT_EQ(later.fc, alone.fc);
}

// A frequency sign counts only where the program prints it, not where it
// echoes its input, whose comments may say anything: a frequency run
// followed by a run whose echoed input quotes the sign is read from the
// frequency run, as that run alone, in every format that echoes its input.
TEST(FileOfSeveralJobs, AFrequencySignInTheEchoOfALaterRunsInputIsNoFrequencyCalculation) {
  struct Case {
    const char* what;
    std::string first, second;
  };
  const std::string water_ir = read_file(real("qchem/water_ir.out"));
  // A Q-Chem single point whose $comment quotes the frequency job: the
  // job's lines up to its echoed input, and its end.
  std::string qchem_energy = water_ir.substr(0, water_ir.find("$molecule"));
  qchem_energy = test_support::replaced(qchem_energy, " Water, frequencies (analytic), RB3LYP/STO-3G",
                                        " Water again; the VIBRATIONAL ANALYSIS was the job before");
  qchem_energy = test_support::replaced(qchem_energy, "jobtype = freq", "jobtype = sp");
  qchem_energy += "$molecule\n read\n$end\n--------------------------------------------------------------\n"
                  " Total job time:  0.10s(wall), 0.10s(cpu) \n";
  const std::vector<Case> cases = {
      {"GAMESS: RUNTYP=HESSIAN in a comment card", read_file(real("gamess/nh3_ts_ir.out")),
       gamess_energy_quoting_hessian()},
      {"Firefly: the same", as_firefly(read_file(real("gamess/nh3_ts_ir.out"))),
       as_firefly(gamess_energy_quoting_hessian())},
      {"NWChem: the frequency module's heading in a comment of an echoed input deck",
       read_file(job_file("nwchem/two_freq_321g.out")), read_file(job_file("nwchem/energy_echo.out"))},
      {"Q-Chem: VIBRATIONAL ANALYSIS in the $comment of the echoed user input", water_ir, qchem_energy},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir.write("two.out", c.first + c.second);
    const lib::qm::FileJobs found = lib::qm_file_jobs(file);
    EXPECT_EQ(found.jobs.size(), 2u);
    EXPECT_EQ(found.read, 1);
    EXPECT_EQ(found.refusal, "");
    const State several = read_state(file, true);
    const State alone = read_state(dir.write("one.out", c.first), true);
    EXPECT_EQ(several.nat, alone.nat);
    EXPECT_EQ(several.mass, alone.mass);
    EXPECT_EQ(several.x, alone.x);
    EXPECT_EQ(several.fc, alone.fc);
  }
}

// Two runs appended whose first lost the line that begins a run: the lines
// above the banner that stands hold what a run prints only after its
// beginning (its end, its Hessian), so they are a run of their own, and the
// remaining banner begins the second; the last frequency run is read, as
// that run alone. (The second run's lost banner is refused:
// TwoGamessRunsWhoseLineBetweenThemIsLostAreRefused.)
TEST(FileOfSeveralJobs, ARunWhoseFirstBannerIsLostIsAJobOfItsOwnAndTheLastRunIsRead) {
  struct Case {
    const char* what;
    std::string first, second;
    std::string begins;  // the line that begins a run
    bool with_hessian;
  };
  const auto real_file = [](const std::string& name) { return read_file(real(name)); };
  const std::vector<Case> cases = {
      {"Q-Chem", real_file("qchem/water_ir.out"), real_file("qchem/dvb_ir.out"), "Welcome to Q-Chem", true},
      {"GAMESS", real_file("gamess/nh3_ts_ir.out"), real_file("gamess/dvb_ir.out"), "EXECUTION OF GAMESS BEGUN",
       true},
      {"Firefly", as_firefly(real_file("gamess/nh3_ts_ir.out")), as_firefly(real_file("gamess/dvb_ir.out")),
       "EXECUTION OF FIREFLY BEGUN", true},
      {"Gaussian", real_file("gaussian/dvb_ir.out"), real_file("gaussian/ch3oh-freq.g09"),
       "Entering Gaussian System", false},
      {"NWChem", read_file(job_file("nwchem/water.out")), read_file(job_file("nwchem/hdo.out")),
       "Northwest Computational Chemistry Package", true},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string first = without_line_holding(c.first, c.begins);
    const std::string file = dir.write("two.out", first + c.second);
    const lib::qm::FileJobs found = lib::qm_file_jobs(file);
    ASSERT_EQ(found.jobs.size(), 2u) << found.refusal;
    EXPECT_EQ(found.jobs[1].first_line, lines_of(first) + line_at(c.second, c.second.find(c.begins)));
    EXPECT_EQ(found.read, 2);
    EXPECT_EQ(found.refusal, "");
    const State several = read_state(file, c.with_hessian);
    const State alone = read_state(dir.write("one.out", c.second), c.with_hessian);
    EXPECT_EQ(several.nat, alone.nat);
    EXPECT_EQ(several.mass, alone.mass);
    EXPECT_EQ(several.x, alone.x);
    EXPECT_EQ(several.fc, alone.fc);
  }
}

// A run that lacks its program's closing line (trimmed after its frequency
// analysis, killed, stopped by an error in a later task, or written in the
// program's layout by another tool) gives its state where nothing after the
// frequency step could give another one: the file ends within or right
// after that step, or the steps begun after it give no frequencies (an
// energy or a property task, finished or failed). The file is then
// unclosed, naming its last line that is not blank. A later frequency task
// begun, or a later task that may give another state (an optimisation),
// leaves the state in doubt: refused, naming the line that began it.
TEST(FileOfSeveralJobs, ARunThatLacksItsClosingLineIsReadUnlessALaterStepMayGiveAnotherState) {
  const std::string two_freq = read_file(job_file("nwchem/two_freq_321g.out"));
  const std::string tddft = read_file(job_file("nwchem/freq_then_tddft.out"));
  const auto first_lines = [](const std::string& text, int n) {
    const std::vector<std::string> lines = test_support::lines_of(text);
    std::string head;
    for (int k = 0; k < n; ++k) head += lines[static_cast<std::size_t>(k)] + "\n";
    return head;
  };
  // freq_then_tddft's frequency task and its TDDFT energy task stopped by an
  // error after line 1098; its error lines, after a property module's
  // heading.
  const std::string failed = read_file(job_file("nwchem/freq_then_tddft_failed.out"));
  const std::string error_exit = failed.substr(first_lines(tddft, 1098).size());
  const std::string property_module = "                                NWChem Property Module\n";
  const std::string optimisation = "                           NWChem Geometry Optimization\n\n";
  // The second task's heading (line 904) and its rule, cut inside the
  // line, misspelt, in lower case.
  const std::vector<std::string> lines = test_support::lines_of(two_freq);
  const std::string heading = lines[903], rule = lines[904];
  std::string misspelt = heading;
  misspelt.replace(misspelt.find("Hessian"), 7, "Hesian");
  std::string lower = heading;
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  const std::string before_heading = first_lines(two_freq, 903);
  const char* next_task_unshown =
      "(\"NWChem Input Module\") began to read the directives of a later step of it, whose kind the file does not "
      "show";
  const std::string next_task_cut = "after line 904 began a later step of it that may give another state (\"";
  struct Case {
    const char* what;
    std::string text;
    int read;        // the job read
    int last_line;   // the unclosed file's last line; 0: the file is whole
    std::string refused = {};  // in FileJobs::refusal (r) or FileJobs::cut (c)
    char where = ' ';
  };
  const std::vector<Case> cases = {
      {"cut inside the first task's projected normal modes", first_lines(two_freq, 785), 1, 785},
      {"trimmed right after the first task", first_lines(two_freq, 830), 1, 829},
      {"cut after the second task, before the run's end", first_lines(two_freq, 1490), 1, 1490},
      {"the whole run of two frequency tasks", two_freq, 1, 0},
      {"cut after the second frequency task began", first_lines(two_freq, 1000), 1, 0,
       "line 904, in the rest of the file, after the frequency step the state is read from (lines ",
       'r'},
      {"cut inside a later TDDFT energy task", first_lines(tddft, 1200), 1, 1200},
      {"a later TDDFT energy task stopped by an error", failed, 1, 1106},
      {"a later property task stopped by an error", first_lines(tddft, 1094) + property_module + error_exit, 1, 1103},
      {"a later optimisation, cut", first_lines(tddft, 800) + optimisation, 1, 0,
       "after line 801 began a later step of it that may give another state (\"NWChem Geometry Optimization\")", 'c'},
      {"cut in the input module that reads the second task", first_lines(two_freq, 834), 1, 0,
       (std::string("after line 832 ") + next_task_unshown), 'c'},
      {"cut in the second task's geometry, before its heading", first_lines(two_freq, 880), 1, 0,
       (std::string("after line 832 ") + next_task_unshown), 'c'},
      {"cut inside the second task's heading", before_heading + heading.substr(0, 50), 1, 0,
       (next_task_cut + "NWChem Nuclear Hessian and Freq\")"), 'c'},
      {"the second task's heading misspelt", before_heading + misspelt + "\n" + rule + "\n\n", 1, 0,
       (next_task_cut + "NWChem Nuclear Hesian and Frequency Analysis\")"), 'c'},
      {"the second task's heading in lower case", before_heading + lower + "\n" + rule + "\n\n", 1, 0,
       (next_task_cut + "nwchem nuclear hessian and frequency analysis\")"), 'c'},
      {"cut in the input module after the second task, before the run's end", first_lines(two_freq, 1500), 1, 0,
       (std::string("after line 1493 ") + next_task_unshown), 'c'},
      {"the last run cut inside its later TDDFT task, after another run", read_file(job_file("nwchem/water.out")) + first_lines(tddft, 1200), 2,
       830 + 1200},
      {"a later run cut before any task", read_file(job_file("nwchem/water.out")) + first_lines(tddft, 60), 1, 0,
       "no heading of it shows what it was to compute", 'r'},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const lib::qm::FileJobs found = lib::qm_file_jobs(dir.write("cut.out", c.text));
    EXPECT_EQ(found.read, c.read);
    const std::string& refusal = c.where == 'c' ? found.cut : found.refusal;
    if (c.where != 'r') {
      EXPECT_EQ(found.refusal, "");
    }
    if (!c.refused.empty()) {
      EXPECT_NE(refusal.find(c.refused), std::string::npos) << refusal;
      if (c.where == 'c') {
        EXPECT_NE(refusal.find("ends without a line \"Total times  cpu:\""), std::string::npos) << refusal;
      }
      EXPECT_FALSE(found.unclosed);
      continue;
    }
    EXPECT_EQ(found.cut, "");
    EXPECT_EQ(found.unclosed, c.last_line != 0);
    if (c.last_line == 0) continue;
    EXPECT_EQ(found.last_line, c.last_line);
    const std::string warning = lib::qm::unclosed_warning(found, "cut.out (NWCHEM)");
    EXPECT_EQ(warning.rfind("Warning! The frequency file cut.out (NWCHEM) ends without its program's closing line, "
                            "at line " + std::to_string(c.last_line) + " (\"",
                            0),
              0u)
        << warning;
  }
}

// Every complete run ends with its program's closing line: that of its
// version. Molpro 2006, 2008 and 2012 end with "Variable memory released"
// (the real 2012 run, tests/data/real/molpro/dvb_ir_2012.out, line 2651),
// 2018 with "Molpro calculation terminated" (dvb_ir.out, line 2654): each is
// whole, and each without its last line lacks its closing line.
TEST(FileOfSeveralJobs, AMolproRunOfEachVersionEndsWithItsVersionsClosingLine) {
  ScratchDir dir;
  for (const char* name : {"molpro/dvb_ir_2012.out", "molpro/dvb_ir.out"}) {
    SCOPED_TRACE(name);
    const std::string run = read_file(real(name));
    const lib::qm::FileJobs whole = lib::qm_file_jobs(dir.write("whole.out", run));
    EXPECT_EQ(whole.refusal, "");
    EXPECT_EQ(whole.cut, "");
    EXPECT_FALSE(whole.unclosed);
    const std::string cut = run.substr(0, run.rfind('\n', run.size() - 2) + 1);
    const lib::qm::FileJobs found = lib::qm_file_jobs(dir.write("cut.out", cut));
    EXPECT_EQ(found.refusal, "");
    EXPECT_TRUE(found.unclosed);
  }
}

// Q-Chem prints "User input: 2 of 2" between the jobs of one input, above the
// next job's welcome: no echo of an input, which stands under "User input:"
// alone. A single-point job (the real water run up to its Hessian, as an
// energy job) and the real frequency job after that line are two jobs, the
// second read.
TEST(FileOfSeveralJobs, AQchemLineBetweenTheJobsOfOneInputIsNoEchoOfItsInput) {
  const std::string water = read_file(real("qchem/water_ir.out"));
  std::string single_point = water.substr(0, water.find(" Calculating analytic Hessian"));
  single_point.replace(single_point.find("jobtype = freq"), 14, "jobtype = sp  ");
  single_point += water.substr(water.find(" Total job time"));
  const std::string text = single_point + "\n\nUser input: 2 of 2\n\n" + water;
  ScratchDir dir;
  const lib::qm::FileJobs found = lib::qm_file_jobs(dir.write("two.out", text));
  EXPECT_EQ(found.refusal, "");
  ASSERT_EQ(found.jobs.size(), 2u);
  EXPECT_EQ(found.read, 2);
  // Two blank lines, the separator, a blank line, the version line above
  // the welcome.
  EXPECT_EQ(found.jobs[1].first_line, lines_of(single_point) + 6);
  EXPECT_FALSE(found.unclosed);
}

// A NUL byte at the very end of a file (a run or a copy that stopped, or a
// crash, leaves NULs where it had not written) is refused in every format,
// naming its line: what stood there cannot be known.
TEST(FileOfSeveralJobs, ANulByteAtTheVeryEndIsRefusedInEveryFormat) {
  struct Case {
    const char* what;
    std::string file;
  };
  const std::vector<Case> cases = {
      {"GAMESS", real("gamess/nh3_ts_ir.out")},
      {"NWChem", job_file("nwchem/water.out")},
      {"Gaussian log", real("gaussian/dvb_ir.out")},
      {"Gaussian checkpoint", real("gaussian/dvb_ir.fchk")},
      {"Q-Chem", real("qchem/water_ir.out")},
      {"Turbomole", real("turbomole/aoforce.out")},
      {"Molpro", real("molpro/dvb_ir.out")},
      {"ORCA", job_file("orca_job_b.hess")},
      {"NUMFORCE", job_file("numforce_job_b.out")},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string whole = read_file(c.file);
    EXPECT_EQ(lib::qm_file_jobs(dir.write("whole.out", whole)).refusal, "");
    const lib::qm::FileJobs found = lib::qm_file_jobs(dir.write("nul.out", whole + '\0'));
    const std::string line = "line " + std::to_string(lines_of(whole) + (whole.ends_with('\n') ? 1 : 0));
    EXPECT_EQ(found.refusal.rfind(line, 0), 0u) << found.refusal;
    EXPECT_NE(found.refusal.find("holds a NUL byte"), std::string::npos) << found.refusal;
  }
}

// Two NWChem runs appended whose second lost its banner read as one job that
// ends twice; the two ends print other times, and each is quoted for itself
// with its own line.
TEST(FileOfSeveralJobs, TwoEndsOfOneJobThatReadDifferentlyAreQuotedEachWithItsLine) {
  const std::string first = read_file(job_file("nwchem/water.out"));
  const std::string second = without_line_holding(read_file(job_file("nwchem/hdo.out")),
                                                  "Northwest Computational Chemistry Package");
  const std::string text = first + second;
  const std::string ends = "Total times  cpu:";
  const std::size_t first_end = text.find(ends), second_end = text.find(ends, first_end + 1);
  const auto line_text = [&](std::size_t at) {
    const std::size_t end = text.find('\n', at);
    return text.substr(at, end - at);
  };
  ASSERT_NE(line_text(first_end), line_text(second_end));
  ScratchDir dir;
  const lib::qm::FileJobs found = lib::qm_file_jobs(dir.write("two.out", text));
  ASSERT_EQ(found.jobs.size(), 1u);
  EXPECT_NE(found.refusal.find("holds two runs: \"" + line_text(first_end) + "\" stands on line " +
                               std::to_string(line_at(text, first_end)) + " and \"" + line_text(second_end) +
                               "\" on line " + std::to_string(line_at(text, second_end)) +
                               ", where a run prints one such line"),
            std::string::npos)
      << found.refusal;
}

// A Q-Chem anharmonic job computes its Hessian at the geometry of its
// orientation, then goes on to displaced points, each printing its own
// orientation (here the oxygen moved by 0.01 angstrom). The geometry read is
// the Hessian's, the one the real frequency job alone gives, whether the job
// is whole or cut among its displaced points (then with the warning).
TEST(FileOfSeveralJobs, AQchemGeometryIsTheOneItsHessianWasComputedAtNotADisplacedPoints) {
  const std::string water = read_file(real("qchem/water_ir.out"));
  const std::string table_begins = "             Standard Nuclear Orientation (Angstroms)";
  const std::size_t table = water.find(table_begins);
  const std::size_t table_end = water.find(" Molecular Point Group", table);
  std::string displaced = water.substr(table, table_end - table);
  displaced.replace(displaced.find("0.1191593746"), 12, "0.1291593746");
  const std::string point = " Displaced point of the anharmonic analysis\n" + displaced + " SCF   energy = -75.31\n";
  const std::size_t job_end = water.find(" Total job time");
  const std::string loop = water.substr(0, job_end) + point + point;
  struct Case {
    const char* what;
    std::string text;
    bool unclosed;
  };
  const std::vector<Case> cases = {
      {"the whole job", loop + water.substr(job_end), false},
      {"cut after a displaced point", loop, true},
      {"cut inside a displaced point's orientation", loop + point.substr(0, point.find("    2      H")), true},
  };
  ScratchDir dir;
  const State alone = read_state(real("qchem/water_ir.out"), true);
  // The orientation's oxygen as Q-Chem printed it, in bohr.
  ASSERT_NEAR(alone.x[2], 0.1191593746 / 0.529177249, 1e-12);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir.write("anharmonic.out", c.text);
    const lib::qm::FileJobs found = lib::qm_file_jobs(file);
    EXPECT_EQ(found.refusal, "");
    EXPECT_EQ(found.cut, "");
    EXPECT_EQ(found.unclosed, c.unclosed);
    const State read = read_state(file, true);
    EXPECT_EQ(read.x, alone.x);
    EXPECT_EQ(read.mass, alone.mass);
    EXPECT_EQ(read.fc, alone.fc);
  }
}

// A Gaussian log cut before its frequency section holds no frequency job;
// read with its checkpoint file (the Hessian), it says that it lacks its
// closing line, and where it ends. The whole log says nothing.
TEST(FileOfSeveralJobs, AGaussianLogCutBeforeItsFrequencySectionSaysSo) {
  const std::string log = read_file(real("gaussian/dvb_ir.out"));
  const std::string cut = log.substr(0, log.find(" Harmonic frequencies"));
  ScratchDir dir;
  const lib::qm::FileJobs whole = lib::qm_file_jobs(dir.write("whole.out", log));
  EXPECT_FALSE(whole.unclosed);
  const lib::qm::FileJobs found = lib::qm_file_jobs(dir.write("cut.out", cut));
  EXPECT_EQ(found.read, 0);
  EXPECT_EQ(found.refusal, "");
  ASSERT_TRUE(found.unclosed);
  EXPECT_EQ(found.last_line, lines_of(cut)) << lib::qm::unclosed_warning(found, "cut.out");
  EXPECT_EQ(lib::qm::unclosed_warning(found, "cut.out").rfind(
                "Warning! The frequency file cut.out ends without its program's closing line, at line " +
                    std::to_string(found.last_line) + " (\"",
                0),
            0u);
  EXPECT_NE(lib::qm::unclosed_warning(found, "cut.out").find("before its frequency section"), std::string::npos);
}

// A file of many jobs (a loop that appended its runs) is named by its first
// three and last three jobs and the count of those between.
TEST(FileOfSeveralJobs, AFileOfManyJobsIsNamedByItsFirstAndLastJobs) {
  std::string text = " *  GAMESS VERSION = 30 SEP 2018 (R3)  *\n";
  for (int k = 0; k < 10; ++k) text += " EXECUTION OF GAMESS BEGUN\n x\n EXECUTION OF GAMESS TERMINATED NORMALLY\n";
  constexpr std::string_view run_begins[] = {"EXECUTION OF GAMESS BEGUN"};
  const lib::qm::FileJobs found = lib::qm::find_jobs(text, lib::qm::JobLayout{.starts = run_begins});
  EXPECT_EQ(lib::qm::listed_jobs(found),
            "job 1: lines 1-4; job 2: lines 5-7; job 3: lines 8-10; 4 jobs more; job 8: lines 23-25; job 9: lines "
            "26-28; job 10: lines 29-31");
}

}  // namespace
}  // namespace jobs_test

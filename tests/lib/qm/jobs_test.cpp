// Files of more than one job (tests/data/qm/jobs): every quantity of a state
// comes from the last job that computed a Hessian, as if that job's file
// were read alone; a file of one job is read whole.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "qm/qm_file.hpp"
#include "qm_test_support.hpp"
#include "rt/array.hpp"

namespace jobs_test {
namespace {

using qm_test::fixture;

std::string job_file(const std::string& name) { return fixture("jobs/" + name); }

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

}  // namespace
}  // namespace jobs_test

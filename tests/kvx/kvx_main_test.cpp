// The steps the main program takes itself: the run flags and settings it
// hands to the states, and its guards on the two states' files.
#include "kvx/kvx_main.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kvx/reading/cal_reorg.hpp"
#include "kvx/reading/state_allocation.hpp"
#include "rt/main.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "rt/workspace.hpp"
#include "scratch_dir.hpp"
#include "state_fixtures.hpp"

namespace {

using kvx_test::printed_and_status;

// Each flag depends only on its own name. The last two rows give one name at a time, so a flag
// wired to the other key would fail, and the name with leading blanks shows that blanks before a
// name do not make it count as missing.
TEST(KvxMain, RunFlagsFollowWhetherTheFileKeysNameAFile) {
  struct Row {
    const char* fnacme;
    const char* ftdipd;
    bool do_nacme, do_tdipd;
  };
  const std::vector<Row> rows = {
      {"", "", false, false},
      {"   ", "  ", false, false},  // blanks only count as not given
      {"nac.out", "", true, false},
      {"", "  dip.out", false, true},
  };
  for (const Row& r : rows) {
    input_data::InputData k;
    input_data::init(k);
    k.fnacme = rt::fit(r.fnacme, 200);
    k.ftdipd = rt::fit(r.ftdipd, 200);
    kvx::set_run_flags(k);
    EXPECT_EQ(k.do_nacme, r.do_nacme) << "'" << r.fnacme << "'";
    EXPECT_EQ(k.do_tdipd, r.do_tdipd) << "'" << r.ftdipd << "'";
  }
}

// The two frequency names differ so that a swap between the states would show; the loop then
// checks that the shared settings reach both states alike.
TEST(KvxMain, EachStateTakesItsFrequencyFileAndTheSharedSettings) {
  input_data::InputData k;
  input_data::init(k);
  k.ffreq(1) = rt::fit("g.log", 200);
  k.ffreq(2) = rt::fit("e.log", 200);
  k.start_mode = 1;
  k.symm_tol = 0.05;
  k.fnacme = rt::fit("nac.out", 200);
  k.do_nacme = true;
  parameters::Run run;
  kvx::copy_settings_to_states(k, run);
  EXPECT_EQ(rt::trim(run.state(1).ffreq), "g.log");
  EXPECT_EQ(rt::trim(run.state(2).ffreq), "e.log");
  for (int s = 1; s <= 2; ++s) {
    EXPECT_EQ(run.state(s).start_mode, 1);
    EXPECT_EQ(run.state(s).symm_tol, 0.05);
    EXPECT_EQ(rt::trim(run.state(s).fnacm), "nac.out");
    // No dipole file is set in this test, and the state's name is then expected to be
    // file_name_len NUL characters, not blanks, so code that tests for an unset name has to allow
    // for NULs.
    EXPECT_EQ(run.state(s).ftdipd, std::string(file_class::file_name_len, '\0')) << "no dipole file given";
  }
}

// A status of -1 from printed_and_status means that the call returned and the run goes on. The
// same k is used throughout and ffreq(1) stays valid, so the three outcomes depend on ffreq(2)
// alone: unset, blank, then given.
TEST(KvxMain, BothFrequencyFilesMustBeGiven) {
  input_data::InputData k;
  input_data::init(k);
  k.ffreq(1) = rt::fit("g.log", 200);
  auto [out, status] = printed_and_status([&] { kvx::require_frequency_files(k); });
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("ffreq(2)"), std::string::npos) << out;

  k.ffreq(2) = rt::fit(" ", 200);  // blank is no file either
  // The bindings out and status are not const, so std::tie can assign the second result to them;
  // declaring them const, as the table-driven tests do, would not compile here.
  std::tie(out, status) = printed_and_status([&] { kvx::require_frequency_files(k); });
  EXPECT_EQ(status, 1);

  k.ffreq(2) = rt::fit("e.log", 200);
  std::tie(out, status) = printed_and_status([&] { kvx::require_frequency_files(k); });
  EXPECT_EQ(status, -1);
  EXPECT_EQ(out, "");
}

TEST(KvxMain, DifferentAtomCountsOfTheTwoFilesStopNamingFilesAndCounts) {
  parameters::Run run;
  run.state(1).ffreq = rt::fit("s0.log", 200);
  run.state(2).ffreq = rt::fit("s1.log", 200);
  run.state(1).natom = 4;
  run.state(2).natom = 5;
  auto [out, status] = printed_and_status([&] { kvx::check_atom_counts(run); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "Error! The frequency files s0.log and s1.log describe different numbers of atoms: 4 and 5.\n");

  run.state(2).natom = 4;
  std::tie(out, status) = printed_and_status([&] { kvx::check_atom_counts(run); });
  EXPECT_EQ(status, -1);
  EXPECT_EQ(out, "");
}

// A match decides before the input does: state 1 wins when both match, and a single match
// overrides the key, as where proj goes from 2 to 1. With no match the message is printed in every
// case, but the run goes on if the key names state 1 or 2 and stops with status 1 for any other
// value, leaving the key as it was.
TEST(KvxMain, TheCouplingFileGoesWithTheFirstStateItMatches) {
  struct Row {
    const char* what;
    bool match1, match2;
    int proj_in;
    int proj_out;  // the key afterwards
    int status;    // -1: the run goes on
    bool message;
  };
  const std::vector<Row> rows = {
      {"both match: state 1", true, true, 0, 1, -1, false},
      {"only state 1", true, false, 2, 1, -1, false},
      {"only state 2", false, true, 1, 2, -1, false},
      {"neither, the input names state 2", false, false, 2, 2, -1, true},
      {"neither, the input names state 1", false, false, 1, 1, -1, true},
      {"neither, the key left at 0", false, false, 0, 0, 1, true},
      {"neither, the key names no state", false, false, 3, 3, 1, true},
  };
  const std::string line = "Error! The coordiantes from nac.out are different from two states!\n";
  for (const Row& r : rows) {
    // The key is both input and result of choose_matching_state, so each row works on its own copy
    // and the table keeps the starting value for the check of the message below.
    int proj = r.proj_in;
    const auto [out, status] = printed_and_status(
        [&] { kvx::choose_matching_state(r.match1, r.match2, proj, "proj_nacme", rt::fit("nac.out", 200)); });
    EXPECT_EQ(proj, r.proj_out) << r.what;
    EXPECT_EQ(status, r.status) << r.what;
    if (r.message) {
      // Only the first line is compared, since more text may follow it. If less was printed,
      // substr returns the shorter text and the comparison fails without throwing.
      EXPECT_EQ(out.substr(0, line.size()), line) << r.what;
    } else {
      EXPECT_EQ(out, "") << r.what;
    }
    if (r.status == 1) {
      EXPECT_NE(out.find("proj_nacme = " + std::to_string(r.proj_in)), std::string::npos) << out;
    }
  }
}

// Worked through for select = 1: state 2 receives fc = 20, and its own square-root masses are 4,
// so fcm becomes 20 / (4 x 4) = 1.25. For select = 2, state 1 receives 40 and gets 40 / (2 x 2) =
// 10. Using the giver's masses instead would yield 5 and 2.5, so the mistake would show.
TEST(KvxMain, SelectStateHandsOverTheForceConstantsWithTheReceiversMasses) {
  for (const int select : {1, 2}) {
    parameters::Run run;
    for (int s = 1; s <= 2; ++s) {
      file_class::states& st = run.state(s);
      st.natom = 1;
      st.n3 = 3;
      file_class::kvx_allocate(st);
      // The starting fcm deliberately does not equal fc over the masses (30 against 20 / 4 = 5 for
      // state 1). A receiver whose fcm was not rebuilt, or a giver whose fcm was, is therefore
      // caught.
      st.fc.fill(20.0 * s);
      st.fcm.fill(30.0 * s);
      st.sqtmass.fill(2.0 * s);  // masses 4 and 16
    }
    kvx::copy_selected_force_constants(run, select);
    // Maps 1 to 2 and 2 to 1.
    const int other = 3 - select;
    EXPECT_EQ(run.state(other).fc(1, 2), 20.0 * select);
    // The mass-weighted master copy follows: the copied fc over the
    // receiver's own sqrt(m) sqrt(m).
    EXPECT_EQ(run.state(other).fcm(1, 2), 20.0 * select / (4.0 * other * other));
    EXPECT_EQ(run.state(select).fcm(1, 2), 30.0 * select) << "the giving state is left as it was";
  }

  // Any selection other than 1 or 2 must leave both states alone. Just fc is allocated here, as a
  // single element holding the state's number, so a copy in either direction would change one of
  // the two values.
  parameters::Run run;
  for (int s = 1; s <= 2; ++s) {
    run.state(s).fc.allocate(1, 1);
    run.state(s).fc(1, 1) = s;
  }
  for (const int other_value : {0, 3, -1}) {
    kvx::copy_selected_force_constants(run, other_value);
    EXPECT_EQ(run.state(1).fc(1, 1), 1.0);
    EXPECT_EQ(run.state(2).fc(1, 1), 2.0);
  }
}

}  // namespace

namespace {

// A Gaussian log of an excited-state calculation that followed state 2.
std::string excited_state_log(const char* scf, const char* total, const char* dipole2) {
  return kvx_test::gaussian_banner + kvx_test::gaussian_excited_state_lines(scf, total, dipole2) +
         " Normal termination of Gaussian 16.\n";
}

TEST(CalReorg, EachStateTakesItsEnergiesAndTheOtherGeometrysDifference) {
  test_support::ScratchDir dir;
  dir.write("init.log", excited_state_log("-114.400000000", "-114.250000000", "     0.3000      0.0000      0.4000"));
  dir.write("final.log", excited_state_log("-114.300000000", "-114.260000000", "     0.0000      0.6000      0.8000"));
  input_data::InputData k;
  input_data::init(k);
  k.finit_final = rt::fit(dir.file("init.log"), 200);
  parameters::Run run;
  run.state(2).ffreq = rt::fit(dir.file("final.log"), 200);
  kvx::cal_reorg(k, run);
  const file_class::states& s1 = run.state(1);
  const file_class::states& s2 = run.state(2);
  EXPECT_EQ(s1.qe(1), -114.4);
  EXPECT_EQ(s1.qe(2), -114.25);
  EXPECT_EQ(s2.qe(1), -114.3);
  EXPECT_EQ(s2.qe(2), -114.26);
  // The energies read from the logs are compared exactly, but a difference of two numbers near 114
  // carries rounding error, hence the tolerance.
  EXPECT_NEAR(s1.qe_reorg, 0.1, 1e-12) << "ground state at state 2's geometry minus at state 1's";
  EXPECT_NEAR(s2.qe_reorg, 0.01, 1e-12) << "excited state at state 1's geometry minus at state 2's";
  EXPECT_EQ(s1.tdpl(1), 0.3);
  EXPECT_DOUBLE_EQ(s1.tdplr, 0.5);
  EXPECT_DOUBLE_EQ(s2.tdplr, 1.0);
}

TEST(CalReorg, AFileWithoutTheExcitedStateDataExits1NamingIt) {
  test_support::ScratchDir dir;
  dir.write("init.log", excited_state_log("-114.4", "-114.25", "     0.3000      0.0000      0.4000"));
  // This log has a banner and an SCF energy but no excited-state lines, so it is the missing data,
  // not an unknown file format, that has to stop the run.
  dir.write("ground.log",
            " Entering Gaussian System, Link 0=g16\n"
            " ******************************************\n"
            " Gaussian 16:  ES64L-G16RevC.01  3-Jul-2019\n"
            " ******************************************\n"
            " SCF Done:  E(RB3LYP) =  -114.300000000     A.U. after   10 cycles\n");
  struct Row {
    const char* what;
    std::string init, final_;
    std::string named;
  };
  // In the second row both files are unusable. The message must name the missing one, which fixes
  // the order of reading: finit_final before state 2's log.
  const std::vector<Row> rows = {
      {"state 2's log is a ground-state log", dir.file("init.log"), dir.file("ground.log"), dir.file("ground.log")},
      {"finit_final is missing, read first", dir.file("missing.log"), dir.file("ground.log"),
       dir.file("missing.log")},
  };
  for (const Row& row : rows) {
    input_data::InputData k;
    input_data::init(k);
    k.finit_final = rt::fit(row.init, 200);
    parameters::Run run;
    run.state(2).ffreq = rt::fit(row.final_, 200);
    const auto [out, status] = printed_and_status([&] { kvx::cal_reorg(k, run); });
    EXPECT_EQ(status, 1) << row.what;
    EXPECT_EQ(out, " Error in reading energy and transition dipole moment in " + row.named + "\n") << row.what;
  }
}

// A workspace that lends every array, its blocks left full of numbers by
// arrays of several sizes, as an earlier step or state leaves them.
rt::Workspace used_workspace() {
  rt::Workspace work(0);
  // Keeping the arrays in the vector holds all six sizes on loan at the same time, so a later
  // request cannot simply take over the block of an earlier one.
  std::vector<rt::Array<double, 1>> earlier;
  for (int n : {50, 700, 3000, 9000, 40000, 200000}) {
    earlier.push_back(work.zeros("earlier", n));
    for (double& x : earlier.back()) x = 7.5;
  }
  return work;
}

// Reads in binary mode so that the comparison covers the exact bytes. A file that cannot be opened
// gives an empty string, not an error.
std::string contents(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the program in process in dir; returns what it printed and its status.
std::pair<std::string, int> run_in(const test_support::ScratchDir& dir, rt::Workspace* work) {
  kvx_test::InDirectory here(dir.path());
  // argv needs writable char pointers, which string literals do not give, and ends with a null
  // pointer as it does for a real main.
  char program[] = "kvx";
  char input[] = "kvx.inp";
  char* argv[] = {program, input, nullptr};
  // The status returned is the one from run_main, not the one printed_and_status reports; it stays
  // -1 if run_main never returns a value.
  int status = -1;
  const auto printed = printed_and_status([&] {
    status = rt::run_main(2, argv, [&](const std::vector<std::string>& args) {
      if (work == nullptr) {
        kvx::kvx_main(args);
      } else {
        // The workspace is moved into the run, so the caller's object must not be used for another
        // run; the test below builds a new one for each case.
        kvx::kvx_main_with_phases(args, {}, std::move(*work));
      }
    });
  });
  return {printed.first, status};
}

// The steps that borrow their large work arrays from the run's workspace get
// blocks that earlier steps and the other state have written (and, in a build
// with assertions, an array for overwriting full of NaNs): no step may see
// what such a block held. Each run gives the same files and report, byte for
// byte, as the run on freshly zeroed arrays.
TEST(KvxMain, ReusedWorkArraysLeaveEveryResultAsOnFreshArrays) {
  const std::string naphthalene = KVX_NAPHTHALENE_DATA;
  const std::string formaldehyde = KVX_NWCHEM_DATA;
  struct Case {
    std::string folder, state1, state2, keys;
  };
  const std::vector<Case> cases = {
      {naphthalene, "naph_s0.out", "naph_cation.out", ""},
      {naphthalene, "naph_s0.out", "naph_cation.out", "set_cart = .true."},
      {formaldehyde, "h2co_s0.out", "h2co_cation.out", "eckart_rot = 1, dushin_int = .true., proj_f0 = .true."},
  };
  for (const Case& c : cases) {
    test_support::ScratchDir fresh, reused;
    for (const test_support::ScratchDir* dir : {&fresh, &reused}) {
      for (const std::string& name : {c.state1, c.state2}) kvx_test::copy_into(*dir, c.folder + "/" + name, name);
      dir->write("kvx.inp", "&kvx ffreq = '" + c.state1 + "', '" + c.state2 + "', " + c.keys + " /\n");
    }
    const auto plain = run_in(fresh, nullptr);
    rt::Workspace work = used_workspace();
    const auto borrowed = run_in(reused, &work);
    // Without this check two runs that failed in the same way would compare equal and the case
    // would pass without testing any results.
    ASSERT_EQ(plain.second, 0) << c.state1 << " " << c.keys << "\n" << plain.first;
    EXPECT_EQ(borrowed.second, plain.second) << c.keys;
    EXPECT_EQ(borrowed.first, plain.first) << c.keys;
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fresh.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_EQ(contents(std::filesystem::path(reused.path()) / name), contents(entry.path()))
          << name << " of " << c.state1 << " " << c.keys;
      ++files;
    }
    // Guards against a loop that compared next to nothing. Three of the files are the run's own
    // inputs, so more than eight means that at least six were written by the run.
    EXPECT_GT(files, 8u) << c.keys;
  }
}

}  // namespace

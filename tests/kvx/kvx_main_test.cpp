// The steps the main program takes itself: the run flags and settings it
// hands to the states, and its guards on the two states' files.
#include "kvx/kvx_main.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvx/state_allocation.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace {

// Runs f with standard output captured; returns what it printed and the exit
// status it ended with (-1 when it returned).
template <class F>
std::pair<std::string, int> printed_and_status(F&& f) {
  int status = -1;
  testing::internal::CaptureStdout();
  try {
    f();
  } catch (const rt::Termination& t) {
    status = t.status();
  }
  rt::flush(rt::stdout_unit);
  return {testing::internal::GetCapturedStdout(), status};
}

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
    EXPECT_EQ(run.state(s).ftdipd, std::string(200, '\0')) << "no dipole file given";
  }
}

TEST(KvxMain, BothFrequencyFilesMustBeGiven) {
  input_data::InputData k;
  input_data::init(k);
  k.ffreq(1) = rt::fit("g.log", 200);
  auto [out, status] = printed_and_status([&] { kvx::require_frequency_files(k); });
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("ffreq(2)"), std::string::npos) << out;

  k.ffreq(2) = rt::fit(" ", 200);  // blank is no file either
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
    int proj = r.proj_in;
    const auto [out, status] = printed_and_status(
        [&] { kvx::choose_matching_state(r.match1, r.match2, proj, "proj_nacme", rt::fit("nac.out", 200)); });
    EXPECT_EQ(proj, r.proj_out) << r.what;
    EXPECT_EQ(status, r.status) << r.what;
    if (r.message) {
      EXPECT_EQ(out.substr(0, line.size()), line) << r.what;
    } else {
      EXPECT_EQ(out, "") << r.what;
    }
    if (r.status == 1) {
      EXPECT_NE(out.find("proj_nacme = " + std::to_string(r.proj_in)), std::string::npos) << out;
    }
  }
}

TEST(KvxMain, SelectStateCopiesTheForceConstantsAsReadAndNothingElse) {
  for (const int select : {1, 2}) {
    parameters::Run run;
    for (int s = 1; s <= 2; ++s) {
      file_class::states& st = run.state(s);
      st.natom = 1;
      st.n3 = 3;
      file_class::kvx_allocate(st);
      st.fc0.fill(10.0 * s);
      st.fc.fill(20.0 * s);
      st.fcm.fill(30.0 * s);
    }
    kvx::copy_selected_force_constants(run, select);
    const int other = 3 - select;
    EXPECT_EQ(run.state(other).fc0(3, 3), 10.0 * select);
    EXPECT_EQ(run.state(other).fc(1, 2), 20.0 * select);
    EXPECT_EQ(run.state(other).fcm(1, 2), 30.0 * other) << "the mass-weighted master copy stays its own";
    EXPECT_EQ(run.state(select).fc0(3, 3), 10.0 * select);
  }

  parameters::Run run;
  for (int s = 1; s <= 2; ++s) {
    run.state(s).fc0.allocate(1, 1);
    run.state(s).fc0(1, 1) = s;
  }
  for (const int other_value : {0, 3, -1}) {
    kvx::copy_selected_force_constants(run, other_value);
    EXPECT_EQ(run.state(1).fc0(1, 1), 1.0);
    EXPECT_EQ(run.state(2).fc0(1, 1), 2.0);
  }
}

}  // namespace

// The mode pairing on a real pair: naphthalene and its cation (NWChem,
// tests/data/qc/naph_nwchem), whose modes come in different orders in many
// places. The pairing decides which rows of the result file go together, so
// every layout must list each mode of each state exactly once; and a shuffle
// of state 2's modes must come back as the same pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "kvx/relation/duschinsky.hpp"
#include "kvx/state/inertial_frame.hpp"
#include "kvx/state/normal_modes.hpp"
#include "kvx/state/symmetry_enforcement.hpp"
#include "formaldehyde_run.hpp"
#include "process.hpp"
#include "result_file_fixtures.hpp"
#include "scratch_dir.hpp"
#include "state_fixtures.hpp"

namespace {

const std::string naphthalene = KVX_NAPHTHALENE_DATA;

struct PairRun {
  int status;
  std::string out;
  std::vector<kvx_test::ReadRow> rows;
};

PairRun run_kvx(const std::string& keys) {
  test_support::ScratchDir dir;
  for (const char* name : {"naph_s0.out", "naph_cation.out"}) kvx_test::copy_into(dir, naphthalene + "/" + name, name);
  dir.write("kvx.inp", "&kvx ffreq = 'naph_s0.out', 'naph_cation.out', " + keys + " /\n");
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  PairRun run{r.status, r.out, {}};
  if (r.status == 0) run.rows = kvx_test::read_like_the_spectrum_program(dir.file("kvx.cart.dat"));
  return run;
}

std::vector<int> sorted_modes(const std::vector<kvx_test::ReadRow>& rows, bool state1) {
  std::vector<int> v;
  for (const kvx_test::ReadRow& r : rows) v.push_back(state1 ? r.g : r.e);
  std::sort(v.begin(), v.end());
  return v;
}

TEST(ModePairingRuns, EveryLayoutListsEachVibrationOfEachStateOnce) {
  std::vector<int> vibrations(48);
  std::iota(vibrations.begin(), vibrations.end(), 7);
  const std::vector<std::string> settings = {
      "sort_mode = 1",
      "sort_mode = 2",
      "sort_mode = 3",
      "sort_mode = 1, point_group = .true., if_symm = .true.",
      "sort_mode = 3, point_group = .true., if_symm = .true.",
  };
  for (const std::string& keys : settings) {
    const PairRun run = run_kvx(keys);
    ASSERT_EQ(run.status, 0) << keys << "\n" << run.out;
    ASSERT_EQ(run.rows.size(), 48u) << keys;
    EXPECT_EQ(sorted_modes(run.rows, true), vibrations) << keys;
    EXPECT_EQ(sorted_modes(run.rows, false), vibrations) << keys;
    if (keys == "sort_mode = 1") {
      for (std::size_t k = 0; k < run.rows.size(); ++k) EXPECT_EQ(run.rows[k].g, static_cast<int>(k) + 7);
    }
  }
}

// Rows paired by mode order where modes cross between the states: the run
// says so, in the report and on standard output, and names the key that
// pairs by overlap; paired by overlap, every row holds one motion and
// nothing is said. Formaldehyde's out-of-plane bend and CH2 rock trade
// places in the cation (state_fixtures.hpp); in naphthalene many modes do.
TEST(ModePairingRuns, RowsPairedAcrossACrossingAreReportedAndPairingByOverlapNeedsNoWarning) {
  {
    test_support::ScratchDir dir;
    kvx_test::prepare_formaldehyde_run(dir, "");
    const auto r = kvx_test::run_kvx(dir);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, kvx_test::formaldehyde_pairing_warning);
    EXPECT_NE(dir.read("kvx.out").find("\n" + kvx_test::formaldehyde_pairing_warning), std::string::npos);
    const auto rows = kvx_test::read_like_the_spectrum_program(dir.file("kvx.cart.dat"));
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].e, 7);
    EXPECT_NEAR(rows[0].freq[1], kvx_test::d0_projected[0], 0.01) << "row 7 holds the cation's mode 7";
  }
  {
    test_support::ScratchDir dir;
    kvx_test::prepare_formaldehyde_run(dir, "  sort_mode = 1\n");
    const auto r = kvx_test::run_kvx(dir);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.read("kvx.out").find("Warning! "), std::string::npos);
    const auto rows = kvx_test::read_like_the_spectrum_program(dir.file("kvx.cart.dat"));
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].e, 8) << "the bend pairs with the cation's bend";
    EXPECT_EQ(rows[1].e, 7);
  }
  const PairRun by_order = run_kvx("sort_mode = 0");
  ASSERT_EQ(by_order.status, 0) << by_order.out;
  EXPECT_TRUE(by_order.out.starts_with("Warning! ")) << by_order.out;
  EXPECT_NE(by_order.out.find("rerun kvx with sort_mode = 1, which pairs them by their overlap, before corvane reads "
                              "the result files.\n"),
            std::string::npos)
      << by_order.out;
  const PairRun by_overlap = run_kvx("sort_mode = 1");
  ASSERT_EQ(by_overlap.status, 0) << by_overlap.out;
  EXPECT_EQ(by_overlap.out, "");
}

// The run's steps up to the Duschinsky results, as the main program takes
// them.
rt::Array<file_class::states, 1> analysed_pair() {
  const input_data::InputData keys = kvx_test::default_keys();
  rt::Array<file_class::states, 1> pair("state", 2);
  for (int i = 1; i <= 2; ++i) {
    pair(i) = kvx_test::read_state(naphthalene + (i == 1 ? "/naph_s0.out" : "/naph_cation.out"));
    file_class::get_inertial(pair(i));
    file_class::get_enforce_symm(pair(i), keys.enforce_symm);
    file_class::get_proj_hessian(pair(i), keys.proj_hessian);
    file_class::get_freq(pair(i));
  }
  return pair;
}

TEST(ModePairingRuns, AShuffleOfState2sModesComesBackAsTheSamePairs) {
  rt::Array<file_class::states, 1> plain = analysed_pair();
  plain(1).pairing.sort_mode = 1;
  file_class::get_kvx(plain, false);
  const int n3 = plain(1).n3;

  // State 2's vibrations renumbered: new mode k is old mode perm[k - 7].
  std::vector<int> perm(static_cast<std::size_t>(n3 - 6));
  std::iota(perm.begin(), perm.end(), 7);
  std::mt19937 gen(42);
  std::shuffle(perm.begin(), perm.end(), gen);
  rt::Array<file_class::states, 1> shuffled = analysed_pair();
  const file_class::states before = shuffled(2);
  for (int k = 7; k <= n3; ++k) {
    const int old = perm[static_cast<std::size_t>(k - 7)];
    shuffled(2).freq(k) = before.freq(old);
    for (int r = 1; r <= n3; ++r) shuffled(2).cm(r, k) = before.cm(r, old);
  }
  shuffled(1).pairing.sort_mode = 1;
  file_class::get_kvx(shuffled, false);

  for (int row = 1; row <= n3; ++row) {
    EXPECT_EQ(shuffled(1).order(row, 1), plain(1).order(row, 1)) << "row " << row;
    const int e = shuffled(2).order(row, 1);
    EXPECT_EQ(e <= 6 ? e : perm[static_cast<std::size_t>(e - 7)], plain(2).order(row, 1)) << "row " << row;
  }
}

}  // namespace

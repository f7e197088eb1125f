// Whole runs of kvx and corvane on pairs whose internal coordinates hold a
// choice that the atom numbering made before: which bond stands out of
// which plane at a branching centre, and the sign of state 2's displacement
// against state 1's. Methane against its Jahn-Teller cation and CH3F
// against its cation (a four-ligand centre), formyl fluoride S0 (planar)
// against T1 (pyramidal at C), and propynal S0 against T1 (planar against
// non-planar: state 1's out-of-plane modes carry no displacement), each in
// five numberings of its atoms (nwchem_copies.hpp): one kvx.dint.dat to the
// printed digits, one sign pattern and one corvane rate from it.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "../corvane/corvane_fixtures.hpp"
#include "nwchem_copies.hpp"
#include "process.hpp"
#include "result_rows.hpp"
#include "scratch_dir.hpp"
#include "text_files.hpp"

namespace out_of_plane_program_test {
namespace {

using Row = test_support::TableRow;

std::vector<std::string> words_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string t; in >> t;) w.push_back(t);
  return w;
}

// What one numbering gives: the mode tables of kvx.cart.dat and
// kvx.dint.dat, the two totals of kvx.dint.dat as printed, and corvane's
// emission rate from kvx.dint.dat.
struct NumberingRun {
  std::vector<Row> cart, dint;
  std::vector<std::string> totals;
  std::string rate;
  std::string printed;  // kvx's standard output
};

// corvane on kvx.dint.dat, each mode with the mean of its two
// displacements (dsame), where the sign of D2 against D1 counts.
const char* const corvane_input =
    "&spec_sums\n  dsfile = kvx.dint.dat\n  ead = 0.1\n  maxvib = 2\n  seps = 1.0\n  freqeps = 1.0\n"
    "  dsame = .true.\n/\n";

NumberingRun run_numbering(const std::string& state1, const std::string& state2) {
  test_support::ScratchDir dir;
  dir.write("s1.out", state1);
  dir.write("s2.out", state2);
  dir.write("kvx.inp", "&kvx\n  ffreq = 's1.out', 's2.out'\n/\n");
  const auto kvx = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  EXPECT_EQ(kvx.status, 0) << kvx.out << kvx.err;
  NumberingRun run;
  run.printed = kvx.out;
  run.cart = test_support::mode_table(dir.read("kvx.cart.dat"));
  const std::string dint = dir.read("kvx.dint.dat");
  run.dint = test_support::mode_table(dint);
  for (const std::string& line : test_support::lines_of(dint))
    if (line.find("Total reorganization energy") != std::string::npos && run.totals.empty()) {
      const std::vector<std::string> w = words_of(line);
      run.totals = {w[w.size() - 2], w[w.size() - 1]};
    }
  dir.write("corvane.inp", corvane_input);
  const auto corvane = corvane_test::run_corvane(dir, "corvane.inp", 0, 120);
  EXPECT_EQ(corvane.status, 0) << corvane.out << corvane.err;
  for (const std::string& line : test_support::lines_of(dir.read("log")))
    if (line.find("Emission rate is") != std::string::npos && line.find(" s-1") != std::string::npos)
      run.rate = words_of(line)[3];
  return run;
}

// Two printed values alike to the last printed digit (one unit either way:
// each numbering rounds its own last bits).
bool printed_alike(double a, double b, double unit) { return std::fabs(a - b) <= 1.01 * unit + 1e-6 * std::fabs(a); }

// The sign of a printed displacement that is more than zero to the printed
// digits (five decimals), 0 for one that prints as zero.
int sign_of(double d) { return std::fabs(d) < 1e-5 ? 0 : (d < 0.0 ? -1 : 1); }

struct PairCase {
  const char* what;
  const char* state1;  // below tests/data/qc
  const char* state2;
  // New atom k + 1 is old atom numbering[k] + 1; the first is as written.
  std::vector<std::vector<int>> numberings;
};

void PrintTo(const PairCase& c, std::ostream* os) { *os << c.what; }

class OutOfPlanePair : public testing::TestWithParam<PairCase> {};

TEST_P(OutOfPlanePair, EveryNumberingGivesOneInternalCoordinateFileSignPatternAndRate) {
  const PairCase& c = GetParam();
  const std::string s1 = test_support::read_file(std::string(KVX_QC_DATA) + "/" + c.state1);
  const std::string s2 = test_support::read_file(std::string(KVX_QC_DATA) + "/" + c.state2);
  std::vector<NumberingRun> runs;
  for (const std::vector<int>& numbering : c.numberings)
    runs.push_back(run_numbering(kvx_test::nwchem_renumbered(s1, numbering), kvx_test::nwchem_renumbered(s2, numbering)));
  const NumberingRun& first = runs[0];
  ASSERT_FALSE(first.dint.empty());
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const NumberingRun& run = runs[k];
    std::string what = std::string("numbering ");
    for (int a : c.numberings[k]) what += std::to_string(a + 1) + " ";
    ASSERT_EQ(run.dint.size(), first.dint.size()) << what;
    // State 2's displacement on a row where state 1's prints as zero (an
    // out-of-plane mode of a planar state 1) keeps the sign of its Cartesian
    // displacement: the projection's rounding in state 1 gives it none.
    for (std::size_t i = 0; i < run.dint.size(); ++i) {
      const Row& r = run.dint[i];
      if (r.m == 0 || sign_of(r.d[0]) != 0 || sign_of(r.d[1]) == 0) continue;
      EXPECT_EQ(sign_of(r.d[1]), sign_of(run.cart[i].d[1])) << what << ", row " << r.n;
    }
    if (k == 0) continue;
    EXPECT_EQ(run.totals, first.totals) << what;
    EXPECT_EQ(run.printed.find("quarter turn") == std::string::npos,
              first.printed.find("quarter turn") == std::string::npos)
        << what;
    EXPECT_EQ(run.rate, first.rate) << what;
    for (std::size_t i = 0; i < run.dint.size(); ++i) {
      const Row &a = first.dint[i], &b = run.dint[i];
      if (a.m == 0) continue;
      const std::string where = what + ", row " + std::to_string(a.n);
      for (int p = 0; p < 2; ++p) {
        EXPECT_TRUE(printed_alike(a.freq[p], b.freq[p], 0.01)) << where;
        EXPECT_TRUE(printed_alike(std::fabs(a.d[p]), std::fabs(b.d[p]), 1e-5)) << where << ": " << a.d[p] << " " << b.d[p];
        EXPECT_TRUE(printed_alike(a.hr[p], b.hr[p], 1e-5)) << where << ": HR " << a.hr[p] << " " << b.hr[p];
        EXPECT_TRUE(printed_alike(a.lam[p], b.lam[p], 0.01)) << where << ": lambda " << a.lam[p] << " " << b.lam[p];
      }
      // The sign of D2 against D1: the same wherever both print.
      EXPECT_EQ(sign_of(a.d[0]) * sign_of(a.d[1]), sign_of(b.d[0]) * sign_of(b.d[1])) << where;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    RealPairs, OutOfPlanePair,
    testing::Values(
        PairCase{"methane (Td) against its Jahn-Teller cation", "degenerate_sets_nwchem/ch4_s0.out",
                 "degenerate_sets_nwchem/ch4_cation.out",
                 {{0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {2, 3, 1, 4, 0}, {1, 0, 3, 4, 2}, {3, 2, 0, 1, 4}}},
        PairCase{"CH3F (C3v) against its cation (Cs)", "degenerate_sets_nwchem/ch3f_s0.out",
                 "degenerate_sets_nwchem/ch3f_cation.out",
                 {{0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {2, 3, 1, 4, 0}, {1, 0, 3, 4, 2}, {3, 4, 0, 2, 1}}},
        PairCase{"formyl fluoride S0 (planar) against T1 (pyramidal at C)", "hfco_nwchem/hfco_s0.out",
                 "hfco_nwchem/hfco_t1.out",
                 {{0, 1, 2, 3}, {3, 2, 1, 0}, {2, 0, 3, 1}, {1, 3, 0, 2}, {3, 1, 0, 2}}},
        PairCase{"propynal S0 (planar) against T1 (non-planar)", "near_straight_nwchem/propynal_t1/propynal_s0.out",
                 "near_straight_nwchem/propynal_t1/propynal_t1.out",
                 {{0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, {2, 3, 1, 5, 4, 0}, {4, 0, 5, 3, 1, 2}, {1, 5, 0, 4, 2, 3}}}));

}  // namespace
}  // namespace out_of_plane_program_test

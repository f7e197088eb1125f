// Whole runs of kvx and corvane on pairs with a degenerate set of modes in
// one state: acetonitrile S0 (a symmetric top, its E pairs) against its
// triplet bent at C, cyanoacetylene S0 (straight, its bend pairs) against
// its bent triplet, and the acetylene cation (straight, its bends split by
// the Renner-Teller effect) against the bent triplet of acetylene, each as
// NWChem wrote it, turned rigidly and with its atoms numbered in another
// order (nwchem_copies.hpp), with and without point_group, the modes paired
// by order and by overlap. A degenerate set's basis is the eigensolver's
// accident of the orientation and numbering; taken from the other state, it
// gives every copy the same rows, and corvane the same sticks and rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../corvane/corvane_fixtures.hpp"
#include "nwchem_copies.hpp"
#include "process.hpp"
#include "result_rows.hpp"
#include "scratch_dir.hpp"
#include "text_files.hpp"

namespace degenerate_sets_program_test {
namespace {

std::vector<std::string> words_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string t; in >> t;) w.push_back(t);
  return w;
}

using Row = test_support::TableRow;
using test_support::mode_table;

// What a run of kvx and of corvane on its kvx.cart.dat gives.
struct CopyRun {
  std::vector<Row> cart, dint;
  std::string rate;                 // corvane's emission rate in s-1, as its log prints it
  std::vector<std::string> sticks;  // the lines of the emission stick spectrum
};

// corvane on the displaced modes (Huang-Rhys factor of 1 or more in either
// state; freqeps 1 selects no mode by its frequency change), up to three
// quanta each: a few hundred product states.
const char* const corvane_input =
    "&spec_sums\n  dsfile = kvx.cart.dat\n  ead = 0.1\n  maxvib = 3\n  seps = 1.0\n  freqeps = 1.0\n/\n";

CopyRun run_pair(const std::string& state1, const std::string& state2, const std::string& keys) {
  test_support::ScratchDir dir;
  dir.write("s1.out", state1);
  dir.write("s2.out", state2);
  dir.write("kvx.inp", "&kvx\n  ffreq = 's1.out', 's2.out'\n" + keys + "/\n");
  const auto kvx = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  EXPECT_EQ(kvx.status, 0) << kvx.out << kvx.err;
  CopyRun run;
  run.cart = mode_table(dir.read("kvx.cart.dat"));
  if (std::filesystem::exists(dir.file("kvx.dint.dat"))) run.dint = mode_table(dir.read("kvx.dint.dat"));
  dir.write("corvane.inp", corvane_input);
  const auto corvane = corvane_test::run_corvane(dir, "corvane.inp", 0, 120);
  EXPECT_EQ(corvane.status, 0) << corvane.out << corvane.err;
  for (const std::string& line : test_support::lines_of(dir.read("log")))
    if (line.find("Emission rate is") != std::string::npos && line.find(" s-1") != std::string::npos)
      run.rate = words_of(line)[3];
  run.sticks = test_support::lines_of(dir.read("spec.sums.emi.dirac.dat"));
  return run;
}

// The printed value a, against b of another copy: equal to the last printed
// digit (one unit either way: each copy rounds its own last bits), or for a
// value too wide for its column, written with a decimal fewer, to the
// digits it keeps.
bool printed_alike(double a, double b, double unit) {
  return std::fabs(a - b) <= 1.01 * unit + 1e-5 * std::fabs(a);
}

// The rows of two copies alike, D up to its sign. A rigid motion (a mode of
// frequency below 1 cm-1 on a row m = 0) holds the rounding of the
// projection, which no orientation of the files decides and corvane leaves
// out: there, only that it carries no displacement.
void expect_same_rows(const std::vector<Row>& a, const std::vector<Row>& b, const std::string& what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (std::size_t i = 0; i < a.size(); ++i)
    for (int p = 0; p < 2; ++p) {
      const std::string where = what + ", row " + std::to_string(a[i].n) + ", state " + std::to_string(p + 1);
      if (a[i].m == 0 && std::fabs(a[i].freq[p]) < 1.0 && std::fabs(b[i].freq[p]) < 1.0) {
        EXPECT_EQ(a[i].hr[p], 0.0) << where;
        EXPECT_EQ(b[i].hr[p], 0.0) << where;
        EXPECT_EQ(b[i].lam[p], 0.0) << where;
        continue;
      }
      EXPECT_TRUE(printed_alike(a[i].freq[p], b[i].freq[p], 0.01)) << where << ": " << a[i].freq[p] << " " << b[i].freq[p];
      EXPECT_TRUE(printed_alike(std::fabs(a[i].d[p]), std::fabs(b[i].d[p]), 1e-5))
          << where << ": D " << a[i].d[p] << " " << b[i].d[p];
      EXPECT_TRUE(printed_alike(a[i].hr[p], b[i].hr[p], 1e-5)) << where << ": HR " << a[i].hr[p] << " " << b[i].hr[p];
      EXPECT_TRUE(printed_alike(a[i].lam[p], b[i].lam[p], 0.01)) << where << ": lambda " << a[i].lam[p] << " " << b[i].lam[p];
    }
}

// Each state's vibrations (the modes the rows m >= 1 hold) in ascending
// frequency by their mode numbers.
void expect_ascending_vibrations(const std::vector<Row>& rows, const std::string& what) {
  for (int p = 0; p < 2; ++p) {
    std::map<int, double> by_mode;
    for (const Row& r : rows)
      if (r.m > 0) by_mode[p == 0 ? r.g : r.e] = r.freq[p];
    double previous = -1e9;
    for (const auto& [mode, f] : by_mode) {
      EXPECT_LE(previous, f) << what << ", state " << p + 1 << ", mode " << mode;
      previous = f;
    }
  }
}

// The stick spectra of two copies, line by line: the product states and
// their energies as printed, the intensities to the printed digits.
void expect_same_sticks(const std::vector<std::string>& a, const std::vector<std::string>& b, const std::string& what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::vector<std::string> wa = words_of(a[i]), wb = words_of(b[i]);
    ASSERT_EQ(wa.size(), wb.size()) << what << ", line " << i + 1;
    for (std::size_t k = 0; k < wa.size(); ++k) {
      // FC2 and the intensity in E format with seven digits; the rest as
      // printed. The first line that differs is shown.
      const bool intensity = (k == 5 || k == 6) && std::isdigit(static_cast<unsigned char>(wa[0][0]));
      const bool alike = intensity ? std::fabs(std::stod(wa[k]) - std::stod(wb[k])) <= 2e-6 * std::fabs(std::stod(wa[k]))
                                   : wa[k] == wb[k];
      ASSERT_TRUE(alike) << what << ", line " << i + 1 << ":\n" << a[i] << "\n" << b[i];
    }
  }
}

struct PairCase {
  const char* what;
  const char* state1;  // below tests/data/qc
  const char* state2;
  std::vector<int> numbering;  // new atom k + 1 is old atom numbering[k] + 1
};

void PrintTo(const PairCase& c, std::ostream* os) { *os << c.what; }

class DegenerateSetPair : public testing::TestWithParam<PairCase> {};

TEST_P(DegenerateSetPair, EveryCopyGivesTheSameRowsSticksAndRate) {
  const PairCase& c = GetParam();
  const std::string s1 = test_support::read_file(std::string(KVX_QC_DATA) + "/" + c.state1);
  const std::string s2 = test_support::read_file(std::string(KVX_QC_DATA) + "/" + c.state2);
  const std::vector<kvx_test::PairCopy> copies = kvx_test::pair_copies(s1, s2, c.numbering);
  // The modes paired by overlap in the Cartesian treatment alone: the
  // internal coordinates take the same modes.
  for (const char* keys : {"", "  point_group = t\n", "  sort_mode = 1\n  set_cart = t\n",
                           "  point_group = t\n  sort_mode = 1\n  set_cart = t\n"}) {
    std::vector<CopyRun> runs;
    for (const auto& copy : copies) runs.push_back(run_pair(copy.state1, copy.state2, keys));
    const std::string options = *keys ? keys : "default\n";
    for (std::size_t k = 0; k < runs.size(); ++k) {
      const std::string what = std::string(copies[k].name) + ", " + options;
      ASSERT_FALSE(runs[k].cart.empty()) << what;
      expect_ascending_vibrations(runs[k].cart, what);
      if (k == 0) continue;
      expect_same_rows(runs[0].cart, runs[k].cart, what + "kvx.cart.dat");
      EXPECT_EQ(runs[0].rate, runs[k].rate) << what;
      expect_same_sticks(runs[0].sticks, runs[k].sticks, what);
    }
    // The internal-coordinate rows: the modes are the same, and so are the
    // coordinates of the molecule turned or numbered anew.
    if (!runs[0].dint.empty())
      for (std::size_t k = 1; k < runs.size(); ++k)
        expect_same_rows(runs[0].dint, runs[k].dint, std::string(copies[k].name) + ", " + options + "kvx.dint.dat");
  }
}

INSTANTIATE_TEST_SUITE_P(
    RealPairs, DegenerateSetPair,
    testing::Values(PairCase{"acetonitrile S0 (C3v) against its triplet bent at C", "straight_bent_nwchem/mecn_t1/mecn_s0.out",
                             "straight_bent_nwchem/mecn_t1/mecn_t1.out", {0, 1, 2, 4, 5, 3}},
                    PairCase{"cyanoacetylene S0 (straight) against its bent triplet",
                             "straight_bent_nwchem/hc3n_t1/hc3n_s0.out", "straight_bent_nwchem/hc3n_t1/hc3n_t1.out",
                             {4, 3, 2, 1, 0}},
                    PairCase{"the acetylene cation (straight, split bends) against the bent triplet",
                             "degenerate_sets_nwchem/c2h2_cation.out", "straight_bent_nwchem/c2h2_t1/c2h2_t1.out",
                             {3, 2, 1, 0}}));

// sort_mode = 3 lists the pairs by falling overlap, and n3all pairs all 3N
// modes as one block: the rows of the rigid motions (m = 0) still hold the
// rigid modes, undisplaced, so that corvane takes the file. HCP (straight)
// against its bent triplet, and formaldehyde against its cation.
TEST(DegenerateSetRigidRows, SortModeThreeWithAllModesInOneBlockKeepsEveryRigidRowUndisplaced) {
  const struct {
    const char* what;
    const char* state1;
    const char* state2;
  } pairs[] = {
      {"HCP against its bent triplet", "degenerate_sets_nwchem/hcp_s0.out", "degenerate_sets_nwchem/hcp_t1.out"},
      {"its bent triplet against HCP", "degenerate_sets_nwchem/hcp_t1.out", "degenerate_sets_nwchem/hcp_s0.out"},
      {"formaldehyde against its cation", "h2co_nwchem/h2co_s0.out", "h2co_nwchem/h2co_cation.out"},
  };
  for (const auto& pair : pairs) {
    test_support::ScratchDir dir;
    dir.write("s1.out", test_support::read_file(std::string(KVX_QC_DATA) + "/" + pair.state1));
    dir.write("s2.out", test_support::read_file(std::string(KVX_QC_DATA) + "/" + pair.state2));
    dir.write("kvx.inp", "&kvx\n  ffreq = 's1.out', 's2.out'\n  sort_mode = 3\n  n3all = t\n  set_cart = t\n/\n");
    const auto kvx = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
    ASSERT_EQ(kvx.status, 0) << pair.what << "\n" << kvx.out << kvx.err;
    int rigid = 0;
    for (const Row& r : mode_table(dir.read("kvx.cart.dat"))) {
      if (r.m != 0) continue;
      ++rigid;
      for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(r.hr[p], 0.0) << pair.what << ", row " << r.n << ", state " << p + 1;
        EXPECT_EQ(r.lam[p], 0.0) << pair.what << ", row " << r.n << ", state " << p + 1;
      }
      // A rigid row holds a rigid motion in both states, or the straight
      // state's bend component that the bent state turns into a rotation.
      EXPECT_TRUE(std::fabs(r.freq[0]) < 1.0 || std::fabs(r.freq[1]) < 1.0) << pair.what << ", row " << r.n;
    }
    EXPECT_EQ(rigid, 6) << pair.what;
    dir.write("corvane.inp", "&spec_sums\n  dsfile = kvx.cart.dat\n  ead = 0.1\n  maxvib = 2\n  test = .true.\n/\n");
    const auto corvane = corvane_test::run_corvane(dir, "corvane.inp", 0, 120);
    EXPECT_EQ(corvane.status, 0) << pair.what << "\n" << corvane.out << corvane.err;
  }
}

// Acetonitrile S0 against its triplet: S0's E pairs (387.169/387.170,
// 1076.866/1076.868, 3140.039/3140.040 cm-1, split by the rounding of the
// Hessian) are turned onto the triplet's modes. The totals of kvx.cart.dat
// are those of the Hessians themselves, 1/2 q^T K q with NWChem's projected
// Hessian, which no basis changes (tests/data/qc/reorganization_energy.py:
// 17,699.891683 and 49,743.268463 cm-1; its fit of the geometries agrees
// with the Eckart step to about 1e-7 of the total). With each turned row at
// its own frequency state 1's total was 17,699.927972.
TEST(DegenerateSetsProgram, ATurnedSetKeepsTheReorganizationEnergyOfTheHessian) {
  const std::string folder = std::string(KVX_QC_DATA) + "/straight_bent_nwchem/mecn_t1/";
  test_support::ScratchDir dir;
  dir.write("s1.out", test_support::read_file(folder + "mecn_s0.out"));
  dir.write("s2.out", test_support::read_file(folder + "mecn_t1.out"));
  dir.write("kvx.inp", "&kvx\n  ffreq = 's1.out', 's2.out'\n/\n");
  const auto kvx = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  ASSERT_EQ(kvx.status, 0) << kvx.out << kvx.err;
  const std::string text = dir.read("kvx.cart.dat");
  const std::size_t at = text.find("Total reorganization energy      (cm-1):");
  ASSERT_NE(at, std::string::npos);
  const std::vector<std::string> w = words_of(text.substr(at, text.find('\n', at) - at));
  ASSERT_EQ(w.size(), 6u);
  EXPECT_NEAR(std::stod(w[4]), 17699.891683, 0.01);
  EXPECT_NEAR(std::stod(w[5]), 49743.268463, 0.01);
}

}  // namespace
}  // namespace degenerate_sets_program_test

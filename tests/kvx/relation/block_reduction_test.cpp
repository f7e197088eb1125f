// The mode-block and Duschinsky-block reduction: the kept-mode list, the
// Duschinsky block table, the full-size pair data with the two ways of
// applying the blocks, and the reduction to the kept rows with its
// Huang-Rhys factors, reorganization energies and zero-point energies.
// Hand-built frames whose overlaps are known exactly, numbers worked out by
// hand (python), and the NWChem formaldehyde pair, whose Duschinsky results
// the live Cartesian step gives.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "array_shape.hpp"
#include "block_fixtures.hpp"
#include "kvx/relation/block_reduction.hpp"
#include "kvx/reading/input_data.hpp"
#include "kvx/relation/newdushin.hpp"
#include "math/dush_block_table.hpp"
#include "termination.hpp"

namespace block_reduction_test {
namespace {

using kvx_test::PairInput;
using Range = std::pair<int, int>;
using Rows = std::vector<int>;

// Rows first..last, and rows of several such runs one after the other.
Rows rows(std::initializer_list<Range> runs) {
  Rows r;
  for (const auto& [first, last] : runs)
    for (int i = first; i <= last; ++i) r.push_back(i);
  return r;
}

// Columns 1, 2, ... of a 2 x 1500 range key, and the count a caller uses.
void set_ranges(rt::Array<int, 2>& key, int& count, const std::vector<Range>& ranges) {
  count = 0;
  for (const auto& [first, last] : ranges) {
    ++count;
    key(1, count) = first;
    key(2, count) = last;
  }
}

std::vector<Range> block_table(int count) {
  std::vector<Range> t;
  for (int k = 1; k <= count; ++k) t.emplace_back(input_data::mdus_block(1, k), input_data::mdus_block(2, k));
  return t;
}

// The stop a routine ends with: its status and text.
template <class F>
std::pair<int, std::string> stop_of(F&& f) {
  try {
    f();
  } catch (const rt::Termination& t) {
    return {t.status(), t.text()};
  }
  return {-1, "no stop"};
}

// The keys with their defaults and the block table as the program starts.
class BlockReduction : public testing::Test {
protected:
  void SetUp() override {
    input_data::init(keys);
    input_data::m_dush_block = 0;
    input_data::mdus_block.fill(0);
  }
  void TearDown() override {
    input_data::m_dush_block = 0;
    input_data::mdus_block.fill(0);
  }

  input_data::InputData keys;
};

// ---------------------------------------------------------------------------
// Kept-mode list, 30 rows.

struct ModeSelection {
  const char* says;
  bool on;
  const char* modify_mode;
  std::vector<Range> ranges;
  Rows kept;
};

TEST_F(BlockReduction, KeptModeListFollowsTheRangesAndModifyMode) {
  const ModeSelection cases[] = {
      {"selection off keeps every row, whatever modify_mode says", false, "close", {{1, 6}}, rows({{1, 30}})},
      {"open keeps the listed rows", true, "open", {{1, 6}, {10, 12}}, rows({{1, 6}, {10, 12}})},
      {"close drops the listed rows", true, "close", {{1, 6}, {10, 12}}, rows({{7, 9}, {13, 30}})},
      {"none keeps every row", true, "none", {{1, 6}, {10, 12}}, rows({{1, 30}})},
      {"overlapping ranges list each row once", true, "open", {{5, 9}, {8, 12}}, rows({{5, 12}})},
      {"a backward range lists no row", true, "open", {{12, 10}, {20, 21}}, rows({{20, 21}})},
      {"ends outside the rows only widen the test", true, "open", {{-5, 2}, {28, 40}}, rows({{1, 2}, {28, 30}})},
      {"and close keeps what lies between", true, "close", {{-5, 2}, {28, 40}}, rows({{3, 27}})},
  };
  for (const ModeSelection& c : cases) {
    SCOPED_TRACE(c.says);
    input_data::init(keys);
    keys.if_mode_block = c.on;
    keys.modify_mode = rt::fit(c.modify_mode, input_data::modify_len);
    set_ranges(keys.mode_block, keys.n_mode_block, c.ranges);
    newdushin::Data nd;
    newdushin::allocate_modify_ord(nd, 30);
    nd.modify_ord.fill(99);  // a list left by an earlier call

    kvx::get_modify_ord(nd, keys, 30);

    ASSERT_EQ(nd.modify_n3, static_cast<int>(c.kept.size()));
    for (int i = 1; i <= nd.modify_n3; ++i) EXPECT_EQ(nd.modify_ord(i), c.kept[i - 1]) << "entry " << i;
    for (int i = nd.modify_n3 + 1; i <= 30; ++i) EXPECT_EQ(nd.modify_ord(i), 0) << "entry " << i;
  }
}

// ---------------------------------------------------------------------------
// Duschinsky block table, 30 rows.

struct BlockTable {
  const char* says;
  bool on;
  const char* modify_dush;
  std::vector<Range> ranges;
  int count;
  std::vector<Range> table;  // the columns looked at, from column 1
};

TEST_F(BlockReduction, BlockTableHoldsTheGivenRangesOrTheGapsBetweenThem) {
  // What the table holds before: three columns of an earlier set-up.
  const std::vector<Range> before = {{7, 8}, {13, 14}, {77, 78}};
  const BlockTable cases[] = {
      {"open: the gaps before and after a range", true, "open", {{5, 10}}, 2, {{1, 4}, {11, 30}, {77, 78}}},
      {"close: the range itself, every column copied", true, "close", {{5, 10}}, 1, {{5, 10}, {-1, -1}, {-1, -1}}},
      {"open: adjacent ranges leave no gap between them", true, "open", {{1, 4}, {5, 9}}, 1,
       {{10, 30}, {13, 14}, {77, 78}}},
      {"open: a range over every row leaves no gap", true, "open", {{1, 30}}, 0, before},
      {"open: unsorted ranges are taken as given", true, "open", {{10, 12}, {3, 5}}, 2,
       {{1, 9}, {6, 30}, {77, 78}}},
      {"open: an unset first range makes a gap from row 0", true, "open", {{-1, -1}, {5, 10}}, 2,
       {{0, 4}, {11, 30}, {77, 78}}},
      {"blocks off: a count of 1 over the table as it is", false, "open", {{5, 10}}, 1, before},
      {"none: count and table unchanged", true, "none", {{5, 10}}, 3, before},
  };
  for (const BlockTable& c : cases) {
    SCOPED_TRACE(c.says);
    input_data::init(keys);
    keys.if_dush_block = c.on;
    keys.modify_dush = rt::fit(c.modify_dush, input_data::modify_len);
    set_ranges(keys.dush_block, keys.n_dush_block, c.ranges);
    // Either order of the two calls gives the same table.
    for (bool count_first : {true, false}) {
      input_data::m_dush_block = 3;
      for (int k = 1; k <= 3; ++k) {
        input_data::mdus_block(1, k) = before[k - 1].first;
        input_data::mdus_block(2, k) = before[k - 1].second;
      }
      if (count_first) kvx::get_n_block(keys, 30);
      kvx::get_blocks_order(keys, 30);
      if (!count_first) kvx::get_n_block(keys, 30);
      EXPECT_EQ(input_data::m_dush_block, c.count);
      EXPECT_EQ(block_table(3), c.table);
    }
  }
}

TEST_F(BlockReduction, MoreGapsThanTheTableHoldsStopBeforeTheTableChanges) {
  // 1500 one-row ranges 2, 4, ..., 3000: one gap before, 1499 between.
  std::vector<Range> ranges;
  for (int k = 1; k <= 1500; ++k) ranges.emplace_back(2 * k, 2 * k);
  keys.if_dush_block = true;
  set_ranges(keys.dush_block, keys.n_dush_block, ranges);

  kvx::get_n_block(keys, 3000);
  kvx::get_blocks_order(keys, 3000);
  EXPECT_EQ(input_data::m_dush_block, 1500);
  EXPECT_EQ(input_data::mdus_block(1, 1), 1);
  EXPECT_EQ(input_data::mdus_block(1, 1500), 2999);
  EXPECT_EQ(input_data::mdus_block(2, 1500), 2999);

  // Three rows more give a gap after the last range, the 1501st.
  input_data::m_dush_block = 0;
  input_data::mdus_block.fill(0);
  for (auto call : {kvx::get_n_block, kvx::get_blocks_order}) {
    const auto [status, text] = stop_of([&] { call(keys, 3003); });
    EXPECT_EQ(status, 1);
    EXPECT_NE(text.find("more than 1500 gaps in the modes 1 to 3003"), std::string::npos) << text;
  }
  EXPECT_EQ(input_data::m_dush_block, 0);
  EXPECT_EQ(block_table(1500).back(), Range(0, 0));
  EXPECT_EQ(block_table(1).front(), Range(0, 0));
}

// ---------------------------------------------------------------------------
// Full-size pair data.

newdushin::Data full_size_storage(int n3) {
  newdushin::Data nd;
  newdushin::allocate_modify_ord(nd, n3);
  return nd;
}

TEST_F(BlockReduction, PairDataFollowThePairingRowByRow) {
  PairInput in(9);
  // Row 8 pairs state-1 mode 8 with state-2 mode 9, and row 9 the reverse.
  in.order(8, 2, 1) = 9;
  in.order(9, 2, 1) = 8;
  in.symm2(9) = "B1";  // two characters
  in.symm1(8) = "AB ";
  newdushin::Data nd = full_size_storage(9);
  in.run(nd, keys);

  const int m[] = {0, 0, 0, 0, 0, 0, 1, 2, 3};
  for (int i = 1; i <= 9; ++i) {
    EXPECT_EQ(nd.new_n_n3(i), i);
    EXPECT_EQ(nd.new_m_n3(i), m[i - 1]);
    EXPECT_EQ(nd.new_g_n3(i), i);
  }
  EXPECT_EQ(nd.new_e_n3(7), 7);
  EXPECT_EQ(nd.new_e_n3(8), 9);
  EXPECT_EQ(nd.new_e_n3(9), 8);
  EXPECT_EQ(nd.new_symm_n3(7, 1), "A1  ");
  EXPECT_EQ(nd.new_symm_n3(8, 1), "AB  ");
  EXPECT_EQ(nd.new_symm_n3(8, 2), "B1  ");
  EXPECT_EQ(nd.new_symm_n3(9, 2), "B2  ");
  EXPECT_EQ(nd.new_freq_n3(8, 1), 800.0);
  EXPECT_EQ(nd.new_freq_n3(8, 2), 950.0);
  EXPECT_EQ(nd.new_d_n3(8, 1), 2.0);
  EXPECT_EQ(nd.new_d_n3(8, 2), -4.5);
  EXPECT_EQ(nd.new_d_n3(9, 2), -4.0);
  // Identity frames: S1 is the permutation the pairing makes.
  EXPECT_EQ(nd.new_dush_n3(8, 9, 1), 1.0);
  EXPECT_EQ(nd.new_dush_n3(8, 8, 1), 0.0);
  EXPECT_EQ(nd.new_sge_n3(8), 0.0);
  EXPECT_EQ(nd.new_sge_n3(7), 1.0);
}

TEST_F(BlockReduction, DuschinskyMatricesOfTwoTurnedFramesAreTheTurnBetweenThem) {
  // State 1 turned by 0.3 rad and state 2 by 1.1 rad in the planes of modes
  // (2, 5) and (7, 8): S1 = C1^T C2 is the turn by 0.8 rad in those planes.
  PairInput in(9);
  for (auto [a, b] : {Range(2, 5), Range(7, 8)}) {
    PairInput::turn(in.cg, a, b, std::cos(0.3f), std::sin(0.3f));
    PairInput::turn(in.ce, a, b, std::cos(1.1f), std::sin(1.1f));
  }
  newdushin::Data nd = full_size_storage(9);
  in.run(nd, keys);

  const double c = std::cos(0.8), s = std::sin(0.8);
  for (int i = 1; i <= 9; ++i)
    for (int j = 1; j <= 9; ++j) {
      double expected = i == j ? 1.0 : 0.0;
      for (auto [a, b] : {Range(2, 5), Range(7, 8)}) {
        if ((i == a && j == a) || (i == b && j == b)) expected = c;
        if (i == a && j == b) expected = -s;
        if (i == b && j == a) expected = s;
      }
      EXPECT_NEAR(nd.new_dush_n3(i, j, 1), expected, 1e-6) << i << "," << j;
      // S2 = C2^T C1 sums the same products: the transpose to the bit.
      EXPECT_EQ(nd.new_dush_n3(j, i, 2), nd.new_dush_n3(i, j, 1)) << i << "," << j;
    }
  EXPECT_NEAR(nd.new_sge_n3(7), c, 1e-6);
  EXPECT_EQ(nd.new_sge_n3(7), nd.new_dush_n3(7, 7, 1));
}

TEST_F(BlockReduction, EachOverlapProductIsSinglePrecision) {
  // (1 + 2^-12)^2 = 1 + 2^-11 + 2^-24; in single precision the last term is
  // half a unit in the last place and rounds away to the even neighbour.
  PairInput in(6);
  in.cg(1, 1) = 1.0f + 0x1p-12f;
  in.ce(1, 1) = 1.0f + 0x1p-12f;
  newdushin::Data nd = full_size_storage(6);
  in.run(nd, keys);
  EXPECT_EQ(nd.new_dush_n3(1, 1, 1), 1.0 + 0x1p-11);
  EXPECT_EQ(nd.new_dush_n3(1, 1, 2), 1.0 + 0x1p-11);
}

// S1 of the frames below: the identity with the given elements.
struct Element {
  int i, j;
  double value;
};
using Expected = std::vector<Element>;

struct BlockWay {
  const char* says;
  const char* dush_block_diag;
  std::vector<Range> table;
  Expected s1;  // S2 given as its transpose's elements where it differs
  Expected s2;
  double sge4, sge5;
};

TEST_F(BlockReduction, BlocksApplyToTheModesOrToTheFinishedMatrices) {
  // State 1: the identity; state 2: modes 4 and 5 turned by cos 0.6, sin 0.8.
  // So S1 = C2 and S2 = C2^T, and every element below is exact.
  const double c = 0.6f, s = 0.8f;
  const Expected turned_s1 = {{4, 4, c}, {5, 4, s}, {4, 5, -s}, {5, 5, c}};
  const Expected turned_s2 = {{4, 4, c}, {4, 5, s}, {5, 4, -s}, {5, 5, c}};
  const BlockWay cases[] = {
      {"no block range: S1 = C1^T C2 under normal mode", "normal mode", {}, turned_s1, turned_s2, c, c},
      {"no block range: the same under set diag", "set diag", {}, turned_s1, turned_s2, c, c},
      {"an empty range holds no row", "set diag", {{5, 4}}, turned_s1, turned_s2, c, c},
      {"a blank dush_block_diag applies no block", "", {{3, 4}}, turned_s1, turned_s2, c, c},
      {"other text applies no block", "Set diag", {{3, 4}}, turned_s1, turned_s2, c, c},
      // Row and column 4 become unit vectors in both planes; the rest of the
      // turn stays.
      {"set diag over rows 3 and 4", "set diag", {{3, 4}}, {{5, 5, c}}, {{5, 5, c}}, 1.0, c},
      // State-2 mode 4 becomes state-1 mode 4: column 4 of S1 and row 4 of
      // S2 are unit vectors, while row 4 of S1 keeps the overlap of state-1
      // mode 4 with state-2 mode 5 (-0.8), and column 4 of S2 likewise.
      {"normal mode over rows 3 and 4", "normal mode", {{3, 4}}, {{4, 5, -s}, {5, 5, c}}, {{5, 4, -s}, {5, 5, c}},
       1.0, c},
  };
  PairInput in(9);
  PairInput::turn(in.ce, 4, 5, 0.6f, 0.8f);
  for (const BlockWay& w : cases) {
    SCOPED_TRACE(w.says);
    keys.dush_block_diag = rt::fit(w.dush_block_diag, input_data::dush_block_diag_len);
    input_data::m_dush_block = static_cast<int>(w.table.size());
    for (std::size_t k = 0; k < w.table.size(); ++k) {
      input_data::mdus_block(1, k + 1) = w.table[k].first;
      input_data::mdus_block(2, k + 1) = w.table[k].second;
    }
    newdushin::Data nd = full_size_storage(9);
    in.run(nd, keys);
    for (int p = 1; p <= 2; ++p) {
      kvx_test::Matrix expected = kvx_test::identity(9);
      for (const Element& e : p == 1 ? w.s1 : w.s2) expected(e.i, e.j) = e.value;
      for (int i = 1; i <= 9; ++i)
        for (int j = 1; j <= 9; ++j)
          EXPECT_EQ(nd.new_dush_n3(i, j, p), expected(i, j)) << "S" << p << "(" << i << "," << j << ")";
    }
    EXPECT_EQ(nd.new_sge_n3(3), 1.0);
    EXPECT_EQ(nd.new_sge_n3(4), w.sge4);
    EXPECT_EQ(nd.new_sge_n3(5), w.sge5);
    // Neither way touches the displacements, frequencies or labels.
    EXPECT_EQ(nd.new_d_n3(4, 2), -2.0);
    EXPECT_EQ(nd.new_freq_n3(4, 2), 450.0);
  }
}

TEST_F(BlockReduction, SetDiagRejectsBlockRowsTheMatricesDoNotHave) {
  // Without Duschinsky blocks get_n_block leaves a count of 1 over column 1,
  // which at the program start is the range 0 to 0: it names no row, so
  // "set diag" sets nothing and S1 is the plain product of the two frames.
  kvx::get_n_block(keys, 9);
  ASSERT_EQ(input_data::m_dush_block, 1);
  PairInput in(9);
  PairInput::turn(in.ce, 4, 5, 0.6f, 0.8f);
  keys.dush_block_diag = rt::fit("set diag", input_data::dush_block_diag_len);
  {
    newdushin::Data nd = full_size_storage(9);
    in.run(nd, keys);
    EXPECT_EQ(nd.new_dush_n3(4, 4, 1), 0.6f);
    EXPECT_EQ(nd.new_dush_n3(5, 4, 1), 0.8f);
    EXPECT_EQ(nd.new_sge_n3(1), 1.0);
  }
  struct Case {
    const char* says;
    Range range;
    const char* names;
  } cases[] = {
      {"a gap from row 0", {0, 4}, "Duschinsky block 1 covers the rows 0 to 4, outside the rows 1 to 9"},
      {"a range past the last row", {8, 10}, "covers the rows 8 to 10, outside the rows 1 to 9"},
      {"a range before the first row", {-1, 0}, "covers the rows -1 to 0, outside the rows 1 to 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    input_data::mdus_block(1, 1) = c.range.first;
    input_data::mdus_block(2, 1) = c.range.second;
    newdushin::Data nd = full_size_storage(9);
    nd.new_dush_n3.fill(7.0);
    const auto [status, text] = stop_of([&] { in.run(nd, keys); });
    EXPECT_EQ(status, 1);
    EXPECT_NE(text.find(c.names), std::string::npos) << text;
    EXPECT_EQ(nd.new_dush_n3(1, 1, 1), 7.0);  // nothing written
  }
  // Under normal mode such ranges only pick the rows that exist: 0 to 4
  // puts rows 1 to 4 in a block, so state-2 mode 4 becomes state-1 mode 4.
  keys.dush_block_diag = rt::fit("normal mode", input_data::dush_block_diag_len);
  input_data::mdus_block(1, 1) = 0;
  input_data::mdus_block(2, 1) = 4;
  newdushin::Data nd = full_size_storage(9);
  in.run(nd, keys);
  EXPECT_EQ(nd.new_dush_n3(4, 4, 1), 1.0);
  EXPECT_EQ(nd.new_dush_n3(5, 4, 1), 0.0);
  EXPECT_EQ(nd.new_dush_n3(4, 5, 1), -0.8f);
}

TEST_F(BlockReduction, PairDataNeedTheSixExternalRows) {
  PairInput in(3);
  newdushin::Data nd = full_size_storage(3);
  const auto [status, text] = stop_of([&] { in.run(nd, keys); });
  EXPECT_EQ(status, 1);
  EXPECT_NE(text.find("n3 = 3"), std::string::npos) << text;
}

TEST_F(BlockReduction, ModeNumbersBeyondTheModesGivenAreIndexErrors) {
  PairInput in(9);
  in.order(7, 2, 1) = 10;
  newdushin::Data nd = full_size_storage(9);
  EXPECT_NE(test_support::runtime_error_text([&] { in.run(nd, keys); }).find("index 10"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Reduction to the kept rows.

constexpr double wavenumber = 219474.6307;

// Full-size data of 9 rows as get_new_dush_n3 leaves them: row i pairs mode i
// with mode i; S elements that name their row, column and plane. Rows 1 to 6
// have small frequencies and displacements that must stay out of the totals.
newdushin::Data nine_rows(const double (&freq)[2][3], const double (&d)[2][3]) {
  newdushin::Data nd = full_size_storage(9);
  for (int i = 1; i <= 9; ++i) {
    nd.new_n_n3(i) = i;
    nd.new_m_n3(i) = i <= 6 ? 0 : i - 6;
    nd.new_g_n3(i) = i;
    nd.new_e_n3(i) = i;
    nd.new_sge_n3(i) = 0.01 * i;
    for (int k = 1; k <= 2; ++k) {
      nd.new_symm_n3(i, k) = k == 1 ? "A1  " : "B2  ";
      nd.new_freq_n3(i, k) = i <= 6 ? 10.0 * i : freq[k - 1][i - 7];
      nd.new_d_n3(i, k) = i <= 6 ? 3.0 : d[k - 1][i - 7];
      for (int j = 1; j <= 9; ++j) nd.new_dush_n3(i, j, k) = 100.0 * i + j + 0.5 * k;
    }
  }
  return nd;
}

const double freq9[2][3] = {{1000.0, 1500.0, 3000.0}, {900.0, 1400.0, 3100.0}};
const double d9[2][3] = {{2.5, -1.0, 0.5}, {1.5, 2.0, -0.25}};

void reduce(newdushin::Data& nd, const input_data::InputData& keys, int n3) {
  kvx::get_modify_ord(nd, keys, n3);
  newdushin::allocatenewdushindata(nd, n3);
  kvx::get_new_dush(nd);
}

TEST_F(BlockReduction, WithEveryRowKeptTheReducedDataAreTheFullSizeData) {
  newdushin::Data nd = nine_rows(freq9, d9);
  reduce(nd, keys, 9);
  ASSERT_EQ(nd.modify_n3, 9);
  for (int i = 1; i <= 9; ++i) {
    EXPECT_EQ(nd.new_n(i), nd.new_n_n3(i));
    EXPECT_EQ(nd.new_m(i), nd.new_m_n3(i));
    EXPECT_EQ(nd.new_g(i), nd.new_g_n3(i));
    EXPECT_EQ(nd.new_e(i), nd.new_e_n3(i));
    EXPECT_EQ(nd.new_sge(i), nd.new_sge_n3(i));
    for (int k = 1; k <= 2; ++k) {
      EXPECT_EQ(nd.new_symm(i, k), nd.new_symm_n3(i, k));
      EXPECT_EQ(nd.new_freq(i, k), nd.new_freq_n3(i, k));
      EXPECT_EQ(nd.new_d(i, k), nd.new_d_n3(i, k));
      for (int j = 1; j <= 9; ++j) EXPECT_EQ(nd.new_dush(i, j, k), nd.new_dush_n3(i, j, k));
    }
  }
}

TEST_F(BlockReduction, A1000WavenumberRowAndTheTotalsOfNineRows) {
  newdushin::Data nd = nine_rows(freq9, d9);
  reduce(nd, keys, 9);
  // Row 7 of state 1: 1000 cm-1, D = 2.5.
  EXPECT_DOUBLE_EQ(nd.new_freq_au(7, 1), 0.0045563352666800954);
  EXPECT_DOUBLE_EQ(nd.new_delta(7, 1), 0.16875157900520693);
  EXPECT_DOUBLE_EQ(nd.new_hr(7, 1), 0.014238547708375298);
  EXPECT_DOUBLE_EQ(nd.new_lam(7, 1), 14.238547708375298);
  // Half the frequencies of rows 7 to 9, and the lam of those rows summed.
  EXPECT_DOUBLE_EQ(nd.new_e00(1), 2750.0);
  EXPECT_DOUBLE_EQ(nd.new_e00(2), 2700.0);
  EXPECT_DOUBLE_EQ(nd.new_e00(3), -50.0);
  EXPECT_DOUBLE_EQ(nd.new_lamt(1), 24.49030205840551);
  EXPECT_DOUBLE_EQ(nd.new_lamt(2), 23.381119191923077);
}

TEST_F(BlockReduction, ANegativeFrequencyGivesANegativeReorganizationEnergy) {
  const double freq[2][3] = {{1000.0, -500.0, 3000.0}, {900.0, 1400.0, 3100.0}};
  newdushin::Data nd = nine_rows(freq, d9);
  reduce(nd, keys, 9);
  EXPECT_DOUBLE_EQ(nd.new_delta(8, 1), -std::sqrt(500.0 / wavenumber));
  EXPECT_GT(nd.new_hr(8, 1), 0.0);
  EXPECT_DOUBLE_EQ(nd.new_lam(8, 1), -0.5 * 500.0 / wavenumber * 500.0);
  EXPECT_DOUBLE_EQ(nd.new_e00(1), 0.5 * (1000.0 - 500.0 + 3000.0));
}

TEST_F(BlockReduction, TheFirstSixKeptRowsCountAsExternalWhateverModesTheyHold) {
  // Dropping row 3 makes full row 7 the sixth kept row.
  keys.if_mode_block = true;
  keys.modify_mode = rt::fit("close", input_data::modify_len);
  set_ranges(keys.mode_block, keys.n_mode_block, {{3, 3}});
  newdushin::Data nd = nine_rows(freq9, d9);
  reduce(nd, keys, 9);
  ASSERT_EQ(nd.modify_n3, 8);
  EXPECT_EQ(nd.new_n(6), 7);
  EXPECT_EQ(nd.new_m(6), 0);
  EXPECT_EQ(nd.new_n(7), 8);
  EXPECT_EQ(nd.new_m(7), 2);
  EXPECT_EQ(nd.new_freq(6, 1), 1000.0);
  // Only full rows 8 and 9 enter the totals.
  EXPECT_DOUBLE_EQ(nd.new_e00(1), 0.5 * (1500.0 + 3000.0));
  EXPECT_DOUBLE_EQ(nd.new_lamt(1), nd.new_lam(7, 1) + nd.new_lam(8, 1));
  // The kept rows and columns of S, in kept order.
  EXPECT_EQ(nd.new_dush(6, 7, 1), 708.5);  // full (7, 8), plane 1
  EXPECT_EQ(nd.new_dush(3, 2, 2), 403.0);  // full (4, 2), plane 2
  EXPECT_EQ(nd.new_sge(3), 0.04);
}

TEST_F(BlockReduction, AnEmptyKeptListGivesZeroTotals) {
  keys.if_mode_block = true;
  set_ranges(keys.mode_block, keys.n_mode_block, {{20, 30}});  // open: no row of 9
  newdushin::Data nd = nine_rows(freq9, d9);
  nd.new_lamt.fill(5.0);
  nd.new_e00.fill(5.0);
  reduce(nd, keys, 9);
  EXPECT_EQ(nd.modify_n3, 0);
  EXPECT_EQ(kvx_test::shape(nd.new_m), "absent");
  for (int k = 1; k <= 2; ++k) EXPECT_EQ(nd.new_lamt(k), 0.0);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(nd.new_e00(k), 0.0);
}

TEST_F(BlockReduction, FewerThanSixKeptRowsStop) {
  keys.if_mode_block = true;
  set_ranges(keys.mode_block, keys.n_mode_block, {{7, 9}});
  newdushin::Data nd = nine_rows(freq9, d9);
  kvx::get_modify_ord(nd, keys, 9);
  newdushin::allocatenewdushindata(nd, 9);
  ASSERT_EQ(nd.modify_n3, 3);
  const rt::Array<float, 2> out_d("out_d", 9, 2);
  for (auto call : {std::function<void()>([&] { kvx::get_new_dush(nd); }),
                    std::function<void()>([&] { kvx::get_new_dush_int(nd, 9, 9, out_d); })}) {
    const auto [status, text] = stop_of(call);
    EXPECT_EQ(status, 1);
    EXPECT_NE(text.find("The kept-mode list holds 3 modes"), std::string::npos) << text;
  }
}

TEST_F(BlockReduction, ASecondDisplacementSetReplacesOnlyTheDisplacements) {
  PairInput in(9);
  in.order(8, 2, 1) = 9;  // rows 8 and 9 pair state-2 modes 9 and 8
  in.order(9, 2, 1) = 8;
  newdushin::Data nd = full_size_storage(9);
  in.run(nd, keys);
  reduce(nd, keys, 9);
  const newdushin::Data first = nd;

  // The same set again changes nothing.
  kvx::get_new_dush_int(nd, 9, 9, in.out_d);
  for (int i = 1; i <= 9; ++i)
    for (int k = 1; k <= 2; ++k) {
      EXPECT_EQ(nd.new_d(i, k), first.new_d(i, k));
      EXPECT_EQ(nd.new_delta(i, k), first.new_delta(i, k));
      EXPECT_EQ(nd.new_hr(i, k), first.new_hr(i, k));
      EXPECT_EQ(nd.new_lam(i, k), first.new_lam(i, k));
    }
  for (int k = 1; k <= 2; ++k) EXPECT_EQ(nd.new_lamt(k), first.new_lamt(k));
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(nd.new_e00(k), first.new_e00(k));

  // A set three times as large, picked by mode number through the pairing.
  rt::Array<float, 2> tripled = in.out_d;
  for (int i = 1; i <= 9; ++i)
    for (int k = 1; k <= 2; ++k) tripled(i, k) *= 3.0f;
  kvx::get_new_dush_int(nd, 9, 9, tripled);
  EXPECT_EQ(nd.new_d_n3(8, 2), -13.5);  // state-2 mode 9
  EXPECT_EQ(nd.new_d(8, 2), -13.5);
  for (int i = 1; i <= 9; ++i)
    for (int k = 1; k <= 2; ++k) {
      EXPECT_DOUBLE_EQ(nd.new_hr(i, k), 9.0 * first.new_hr(i, k));
      EXPECT_EQ(nd.new_freq(i, k), first.new_freq(i, k));
      EXPECT_EQ(nd.new_freq_au(i, k), first.new_freq_au(i, k));
      EXPECT_EQ(nd.new_symm(i, k), first.new_symm(i, k));
    }
  for (int k = 1; k <= 2; ++k) EXPECT_DOUBLE_EQ(nd.new_lamt(k), 9.0 * first.new_lamt(k));
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(nd.new_e00(k), first.new_e00(k));
}

// ---------------------------------------------------------------------------
// The NWChem formaldehyde pair: with every row kept and no block, the
// reduction gives back the live Cartesian Duschinsky results.

TEST_F(BlockReduction, WithNothingSelectedTheRealPairKeepsItsCartesianResults) {
  const kvx_test::Pair pair = kvx_test::formaldehyde_results();
  const file_class::states& g = pair(1);
  const file_class::states& e = pair(2);
  const int n3 = g.n3;
  ASSERT_EQ(n3, 12);
  const kvx_test::PairInput in = kvx_test::PairInput::of(pair);
  newdushin::Data nd = full_size_storage(n3);
  kvx::get_n_block(keys, n3);
  kvx::get_blocks_order(keys, n3);
  in.run(nd, keys);
  reduce(nd, keys, n3);

  ASSERT_EQ(nd.modify_n3, n3);
  for (int i = 1; i <= n3; ++i) {
    for (int j = 1; j <= n3; ++j) {
      EXPECT_NEAR(nd.new_dush(i, j, 1), g.s(i, j), 5e-6) << i << "," << j;
      EXPECT_NEAR(nd.new_dush(i, j, 2), e.s(i, j), 5e-6) << i << "," << j;
    }
    if (i <= 6) continue;
    for (int k = 1; k <= 2; ++k) {
      const file_class::states& st = pair(k);
      EXPECT_NEAR(nd.new_hr(i, k), st.hr(i), 1e-6 * (1.0 + st.hr(i))) << "mode " << i;
      EXPECT_NEAR(nd.new_lam(i, k), st.lam(i) * wavenumber, 1e-5 * (1.0 + st.lam(i) * wavenumber));
    }
  }
  for (int k = 1; k <= 2; ++k) {
    const file_class::states& st = pair(k);
    double lam_vib = 0.0;
    for (int i = 7; i <= n3; ++i) lam_vib += st.lam(i);
    EXPECT_NEAR(nd.new_lamt(k), lam_vib * wavenumber, 1e-4);
    EXPECT_NEAR(nd.new_e00(k), 0.5 * st.freqt * wavenumber, 2e-3);
  }
  // NWChem's projected frequencies: ZPE of S0 and of the cation.
  double zpe[2] = {0.0, 0.0};
  for (int i = 0; i < 6; ++i) {
    zpe[0] += 0.5 * kvx_test::s0_projected[i];
    zpe[1] += 0.5 * kvx_test::d0_projected[i];
  }
  EXPECT_NEAR(nd.new_e00(1), zpe[0], 0.1);
  EXPECT_NEAR(nd.new_e00(2), zpe[1], 0.1);
}

}  // namespace
}  // namespace block_reduction_test

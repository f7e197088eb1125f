// Splitting an index range over process ranks: lengths and pieces for the
// ranges worked out by hand, both index widths, and the ranges it refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "math/getmpinodepoints.hpp"
#include "rt/array.hpp"
#include "termination.hpp"

namespace {

// Calls lib::getmpinodepoints on tables owned by the test and compares the first index, last index
// and length left for each rank. split() builds the three tables, makes the call and copies them
// out, so the hand-worked cases and the 64-bit ranges can be compared as whole vectors. The
// refusal test calls the routine directly, because it needs the thrown rt::Termination and one
// table that is too short for the ranks.
template <class I>
struct Split {
  std::vector<I> sn, en, cn;
};

// The tables of rank 0..np-1, declared 0-based as the ranks are numbered.
template <class I>
Split<I> split(int np, I n1, I n2) {
  rt::Array<I, 1> sn("sn", rt::Bounds{0, np - 1}), en("en", rt::Bounds{0, np - 1}),
      cn("cn", rt::Bounds{0, np - 1});
  lib::getmpinodepoints(np, sn, en, cn, n1, n2);
  return {{sn.begin(), sn.end()}, {en.begin(), en.end()}, {cn.begin(), cn.end()}};
}

// n1 and n2 are both part of the range, so -3..12 holds 16 indices. The expected tables are 64
// bits wide and serve both index widths.
struct Case {
  const char* what;
  int np;
  std::int64_t n1, n2;
  std::vector<std::int64_t> sn, en, cn;
};

// Each length is the range length divided by np, and the remainder goes one index each to the last
// ranks: 10 over 4 is 2 remainder 2, so the lengths are 2, 2, 3, 3. An empty piece has its end one
// below its start, as with 5..4 for ranks 0 and 1 of the range 5..6.
const Case cases[] = {
    {"ten indices over four ranks: the two longer pieces last", 4, 1, 10,
     {1, 3, 5, 8}, {2, 4, 7, 10}, {2, 2, 3, 3}},
    {"eight indices over four ranks: four pieces of two", 4, 1, 8,
     {1, 3, 5, 7}, {2, 4, 6, 8}, {2, 2, 2, 2}},
    {"two indices over four ranks: the first two ranks get empty pieces at n1", 4, 5, 6,
     {5, 5, 5, 6}, {4, 4, 5, 6}, {0, 0, 1, 1}},
    {"an empty range: every piece empty at n1", 3, 7, 6, {7, 7, 7}, {6, 6, 6}, {0, 0, 0}},
    {"one rank takes the whole range", 1, -3, 12, {-3}, {12}, {16}},
    {"seven over four, as a block of product states is split", 4, 1, 7,
     {1, 2, 4, 6}, {1, 3, 5, 7}, {1, 2, 2, 2}},
};

TEST(Getmpinodepoints, PiecesOfEachRankForRangesWorkedOutByHand) {
  for (const Case& c : cases) {
    const Split<std::int64_t> wide = split<std::int64_t>(c.np, c.n1, c.n2);
    EXPECT_EQ(wide.sn, c.sn) << c.what;
    EXPECT_EQ(wide.en, c.en) << c.what;
    EXPECT_EQ(wide.cn, c.cn) << c.what;
    // The bounds in the table fit an int, so the casts lose nothing. The results are widened again
    // below because vectors of different element types do not compare.
    const Split<int> narrow = split<int>(c.np, static_cast<int>(c.n1), static_cast<int>(c.n2));
    EXPECT_EQ(std::vector<std::int64_t>(narrow.sn.begin(), narrow.sn.end()), c.sn) << c.what;
    EXPECT_EQ(std::vector<std::int64_t>(narrow.en.begin(), narrow.en.end()), c.en) << c.what;
    EXPECT_EQ(std::vector<std::int64_t>(narrow.cn.begin(), narrow.cn.end()), c.cn) << c.what;
  }
}

// Product-state counts pass 2^31: the pieces must stay exact and contiguous
// up to the last index of the range.
TEST(Getmpinodepoints, SixtyFourBitRangesSplitExactlyUpToTheLargestIndex) {
  // Five indices over three ranks are 1 remainder 2, hence 1, 2, 2. The last piece ends at the
  // largest value of the type, so forming the index after it would overflow.
  constexpr std::int64_t top = std::numeric_limits<std::int64_t>::max();
  const Split<std::int64_t> s = split<std::int64_t>(3, top - 4, top);
  EXPECT_EQ(s.cn, (std::vector<std::int64_t>{1, 2, 2}));
  EXPECT_EQ(s.sn, (std::vector<std::int64_t>{top - 4, top - 3, top - 1}));
  EXPECT_EQ(s.en, (std::vector<std::int64_t>{top - 4, top - 2, top}));

  // Half of this range is already above the largest 32-bit int, 2147483647, so a length or offset
  // held in an int would show here.
  const std::int64_t n2 = 5'000'000'001;
  const Split<std::int64_t> big = split<std::int64_t>(2, 1, n2);
  EXPECT_EQ(big.cn, (std::vector<std::int64_t>{2'500'000'000, 2'500'000'001}));
  EXPECT_EQ(big.en[1], n2);
}

TEST(Getmpinodepoints, RefusesNoRanksABackwardRangeAndALengthBeyondTheIndexType) {
  rt::Array<std::int64_t, 1> t("t", rt::Bounds{0, 3});
  struct Refusal {
    const char* what;
    int np;
    std::int64_t n1, n2;
    const char* text;
  };
  constexpr std::int64_t low = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t high = std::numeric_limits<std::int64_t>::max();
  // The range 5..3 has length -1 and is refused, while 7..6 above has length 0 and is accepted.
  // The two long ranges hold 2^63 + 2 and 2^63 + 1 indices, more than the largest 64-bit value,
  // 2^63 - 1.
  const Refusal refusals[] = {
      {"no ranks", 0, 1, 10, "the number of ranks must be at least 1, not 0"},
      {"a negative rank count", -2, 1, 10, "the number of ranks must be at least 1, not -2"},
      {"a range ending two before it starts", 4, 5, 3, "the range 5..3 ends before it starts"},
      {"a range longer than a 64-bit count", 4, -2, high, "is too long for its index type"},
      {"a range starting at the smallest index", 4, low, 0, "is too long for its index type"},
  };
  for (const Refusal& r : refusals) {
    try {
      lib::getmpinodepoints(r.np, t, t, t, r.n1, r.n2);
      ADD_FAILURE() << r.what << ": no stop";
    } catch (const rt::Termination& e) {
      EXPECT_EQ(e.status(), rt::exit_data_error) << r.what;
      EXPECT_NE(e.text().find(r.text), std::string::npos) << r.what << ": " << e.text();
    }
  }
  // Tables shorter than the rank count are an index error, not a write past
  // their end.
  rt::Array<std::int64_t, 1> short_table("cn", rt::Bounds{0, 2});
  // Only the length table is short, with three elements for four ranks. The explicit index type
  // lets the plain literals 1 and 10 be taken as 64-bit values.
  EXPECT_EQ(test_support::termination_status(
                [&] { lib::getmpinodepoints<std::int64_t>(4, t, t, short_table, 1, 10); }),
            rt::exit_runtime_error);
}

}  // namespace

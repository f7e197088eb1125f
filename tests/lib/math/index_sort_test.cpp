// The index sorts: the exact order among equal values (mode pairing depends
// on it), the direction switch, the input left alone, and the block table
// lookup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "math/dush_block_table.hpp"
#include "math/index_sort.hpp"
#include "math/math.hpp"
#include "rt/array.hpp"

namespace {

using Reals = rt::Array<double, 1>;
using Ints = rt::Array<int, 1>;

// Pins the exact permutations given by lib::indexx, lib::dorder and math::index_array, then checks
// dorder on random lists, the two index widths of lib::index_sort_ascending, lib::reverse_order
// and lib::in_block. Values go in through reals() and indices come back through to_vector(); the
// indices count from 1, so code that looks them up in a std::vector subtracts 1. The block tests
// write to global tables in input_data, which the fixture InBlock clears after each test.
Reals reals(const std::vector<double>& v) {
  Reals a("arr", static_cast<int>(v.size()));
  std::copy(v.begin(), v.end(), a.begin());
  return a;
}

std::vector<int> to_vector(const Ints& a) { return std::vector<int>(a.begin(), a.end()); }

enum class Routine { indexx, dorder, index_array };

// direction reaches dorder and index_array but not indexx, which takes no such argument; the
// indexx rows of the table carry a 1 that has no effect.
std::vector<int> sort_with(Routine routine, const std::vector<double>& values, int direction = 1) {
  const int n = static_cast<int>(values.size());
  const Reals arr = reals(values);
  Ints indx("indx", n);
  switch (routine) {
    case Routine::indexx:
      lib::indexx(n, arr, indx);
      break;
    case Routine::dorder:
      lib::dorder(n, arr, indx, direction);
      break;
    case Routine::index_array:
      math::index_array(n, arr, indx, direction);
      break;
  }
  return to_vector(indx);
}

// expected lists positions, not values: for 3 1 2 in ascending order the smallest value is at
// position 2, the next at 3 and the largest at 1, which gives 2 3 1.
struct SortCase {
  const char* what;
  Routine routine;
  int direction;
  std::vector<double> values;
  std::vector<int> expected;
};

// GoogleTest finds this overload through the namespace of SortCase and prints the description when
// a case fails, so it has to stay in the same namespace as the type.
void PrintTo(const SortCase& c, std::ostream* os) { *os << c.what; }

class IndexSortTable : public ::testing::TestWithParam<SortCase> {};

TEST_P(IndexSortTable, GivesTheOrderOfTheProcedure) {
  const SortCase& c = GetParam();
  EXPECT_EQ(sort_with(c.routine, c.values, c.direction), c.expected);
}

// Eight is the shortest length in the table at which equal values no longer keep their input
// order.
const std::vector<double> eight_equal(8, 5.0);

// The rows of equal values fix the order among ties, so a different sorting algorithm, even a
// stable one, would fail them. The descending result for eight equal values is the ascending one
// read backwards: 1 6 7 4 5 2 3 8 becomes 8 3 2 5 4 7 6 1. A direction of 0 or 2 ascends just as 1
// does.
INSTANTIATE_TEST_SUITE_P(
    Cases, IndexSortTable,
    ::testing::Values(
        SortCase{"indexx 3 1 2 ascends", Routine::indexx, 1, {3, 1, 2}, {2, 3, 1}},
        SortCase{"dorder -1 on 3 1 2 descends", Routine::dorder, -1, {3, 1, 2}, {1, 3, 2}},
        SortCase{"dorder 0 ascends", Routine::dorder, 0, {3, 1, 2}, {2, 3, 1}},
        SortCase{"dorder 1 ascends", Routine::dorder, 1, {3, 1, 2}, {2, 3, 1}},
        SortCase{"dorder 2 ascends", Routine::dorder, 2, {3, 1, 2}, {2, 3, 1}},
        SortCase{"index_array -1 descends", Routine::index_array, -1, {3, 1, 2}, {1, 3, 2}},
        SortCase{"index_array 1 ascends", Routine::index_array, 1, {3, 1, 2}, {2, 3, 1}},
        SortCase{"equal values below 8 keep their order", Routine::indexx, 1, {2, 1, 2}, {2, 1, 3}},
        SortCase{"eight equal values", Routine::indexx, 1, eight_equal, {1, 6, 7, 4, 5, 2, 3, 8}},
        SortCase{"eight equal values in index_array", Routine::index_array, 1, eight_equal,
                 {1, 6, 7, 4, 5, 2, 3, 8}},
        SortCase{"eight equal values descending", Routine::dorder, -1, eight_equal,
                 {8, 3, 2, 5, 4, 7, 6, 1}},
        SortCase{"nine equal values", Routine::indexx, 1, std::vector<double>(9, -1.0),
                 {1, 6, 8, 7, 5, 2, 4, 3, 9}},
        // Ascending: the four zeros (positions 8, 7, 4, 3) before the ones.
        SortCase{"two values in two runs", Routine::indexx, 1, {1, 1, 0, 0, 1, 1, 0, 0},
                 {8, 7, 4, 3, 2, 5, 6, 1}},
        SortCase{"rising values", Routine::indexx, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                 {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        SortCase{"falling values", Routine::indexx, 1, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
                 {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
        SortCase{"one value", Routine::indexx, 1, {42}, {1}}));

TEST(IndexSort, AnEmptyListWritesNothing) {
  const Reals arr = reals({1.0});
  Ints indx("indx", 1);
  // No sort can produce -7 as a position, so finding it afterwards shows that none of the three
  // calls wrote to the array.
  indx(1) = -7;
  lib::indexx(0, arr, indx);
  lib::dorder(0, arr, indx, -1);
  math::index_array(0, arr, indx, 1);
  EXPECT_EQ(indx(1), -7);
}

// Random lists, with and without many ties: the values never move (bit for
// bit), indx is a permutation along which they do not decrease, and up to 7
// values the order is exactly the stable one.
TEST(IndexSort, OrdersRandomListsAndLeavesThemUnchanged) {
  // The fixed seed gives the same lists in each run, so a failure can be repeated.
  std::mt19937_64 gen(11);
  for (int trial = 0; trial < 200; ++trial) {
    // The first hundred trials cycle through lengths 1 to 7, where the order must be the stable
    // one; the rest draw lengths from 8 to 3007.
    const int n = trial < 100 ? 1 + trial % 7 : 8 + static_cast<int>(gen() % 3000);
    const bool ties = trial % 2 == 0;
    std::vector<double> values(n);
    // Even trials draw from five values, which forces ties in the longer lists. Odd trials draw
    // multiples of 1/128 between about -3906 and 3906, exact in a double, where ties are rare.
    for (double& x : values)
      x = ties ? static_cast<double>(gen() % 5) : std::ldexp(static_cast<double>(gen() % 1000000) - 5e5, -7);
    const Reals arr = reals(values);
    for (const int direction : {1, -1}) {
      Ints indx("indx", n);
      lib::dorder(n, arr, indx, direction);
      ASSERT_EQ(std::memcmp(arr.data(), values.data(), n * sizeof(double)), 0);
      std::vector<int> sorted = to_vector(indx);
      std::sort(sorted.begin(), sorted.end());
      std::vector<int> all(n);
      std::iota(all.begin(), all.end(), 1);
      // This has to pass before the loop below, which uses the entries of indx as subscripts into
      // values without a bounds check.
      ASSERT_EQ(sorted, all) << "not a permutation, n = " << n;
      for (int i = 2; i <= n; ++i) {
        const double prev = values[indx(i - 1) - 1], cur = values[indx(i) - 1];
        if (direction == 1)
          ASSERT_LE(prev, cur) << "n = " << n;
        else
          ASSERT_GE(prev, cur) << "n = " << n;
      }
      // The descending order is left out because it lists ties backwards and so would not match a
      // stable sort.
      if (n <= 7 && direction == 1) {
        std::vector<int> stable(n);
        std::iota(stable.begin(), stable.end(), 1);
        std::stable_sort(stable.begin(), stable.end(),
                         [&](int a, int b) { return values[a - 1] < values[b - 1]; });
        EXPECT_EQ(to_vector(indx), stable);
      }
    }
  }
}

TEST(IndexSort, SixtyFourBitIndicesGiveTheSameOrder) {
  std::mt19937_64 gen(5);
  std::vector<double> values(500);
  // Twenty distinct values among 500 leave many ties, so the comparison covers the order among
  // equal values as well.
  for (double& x : values) x = static_cast<double>(gen() % 20);
  std::vector<int> small(values.size());
  std::vector<std::int64_t> wide(values.size());
  lib::index_sort_ascending(static_cast<int>(values.size()), values.data(), small.data(), "x");
  lib::index_sort_ascending(static_cast<std::int64_t>(values.size()), values.data(), wide.data(), "x");
  EXPECT_TRUE(std::equal(small.begin(), small.end(), wide.begin()));
}

TEST(ReverseOrder, ReversesInPlace) {
  struct Row {
    std::vector<int> in, out;
  };
  // The odd length has a middle element that must stay in place, the even length has none, and a
  // single element is its own reverse.
  const Row rows[] = {{{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}}, {{1, 2, 3, 4}, {4, 3, 2, 1}}, {{9}, {9}}};
  for (const Row& r : rows) {
    Ints v("order", static_cast<int>(r.in.size()));
    std::copy(r.in.begin(), r.in.end(), v.begin());
    lib::reverse_order(static_cast<int>(r.in.size()), v);
    EXPECT_EQ(to_vector(v), r.out);
  }
  Ints v("order", 2);
  v(1) = 1, v(2) = 2;
  lib::reverse_order(0, v);
  EXPECT_EQ(to_vector(v), (std::vector<int>{1, 2}));
}

// The block table belongs to the run; each test leaves it as it found it.
class InBlock : public ::testing::Test {
protected:
  // Runs even after a failed expectation, so a range set by one test cannot make in_block answer
  // true in the next.
  void TearDown() override {
    input_data::m_dush_block = 0;
    input_data::mdus_block.fill(0);
  }
  // Range k goes into column k, first mode in row 1 and last mode in row 2, and the count is set
  // to the number of ranges. Columns beyond that count keep what they held.
  static void set_ranges(std::initializer_list<std::pair<int, int>> ranges) {
    int k = 0;
    for (const auto& [first, last] : ranges) {
      ++k;
      input_data::mdus_block(1, k) = first;
      input_data::mdus_block(2, k) = last;
    }
    input_data::m_dush_block = k;
  }
};

TEST_F(InBlock, FindsModesInsideTheRangesOnly) {
  // Both ends belong to a range: 3 and 10 are inside, their neighbours 4 and 9 fall in the gap.
  set_ranges({{1, 3}, {10, 12}});
  for (int i : {1, 3, 10, 12}) EXPECT_TRUE(lib::in_block(i)) << i;
  for (int i : {0, 4, 9, 13}) EXPECT_FALSE(lib::in_block(i)) << i;
}

TEST_F(InBlock, AnEmptyTableOrAnInvertedRangeHoldsNoMode) {
  // Confirms that the table starts out empty before the lookups rely on it.
  EXPECT_EQ(input_data::m_dush_block, 0);
  for (int i : {0, 1, 2, 1500}) EXPECT_FALSE(lib::in_block(i));
  set_ranges({{5, 2}});
  for (int i : {2, 3, 5}) EXPECT_FALSE(lib::in_block(i));
  // Ranges beyond the count are not read.
  input_data::mdus_block(1, 2) = 1;
  input_data::mdus_block(2, 2) = 100;
  // Column 2 now holds 1..100, which contains 50, but the count is still 1; a lookup that ran over
  // the whole table would answer true.
  EXPECT_FALSE(lib::in_block(50));
}

}  // namespace

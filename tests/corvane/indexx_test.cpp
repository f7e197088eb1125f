// The program's 8-byte index sort, which no step of a run calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "corvane/indexx.hpp"

namespace indexx_test {
namespace {

// Sorts a list through indexx and returns the index array, which the tests check on small cases by
// value and on longer ones by its properties. Positions count from 1, so entry k names the place
// of the k-th smallest value.
rt::Array<std::int64_t, 1> order(const std::vector<double>& values) {
  rt::Array<double, 1> arr("arr", static_cast<std::int64_t>(values.size()));
  for (std::size_t i = 0; i < values.size(); ++i) arr(static_cast<std::int64_t>(i) + 1) = values[i];
  rt::Array<std::int64_t, 1> indx("indx", static_cast<std::int64_t>(values.size()));
  corvane::indexx(static_cast<std::int64_t>(values.size()), arr, indx);
  return indx;
}

TEST(CorvaneIndexx, SmallCases) {
  const auto three = order({3, 1, 2});
  EXPECT_EQ(three(1), 2);
  EXPECT_EQ(three(2), 3);
  EXPECT_EQ(three(3), 1);
  EXPECT_EQ(order({5.0})(1), 1);
  EXPECT_EQ(order({}).size(), 0);
}

TEST(CorvaneIndexx, LongerArraysAndEqualValuesComeOutInOrder) {
  std::mt19937 gen(5);
  std::uniform_int_distribution<int> d(0, 40);
  // With only 41 possible values, the lengths 100 and 5000 must hold duplicates. Their relative
  // order is left open, so neighbours are compared by value.
  for (int n : {7, 8, 100, 5000}) {
    std::vector<double> v(static_cast<std::size_t>(n));
    for (double& x : v) x = d(gen);
    const auto indx = order(v);
    std::vector<std::int64_t> seen;
    for (std::int64_t i = 1; i <= n; ++i) {
      seen.push_back(indx(i));
      if (i > 1) {
        EXPECT_LE(v[static_cast<std::size_t>(indx(i - 1) - 1)], v[static_cast<std::size_t>(indx(i) - 1)]);
      }
    }
    // Ordered values alone would also accept one index repeated throughout; sorting the indices
    // shows that each position occurs once.
    std::sort(seen.begin(), seen.end());
    for (std::int64_t i = 1; i <= n; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i - 1)], i);  // a permutation
  }
}

}  // namespace
}  // namespace indexx_test

// Exchanging two runs of reals, as the orientation code exchanges columns 1
// and 3 of a 3 x 3 matrix.
#include <gtest/gtest.h>

#include "math/swap.hpp"
#include "rt/array.hpp"
#include "termination.hpp"

namespace {

TEST(Swap, ExchangesTheFirstNElementsAndNothingElse) {
  rt::Array<double, 2> r("r", 3, 3);
  // Each value spells its own place, so r(2, 1) = 21 must become 23 after columns 1 and 3 change
  // places.
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) r(i, j) = 10 * i + j;
  // Columns are contiguous, so a pointer to the top of each and a count of 3 cover them.
  lib::swap(&r(1, 1), &r(1, 3), 3);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(r(i, 1), 10 * i + 3);
    EXPECT_EQ(r(i, 2), 10 * i + 2);
    EXPECT_EQ(r(i, 3), 10 * i + 1);
  }

  rt::Array<double, 1> a("a", 4), b("b", 4);
  for (int i = 1; i <= 4; ++i) {
    a(i) = i;
    b(i) = -i;
  }
  // Only two of four elements move; a(3) and b(4) must stay.
  lib::swap(a, b, 2);
  EXPECT_EQ(a(1), -1.0);
  EXPECT_EQ(a(2), -2.0);
  EXPECT_EQ(a(3), 3.0);
  EXPECT_EQ(b(2), 2.0);
  EXPECT_EQ(b(4), -4.0);
  lib::swap(a, b, 0);
  EXPECT_EQ(a(1), -1.0);
}

TEST(Swap, ACountBeyondEitherArrayIsAnIndexError) {
  rt::Array<double, 1> a("a", 3), b("b", 2);
  // The count 3 fits a but not b, which has two elements.
  EXPECT_EQ(test_support::termination_status([&] { lib::swap(a, b, 3); }), rt::exit_runtime_error);
  EXPECT_EQ(a(1), 0.0);
}

}  // namespace

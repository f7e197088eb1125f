// The score of an Eckart candidate, the RMS distance of two geometries, and
// the choice among the four candidates, each from cases worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "kvx/kvx_cart/candidate_score.hpp"
#include "rt/array.hpp"

namespace {

// Array indices start at 1, so v[0] lands in a(1); the extent is the list's own length.
rt::Array<double, 1> vec(const std::vector<double>& v) {
  rt::Array<double, 1> a("v", static_cast<int>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) a(static_cast<int>(i) + 1) = v[i];
  return a;
}

// 1/2 (c f)^2 d^2 / c = 1/2 f^2 d^2 c, with c = 4.55634e-6.
TEST(Getlambda, ScoresWorkedOutByHand) {
  struct Case {
    const char* what;
    std::vector<double> freq, d;
    double lambda;
  };
  // In the last case the displacement 7 drops out with its zero frequency, leaving 0.5 * (10000 +
  // 4000000) * 4.55634e-6, about 9.135.
  const Case cases[] = {
      {"no displacement scores zero", {0, 0, 0, 0, 0, 0, 1500, 900, 300}, {0, 0, 0, 0, 0, 0, 0, 0, 0}, 0.0},
      {"one mode of 100 cm-1 displaced by 1", {100}, {1}, 0.5 * 100 * 100 * 4.55634e-6},
      {"a frequency of -100 cm-1 counts as 100", {-100}, {1}, 0.5 * 100 * 100 * 4.55634e-6},
      {"a zero frequency adds nothing however large the displacement", {0, 100}, {1e6, 1}, 0.5 * 100 * 100 * 4.55634e-6},
      {"modes add up: 1/2 (200^2 0.5^2 + 1000^2 (-2)^2) c", {0, 200, 1000}, {7, 0.5, -2},
       0.5 * (200.0 * 200 * 0.25 + 1000.0 * 1000 * 4) * 4.55634e-6},
  };
  for (const Case& c : cases) {
    // The mode count comes from freq alone, so d must be as long in each case.
    const int n3 = static_cast<int>(c.freq.size());
    // The tolerance is relative, so an expected score of zero has to be met exactly.
    EXPECT_NEAR(kvx_cart::getlambda(n3, vec(c.freq), vec(c.d)), c.lambda, 1e-15 * c.lambda) << c.what;
  }
}

TEST(Getcoord2, RootMeanSquareDistancesWorkedOutByHand) {
  rt::Array<double, 2> x1("x1", 3, 2), x2("x2", 3, 2);
  x1(1, 1) = 0.3;
  x1(2, 2) = -1.2;
  x2 = x1;
  EXPECT_EQ(kvx_cart::getcoord2(2, x1, x2), 0.0) << "identical geometries";
  // Two squared distances of 1 over two atoms give 1; dividing by the six coordinates would not.
  for (int i = 1; i <= 2; ++i) x2(1, i) = x1(1, i) + 1.0;
  EXPECT_NEAR(kvx_cart::getcoord2(2, x1, x2), 1.0, 1e-15) << "every atom shifted by 1 along x";
  // Starting again from x1 keeps the shift of the previous check out of this one.
  x2 = x1;
  x2(1, 1) += 3.0;
  x2(2, 1) += 4.0;
  EXPECT_NEAR(kvx_cart::getcoord2(2, x1, x2), std::sqrt(25.0 / 2.0), 1e-15) << "one atom moved by 5";
}

// The expectations fit a scan that starts at candidate 1 and moves only on a strict "less than",
// which is false for any comparison with NaN: in {1, nan, 0.5, nan} only 0.5 displaces the 1.
TEST(ChooseCandidate, StrictlySmallerWinsTiesGoLowAndNaNNeverWins) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::array<double, 4> elamt;
    // Counted from 1, so elamt[0] belongs to candidate 1.
    int chosen;
  };
  const Case cases[] = {
      {"sums 5, 3, 3, 4: the first of the two smallest", {5, 3, 3, 4}, 2},
      {"four equal sums: candidate 1", {2, 2, 2, 2}, 1},
      {"the last one smallest", {3, 2, 1, 0}, 4},
      {"a NaN for candidate 1 is never displaced", {nan, 1, 0, -1}, 1},
      {"a NaN later never wins", {1, nan, 0.5, nan}, 3},
      {"NaN everywhere after candidate 1", {2, nan, nan, nan}, 1},
      {"a smaller score by one unit in the last place wins", {1.0, std::nextafter(1.0, 0.0), 1.0, 1.0}, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(kvx_cart::choose_candidate(c.elamt), c.chosen) << c.what;
}

}  // namespace

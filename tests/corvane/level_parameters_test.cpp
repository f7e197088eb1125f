// The gamma function and the Poisson-weight choice of levels, which no step
// of a run calls. Expected values: the C library's tgamma, and the weights
// s^v / v! over s^s / Gamma(s + 1) worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "corvane/francon.hpp"
#include "corvane/level_parameters.hpp"

namespace {

double gamma_of(double x) {
  double g = 0.0;
  corvane::gamma(x, g);
  return g;
}

TEST(CorvaneLevelParameters, TheGammaFunction) {
  EXPECT_EQ(gamma_of(5), 24.0);
  EXPECT_EQ(gamma_of(1), 1.0);
  EXPECT_EQ(gamma_of(2), 1.0);
  EXPECT_EQ(gamma_of(0), 1e300);
  EXPECT_EQ(gamma_of(-3), 1e300);
  EXPECT_NEAR(gamma_of(0.5), 1.7724538509, 1e-10);
  EXPECT_NEAR(gamma_of(-0.5), -3.5449077018, 1e-10);
  // The series and the recurrence and reflection around it, against the C
  // library, on both sides of 0 and well beyond 1.
  for (double x = -6.75; x < 12.0; x += 0.25) {
    if (x == std::trunc(x)) continue;
    EXPECT_NEAR(gamma_of(x), std::tgamma(x), 1e-13 * std::fabs(std::tgamma(x))) << x;
  }
}

TEST(CorvaneLevelParameters, LevelsKeptByTheirPoissonWeight) {
  const std::int64_t nmode = 4, maxvib = 6;
  rt::Array<double, 1> s("s", 4), ssn("ssn", 4), factorial("factorial", rt::Bounds{0, 6});
  corvane::get_factorial(6, factorial);
  s(1) = 0.0;
  s(2) = 0.5;
  s(3) = 2.0;
  s(4) = 1e-30;  // so small that no level after 0 passes, and level 0 neither
  rt::Array<std::int64_t, 1> nmin("nmin", 4), nmax("nmax", 4), nnum("nnum", 4), nnsv("nnsv", rt::Bounds{0, 4});
  rt::Array<double, 2> sv("sv", rt::Bounds{0, 6}, 4);
  rt::Array<std::int64_t, 2> nsv("nsv", rt::Bounds{0, 6}, 4);
  std::int64_t nvstat = -1;
  testing::internal::CaptureStdout();
  corvane::get_para_n(0, nmode, s, nmin, nmax, nnum, maxvib, ssn, factorial, 0.1, nvstat, sv, nsv, nnsv);
  std::fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();

  // s = 0: ssn = 1 and only level 0 has a weight.
  EXPECT_EQ(ssn(1), 1.0);
  EXPECT_EQ(sv(0, 1), 1.0);
  EXPECT_EQ(sv(1, 1), 0.0);
  // s = 0.5: ssn = sqrt(0.5) / Gamma(1.5) = 0.79788; ratios 1.25, 0.63, 0.16,
  // 0.026: levels 0 to 2.
  EXPECT_NEAR(ssn(2), std::sqrt(0.5) / std::tgamma(1.5), 1e-15);
  // s = 2: ssn = 2; weights 1, 2, 2, 4/3, 2/3, 4/15, 4/45: levels 0 to 5.
  EXPECT_EQ(ssn(3), 2.0);
  EXPECT_NEAR(sv(5, 3), 4.0 / 15, 1e-15);
  // s = 1e-30: ssn = (1e-30)^(1e-30) / 1 = 1 nearly, level 0 weight 1 passes
  // alone.
  const std::int64_t expected_min[] = {0, 0, 0, 0}, expected_max[] = {0, 2, 5, 0};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(nmin(i), expected_min[i - 1]) << i;
    EXPECT_EQ(nmax(i), expected_max[i - 1]) << i;
  }
  EXPECT_EQ(nnsv(0), 1);
  EXPECT_EQ(nnsv(2), 3);
  EXPECT_EQ(nnsv(3), 18);
  EXPECT_EQ(nvstat, 18);
  EXPECT_EQ(nsv(4, 3), 4);

  const std::string rule = "  " + std::string(67, '-') + "\n";
  EXPECT_EQ(out,
            "  nmin and nmax :          1         0         0\n"
            "  nmin and nmax :          2         0         2\n"
            "  nmin and nmax :          3         0         5\n"
            "  nmin and nmax :          4         0         0\n" +
                rule +
                "   1   0         1  |     0\n"
                "   2   2         3  |     0   1   2\n"
                "   3   5        18  |     0   1   2   3   4   5\n"
                "   4   0        18  |     0\n" +
                rule);
}

TEST(CorvaneLevelParameters, AModeWithoutAnyLevelAboveTheThresholdCountsNothingAndOnlyRankZeroPrints) {
  rt::Array<double, 1> s("s", 1), ssn("ssn", 1), factorial("factorial", rt::Bounds{0, 3});
  corvane::get_factorial(3, factorial);
  s(1) = 1.0;
  rt::Array<std::int64_t, 1> nmin("nmin", 1), nmax("nmax", 1), nnum("nnum", 1), nnsv("nnsv", rt::Bounds{0, 1});
  rt::Array<double, 2> sv("sv", rt::Bounds{0, 3}, 1);
  rt::Array<std::int64_t, 2> nsv("nsv", rt::Bounds{0, 3}, 1);
  std::int64_t nvstat = -1;
  testing::internal::CaptureStdout();
  corvane::get_para_n(1, 1, s, nmin, nmax, nnum, 3, ssn, factorial, 10.0, nvstat, sv, nsv, nnsv);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(nmin(1), 0);
  EXPECT_EQ(nmax(1), 3);
  EXPECT_EQ(nnum(1), 3);
  EXPECT_EQ(nvstat, 0);
}

}  // namespace

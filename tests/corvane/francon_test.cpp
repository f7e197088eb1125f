// The one-dimensional Franck-Condon overlaps: the reference values of the
// closed forms, the Poisson distribution of a pure displacement, completeness
// and the symmetries of the overlap integral, and the accuracy of each
// closed form by level against an independent evaluation of the integral:
// the trapezoidal rule in long double on normalised Hermite functions built
// by their three-term recurrence (the rule converges faster than any power
// for these smooth, rapidly decaying integrands).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "corvane/francon.hpp"
#include "termination.hpp"

namespace {

using corvane::francon;

rt::Array<double, 1> factorials(int n) {
  rt::Array<double, 1> f("factorial", rt::Bounds{0, n});
  corvane::get_factorial(n, f);
  return f;
}

TEST(CorvaneFrancon, TheFactorialTable) {
  const auto f = factorials(22);
  EXPECT_EQ(f(0), 1.0);
  EXPECT_EQ(f(1), 1.0);
  EXPECT_EQ(f(5), 120.0);
  EXPECT_EQ(f(22), 1124000727777607680000.0);  // still exact
  rt::Array<double, 1> one("factorial", rt::Bounds{0, 0});
  corvane::get_factorial(0, one);
  EXPECT_EQ(one(0), 1.0);
  rt::Array<double, 1> none("factorial", rt::Bounds{0, -1});
  EXPECT_NE(test_support::runtime_error_text([&] { corvane::get_factorial(-1, none); }).find("factorial"),
            std::string::npos);
}

TEST(CorvaneFrancon, TheLowestBit) {
  EXPECT_EQ(corvane::pr(0), 0);
  EXPECT_EQ(corvane::pr(3), 1);
  EXPECT_EQ(corvane::pr(-1), 1);
  EXPECT_EQ(corvane::pr(-4), 0);
}

TEST(CorvaneFrancon, ReferenceValuesOfTheThreeClosedForms) {
  const auto f = factorials(10);
  struct Case {
    int u, v;
    double frequ, freqv, d, expected;
  } cases[] = {
      // The general case.
      {0, 0, 0.004, 0.006, 15, 0.75562844},
      {1, 0, 0.004, 0.006, 15, -0.49664969},
      {2, 0, 0.004, 0.006, 15, 0.33768392},
      {0, 1, 0.004, 0.006, 15, 0.60826916},
      {1, 1, 0.004, 0.006, 15, 0.34056636},
      // A frequency change alone: two ground levels overlap to sqrt(rho).
      {0, 0, 0.004, 0.006, 0, 0.98984640},
      {2, 0, 0.004, 0.006, 0, 0.13998542},
      {1, 1, 0.004, 0.006, 0, 0.96984744},
      {1, 0, 0.004, 0.006, 0, 0.0},
      // Equal frequencies.
      {1, 1, 0.005, 0.005, 15, 0.33024233},
      {0, 0, 0.005, 0.005, 0, 1.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(francon(c.u, c.v, c.frequ, c.freqv, c.d, f), c.expected, 1e-8)
        << "(" << c.u << "," << c.v << "," << c.frequ << "," << c.freqv << "," << c.d << ")";
  EXPECT_EQ(francon(0, 0, 0.005, 0.005, 0.0, f), 1.0);
  EXPECT_EQ(francon(0, 0, 0.005, 0.005, 9e-7, f), 1.0);  // |d| below 1e-6: exactly 1
  EXPECT_EQ(std::sqrt(2 * std::sqrt(0.004 * 0.006) / 0.010), francon(0, 0, 0.004, 0.006, 0, f));
}

TEST(CorvaneFrancon, EqualFrequenciesGiveThePoissonDistributionOfTheHuangRhysFactor) {
  const auto f = factorials(30);
  for (double w : {0.002, 0.005, 0.015})
    for (double d : {3.0, 15.0, 40.0}) {
      const double S = w * d * d / 2;
      for (int n = 0; n <= 30; ++n) {
        const double expected = std::exp(-S) * std::pow(S, n) / std::tgamma(n + 1.0);
        const double x = francon(n, 0, w, w, d, f);
        EXPECT_NEAR(x * x, expected, 1e-13 * std::max(expected, 1e-3)) << "w " << w << " d " << d << " n " << n;
        EXPECT_EQ(std::signbit(x), n % 2 == 1) << "w " << w << " d " << d << " n " << n;  // (-1)^n
      }
    }
  // A worked case: w = 0.005, d = 15, S = 0.5625.
  const double p[] = {0.56978282, 0.32050284, 0.09014142, 0.01690152};
  for (int n = 0; n < 4; ++n) EXPECT_NEAR(std::pow(francon(n, 0, 0.005, 0.005, 15, f), 2), p[n], 1e-8);
  // Without displacement a level overlaps only itself; a displacement below
  // 1e-6 changes that only by about d sqrt(w).
  for (int n = 0; n <= 6; ++n)
    for (int m = 0; m <= 6; ++m) {
      EXPECT_NEAR(francon(n, m, 0.005, 0.005, 0.0, f), n == m ? 1.0 : 0.0, 1e-15) << n << " " << m;
      EXPECT_NEAR(francon(n, m, 0.005, 0.005, 5e-7, f), n == m ? 1.0 : 0.0, 1e-7) << n << " " << m;
    }
}

TEST(CorvaneFrancon, TheOverlapsOfEachLevelAreComplete) {
  // sum over w of F(u, w) F(v, w) = delta(u, v), and the factors of a level
  // sum to 1 (to 1e-15 by level 39 in these examples).
  const int top = 60;
  const auto f = factorials(top);
  struct Case {
    double frequ, freqv, d;
  } cases[] = {{0.004, 0.006, 15}, {0.004, 0.006, 0}, {0.005, 0.005, 15}, {0.006, 0.004, -20}};
  for (const Case& c : cases) {
    for (int u = 0; u <= 4; ++u)
      for (int v = 0; v <= 4; ++v) {
        double sum = 0.0;
        for (int w = 0; w <= top; ++w) sum += francon(u, w, c.frequ, c.freqv, c.d, f) * francon(v, w, c.frequ, c.freqv, c.d, f);
        EXPECT_NEAR(sum, u == v ? 1.0 : 0.0, 1e-12) << c.frequ << " " << c.freqv << " " << c.d << " (" << u << "," << v << ")";
      }
    double level0 = 0.0;
    for (int n = 0; n <= 39; ++n) level0 += std::pow(francon(n, 0, c.frequ, c.freqv, c.d, f), 2);
    EXPECT_NEAR(level0, 1.0, 1e-15) << c.frequ << " " << c.freqv << " " << c.d;
  }
}

TEST(CorvaneFrancon, ParityAndSwapSymmetries) {
  const auto f = factorials(12);
  // Without displacement, levels of different parity do not overlap at all.
  for (int u = 0; u <= 12; ++u)
    for (int v = 0; v <= 12; ++v)
      if ((u + v) % 2 == 1) {
        EXPECT_EQ(francon(u, v, 0.004, 0.007, 0.0, f), 0.0) << u << " " << v;
      }
  // psi_n(-x) = (-1)^n psi_n(x): reversing the displacement multiplies by
  // (-1)^(u+v); exchanging the oscillators (levels and frequencies) is the
  // same as reversing it. With equal frequencies exchanging the levels alone
  // is therefore a factor (-1)^(u+v). The equal-frequency forms with one
  // level at 0 hold the sign of a positive displacement whatever the sign of
  // d (the run uses only their squares), so there the symmetries are tested
  // with both levels above 0.
  struct Case {
    double frequ, freqv, d;
  } cases[] = {{0.004, 0.006, 15}, {0.005, 0.005, 15}, {0.004, 0.006, 0}, {0.0031, 0.0093, -7}};
  for (const Case& c : cases)
    for (int u = 0; u <= 8; ++u)
      for (int v = 0; v <= 8; ++v) {
        const bool equal = c.frequ == c.freqv;
        if (equal && (u == 0 || v == 0)) continue;
        const double x = francon(u, v, c.frequ, c.freqv, c.d, f);
        const double sign = (u + v) % 2 == 0 ? 1.0 : -1.0;
        EXPECT_NEAR(francon(u, v, c.frequ, c.freqv, -c.d, f), sign * x, 1e-14) << u << " " << v << " d " << c.d;
        EXPECT_NEAR(francon(v, u, c.freqv, c.frequ, c.d, f), sign * x, 1e-14) << u << " " << v << " d " << c.d;
      }
  // For a positive displacement the one-level-at-0 forms agree with the
  // swap rule as well.
  for (int n = 1; n <= 8; ++n)
    EXPECT_NEAR(francon(0, n, 0.005, 0.005, 15, f), (n % 2 == 0 ? 1.0 : -1.0) * francon(n, 0, 0.005, 0.005, 15, f), 1e-15);
}

// The overlap matrix S(u, v) = integral psi_u(x - d; freqv) psi_v(x; frequ)
// for u, v = 0..n, by the trapezoidal rule in long double.
using Matrix = std::vector<std::vector<long double>>;

void hermite_functions(long double x, long double w, int n, std::vector<long double>& psi) {
  const long double y = std::sqrt(w) * x;
  psi.assign(static_cast<std::size_t>(n) + 1, 0.0L);
  psi[0] = std::pow(w / 3.141592653589793238462643383279502884L, 0.25L) * std::exp(-y * y / 2);
  if (n >= 1) psi[1] = std::sqrt(2.0L) * y * psi[0];
  for (int k = 1; k < n; ++k)
    psi[k + 1] = std::sqrt(2.0L / (k + 1)) * y * psi[k] - std::sqrt(static_cast<long double>(k) / (k + 1)) * psi[k - 1];
}

Matrix overlap_by_quadrature(long double frequ, long double freqv, long double d, int n) {
  const long double wmin = std::min(frequ, freqv), wmax = std::max(frequ, freqv);
  const long double reach = (std::sqrt(2.0L * n + 1) + 12) / std::sqrt(wmin) + std::fabs(d);
  const long double h = 0.02L / std::sqrt(wmax);
  Matrix s(static_cast<std::size_t>(n) + 1, std::vector<long double>(static_cast<std::size_t>(n) + 1, 0.0L));
  std::vector<long double> a, b;
  const long steps = static_cast<long>(2 * reach / h);
  for (long k = 0; k <= steps; ++k) {
    const long double x = -reach + h * k;
    hermite_functions(x - d, freqv, n, a);
    hermite_functions(x, frequ, n, b);
    for (int u = 0; u <= n; ++u)
      for (int v = 0; v <= n; ++v) s[u][v] += a[u] * b[v] * h;
  }
  return s;
}

TEST(CorvaneFrancon, TheQuadratureReferenceIsOrthonormalItself) {
  const Matrix s = overlap_by_quadrature(0.004L, 0.004L, 0.0L, 20);
  for (int u = 0; u <= 20; ++u)
    for (int v = 0; v <= 20; ++v) EXPECT_NEAR(static_cast<double>(s[u][v]), u == v ? 1.0 : 0.0, 1e-15);
}

TEST(CorvaneFrancon, AccuracyOfEachClosedFormByLevelAgainstQuadrature) {
  // The largest error of any overlap with both levels up to n. The sums
  // alternate in sign, so the error grows with the level and with the
  // Huang-Rhys factor; the bounds below hold with a margin of about ten.
  const int top = 40;
  const auto f = factorials(top);
  struct Regime {
    const char* name;
    double frequ, freqv, d;
    double bound[5];  // levels up to 10, 20, 30, 35, 40
  } regimes[] = {
      {"equal frequencies, S = 0.56", 0.005, 0.005, 15, {1e-14, 1e-13, 1e-13, 1e-12, 1e-12}},
      {"equal frequencies, S = 4", 0.005, 0.005, 40, {1e-12, 1e-10, 1e-8, 1e-7, 1e-6}},
      {"frequency change alone", 0.004, 0.006, 0, {1e-14, 1e-14, 1e-13, 1e-13, 1e-13}},
      {"general, S = 0.45 / 0.68", 0.004, 0.006, 15, {1e-13, 1e-12, 1e-11, 1e-10, 1e-10}},
      {"general, S = 3.2 / 6.4", 0.004, 0.008, 40, {1e-12, 1e-9, 1e-7, 1e-5, 1e-4}},
  };
  const int levels[5] = {10, 20, 30, 35, 40};
  for (const Regime& r : regimes) {
    const Matrix s = overlap_by_quadrature(r.frequ, r.freqv, r.d, top);
    for (int band = 0; band < 5; ++band) {
      double worst = 0.0;
      for (int u = 0; u <= levels[band]; ++u)
        for (int v = 0; v <= levels[band]; ++v)
          worst = std::max(worst, std::fabs(francon(u, v, r.frequ, r.freqv, r.d, f) - static_cast<double>(s[u][v])));
      EXPECT_LT(worst, r.bound[band]) << r.name << ", levels up to " << levels[band];
    }
  }
}

TEST(CorvaneFrancon, NearlyEqualFrequenciesChangeFormulaAtTheThreshold) {
  const auto f = factorials(4);
  // |eta| just below 1e-6 takes the equal-frequency forms (the ground-level
  // overlap averages both Huang-Rhys factors), just above it the general
  // ones. The forms differ there by a relative amount of the order of eta: 0
  // to 1e-9 for two ground levels, about 0.3 eta for level 1 against 0.
  const double w = 0.005, d = 15;
  const double fu_below = w * (1 + 0.999e-6) / (1 - 0.999e-6), fu_above = w * (1 + 1.001e-6) / (1 - 1.001e-6);
  const double qu = d * std::sqrt(fu_below), qv = d * std::sqrt(w);
  EXPECT_NEAR(francon(0, 0, fu_below, w, d, f), std::exp(-(qu * qu / 2 + qv * qv / 2) / 4), 1e-15);
  const double ground = francon(0, 0, fu_above, w, d, f) / francon(0, 0, fu_below, w, d, f) - 1;
  EXPECT_LT(std::fabs(ground), 1e-9);
  const double first = francon(1, 0, fu_above, w, d, f) / francon(1, 0, fu_below, w, d, f) - 1;
  EXPECT_GT(std::fabs(first), 0.2e-6);
  EXPECT_LT(std::fabs(first), 0.4e-6);
}

}  // namespace

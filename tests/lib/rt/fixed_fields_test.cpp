// The direct field writers against the format interpreter: for every value
// and width the same bytes as rt::format writes with the same descriptor.
#include "rt/fixed_fields.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "rt/format.hpp"

namespace {

std::string via_format(const std::string& descriptor, double x) {
  return rt::format_to_string(rt::Format("(" + descriptor + ")"), x);
}

std::string direct_es(double x, int w, int d) {
  std::string s(static_cast<std::size_t>(w), '?');
  rt::put_es(s.data(), x, w, d);
  return s;
}

std::string direct_int(std::int64_t v, int w) {
  std::string s(static_cast<std::size_t>(w), '?');
  rt::put_int(s.data(), v, w);
  return s;
}

// Checks every value with ESw.d; stops after a few mismatches.
void expect_es_like_format(const std::vector<double>& values, int w, int d) {
  const std::string descriptor = "ES" + std::to_string(w) + "." + std::to_string(d);
  const rt::Format fmt("(" + descriptor + ")");
  int failures = 0;
  for (double x : values) {
    const std::string want = rt::format_to_string(fmt, x);
    const std::string got = direct_es(x, w, d);
    if (want != got) {
      ADD_FAILURE() << descriptor << " of " << std::hexfloat << x << std::defaultfloat << " (" << x << "): format \""
                    << want << "\", direct \"" << got << "\"";
      if (++failures == 5) return;
    }
  }
}

// Exact ties at 7 significant digits: 8-digit integers ending in 5 and the
// same numbers over powers of two, which stay exact.
std::vector<double> ties() {
  std::vector<double> v;
  for (std::int64_t k : {10000005LL, 12345665LL, 12345675LL, 99999995LL, 99999985LL, 10000015LL, 55555555LL})
    for (int p = -30; p <= 30; ++p) v.push_back(std::ldexp(static_cast<double>(k), p));
  // Halves at the seventh digit: 1.5, 2.5, ... scaled by 10^6, and small
  // binary fractions that end in a decimal 5.
  for (int k = 1000000; k < 1000100; ++k) v.push_back(k + 0.5);
  for (int k = 1; k < 200; ++k) v.push_back(std::ldexp(2 * k + 1, -20));
  return v;
}

// Boundaries: powers of ten and the doubles beside them, values that round
// up into the next decade, the smallest exponent written and the three-digit
// exponents.
std::vector<double> boundaries() {
  std::vector<double> v;
  for (int p = -330; p <= 308; ++p) {
    const double t = std::pow(10.0, p);
    if (!std::isfinite(t) || t == 0) continue;
    for (double x : {t, std::nextafter(t, 0.0), std::nextafter(t, HUGE_VAL), t * 9.9999995, t * 9.99999949999,
                     t * 9.9999996, t * 0.99999995, t * 1.0000005})
      if (std::isfinite(x)) v.push_back(x);
  }
  for (double x : {0.0, -0.0, 1e-99, 9.9999995e-100, 9.99999949e-100, 9.9999996e-100, 1e-100, 1e-300, 5e-324,
                   DBL_MIN, DBL_TRUE_MIN, DBL_MAX, 1e100, 9.9999995e99, 9.9999996e99, 1.0e200, 1.7e308,
                   std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    v.push_back(x);
    v.push_back(-x);
  }
  return v;
}

// Random bit patterns (every exponent) and random values in the ranges of
// energies, Franck-Condon factors and intensities.
std::vector<double> random_values(std::size_t n) {
  std::mt19937_64 gen(20240611);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> decade(-120, 120);
  std::vector<double> v;
  for (std::size_t i = 0; i < n; ++i) {
    double x = std::bit_cast<double>(gen());
    v.push_back(x);
    x = mantissa(gen) * std::pow(10.0, decade(gen));
    v.push_back(i % 2 ? -x : x);
  }
  return v;
}

TEST(FixedFields, ScientificFieldsAreByteForByteThoseOfTheFormat) {
  std::vector<double> values = ties();
  for (double x : boundaries()) values.push_back(x);
  for (double x : random_values(200000)) values.push_back(x);
  // The stick rows' ES15.6 and the result tables' ES18.9 and ES14.6, with
  // every value above.
  for (auto [w, d] : {std::pair{15, 6}, {18, 9}, {14, 6}}) expect_es_like_format(values, w, d);
}

TEST(FixedFields, ScientificFieldsOfOtherWidthsAndDigits) {
  std::vector<double> values = ties();
  for (double x : boundaries()) values.push_back(x);
  for (double x : random_values(3000)) values.push_back(x);
  // Narrow fields (asterisks, Inf without its letters, no room for the
  // sign), no digits after the point, and more digits than the quick path
  // takes.
  for (auto [w, d] : {std::pair{12, 6}, {13, 6}, {11, 6}, {3, 0}, {5, 0}, {6, 0}, {7, 1}, {9, 2}, {8, 3}, {20, 10},
                      {24, 15}, {26, 17}, {40, 30}, {2, 0}, {1, 0}})
    expect_es_like_format(values, w, d);
}

TEST(FixedFields, ScientificFieldsOfHandPickedValues) {
  // From printf's correctly rounded %.6E and the layout rules by hand.
  EXPECT_EQ(direct_es(0.1, 15, 6), "   1.000000E-01");
  EXPECT_EQ(direct_es(-0.0, 15, 6), "  -0.000000E+00");
  EXPECT_EQ(direct_es(12345675.0, 15, 6), "   1.234568E+07");  // tie to even, up
  EXPECT_EQ(direct_es(12345665.0, 15, 6), "   1.234566E+07");  // tie to even, down
  EXPECT_EQ(direct_es(9.9999996e99, 15, 6), "   1.000000+100");
  EXPECT_EQ(direct_es(1e200, 15, 6), "   1.000000+200");
  EXPECT_EQ(direct_es(1e-100, 15, 6), "   0.000000E+00");
  EXPECT_EQ(direct_es(-3e-150, 15, 6), "  -0.000000E+00");
  EXPECT_EQ(direct_es(9.9999996e-100, 15, 6), "   1.000000E-99");
  EXPECT_EQ(direct_es(std::numeric_limits<double>::infinity(), 15, 6), "       Infinity");
  EXPECT_EQ(direct_es(-1.5, 11, 6), "***********");
  EXPECT_EQ(via_format("ES15.6", 12345675.0), direct_es(12345675.0, 15, 6));
}

TEST(FixedFields, IntegerFieldsAreByteForByteThoseOfTheFormat) {
  std::vector<std::int64_t> values = {0, 1, -1, 9, 10, 99, 100, -99, -100, 12345678, 99999999, 100000000, -9999999,
                                      -10000000, std::numeric_limits<std::int64_t>::max(),
                                      std::numeric_limits<std::int64_t>::min()};
  std::mt19937_64 gen(7);
  for (int i = 0; i < 2000; ++i) {
    const auto r = static_cast<std::int64_t>(gen());
    values.push_back(r >> (i % 60));
  }
  for (int w = 1; w <= 21; ++w) {
    const rt::Format fmt("(I" + std::to_string(w) + ")");
    for (std::int64_t v : values) ASSERT_EQ(direct_int(v, w), rt::format_to_string(fmt, v)) << "I" << w << " of " << v;
  }
  EXPECT_EQ(direct_int(123456789, 8), "********");
  EXPECT_EQ(direct_int(-7, 2), "-7");
  EXPECT_EQ(direct_int(-17, 2), "**");
}

}  // namespace

/*
 * Computes the gamma function and, with it, picks the vibrational levels that each mode keeps.
 * get_para_n calls gamma once per mode to form the reference weight, then tests the levels 0 to
 * maxvib against it and collects those that pass in the caller's arrays. Those arrays must be
 * allocated beforehand, nnsv from index 0, and factorial filled up to maxvib.
 */
#include "corvane/level_parameters.hpp"

#include <cmath>
#include <string>

#include "corvane/constants.hpp"
#include "corvane/powers.hpp"
#include "rt/format.hpp"
#include "rt/units.hpp"

namespace corvane {

namespace {

// The coefficients c_1..c_26 of 1/Gamma(z) = sum c_k z^k (Abramowitz and
// Stegun, formula 6.1.34).
constexpr double inverse_gamma_series[26] = {
    1.0e0,
    0.5772156649015329e0,
    -0.6558780715202538e0,
    -0.420026350340952e-1,
    0.1665386113822915e0,
    -0.421977345555443e-1,
    -0.96219715278770e-2,
    0.72189432466630e-2,
    -0.11651675918591e-2,
    -0.2152416741149e-3,
    0.1280502823882e-3,
    -0.201348547807e-4,
    -0.12504934821e-5,
    0.11330272320e-5,
    -0.2056338417e-6,
    0.61160950e-8,
    0.50020075e-8,
    -0.11812746e-8,
    0.1043427e-9,
    0.77823e-11,
    -0.36968e-11,
    0.51e-12,
    -0.206e-13,
    -0.54e-14,
    0.14e-14,
    0.1e-15,
};

const rt::Format level_range_line("('  nmin and nmax : ',3I10)");
const rt::Format mode_head("(I4,I4,I10,2X,'|')");
const rt::Format level_item("(I4)");

}  // namespace

void gamma(double x, double& ga) {
  if (x == std::trunc(x)) {
    if (x > 0.0) {
      ga = 1.0;
      for (double k = 2.0; k <= x - 1.0; k += 1.0) ga *= k;
    } else {
      ga = 1e300;
    }
    return;
  }
  double z = x;
  double r = 1.0;
  if (std::fabs(x) > 1.0) {
    // The factors above the fractional part are gathered in r: x = 3.5 gives m = 3, r = 2.5 * 1.5
    // * 0.5 = 1.875 and z = 0.5, so ga ends as 1.875 * Gamma(0.5) = 3.3234.
    z = std::fabs(x);
    const int m = static_cast<int>(z);
    for (int k = 1; k <= m; ++k) r *= z - static_cast<double>(k);
    z -= static_cast<double>(m);
  }
  // Horner's scheme from c_26 down to c_1 yields the series divided by z, so the reciprocal below
  // multiplies by z once more.
  double gr = inverse_gamma_series[25];
  for (int k = 24; k >= 0; --k) gr = gr * z + inverse_gamma_series[k];
  ga = 1.0 / (gr * z);
  if (std::fabs(x) > 1.0) {
    ga *= r;
    // Until here ga is Gamma(|x|); for x = -2.5 the reflection turns 1.3293 into -0.9453.
    if (x < 0.0) ga = -pi / (x * ga * std::sin(pi * x));
  }
}

void get_para_n(int myid, std::int64_t nmode, const rt::Array<double, 1>& s, rt::Array<std::int64_t, 1>& nmin,
                rt::Array<std::int64_t, 1>& nmax, rt::Array<std::int64_t, 1>& nnum, std::int64_t maxvib,
                rt::Array<double, 1>& ssn, const rt::Array<double, 1>& factorial, double svminic,
                std::int64_t& nvstat, rt::Array<double, 2>& sv, rt::Array<std::int64_t, 2>& nsv,
                rt::Array<std::int64_t, 1>& nnsv) {
  for (std::int64_t i = 1; i <= nmode; ++i) {
    nmin(i) = 0;
    nmax(i) = maxvib;
  }
  nvstat = 1;
  nnsv(0) = 1;
  for (std::int64_t i = 1; i <= nmode; ++i) {
    double g = 0.0;
    gamma(s(i) + 1.0, g);
    ssn(i) = std::pow(s(i), s(i)) / g;
    std::int64_t count = 0;
    bool first = true;
    for (std::int64_t v = 0; v <= maxvib; ++v) {
      sv(v, i) = ipow(s(i), static_cast<int>(v)) / factorial(v);
      // With s = 1 the reference is 1 and the ratios run 1, 1, 0.5, 0.167, 0.042, so svminic = 0.1
      // keeps v = 0 to 3. The negated test also drops a NaN ratio.
      if (!(sv(v, i) / ssn(i) > svminic)) continue;
      if (first) {
        nmin(i) = v;
        first = false;
      }
      nmax(i) = v;
      nsv(count, i) = v;
      ++count;
    }
    nvstat *= count;
    // Kept counts of 4 and 3 give nnsv = 1, 4, 12.
    nnsv(i) = nvstat;
    if (myid == 0) rt::write(rt::stdout_unit, level_range_line, i, nmin(i), nmax(i));
    nnum(i) = nmax(i) - nmin(i);
  }
  if (myid != 0) return;
  const std::string rule = "  " + std::string(67, '-');
  rt::write_line(rt::stdout_unit, rule);
  for (std::int64_t i = 1; i <= nmode; ++i) {
    std::string line = rt::format_to_string(mode_head, i, nnum(i), nnsv(i)) + "  ";
    // The weights rise to one maximum and then fall, so the kept levels have no gaps and nnum + 1
    // entries cover them.
    for (std::int64_t j = 0; j <= nnum(i); ++j) line += rt::format_to_string(level_item, nsv(j, i));
    rt::write_line(rt::stdout_unit, line);
  }
  rt::write_line(rt::stdout_unit, rule);
}

void get_para(std::int64_t, std::int64_t, const rt::Array<std::int64_t, 1>&, const rt::Array<std::int64_t, 1>&,
              std::int64_t, const rt::Array<std::int64_t, 2>&, const rt::Array<std::int64_t, 1>&) {}

}  // namespace corvane

/*
 * Evaluates the overlap of two oscillator levels as finite sums over a factorial table that
 * get_factorial must have filled at least up to the larger of u and v. francon reduces its
 * arguments to dimensionless displacements and frequency ratios, then returns from the first
 * regime that fits, testing for equal frequencies before zero displacement. No state is kept
 * between calls.
 */
#include "corvane/francon.hpp"

#include <algorithm>
#include <cmath>

#include "corvane/powers.hpp"

namespace corvane {

namespace {

// Both thresholds of the regime tests, a constant of the closed forms.
constexpr double regime_eps = 1e-6;

// (-1)^n for a whole n.
double minus_one_to(int n) { return pr(n) == 1 ? -1.0 : 1.0; }

}  // namespace

void get_factorial(int n, rt::Array<double, 1>& factorial) {
  factorial(0) = 1.0;
  for (int i = 1; i <= n; ++i) factorial(i) = static_cast<double>(i) * factorial(i - 1);
}

// The mask also gives 1 for -1, which the parity tests in francon pass when l reaches u or v; n %
// 2 would give -1 there and drop the term.
int pr(int n) { return n & 1; }

double francon(int u, int v, double frequ, double freqv, double d, const rt::Array<double, 1>& factorial) {
  const auto& f = factorial;
  const double qu = d * std::sqrt(frequ);
  const double qv = d * std::sqrt(freqv);
  const double hru = qu * qu / 2.0;
  const double hrv = qv * qv / 2.0;
  const double rho = (std::sqrt(freqv * frequ) + std::sqrt(freqv * frequ)) / (freqv + frequ);
  const double eta = (frequ - freqv) / (freqv + frequ);
  const double prefactor = std::sqrt((f(v) / std::ldexp(1.0, v)) * (f(u) / std::ldexp(1.0, u)));
  // get_fc passes v = 0, so lmax is 0 and each l loop runs once.
  const int lmax = std::min(u, v);

  if (std::fabs(eta) < regime_eps) {
    // Equal frequencies: the Poisson-like forms of a pure displacement.
    if (std::fabs(d) < regime_eps && u == 0 && v == 0) return 1.0;
    if (u == 0 && v == 0) return std::exp(-(hru + hrv) / 4.0);
    // Squared, this is the Poisson weight hru^u exp(-hru) / u!; hru = 0.5 with u = 1 gives 0.303.
    if (u > 0 && v == 0) return minus_one_to(u) * std::sqrt(ipow(hru, u) / f(u)) * std::exp(-hru / 2.0);
    if (u == 0 && v > 0) return std::sqrt(ipow(hrv, v) / f(v)) * std::exp(-hrv / 2.0);
    double sum = 0.0;
    for (int l = 0; l <= lmax; ++l)
      sum += minus_one_to(l + u) * std::ldexp(1.0, l) * ipow(qu, u + v - 2 * l) / (f(u - l) * f(v - l) * f(l));
    return prefactor * std::exp(-hru / 2.0) * sum;
  }

  if (std::fabs(d) < regime_eps) {
    // A frequency change alone: levels of different parity do not overlap.
    double sum = 0.0;
    for (int l = 0; l <= lmax; ++l) {
      // Skips l unless u - l and v - l are both even, which keeps the halved arguments below
      // whole.
      if (pr(u - l - 1) != 1 || pr(v - l - 1) != 1) continue;
      sum += minus_one_to((u - l) / 2) * std::ldexp(1.0, l) * std::pow(rho, l + 0.5) * ipow(eta, (u + v - 2 * l) / 2) /
             (f(l) * f((u - l) / 2) * f((v - l) / 2));
    }
    return prefactor * sum;
  }

  // The general case: displacement and frequency change.
  double sum = 0.0;
  for (int l = 0; l <= lmax; ++l)
    for (int i = 0; i <= u - l; ++i)
      for (int j = 0; j <= v - l; ++j) {
        if (pr(u - l - i - 1) != 1 || pr(v - l - j - 1) != 1) continue;
        sum += minus_one_to((u - l + i) / 2) * std::ldexp(1.0, l) * std::pow(rho, i + j + l + 0.5) *
               ipow(eta, (u + v - i - j - 2 * l) / 2) * ipow(qu, i) * ipow(qv, j) /
               (f(j) * f(i) * f(l) * f((u - l - i) / 2) * f((v - l - j) / 2));
      }
  // For rho = 1 the exponent becomes -hru / 2, as in the equal-frequency forms.
  return prefactor * std::exp(-rho * qu * qv / 4.0) * sum;
}

}  // namespace corvane

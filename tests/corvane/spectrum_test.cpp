// The broadened spectrum: the kernel and its reach, the worked example of a
// line between two grid points, the area a line adds, the grid size, the
// normalisation, and the equality, value for value, with the double loop in
// which every grid point looks at every line. The kernel values the tests
// expect are formed here from the Gaussian itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "corvane/spectrum.hpp"
#include "termination.hpp"

namespace spectrum_test {
namespace {

constexpr double cm = 219474.6307;
constexpr double pi = 3.141592653589793;

// The defaults: fwhm 50 cm-1, sigma = fwhm / 2.3548200450309493, dw 10 cm-1.
const double default_sigma = (50.0 / cm) / 2.3548200450309493;
const double default_dw = 10.0 / cm;

corvane::ClassSpec grid(double wmin, double wmax, double dw) {
  corvane::ClassSpec s;
  s.wmin = wmin;
  s.wmax = wmax;
  s.dw = dw;
  corvane::set_grid(s);
  return s;
}

long double gaussian(long double x, long double sigma) {
  return std::exp(-(x * x) / (2 * sigma * sigma)) / (sigma * std::sqrt(2 * 3.141592653589793238462643383279502884L));
}

TEST(CorvaneSpectrum, TheKernelReachesTenFullWidths) {
  corvane::ClassSpec s = grid(0.1, 0.11, default_dw);
  const corvane::Broadening b(default_sigma, s);
  EXPECT_EQ(b.km(), 50);  // 500 cm-1 on each side of a line
  for (int k = 0; k <= 50; ++k)
    EXPECT_NEAR(b.kernel(k), static_cast<double>(gaussian(k * default_dw, default_sigma)), 1e-12 * b.kernel(0)) << k;
  EXPECT_EQ(b.kernel(0), 1.0 / (default_sigma * std::sqrt(pi + pi)));

  corvane::ClassSpec wide = grid(0.1, 0.11, default_dw);
  EXPECT_EQ(corvane::Broadening((100.0 / cm) / 2.3548200450309493, wide).km(), 100);
}

TEST(CorvaneSpectrum, ALineBetweenTwoGridPointsGivesBothTheCentralValue) {
  // A line 0.3 steps above grid point 61: points 61 and 62 get the peak,
  // 60 and 63 the value one step out; a step is 10 cm-1.
  const double dw = default_dw, wmin = 0.05;
  corvane::ClassSpec s = grid(wmin, wmin + 130 * dw, dw);
  ASSERT_EQ(s.n, 130);
  corvane::Broadening b(default_sigma, s);
  const double e = wmin + 60.3 * dw, intensity = 2.5;
  b.add(1, &e, &intensity);
  b.finish();
  EXPECT_EQ(s.fw(61), intensity * b.kernel(0) * dw);
  EXPECT_EQ(s.fw(62), intensity * b.kernel(0) * dw);
  EXPECT_EQ(s.fw(60), intensity * b.kernel(1) * dw);
  EXPECT_EQ(s.fw(63), intensity * b.kernel(1) * dw);
  EXPECT_EQ(s.fwn(61), 1.0);
  EXPECT_EQ(s.fwn(62), 1.0);
  // The reach is inclusive: 50 whole steps still count, 51 do not.
  EXPECT_EQ(s.fw(11), intensity * b.kernel(50) * dw);
  EXPECT_EQ(s.fw(112), intensity * b.kernel(50) * dw);
  EXPECT_EQ(s.fw(10), 0.0);
  EXPECT_EQ(s.fw(113), 0.0);
}

TEST(CorvaneSpectrum, ALineAddsTheAreaOfTheTruncatedKernel) {
  // Between grid points a line meets the kernel at 0..km steps on both
  // sides: its area is 2 dw sum_{k=0}^{km} g(k dw), about 1.188 at the
  // defaults (the Riemann sum of the Gaussian, 1, plus g(0) dw).
  long double sum = 0;
  for (int k = 0; k <= 50; ++k) sum += gaussian(k * static_cast<long double>(default_dw), default_sigma);
  const double area = static_cast<double>(2 * default_dw * sum);
  EXPECT_NEAR(area, 1.1879, 1e-4);

  const double wmin = 0.05;
  corvane::ClassSpec s = grid(wmin, wmin + 200 * default_dw, default_dw);
  corvane::Broadening b(default_sigma, s);
  const double e = wmin + 99.61 * default_dw, one = 1.0;
  b.add(1, &e, &one);
  b.finish();
  double total = 0;
  for (int i = 1; i <= s.n; ++i) total += s.fw(i);
  EXPECT_NEAR(total, area, 1e-12);
}

// The grid reaches 1000 cm-1 beyond the outermost lines while that holds
// ten standard deviations of the Gaussian (fwhm up to 235.48 cm-1), and ten
// standard deviations beyond that; below the lowest line a wide reach stops
// half a step above zero energy, never inside the fixed 1000 cm-1.
TEST(CorvaneSpectrum, TheGridReachesTenStandardDeviationsBeyondTheOutermostLines) {
  const double margin = 1000.0 / cm, dw = default_dw;
  const struct {
    const char* what;
    double fwhm_cm, lowest_cm;
    double below_cm, above_cm;
  } cases[] = {
      {"the default width keeps the fixed margin", 50.0, 25000.0, 1000.0, 1000.0},
      {"ten sigma of 235 cm-1 fit in the fixed margin", 235.0, 25000.0, 1000.0, 1000.0},
      {"2500 cm-1: ten sigma, 10616.52 cm-1, each side", 2500.0, 25000.0, 10616.5225, 10616.5225},
      {"a low line: the reach below stops 5 cm-1 above zero", 2500.0, 8000.0, 7995.0, 10616.5225},
      {"a line below 1000 cm-1 keeps the fixed margin below", 2500.0, 600.0, 1000.0, 10616.5225},
      {"a line below zero keeps the fixed margin below", 2500.0, -300.0, 1000.0, 10616.5225},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const double sigma = (c.fwhm_cm / cm) / 2.3548200450309493;
    const corvane::GridReach r = corvane::grid_reach(sigma, c.lowest_cm / cm, dw);
    if (c.below_cm == 1000.0) {
      EXPECT_EQ(r.below, margin);  // the very margin of every earlier run
    } else {
      EXPECT_NEAR(r.below * cm, c.below_cm, 1e-4);
    }
    if (c.above_cm == 1000.0) {
      EXPECT_EQ(r.above, margin);
    } else {
      EXPECT_NEAR(r.above * cm, c.above_cm, 1e-4);
    }
  }
}

// A band of full width 2500 cm-1, common in solution, stands whole on its
// grid: it falls to nothing at both ends, and its area is that of every
// line's whole kernel. Expected values from the Gaussian itself: each line
// between grid points adds 2 dw sum_k g(k dw) over the kernel's 10 full
// widths, 1 + g(0) dw for sigma = 1061.65 cm-1 (0.003758 more than the
// Gaussian's own area).
TEST(CorvaneSpectrum, ABandOf2500WavenumbersStandsWholeOnItsGrid) {
  const double sigma = (2500.0 / cm) / 2.3548200450309493, dw = default_dw;
  // A progression of four lines 1200 cm-1 apart, falling in intensity.
  const double energies[] = {20000.37 / cm, 21200.37 / cm, 22400.37 / cm, 23600.37 / cm};
  const double intensities[] = {1.0, 0.6, 0.2, 0.05};
  corvane::ClassSpec s;
  corvane::lay_grid(s, energies[0], energies[3], sigma, dw);
  EXPECT_NEAR(s.wmin * cm, 20000.37 - 10616.5225, 1e-3);
  EXPECT_NEAR(s.wmax * cm, 23600.37 + 10616.5225, 1e-3);
  EXPECT_EQ(s.n, static_cast<int>(std::lround((3600.0 + 2 * 10616.5225) / 10.0)));
  corvane::get_spec(4, s, energies, intensities, sigma);

  long double sum = 0;
  const int km = static_cast<int>(std::floor(10 * 2500.0 / 10.0));
  for (int k = 0; k <= km; ++k) sum += gaussian(k * static_cast<long double>(dw), sigma);
  const double area = static_cast<double>(2 * dw * sum);
  EXPECT_NEAR(area, 1.0 + dw / (sigma * std::sqrt(pi + pi)), 1e-12);
  EXPECT_NEAR(area, 1.003758, 1e-6);
  double total = 0;
  for (int i = 1; i <= s.n; ++i) total += s.fw(i);
  EXPECT_NEAR(total, area * (1.0 + 0.6 + 0.2 + 0.05), 1e-12);
  // The ends, against a plain sum of the truncated kernel over the lines
  // (Python, math.exp): 1.4412e-22 and 7.9173e-24 of the maximum.
  EXPECT_NEAR(s.fwn(1), 1.4412276e-22, 1e-28);
  EXPECT_NEAR(s.fwn(s.n), 7.917269e-24, 1e-29);

  // The grid of the fixed margin, 1000 cm-1 beyond the outermost lines, cut
  // the same band at 0.5047 of its maximum below and 0.0420 above (the same
  // plain sum).
  corvane::ClassSpec cut = grid(energies[0] - 1000.0 / cm, energies[3] + 1000.0 / cm, dw);
  corvane::get_spec(4, cut, energies, intensities, sigma);
  ASSERT_EQ(cut.n, 560);
  EXPECT_NEAR(cut.fwn(1), 0.50472240, 1e-7);
  EXPECT_NEAR(cut.fwn(cut.n), 0.04201695, 1e-7);
}

TEST(CorvaneSpectrum, TheGridSize) {
  EXPECT_EQ(grid(0.0, 12.5, 1.0).n, 13);  // a half goes away from 0
  EXPECT_EQ(grid(0.0, 12.4, 1.0).n, 12);
  corvane::ClassSpec s = grid(1.0, 2.0, 0.25);
  corvane::Broadening b(0.1, s);
  EXPECT_EQ(s.w(1), 1.0);
  EXPECT_EQ(s.w(4), 1.75);  // the last point is one step below wmax
  // A grid no run can hold ends the run naming dw.
  corvane::ClassSpec huge;
  huge.wmin = 0.0;
  huge.wmax = 1.0;
  huge.dw = 1e-12;
  testing::internal::CaptureStdout();
  EXPECT_EQ(test_support::termination_status([&] { corvane::set_grid(huge); }), 1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Raise dw"), std::string::npos);
}

// The double loop: for every grid point, every line in order.
std::vector<double> double_loop(const corvane::ClassSpec& s, const corvane::Broadening& b, const std::vector<double>& ene,
                                const std::vector<double>& spec) {
  std::vector<double> fw(static_cast<std::size_t>(s.n), 0.0);
  for (int i = 1; i <= s.n; ++i) {
    const double ww = s.dw * (i - 1) + s.wmin;
    for (std::size_t j = 0; j < ene.size(); ++j) {
      const double q = std::fabs(ww - ene[j]) / s.dw;
      if (q >= 2147483647.0) continue;
      const int k = static_cast<int>(q);
      if (k <= b.km()) fw[static_cast<std::size_t>(i - 1)] += b.kernel(k) * spec[j];
    }
  }
  for (double& x : fw) x *= s.dw;
  return fw;
}

TEST(CorvaneSpectrum, EveryGridValueEqualsTheDoubleLoopToTheBit) {
  std::mt19937_64 gen(42);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int trial = 0; trial < 6; ++trial) {
    // Lines inside and around the grid, some far outside, with intensities
    // over many decades.
    std::vector<double> ene(2000), spec(ene.size());
    for (std::size_t j = 0; j < ene.size(); ++j) {
      ene[j] = 0.04 + 0.03 * u(gen) + (j % 97 == 0 ? 1.0 : 0.0);
      spec[j] = std::pow(10.0, -12 * u(gen));
    }
    const double dw = (trial % 2 == 0 ? 10.0 : 3.7) / cm;
    corvane::ClassSpec s = grid(0.045, 0.065, dw);
    corvane::Broadening b(default_sigma * (1 + trial), s);
    // In blocks of unequal length, as rank 0 gathers them.
    std::size_t done = 0;
    for (std::size_t len : {1u, 333u, 7u, 1000u, 659u}) {
      b.add(static_cast<std::int64_t>(len), ene.data() + done, spec.data() + done);
      done += len;
    }
    ASSERT_EQ(done, ene.size());
    const std::vector<double> expected = double_loop(s, b, ene, spec);
    b.finish();
    for (int i = 1; i <= s.n; ++i) ASSERT_EQ(s.fw(i), expected[static_cast<std::size_t>(i - 1)]) << "trial " << trial << " point " << i;
    double largest = 0;
    for (double x : expected) largest = std::max(largest, x);
    for (int i = 1; i <= s.n; ++i) EXPECT_EQ(s.fwn(i), s.fw(i) / largest);
  }
}

// Lines on grid points, a step's fraction beside them and at the kernel's
// last step, where a point's step is decided by the division's last bit.
std::vector<double> lines_at_the_grid(const corvane::ClassSpec& s, int km) {
  std::vector<double> ene;
  for (int i = 1; i <= s.n; i += 7) {
    const double w = s.w(i);
    for (double e : {w, std::nextafter(w, 0.0), std::nextafter(w, 1.0), w + s.dw / 2, w + s.dw * (km + 1),
                     w - s.dw * (km + 1), std::nextafter(w + s.dw * km, 0.0), w + 1e-13})
      ene.push_back(e);
  }
  return ene;
}

TEST(CorvaneSpectrum, LinesOnAndBesideGridPointsEqualTheDoubleLoopToTheBit) {
  corvane::ClassSpec s = grid(0.045, 0.065, default_dw);
  corvane::Broadening b(default_sigma, s);
  const std::vector<double> ene = lines_at_the_grid(s, b.km());
  std::vector<double> spec(ene.size());
  for (std::size_t j = 0; j < spec.size(); ++j) spec[j] = 1.0 + 0.37 * static_cast<double>(j % 11);
  b.add(static_cast<std::int64_t>(ene.size()), ene.data(), spec.data());
  const std::vector<double> expected = double_loop(s, b, ene, spec);
  b.finish();
  for (int i = 1; i <= s.n; ++i) ASSERT_EQ(s.fw(i), expected[static_cast<std::size_t>(i - 1)]) << "point " << i;
}

TEST(CorvaneSpectrum, TheWholeTypeFormAgreesWithTheBlocks) {
  const std::vector<double> ene = {0.050, 0.0512, 0.0513, 0.0601}, spec = {1.0, 0.5, 0.0, 2.0};
  corvane::ClassSpec whole;
  whole.wmin = 0.045;
  whole.wmax = 0.065;
  whole.dw = default_dw;
  corvane::get_spec(4, whole, ene.data(), spec.data(), default_sigma);
  std::vector<double> ww(static_cast<std::size_t>(whole.n)), fw(ww.size());
  corvane::broaden(default_sigma, whole.n, whole.wmin, whole.dw, ww.data(), fw.data(), 4, spec.data(), ene.data());
  for (int i = 1; i <= whole.n; ++i) {
    EXPECT_EQ(whole.w(i), ww[static_cast<std::size_t>(i - 1)]);
    EXPECT_EQ(whole.fw(i), fw[static_cast<std::size_t>(i - 1)]);
  }
}

TEST(CorvaneSpectrum, WithoutAnyIntensityTheNormalisedSpectrumIsZero) {
  corvane::ClassSpec s = grid(0.0, 0.01, default_dw);
  corvane::Broadening b(default_sigma, s);
  const double e = 0.005, zero = 0.0;
  b.add(1, &e, &zero);
  EXPECT_FALSE(b.finish());
  for (int i = 1; i <= s.n; ++i) EXPECT_EQ(s.fwn(i), 0.0);
}

TEST(CorvaneSpectrum, TheUncalledLorentzian) {
  EXPECT_DOUBLE_EQ(corvane::broad(1, 0, 10), 1 / pi);
  EXPECT_DOUBLE_EQ(corvane::broad(1, 10, 10), 1 / (101 * pi));
  EXPECT_EQ(corvane::broad(1, 10.000001, 10), 0.0);
}

TEST(CorvaneSpectrum, AllocatingASpectrumTwiceKeepsItsArrays) {
  corvane::ClassSpec s;
  s.n = 4;
  corvane::mod_class::allocate_spec(s);
  s.n = 9;
  corvane::mod_class::allocate_spec(s);
  EXPECT_EQ(s.w.size(), 4);
  corvane::mod_class::deallocate_spec(s);
  EXPECT_FALSE(s.fw.allocated());
  corvane::mod_class::deallocate_spec(s);  // nothing left to free
}

}  // namespace
}  // namespace spectrum_test

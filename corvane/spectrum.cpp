#include "corvane/spectrum.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "corvane/constants.hpp"
#include "rt/format.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"

namespace corvane {

namespace {

// sqrt(2 ln 2): half the full width at half maximum of a Gaussian over its
// standard deviation.
constexpr double half_fwhm_per_sigma = 1.1774100225154747;

const rt::Format grid_problem("(2X,'ERROR : ',A,' =',ES14.6,' cm-1 with dw =',ES14.6,' cm-1 gives ',ES10.3,1X,A)");

// A grid or kernel that no run can hold: the message on standard output and
// in the log, then exit 1.
[[noreturn]] void unusable_grid(const std::string& line) {
  const std::string hint = "  Raise dw (the grid step) or narrow the spectrum.";
  for (const std::string& l : {line, hint}) {
    rt::write_line(rt::stdout_unit, l);
    if (rt::is_open(log_unit)) rt::write_line(log_unit, l);
  }
  rt::error_exit(rt::exit_data_error);
}

double kernel_reach(double sigma) {
  const double fwhm = (sigma + sigma) * half_fwhm_per_sigma;
  return 10.0 * fwhm;
}

}  // namespace

double kernel_steps(double sigma, double dw) { return kernel_reach(sigma) / dw; }

namespace {

// The Gaussian of standard deviation sigma at k = 0..km whole steps dw.
std::vector<double> gaussian_kernel(double sigma, double dw, int& km) {
  const double fwhm_max = kernel_reach(sigma);
  const double steps = kernel_steps(sigma, dw);
  if (!(steps < static_cast<double>(INT_MAX)))
    unusable_grid(rt::format_to_string(grid_problem, "ten widths of the broadening", fwhm_max * hartree_to_wavenumber,
                                       dw * hartree_to_wavenumber, steps, "kernel steps"));
  km = static_cast<int>(std::floor(steps));
  const double broadconst = 1.0 / (sigma * std::sqrt(pi + pi));
  std::vector<double> b(static_cast<std::size_t>(km) + 1);
  for (int k = 0; k <= km; ++k) {
    const double x = dw * k;
    b[static_cast<std::size_t>(k)] = std::exp(-(x * x / (sigma * sigma)) / 2.0) * broadconst;
  }
  return b;
}

// Adds the lines to the grid points within the kernel's reach: the window
// around a line is two steps wider on each side than the reach, and every
// point in it is tested exactly as when every point is tested.
//
// A point's kernel step is the integer part of q = |ww(i) - e| / dw as the
// division rounds it. With c = (e - wmin) / dw, q differs from |i - c| by
// rounding errors only (of the grid ww(i) = dw i + wmin, of c, and of the
// subtraction and division), bounded by tol below. When the fraction of c
// is farther than tol from 0 and from 1, no |i - c| in the window is that
// close to a whole number, so every point's step is that of |i - c|: the
// points right of the line take the kernel in rising order, those left of it
// in falling order, and no division is needed. Every addition is the same,
// to the same grid value, in the same order of lines, as in the test of every
// point, which the other lines still take.
// Only the grid points from..to (0-based) receive their sums.
void spread(int nw, double wmin, double dw, const double* ww, double* fw, const std::vector<double>& kernel,
            std::int64_t count, const double* spectrum, const double* trans_ene, std::int64_t from, std::int64_t to) {
  const int km = static_cast<int>(kernel.size()) - 1;
  const double reach = static_cast<double>(km) + 1.0;
  const double* b = kernel.data();
  // The rounding errors in units of dw: of the grid, of q (relative to q,
  // which stays below km + 4 in the window) and, per line, of c.
  constexpr double u = 0x1p-53;
  double wabs = std::fabs(wmin);
  for (int i = 0; i < nw; ++i) wabs = std::max(wabs, std::fabs(ww[i]));
  const double fixed_error = u * (static_cast<double>(nw) * dw + wabs) / dw + 2.0 * u * (static_cast<double>(km) + 4.0);
  for (std::int64_t j = 0; j < count; ++j) {
    const double e = trans_ene[j];
    const double a = spectrum[j];
    const double c = (e - wmin) / dw;
    if (!(c > -static_cast<double>(km) - 4.0 && c < static_cast<double>(nw) + km + 4.0)) continue;
    const double f = std::floor(c);
    const std::int64_t centre = static_cast<std::int64_t>(f);
    const double fraction = c - f;
    const double tol = 4.0 * (fixed_error + 2.0 * u * (std::fabs(e) + std::fabs(wmin)) / dw);
    if (fraction > tol && fraction < 1.0 - tol) {
      // Left of the line: steps centre - i; right of it: i - centre - 1.
      const std::int64_t left = std::max<std::int64_t>(from, centre - km);
      const std::int64_t last_left = std::min<std::int64_t>(to, centre);
      for (std::int64_t i = left; i <= last_left; ++i) fw[i] += b[centre - i] * a;
      const std::int64_t right = std::max<std::int64_t>(from, centre + 1);
      const std::int64_t last_right = std::min<std::int64_t>(to, centre + 1 + km);
      for (std::int64_t i = right; i <= last_right; ++i) fw[i] += b[i - centre - 1] * a;
      continue;
    }
    const std::int64_t lo = std::max<std::int64_t>(from, centre - km - 2);
    const std::int64_t hi = std::min<std::int64_t>(to, centre + km + 3);
    for (std::int64_t i = lo; i <= hi; ++i) {
      const double q = std::fabs(ww[i] - e) / dw;
      if (q < reach) fw[i] += b[static_cast<std::size_t>(q)] * a;
    }
  }
}

}  // namespace

namespace mod_class {

void allocate_spec(ClassSpec& s) {
  if (!s.w.allocated()) s.w.allocate(s.n);
  if (!s.fw.allocated()) s.fw.allocate(s.n);
  if (!s.fwn.allocated()) s.fwn.allocate(s.n);
}

void deallocate_spec(ClassSpec& s) {
  s.w.release();
  s.fw.release();
  s.fwn.release();
}

}  // namespace mod_class

void set_grid(ClassSpec& s) {
  const double steps = (s.wmax - s.wmin) / s.dw;
  if (!(steps > -0.5 && steps < static_cast<double>(INT_MAX) - 1.0))
    unusable_grid(rt::format_to_string(grid_problem, "a spectrum of", (s.wmax - s.wmin) * hartree_to_wavenumber,
                                       s.dw * hartree_to_wavenumber, steps, "grid points"));
  s.n = static_cast<int>(std::round(steps));
}

GridReach grid_reach(double sigma, double lowest, double dw) {
  constexpr double standard_deviations = 10.0;
  const double wide = standard_deviations * sigma;
  if (!(wide > spectrum_margin)) return {spectrum_margin, spectrum_margin};
  return {std::max(spectrum_margin, std::min(wide, lowest - dw / 2.0)), wide};
}

void lay_grid(ClassSpec& s, double lowest, double highest, double sigma, double dw) {
  const GridReach reach = grid_reach(sigma, lowest, dw);
  s.dw = dw;
  s.wmax = highest + reach.above;
  s.wmin = lowest - reach.below;
  set_grid(s);
}

Broadening::Broadening(double degauss, ClassSpec& s) : s_(s) {
  broadening_ = gaussian_kernel(degauss, s.dw, km_);
  mod_class::allocate_spec(s);
  for (int i = 1; i <= s.n; ++i) {
    s.w(i) = s.dw * (i - 1) + s.wmin;
    s.fw(i) = 0.0;
  }
}

void Broadening::add(std::int64_t count, const double* tran_ene, const double* tran_spec) {
  if (s_.n <= 0) return;
  spread(s_.n, s_.wmin, s_.dw, s_.w.data(), s_.fw.data(), broadening_, count, tran_spec, tran_ene, 0, s_.n - 1);
}

bool Broadening::finish() {
  double largest = 0.0;
  for (int i = 1; i <= s_.n; ++i) {
    s_.fw(i) *= s_.dw;
    if (i == 1 || s_.fw(i) > largest) largest = s_.fw(i);
  }
  // Without any intensity there is nothing to normalise to.
  const bool normalised = largest != 0.0;
  for (int i = 1; i <= s_.n; ++i) s_.fwn(i) = normalised ? s_.fw(i) / largest : 0.0;
  return normalised || s_.n == 0;
}

void get_spec(std::int64_t npt, ClassSpec& s, const double* tran_ene, const double* tran_spec, double degauss) {
  set_grid(s);
  Broadening b(degauss, s);
  b.add(npt, tran_ene, tran_spec);
  b.finish();
}

void broaden(double degauss, int nw, double wmin, double dw, double* ww, double* fw, std::int64_t npoints,
             const double* spectrum, const double* trans_ene) {
  int km = 0;
  const std::vector<double> kernel = gaussian_kernel(degauss, dw, km);
  for (int i = 0; i < nw; ++i) {
    ww[i] = dw * i + wmin;
    fw[i] = 0.0;
  }
  spread(nw, wmin, dw, ww, fw, kernel, npoints, spectrum, trans_ene, 0, nw - 1);
  for (int i = 0; i < nw; ++i) fw[i] *= dw;
}

double broad(double gamma, double de, double broadn) {
  const double xmax = broadn * gamma;
  if (std::fabs(de) > xmax) return 0.0;
  return gamma / (gamma * gamma + de * de) / pi;
}

}  // namespace corvane

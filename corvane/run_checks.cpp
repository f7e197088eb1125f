/*
 * Judges a run from its tables and keys before the long enumeration, and its emission rate
 * afterwards. Unusable data goes through stop_on_data, which does not return, so the code below a
 * failed test can rely on the condition it tested. check_finite_results has to precede
 * check_spectrum_grid, whose arithmetic takes the line range as finite. check_testpoints has to
 * precede check_cal_time, which evaluates as many product states as testpoints says. Energies and
 * dipoles stay in atomic units throughout and are converted only for the messages.
 */
#include "corvane/run_checks.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "corvane/constants.hpp"
#include "corvane/input.hpp"
#include "corvane/spectrum.hpp"
#include "corvane/transitions.hpp"
#include "rt/format.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace corvane {

namespace {

const rt::Format count_line("(2X,A,I20)");
const rt::Format cost_line("('  Test',1X,I9,1X,'point cost',1X,F12.6,1X,'ms')", rt::Format::WideValues::readable);
const rt::Format count_unit_line("(A,I20,1X,A)");
const rt::Format estimate_line("(A,F21.3,1X,A)", rt::Format::WideValues::readable);
const rt::Format value_shown("(ES11.4)");
const rt::Format wide_value_shown("(ES12.4E3)");

// A time in milliseconds, in seconds when it exceeds 1000 ms.
void estimate(int unit, const char* label, double ms) {
  // Exactly 1000 ms stays in milliseconds; 1500 ms is written as 1.500 s.
  if (ms > 1000.0)
    rt::write(unit, estimate_line, label, ms / 1000.0, "s");
  else
    rt::write(unit, estimate_line, label, ms, "ms");
}

}  // namespace

void stop_on_data(const std::vector<std::string>& lines) {
  for (const std::string& l : lines) rt::write_line(rt::stdout_unit, rt::shown(l));
  // Standard output has the message already, so a stop before the log is opened still explains
  // itself.
  if (rt::is_open(log_unit))
    for (const std::string& l : lines) rt::write_line(log_unit, rt::shown(l));
  rt::error_exit(rt::exit_data_error);
}

std::string number_text(double v) {
  const double a = std::fabs(v);
  // The upper limit is where rounding to four decimals carries into a third exponent digit:
  // 9.99995e99 becomes 1.0000E+100. Zero has to be excluded by hand because it also lies below
  // 1e-99, and infinities and NaN keep the short format.
  const bool wide = std::isfinite(v) && a != 0.0 && (a >= 9.99995e99 || a < 1e-99);
  return std::string(rt::trim(rt::adjustl(rt::format_to_string(wide ? wide_value_shown : value_shown, v))));
}

void check_finite_results(const Run& run) {
  const InputFile& keys = run.keys;
  const auto shown = number_text;
  for (int type = 1; type <= 2; ++type) {
    const char* name = type == 1 ? "emission" : "absorption";
    const TransitionEvaluator evaluator(keys, run.vib, run.cal.cal_nmode, run.fc, type);
    double lowest = 0.0, highest = 0.0, fc2 = 0.0, intensity = 0.0;
    // A false answer means the type has no product state. That is fatal for emission, whose rate
    // would be 0, while absorption is passed over and the run goes on.
    if (!evaluator.largest_values(fc2, intensity)) {
      if (type == 1)
        stop_on_data({"  ERROR : no emission product state: a selected mode keeps no level below e00 = " +
                          shown(run.vib.e00 * hartree_to_ev) + " eV with a factor above fc_eps_emi,",
                      "  so the emission rate would be 0 and the lifetime infinite. Check ead (now " +
                          shown(keys.ead * hartree_to_ev) + " eV) and fc_eps_emi (now " + shown(keys.fc_eps_emi) +
                          ")."});
      continue;
    }
    evaluator.energy_range(lowest, highest);
    // The factors are tested here, apart from the intensities, because the dipole named in the
    // next message has no part in them.
    if (!std::isfinite(lowest) || !std::isfinite(highest) || !std::isfinite(fc2))
      stop_on_data({std::string("  ERROR : the ") + name + " transition energies (" + shown(lowest) + " to " +
                        shown(highest) + " hartree) or Franck-Condon factors (up to " + shown(fc2) +
                        ") are not finite numbers."});
    const char* dipole = type == 1 ? "dipole_emi" : "dipole_abs";
    if (!std::isfinite(intensity))
      stop_on_data({std::string("  ERROR : the intensities of the ") + name +
                        " product states are beyond the range of double precision (the largest is " + shown(intensity) +
                        ").",
                    std::string("  Check ") + dipole + " (now " + shown((type == 1 ? keys.dipole_emi : keys.dipole_abs) *
                                                                         debye_per_au) +
                        " debye)."});
    // The remaining tests concern the rate and the lifetime, which are formed from emission alone.
    if (type != 1) continue;
    if (!(intensity > 0.0))
      stop_on_data({"  ERROR : every emission intensity is 0 (dipole_emi = " + shown(keys.dipole_emi * debye_per_au) +
                        " debye): the emission rate would be 0 and the lifetime infinite."});
    // The largest intensity times the number of states bounds the sum from above, so a finite
    // product guarantees a finite rate. With 1e300 and 1e9 states the product passes the double
    // limit of about 1.8e308 and the run stops, although the true sum might still fit; hence the
    // "may be" of the message.
    if (!std::isfinite(intensity * static_cast<double>(evaluator.npoints())))
      stop_on_data({"  ERROR : the emission rate, a sum of " + std::to_string(evaluator.npoints()) +
                        " intensities up to " + shown(intensity) + ", may be beyond the range of double precision.",
                    "  Check dipole_emi (now " + shown(keys.dipole_emi * debye_per_au) + " debye)."});
  }
}

void check_spectrum_grid(const Run& run) {
  const InputFile& keys = run.keys;
  const auto cm = [](double hartree) { return number_text(hartree * hartree_to_wavenumber); };
  for (int type = 1; type <= 2; ++type) {
    const char* name = type == 1 ? "emission" : "absorption";
    const TransitionEvaluator evaluator(keys, run.vib, run.cal.cal_nmode, run.fc, type);
    double lowest = 0.0, highest = 0.0;
    // A type without lines has no grid to judge.
    if (!evaluator.energy_range(lowest, highest)) continue;
    // The grid as the spectrum lays it: the lines' range and the reach of
    // the broadening on each side, nint(span / dw) points.
    const GridReach reach = grid_reach(keys.degauss, lowest, keys.dw);
    // With lines from 20000 to 25000 cm-1 and a reach of 1000 cm-1 on each side, the span is 27000
    // cm-1, and dw = 10 cm-1 gives 2700 steps.
    const double span = (highest + reach.above) - (lowest - reach.below);
    // The messages spell out 1000 cm-1 while the tests use spectrum_margin, so a change of that
    // constant has to be carried into the texts here and below.
    const std::string sides = reach.below == spectrum_margin && reach.above == spectrum_margin
                                  ? "1000 cm-1 on each side"
                                  : cm(reach.below) + " cm-1 below and " + cm(reach.above) + " cm-1 above";
    const std::string grid = "its grid spans " + cm(span) + " cm-1 (the lines from " + cm(lowest) + " to " +
                             cm(highest) + " cm-1 and " + sides + ")";
    const double steps = span / keys.dw;
    // Rounding to the nearest whole number makes 1.5 the smallest quotient that yields two points.
    // On a span of 27000 cm-1, dw = 18000 cm-1 gives 1.5 and passes, while 20000 cm-1 gives 1.35,
    // one point, and stops. The limit in the message, span / 1.5, is that same 18000 cm-1.
    if (steps < 1.5)
      stop_on_data({"  ERROR : dw = " + cm(keys.dw) + " cm-1 leaves the " + name + " spectrum " +
                        std::to_string(static_cast<int>(std::round(steps))) + " grid point" +
                        (std::round(steps) == 1.0 ? "" : "s") + ": " + grid + ", and a spectrum needs at least 2.",
                    "  Give dw at most " + cm(span / 1.5) +
                        " cm-1 (the default is 10 cm-1). A value without a unit is taken in hartree: write dw = 10 "
                        "cm-1 for 10 cm-1."});
    // The grid widens with the width, so a wide band stays whole on it; a
    // width whose half reaches from every line past zero energy, and over
    // the lines' range and 1000 cm-1 on each side, is no band of these lines:
    // every line stands above half its height at zero energy and at every
    // point of that range, so nothing is resolved.
    const double fwhm = keys.degauss * fwhm_per_sigma;
    // The fixed margin stands here instead of reach, because reach is itself computed from the
    // width being judged.
    const double fixed_span = (highest + spectrum_margin) - (lowest - spectrum_margin);
    // Distance from zero energy to the farthest line; absolute values, since the range may extend
    // below zero.
    const double farthest = std::max(std::fabs(lowest), std::fabs(highest));
    if (fwhm / 2.0 >= fixed_span && fwhm / 2.0 >= farthest) {
      // The message names the key the user set: when degauss was formed from fwhm, quoting degauss
      // would point to a value absent from the input.
      const char* key = keys.width_from_fwhm ? "fwhm" : "degauss";
      const std::string example = keys.width_from_fwhm ? "50" : "20";
      const double value = keys.width_from_fwhm ? keys.fwhm : keys.degauss;
      const double largest = 2.0 * std::max(fixed_span, farthest);
      const double bound = keys.width_from_fwhm ? largest : largest / fwhm_per_sigma;
      stop_on_data({std::string("  ERROR : ") + key + " = " + cm(value) + " cm-1 leaves the " + name +
                        " spectrum no resolved point: half the full width at half maximum, " + cm(fwhm / 2.0) +
                        " cm-1, reaches from every line past zero energy;",
                    "  the lines lie from " + cm(lowest) + " to " + cm(highest) + " cm-1,",
                    "  so every line stands above half its height at zero energy and over the lines and 1000 cm-1 "
                    "on each side.",
                    std::string("  Give ") + key + " below " + cm(bound) + " cm-1 (" +
                        (keys.width_from_fwhm ? "the default is 50 cm-1" : "0 takes fwhm / 2.35482") +
                        "). A value without a unit is taken in hartree: write " + key + " = " + example + " cm-1 for " +
                        example + " cm-1."});
    }
  }
}

namespace {

// Lines for standard output and the log.
void say(const InputFile& keys, const std::vector<std::string>& lines) {
  // Unlike stop_on_data, this does not ask whether the log is open, so it belongs after the
  // opening of the log.
  for (const std::string& l : lines) {
    rt::write_line(rt::stdout_unit, l);
    rt::write_line(keys.ilog, l);
  }
}

}  // namespace

void warn_of_unresolved_width(const InputFile& keys) {
  // The kernel takes a line's Gaussian at whole steps of its distance: the
  // two grid points around a line both take its peak, the next two the
  // Gaussian one step out, exp(-dw^2 / (2 sigma^2)) of the peak. That falls
  // below one half exactly where dw exceeds half the full width at half
  // maximum (sigma sqrt(2 ln 2)): the line is then its two points at full
  // height and little of its shape, and where a line falls between the
  // points decides the band (fwhm 1 cm-1 on a step of 10 cm-1 gives a line
  // between two points 18.8 times its area, one on a point 9.4 times).
  // A step of half the width exactly, to the rounding of degauss, is one.
  const double fwhm = keys.degauss * fwhm_per_sigma;
  // With fwhm = 50 cm-1 a step of 10 cm-1 passes and one of 30 cm-1 warns, the limit being 25
  // cm-1. The factor 1 + 1e-12 keeps a step of exactly 25 cm-1 from warning when the width comes
  // back from degauss a last digit too small.
  if (!(keys.dw > fwhm / 2.0 * (1.0 + 1e-12))) return;
  const auto cm = [](double hartree) { return number_text(hartree * hartree_to_wavenumber); };
  const std::string width = keys.width_from_fwhm ? "fwhm = " + cm(fwhm) + " cm-1"
                                                 : "degauss = " + cm(keys.degauss) + " cm-1 (a full width at half "
                                                   "maximum of " + cm(fwhm) + " cm-1)";
  say(keys, {"  WARNING : " + width + " is narrower than two grid steps of dw = " + cm(keys.dw) +
           " cm-1: one step from a line its Gaussian has fallen below half its height, so each line shows as the",
       "  two grid points around it at full height, and its shape and the band's area hang on where the lines fall "
       "between the points.",
       "  Give dw at most " + cm(fwhm / 2.0) + " cm-1, half the full width (a tenth of it, " + cm(fwhm / 10.0) +
           " cm-1, draws a smooth band), or a wider " + (keys.width_from_fwhm ? "fwhm." : "degauss.")});
}

void check_rate(double emirate) {
  // Dividing by the atomic unit of time in seconds gives a rate per second, and by 1e9 one per
  // nanosecond; its reciprocal is the lifetime in ns.
  const double per_ns = emirate / au_time_s / 1e9;
  // A finite positive rate is not enough: 1e300 au overflows on conversion to per ns, and a rate
  // near the bottom of the double range has a reciprocal that overflows.
  if (emirate > 0.0 && std::isfinite(emirate) && std::isfinite(per_ns) && std::isfinite(1.0 / per_ns)) return;
  stop_on_data({"  ERROR : the emission rate is " + number_text(emirate) +
                " au: the rate and the lifetime cannot be written as finite numbers."});
}

void check_cal_nmode(const InputFile& keys, int cal_nmode, bool on_rank0, int& info) {
  // Cleared first, so that an earlier value of the caller's flag cannot pass for a failure. This
  // check only reports through info; ending the run is left to the caller.
  info = 0;
  if (cal_nmode != 0) return;
  const char* const lines[] = {"  cal_nmode = 0. Please change parameter to make cal_nmode > 0", "  Stop!"};
  // Standard output gets the lines from each rank that calls, the log only from rank 0.
  for (const char* l : lines) rt::write_line(rt::stdout_unit, l);
  if (on_rank0)
    for (const char* l : lines) rt::write_line(keys.ilog, l);
  info = 1;
}

void check_testpoints(InputFile& keys, const FcData& fc) {
  // Product states are numbered from 1 to npoints(1), so a larger sample would ask for states that
  // do not exist. An equal count passes unchanged.
  if (keys.testpoints <= fc.npoints(1)) return;
  const int u = keys.ilog;
  write_n_char(u, "=", keys.nchar);
  rt::write(u, count_line, "testpoints               =", keys.testpoints);
  rt::write(u, count_line, "npoints                  =", fc.npoints(1));
  rt::write_line(u, "  testpoints > npoints");
  rt::write(u, count_line, "set testpoints = npoints =", fc.npoints(1));
  // The narrowing to int loses nothing, since npoints(1) is smaller here than testpoints, itself
  // an int.
  keys.testpoints = static_cast<int>(fc.npoints(1));
}

void check_cal_time(const Run& run, const std::string& result_bytes) {
  const InputFile& keys = run.keys;
  const std::int64_t points = keys.testpoints;
  TransitionEvaluator evaluator(keys, run.vib, run.cal.cal_nmode, run.fc, 1);
  // One row of cal_nmode quantum numbers per point. The factors are widened before multiplying so
  // that the product is not formed in int.
  std::vector<int> vj(static_cast<std::size_t>(points) * static_cast<std::size_t>(run.cal.cal_nmode), 0);
  std::vector<double> ene(static_cast<std::size_t>(points), 0.0), fc2(ene.size(), 1.0), spec(ene.size(), 1.0);

  // The buffers are allocated and filled before the clock starts, so the sample measures the
  // evaluation alone; its results are discarded.
  const auto t0 = std::chrono::steady_clock::now();
  evaluator.evaluate(1, points, vj.data(), ene.data(), fc2.data(), spec.data());
  const auto t1 = std::chrono::steady_clock::now();
  const double cost = std::chrono::duration<double, std::milli>(t1 - t0).count();

  const std::int64_t npoints = run.fc.npoints(1);
  // Whole division drops the remainder: 10 states on 4 ranks count as 2 each, and fewer states
  // than ranks as 0.
  const std::int64_t node_points = npoints / run.node.numprocs;
  // The sample is scaled linearly. If 1000 points take 2 ms, a point costs 0.002 ms; 1e9 states
  // then come to 2000 s in total and, on 8 ranks, 250 s each. Without points the cost is set to 0
  // instead of dividing by zero.
  const double test_cpu_one = points > 0 ? cost / static_cast<double>(points) : 0.0;
  const double test_cpu_node = static_cast<double>(node_points) * test_cpu_one;
  const double test_cpu_total = static_cast<double>(npoints) * test_cpu_one;

  const int u = keys.ilog;
  write_n_char(u, "=", keys.nchar);
  rt::write(u, cost_line, keys.testpoints, cost);
  rt::write(u, count_unit_line, "  There are         ", npoints, "pionts");
  rt::write(u, count_unit_line, "  There are         ", run.node.numprocs, "CPUs");
  rt::write(u, count_unit_line, "  Each CPU calculate", node_points, "pionts");
  write_n_char(u, "-", keys.nchar);
  estimate(u, "  Estimate each  CPU time is", test_cpu_node);
  // This is the time summed over all ranks, not the elapsed time of a parallel run.
  estimate(u, "  Estimate total CPU time is", test_cpu_total);
  rt::write_line(u, "  The estimate leaves out the writing of the result files (" + result_bytes + ").");
}

}  // namespace corvane

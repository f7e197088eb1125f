/*
 * Turns a structure towards a reference by one rotation about each coordinate axis in turn, and
 * carries the columns of c along. For each axis a step-limited Newton iteration finds the angle at
 * which a weighted cross sum between structure and reference vanishes, tracing its steps on
 * standard output. Each axis starts from the coordinates the previous one left, so the order x, y,
 * z affects the result.
 */
#include <algorithm>
#include <cmath>

#include "kvx/legacy/eckart_print.hpp"
#include "math/rotn.hpp"
#include "rt/format.hpp"
#include "rt/list_output.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"

namespace legacy {

namespace {

const rt::Format iteration_line("(2i4,3g15.6)");

constexpr double tiny = 1e-14;
constexpr int max_steps = 1000;
// The largest step, in radians: 0.1 in single precision.
constexpr double max_step = static_cast<double>(0.1f);

// The 3 x n block of column j of c, as rotn takes it.
rt::View<double, 2> as_vectors(ArrayRef<double, 2> c, int j, int n) {
  return rt::View<double, 2>(&c(1, j), {rt::Bounds{1, 3}, rt::Bounds{1, n}}, {c.stride(1), 3 * c.stride(1)}, c.name());
}

}  // namespace

void my_eckart(ConstArrayRef<double, 2> x0, ArrayRef<double, 2> x, ConstArrayRef<double, 1> ratmas, int n,
               ArrayRef<double, 2> c, int m, int nc) {
  if (n > 0) {
    lib::require_size(x0, 3, n);
    lib::require_size(x, 3, n);
    lib::require_size(ratmas, 3 * n);
    if (nc > 0) {
      if (3 * n > m) rt::detail::index_out_of_range(c.name(), 1, 3 * n, 1, m);
      lib::require_size(c, 3 * n, nc);
    }
  }
  for (int iz = 1; iz <= 3; ++iz) {
    // Cyclic successors keep the sense of rotation the same: iz = 1 gives ix = 2, iy = 3, and iz =
    // 3 gives ix = 1, iy = 2.
    const int ix = iz % 3 + 1;
    const int iy = ix % 3 + 1;
    double theta = 0.0, dtheta = 1e30, resid = 1e30;
    double ct = 1.0, st = 0.0;
    int ntheta = 0;
    while (dtheta != 0.0 && std::abs(resid) > tiny) {
      if (ntheta > max_steps) rt::stop("cant opt theta ?", rt::exit_data_error);
      ++ntheta;
      ct = theta == 0.0 ? 1.0 : std::cos(theta);
      st = theta == 0.0 ? 0.0 : std::sin(theta);
      resid = 0.0;
      double slope = 0.0;
      for (int i = 1; i <= n; ++i) {
        const double w = ratmas.unchecked(3 * i);
        const double a = w * x0.unchecked(ix, i), b = w * x0.unchecked(iy, i);
        const double p = x.unchecked(ix, i), q = x.unchecked(iy, i);
        const double u = ct * p + st * q, v = ct * q - st * p;
        // The products a * b cancel, leaving the sum of u * b - v * a. With theta, u changes by v
        // and v by -u, so slope is its derivative.
        resid = resid + ((u - a) * b - (v - b) * a);
        slope = slope + (u * a + v * b);
      }
      // A slope too flat to divide by gives a zero step, which ends the loop at the present angle.
      dtheta = std::abs(slope) > tiny ? -resid / slope : 0.0;
      dtheta = std::clamp(dtheta, -max_step, max_step);
      if (std::abs(dtheta) < tiny) dtheta = 0.0;
      theta = theta + dtheta;
      if (std::abs(slope) > tiny) rt::write(rt::stdout_unit, iteration_line, iz, ntheta, theta, resid, slope);
    }
    rt::write_list(rt::stdout_unit, "Eckart", iz, theta);
    if (std::abs(theta) > tiny) {
      // The rotation of the last evaluation: the angle before its step.
      math::Mat3 r;
      r(ix, ix) = ct;
      r(iy, iy) = ct;
      r(ix, iy) = st;
      r(iy, ix) = -st;
      r(iz, iz) = 1.0;
      lib::rotn(n, r, x);
      for (int j = 1; j <= nc; ++j) lib::rotn(n, r, as_vectors(c, j, n));
    }
  }
}

}  // namespace legacy

#include "kvx/relation/duschinsky.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "geometry/constants.hpp"
#include "kvx/relation/degenerate_sets.hpp"
#include "kvx/relation/kvx_ord.hpp"
#include "math/matrix_product.hpp"
#include "rt/format.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace file_class {

namespace {

// Zero-point lengths of one state, from its vibrations (modes first to n3;
// the rigid motions before them keep the placeholder). The length of a vibration is taken from
// |freq|, as d0 is: an imaginary mode (negative frequency) still has a
// finite length, which the internal-coordinate projection reads.
void set_zero_point_lengths(states& st, int state_number, int n3, int first, bool warn_zero_frequency) {
  st.zptlen.fill(zptlen_placeholder);
  static const rt::Format zero_frequency_warning(
      "(' Warning! Mode',i6,' of state',i2,' has a zero frequency;',"
      "' its zero-point length is left at 10.0')");
  for (int i = first; i <= n3; ++i) {
    const double f = std::fabs(st.freq(i));
    if (f == 0.0) {
      if (warn_zero_frequency) rt::write(rt::stdout_unit, zero_frequency_warning, i, state_number);
      continue;
    }
    st.zptlen(i) = constants::bohr_to_angstrom * std::sqrt(1.0 / f);
  }
}

// s = a^T b over n x n, each element summed in rising k.
void transpose_product(int n, const rt::Array<double, 2>& a, const rt::Array<double, 2>& b,
                       rt::Array<double, 2>& s) {
  if (n < 1) return;
  // Range checks once, for the kernel below.
  (void)a(n, n);
  (void)b(n, n);
  (void)s(n, n);
  lib::product_tn(n, n, n, a.data(), a.extent(1), b.data(), b.extent(1), s.data(), s.extent(1));
}

// t = s^T over n x n. With s = a^T b, this is b^T a bit for bit: the same
// products (a product does not depend on the order of its factors) summed in
// the same order.
void transpose_into(int n, const rt::Array<double, 2>& s, rt::Array<double, 2>& t) {
  if (n < 1) return;
  (void)s(n, n);
  (void)t(n, n);
  constexpr int tile = 32;
  for (int jj = 1; jj <= n; jj += tile)
    for (int ii = 1; ii <= n; ii += tile)
      for (int j = jj; j < std::min(jj + tile, n + 1); ++j)
        for (int i = ii; i < std::min(ii + tile, n + 1); ++i) t.unchecked(i, j) = s.unchecked(j, i);
}

// The per-mode results of one state from its modes cm and the mass-weighted
// displacement delta of the other state's minimum from this one's; freqt
// sums the vibrations, modes first to n3. The rows of a turned degenerate
// set take its shared frequency for d0, hr and lam (set_frequencies).
void set_mode_results(states& st, int n3, int first, const rt::Array<double, 1>& delta) {
  if (n3 > 0) (void)st.cm(n3, n3);
  for (int i = 1; i <= n3; ++i) {
    double sum = 0.0;
    for (int k = 1; k <= n3; ++k) sum += st.cm.unchecked(k, i) * delta(k);
    st.d(i) = sum;
  }
  const rt::Array<double, 1> shared = set_frequencies(st, st.d);
  st.lamt = 0.0;
  st.freqt = 0.0;
  for (int i = 1; i <= n3; ++i) {
    const double f = shared(i);
    st.d0(i) = st.d(i) * std::sqrt(std::fabs(f));
    st.hr(i) = 0.5 * (st.d0(i) * st.d0(i));
    st.lam(i) = st.hr(i) * f;
    st.lamt += st.lam(i);
    if (i >= first) st.freqt += std::fabs(st.freq(i));
    st.d_sign_cart(i) = st.d(i) < 0.0 ? -1.0 : 1.0;
  }
}

}  // namespace

void get_kvx(rt::Array<states, 1>& this_, bool warn_zero_frequency) {
  states& st1 = this_(1);
  states& st2 = this_(2);
  const int n3 = st1.n3;
  const int natom = st1.natom;

  // Each state's lengths and zero-point energy are those of its own
  // vibrations: a straight state paired with a bent one has one more.
  set_zero_point_lengths(st1, 1, n3, first_vibration(st1), warn_zero_frequency);
  set_zero_point_lengths(st2, 2, n3, first_vibration(st2), warn_zero_frequency);

  kvx::test_fc(n3, st1.cm);
  kvx::test_fc(n3, st2.cm);

  transpose_product(n3, st1.cm, st2.cm, st1.s);
  transpose_into(n3, st1.s, st2.s);

  // Both states are weighted with state 1's masses: the displacement is one
  // vector seen from the two ends.
  rt::Array<double, 1> delta("delta", n3);
  rt::Array<double, 1> minus_delta("minus_delta", n3);
  for (int i = 1; i <= natom; ++i)
    for (int k = 1; k <= 3; ++k) {
      const int ik = 3 * (i - 1) + k;
      delta(ik) = (st2.x(k, i) - st1.x(k, i)) * st1.sqtmass(ik);
      minus_delta(ik) = -delta(ik);
    }
  set_mode_results(st1, n3, first_vibration(st1), delta);
  set_mode_results(st2, n3, first_vibration(st2), minus_delta);

  kvx::kvx_ord(n3, st1.freq, st2.freq, st1.s, st1.irrep, st2.irrep, st1.order, st2.order, st1.nrep, st1.ir_name,
               st1.pairing, rigid_modes(st1, st2));
}

}  // namespace file_class

namespace kvx {

namespace {

// An element of c^T c that stands off the identity: its deviation (the
// element less 1 on the diagonal), row and column.
struct Deviation {
  double value = 0.0;
  int row = 0, column = 0;

  // Keeps the larger deviation; the first one that is not a number stays.
  void take(double deviation, int i, int j) {
    if (std::isnan(value) || (!std::isnan(deviation) && std::fabs(deviation) <= std::fabs(value))) return;
    value = deviation;
    row = i;
    column = j;
  }

  std::string text(int n, double tolerance) const {
    static const rt::Format shown("(es12.4)");
    const auto number = [](double v) { return std::string(rt::trim(rt::adjustl(rt::format_to_string(shown, v)))); };
    const std::string where = row == column ? "the squared length of mode " + std::to_string(row) + " less 1"
                                            : "the overlap of modes " + std::to_string(row) + " and " +
                                                  std::to_string(column);
    return "Largest deviation of c^T c from the identity: " + number(value) + " at row " + std::to_string(row) +
           ", column " + std::to_string(column) + " (" + where + "); rounding leaves at most " + number(tolerance) +
           " (" + std::to_string(test_fc_rounding_factor) + " n eps, n = " + std::to_string(n) + ").";
  }
};

}  // namespace

double test_fc_tolerance(int n) {
  return test_fc_rounding_factor * static_cast<double>(n) * std::numeric_limits<double>::epsilon();
}

void test_fc(int n, lib::ConstArrayRef<double, 2> c) {
  static const rt::Format diagonal_line("(a8,' (',i4,',',i4,' ) = ',e18.6)");
  lib::require_size(c, n, n);
  if (n < 1) return;
  // The kernel reads columns with unit stride; any other view is copied.
  rt::Array<double, 2> copy("c");
  const double* first = &c.unchecked(c.lbound(1), c.lbound(2));
  std::ptrdiff_t ld = c.stride(2);
  if (c.stride(1) != 1 || ld < n) {
    copy.allocate(n, n);
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) copy.unchecked(i, j) = c.unchecked(c.lbound(1) + i - 1, c.lbound(2) + j - 1);
    first = copy.data();
    ld = n;
  }
  const double tolerance = test_fc_tolerance(n);
  // c^T c a strip of columns at a time, rows 1..j of column j: the element
  // (j, i) below the diagonal is the same sum as (i, j), so every element is
  // tested through its upper-triangle twin.
  constexpr int strip = 256;
  const rt::Buffer<double> p = rt::zeroed_buffer<double>(static_cast<std::size_t>(n) * strip);
  bool failed = false;
  // The largest deviation from the identity among the failing elements (the
  // first that is not a number, where there is one) and where it stands.
  Deviation worst;
  for (int j0 = 1; j0 <= n; j0 += strip) {
    const int width = std::min(strip, n - j0 + 1);
    const int rows = j0 + width - 1;
    lib::product_tn(rows, width, n, first, ld, first + (j0 - 1) * ld, ld, p.get(), rows);
    for (int j = j0; j < j0 + width; ++j)
      for (int i = 1; i <= j; ++i) {
        const double v = p[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - j0) * rows];
        // Written as "not within" so that a NaN fails too.
        if (i == j) {
          if (!(std::fabs(v - 1.0) <= tolerance)) {
            rt::write(rt::stdout_unit, diagonal_line, "c * c ", i, i, v);
            failed = true;
            worst.take(v - 1.0, i, j);
          }
        } else if (!(std::fabs(v) <= tolerance)) {
          failed = true;
          worst.take(v, i, j);
        }
      }
  }
  if (failed) rt::stop(" Test fc: fc matrix is not orthogonal! " + worst.text(n, tolerance) + " Stop!", rt::exit_data_error);
}

}  // namespace kvx

#include "kvx/duschinsky.hpp"

#include <cmath>
#include <string>

#include "geometry/constants.hpp"
#include "kvx/kvx_ord.hpp"
#include "rt/format.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"

namespace file_class {

namespace {

// Modes 1 to 6 are the translations and rotations; the vibrations follow.
constexpr int first_vibration = 7;

// Zero-point lengths of one state. The length of a vibration is taken from
// |freq|, as d0 is: an imaginary mode (negative frequency) still has a
// finite length, which the internal-coordinate projection reads.
void set_zero_point_lengths(states& st, int state_number, int n3, bool warn_zero_frequency) {
  st.zptlen.fill(zptlen_placeholder);
  static const rt::Format zero_frequency_warning(
      "(' Warning! Mode',i6,' of state',i2,' has a zero frequency;',"
      "' its zero-point length is left at 10.0')");
  for (int i = first_vibration; i <= n3; ++i) {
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
  // Range checks once, for the loops below.
  (void)a(n, n);
  (void)b(n, n);
  (void)s(n, n);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) {
      double sum = 0.0;
      for (int k = 1; k <= n; ++k) sum += a.unchecked(k, i) * b.unchecked(k, j);
      s.unchecked(i, j) = sum;
    }
}

// The per-mode results of one state from its modes cm and the mass-weighted
// displacement delta of the other state's minimum from this one's.
void set_mode_results(states& st, int n3, const rt::Array<double, 1>& delta) {
  if (n3 > 0) (void)st.cm(n3, n3);
  for (int i = 1; i <= n3; ++i) {
    double sum = 0.0;
    for (int k = 1; k <= n3; ++k) sum += st.cm.unchecked(k, i) * delta(k);
    st.d(i) = sum;
  }
  st.lamt = 0.0;
  st.freqt = 0.0;
  for (int i = 1; i <= n3; ++i) {
    const double f = st.freq(i);
    st.d0(i) = st.d(i) * std::sqrt(std::fabs(f));
    st.hr(i) = 0.5 * (st.d0(i) * st.d0(i));
    st.lam(i) = st.hr(i) * f;
    st.lamt += st.lam(i);
    if (i >= first_vibration) st.freqt += std::fabs(f);
    st.d_sign_cart(i) = st.d(i) < 0.0 ? -1.0 : 1.0;
  }
}

}  // namespace

void get_kvx(rt::Array<states, 1>& this_, bool warn_zero_frequency) {
  states& st1 = this_(1);
  states& st2 = this_(2);
  const int n3 = st1.n3;
  const int natom = st1.natom;

  set_zero_point_lengths(st1, 1, n3, warn_zero_frequency);
  set_zero_point_lengths(st2, 2, n3, warn_zero_frequency);

  kvx::test_fc(n3, st1.cm);
  kvx::test_fc(n3, st2.cm);

  transpose_product(n3, st1.cm, st2.cm, st1.s);
  transpose_product(n3, st2.cm, st1.cm, st2.s);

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
  set_mode_results(st1, n3, delta);
  set_mode_results(st2, n3, minus_delta);

  kvx::kvx_ord(n3, st1.freq, st2.freq, st1.s, st1.irrep, st2.irrep, st1.order, st2.order, st1.nrep, st1.ir_name,
               st1.pairing);
}

}  // namespace file_class

namespace kvx {

void test_fc(int n, lib::ConstArrayRef<double, 2> c) {
  static const rt::Format diagonal_line("(a8,' (',i4,',',i4,' ) = ',e18.6)");
  lib::require_size(c, n, n);
  const rt::index_t r0 = c.lbound(1), c0 = c.lbound(2);
  bool failed = false;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      double p = 0.0;
      for (int k = 1; k <= n; ++k) p += c.unchecked(r0 + k - 1, c0 + i - 1) * c.unchecked(r0 + k - 1, c0 + j - 1);
      // Written as "not within" so that a NaN fails too.
      if (i == j) {
        if (!(std::fabs(p - 1.0) <= test_fc_tolerance)) {
          rt::write(rt::stdout_unit, diagonal_line, "c * c ", i, i, p);
          failed = true;
        }
      } else if (!(std::fabs(p) <= test_fc_tolerance)) {
        failed = true;
      }
    }
  if (failed) rt::stop(" Test fc: fc matrix is not orthogonal! Stop!", rt::exit_data_error);
}

}  // namespace kvx

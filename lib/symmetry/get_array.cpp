#include "symmetry/get_array.hpp"

#include <cmath>
#include <functional>
#include <string>

#include "math/small_matrix.hpp"
#include "rt/format.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "symmetry/counted_view.hpp"

namespace lib {

using symmetry_views::counted_view;

namespace {

// The summary and the stop when the deviation is too large. The caller's
// array has not been touched yet.
void stop_if_too_far(double dx, double tol) {
  if (!(dx > tol)) return;
  static const rt::Format tol_line("(2x,'tol = ',f15.7)");
  static const rt::Format dx_line("(2x,'dx  = ',f15.7)");
  static const rt::Format stop_line("(2x,'dx > tol, fs is not the same as f0, stop!')");
  rt::write(rt::stdout_unit, tol_line, tol);
  rt::write(rt::stdout_unit, dx_line, dx);
  rt::write(rt::stdout_unit, stop_line);
  rt::error_exit(rt::exit_data_error);
}

// The elements of an array that differ from their symmetry images by more
// than the tolerance: how many, and the one that differs most.
struct Deviations {
  long count = 0;
  double largest = 0.0;
  std::string where;  // "row 13, column 13", "atom 2, z"
  double value = 0.0, image = 0.0;

  void add(double deviation, double element, double image_value, const std::function<std::string()>& place) {
    ++count;
    if (!(deviation > largest)) return;
    largest = deviation;
    where = place();
    value = element;
    image = image_value;
  }
};

std::string number(double v) {
  static const rt::Format field("(f15.7)");
  return std::string(rt::trim(rt::adjustl(rt::format_to_string(field, v))));
}

// One line on standard output, when any element of array (of total) differs
// from its image by more than tol: how many, the largest deviation with its
// place and values, and, when the array is kept (the root-mean-square
// deviation within tol), that they take their images' values.
void report_deviations(const Deviations& d, const char* array, long total, const char* elements, double tol,
                       bool kept) {
  if (d.count == 0) return;
  const bool one = d.count == 1;
  rt::write_line(rt::stdout_unit,
                 "  Symmetrising " + std::string(array) + ": " + std::to_string(d.count) + " of its " +
                     std::to_string(total) + " " + elements +
                     (one ? " differs from its symmetry image" : " differ from their symmetry images") +
                     " by more than tol = " + number(tol) + ", the most " + number(d.largest) + " at " + d.where +
                     " (" + number(d.value) + ", its image " + number(d.image) + ")" +
                     (kept ? (one ? "; it takes its image's value." : "; they take their images' values.") : "."));
}

const char* const axis_name[3] = {"x", "y", "z"};

// The stop, or vs copied over v0, by the root-mean-square deviation dx.
void store_if_close(int na, const rt::Array<double, 2>& vs, const rt::View<double, 2>& v0, double dx, double tol) {
  stop_if_too_far(dx, tol);
  for (int ia = 1; ia <= na; ++ia)
    for (int ix = 1; ix <= 3; ++ix) v0(ix, ia) = vs(ix, ia);
}

}  // namespace

void get_array3(int na, ConstArrayRef<int, 3> id3_arg, ArrayRef<double, 2> v0_arg, double tol, int& info) {
  info = 0;
  if (na < 1) return;
  const auto id3 = counted_view(id3_arg, {3, 3, na});
  const auto v0 = counted_view(v0_arg, {3, na});

  rt::Array<double, 2> vs("vs", 3, na);
  double dx = 0.0;
  Deviations far;
  for (int ia = 1; ia <= na; ++ia) {
    for (int ix = 1; ix <= 3; ++ix) {
      const int ja = id3(1, ix, ia);
      const int jx = id3(2, ix, ia);
      const int sg = id3(3, ix, ia);
      vs(ix, ia) = sg * v0(jx, ja);
      const double s = std::abs(v0(ix, ia) - vs(ix, ia));
      if (s > tol)
        far.add(s, v0(ix, ia), vs(ix, ia), [&] { return "atom " + std::to_string(ia) + ", " + axis_name[ix - 1]; });
      dx = dx + s * s;
    }
  }
  dx = std::sqrt(dx / (3 * na));
  report_deviations(far, "the geometry", 3L * na, "coordinates", tol, !(dx > tol));
  store_if_close(na, vs, v0, dx, tol);
}

void get_array3s(int na, ConstArrayRef<int, 3> id3_arg, ArrayRef<double, 2> v0_arg, double tol, int& info) {
  info = 0;
  if (na < 1) return;
  const auto id3 = counted_view(id3_arg, {3, 3, na});
  const auto v0 = counted_view(v0_arg, {3, na});

  // Which parity the vector follows; representatives do not vote, so a vector
  // whose other atoms are all near zero counts as symmetric.
  bool lsame = true;
  bool ldiff = true;
  for (int ia = 1; ia <= na; ++ia) {
    for (int ix = 1; ix <= 3; ++ix) {
      const int ja = id3(1, ix, ia);
      if (ja == ia) continue;
      const double image = id3(3, ix, ia) * v0(id3(2, ix, ia), ja);
      if (std::abs(v0(ix, ia) - image) > tol) lsame = false;
      if (std::abs(v0(ix, ia) + image) > tol) ldiff = false;
    }
  }
  const int isym = lsame ? 1 : (ldiff ? -1 : 0);
  if (isym == 0) {
    info = -1;
    return;
  }

  rt::Array<double, 2> vs("vs", 3, na);
  double dx = 0.0;
  for (int ia = 1; ia <= na; ++ia) {
    for (int ix = 1; ix <= 3; ++ix) {
      const int ja = id3(1, ix, ia);
      const int jx = id3(2, ix, ia);
      int sg = id3(3, ix, ia);
      if (ja != ia) sg = sg * isym;
      vs(ix, ia) = sg * v0(jx, ja);
      dx = dx + (v0(ix, ia) - vs(ix, ia)) * (v0(ix, ia) - vs(ix, ia));
    }
  }
  store_if_close(na, vs, v0, std::sqrt(dx / (3 * na)), tol);
}

void get_array9(int na, ConstArrayRef<int, 5> id9_arg, ArrayRef<double, 2> f0_arg, double tol, int& info) {
  info = 0;
  if (na < 1) return;
  const int n3 = 3 * na;
  const auto id9 = counted_view(id9_arg, {5, 3, na, 3, na});
  const auto f0 = counted_view(f0_arg, {n3, n3});

  rt::Array<double, 2> fs("fs", n3, n3);
  double dx = 0.0;
  Deviations far;
  for (int ia = 1; ia <= na; ++ia) {
    for (int ix = 1; ix <= 3; ++ix) {
      const int ii = 3 * (ia - 1) + ix;
      for (int ja = 1; ja <= na; ++ja) {
        for (int jx = 1; jx <= 3; ++jx) {
          const int jj = 3 * (ja - 1) + jx;
          const int ka = id9(1, jx, ja, ix, ia);
          const int kx = id9(2, jx, ja, ix, ia);
          const int la = id9(3, jx, ja, ix, ia);
          const int lx = id9(4, jx, ja, ix, ia);
          const int sg = id9(5, jx, ja, ix, ia);
          const int kk = 3 * (ka - 1) + kx;
          const int ll = 3 * (la - 1) + lx;
          fs(jj, ii) = sg * f0(ll, kk);
          const double s = (fs(jj, ii) - f0(jj, ii)) * (fs(jj, ii) - f0(jj, ii));
          dx = dx + s;
          if (std::sqrt(s) > tol)
            far.add(std::sqrt(s), f0(jj, ii), fs(jj, ii),
                    [&] { return "row " + std::to_string(jj) + ", column " + std::to_string(ii); });
        }
      }
    }
  }
  dx = std::sqrt(dx / n3 / n3);
  report_deviations(far, "the Hessian", static_cast<long>(n3) * n3, "elements", tol, !(dx > tol));
  stop_if_too_far(dx, tol);

  for (int j = 1; j <= n3; ++j)
    for (int i = 1; i <= n3; ++i) f0(i, j) = fs(i, j);
  set_sym_matrix(n3, f0);
}

}  // namespace lib

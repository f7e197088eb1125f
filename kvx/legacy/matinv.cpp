#include <cmath>
#include <string>
#include <utility>

#include "kvx/legacy/matrix_kernels.hpp"
#include "math/math.hpp"
#include "rt/stop.hpp"

namespace legacy {

namespace {
constexpr int packing = 4096;  // index(i) = packing * row + column
}

void matinv(ArrayRef<double, 2> a, int n, ArrayRef<double, 2> b, int m, double& determ, int nmax,
            ArrayRef<double, 1> pivot, ArrayRef<int, 1> index) {
  determ = 1.0;
  if (n <= 0) return;
  if (n > matinv_max_order)
    rt::stop("matinv: order " + std::to_string(n) + " is above 4095, the limit of its pivot packing",
             rt::exit_data_error);
  if (n > nmax) rt::detail::index_out_of_range(a.name(), 1, n, 1, nmax);
  lib::require_size(a, n, n);
  lib::require_size(pivot, n);
  lib::require_size(index, n);
  if (m > 0) {
    if (n > nmax) rt::detail::index_out_of_range(b.name(), 1, n, 1, nmax);
    lib::require_size(b, n, m);
  }
  for (int i = 1; i <= n; ++i) {
    pivot.unchecked(i) = 0.0;
    index.unchecked(i) = 0;
  }

  for (int i = 1; i <= n; ++i) {
    // Pivot search over the rows and columns not yet used; among equal
    // magnitudes the last one scanned wins.
    double amax = 0.0;
    int irow = 0, icolum = 0;
    for (int j = 1; j <= n; ++j) {
      if (pivot.unchecked(j) != 0.0) continue;
      for (int k = 1; k <= n; ++k) {
        if (pivot.unchecked(k) != 0.0) continue;
        if (std::abs(a.unchecked(j, k)) >= amax) {
          irow = j;
          icolum = k;
          amax = std::abs(a.unchecked(j, k));
        }
      }
    }
    if (irow == 0) {
      // Only NaN elements remain: no comparison succeeded. The step is taken
      // at the first free position, whose NaN then spreads as it would.
      for (int j = 1; j <= n && irow == 0; ++j)
        if (pivot.unchecked(j) == 0.0) irow = j;
      icolum = irow;
    }
    index.unchecked(i) = packing * irow + icolum;
    const double p = a.unchecked(irow, icolum);
    determ = determ * p;
    if (determ == 0.0) break;
    pivot.unchecked(icolum) = p;
    if (irow != icolum) {
      determ = -determ;
      for (int l = 1; l <= n; ++l) std::swap(a.unchecked(irow, l), a.unchecked(icolum, l));
      for (int l = 1; l <= m; ++l) std::swap(b.unchecked(irow, l), b.unchecked(icolum, l));
    }
    a.unchecked(icolum, icolum) = 1.0;
    for (int l = 1; l <= n; ++l) a.unchecked(icolum, l) = a.unchecked(icolum, l) / p;
    for (int l = 1; l <= m; ++l) b.unchecked(icolum, l) = b.unchecked(icolum, l) / p;
    for (int l1 = 1; l1 <= n; ++l1) {
      if (l1 == icolum) continue;
      const double t = a.unchecked(l1, icolum);
      a.unchecked(l1, icolum) = 0.0;
      for (int l = 1; l <= n; ++l) a.unchecked(l1, l) = a.unchecked(l1, l) - a.unchecked(icolum, l) * t;
      for (int l = 1; l <= m; ++l) b.unchecked(l1, l) = b.unchecked(l1, l) - b.unchecked(icolum, l) * t;
    }
  }

  // Undo the column order that the row exchanges left; steps never reached
  // unpack to (0, 0) and change nothing.
  for (int l = n; l >= 1; --l) {
    const int irow = index.unchecked(l) / packing;
    const int icolum = index.unchecked(l) - packing * irow;
    if (irow != icolum)
      for (int k = 1; k <= n; ++k) std::swap(a.unchecked(k, irow), a.unchecked(k, icolum));
  }
}

void getrtr(ConstArrayRef<double, 2> x, ConstArrayRef<double, 2> y, ArrayRef<double, 2> rot) {
  lib::require_size(x, 3, 3);
  lib::require_size(y, 3, 3);
  math::Mat3 xv, yv;
  for (int i = 1; i <= 3; ++i) {
    xv(i, 1) = x(i, 2) - x(i, 1);
    xv(i, 2) = x(i, 3) - x(i, 1);
    yv(i, 1) = y(i, 2) - y(i, 1);
    yv(i, 2) = y(i, 3) - y(i, 1);
  }
  const auto third_column = [](math::Mat3& v) {
    const math::Vec3 w = math::v3_cross({v(1, 1), v(2, 1), v(3, 1)}, {v(1, 2), v(2, 2), v(3, 2)});
    for (int i = 1; i <= 3; ++i) v(i, 3) = w[static_cast<std::size_t>(i - 1)];
  };
  third_column(xv);
  third_column(yv);
  double wk[3];
  int iwk[3];
  double det = 0.0;
  const auto view3 = [](double* p, const char* name) { return rt::matrix_view(p, 3, 3, 3, name); };
  const rt::View<double, 1> pivot(wk, {rt::Bounds{1, 3}}, {1}, "wk");
  const rt::View<int, 1> index(iwk, {rt::Bounds{1, 3}}, {1}, "iwk");
  // No right-hand sides: the pivot work vector stands in for b, as it may.
  matinv(view3(xv.data(), "xv"), 3, rt::matrix_view(wk, 3, 1, 3, "wk"), 0, det, 3, pivot, index);
  mmult(3, 3, rot, view3(yv.data(), "yv"), view3(xv.data(), "xv"));
}

}  // namespace legacy

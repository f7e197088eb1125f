#include "geometry/rigid_projection.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/mass_weighting.hpp"
#include "geometry/projection.hpp"
#include "math/lapack.hpp"
#include "rt/list_output.hpp"
#include "rt/units.hpp"

namespace lib::detail {

rt::Array<double, 2> centred_copy(int n, ConstArrayRef<double, 2> x, ConstArrayRef<double, 1> mass) {
  require_size(x, 3, n);
  rt::Array<double, 2> xc("centred geometry", 3, n);
  for (int i = 1; i <= n; ++i)
    for (int c = 1; c <= 3; ++c) xc(c, i) = x.unchecked(x.lbound(1) + c - 1, x.lbound(2) + i - 1);
  int status = 0;
  com(n, mass, xc, status);
  return xc;
}

bool orthogonalise_rigid_vectors(int n3, rt::Array<double, 2>& v, bool report_dependent) {
  double* const base = v.data();
  bool rotation_dropped = false;
  for (int i = 2; i <= 6; ++i) {
    double* vi = base + static_cast<rt::index_t>(i - 1) * n3;
    for (int j = 1; j < i; ++j) {
      const double* vj = base + static_cast<rt::index_t>(j - 1) * n3;
      const double d = lapack::ddot(n3, vj, 1, vi, 1);
      for (int k = 0; k < n3; ++k) vi[k] = vi[k] - d * vj[k];
    }
    const double r = lapack::ddot(n3, vi, 1, vi, 1);
    if (r > null_rigid_vector) {
      lapack::dscal(n3, 1.0 / std::sqrt(r), vi, 1);
    } else {
      // A linear molecule has one rotation fewer: the vector carries nothing
      // but rounding and must not enter the projector.
      for (int k = 0; k < n3; ++k) vi[k] = 0.0;
      if (i >= 4) rotation_dropped = true;
      if (report_dependent) {
        rt::write_list(rt::stdout_unit, "Dependent rotation vector no.", i - 3);
        rt::write_list(rt::stdout_unit, "found in ECKART; assuming linear geometry");
      }
    }
  }
  return rotation_dropped;
}

void drop_rotation_about_axis(int n3, double* v, const math::Vec3& a) {
  double* const rotation[3] = {v + 3 * static_cast<rt::index_t>(n3), v + 4 * static_cast<rt::index_t>(n3),
                               v + 5 * static_cast<rt::index_t>(n3)};
  int nearest = 0;
  for (int k = 1; k < 3; ++k)
    if (std::fabs(a[k]) > std::fabs(a[nearest])) nearest = k;
  for (int i = 0; i < n3; ++i) {
    const double about_axis = a[0] * rotation[0][i] + a[1] * rotation[1][i] + a[2] * rotation[2][i];
    for (int k = 0; k < 3; ++k)
      rotation[k][i] = k == nearest ? 0.0 : rotation[k][i] - a[k] * about_axis;
  }
}

void project_rigid_motions(int n3, const rt::View<double, 2>& v, ArrayRef<double, 2> hess) {
  require_size(hess, n3, n3);
  const rt::index_t r0 = hess.lbound(1) - 1, c0 = hess.lbound(2) - 1;
  const std::size_t n = static_cast<std::size_t>(n3);
  const auto at = [&](std::size_t i, std::size_t j) -> double& {
    return hess.unchecked(r0 + static_cast<rt::index_t>(i) + 1, c0 + static_cast<rt::index_t>(j) + 1);
  };
  // V by columns, and W = H V: W(i, m) sums H(i, k) V(k, m) over rising k,
  // column k of H at a time.
  std::vector<double> vm(6 * n), w(6 * n, 0.0), y(6 * n);
  for (std::size_t m = 0; m < 6; ++m)
    for (std::size_t i = 0; i < n; ++i)
      vm[i + m * n] = v.unchecked(v.lbound(1) + static_cast<rt::index_t>(i), v.lbound(2) + static_cast<rt::index_t>(m));
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t m = 0; m < 6; ++m) {
      const double vk = vm[k + m * n];
      double* wm = w.data() + m * n;
      for (std::size_t i = 0; i < n; ++i) wm[i] = wm[i] + at(i, k) * vk;
    }
  // K = V^T W = V^T H V, and Y = W - V K / 2, so that
  // (I - V V^T) H (I - V V^T) = H - V W^T - W V^T + V K V^T = H - V Y^T - Y V^T.
  double kk[6][6];
  for (std::size_t m = 0; m < 6; ++m)
    for (std::size_t l = 0; l < 6; ++l) {
      double sum = 0.0;
      for (std::size_t i = 0; i < n; ++i) sum = sum + vm[i + m * n] * w[i + l * n];
      kk[m][l] = sum;
    }
  for (std::size_t m = 0; m < 6; ++m)
    for (std::size_t i = 0; i < n; ++i) {
      double vk = 0.0;
      for (std::size_t l = 0; l < 6; ++l) vk = vk + vm[i + l * n] * kk[l][m];
      y[i + m * n] = w[i + m * n] - 0.5 * vk;
    }
  // The lower triangle, column by column; then its mirror, so that the
  // result is exactly symmetric.
  for (std::size_t j = 0; j < n; ++j) {
    double vj[6], yj[6];
    for (std::size_t m = 0; m < 6; ++m) {
      vj[m] = vm[j + m * n];
      yj[m] = y[j + m * n];
    }
    for (std::size_t i = j; i < n; ++i) {
      double update = 0.0;
      for (std::size_t m = 0; m < 6; ++m) update = update + (vm[i + m * n] * yj[m] + y[i + m * n] * vj[m]);
      at(i, j) = at(i, j) - update;
    }
  }
  constexpr std::size_t tile = 64;
  for (std::size_t jj = 0; jj < n; jj += tile)
    for (std::size_t ii = jj; ii < n; ii += tile)
      for (std::size_t j = jj; j < std::min(jj + tile, n); ++j)
        for (std::size_t i = std::max(ii, j + 1); i < std::min(ii + tile, n); ++i) at(j, i) = at(i, j);
}

void apply_rigid_projection(int n3, const rt::Array<double, 2>& v, ArrayRef<double, 2> hess) {
  require_size(hess, n3, n3);
  const rt::index_t r0 = hess.lbound(1) - 1, c0 = hess.lbound(2) - 1;
  // BLAS wants contiguous storage with leading dimension n3; the caller's
  // matrix may be a block of a larger one.
  rt::Array<double, 2> h("projected Hessian input", n3, n3);
  for (int j = 1; j <= n3; ++j)
    for (int i = 1; i <= n3; ++i) h.unchecked(i, j) = hess.unchecked(r0 + i, c0 + j);

  rt::Array<double, 2> hp("projected Hessian", n3, n3);
  rt::Array<double, 2> w1("V V^T", n3, n3);
  rt::Array<double, 2> w2("V V^T H", n3, n3);
  // (I - Q) H (I - Q) = H + Q H Q - Q H - H Q with Q = V V^T.
  lapack::dcopy(n3 * n3, h.data(), 1, hp.data(), 1);
  lapack::dgemm('N', 'T', n3, n3, 6, 1.0, v.data(), n3, v.data(), n3, 0.0, w1.data(), n3);
  lapack::dgemm('N', 'N', n3, n3, n3, 1.0, w1.data(), n3, h.data(), n3, 0.0, w2.data(), n3);
  lapack::dgemm('N', 'N', n3, n3, n3, 1.0, w2.data(), n3, w1.data(), n3, 1.0, hp.data(), n3);
  lapack::dgemm('N', 'N', n3, n3, n3, -1.0, w1.data(), n3, h.data(), n3, 1.0, hp.data(), n3);
  lapack::dgemm('N', 'N', n3, n3, n3, -1.0, h.data(), n3, w1.data(), n3, 1.0, hp.data(), n3);

  for (int j = 1; j <= n3; ++j)
    for (int i = 1; i <= n3; ++i) hess.unchecked(r0 + i, c0 + j) = hp.unchecked(i, j);
}

}  // namespace lib::detail

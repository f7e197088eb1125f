/*
 * Applies a Hessian to the three rigid turns of a geometry and measures how far the result is from
 * the antisymmetric pattern it should have. The turns go into r, a single pass over fc yields both
 * the products h and the sum of squares, and each atom's 3 x 3 block of h then adds to the misfit.
 * Early returns leave worst_atom at 0.
 */
#include "geometry/hessian_fit.hpp"

#include <cmath>
#include <vector>

namespace lib {

HessianFit hessian_fit(int n, ConstArrayRef<double, 2> x, ConstArrayRef<double, 2> fc) {
  HessianFit fit;
  if (n < 2) return fit;
  const int n3 = 3 * n;
  require_size(x, 3, n);
  require_size(fc, n3, n3);
  const auto xa = [&](int k, int i) { return x.unchecked(x.lbound(1) + k, x.lbound(2) + i); };
  // The turns about the centroid: r_k(atom i) = e_k x (x_i - c).
  double c[3] = {0.0, 0.0, 0.0};
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) c[k] += xa(k, i);
  for (double& ck : c) ck /= n;
  // Both hold three vectors of length n3 end to end, so turn k, atom i, axis l sits at k * n3 + 3
  // * i + l.
  std::vector<double> r(3 * static_cast<std::size_t>(n3)), h(3 * static_cast<std::size_t>(n3), 0.0);
  double turn = 0.0;
  for (int i = 0; i < n; ++i) {
    const double d[3] = {xa(0, i) - c[0], xa(1, i) - c[1], xa(2, i) - c[2]};
    double* rx = &r[3 * i];
    double* ry = &r[n3 + 3 * i];
    double* rz = &r[2 * n3 + 3 * i];
    rx[0] = 0.0, rx[1] = -d[2], rx[2] = d[1];
    ry[0] = d[2], ry[1] = 0.0, ry[2] = -d[0];
    rz[0] = -d[1], rz[1] = d[0], rz[2] = 0.0;
    // Each component of d appears in two of the three turns, hence the factor 2 in their summed
    // squared lengths.
    turn += 2.0 * (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  }
  // h_k = fc r_k, column by column, with the squares of fc on the way.
  double squares = 0.0;
  for (int j = 0; j < n3; ++j) {
    const double* column = &fc.unchecked(fc.lbound(1), fc.lbound(2) + j);
    const rt::index_t step = fc.stride(1);
    const double a = r[j], b = r[n3 + j], e = r[2 * n3 + j];
    double* hx = h.data();
    double* hy = h.data() + n3;
    double* hz = h.data() + 2 * n3;
    for (int i = 0; i < n3; ++i) {
      const double v = column[i * step];
      squares += v * v;
      hx[i] += v * a;
      hy[i] += v * b;
      hz[i] += v * e;
    }
  }
  // Written as negated tests so that NaN returns here too, along with a zero Hessian or coincident
  // atoms, which would make scale zero.
  if (!(squares > 0.0) || !(turn > 0.0)) return fit;
  double asymmetry = 0.0, worst = -1.0;
  for (int i = 0; i < n; ++i) {
    // m(k, l) = h_k(atom i, axis l).
    const auto m = [&](int k, int l) { return h[static_cast<std::size_t>(k) * n3 + 3 * i + l]; };
    // s is the squared norm of the block's symmetric part: off-diagonal elements 3 and 1 average
    // to 2 and add 2 * 2 * 2 = 8, while 3 and -3 add nothing.
    double s = 0.0;
    for (int k = 0; k < 3; ++k) {
      s += m(k, k) * m(k, k);
      for (int l = k + 1; l < 3; ++l) {
        const double sym = 0.5 * (m(k, l) + m(l, k));
        s += 2.0 * sym * sym;
      }
    }
    asymmetry += s;
    // The strict comparison keeps the lowest-numbered atom on a tie.
    if (s > worst) worst = s, fit.worst_atom = i + 1;
  }
  const double scale = std::sqrt(turn) * std::sqrt(squares / n3);
  fit.misfit = std::sqrt(asymmetry) / scale;
  return fit;
}

}  // namespace lib

/*
 * Carries a Cartesian Hessian into internal coordinates and reports the spectrum of G times it.
 * Two generalised inverses, of B B^T and of B^T B, give the matrices that take the Hessian across;
 * the square root of G then makes the product symmetric, so that one symmetric diagonalisation
 * serves for all of these steps. The results go only to the report unit, and the matrices passed
 * in are read only.
 */
#include "kvx/internal/get_dush_int.hpp"

#include <cmath>
#include <span>
#include <string>

#include "kvx/internal/int_coord_matrices.hpp"
#include "kvx/internal/int_gmatrix.hpp"
#include "math/diag_symm.hpp"
#include "rt/units.hpp"

namespace kvx {

namespace {

// V diag(f(e)) V^T for the symmetric n x n matrix s with eigenvalues e and
// eigenvectors V.
template <class F>
rt::Array<double, 2> spectral_function(int n, const rt::Array<double, 2>& s, F&& f) {
  rt::Array<double, 1> e("eigenvalues", n);
  rt::Array<double, 2> v = work_matrix("eigenvectors", n, n);
  int info = 0;
  lib::diag_symm(n, s, e, v, info);
  rt::Array<double, 2> w = work_matrix("scaled eigenvectors", n, n);
  // Scaling column k of V by f(e(k)) forms V diag(f(e)) without a diagonal matrix; the product
  // with V^T below completes it.
  for (int k = 1; k <= n; ++k) {
    const double fk = f(e(k));
    for (int i = 1; i <= n; ++i) w(i, k) = v(i, k) * fk;
  }
  rt::Array<double, 2> result = work_matrix("spectral function", n, n);
  multiply_transposed_right(n, n, n, w, v, result);
  return result;
}

// The generalised inverse over the eigenvalues of magnitude above cut.
rt::Array<double, 2> generalised_inverse(int n, const rt::Array<double, 2>& s, double cut) {
  // The cut keeps near-null directions from dominating: with cut = 1e-6 an eigenvalue 4 becomes
  // 0.25, while 1e-9 becomes 0 instead of 1e9. One equal to the cut is dropped too.
  return spectral_function(n, s, [cut](double x) { return std::fabs(x) > cut ? 1.0 / x : 0.0; });
}

}  // namespace

void get_dush_int(int n3, int n, const rt::Array<double, 2>& b, const rt::Array<double, 2>& g,
                  const rt::Array<double, 2>& hx, double gcut, int fout) {
  rt::Array<double, 2> bbt = work_matrix("B B^T", n, n), btb = work_matrix("B^T B", n3, n3);
  multiply_transposed_right(n, n, n3, b, b, bbt);
  multiply_transposed_left(n3, n3, n, b, b, btb);
  // B B^T and B^T B share their nonzero eigenvalues, so one gcut drops the same directions from
  // both, up to rounding at the cut. Redundant coordinates make the first singular, rigid motions
  // the second.
  const rt::Array<double, 2> bbt_inverse = generalised_inverse(n, bbt, gcut);
  const rt::Array<double, 2> btb_inverse = generalised_inverse(n3, btb, gcut);

  rt::Array<double, 2> r = work_matrix("R", n3, n), l = work_matrix("L", n, n3), p = work_matrix("P", n3, n3);
  multiply_transposed_left(n3, n, n, b, bbt_inverse, r);
  multiply(n, n3, n3, b, btb_inverse, l);
  // In the eigenvectors of B^T B, P has 1 for each kept eigenvalue and 0 for each dropped one.
  multiply(n3, n3, n3, btb_inverse, btb, p);

  // P on both sides removes the Hessian's parts along motions that change no internal coordinate.
  rt::Array<double, 2> w = work_matrix("P H", n3, n3), h1 = work_matrix("P H P", n3, n3);
  multiply(n3, n3, n3, p, hx, w);
  multiply(n3, n3, n3, w, p, h1);
  rt::Array<double, 2> lh = work_matrix("L H1", n, n3), hs = work_matrix("Hs", n, n);
  multiply(n, n3, n3, l, h1, lh);
  multiply(n, n, n3, lh, r, hs);

  // G Hs has the eigenvalues of G^(1/2) Hs G^(1/2), which is symmetric.
  const rt::Array<double, 2> root = spectral_function(n, g, [](double x) { return x > 0.0 ? std::sqrt(x) : 0.0; });
  rt::Array<double, 2> t = work_matrix("G^(1/2) Hs", n, n), m = work_matrix("G^(1/2) Hs G^(1/2)", n, n);
  // Redundant coordinates give G eigenvalues that rounding can put just below zero; root holds 0
  // for these, where a plain square root would give NaN.
  multiply(n, n, n, root, hs, t);
  multiply(n, n, n, t, root, m);
  rt::Array<double, 1> e("eigenvalues of G Hs", n);
  rt::Array<double, 2> v = work_matrix("eigenvectors of G Hs", n, n);
  int info = 0;
  lib::diag_symm(n, m, e, v, info);

  int count = 0;
  // The magnitude is compared so that a negative eigenvalue, an imaginary frequency, still counts
  // as a vibration.
  for (int i = 1; i <= n; ++i) count += std::fabs(e(i)) > gcut;

  rt::write_line(fout, "Debug: internal coordinates");
  write_g_block(fout, gcut, n3, count, std::span<const double>(e.data(), static_cast<std::size_t>(n)));
  // A linear molecule has one vibration more than a bent one: three atoms (n3 = 9) pass with a
  // count of 3 or 4, whatever their shape.
  if (count != n3 - 6 && count != n3 - 5) {
    rt::write_line(fout, "  Error! nv is incorrect");
    rt::write_line(fout, "  Try to set set_cart = t");
    rt::write_line(fout, "Stop!");
  }
}

}  // namespace kvx

// Eigenvalues and eigenvectors of a general real matrix, in complex
// arithmetic through LAPACK's balancing, Hessenberg, Schur and triangular
// eigenvector steps.
#include <cctype>
#include <new>
#include <vector>

#include "math/lapack.hpp"
#include "math/math.hpp"
#include "rt/stop.hpp"

namespace math {

// Fills e with the eigenvalues, ordered by their real parts, and the columns of vr and vl with
// matching vectors. Both vr and vl are written whatever side is asked; only the requested side
// holds eigenvectors.
void diag_dnosy(int n, char job, ConstArrayRef<double, 2> t, ArrayRef<complex, 1> e,
                ArrayRef<complex, 2> vr, ArrayRef<complex, 2> vl, int& info) {
  // LAPACK answers an illegal argument by ending the whole program with
  // status 0; a bad side selector or an empty matrix is caught here instead.
  const char side = static_cast<char>(std::toupper(static_cast<unsigned char>(job)));
  if (side != 'R' && side != 'L' && side != 'B') {
    info = -2;
    return;
  }
  // Set before the size test, so an empty matrix returns as a success with the outputs untouched.
  info = 0;
  if (n < 1) return;
  lib::require_size(t, n, n);
  lib::require_size(e, n);
  lib::require_size(vr, n, n);
  lib::require_size(vl, n, n);

  // Kept as size_t so that nn * nn and i + j * nn are not formed in int.
  const std::size_t nn = static_cast<std::size_t>(n);
  const int lwork = 16 * n;
  std::vector<complex> a, h, tau, work, w, r, l;
  std::vector<double> scale, workr;
  std::vector<int> select;
  try {
    a.resize(nn * nn);
    h.resize(nn * nn);
    r.resize(nn * nn);
    l.resize(nn * nn);
    tau.resize(nn);
    w.resize(nn);
    work.resize(static_cast<std::size_t>(lwork));
    scale.resize(nn);
    workr.resize(static_cast<std::size_t>(lwork));
    select.assign(nn, 1);
  } catch (const std::bad_alloc&) {
    rt::runtime_error("Allocation would exceed memory limit");
  }

  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) a[i + j * nn] = complex(t.unchecked(t.lbound(1) + i, t.lbound(2) + j), 0.0);

  int ilo = 0, ihi = 0, m = 0;
  // No status is examined between the steps; the caller sees the last one.
  lapack::zgebal('B', n, a.data(), n, ilo, ihi, scale.data(), info);
  lapack::zgehrd(n, ilo, ihi, a.data(), n, tau.data(), work.data(), lwork, info);
  // zgehrd leaves the Hessenberg matrix and the reflectors packed together in a. The Schur step
  // consumes one copy as h, while zunghr expands the other into the unitary matrix in r.
  h = a;
  r = a;
  lapack::zunghr(n, 1, n, r.data(), n, tau.data(), work.data(), lwork, info);
  lapack::zhseqr('S', 'V', n, ilo, ihi, h.data(), n, w.data(), r.data(), n, work.data(), lwork, info);
  // With the back-transform option, ztrevc multiplies by the Schur vectors it finds in l and r and
  // overwrites them, so each side needs its own copy beforehand.
  l = r;
  lapack::ztrevc(side, 'B', select.data(), n, h.data(), n, l.data(), n, r.data(), n, n, m,
                 work.data(), workr.data(), info);
  // Undoes the balancing, with the ilo, ihi and scale that zgebal returned.
  lapack::zgebak('B', 'R', n, ilo, ihi, scale.data(), m, r.data(), n, info);
  lapack::zgebak('B', 'L', n, ilo, ihi, scale.data(), m, l.data(), n, info);

  rt::Array<double, 1> re("re", n);
  rt::Array<int, 1> indx("indx", n);
  rt::Array<complex, 1> ev("e", n);
  for (int i = 1; i <= n; ++i) {
    ev(i) = w[i - 1];
    // The sort key is the real part alone; imaginary parts do not affect the order.
    re(i) = w[i - 1].real();
  }
  index_array(n, re, indx, 1);
  sort_array_z(n, ev, indx);

  rt::Array<complex, 2> right("vr", n, n), left("vl", n, n);
  auto right_in = rt::matrix_view(r.data(), n, n, n, "vr");
  auto left_in = rt::matrix_view(l.data(), n, n, n, "vl");
  for (int i = 1; i <= n; ++i) {
    // Right and left vectors are scaled to unit length separately, so their mutual product is not
    // made 1.
    const rt::Array<complex, 1> x = vn_normalize_z(n, right_in.column(i));
    const rt::Array<complex, 1> y = vn_normalize_z(n, left_in.column(i));
    for (int k = 1; k <= n; ++k) {
      right(k, i) = x(k);
      left(k, i) = y(k);
    }
  }
  // The index that ordered ev is applied to both matrices, which keeps column i paired with
  // eigenvalue i.
  sort_matrix_z(n, right, indx);
  sort_matrix_z(n, left, indx);

  for (int i = 1; i <= n; ++i) e.unchecked(e.lbound(1) + i - 1) = ev(i);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) {
      vr.unchecked(vr.lbound(1) + i - 1, vr.lbound(2) + j - 1) = right(i, j);
      vl.unchecked(vl.lbound(1) + i - 1, vl.lbound(2) + j - 1) = left(i, j);
    }
}

}  // namespace math

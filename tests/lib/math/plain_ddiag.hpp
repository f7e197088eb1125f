// The Householder reduction and the QL iteration written out as plain loops,
// step for step in the published order, without any of the library's
// rearrangement for speed. The tests hold the library's kernels to these
// bit for bit: same operations, same order, same results.
#pragma once

#include <cmath>
#include <cstddef>

namespace plain {

// Column-major access with indices from 1, so with ld = 3 element (2, 3) is p[7]. It owns nothing
// and checks no range.
struct M {
  double* p;
  std::ptrdiff_t ld;
  double& operator()(int i, int j) const { return p[(i - 1) + (j - 1) * ld]; }
};

// Reduces a symmetric matrix to tridiagonal form, reading just the lower triangle of a. On return
// d holds the diagonal, e(2..n) the subdiagonal with e(1) = 0, and z the accumulated orthogonal
// transformation that tql2e takes as its starting vectors.
inline void tred2e(int nm, int n, const double* a_in, double* d_in, double* e_in, double* z_in) {
  const M a{const_cast<double*>(a_in), nm};
  const M z{z_in, nm};
  auto d = [d_in](int i) -> double& { return d_in[i - 1]; };
  auto e = [e_in](int i) -> double& { return e_in[i - 1]; };
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j) z(i, j) = a(i, j);
  if (n != 1) {
    for (int i = n; i >= 2; --i) {
      const int l = i - 1;
      double h = 0.0;
      double scale = 0.0;
      if (l < 2) {
        e(i) = z(i, l);
        d(i) = h;
        continue;
      }
      for (int k = 1; k <= l; ++k) scale = scale + std::fabs(z(i, k));
      // A row that is already zero needs no reflection, and dividing by its scale would give NaN.
      // The h = 0 kept in d(i) tells the accumulation below to skip this row.
      if (scale == 0.0) {
        e(i) = z(i, l);
        d(i) = h;
        continue;
      }
      for (int k = 1; k <= l; ++k) {
        z(i, k) = z(i, k) / scale;
        h = h + z(i, k) * z(i, k);
      }
      double f = z(i, l);
      // Giving g the sign opposite to f makes f - g add magnitudes, so nothing cancels. A row (3,
      // 4) has scale 7, g = -5/7 and e(i) = -5.
      double g = -std::copysign(std::sqrt(h), f);
      e(i) = scale * g;
      h = h - f * g;
      z(i, l) = f - g;
      f = 0.0;
      for (int j = 1; j <= l; ++j) {
        // Column i keeps the reflection vector divided by scale * h, while row i keeps the vector
        // itself; the accumulation multiplies the two.
        z(j, i) = z(i, j) / (scale * h);
        g = 0.0;
        for (int k = 1; k <= j; ++k) g = g + z(j, k) * z(i, k);
        // Past the diagonal the element is taken from its mirror z(k, j), because the upper
        // triangle holds saved vectors.
        for (int k = j + 1; k <= l; ++k) g = g + z(k, j) * z(i, k);
        e(j) = g / h;
        f = f + e(j) * z(i, j);
      }
      const double hh = f / (h + h);
      for (int j = 1; j <= l; ++j) {
        f = z(i, j);
        g = e(j) - hh * f;
        // e(j) must be final before the inner loop, which reads e(k) up to k = j.
        e(j) = g;
        for (int k = 1; k <= j; ++k) z(j, k) = z(j, k) - f * e(k) - g * z(i, k);
      }
      for (int k = 1; k <= l; ++k) z(i, k) = scale * z(i, k);
      d(i) = h;
    }
  }
  d(1) = 0.0;
  e(1) = 0.0;
  for (int i = 1; i <= n; ++i) {
    const int l = i - 1;
    // d(i) still holds h from the reduction here; it is replaced by the diagonal element only
    // after this test.
    if (d(i) != 0.0) {
      for (int j = 1; j <= l; ++j) {
        double g = 0.0;
        for (int k = 1; k <= l; ++k) g = g + z(i, k) * z(k, j);
        for (int k = 1; k <= l; ++k) z(k, j) = z(k, j) - g * z(k, i);
      }
    }
    d(i) = z(i, i);
    z(i, i) = 1.0;
    for (int j = 1; j <= l; ++j) {
      z(i, j) = 0.0;
      z(j, i) = 0.0;
    }
  }
}

// Turns the d, e and z of tred2e into ascending eigenvalues in d and matching eigenvectors in the
// columns of z; e is destroyed. If eigenvalue l does not converge, ierr = l and the return comes
// before the sort, with d(l..n) still shifted by f.
inline void tql2e(int nm, int n, double* d_in, double* e_in, double* z_in, int& ierr,
                  int iteration_limit = 30) {
  const double machep = 2.220446049250313e-16;
  const M z{z_in, nm};
  auto d = [d_in](int i) -> double& { return d_in[i - 1]; };
  auto e = [e_in](int i) -> double& { return e_in[i - 1]; };
  ierr = 0;
  if (n == 1) return;
  // Moves the subdiagonal down so that e(i) couples i and i + 1; the zero in e(n) ends the search
  // for m.
  for (int i = 2; i <= n; ++i) e(i - 1) = e(i);
  e(n) = 0.0;
  double f = 0.0;
  double b = 0.0;
  for (int l = 1; l <= n; ++l) {
    int j = 0;
    double h = machep * (std::fabs(d(l)) + std::fabs(e(l)));
    if (h > b) b = h;
    int m = n;
    for (int mm = l; mm <= n; ++mm)
      if (std::fabs(e(mm)) <= b) {
        m = mm;
        break;
      }
    if (m != l) {
      for (;;) {
        if (j == iteration_limit) {
          ierr = l;
          return;
        }
        ++j;
        double p = (d(l + 1) - d(l)) / (2.0 * e(l));
        double r = std::sqrt(p * p + 1.0);
        // The shift is an eigenvalue of the leading 2 x 2 block: with both diagonals 2 and e(l) =
        // 1, p = 0, r = 1 and h = 1. The sum of shifts in f is added back once d(l) converges.
        h = d(l) - e(l) / (p + std::copysign(r, p));
        for (int i = l; i <= n; ++i) d(i) = d(i) - h;
        f = f + h;
        p = d(m);
        double c = 1.0;
        double s = 0.0;
        for (int i = m - 1; i >= l; --i) {
          const double g = c * e(i);
          h = c * p;
          // Dividing by the larger of the two keeps the ratio at most 1 in size.
          if (std::fabs(p) >= std::fabs(e(i))) {
            c = e(i) / p;
            r = std::sqrt(c * c + 1.0);
            e(i + 1) = s * p * r;
            s = c / r;
            c = 1.0 / r;
          } else {
            c = p / e(i);
            r = std::sqrt(c * c + 1.0);
            e(i + 1) = s * e(i) * r;
            s = 1.0 / r;
            c = c * s;
          }
          p = c * d(i) - s * g;
          d(i + 1) = h + s * (c * g + s * d(i));
          for (int k = 1; k <= n; ++k) {
            h = z(k, i + 1);
            z(k, i + 1) = s * z(k, i) + c * h;
            z(k, i) = c * z(k, i) - s * h;
          }
        }
        e(l) = s * p;
        d(l) = c * p;
        // Written as a negation so that a NaN also leaves the loop.
        if (!(std::fabs(e(l)) > b)) break;
      }
    }
    d(l) = d(l) + f;
  }
  for (int i = 1; i <= n - 1; ++i) {
    int k = i;
    double p = d(i);
    for (int jj = i + 1; jj <= n; ++jj)
      if (d(jj) < p) {
        k = jj;
        p = d(jj);
      }
    if (k != i) {
      d(k) = d(i);
      d(i) = p;
      for (int jj = 1; jj <= n; ++jj) {
        const double t = z(jj, i);
        z(jj, i) = z(jj, k);
        z(jj, k) = t;
      }
    }
  }
}

}  // namespace plain

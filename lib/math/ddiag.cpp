#include "math/ddiag.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

// The reduction is rearranged for the cache, never for the arithmetic: every
// element receives the same operations, on the same operands, in the same
// order as in the published procedure, so the results are bit for bit those
// of the plain loops (the tests hold both kernels to a literal
// transcription). The QL iteration needs no rearrangement: its rotations
// already run down whole columns.

namespace lib {

namespace {

using idx = std::ptrdiff_t;

// Column-major element (i, j), indices from 1.
struct Matrix {
  double* p;
  idx ld;
  double& operator()(idx i, idx j) const { return p[(i - 1) + (j - 1) * ld]; }
  double* column(idx j) const { return p + (j - 1) * ld; }  // element (1, j)
};

// Element i of a vector, from 1.
struct Vector {
  double* p;
  double& operator()(idx i) const { return p[i - 1]; }
};

// While a row is reduced, the published procedure reads the lower triangle
// both along rows and down columns. Here the active block also keeps an exact
// mirror of its lower triangle in its upper triangle (a free area until the
// Householder vectors are stored there), so that every inner loop runs down a
// column. The mirror of an element is always updated with the very operations
// of the element itself.
void reduce_and_accumulate(int nm, int n, const double* a, double* d, double* e, double* z) {
  const Matrix Z{z, nm};
  const idx N = n;

  // Copy the lower triangle, then mirror it into the upper triangle.
  for (idx j = 1; j <= N; ++j) {
    const double* aj = a + (j - 1) * static_cast<idx>(nm);
    double* zj = Z.column(j);
    for (idx i = j; i <= N; ++i) zj[i - 1] = aj[i - 1];
  }
  constexpr idx tile = 32;
  for (idx jj = 1; jj <= N; jj += tile)
    for (idx ii = 1; ii <= jj; ii += tile)
      for (idx j = jj; j < std::min(jj + tile, N + 1); ++j)
        for (idx i = ii; i < std::min({ii + tile, j, N + 1}); ++i) Z(i, j) = Z(j, i);

  const Vector D{d};
  const Vector E{e};
  // While row i is reduced, d(1..i-1) is free (each d(j) is set when row j
  // is reached) and holds the scaled row, as zi(k); e(1..i-1) receives the
  // sums g(j) in place, as in the published procedure.
  const Vector zi{d};

  for (idx i = N; i >= 2; --i) {
    const idx l = i - 1;
    double h = 0.0;
    double scale = 0.0;
    if (l < 2) {
      E(i) = Z(i, l);
      D(i) = h;
      continue;
    }
    // Row i of the lower triangle is column i of the mirror.
    const double* row = Z.column(i);
    for (idx k = 1; k <= l; ++k) scale = scale + std::fabs(row[k - 1]);
    if (scale == 0.0) {
      E(i) = Z(i, l);
      D(i) = h;
      continue;
    }
    for (idx k = 1; k <= l; ++k) {
      zi(k) = row[k - 1] / scale;
      h = h + zi(k) * zi(k);
    }
    double f = zi(l);
    double gg = -std::copysign(std::sqrt(h), f);
    E(i) = scale * gg;
    h = h - f * gg;
    zi(l) = f - gg;
    f = 0.0;

    // g(j) = sum over k = 1..l of A(j,k) zi(k), in rising k for every j: the
    // mirror makes A(j,k) the element (j,k) of column k on both sides of the
    // diagonal.
    double* g = e;
    for (idx j = 0; j < l; ++j) g[j] = 0.0;
    for (idx k = 1; k <= l; ++k) {
      const double t = zi(k);
      const double* ck = Z.column(k);
      for (idx j = 0; j < l; ++j) g[j] = g[j] + ck[j] * t;
    }
    // Column i above the diagonal now takes the Householder vector (it held
    // the mirror of row i, which is in zi).
    double* ci = Z.column(i);
    for (idx j = 1; j <= l; ++j) {
      ci[j - 1] = zi(j) / (scale * h);
      E(j) = E(j) / h;
      f = f + E(j) * zi(j);
    }
    const double hh = f / (h + h);
    for (idx j = 1; j <= l; ++j) E(j) = E(j) - hh * zi(j);
    // Rank-two update of the active block. For row r and column c with r >= c
    // the element is A(r,c) - zi(r) e(c) - e(r) zi(c); its mirror (c,r) gets
    // the same two products subtracted in the same order.
    for (idx c = 1; c <= l; ++c) {
      double* cc = Z.column(c);
      const double zc = zi(c);
      const double ec = E(c);
      for (idx r = 1; r < c; ++r) cc[r - 1] = cc[r - 1] - zc * E(r) - ec * zi(r);
      for (idx r = c; r <= l; ++r) cc[r - 1] = cc[r - 1] - zi(r) * ec - E(r) * zc;
    }
    for (idx k = 1; k <= l; ++k) Z(i, k) = scale * zi(k);
    D(i) = h;
  }
  D(1) = 0.0;
  E(1) = 0.0;

  // Accumulation. The sums over k for different columns j are independent, so
  // four columns are summed side by side, each in rising k, and row i is
  // read once for the four.
  for (idx i = 1; i <= N; ++i) {
    const idx l = i - 1;
    if (D(i) != 0.0) {
      const double* ci = Z.column(i);
      idx j = 1;
      for (; j + 3 <= l; j += 4) {
        double* c0 = Z.column(j);
        double* c1 = Z.column(j + 1);
        double* c2 = Z.column(j + 2);
        double* c3 = Z.column(j + 3);
        double g0 = 0.0, g1 = 0.0, g2 = 0.0, g3 = 0.0;
        for (idx k = 1; k <= l; ++k) {
          const double t = Z(i, k);
          g0 = g0 + t * c0[k - 1];
          g1 = g1 + t * c1[k - 1];
          g2 = g2 + t * c2[k - 1];
          g3 = g3 + t * c3[k - 1];
        }
        for (idx k = 1; k <= l; ++k) {
          const double t = ci[k - 1];
          c0[k - 1] = c0[k - 1] - g0 * t;
          c1[k - 1] = c1[k - 1] - g1 * t;
          c2[k - 1] = c2[k - 1] - g2 * t;
          c3[k - 1] = c3[k - 1] - g3 * t;
        }
      }
      for (; j <= l; ++j) {
        double* cj = Z.column(j);
        double gj = 0.0;
        for (idx k = 1; k <= l; ++k) gj = gj + Z(i, k) * cj[k - 1];
        for (idx k = 1; k <= l; ++k) cj[k - 1] = cj[k - 1] - gj * ci[k - 1];
      }
    }
    D(i) = Z(i, i);
    Z(i, i) = 1.0;
    double* ci = Z.column(i);
    for (idx j = 1; j <= l; ++j) {
      Z(i, j) = 0.0;
      ci[j - 1] = 0.0;
    }
  }
}

}  // namespace

void tred2e(int nm, int n, const double* a, double* d, double* e, double* z) {
  if (n < 1) return;
  reduce_and_accumulate(nm, n, a, d, e, z);
}

void tql2e(int nm, int n, double* d, double* e, double* z, int& ierr) {
  detail::tql2e_limited(nm, n, d, e, z, ierr, max_ql_iterations);
}

void detail::tql2e_limited(int nm, int n, double* d, double* e, double* z, int& ierr,
                           int iteration_limit) {
  ierr = 0;
  if (n <= 1) return;
  const idx N = n;
  const Vector D{d};
  const Vector E{e};

  for (idx i = 2; i <= N; ++i) E(i - 1) = E(i);
  E(N) = 0.0;
  double f = 0.0;
  double b = 0.0;
  const Matrix Z{z, nm};

  for (idx l = 1; l <= N; ++l) {
    int j = 0;
    double h = machep * (std::fabs(D(l)) + std::fabs(E(l)));
    if (h > b) b = h;
    idx m = l;
    while (m < N && !(std::fabs(E(m)) <= b)) ++m;
    if (m != l) {
      for (;;) {
        if (j == iteration_limit) {
          ierr = static_cast<int>(l);
          return;
        }
        ++j;
        double p = (D(l + 1) - D(l)) / (2.0 * E(l));
        double r = std::sqrt(p * p + 1.0);
        h = D(l) - E(l) / (p + std::copysign(r, p));
        for (idx i = l; i <= N; ++i) D(i) = D(i) - h;
        f = f + h;

        p = D(m);
        double c = 1.0;
        double s = 0.0;
        for (idx i = m - 1; i >= l; --i) {
          const double g = c * E(i);
          h = c * p;
          if (std::fabs(p) >= std::fabs(E(i))) {
            c = E(i) / p;
            r = std::sqrt(c * c + 1.0);
            E(i + 1) = s * p * r;
            s = c / r;
            c = 1.0 / r;
          } else {
            c = p / E(i);
            r = std::sqrt(c * c + 1.0);
            E(i + 1) = s * E(i) * r;
            s = 1.0 / r;
            c = c * s;
          }
          p = c * D(i) - s * g;
          D(i + 1) = h + s * (c * g + s * D(i));
          // Columns i and i+1 of z turn by the same rotation.
          double* zi = Z.column(i);
          double* zi1 = Z.column(i + 1);
          for (idx k = 0; k < N; ++k) {
            const double t = zi1[k];
            zi1[k] = s * zi[k] + c * t;
            zi[k] = c * zi[k] - s * t;
          }
        }
        E(l) = s * p;
        D(l) = c * p;
        if (!(std::fabs(E(l)) > b)) break;
      }
    }
    D(l) = D(l) + f;
  }
  // Selection sort; only a strictly smaller value replaces the candidate, so
  // equal eigenvalues keep their order.
  for (idx i = 1; i < N; ++i) {
    idx k = i;
    double p = D(i);
    for (idx jj = i + 1; jj <= N; ++jj) {
      if (D(jj) < p) {
        k = jj;
        p = D(jj);
      }
    }
    if (k != i) {
      D(k) = D(i);
      D(i) = p;
      std::swap_ranges(Z.column(i), Z.column(i) + N, Z.column(k));
    }
  }
}

}  // namespace lib

#include "math/ddiag.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "math/simd.hpp"
#include "rt/array.hpp"
#include "rt/workspace.hpp"

// Both kernels are rearranged for the cache, never for the arithmetic: every
// element receives the same operations, on the same operands, in the same
// order as in the published procedures, so the results are bit for bit those
// of the plain loops (the tests hold both kernels to a literal
// transcription). What changes is when an element is visited:
//
// - The reduction keeps the active matrix by rows (row i of the lower
//   triangle as column i of the array, above the diagonal), so that the row
//   being reduced is contiguous, and visits each element once per row: the
//   rank-two update of one row is applied while the next row's product
//   A zi is summed. The Householder vectors are kept where the accumulation
//   reads them.
// - The accumulation forms the transformation a block of columns at a time,
//   running every Householder step over the block while it stays in the
//   cache; each column receives its steps in the published order.
// - The QL iteration records the rotations of its sweeps and applies them to
//   blocks of rows of z, each row receiving every rotation in the published
//   order.

namespace lib {

namespace {

using idx = std::ptrdiff_t;
using simd::v8;

// Column-major element (i, j), indices from 1.
struct Matrix {
  double* p;
  idx ld;
  double& operator()(idx i, idx j) const { return p[(i - 1) + (j - 1) * ld]; }
  double* column(idx j) const { return p + (j - 1) * ld; }  // element (1, j)
};

// ---------------------------------------------------------------------------
// Reduction to tridiagonal form.
//
// During the reduction the active symmetric matrix A(j, k), k <= j, is held
// at z(k, j): column j of the array is row j of the lower triangle. A step i
// reads row i, forms the scaled row zi and the product g = A zi over the
// leading l x l block (l = i - 1), and updates that block by
// A(j, k) = A(j, k) - zi(j) e(k) - e(j) zi(k). The update of step i is held
// back ("pending") and applied while step i - 1 sums its product, element by
// element just before the element is read.

// The pending update of elements (c, k), k = 1..c, held in column c:
// A(c, k) - zp(c) e(k) - e(c) zp(k).
inline void update_row(double* col, idx c, const double* zp, const double* e) {
  const double f = zp[c - 1];
  const double g = e[c - 1];
  for (idx k = 0; k < c; ++k) col[k] = col[k] - f * e[k] - g * zp[k];
}

// Row by row, the eight columns of p: p[t][q] becomes the old p[q][t].
[[gnu::always_inline]] inline void transpose(v8 (&p)[8]) {
  typedef long long index8 __attribute__((vector_size(64)));
  const index8 even{0, 8, 2, 10, 4, 12, 6, 14}, odd{1, 9, 3, 11, 5, 13, 7, 15};
  const index8 pairs_lo{0, 1, 8, 9, 4, 5, 12, 13}, pairs_hi{2, 3, 10, 11, 6, 7, 14, 15};
  const index8 halves_lo{0, 1, 2, 3, 8, 9, 10, 11}, halves_hi{4, 5, 6, 7, 12, 13, 14, 15};
  v8 a[8], b[8];
  for (int q = 0; q < 8; q += 2) {
    a[q] = __builtin_shuffle(p[q], p[q + 1], even);
    a[q + 1] = __builtin_shuffle(p[q], p[q + 1], odd);
  }
  for (int q = 0; q < 8; q += 4) {
    b[q] = __builtin_shuffle(a[q], a[q + 2], pairs_lo);
    b[q + 1] = __builtin_shuffle(a[q + 1], a[q + 3], pairs_lo);
    b[q + 2] = __builtin_shuffle(a[q], a[q + 2], pairs_hi);
    b[q + 3] = __builtin_shuffle(a[q + 1], a[q + 3], pairs_hi);
  }
  for (int t = 0; t < 4; ++t) {
    p[t] = __builtin_shuffle(b[t], b[t + 4], halves_lo);
    p[t + 4] = __builtin_shuffle(b[t], b[t + 4], halves_hi);
  }
}

// Rows 1..bulk of the eight columns col[0..7] (rows c0..c0+7 of the active
// matrix, bulk = c0 - 1): the pending update, the terms A(c, k) zi(c) of
// g(k), and the running sums dot[q] over k of A(c0+q, k) zi(k). The products
// of eight elements of each column are turned so that one vector holds one
// row k for the eight columns; the sums then take the rows in rising k.
template <bool Pending>
[[gnu::always_inline]] inline void full_group(double* const (&col)[8], idx bulk, const double* zp, const double* e,
                                              const double* zi, const double (&fp)[8], const double (&gp)[8],
                                              const double (&zc)[8], double* g, double (&dot)[8]) {
  v8 fpv[8] = {}, gpv[8] = {}, zcv[8] = {};
  for (int q = 0; q < 8; ++q) {
    fpv[q] = simd::splat(fp[q]);
    gpv[q] = simd::splat(gp[q]);
    zcv[q] = simd::splat(zc[q]);
  }
  v8 sums = simd::load(dot);
  idx k = 0;
  for (; k + simd::lanes <= bulk; k += simd::lanes) {
    const v8 zik = simd::load(zi + k);
    v8 gk = simd::load(g + k);
    v8 ek{}, zpk{};
    if constexpr (Pending) {
      ek = simd::load(e + k);
      zpk = simd::load(zp + k);
    }
    v8 p[8];
    for (int q = 0; q < 8; ++q) {
      v8 a = simd::load(col[q] + k);
      if constexpr (Pending) {
        a = a - fpv[q] * ek - gpv[q] * zpk;
        simd::store(col[q] + k, a);
      }
      gk = gk + a * zcv[q];
      p[q] = a * zik;
    }
    simd::store(g + k, gk);
    transpose(p);
    for (int t = 0; t < 8; ++t) sums = sums + p[t];
  }
  simd::store(dot, sums);
  for (; k < bulk; ++k)
    for (int q = 0; q < 8; ++q) {
      double a = col[q][k];
      if constexpr (Pending) {
        a = a - fp[q] * e[k] - gp[q] * zp[k];
        col[q][k] = a;
      }
      g[k] = g[k] + a * zc[q];
      dot[q] = dot[q] + a * zi[k];
    }
}

// One pass over rows 1..l of the active matrix: applies the pending update
// (when pending) and sums g(j) = sum over k of A(j, k) zi(k) in rising k for
// every j = 1..l. Row c contributes its own sum over k <= c, then, for every
// j < c, the term A(c, j) zi(c) of g(j); rows are taken in rising c, so each
// g(j) receives its terms in rising k. Eight rows are summed side by side.
KVX_SIMD_KERNEL
void reduction_pass(const Matrix& Z, idx l, bool pending, const double* zp, const double* e, const double* zi,
                    double* g) {
  constexpr idx group = 8;
  for (idx c0 = 1; c0 <= l; c0 += group) {
    const idx width = std::min(group, l - c0 + 1);
    double* col[group] = {};
    double fp[group] = {}, gp[group] = {}, zc[group] = {}, dot[group] = {};
    for (idx q = 0; q < width; ++q) {
      col[q] = Z.column(c0 + q);
      fp[q] = pending ? zp[c0 + q - 1] : 0.0;
      gp[q] = pending ? e[c0 + q - 1] : 0.0;
      zc[q] = zi[c0 + q - 1];
    }
    const idx bulk = c0 - 1;
    if (width == group) {
      if (pending) {
        full_group<true>(col, bulk, zp, e, zi, fp, gp, zc, g, dot);
      } else {
        full_group<false>(col, bulk, zp, e, zi, fp, gp, zc, g, dot);
      }
    } else {
      for (idx k = 0; k < bulk; ++k)
        for (idx q = 0; q < width; ++q) {
          double a = col[q][k];
          if (pending) {
            a = a - fp[q] * e[k] - gp[q] * zp[k];
            col[q][k] = a;
          }
          g[k] = g[k] + a * zc[q];
          dot[q] = dot[q] + a * zi[k];
        }
    }
    // The triangle of rows c0..c0+7, column by column: row c's own sum ends
    // at its diagonal before the later rows add to g(c).
    for (idx q = 0; q < width; ++q) {
      const idx c = c0 + q;
      for (idx r = c0 - 1; r < c; ++r) {
        double a = col[q][r];
        if (pending) {
          a = a - fp[q] * e[r] - gp[q] * zp[r];
          col[q][r] = a;
        }
        dot[q] = dot[q] + a * zi[r];
      }
      g[c - 1] = dot[q];
      for (idx r = c0 - 1; r < c - 1; ++r) g[r] = g[r] + col[q][r] * zc[q];
    }
  }
}

// Copies the lower triangle of a (leading dimension lda) into z by rows:
// z(k, j) = a(j, k), k <= j. With a = z this reads the lower triangle and
// writes the upper one.
void copy_rows(idx lda, idx n, const double* a, const Matrix& Z) {
  constexpr idx tile = 32;
  for (idx jj = 1; jj <= n; jj += tile)
    for (idx kk = 1; kk <= jj; kk += tile)
      for (idx j = jj; j < std::min(jj + tile, n + 1); ++j)
        for (idx k = kk; k < std::min({kk + tile, j + 1}); ++k) Z(k, j) = a[(j - 1) + (k - 1) * lda];
}

// Storage of the row vectors z(i, k) = scale zi(k), k = 1..i-1, of every
// step, row after row.
idx packed_offset(idx i) { return (i - 1) * (i - 2) / 2; }

// The reduction. d(i) = h of step i, e(i) the subdiagonal; with vectors, z(k,
// i) = zi(k) / (scale h) above the diagonal and the row vectors scale zi(k)
// into packed, as the published procedure leaves them in z(k, i) and z(i, k).
// Without vectors only d and e are formed.
void reduce(idx lda, idx n, const double* a, double* d, double* e, const Matrix& Z, double* packed) {
  copy_rows(lda, n, a, Z);
  std::vector<double> work(3 * static_cast<std::size_t>(n));
  double* zi = work.data();
  double* zp = zi + n;
  double* g = zp + n;
  bool pending = false;  // step i+1's update, with zp and e(1..i)

  for (idx i = n; i >= 2; --i) {
    const idx l = i - 1;
    double* row = Z.column(i);
    if (pending) update_row(row, i, zp, e);
    double h = 0.0;
    double scale = 0.0;
    if (l >= 2)
      for (idx k = 0; k < l; ++k) scale = scale + std::fabs(row[k]);
    if (l < 2 || scale == 0.0) {
      e[i - 1] = row[l - 1];
      d[i - 1] = h;
      if (pending)
        for (idx c = 1; c <= l; ++c) update_row(Z.column(c), c, zp, e);
      pending = false;
      continue;
    }
    for (idx k = 0; k < l; ++k) {
      zi[k] = row[k] / scale;
      h = h + zi[k] * zi[k];
    }
    double f = zi[l - 1];
    const double gg = -std::copysign(std::sqrt(h), f);
    e[i - 1] = scale * gg;
    h = h - f * gg;
    zi[l - 1] = f - gg;

    reduction_pass(Z, l, pending, zp, e, zi, g);

    f = 0.0;
    for (idx j = 0; j < l; ++j) {
      e[j] = g[j] / h;
      f = f + e[j] * zi[j];
    }
    const double hh = f / (h + h);
    for (idx j = 0; j < l; ++j) e[j] = e[j] - hh * zi[j];
    if (packed) {
      double* v = packed + packed_offset(i);
      for (idx k = 0; k < l; ++k) {
        row[k] = zi[k] / (scale * h);
        v[k] = scale * zi[k];
      }
    }
    d[i - 1] = h;
    std::swap(zi, zp);
    pending = true;
  }
  d[0] = 0.0;
  e[0] = 0.0;
}

// ---------------------------------------------------------------------------
// Accumulation of the transformation.
//
// Step i (when d(i), its h, is not 0) changes every column j < i by
// z(., j) = z(., j) - g z(., i) over rows 1..i-1, with g the sum over k of
// z(i, k) z(k, j) in rising k; column j itself is the unit vector e_j from its
// own step on. The columns do not depend on one another, so a block of them
// runs through all steps at once, held row by row (eight columns to a
// vector) while the steps stream past.

constexpr idx accumulation_block = 32;

// Columns J..J+nb-1 (nb <= accumulation_block) through steps J+1..n; zt holds
// them row by row with stride accumulation_block.
KVX_SIMD_KERNEL
void accumulate_block(const Matrix& Z, idx n, idx J, idx nb, const std::vector<char>& reflects,
                      const double* packed, double* zt) {
  constexpr idx B = accumulation_block;
  for (idx i = J + 1; i <= n; ++i) {
    if (!reflects[i - 1]) continue;
    const idx l = i - 1;
    const double* u = packed + packed_offset(i);  // z(i, k)
    const double* w = Z.column(i);                // z(k, i)
    const idx width = std::min(nb, i - J);        // columns j < i
    const idx vectors = width / simd::lanes;
    if (vectors == B / simd::lanes) {
      v8 g0{}, g1{}, g2{}, g3{};
      for (idx k = 0; k < l; ++k) {
        const double* r = zt + k * B;
        const v8 uk = simd::splat(u[k]);
        g0 = g0 + simd::load(r) * uk;
        g1 = g1 + simd::load(r + 8) * uk;
        g2 = g2 + simd::load(r + 16) * uk;
        g3 = g3 + simd::load(r + 24) * uk;
      }
      for (idx k = 0; k < l; ++k) {
        double* r = zt + k * B;
        const v8 wk = simd::splat(w[k]);
        simd::store(r, simd::load(r) - g0 * wk);
        simd::store(r + 8, simd::load(r + 8) - g1 * wk);
        simd::store(r + 16, simd::load(r + 16) - g2 * wk);
        simd::store(r + 24, simd::load(r + 24) - g3 * wk);
      }
      continue;
    }
    for (idx q = 0; q < width; ++q) {
      double gq = 0.0;
      for (idx k = 0; k < l; ++k) gq = gq + u[k] * zt[k * B + q];
      for (idx k = 0; k < l; ++k) zt[k * B + q] = zt[k * B + q] - gq * w[k];
    }
  }
}

void accumulate(idx n, double* d, const Matrix& Z, const double* packed) {
  // Which steps transform, then the diagonal of the tridiagonal matrix.
  std::vector<char> reflects(static_cast<std::size_t>(n));
  for (idx i = 1; i <= n; ++i) {
    reflects[i - 1] = d[i - 1] != 0.0;
    d[i - 1] = Z(i, i);
  }
  constexpr idx B = accumulation_block;
  std::vector<double> zt(static_cast<std::size_t>(n * B));
  for (idx J = 1; J <= n; J += B) {
    const idx nb = std::min(B, n - J + 1);
    std::fill(zt.begin(), zt.end(), 0.0);
    for (idx q = 0; q < nb; ++q) zt[(J + q - 1) * B + q] = 1.0;
    accumulate_block(Z, n, J, nb, reflects, packed, zt.data());
    for (idx q = 0; q < nb; ++q) {
      double* col = Z.column(J + q);
      for (idx k = 0; k < n; ++k) col[k] = zt[k * B + q];
    }
  }
}

// ---------------------------------------------------------------------------
// The rotations of the QL sweeps, recorded and applied to z in row blocks.

class RotationLog {
public:
  RotationLog(const Matrix& Z, idx n) : Z_(Z), n_(n) {}
  // A sweep turning columns m-1..l: rotation i = m-1 down to l.
  void begin_sweep(idx l, idx m) {
    if (static_cast<idx>(c_.size()) + (m - l) > capacity) flush();
    sweeps_.push_back({l, m, static_cast<idx>(c_.size())});
  }
  void add(double c, double s) {
    c_.push_back(c);
    s_.push_back(s);
  }
  void flush();

private:
  static constexpr idx capacity = idx{1} << 14;
  struct Sweep {
    idx l, m, first;
  };
  Matrix Z_;
  idx n_;
  std::vector<double> c_, s_;
  std::vector<Sweep> sweeps_;
};

// Rows k0..k0+31 of z (four vectors of eight rows) through a group of up to
// four consecutive sweeps at once. For each row and rotation i of a sweep,
// with h the current z(k, i+1): z(k, i+1) = s z(k, i) + c h and
// z(k, i) = c z(k, i) - s h; h is carried from one rotation to the next.
//
// The sweeps run as a pipeline down the columns, sweep t one column above
// sweep t-1: at each step column i0 enters sweep 0, and what sweep t hands
// on (its finished column i0 + t + 1) enters sweep t+1 at once, so that a
// column is loaded and stored once for the whole group. Outside its range a
// sweep hands on its carried column and carries the incoming one, changing
// nothing. Each element still receives every rotation, in sweep order and
// within a sweep in the published order.
template <int Sweeps>
[[gnu::always_inline]] inline void rotate_group(double* z, idx ld, const idx* sweep, const double* cs,
                                                const double* sn) {
  idx top = 0, bottom = 0;  // the highest m and the lowest l of the group
  for (int t = 0; t < Sweeps; ++t) {
    top = t == 0 ? sweep[1] : std::max(top, sweep[3 * t + 1]);
    bottom = t == 0 ? sweep[0] : std::min(bottom, sweep[3 * t]);
  }
  // Sweep t starts at column top + t, above every range. Columns above top
  // (and below 1) only pass through and are never stored, so they enter as
  // zeros.
  v8 x[Sweeps][4] = {};
  const idx last_step = top + Sweeps - bottom;
  for (idx step = 0; step <= last_step; ++step) {
    const idx i0 = top - step;
    v8 a[4];
    for (int q = 0; q < 4; ++q) a[q] = i0 >= 1 ? simd::load(z + (i0 - 1) * ld + 8 * q) : v8{};
    for (int t = 0; t < Sweeps; ++t) {
      const idx l = sweep[3 * t], m = sweep[3 * t + 1], i = i0 + t;
      if (l <= i && i < m) {
        const idx r = sweep[3 * t + 2] + (m - 1 - i);
        const v8 c = simd::splat(cs[r]), s = simd::splat(sn[r]);
        for (int q = 0; q < 4; ++q) {
          const v8 h = x[t][q];
          x[t][q] = c * a[q] - s * h;
          a[q] = s * a[q] + c * h;
        }
      } else {
        for (int q = 0; q < 4; ++q) std::swap(a[q], x[t][q]);
      }
    }
    const idx done = i0 + Sweeps;  // the column the last sweep has finished
    if (done >= bottom && done <= top)
      for (int q = 0; q < 4; ++q) simd::store(z + (done - 1) * ld + 8 * q, a[q]);
  }
}

KVX_SIMD_KERNEL
void rotate_rows(double* z, idx ld, idx nsweeps, const idx* sweep, const double* cs, const double* sn) {
  idx t = 0;
  for (; t + 4 <= nsweeps; t += 4) rotate_group<4>(z, ld, sweep + 3 * t, cs, sn);
  switch (nsweeps - t) {
    case 3:
      rotate_group<3>(z, ld, sweep + 3 * t, cs, sn);
      break;
    case 2:
      rotate_group<2>(z, ld, sweep + 3 * t, cs, sn);
      break;
    case 1:
      rotate_group<1>(z, ld, sweep + 3 * t, cs, sn);
      break;
    default:
      break;
  }
}

void RotationLog::flush() {
  if (sweeps_.empty()) return;
  constexpr idx rows = 32;
  std::vector<idx> packed_sweeps;
  packed_sweeps.reserve(3 * sweeps_.size());
  for (const Sweep& s : sweeps_) {
    packed_sweeps.push_back(s.l);
    packed_sweeps.push_back(s.m);
    packed_sweeps.push_back(s.first);
  }
  idx k0 = 0;
  for (; k0 + rows <= n_; k0 += rows)
    rotate_rows(Z_.p + k0, Z_.ld, static_cast<idx>(sweeps_.size()), packed_sweeps.data(), c_.data(), s_.data());
  for (idx k = k0; k < n_; ++k) {
    for (const Sweep& s : sweeps_) {
      double x = Z_(k + 1, s.m);
      for (idx i = s.m - 1, r = s.first; i >= s.l; --i, ++r) {
        const double a = Z_(k + 1, i);
        Z_(k + 1, i + 1) = s_[r] * a + c_[r] * x;
        x = c_[r] * a - s_[r] * x;
      }
      Z_(k + 1, s.l) = x;
    }
  }
  c_.clear();
  s_.clear();
  sweeps_.clear();
}

// The QL iteration; z may be null (eigenvalues only).
void ql_iteration(int nm, int n, double* d, double* e, double* z, int& ierr, int iteration_limit) {
  ierr = 0;
  if (n <= 1) return;
  const idx N = n;
  const Matrix Z{z, nm};
  RotationLog log(Z, N);

  for (idx i = 2; i <= N; ++i) e[i - 2] = e[i - 1];
  e[N - 1] = 0.0;
  double f = 0.0;
  double b = 0.0;

  for (idx l = 1; l <= N; ++l) {
    int j = 0;
    double h = machep * (std::fabs(d[l - 1]) + std::fabs(e[l - 1]));
    if (h > b) b = h;
    idx m = l;
    while (m < N && !(std::fabs(e[m - 1]) <= b)) ++m;
    if (m != l) {
      for (;;) {
        if (j == iteration_limit) {
          ierr = static_cast<int>(l);
          if (z) log.flush();
          return;
        }
        ++j;
        double p = (d[l] - d[l - 1]) / (2.0 * e[l - 1]);
        double r = std::sqrt(p * p + 1.0);
        h = d[l - 1] - e[l - 1] / (p + std::copysign(r, p));
        for (idx i = l; i <= N; ++i) d[i - 1] = d[i - 1] - h;
        f = f + h;

        p = d[m - 1];
        double c = 1.0;
        double s = 0.0;
        if (z) log.begin_sweep(l, m);
        for (idx i = m - 1; i >= l; --i) {
          const double g = c * e[i - 1];
          h = c * p;
          if (std::fabs(p) >= std::fabs(e[i - 1])) {
            c = e[i - 1] / p;
            r = std::sqrt(c * c + 1.0);
            e[i] = s * p * r;
            s = c / r;
            c = 1.0 / r;
          } else {
            c = p / e[i - 1];
            r = std::sqrt(c * c + 1.0);
            e[i] = s * e[i - 1] * r;
            s = 1.0 / r;
            c = c * s;
          }
          p = c * d[i - 1] - s * g;
          d[i] = h + s * (c * g + s * d[i - 1]);
          if (z) log.add(c, s);
        }
        e[l - 1] = s * p;
        d[l - 1] = c * p;
        if (!(std::fabs(e[l - 1]) > b)) break;
      }
    }
    d[l - 1] = d[l - 1] + f;
  }
  if (z) log.flush();
  // Selection sort; only a strictly smaller value replaces the candidate, so
  // equal eigenvalues keep their order.
  for (idx i = 1; i < N; ++i) {
    idx k = i;
    double p = d[i - 1];
    for (idx jj = i + 1; jj <= N; ++jj) {
      if (d[jj - 1] < p) {
        k = jj;
        p = d[jj - 1];
      }
    }
    if (k != i) {
      d[k - 1] = d[i - 1];
      d[i - 1] = p;
      if (z) std::swap_ranges(Z.column(i), Z.column(i) + N, Z.column(k));
    }
  }
}

}  // namespace

void tred2e(int nm, int n, const double* a, double* d, double* e, double* z) {
  rt::Workspace work;
  tred2e(nm, n, a, d, e, z, work);
}

void tred2e(int nm, int n, const double* a, double* d, double* e, double* z, rt::Workspace& work) {
  if (n < 1) return;
  const idx N = n;
  const Matrix Z{z, nm};
  rt::Array<double, 1> packed = work.zeros("Householder rows", packed_offset(N + 1));
  reduce(nm, N, a, d, e, Z, packed.data());
  accumulate(N, d, Z, packed.data());
}

void tred2e_values(int nm, int n, const double* a, double* d, double* e, double* work) {
  if (n < 1) return;
  const idx N = n;
  const Matrix W{work, N};
  reduce(nm, N, a, d, e, W, nullptr);
  // The diagonal of the tridiagonal matrix, as the accumulation reads it.
  for (idx i = 1; i <= N; ++i) d[i - 1] = W(i, i);
}

void tql2e(int nm, int n, double* d, double* e, double* z, int& ierr) {
  ql_iteration(nm, n, d, e, z, ierr, max_ql_iterations);
}

void detail::tql2e_limited(int nm, int n, double* d, double* e, double* z, int& ierr,
                           int iteration_limit) {
  ql_iteration(nm, n, d, e, z, ierr, iteration_limit);
}

void tql2e_values(int n, double* d, double* e, int& ierr) { ql_iteration(n, n, d, e, nullptr, ierr, max_ql_iterations); }

}  // namespace lib

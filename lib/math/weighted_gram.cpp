#include "math/weighted_gram.hpp"

#include <algorithm>
#include <vector>

#include "math/simd.hpp"

namespace lib {

namespace {

using idx = std::ptrdiff_t;
using simd::v8;

// The term of b(i,k), b(j,k) (eight j side by side in bj) and w(k), in the
// order the header gives.
template <WeightedTerm T>
[[gnu::always_inline]] inline v8 term_of(v8 bj, double bik, double wk) {
  if constexpr (T == WeightedTerm::weight_of_product) return simd::splat(wk) * (simd::splat(bik) * bj);
  else return bj * simd::splat(bik * wk);
}

// One pass takes sixteen rows j0..j0+15 as the j of its sums, held in bt
// (bt[k * 16 + r] = b(j0 + r, k), two vectors per k), and runs through the
// rows i from j0 on: row i's sixteen sums go to out + (i - j0) * 16. Four
// rows i run side by side, each with its own sums, so that eight chains of
// additions overlap and each row of b is read once for sixteen columns;
// every sum still takes its terms in rising k.
constexpr idx pass_columns = 2 * simd::lanes;

template <WeightedTerm T>
[[gnu::always_inline]] inline void rows_against_pass(idx m, idx len, idx i0, const double* rows, const double* bt,
                                                     const double* w, double* out) {
  idx i = i0;
  for (; i + 4 <= m; i += 4) {
    const double* b0 = rows + i * len;
    const double* b1 = b0 + len;
    const double* b2 = b1 + len;
    const double* b3 = b2 + len;
    v8 a0 = v8{}, a1 = v8{}, a2 = v8{}, a3 = v8{}, c0 = v8{}, c1 = v8{}, c2 = v8{}, c3 = v8{};
    for (idx k = 0; k < len; ++k) {
      const v8 lo = simd::load(bt + k * pass_columns);
      const v8 hi = simd::load(bt + k * pass_columns + simd::lanes);
      a0 = a0 + term_of<T>(lo, b0[k], w[k]);
      c0 = c0 + term_of<T>(hi, b0[k], w[k]);
      a1 = a1 + term_of<T>(lo, b1[k], w[k]);
      c1 = c1 + term_of<T>(hi, b1[k], w[k]);
      a2 = a2 + term_of<T>(lo, b2[k], w[k]);
      c2 = c2 + term_of<T>(hi, b2[k], w[k]);
      a3 = a3 + term_of<T>(lo, b3[k], w[k]);
      c3 = c3 + term_of<T>(hi, b3[k], w[k]);
    }
    double* o = out + (i - i0) * pass_columns;
    simd::store(o, a0);
    simd::store(o + simd::lanes, c0);
    simd::store(o + 2 * simd::lanes, a1);
    simd::store(o + 3 * simd::lanes, c1);
    simd::store(o + 4 * simd::lanes, a2);
    simd::store(o + 5 * simd::lanes, c2);
    simd::store(o + 6 * simd::lanes, a3);
    simd::store(o + 7 * simd::lanes, c3);
  }
  for (; i < m; ++i) {
    const double* bi = rows + i * len;
    v8 a = v8{}, c = v8{};
    for (idx k = 0; k < len; ++k) {
      a = a + term_of<T>(simd::load(bt + k * pass_columns), bi[k], w[k]);
      c = c + term_of<T>(simd::load(bt + k * pass_columns + simd::lanes), bi[k], w[k]);
    }
    simd::store(out + (i - i0) * pass_columns, a);
    simd::store(out + (i - i0) * pass_columns + simd::lanes, c);
  }
}

KVX_SIMD_KERNEL
void one_pass(idx m, idx len, idx i0, const double* rows, const double* bt, const double* w, WeightedTerm term,
              double* out) {
  if (term == WeightedTerm::weight_of_product)
    rows_against_pass<WeightedTerm::weight_of_product>(m, len, i0, rows, bt, w, out);
  else
    rows_against_pass<WeightedTerm::weighted_left>(m, len, i0, rows, bt, w, out);
}

}  // namespace

void weighted_gram(idx m, idx len, const double* rows, const double* w, WeightedTerm term, double* c, idx ldc) {
  if (m < 1) return;
  std::vector<double> bt(static_cast<std::size_t>(std::max<idx>(len, 1) * pass_columns));
  std::vector<double> out(static_cast<std::size_t>(m * pass_columns));
  for (idx j0 = 0; j0 < m; j0 += pass_columns) {
    const idx width = std::min<idx>(pass_columns, m - j0);
    for (idx k = 0; k < len; ++k)
      for (idx r = 0; r < pass_columns; ++r)
        bt[static_cast<std::size_t>(k * pass_columns + r)] = r < width ? rows[(j0 + r) * len + k] : 0.0;
    one_pass(m, len, j0, rows, bt.data(), w, term, out.data());
    for (idx i = j0; i < m; ++i)
      for (idx r = 0; r < width && j0 + r <= i; ++r) {
        const double s = out[static_cast<std::size_t>((i - j0) * pass_columns + r)];
        c[i + (j0 + r) * ldc] = s;
        c[(j0 + r) + i * ldc] = s;
      }
  }
}

}  // namespace lib

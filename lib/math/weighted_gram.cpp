#include "math/weighted_gram.hpp"

#include <algorithm>
#include <vector>

#include "math/simd.hpp"

namespace lib {

namespace {

using idx = std::ptrdiff_t;
using simd::v8;

// The sums of rows i0..m-1 against the eight rows j0..j0+7 held in bt
// (bt[k * 8 + r] = b(j0 + r, k)); row i's eight sums go to out + (i - i0) * 8.
KVX_SIMD_KERNEL
void eight_columns(idx m, idx len, idx i0, const double* rows, const double* bt, const double* w, WeightedTerm term,
                   double* out) {
  for (idx i = i0; i < m; ++i) {
    const double* bi = rows + i * len;
    v8 acc = v8{};
    if (term == WeightedTerm::weight_of_product) {
      for (idx k = 0; k < len; ++k)
        acc = acc + simd::splat(w[k]) * (simd::splat(bi[k]) * simd::load(bt + k * simd::lanes));
    } else {
      for (idx k = 0; k < len; ++k) acc = acc + simd::load(bt + k * simd::lanes) * simd::splat(bi[k] * w[k]);
    }
    simd::store(out + (i - i0) * simd::lanes, acc);
  }
}

}  // namespace

void weighted_gram(idx m, idx len, const double* rows, const double* w, WeightedTerm term, double* c, idx ldc) {
  if (m < 1) return;
  std::vector<double> bt(static_cast<std::size_t>(std::max<idx>(len, 1) * simd::lanes));
  std::vector<double> out(static_cast<std::size_t>(m * simd::lanes));
  for (idx j0 = 0; j0 < m; j0 += simd::lanes) {
    const idx width = std::min<idx>(simd::lanes, m - j0);
    for (idx k = 0; k < len; ++k)
      for (idx r = 0; r < simd::lanes; ++r) bt[static_cast<std::size_t>(k * simd::lanes + r)] = r < width ? rows[(j0 + r) * len + k] : 0.0;
    eight_columns(m, len, j0, rows, bt.data(), w, term, out.data());
    for (idx i = j0; i < m; ++i)
      for (idx r = 0; r < width && j0 + r <= i; ++r) {
        const double s = out[static_cast<std::size_t>((i - j0) * simd::lanes + r)];
        c[i + (j0 + r) * ldc] = s;
        c[(j0 + r) + i * ldc] = s;
      }
  }
}

}  // namespace lib

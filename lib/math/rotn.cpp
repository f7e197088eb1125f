/*
 * Multiplies a run of 3-vectors by one matrix in place. The pointer overload does the arithmetic
 * on packed vectors. The array overloads end there too, passing one copied column at a time, so
 * the view need not be contiguous.
 */
#include "math/rotn.hpp"

namespace lib {

void rotn(int n, const math::Mat3& r, double* v) {
  for (int i = 0; i < n; ++i) {
    double* col = v + 3 * i;
    // All three sums are finished before col changes, because each needs the old components.
    double sum[3];
    for (int j = 1; j <= 3; ++j) {
      sum[j - 1] = 0.0;
      for (int k = 1; k <= 3; ++k) sum[j - 1] = sum[j - 1] + col[k - 1] * r(j, k);
    }
    for (int j = 0; j < 3; ++j) col[j] = sum[j];
  }
}

void rotn(int n, const math::Mat3& r, ArrayRef<double, 2> v) {
  if (n < 1) return;
  require_size(v, 3, n);
  const rt::index_t r0 = v.lbound(1), c0 = v.lbound(2);
  for (int i = 0; i < n; ++i) {
    double col[3];
    for (int k = 0; k < 3; ++k) col[k] = v.unchecked(r0 + k, c0 + i);
    rotn(1, r, col);
    for (int k = 0; k < 3; ++k) v.unchecked(r0 + k, c0 + i) = col[k];
  }
}

void rotn(int n, ConstArrayRef<double, 2> r, ArrayRef<double, 2> v) {
  require_size(r, 3, 3);
  math::Mat3 m;
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) m(i, j) = r.unchecked(r.lbound(1) + i - 1, r.lbound(2) + j - 1);
  rotn(n, m, v);
}

}  // namespace lib

/*
 * Exchanges two runs through one temporary per element; the ArrayRef form checks both sizes first,
 * the pointer form leaves the length to its caller.
 */
#include "math/swap.hpp"

namespace lib {

void swap(ArrayRef<double, 1> a, ArrayRef<double, 1> b, int n) {
  if (n < 1) return;
  require_size(a, n);
  require_size(b, n);
  const rt::index_t a0 = a.lbound(1) - 1, b0 = b.lbound(1) - 1;
  for (int i = 1; i <= n; ++i) {
    const double t = a.unchecked(a0 + i);
    a.unchecked(a0 + i) = b.unchecked(b0 + i);
    b.unchecked(b0 + i) = t;
  }
}

void swap(double* a, double* b, int n) {
  for (int i = 0; i < n; ++i) {
    const double t = a[i];
    a[i] = b[i];
    b[i] = t;
  }
}

}  // namespace lib

#include <cmath>
#include <cstddef>

#include "math/diag_symm.hpp"
#include "math/largest_magnitude.hpp"

namespace lib {

namespace {

// at(j, i): element of row j, column i, both from 0.
template <class At>
void apply_sign_rule(int m, int n, At&& at) {
  if (m < 1 || n < 1) return;
  for (int i = 0; i < n; ++i) {
    const int deciding = deciding_element(m, [&](int j) { return at(j, i); });
    if (deciding >= 0 && at(deciding, i) < 0.0)
      for (int j = 0; j < m; ++j) at(j, i) = -at(j, i);
  }
}

}  // namespace

void sort_vec_large(int m, int n, double* c, int ld) {
  apply_sign_rule(m, n, [&](int j, int i) -> double& {
    return c[j + static_cast<std::ptrdiff_t>(i) * ld];
  });
}

void sort_vec_large(int m, int n, ArrayRef<double, 2> c) {
  if (m < 1 || n < 1) return;
  c(c.lbound(1) + m - 1, c.lbound(2) + n - 1);  // c must hold m x n elements
  const rt::index_t r0 = c.lbound(1), c0 = c.lbound(2);
  apply_sign_rule(m, n, [&](int j, int i) -> double& { return c.unchecked(r0 + j, c0 + i); });
}

}  // namespace lib

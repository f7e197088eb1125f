#include <cstddef>
#include <limits>
#include <vector>

#include "math/lapack.hpp"
#include "math/small_matrix.hpp"

namespace lib {

void inverse_matrix_n(int n, ConstArrayRef<double, 2> a, ArrayRef<double, 2> b, int& info) {
  info = 0;
  // LAPACK rejects an order below 1 by ending the whole program.
  if (n < 1) return;
  require_size(a, n, n);
  require_size(b, n, n);
  const std::size_t nn = static_cast<std::size_t>(n);
  std::vector<double> w(nn * nn);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) w[i + j * nn] = a.unchecked(a.lbound(1) + i, a.lbound(2) + j);

  std::vector<int> ipiv(nn);
  const int lwork = 64 * n;
  std::vector<double> work(static_cast<std::size_t>(lwork));
  lapack::dsytrf('u', n, w.data(), n, ipiv.data(), work.data(), lwork, info);
  if (info == 0) lapack::dsytri('u', n, w.data(), n, ipiv.data(), work.data(), info);

  const rt::index_t b1 = b.lbound(1), b2 = b.lbound(2);
  if (info != 0) {
    // A singular matrix has no inverse; the factor left in w must not pass
    // for one.
    b.block(b1, b2, n, n).fill(std::numeric_limits<double>::quiet_NaN());
    return;
  }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      b.unchecked(b1 + i, b2 + j) = i <= j ? w[i + j * nn] : w[j + i * nn];
}

}  // namespace lib

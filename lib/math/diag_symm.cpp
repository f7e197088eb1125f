#include "math/diag_symm.hpp"

#include <cstddef>
#include <vector>

#include "math/ddiag.hpp"

namespace lib {

void diag_symm(int n, ConstArrayRef<double, 2> matrix, ArrayRef<double, 1> eval,
               ArrayRef<double, 2> vector, int& info) {
  info = 0;
  if (n < 1) return;
  // One checked access at each far corner: a too small argument is an index
  // error before anything is written.
  matrix(matrix.lbound(1) + n - 1, matrix.lbound(2) + n - 1);
  eval(eval.lbound(1) + n - 1);
  vector(vector.lbound(1) + n - 1, vector.lbound(2) + n - 1);

  // The input is copied before anything is written, so matrix and vector may
  // share storage. The copy is reduced in place (tred2e allows a = z).
  const std::size_t nn = static_cast<std::size_t>(n);
  std::vector<double> z(nn * nn), d(nn), e(nn);
  for (int j = 0; j < n; ++j)
    for (int i = j; i < n; ++i)
      z[i + j * nn] = matrix.unchecked(matrix.lbound(1) + i, matrix.lbound(2) + j);
  tred2e(n, n, z.data(), d.data(), e.data(), z.data());
  tql2e(n, n, d.data(), e.data(), z.data(), info);
  sort_vec_large(n, n, z.data(), n);

  for (int i = 0; i < n; ++i) eval.unchecked(eval.lbound(1) + i) = d[i];
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      vector.unchecked(vector.lbound(1) + i, vector.lbound(2) + j) = z[i + j * nn];
}

}  // namespace lib

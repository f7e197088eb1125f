/*
 * Turns the leading n x n block of a matrix into the identity, leaving other elements alone.
 */
#include "math/small_matrix.hpp"

namespace lib {

void set_matrix_unit(int n, ArrayRef<double, 2> matrix) {
  if (n < 1) return;
  require_size(matrix, n, n);
  auto block = matrix.block(matrix.lbound(1), matrix.lbound(2), n, n);
  block.fill(0.0);
  for (int i = 1; i <= n; ++i) block(i, i) = 1.0;
}

}  // namespace lib

#include <string>

#include "math/diag_symm.hpp"
#include "math/small_matrix.hpp"
#include "rt/stop.hpp"

namespace lib {

void mpower(ArrayRef<double, 2> ap, ArrayRef<double, 2> a, int m, int n, double power,
            ArrayRef<double, 1> eig) {
  // The decomposition reads a as n x n: any other row count would pair the
  // wrong elements.
  if (m != n)
    rt::runtime_error("mpower: the row count " + std::to_string(m) +
                      " differs from the order " + std::to_string(n));
  if (n < 1) return;
  int status = 0;
  diag_symm(n, a, eig, a, status);
  raise_eigenvalues(n, eig, power);
  // Writing both mirrored elements for every (i, j) leaves in each the value
  // computed with i >= j: exactly what mvmult gives.
  mvmult(n, n, ap, a, eig);
}

}  // namespace lib

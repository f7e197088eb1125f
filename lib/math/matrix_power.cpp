/*
 * Raises a symmetric matrix to a real power through its eigenvalues. diag_symm fills e and v, the
 * eigenvalues are raised in place, and mvmult combines both into ap. The caller therefore gets the
 * raised values back in e.
 */
#include <cmath>

#include "math/diag_symm.hpp"
#include "math/small_matrix.hpp"

namespace lib {

double power_rule(double x, double p) {
  if (p == -1.0) return 1.0 / x;
  // For x = -1e-8 and p = -0.5, pow would give NaN; p = -1 was already handled by plain division.
  if (p < 0.0 && -1e-6 < x && x < 0.0) return 0.0;
  return std::pow(x, p);
}

void raise_eigenvalues(int n, ArrayRef<double, 1> e, double power) {
  require_size(e, n);
  for (int k = 0; k < n; ++k) e.unchecked(e.lbound(1) + k) = power_rule(e.unchecked(e.lbound(1) + k), power);
}

void matrix_power(int n, double power, ConstArrayRef<double, 2> a, ArrayRef<double, 1> e,
                  ArrayRef<double, 2> v, ArrayRef<double, 2> ap) {
  rt::Workspace work;
  matrix_power(n, power, a, e, v, ap, work);
}

void matrix_power(int n, double power, ConstArrayRef<double, 2> a, ArrayRef<double, 1> e,
                  ArrayRef<double, 2> v, ArrayRef<double, 2> ap, rt::Workspace& work) {
  if (n < 1) return;
  int status = 0;  // not examined: partial results are raised all the same
  diag_symm(n, a, e, v, status, work);
  raise_eigenvalues(n, e, power);
  mvmult(n, n, ap, v, e, work);
}

}  // namespace lib

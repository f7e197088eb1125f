// Small dense routines on real matrices and vectors: powers of a symmetric
// matrix through its eigen-decomposition, rebuilding from eigenvectors, the
// inverse of a symmetric matrix, the 3 x 3 determinant, the identity, the
// symmetrisation, the dot product and the scaling of a vector.
#pragma once

#include "math/array_ref.hpp"
#include "math/vec3.hpp"
#include "rt/workspace.hpp"

namespace lib {

// The rule that raises one eigenvalue x to the power p: 1/x for p = -1
// exactly; 0 for any other negative p when -1e-6 < x < 0, so that rounding
// noise below a zero eigenvalue drops out instead of exploding; otherwise
// x to the power p.
double power_rule(double x, double p);
// e(1..n) each replaced by the power rule.
void raise_eigenvalues(int n, ArrayRef<double, 1> e, double power);

// a (n x n, symmetric, not changed) decomposed with diag_symm; e(k) receives
// eigenvalue k after the power rule, column k of v its eigenvector, and
// ap = V diag(e) V^T. The decomposition's status is not examined.
void matrix_power(int n, double power, ConstArrayRef<double, 2> a, ArrayRef<double, 1> e,
                  ArrayRef<double, 2> v, ArrayRef<double, 2> ap);
// The same, its work arrays borrowed from a run's workspace.
void matrix_power(int n, double power, ConstArrayRef<double, 2> a, ArrayRef<double, 1> e,
                  ArrayRef<double, 2> v, ArrayRef<double, 2> ap, rt::Workspace& work);

// The same with other storage: a is decomposed in place (it returns the
// eigenvectors), eig the transformed eigenvalues, ap the power. a and ap are
// m x n with m = n; any other m is a run-time error.
void mpower(ArrayRef<double, 2> ap, ArrayRef<double, 2> a, int m, int n, double power,
            ArrayRef<double, 1> eig);

// The leading nb x nb block of a (mb x nb) becomes B diag(eigval) B^T from
// the first nb rows of b; mb >= nb.
void mvmult(int mb, int nb, ArrayRef<double, 2> a, ConstArrayRef<double, 2> b,
            ConstArrayRef<double, 1> eigval);
void mvmult(int mb, int nb, ArrayRef<double, 2> a, ConstArrayRef<double, 2> b,
            ConstArrayRef<double, 1> eigval, rt::Workspace& work);

// b = the inverse of the symmetric matrix whose upper triangle (with the
// diagonal) is in a (n x n, not changed), both triangles filled. info is 0,
// or the LAPACK factorisation's index of an exactly singular pivot, in which
// case b holds no inverse and every element is NaN. n < 1 does nothing.
void inverse_matrix_n(int n, ConstArrayRef<double, 2> a, ArrayRef<double, 2> b, int& info);

// The determinant by the rule of Sarrus, the six products summed left to
// right in a fixed order.
double determinant3(const math::Mat3& a);
double determinant3(ConstArrayRef<double, 2> a);

void set_matrix_unit(int n, ArrayRef<double, 2> matrix);
// a = (a + a^T) / 2 below and above the diagonal; the diagonal stays.
void set_sym_matrix(int n, ArrayRef<double, 2> a);
// The dot product summed in rising index from 0 (0 for n < 1).
double sprod(int n, ConstArrayRef<double, 1> v1, ConstArrayRef<double, 1> v2);
void vscal(int n, double skal, ArrayRef<double, 1> v);

}  // namespace lib

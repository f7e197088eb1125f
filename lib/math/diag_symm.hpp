// Eigen-decomposition of a real symmetric matrix as the whole suite uses it:
// eigenvalues ascending (mode i of a state is eigenvector i), orthonormal
// eigenvectors as columns, each column with the sign rule of sort_vec_large,
// which the modes and the Duschinsky matrices built from them inherit.
#pragma once

#include "math/array_ref.hpp"
#include "rt/workspace.hpp"

namespace lib {

// Eigenvalues of the symmetric matrix given by the lower triangle of matrix
// (n x n, not changed) into eval(1..n), ascending; eigenvectors into the
// columns of vector (n x n), sign-fixed. info is 0, or the index of the
// eigenvalue that did not converge within 30 iterations, the partial results
// being returned all the same. matrix and vector may be the same storage.
// Prints nothing; n < 1 does nothing.
void diag_symm(int n, ConstArrayRef<double, 2> matrix, ArrayRef<double, 1> eval,
               ArrayRef<double, 2> vector, int& info);
// The same, its work arrays borrowed from a run's workspace.
void diag_symm(int n, ConstArrayRef<double, 2> matrix, ArrayRef<double, 1> eval,
               ArrayRef<double, 2> vector, int& info, rt::Workspace& work);

// The eigenvalues alone, for a caller that uses no eigenvector: eval as
// diag_symm gives it, bit for bit, and info likewise, at the cost of the
// reduction alone (no transformation is formed and no vector rotated).
void eigenvalues_symm(int n, ConstArrayRef<double, 2> matrix, ArrayRef<double, 1> eval, int& info);
// The same, its n x n work array borrowed from a run's workspace.
void eigenvalues_symm(int n, ConstArrayRef<double, 2> matrix, ArrayRef<double, 1> eval, int& info,
                      rt::Workspace& work);

// The sign rule: in each of the n columns of c (m rows), the first element of
// largest magnitude (magnitudes within magnitude_tie_tolerance of the largest
// count as equal, math/largest_magnitude.hpp) is made non-negative by
// negating the column where it is negative. A column without a nonzero
// element stays as it is; a NaN never decides. Nothing moves. m < 1 or n < 1
// does nothing.
void sort_vec_large(int m, int n, ArrayRef<double, 2> c);
// The same on raw column-major storage with leading dimension ld.
void sort_vec_large(int m, int n, double* c, int ld);

}  // namespace lib

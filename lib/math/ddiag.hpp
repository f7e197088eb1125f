// The symmetric eigensolver's two kernels: Householder reduction to
// tridiagonal form (tred2e) and the implicit QL iteration with the final
// ascending sort (tql2e). Every program that diagonalises a real symmetric
// matrix goes through this pair, so that mode numbering and eigenvector signs
// come out the same everywhere; the arithmetic follows the published tred2 and
// tql2 (the edition with a fixed machine precision in the convergence test and
// the square root of 1 + p*p formed directly) operation for operation.
//
// Matrices are column-major with leading dimension nm >= n and are passed by
// their first element, so that a caller may hand over the leading n x n block
// of a larger array or a diagonal sub-block; rows n+1..nm are never touched.
// Both routines work in the caller's arrays, with work storage of their own
// (tred2e keeps the Householder rows aside, n (n - 1) / 2 reals).
#pragma once

#include "rt/workspace.hpp"

namespace lib {

// The relative machine precision of the convergence test (2 to the power -52).
inline constexpr double machep = 2.220446049250313e-16;
// QL iterations allowed per eigenvalue.
inline constexpr int max_ql_iterations = 30;

// Reduces the symmetric matrix held in the lower triangle of a (the strict
// upper triangle is never read) to tridiagonal form: d(1..n) the diagonal,
// e(2..n) the subdiagonal, e(1) = 0, z (nm x n) the orthogonal Q with
// Q^T A Q = T. a may be the same array as z, with the same results; a distinct
// a is left unchanged. n < 1 does nothing.
void tred2e(int nm, int n, const double* a, double* d, double* e, double* z);
// The same, the Householder rows kept in an array borrowed from work.
void tred2e(int nm, int n, const double* a, double* d, double* e, double* z, rt::Workspace& work);

// Eigenvalues and eigenvectors of the tridiagonal matrix (d, e(2..n)), with z
// on entry the transformation from tred2e (or the identity). On return with
// ierr = 0, d holds the eigenvalues in ascending order (equal ones in the order
// the iteration left them) and column i of z the eigenvector of d(i); e is
// destroyed. ierr = l > 0: eigenvalue l did not converge within 30 iterations;
// d(1..l-1) are converged but unsorted and the rest is partly transformed.
// n < 1 does nothing.
void tql2e(int nm, int n, double* d, double* e, double* z, int& ierr);

// The eigenvalues alone, for callers that use no eigenvector: the reduction
// without forming Q (work is n x n scratch with leading dimension n, and may
// be a itself when nm = n; a distinct a is not changed) and the QL iteration
// without z. d, e and ierr come out bit for bit as from tred2e followed by
// tql2e.
void tred2e_values(int nm, int n, const double* a, double* d, double* e, double* work);
void tql2e_values(int n, double* d, double* e, int& ierr);

namespace detail {
// tql2e with another limit on the iterations per eigenvalue. No finite input
// is known to need more than 30, so this is how tests reach the failure path.
void tql2e_limited(int nm, int n, double* d, double* e, double* z, int& ierr, int iteration_limit);
}  // namespace detail

}  // namespace lib

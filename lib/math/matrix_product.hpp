// Products of large matrices (the Duschinsky matrices, the Hessian
// projection, the orthonormality tests of the modes) in the arithmetic of the
// plain triple loop: every element is the sum over p = 1..k of
// op(A)(i, p) B(p, j), formed from zero in rising p, so the results are bit
// for bit those of the loops and the same on every machine. The work is
// blocked for the cache and vectorised across elements, never within one
// element's sum (which is also why these are not handed to BLAS, whose sums
// run in an order of its own).
//
// Matrices are column-major, passed by their first element with a leading
// dimension; C must not overlap A or B.
#pragma once

#include <cstddef>

namespace lib {

// C (m x n) = A B, with A m x k.
void product_nn(int m, int n, int k, const double* a, std::ptrdiff_t lda, const double* b, std::ptrdiff_t ldb,
                double* c, std::ptrdiff_t ldc);

// C (m x n) = A^T B, with A k x m: c(i, j) is the dot product of columns i of
// A and j of B.
void product_tn(int m, int n, int k, const double* a, std::ptrdiff_t lda, const double* b, std::ptrdiff_t ldb,
                double* c, std::ptrdiff_t ldc);

}  // namespace lib

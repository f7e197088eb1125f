// The orthogonalisation and the BLAS product sequence shared by the two
// orthogonalising projections.
#pragma once

#include "math/array_ref.hpp"
#include "rt/array.hpp"

namespace lib::detail {

// A copy of x (3 x n) moved to its centre of mass; the vectors of the
// mass-weighted projections are built about it.
rt::Array<double, 2> centred_copy(int n, ConstArrayRef<double, 2> x, ConstArrayRef<double, 1> mass);

// Modified Gram-Schmidt on the six columns of v (n3 x 6) in order, with BLAS
// ddot and dscal: a column left with a squared length of 1e-8 or less is set
// to zero (and, with report_dependent, reported as a dependent rotation).
// Column 1 is taken as it is.
void orthogonalise_rigid_vectors(int n3, rt::Array<double, 2>& v, bool report_dependent);

// hess (n3 x n3) = (I - V V^T) hess (I - V V^T), formed by the fixed sequence
// of dcopy and dgemm calls.
void apply_rigid_projection(int n3, const rt::Array<double, 2>& v, ArrayRef<double, 2> hess);

}  // namespace lib::detail

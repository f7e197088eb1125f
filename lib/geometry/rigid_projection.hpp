// The orthogonalisation and the BLAS product sequence shared by the two
// orthogonalising projections.
#pragma once

#include "math/array_ref.hpp"
#include "math/vec3.hpp"
#include "rt/array.hpp"

namespace lib::detail {

// A copy of x (3 x n) moved to its centre of mass; the vectors of the
// mass-weighted projections are built about it.
rt::Array<double, 2> centred_copy(int n, ConstArrayRef<double, 2> x, ConstArrayRef<double, 1> mass);

// Modified Gram-Schmidt on the six columns of v (n3 x 6) in order, with BLAS
// ddot and dscal: a column left with a squared length of 1e-8 or less is set
// to zero (and, with report_dependent, reported as a dependent rotation).
// Column 1 is taken as it is. Returns whether a rotation (column 4 to 6) was
// set to zero.
bool orthogonalise_rigid_vectors(int n3, rt::Array<double, 2>& v, bool report_dependent);

// The rotation vectors of a molecule that is linear about the unit axis a
// but not exactly straight, whose rotation about a is therefore not null:
// columns 4 to 6 of v (n3 rows each, one after the other), the rotations
// about the x, y and z axes as built (each linear in its axis), become the
// rotations about the parts of those axes across a, e_k - a_k a. The column
// whose axis is nearest to a (the first of the largest |a_k|) is set to zero;
// the other two span the two rotations across the molecule's axis exactly.
// In a principal-axis frame they are the rotations about the two axes across
// the molecule, but for parts in 1e-16.
void drop_rotation_about_axis(int n3, double* v, const math::Vec3& a);

// hess (n3 x n3, symmetric) = P hess P with P = I - V V^T for the six
// columns of v (n3 x 6, not necessarily orthogonal), as the update
// hess - V Y^T - Y V^T with W = hess V, K = V^T W and Y = W - V K / 2: a
// rank-12 update in place, of order n3^2, without forming P. Each element
// of W and K sums over rising index from zero. The lower triangle is formed
// (hess(i, j) - sum over the columns m of V(i, m) Y(j, m) + Y(i, m) V(j, m),
// in rising m) and mirrored, so that the result is exactly symmetric.
void project_rigid_motions(int n3, const rt::View<double, 2>& v, ArrayRef<double, 2> hess);

// hess (n3 x n3) = (I - V V^T) hess (I - V V^T), formed by the fixed sequence
// of dcopy and dgemm calls.
void apply_rigid_projection(int n3, const rt::Array<double, 2>& v, ArrayRef<double, 2> hess);

}  // namespace lib::detail

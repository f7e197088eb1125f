// The frame construction and the choice of sign pattern shared by the four
// frame routines.
#pragma once

#include "math/array_ref.hpp"
#include "math/vec3.hpp"
#include "rt/array.hpp"

namespace lib::detail {

enum class FrameSolver {
  tred2e_tql2e,  // inertm
  diag_symm,     // the other three
};

// The inertia tensor of the masses at x (3 x n), about the origin: x is
// taken as already centred.
rt::Array<double, 2> inertia_tensor(int n, ConstArrayRef<double, 1> mass, ConstArrayRef<double, 2> x);

// Moves x (3 x n) to its centre of mass in place and returns the rotation R
// into its principal-axis frame (rows = axes). x itself is not turned.
math::Mat3 centre_and_principal_axes(int n, ConstArrayRef<double, 1> mass, ArrayRef<double, 2> x,
                                     FrameSolver solver);

// S R for sign pattern t = 1..4: diag(1,1,1), (1,-1,-1), (-1,1,-1), (-1,-1,1).
math::Mat3 with_sign_pattern(int t, const math::Mat3& r);

// The pattern (1..4) whose rotation brings the centred x closest to x1, by
// sqrt(sum of squared differences) / n; the earlier pattern on a tie, and
// pattern 1 when no distance is below 1e99 (NaN coordinates).
int closest_sign_pattern(int n, const math::Mat3& r, ConstArrayRef<double, 2> x,
                         ConstArrayRef<double, 2> x1);

}  // namespace lib::detail

// A geometry and one vector per atom turned into the principal-axis frame,
// with a chosen pair of axis reversals. ruvolt carries it; nothing in a run
// calls it.
#pragma once

#include "math/array_ref.hpp"
#include "math/vec3.hpp"

namespace numfreq {

// x (3 x n) is moved to its centre of mass and turned into its principal-axis
// frame (axes of smallest, middle and largest moment, each with its largest
// component positive, the third the cross product of the first two); v
// (3 x n) is turned with it but not moved. itype chooses the sign pattern of
// the axes: 0 none, 1 (1,-1,-1), 2 (-1,1,-1), 3 (-1,-1,1), each a proper
// rotation. vector returns the rotation applied, its rows the new axes. An
// itype outside 0 to 3 is a run-time error (exit 2) instead of the zero
// matrix that would collapse every coordinate.
void inertmv_rot(int n, lib::ConstArrayRef<double, 1> mass, lib::ArrayRef<double, 2> x, lib::ArrayRef<double, 2> v,
                 math::Mat3& vector, int itype);

}  // namespace numfreq

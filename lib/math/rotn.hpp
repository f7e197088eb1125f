// Turning a set of 3-vectors with one 3 x 3 matrix.
#pragma once

#include "math/array_ref.hpp"
#include "math/vec3.hpp"

namespace lib {

// v(:,i) = r v(:,i) for i = 1..n, each product formed from the old column.
// n < 1 does nothing.
void rotn(int n, const math::Mat3& r, ArrayRef<double, 2> v);
void rotn(int n, ConstArrayRef<double, 2> r, ArrayRef<double, 2> v);
// The same on n vectors stored one after another (3 n reals).
void rotn(int n, const math::Mat3& r, double* v);

}  // namespace lib

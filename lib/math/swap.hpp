// Exchanging two runs of reals element by element, as the orientation code
// exchanges two columns of a 3 x 3 matrix.
#pragma once

#include "math/array_ref.hpp"

namespace lib {

// For i = 1..n: a(i) and b(i) change places. n < 1 does nothing.
void swap(ArrayRef<double, 1> a, ArrayRef<double, 1> b, int n);
// The same on runs given by their first element (a column of a matrix, or
// any n consecutive reals).
void swap(double* a, double* b, int n);

}  // namespace lib

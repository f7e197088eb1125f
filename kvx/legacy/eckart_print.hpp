// The axis-by-axis Eckart rotation of a displaced geometry and the matrix
// printer of the legacy package; both write on standard output.
#pragma once

#include <string_view>

#include "math/array_ref.hpp"

namespace legacy {

using lib::ArrayRef;
using lib::ConstArrayRef;

// Turns x (3 x n) about x, then y, then z, each time by the angle that
// satisfies the rotational Eckart condition about that axis against x0,
// found by Newton steps of at most 0.1 rad; the nc companion columns of c
// (m rows, the leading 3n entries of each) turn with it. Atom i weighs
// ratmas(3i). More than 1001 steps about one axis stop the program with
// "cant opt theta ?" (exit 1).
void my_eckart(ConstArrayRef<double, 2> x0, ArrayRef<double, 2> x, ConstArrayRef<double, 1> ratmas, int n,
               ArrayRef<double, 2> c, int m, int nc);

// Prints the leading n x n block of a (leading dimension m) under the title
// str, ten columns to a block, with nd decimals (0..9); entries are scaled by
// 10**6 when all are below 1e-5. The row format keeps the last digit it was
// given: an nd outside 0..9 leaves it unusable, and the first row written
// with it is a run-time error (exit 2).
void pr(ConstArrayRef<double, 2> a, int m, int n, int nd, std::string_view str);

}  // namespace legacy

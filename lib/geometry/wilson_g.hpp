// Wilson's kinetic-energy matrix of a set of internal coordinates.
#pragma once

#include "math/array_ref.hpp"
#include "rt/workspace.hpp"

namespace lib {

// g (m x m) = B M^-1 B^T for b (m x 3n, columns atom by atom) and the atomic
// masses (n). Only the lower triangle is summed, each element over the 3n
// columns in rising order; the upper triangle is its copy, so g is exactly
// symmetric. m = 0 writes nothing; n = 0 gives the zero matrix. An atom
// without a positive mass prints a message naming it and ends the program
// with exit status 1 (its weight would be infinite).
void get_wilson_g_matrix(int n, int m, ConstArrayRef<double, 1> mass, ConstArrayRef<double, 2> b,
                         ArrayRef<double, 2> g);
// The same, its work array borrowed from a run's workspace.
void get_wilson_g_matrix(int n, int m, ConstArrayRef<double, 1> mass, ConstArrayRef<double, 2> b,
                         ArrayRef<double, 2> g, rt::Workspace& work);

}  // namespace lib

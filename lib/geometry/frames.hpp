// Principal-axis frames and the rotation of coordinates and force constants.
//
// The frame of a geometry: origin at its centre of mass; axes e1, e2, e3 the
// eigenvectors of its inertia tensor in ascending order of moment, e1 and e2
// each with its first component of largest magnitude positive, e3 = e1 x e2.
// A rotation R holds the axes as its rows: a position turns as
// x' = R (x - centre), a vector as v' = R v, a 3 x 3 Hessian block as
// R F R^T. Geometries are 3 x n, column i = atom i; Hessians 3n x 3n, indexed
// atom by atom.
#pragma once

#include "math/array_ref.hpp"
#include "math/vec3.hpp"

namespace lib {

// The element of v(1..n) of largest magnitude, with its sign; the first one
// on equal magnitudes (within magnitude_tie_tolerance, as in the sign rule of
// the eigenvectors). 0 for a vector without a nonzero element, and for
// n < 1.
double max_abs(int n, ConstArrayRef<double, 1> v);

// Every 3 x 3 block of fc (3n x 3n) becomes R F(i,j) R^T, each from the
// unturned matrix; terms below 1e-300 in magnitude are flushed to 0; then fc
// is made exactly symmetric (each mirror pair replaced by its mean). The
// matrix is turned in place, a block and its mirror at a time.
void rot_fc(int n, const math::Mat3& vector, ArrayRef<double, 2> fc);
void rot_fc(int n, ConstArrayRef<double, 2> vector, ArrayRef<double, 2> fc);

// x is moved to its centre of mass and turned into its principal-axis frame
// (the frame found with tred2e and tql2e).
void inertm(int n, ConstArrayRef<double, 1> mass, ArrayRef<double, 2> x);

// As inertm (the frame found with diag_symm), and fc, the Cartesian Hessian
// of x, is turned with the same rotation; vector returns that rotation.
void inertm_fc(int n, ConstArrayRef<double, 1> mass, ArrayRef<double, 2> x,
               ArrayRef<double, 2> fc, math::Mat3& vector);

// x is moved to its centre of mass and turned into its own principal-axis
// frame with the one of four sign patterns of the axes that brings it
// closest to the reference x1 (itself centred and in its frame; atoms
// correspond by index); v (3 x n) is turned with the same rotation. When no
// pattern gives a finite distance (a NaN centre or reference), the frame
// keeps the first pattern.
void inertmv_ref(int n, ConstArrayRef<double, 1> mass, ConstArrayRef<double, 2> x1,
                 ArrayRef<double, 2> x, ArrayRef<double, 2> v);

// As inertmv_ref with two vector sets, v1 (3 x m1) and v2 (3 x m2).
void inertmv2_ref(int n, int m1, int m2, ConstArrayRef<double, 1> mass,
                  ConstArrayRef<double, 2> x1, ArrayRef<double, 2> x, ArrayRef<double, 2> v1,
                  ArrayRef<double, 2> v2);
// The same, returning the rotation applied to x (centred) and to the vectors,
// for quantities that are not sets of 3-vectors (a tensor turns as R T R^T).
void inertmv2_ref(int n, int m1, int m2, ConstArrayRef<double, 1> mass,
                  ConstArrayRef<double, 2> x1, ArrayRef<double, 2> x, ArrayRef<double, 2> v1,
                  ArrayRef<double, 2> v2, math::Mat3& rotation);

}  // namespace lib

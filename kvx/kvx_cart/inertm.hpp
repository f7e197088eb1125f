// The Cartesian program's principal-axis frame of one state.
//
// The origin is the centre of mass of the atoms of atomic number 2 or more
// (hydrogen is left out of the centre); the inertia tensor is then formed
// from all atoms about that centre. The new x axis is the axis of the largest
// principal moment and z that of the smallest, with no sign or handedness
// correction, so the transformation can be a reflection.
#pragma once

#include "math/array_ref.hpp"

namespace kvx_cart {

// Moves x (3 x n, bohr) to the centre and turns it and every column of c
// (3n x nvec, atom by atom) into the frame, writing the trace of each step on
// the open unit ndbg. atmas (n) in any unit (the program passes electron
// masses, the unit of the inertia values in the trace). Returns the
// handedness of the turn: +1 for a proper rotation, -1 for a reflection.
// A molecule without an atom of atomic number 2 or more has no such centre:
// the centre of mass of all atoms is taken instead and the trace says so.
int inertm(lib::ArrayRef<double, 2> x, lib::ArrayRef<double, 2> c, int n, int nvec,
           lib::ConstArrayRef<int, 1> nat, lib::ConstArrayRef<double, 1> atmas, int ndbg);

}  // namespace kvx_cart

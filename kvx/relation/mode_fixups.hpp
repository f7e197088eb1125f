// What the run does to the two states' modes around the Duschinsky step: one
// state may take over the other's Hessian and modes before it, and the signs
// of the modes may be fixed after it. The sign of a normal mode is arbitrary
// while the Duschinsky results depend on it; a fix-up reverses modes
// (negates columns of the mass-weighted modes cm; the Cartesian-form modes c,
// the Hessians and the frequencies stay as they are) and then recomputes the
// Duschinsky results, so that they always describe the current modes.
// Nothing here prints.
#pragma once

#include "kvx/states.hpp"
#include "rt/array.hpp"

namespace file_class {

// same_hessian 1: state 2's fcm, fc, cm and c become copies of state 1's;
// 2: state 1's become copies of state 2's; any other value: nothing. The
// frequencies, geometry and masses of the receiving state stay its own.
void use_same_hessian(rt::Array<states, 1>& this_, int same_hessian);

// When positive_diag is set: every mode of both states is brought into the
// standard phase (the first element of largest magnitude positive), the
// Duschinsky results are recomputed, then each mode of state 2 whose matched
// element s(order1(i), order2(i)) of state 1 is negative is reversed and the
// results are recomputed again. Afterwards no matched element is negative.
// Otherwise nothing happens.
void set_positive_diag(rt::Array<states, 1>& this_, bool positive_diag);

// When proper_rotation is set: the determinant of each state's cm is found
// from its LU factorisation (LAPACK dgetrf; product of the diagonal of U, its
// sign reversed once for each row whose pivot is not the row itself). Of the
// matched pairs the one with the smallest signed element s(order1(i),
// order2(i)) of state 1 is chosen (the first on a tie); a state whose
// determinant is negative has its mode of that pair reversed, so that both
// mode matrices become proper rotations. The Duschinsky results are then
// recomputed. A singular matrix (determinant 0) is left alone. Otherwise
// nothing happens.
void set_proper_rotation(rt::Array<states, 1>& this_, bool proper_rotation);

}  // namespace file_class

// The point group of a state and, on request, the state made exactly
// symmetric under it.
#pragma once

#include "kvx/states.hpp"
#include "rt/workspace.hpp"
#include "math/array_ref.hpp"

namespace file_class {

// Finds the point group of the state's geometry x (point_group1 with nat,
// mass and symm_tol) and stores it: new_pgrp, nrep, nr_lw, nr_hi, ir_name,
// with keep_basis the symmetry-adapted basis trans_symm (one vector per
// column; only the symmetry-blocked modes read it, and without keep_basis it
// is formed aside and dropped), mirror and id3, and with enforce_symm id9
// (only the symmetrisation of the Hessian reads it; otherwise it stays as it
// was); x_pgrp records the geometry the basis belongs to. This happens in
// every run.
//
// With enforce_symm, and a group other than "C1", the state is then made
// symmetric. First, where its frame stands off the symmetry elements of the
// operations found (lib::symmetry_element_turn removes at least three
// quarters of the asymmetry and moves an atom by more than 1e-8 bohr), it
// is turned onto them (x, fc and, for coupling data accepted for this
// state, x_nac and nacme_x), so that the symmetric geometry stays within the
// rounding of the input. Then set_mirror on x and fc, x and fc replaced by
// their symmetry images (get_array3, get_array9), and, for coupling data
// accepted for this state (ifnac), x_nac and nacme_x likewise (get_array3,
// get_array3s); fcm is rebuilt from the symmetric fc, x_pgrp becomes the
// symmetric geometry, and get_inertial puts the state back into its
// principal-axis frame. A geometry or Hessian whose images deviate by more
// than symm_tol RMS stops the run in the averaging routines (exit 1), with
// their messages.
void get_enforce_symm(states& this_, bool enforce_symm, bool keep_basis = true);
// The same, a basis that is not kept borrowed from a run's workspace.
void get_enforce_symm(states& this_, bool enforce_symm, bool keep_basis, rt::Workspace& work);

}  // namespace file_class

namespace kvx {

// The mirror-plane clean-up of n atoms at x (3, n) and their Cartesian
// Hessian fc (3n, 3n), for each axis k with mirror(k) true:
//   every |x(k, a)| < tol becomes exactly 0;
//   for two atoms a and b in that plane (|x(k, .)| < tol), each Hessian
//   element coupling an in-plane component of one with the k component of
//   the other is set to 0 when its magnitude is at most tol; a larger one
//   stays and is reported on standard output,
//     "Set mirror fc(     r ,     s ) =       value > tol(         tol )".
// Elements are visited row atom, row component, column atom, column
// component, so each forbidden pair is met from both sides. tol of zero or
// below changes nothing.
void set_mirror(int n, lib::ArrayRef<double, 2> x, lib::ArrayRef<double, 2> fc, lib::ConstArrayRef<bool, 1> mirror,
                double tol);

}  // namespace kvx

// Normal modes of a state: the projection of translations and rotations out
// of its Hessian, and the frequencies and mass-weighted modes of its current
// mass-weighted Hessian. A frequency is the signed square root of an
// eigenvalue of the mass-weighted Hessian, in hartree; a negative one is an
// imaginary mode. Modes are numbered in ascending order of eigenvalue.
#pragma once

#include <vector>

#include "kvx/states.hpp"
#include "math/array_ref.hpp"
#include "rt/workspace.hpp"

namespace file_class {

// Removes the rigid motions of the geometry x from the Hessian, by the
// method proj_hessian names:
//   1: projtrm_rot on fcm, fc rebuilt from fcm;
//   2: project_xhessian_rot on fc, fcm rebuilt from fc;
//   3: project_mhessian_rot on fcm, fc rebuilt from fcm;
//   any other value: nothing.
// An ONIOM state is never projected: its Hessian is a block cut out of a
// larger system and has no rigid motions of its own. With
// projected_frequencies (the symmetry-blocked modes' report compares them,
// and nothing else reads them) freq1 keeps the frequencies of fcm as it
// leaves this step; without, freq1 is left as it was. The copies of the
// Hessians at this point (fcm1, fc1) and their modes (cm1) are read by no
// later step, so they are not formed: each would hold an n3 x n3 matrix.
// First, linear is set when the state's atoms lie on one line
// (lib::is_linear on x with massau: the smallest principal moment at most
// 1e-7 of the largest; never for an ONIOM state): such a molecule has five
// rigid motions, and the projections, which take the same decision, drop
// its rotation about its axis.
void get_proj_hessian(states& this_, int proj_hessian);
// The same, its large work arrays borrowed from the run's workspace.
void get_proj_hessian(states& this_, int proj_hessian, rt::Workspace& work, bool projected_frequencies = true);

// freq and cm: the frequencies and mass-weighted modes (one per column) of
// fcm, which is left as it is; the rigid modes first (place_rigid_modes).
void get_freq(states& this_);
void get_freq(states& this_, rt::Workspace& work);

// The rigid modes of a state are its modes that lie in the space of its
// rigid motions at its geometry x (lib::rigid_motion_basis): the
// first_vibration - 1 modes (six, five for a linear state) of largest share
// in it, wherever their eigenvalues put them. They take modes 1 to 6 (1 to
// 5), in their order; the vibrations follow in ascending order, an
// imaginary one (negative frequency) first. The modes of a minimum already
// stand so and are not touched; an ONIOM state has no rigid motions of its
// own and keeps its order. cm, freq, and where allocated irrep and the
// mode numbers in ir_idx follow the modes; with with_projected_frequencies,
// freq1, the frequencies of the same Hessian in ascending order, takes the
// same places.
void place_rigid_modes(states& this_, bool with_projected_frequencies);
// Puts the modes into the order `order` (mode p becomes the old mode
// order[p - 1], for all n3 modes): cm, freq, and where allocated irrep and
// the mode numbers in ir_idx follow them; freq1 too with
// with_projected_frequencies.
void reorder_modes(states& this_, const std::vector<int>& order, bool with_projected_frequencies);
// The mode order that place_rigid_modes sets (mode p is the old mode
// order[p - 1]), empty where the modes already stand so.
std::vector<int> rigid_first_order(const states& this_);

// eval and vector: the eigenvalues and eigenvectors of the symmetric
// n3 x n3 matrix (diag_symm, ascending, signs fixed), each eigenvalue then
// replaced by its signed square root. matrix is not changed.
void diagonalise_frequencies(int n3, lib::ConstArrayRef<double, 2> matrix, lib::ArrayRef<double, 1> freq,
                             lib::ArrayRef<double, 2> modes);
void diagonalise_frequencies(int n3, lib::ConstArrayRef<double, 2> matrix, lib::ArrayRef<double, 1> freq,
                             lib::ArrayRef<double, 2> modes, rt::Workspace& work);

// The same frequencies, bit for bit, without the eigenvectors, for the
// frequency lists that no mode goes with (the "Original" and projected
// frequencies of the report).
void frequencies_only(int n3, lib::ConstArrayRef<double, 2> matrix, lib::ArrayRef<double, 1> freq,
                      rt::Workspace& work);

}  // namespace file_class

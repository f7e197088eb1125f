// Creation and release of a state record's resizable arrays. The sizes come
// from the record itself (n = natom, m = n3, and nr for the
// internal-coordinate arrays), so state 2 is sized by its own counts; a
// negative count gives extent 0. Creating an array that exists already is a
// run-time error (exit 2) naming the array; releasing skips absent arrays,
// so releasing a record that was never allocated does nothing.
#pragma once

#include "kvx/states.hpp"

namespace file_class {

// Creates the arrays of a state whose size follows from its atom count
// (with iqm and iqm3 when ifoniom is true), of its (m, m) matrices only fc,
// fcm, cm and s: the others are formed by the steps that need them (cmr2,
// s_o, s_c, trans_symm) or, read by no step that writes a result, never
// (fc0, fcm0, fc1, fcm1, cm0, cm1, c0, c). z, scales, br, iztype and intdef
// start at zero and every irrep as "A" followed by five blanks; the rest are
// zero-filled as well.
void kvx_allocate(states& this_);

// Makes z, zd, scales, br, iztype and intdef (created by kvx_allocate for
// int_coord_capacity coordinates) hold at least rows coordinates: when they
// hold fewer, each is created anew for rows or twice as many as before,
// whichever is more, with its elements so far in place and zeros after
// them. A size that cannot be addressed is a run-time error (exit 2);
// running out of memory ends the run (exit 1) with a message saying so.
void hold_int_coords(states& this_, int rows);

// Creates bm (m, m), ga_factor (m, m) and b (m, m).
void int_allocate(states& this_);

// Releases bm, ga_factor, b, each only if present.
void int_deallocate(states& this_);

// Releases fc and fcm: once the modes are formed, no step that writes a
// result reads them but the symmetry-blocked modes (point_group) and the
// projection of fc onto the internal coordinates (proj_f0); they are the
// largest arrays of a state beside its modes.
void release_hessians(states& this_);

// Releases the Hessians, the plain and mass-weighted modes' work copies and
// the symmetry transform (fc, fc0, fc1, fcm, fcm0, fcm1, c, c0, cm0, cm1,
// trans_symm), each only if present: after the Cartesian result files no
// step reads them, and they are the largest arrays of a state. cm, the
// Duschinsky matrix s and the per-mode results stay.
void release_cartesian_work(states& this_);

// Releases every array that kvx_allocate creates, in the order of creation,
// and the (m, m) arrays that steps form, each only if present. The
// internal-coordinate arrays are left alone.
void dush_deallocate(states& this_);

}  // namespace file_class

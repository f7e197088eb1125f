// A pair whose molecule is straight in one state and bent in the other. The
// straight state has five rigid motions and 3N-5 vibrations, the bent one six
// and 3N-6: the straight state's extra vibration is one component of a
// degenerate bend, which the bent state turns into its rotation about its
// axis. Which component that is depends on the bent state: the eigensolver
// gives each degenerate bend in a basis of its own, at any angle to the bent
// state's bending plane, and would share the bend's displacement between
// the component that the result files list as rigid (row 6) and its partner.
#pragma once

#include "kvx/states.hpp"
#include "rt/array.hpp"

namespace file_class {

// Nothing unless exactly one of the two states is linear. Then, in the
// straight state S, with a its axis and B the other state's geometry (both
// in the frame they have now, S's masses):
//   the bending plane holds a and u, the direction across a in which B's
//     atoms lie farthest from the line through B's centre of mass along a
//     (largest eigenvalue of the sum over atoms of m p p^T, p the atom's
//     offset across a); v = a x u is normal to it;
//   the bends are S's vibrations (modes 6 to n3) that move the atoms across
//     a more than along it; in mode order, each bend not yet paired is
//     paired with the later unpaired bend that has the largest overlap with
//     it turned a quarter turn about a (each atom's a x d), when that overlap
//     is above bend_partner_overlap: the two components of one bend, however
//     far apart a split Hessian puts their frequencies. Each pair whose
//     symmetry labels are the same is turned within itself so that its
//     first mode moves the atoms along v alone (across the plane) and its
//     second one within the plane, each with the sign rule of the
//     eigensolver (sort_vec_large); a degenerate pair keeps its
//     frequencies, the modes of a split one take the curvature along them
//     (cos^2 t f_i^2 + sin^2 t f_j^2 for a turn by t, signed squares);
//   of the bends' components across the plane, the one nearest (largest
//     |overlap|) to B's rotation about a, the mass-weighted vector of
//     a x (x_B - centre), becomes mode 6, with its frequency and label; the
//     modes from 6 up to its old place move up by one. When S's modes carry
//     more than one symmetry label (symmetry-blocked modes) nothing moves.
// When B lies along a (no plane) nothing changes. B is not changed.
void orient_straight_bends(rt::Array<states, 1>& this_);

// Two bends are the components of one bend when the one turned a quarter
// turn about the axis has more than this overlap with the other (1 for a
// straight molecule, 0 between different bends).
inline constexpr double bend_partner_overlap = 0.5;

}  // namespace file_class

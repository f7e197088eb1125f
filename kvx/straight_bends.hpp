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
//     a more than along it, taken two by two in mode order; each such pair
//     whose frequencies agree within degenerate_bend_tolerance and whose
//     symmetry labels are the same is turned within itself so that its
//     first mode moves the atoms along v alone (across the plane) and its
//     second one within the plane, each with the sign rule of the
//     eigensolver (sort_vec_large); the frequencies stay in place;
//   of the bends' components across the plane, the one nearest (largest
//     |overlap|) to B's rotation about a, the mass-weighted vector of
//     a x (x_B - centre), becomes mode 6, with its frequency and label; the
//     modes from 6 up to its old place move up by one. When S's modes carry
//     more than one symmetry label (symmetry-blocked modes) nothing moves.
// When B lies along a (no plane) nothing changes. B is not changed.
void orient_straight_bends(rt::Array<states, 1>& this_);

// Two modes of a bend pair are degenerate when their frequencies differ by
// at most this fraction of the larger.
inline constexpr double degenerate_bend_tolerance = 1e-3;

}  // namespace file_class

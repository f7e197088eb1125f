// The internal-coordinate analysis of the two states: the comparison of
// their coordinate sets and, from it, the Duschinsky relation, displacements,
// Huang-Rhys factors and reorganization energies in internal coordinates.
#pragma once

#include <vector>

#include "kvx/reading/input_data.hpp"
#include "kvx/states.hpp"
#include "rt/array.hpp"
#include "rt/workspace.hpp"

namespace kvx {

// The pair this_ (state 1, state 2; sizes of state 1) must carry the same
// coordinate definitions: the first coordinate whose four atoms differ
// prints on standard output
//   "Changed internal coordinate" i (I6), the two definitions (4I6, 4X, 4I6),
//   "Error: Definitions of internal coordinates are changed!"
// and ends the run (exit 1); equal leading definitions with different
// counts print "Error: numbers of internal coordinates are not same:" and
// the two counts (2I6) and end the run (exit 1). Nothing is changed then.
//
// Otherwise zd of state 1 = z2 - z1 (angles wrapped into [-pi, pi]; a change
// of exactly +-pi stays) and zd of state 2 = -zd of state 1. Into the report
// (unit fout): "Large changes in internal coords:" with one line per stretch
// that changes by more than 0.01 angstrom; into the report and onto
// standard output, a warning naming each angular coordinate whose change
// exceeds pi/2, with its values in both states (degrees), and once a line
// on what that means; then the table "print xd and zd" of every change
// beside its linear estimate B1 (x2 - x1).
//
// Then, for both states (p = 1, 2; B_p from br, L_p = cm,
// A_p = ga = ga_factor C_p^T with C_p = B_p M_p^(-1/2), W_p = bm, each state
// over its own nv non-redundant coordinates):
//   cmr2 = W_p L_p, the modes in the state's non-redundant coordinates;
//   s_o of state 1 = cmr2_1^T (A_2 B_2 M_2^(-1/2) L_2), of state 2 the same
//     with the states exchanged (each mode in its own state's coordinates);
//   s_c of state 1 = cmr2_1^T (A_1 B_2 M_2^(-1/2) L_2) (both in state 1's
//     coordinates), of state 2 exchanged, each column scaled to length 1 (a
//     column of length 1e-8 or less, a mode with no internal-coordinate
//     component such as a translation, stays as formed, with a warning on
//     standard output when it belongs to a vibration, a mode from 7 on (6
//     on when its state is linear) of 1 cm-1 or more);
//   proj_reorg_ene;
//   d0_c = (sum over the nv coordinates of (A_p dz_p)(j) cmr2_p(j, i)) /
//     zptlen (the state's own zero-point length: a placeholder only for its
//     rigid modes), state 2's sign made state 1's row by row, but where
//     only state 2's prints as more than zero (match_signs_to_state1);
//   d_c = zptlen d0_c / 0.529177249, lam_c = freq d0_c^2 / 2 (lamt_c their
//     sum over all modes), hr_c = d0_c^2 / 2;
//   with keys.d_sign_same_to_cart, d_c and d0_c take the signs d_sign_cart
//     (take_cartesian_signs); hr_c and lam_c keep theirs.
// A state whose G step left more non-redundant than redundant coordinates,
// or a per-mode result that is not a number, ends the run (exit 1) with a
// message naming the state and the mode.
void check_int_coord(rt::Array<file_class::states, 1>& this_, const input_data::InputData& keys, int fout);
// The same, its large work arrays borrowed from the run's workspace.
void check_int_coord(rt::Array<file_class::states, 1>& this_, const input_data::InputData& keys, int fout,
                     rt::Workspace& work);

// State 2's displacement takes state 1's sign row by row of the result
// files: on row i (state 1's mode a = row_mode1[i - 1], state 2's mode b =
// row_mode2[i - 1]; mode i of each without a pairing, or where one is no
// permutation of the modes) d0_2(b) becomes
// -d0_2(b) where d0_1(a) d0_2(b) < 0. A d0_1(a) that prints as zero (below
// 5e-6) gives no sign to a d0_2(b) that does not: its sign is the rounding
// of the projection, which the atom numbering sets, and state 2 keeps its
// own, that of its Cartesian displacement.
void match_signs_to_state1(int n3, const rt::Array<double, 1>& d0_1, rt::Array<double, 1>& d0_2,
                           const std::vector<int>& row_mode1 = {}, const std::vector<int>& row_mode2 = {});

// d_c(i) and d0_c(i) become -|.| where d_sign_cart(i) < 0 and |.| otherwise.
void take_cartesian_signs(int n3, const rt::Array<double, 1>& d_sign_cart, rt::Array<double, 1>& d_c,
                          rt::Array<double, 1>& d0_c);

}  // namespace kvx

// The vibrations of a state in ascending order, and the basis of each of its
// degenerate sets taken from the other state. A degenerate set (the E pair
// of a symmetric top, a bend pair of a straight molecule) has equal
// frequencies, and any orthonormal basis of it is as good a set of normal
// modes as another: the eigensolver's is an accident of the orientation and
// numbering of the file. The result files pair each row's mode of one state
// with a mode of the other, and a spectrum treats each row by itself, so
// which combination of the set stands on which row decides how the set's
// displacement is shared among the other state's modes.
#pragma once

#include <vector>

#include "kvx/states.hpp"
#include "rt/array.hpp"

namespace file_class {

// Two vibrations belong to one degenerate set when their frequencies differ
// by less than this (cm-1), one unit of the last decimal the result files
// print: rounding the Hessian that a frequency file prints to six
// significant digits splits a degenerate pair by up to a few thousandths of
// a wavenumber.
inline constexpr double degenerate_wavenumber = 0.01;

// A turn within a set that changes the sum of its squared diagonal overlaps
// by no more than this is not made: no partner mode tells its members apart.
inline constexpr double undecided_overlap = 1e-10;
// Nor is a turn by less than this angle (radians): it changes no digit the
// result files print (five decimals of a displacement of a few hundred, seven
// digits of a Duschinsky element), and a set whose basis already follows the
// partner that closely (a state against itself, or an Eckart fit that leaves
// the two sets a rounding apart) keeps it bit for bit.
inline constexpr double smallest_set_turn = 1e-8;

// The modes first..n3 of st (its vibrations as the pair numbers them) in
// ascending order of frequency, equal ones as they stand; the rigid modes
// before them stay. cm, freq, irrep and ir_idx follow (reorder_modes).
void sort_vibrations(states& st, int first);

// The degenerate sets among modes first..n3 of st (which stand in ascending
// order): runs of two or more modes, each frequency within
// degenerate_wavenumber of the one before it.
std::vector<std::vector<int>> degenerate_sets(const states& st, int first);

// Each state's vibrations in ascending order (sort_vibrations from the pair's
// first vibration, first_vibration(state 1, state 2)); then the basis of
// each degenerate set of state 1 and then of state 2, turned within the set
// so that its block of the Duschinsky matrix with the other state's modes
// it is paired with is as diagonal as it can be: the largest sum of squared
// overlaps of the set's k members with k partner modes, member i with
// partner i. The partner modes are those in the set's rows when the rows
// pair the modes by their order (sort_mode 0), and otherwise (sort_mode 1 to
// 3) the k vibrations of the other state that lie most in the set's span
// (the sum of their squared overlaps with its members, which no basis of the
// set changes), in their order. Each turned mode keeps the frequency of its
// row and takes the sign rule of the eigensolver (sort_vec_large). Members
// of different symmetry species (point_group) are not mixed: of two such,
// the turn is an exchange of their places, labels and all, or nothing.
// Where the other state's modes tell the members apart, the set's
// displacement, its species labels and its pairing follow them, whatever
// the orientation and numbering of the files; where none does, the set
// keeps the eigensolver's basis.
// A turned set whose members' frequencies differ (by up to
// degenerate_wavenumber) is recorded in st.turned_sets, with its members as
// they stood before the turn.
void orient_degenerate_sets(rt::Array<states, 1>& this_);

// The frequency (hartree) each mode of st takes for the quantities of the
// displacement d (d(i) along mode i, in any units): its own, but in a turned
// set one frequency shared by the set's rows, omega with
// omega |omega| sum_a d(a)^2 = sum_i f_i |f_i| u_i^2, where u_i is the
// displacement along member i as the eigensolver gave it, with frequency
// f_i. A set is one level whose members' frequencies differ only by the
// rounding of the Hessian; a turned row is a mixture of the members, so no
// one member's frequency is its own. The shared one lies among the
// members' and keeps the set's reorganization energy, sum_a omega |omega|
// d(a)^2 / 2, what it was before the turn, whatever the turn. The rows keep
// their own frequencies for everything else (the frequency columns, the
// pairing, the zero-point energy).
rt::Array<double, 1> set_frequencies(const states& st, const rt::Array<double, 1>& d);

}  // namespace file_class

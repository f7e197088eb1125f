// How the Cartesian program scores and measures each Eckart candidate, and
// which candidate it keeps.
#pragma once

#include <array>

#include "math/array_ref.hpp"

namespace kvx_cart {

// The candidate's score: the reorganization energy in cm-1 of the state whose
// frequencies eval1 (cm-1, all n3 modes, sign ignored) and displacements d
// (bohr times the square root of an electron mass) are given,
// sum_i 1/2 (c |eval1(i)|)^2 d(i)^2 / c with c = 4.55634e-6 hartree per cm-1,
// added in rising i. The other state's frequencies play no part.
double getlambda(int n3, lib::ConstArrayRef<double, 1> eval1, lib::ConstArrayRef<double, 1> d);

// The root-mean-square distance between corresponding atoms of x1 and x2
// (3 x n, n >= 1), in their length unit.
double getcoord2(int n, lib::ConstArrayRef<double, 2> x1, lib::ConstArrayRef<double, 2> x2);

// Whether a later candidate's score displaces the choice so far: only when
// it is strictly smaller. Ties keep the earlier candidate, and a comparison
// with a score that is not a number is false, so such a score never wins
// and, as the first candidate's score, is never displaced.
inline bool displaces(double score, double best) { return score < best; }

// The candidate (1..4) kept from the four scores: candidate 1 first, then
// each later one that displaces the choice so far.
int choose_candidate(const std::array<double, 4>& elamt);

}  // namespace kvx_cart

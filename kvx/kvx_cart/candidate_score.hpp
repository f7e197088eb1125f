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

// The candidate (1..4) kept from the four scores: candidate 1 first, then a
// later one only when its score is strictly smaller than the smallest so far.
// Ties go to the lower candidate; a score that is not a number never wins
// and, as candidate 1's score, is never displaced.
int choose_candidate(const std::array<double, 4>& elamt);

}  // namespace kvx_cart

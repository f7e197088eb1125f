// Diagnostics for normal modes and overlap matrices, kept for debugging a
// run by hand: no step of a run calls them. They take all their data as
// arguments and write on a unit ndbg that the caller has opened.
#pragma once

#include "math/array_ref.hpp"

namespace kvx {

// Checks n3 modes c (n3 x n3, one per column) against six vectors l (n3 x 6,
// one per column) that span the translations and rotations: modes 1 to 6 are
// to lie in their span and every later mode is to be orthogonal to them.
// With a(j, i) the projection of vector i on mode j and b(i) the sum over the
// six vectors of a(i, j)^2, mode i <= 6 fails when ||b(i)| - 1| > eps and the
// pair (mode j >= 7, vector i) when |a(j, i)| > eps. When anything fails,
// writes an empty line, "  Begin testing normal mode", the failing modes as
// (i6,6x,f15.7) i, b(i), the failing pairs as (2i6,f15.7) j, i, a(j, i)
// (vector by vector), "  End   testing normal mode" and an empty line.
// Otherwise writes nothing. A reversed mode passes.
void test_orth_lnmode(int ndbg, int n3, lib::ConstArrayRef<double, 2> l, lib::ConstArrayRef<double, 2> c,
                      double eps);

// Checks the n columns of a (m x n) for orthonormality: b = a^T a, a diagonal
// element fails when ||b(i,i)| - 1| > eps, an off-diagonal one when
// |b(i,j)| > eps. When anything fails, writes an empty line,
// "  Begin testing orthogonality", each failing element as (2i6,f15.7)
// i, j, b(i,j) row by row, "  End   testing orthogonality" and an empty line.
// A reversed column passes.
void test_orth(int ndbg, int m, int n, lib::ConstArrayRef<double, 2> a, double eps);

// Pairs the rows and columns of the overlap matrix kvx_brask (m3 x m3) over
// its first n3 modes by largest magnitude, greedily: first among rows and
// columns 1 to 6, then among 7 to n3, never across; each step takes the
// largest |element| of the free rows and columns scanned row by row (the
// first on a tie) and marks its row and column taken. A step that finds only
// zeros pairs the first free row with the first free column. The four inputs
// are copied unchanged into the four _tune outputs. Writes a line of 80
// hyphens, one line (3I10,F20.8) per pair k with k, its row, its column and
// kvx_brask there, and the hyphens again; then stops the program (plain
// stop, exit status 0).
[[noreturn]] void tunemode(int m3, int n3, lib::ConstArrayRef<double, 2> kvx_brask,
                           lib::ArrayRef<double, 2> kvx_tune, lib::ConstArrayRef<double, 1> d_brask,
                           lib::ArrayRef<double, 1> d_tune, lib::ConstArrayRef<double, 1> omgg_brask,
                           lib::ArrayRef<double, 1> omgg_tune, lib::ConstArrayRef<double, 1> omge_brask,
                           lib::ArrayRef<double, 1> omge_tune, int ndbg);

}  // namespace kvx

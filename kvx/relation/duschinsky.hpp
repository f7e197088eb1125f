// The relation of the two states in Cartesian normal coordinates: the
// Duschinsky matrices, the displacements along each state's own modes, the
// dimensionless displacements, Huang-Rhys factors and reorganization
// energies, the zero-point lengths and the mode pairing. These are the
// numbers the Cartesian result files report.
//
// Conventions (C1, C2 the mass-weighted modes of the two states, one per
// column; Delta the geometry difference x2 - x1 flattened atom by atom and
// weighted with state 1's sqtmass):
//   s of state 1 = C1^T C2,    s of state 2 = C2^T C1 (its transpose);
//   d of state 1 = C1^T Delta, d of state 2 = C2^T (-Delta);
// so that the normal coordinates of one geometry in the two states obey
// Q1 = s(1) Q2 + d(1) and Q2 = s(2) Q1 + d(2).
#pragma once

#include "kvx/states.hpp"
#include "math/array_ref.hpp"
#include "rt/array.hpp"

namespace file_class {

// Zero-point length given to the translations and rotations (modes 1 to 6,
// 1 to 5 for a linear state) and to a vibration without a frequency.
inline constexpr double zptlen_placeholder = 10.0;

// Recomputes every Duschinsky result of both records from the current cm, x,
// freq and sqtmass; nothing of an earlier call survives. Sizes are state 1's.
// In this order:
//   zptlen: 10.0 for each state's rigid modes 1 to 6; from mode 7 on (from
//     mode 6 on for a linear state, first_vibration of the state alone, so
//     that a straight state paired with a bent one has a length for the bend
//     component in row 6 too) 0.529177249 sqrt(1/|freq|).
//     A vibration whose frequency is exactly zero has no finite length: it
//     keeps 10.0 and, when warn_zero_frequency is set, a warning naming the
//     mode and the state goes to standard output.
//   test_fc on state 1's modes, then on state 2's (a failure ends the run).
//   s, d; d0 = d sqrt(|freq|), hr = d0^2 / 2, lam = hr freq (signed);
//   lamt = sum of lam over all modes, freqt = sum of |freq| over the
//     state's own vibrations (from mode 7 on, or 6 on for a linear state),
//     twice its zero-point energy;
//   d_sign_cart = -1 where d < 0, else +1;
//   order: the pairing of the modes, kvx::kvx_ord with state 1's pairing keys
//     and the pair's rigid modes (mode i with mode i unless its sort_mode is
//     1, 2 or 3).
// The fix-ups recompute with warn_zero_frequency off, since the frequencies
// they see are those the first call has already warned about.
void get_kvx(rt::Array<states, 1>& this_, bool warn_zero_frequency = true);

}  // namespace file_class

namespace kvx {

// The orthonormality test of the mode matrices judges c^T c against the
// rounding an orthonormal n x n eigenvector set carries: test_fc_tolerance(n)
// = test_fc_rounding_factor n eps (eps the spacing of doubles at 1,
// 2.2e-16). Each element of c^T c is a sum of n products, whose rounding
// alone reaches n eps / 2 for unit columns; the columns come out of the
// Householder reduction (n - 2 reflections) and the QL sweeps, whose
// rotations touch each column about twice per eigenvalue on average, so
// their own departure from orthonormality grows as a few n eps as well.
// Measured, largest over c^T c: 12 to 30 eps (1.3 to 0.5 n eps) for the
// molecules of 3 to 20 atoms of the tests and data, 0.94, 0.62 and 0.68 n
// eps for flakes of 1,000, 1,500 and 2,000 atoms (n = 3,000 to 6,000). Ten n
// eps bounds them with room (1.3e-11 at 2,000 atoms, 1.3e-14 at two), while
// a broken eigensolver, an unconverged mode or a NaN leaves deviations many
// orders above it.
inline constexpr int test_fc_rounding_factor = 10;
double test_fc_tolerance(int n);

// Returns when the n x n matrix c has orthonormal columns within
// test_fc_tolerance(n) (every element of c^T c compared with the identity).
// Otherwise each failing diagonal element prints one line on standard
// output,
//   "  c * c  (   3,   3 ) =       0.100000E+01",
// in ascending order (a failing off-diagonal element prints nothing), and the
// run stops with "STOP  Test fc: fc matrix is not orthogonal! " followed by
// the largest deviation, where it stands and the tolerance, then " Stop!",
// on standard error and exit status 1. An element that is not a number
// fails and is named before any finite deviation.
void test_fc(int n, lib::ConstArrayRef<double, 2> c);

}  // namespace kvx

// The four candidate rotations of an Eckart fit of two geometries.
//
// The rotation that best superposes geometry 1 on geometry 2 in the
// mass-weighted least-squares sense is V U^T, with U and V the left and right
// singular vectors of the cross moment A = sum_k m_k x1_k x2_k^T. The signs of
// the singular-vector pairs are open, so the construction takes U and V as
// the eigenvectors of A A^T and A^T A, makes both frames right-handed, pairs
// the first two directions with a positive overlap and returns the four
// proper rotations that differ by the sign patterns of the pairs. Which one
// is right is decided by the caller, by trying them.
//
// Both programs that align two states build their candidates here: the
// analysis program (weights in atomic mass units) and the Cartesian program
// (weights in electron masses, with its trace block in "log"). Any common
// factor of the weights gives the same rotations.
#pragma once

#include <array>
#include <functional>

#include "math/array_ref.hpp"
#include "math/vec3.hpp"

namespace lib {

// The construction's intermediate values just after the two
// eigen-decompositions, before the frames are made right-handed and the
// signs paired: what a caller that traces the construction prints.
struct EckartTrace {
  math::Mat3 a;        // the cross moment, rows over geometry 1's axes
  math::Mat3 a1;       // A A^T
  math::Mat3 a2;       // A^T A
  math::Vec3 e1{};     // eigenvalues of A A^T, ascending
  math::Vec3 e2{};     // eigenvalues of A^T A, ascending
  math::Mat3 z1;       // eigenvectors of A A^T as columns, as the eigensolver left them
  math::Mat3 z2;       // eigenvectors of A^T A
  int ierr1 = 0;       // the eigensolver's status for A A^T (not acted on)
  int ierr2 = 0;       // and for A^T A
};

// Candidate k (0..3) carries a position p of geometry 1 into the frame of
// geometry 2 as t[k] p. With g_j, h_j the paired directions of the two
// geometries and P_j = h_j g_j^T, the candidates are in this order
//   P1 + P2 + P3,  -P1 - P2 + P3,  P1 - P2 - P3,  -P1 + P2 - P3,
// every one a proper rotation (determinant +1).
using EckartCandidates = std::array<math::Mat3, 4>;

// The candidates for atoms 1..n of x1 and x2 (3 x at least n, bohr, atoms in
// the same order, both already centred) with weights mass(1..n). Positions
// are used as given; nothing is shifted. When trace is given it is called
// once, after the eigen-decompositions. The eigensolver's status is passed on
// in the trace and not acted on: for 3 x 3 matrices it does not fail in
// practice, and a degenerate geometry (linear, planar, all weights zero)
// still yields four rotations.
EckartCandidates eckart_candidates(int n, ConstArrayRef<double, 2> x1, ConstArrayRef<double, 2> x2,
                                   ConstArrayRef<double, 1> mass,
                                   const std::function<void(const EckartTrace&)>& trace = {});

}  // namespace lib

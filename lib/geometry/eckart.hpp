// The four candidate rotations of an Eckart fit of two geometries.
//
// The rotation that best superposes geometry 1 on geometry 2 in the
// mass-weighted least-squares sense is H G^T, with A = G S H^T the
// singular-value decomposition of the cross moment A = sum_k m_k x1_k x2_k^T.
// The construction takes G as the eigenvectors of A A^T, made right-handed,
// and H from the same decomposition: each h_k is the partner A^T g_k / s_k
// of g_k. Where the singular values are distinct that is the eigenvector of
// A^T A (kept as the eigensolver gives it); where two or three are equal (a
// symmetric or spherical top) the eigensolver's basis of A^T A would belong
// to another basis of geometry 1 than G, and the partner is taken instead. A
// direction without a partner (a zero singular value beside others: a
// linear molecule) keeps the eigenvector of A^T A, as any perpendicular
// direction fits as well. The third direction of geometry 2 is h1 x h2.
// The signs of the pairs are open: the first two directions of geometry 2
// are turned to a non-negative overlap with geometry 1's, and the four
// proper rotations that differ by the sign patterns of the pairs are
// returned. One of them is the least-squares rotation; which one is decided
// by the caller, by trying them.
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
// eigen-decompositions, before the frames are made right-handed, the
// partners taken and the signs paired: what a caller that traces the
// construction prints.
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
// geometries (ascending singular values) and P_j = h_j g_j^T, the candidates
// are in this order
//   P1 + P2 + P3,  -P1 - P2 + P3,  P1 - P2 - P3,  -P1 + P2 - P3,
// every one a proper rotation (determinant +1). Where all three singular
// values are equal (a spherical top, or a cross moment that is a multiple of
// a rotation), G is whatever basis the eigensolver gives: the candidates are
// then the least-squares rotation and the three that differ from it by a
// half-turn about one of the directions g_k (the signs decide which number
// each one gets).
using EckartCandidates = std::array<math::Mat3, 4>;

// The candidates for atoms 1..n of x1 and x2 (3 x at least n, bohr, atoms in
// the same order, both already centred) with weights mass(1..n). Positions
// are used as given; nothing is shifted. When trace is given it is called
// once, after the eigen-decompositions. The eigensolver's status is passed on
// in the trace and not acted on: for 3 x 3 matrices it does not fail in
// practice, and a degenerate geometry (linear, planar, all weights zero)
// still yields four rotations. Where either geometry is linear by the one
// linear decision (lib::linearity), the cross moment counts as rank one: only
// the direction along the axis has a partner, whatever noise the atoms'
// positions carry across it. Every candidate is checked before it is
// returned (require_rotation); one that is not a rotation ends the run.
EckartCandidates eckart_candidates(int n, ConstArrayRef<double, 2> x1, ConstArrayRef<double, 2> x2,
                                   ConstArrayRef<double, 1> mass,
                                   const std::function<void(const EckartTrace&)>& trace = {});

// The largest deviation of t from a proper rotation: of the elements of
// t t^T from the identity's, and of its determinant from +1 (NaN when t holds
// one).
double rotation_deviation(const math::Mat3& t);

// Ends the run (exit 1, "STOP text") when t deviates from a proper rotation
// by more than 1e-10: the message names Eckart rotation `number` and shows
// its rows. Every candidate of both alignment programs passes here before it
// turns a state.
void require_rotation(const math::Mat3& t, int number);

}  // namespace lib

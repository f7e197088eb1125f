// Symmetry-blocked normal modes: each mode of a state belongs to exactly one
// irreducible representation of the state's point group.
#pragma once

#include <optional>

#include "kvx/states.hpp"
#include "math/array_ref.hpp"
#include "math/vec3.hpp"
#include "rt/array.hpp"

namespace file_class {

// A direction across a straight state's axis along which its symmetry
// species are to lie, and how far the frame its basis has already may
// stand off it and still serve (the sine of twice the angle between them,
// a quarter turn serving alike).
struct SpeciesAxis {
  math::Vec3 direction{};
  double slack = 0.0;
};

// Replaces the state's modes by symmetry-blocked ones. The mass-weighted
// Hessian is carried into the symmetry-adapted basis (B^T fcm B, B the basis
// in the state's current frame, one vector per column), only its diagonal
// blocks are kept, one per irrep i = 1..nrep with columns nr_lw(i)..nr_hi(i),
// and each block is diagonalised (diag_symm). An irrep whose range is empty
// (nr_lw(i) = 0, or nr_hi(i) < nr_lw(i)) gives no mode and ns(i) = 0.
//
// Afterwards:
//   freq: the signed square roots of all block eigenvalues, ascending, in the
//     order dorder gives (equal eigenvalues included), then the rigid modes
//     put first (place_rigid_modes);
//   cm: the block eigenvectors carried back to mass-weighted Cartesian
//     coordinates, in the same order, with the sign rule of sort_vec_large;
//   irrep(p): the label of the irrep mode p belongs to; ns(i) the number of
//     modes of irrep i; ir_idx(r, i), for the basis column r of irrep i, the
//     final number of the mode from the (r - nr_lw(i) + 1)-th eigenpair of
//     that irrep's block, so that irrep(ir_idx(r, i)) = ir_name(i);
//   fcm: B Hb B^T, the Hessian without the couplings between irreps; fc
//     rebuilt from it.
// Nothing is printed and nothing is tested; a block the eigensolver does not
// converge on keeps what the solver delivered. across: for a straight state,
// the direction across its axis onto which the basis lays the first of the
// group's axes across it (blocking_direction in straight_bends.hpp); the
// atoms, all on the axis, fix none.
void get_point_group(states& this_, const std::optional<SpeciesAxis>& across = std::nullopt);

}  // namespace file_class

namespace kvx {

// The orthogonal 3 x 3 matrix Q that carries the geometry x_ref (3, n) onto
// x (3, n) best, x - centre ~ Q (x_ref - centre_ref), each taken about its
// centre with the weights w (n), in the least-squares sense. A reflection is
// allowed. Where the fit leaves Q open (a planar geometry: the reflection
// through its plane; a linear one: turns about its axis; a single atom:
// everything), the open part is closed without a reflection and, for a
// linear geometry, by the smallest turn.
math::Mat3 frame_fit(int n, lib::ConstArrayRef<double, 1> w, lib::ConstArrayRef<double, 2> x_ref,
                     lib::ConstArrayRef<double, 2> x);

// The state's symmetry-adapted basis trans_symm in the frame the state's
// geometry has now. The basis belongs to the geometry x_pgrp; every frame
// step since (the second principal-axis step of a symmetrised state, the
// Eckart rotation) has turned x and the Hessians rigidly, so the basis is
// turned atom block by atom block with the fit of x_pgrp onto x (weights
// massau). When x is x_pgrp exactly, or no x_pgrp was recorded, the basis is
// trans_symm as stored. For a straight state with a direction across its
// axis, where the basis so carried lays its axes across the state's more
// than the slack off that direction, the turn is the one that carries
// x_pgrp's axis onto the state's (the atoms in their order along it) and the
// first coordinate axis after it (cyclically) onto that direction.
rt::Array<double, 2> symmetry_basis_in_current_frame(const file_class::states& this_,
                                                     const std::optional<file_class::SpeciesAxis>& across = std::nullopt);

}  // namespace kvx

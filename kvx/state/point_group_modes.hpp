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
// partner: the other state of the pair; for a symmetric top it lays the
// species along the partner (kvx::lay_top_species_along).
void get_point_group(states& this_, const std::optional<SpeciesAxis>& across = std::nullopt,
                     const states* partner = nullptr);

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

// A symmetric top (an axis of three- to sixfold turns, lib::top_turn) has
// as many frames on the elements of its group as its turns give, each with
// the same group and species, and which one its atoms settle depends on
// their numbering: the species of a degenerate set (E into A' and A'') lie
// along the mirror plane through the first of its equivalent atoms. Beside a
// partner of lower symmetry that plane should be the one the two share.
// basis (the state's symmetry-adapted basis in its frame now, one vector
// per column, the columns nr_lw(1)..nr_hi(1) its totally symmetric species)
// is turned by the top's turn k times, atom blocks turned and carried onto
// the atoms the turn carries them onto, for the k of 0..fold-1 that gives
// the mass-weighted displacement from this state to the partner (each about
// its centre, the partner turned by the least-squares proper rotation,
// lib::eckart_candidates, so that the two need not stand aligned) the
// largest share in the totally symmetric species: the
// partner's distortion then keeps the symmetry it keeps. Of equal shares
// (within top_species_margin of the squared displacement, or within the
// share of the lightest atom moved by symm_tol), the smallest k: where the
// displacement is as symmetric in every frame (a partner of the same
// symmetry, a displacement along the axis, the same molecule), the atoms'
// frame stays.
// Nothing for a state that is no top, straight, or of one species.
void lay_top_species_along(const file_class::states& this_, const file_class::states& partner,
                           rt::Array<double, 2>& basis);

inline constexpr double top_species_margin = 1e-6;

}  // namespace kvx

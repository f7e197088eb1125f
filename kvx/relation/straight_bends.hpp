// A pair whose molecule is straight in one state and bent in the other. The
// straight state has five rigid motions and 3N-5 vibrations, the bent one six
// and 3N-6: the straight state's extra vibration is one component of a
// degenerate bend, which the bent state turns into its rotation about its
// axis. Which component that is depends on the bent state: the eigensolver
// gives each degenerate bend in a basis of its own, at any angle to the bent
// state's bending plane, and would share the bend's displacement between
// the component that the result files list as rigid (row 6) and its partner.
#pragma once

#include <optional>

#include "kvx/state/point_group_modes.hpp"
#include "kvx/states.hpp"
#include "math/vec3.hpp"
#include "rt/array.hpp"

namespace file_class {

// Nothing unless exactly one of the two states is linear. Then, in the
// straight state S, with a its axis and B the other state's geometry (both
// in the frame they have now, S's masses):
//   the bending plane holds a and u, the direction across a in which B's
//     atoms lie farthest from the line through B's centre of mass along a
//     (largest eigenvalue of the sum over atoms of m p p^T, p the atom's
//     offset across a); v = a x u is normal to it;
//   the bends are S's vibrations (modes 6 to n3) that move the atoms across
//     a more than along it; in mode order, each bend not yet paired is
//     paired with the later unpaired bend that has the largest overlap with
//     it turned a quarter turn about a (each atom's a x d), when that overlap
//     is above bend_partner_overlap: the two components of one bend, however
//     far apart a split Hessian puts their frequencies. Each pair whose
//     symmetry labels are the same is turned within itself so that its
//     first mode moves the atoms along v alone (across the plane) and its
//     second one within the plane, each with the sign rule of the
//     eigensolver (sort_vec_large); a degenerate pair keeps its
//     frequencies, the modes of a split one take the curvature along them
//     (cos^2 t f_i^2 + sin^2 t f_j^2 for a turn by t, signed squares);
//   of the bends' components across the plane, the one nearest (largest
//     |overlap|) to B's rotation about a, the mass-weighted vector of
//     a x (x_B - centre), becomes mode 6, with its frequency and label; the
//     modes from 6 up to its old place move up by one (ir_idx follows them).
//     A pair of two symmetry species is not turned, which would mix them:
//     symmetry-blocked modes of a straight state paired with a bent one
//     stand along u and v already (blocking_direction), and of such a pair
//     the mode that moves the atoms along v more is its component across.
// When B lies along a (no plane) nothing changes. B is not changed.
void orient_straight_bends(rt::Array<states, 1>& this_);

// The two directions across a straight molecule's axis along which the
// curvature of its bends is split (a Renner-Teller state, a Hessian computed
// without the molecule's symmetry): of all pairs of perpendicular directions
// e, f across the axis, the pair that the mass-weighted Hessian (formed from
// fc) couples least, the sum over atom pairs of (e^T H_ab f)^2 least (its
// symmetric part; a turn by phi about the axis turns that part and half the
// difference of the e-e and f-f blocks as a vector by 2 phi). A straight
// molecule's Hessian with its full symmetry couples no two such directions
// and curves alike along all of them.
struct SplitAxes {
  bool split = false;     // half the e-e and f-f blocks' difference beyond split_bend_limit of their mean
  math::Vec3 axis{};      // the molecule's axis
  math::Vec3 first{};     // the frame's first axis across it (the coordinate axis after the one
                          // nearest the molecule's, made perpendicular to it)
  double turn = 0.0;      // the split directions are first and axis x first turned by this (radians)
                          // about axis, |turn| <= pi / 4
  math::Vec3 softer{};    // the one of the two of less curvature (the mean of its atom blocks)
  double coupling = 0.0;  // the frame's own first and second axes' coupling over the mean curvature
  double anisotropy = 0.0;  // half the difference of the split curvatures over their mean
};
SplitAxes split_axes(const states& st);

// Of a straight state's bends split beyond split_bend_limit, the coupling of
// the frame's axes across it within this fraction of the mean curvature is
// the rounding of six printed digits: the frame's axes are the split ones.
inline constexpr double split_axes_rounding = 1e-5;

// The direction across the axis of a straight state (state i of the pair)
// along which its symmetry species are laid when its modes are blocked by
// symmetry: where the other state is bent and the two stand aligned
// (`aligned`: the Eckart step came first), the plane in which it bends (u
// above), so that the component of each bend pair across that plane is a
// mode of its own species and carries none of the bent state's
// displacement (with split bends the Eckart step has laid that plane along
// a split axis); otherwise, where its bends are split, their softer
// direction (split_axes), so that blocking keeps the Hessian as it is.
// Nothing for a state that is not straight, nor where neither applies (any
// axes across a straight molecule serve it alike; an Eckart step after the
// modes lays the bent plane along them).
// The slack: the frame a basis has already serves where it keeps the
// Hessian's coupling of the split axes within the rounding of six printed
// digits (split_axes_rounding), or, along a bent plane, where it moves the
// displacement off that plane by no more than rounding.
std::optional<SpeciesAxis> blocking_direction(const rt::Array<states, 1>& this_, int i, bool aligned);

// A basis laid across a bent plane to within this sine serves it.
inline constexpr double plane_slack = 1e-12;

// The turn about a straight state's axis that the Eckart condition leaves
// open. Where one state is straight and the other bent, every turn of the
// bent state about the straight state's axis fits the Eckart condition
// alike; the files' own axes would settle it. Where the straight state's
// Hessian is the same for every turn about its axis (its bend pairs
// degenerate), nothing depends on it. Where its bends are split (a
// Renner-Teller state, a Hessian without the molecule's symmetry), its
// reorganization energy does: lambda(phi) = 1/2 d(phi)^T H d(phi), d(phi)
// the mass-weighted displacement to the bent state's geometry turned by phi
// about the axis, H the straight state's projected mass-weighted Hessian.
// The turn taken is the one of least lambda: the bent state bends in the
// plane in which the straight state is softest (for one bend pair, along
// its lower-frequency component), a rule of the two geometries and the
// straight state's Hessian alone, so that every orientation of either file
// and either order of the states gives one result.
struct AxisTurn {
  bool applies = false;  // the split matters: the turn below is taken
  bool onto_species = false;  // no split, and the turn lays the bent plane along a symmetry species
  int straight = 0;      // the straight state, 1 or 2 (0: no straight/bent pair)
  double angle = 0.0;    // the turn of the bent state about the axis (radians), from where the Eckart step left
                         // it; 0 where none is made
  double least = 0.0;    // the straight state's lambda at the turn taken (cm-1)
  double most = 0.0;     // and at the worst turn
  math::Mat3 rotation;   // the Eckart rotation of state 1 with the turn: rot, or rot combined with the turn
};

// The turn for the Eckart rotation rot of state 1 (onto state 2's frame)
// of the pair this_(1), this_(2), in the frames they stand in (before rot is
// applied). The split matters where the turn changes lambda by more than
// split_bend_limit of its mean bending part: the relative split of the
// curvatures that the bent state's displacement meets, which rounding of a
// Hessian printed to six significant digits leaves below 1e-5. The least
// lies at two turns half a turn apart (a straight molecule's Hessian does not
// couple motion along its axis to motion across it); the smaller is taken.
// A turn that moves no atom by more than half a unit of the fifth decimal of
// an angstrom is not made (rotation stays rot).
// species: where the straight state's modes are laid by symmetry (the key
// point_group), its first species axis across its axis in its frame now
// (species_axis). Then the bent state bends along a species: with split
// bends the turn is the one of the four that lay its plane along a species
// axis of least lambda (of two half a turn apart the smaller), so that the
// component across that plane keeps none of the displacement; without a
// split, where the modes are laid already (the Eckart step after the modes,
// eckart_rot 1), the smallest of those four turns (onto_species), which
// leaves lambda as it is.
AxisTurn split_bend_turn(const rt::Array<states, 1>& this_, const math::Mat3& rot,
                         const std::optional<math::Vec3>& species = std::nullopt);

// The straight state's first species axis across its axis, in the frame it
// stands in now, where its modes are laid by symmetry: its split bends'
// softer direction (split_axes); without a split, once its modes are
// symmetry-blocked (`blocked`), the direction along which its first bend
// moves the atoms. Nothing otherwise, nor without a straight state paired
// with a bent one.
std::optional<math::Vec3> species_axis(const rt::Array<states, 1>& this_, bool blocked);

inline constexpr double split_bend_limit = 1e-4;

// Two bends are the components of one bend when the one turned a quarter
// turn about the axis has more than this overlap with the other (1 for a
// straight molecule, 0 between different bends).
inline constexpr double bend_partner_overlap = 0.5;

}  // namespace file_class

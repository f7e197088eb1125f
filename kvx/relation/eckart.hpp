// The Eckart alignment of the two states: state 1 is turned into the Eckart
// frame of state 2, the one in which its geometry lies closest to state 2's
// in the mass-weighted least-squares sense. State 2 is the reference and
// never moves; every later step works in its frame.
#pragma once

#include <array>
#include <string_view>

#include "geometry/eckart.hpp"
#include "kvx/reading/input_data.hpp"
#include "kvx/parameters.hpp"
#include "math/array_ref.hpp"
#include "math/vec3.hpp"

namespace kvx {

// The four candidate rotations that carry x1 (3 x n, centred) into the frame
// of x2 (3 x n, centred, the same atoms in the same order), the weights
// mass(1..n) in atomic mass units: the Eckart candidates of the geometry
// library, in its order.
lib::EckartCandidates get_eckart_rot(int n, lib::ConstArrayRef<double, 2> x1, lib::ConstArrayRef<double, 2> x2,
                                     lib::ConstArrayRef<double, 1> mass);

// How well rot carries x1 onto x2: the root-mean-square deviation per
// Cartesian component of rot x1 from x2 (bohr), given in angstrom. rot may be
// any matrix; x1 and x2 are not changed.
double get_rot_x(int n, const math::Mat3& rot, lib::ConstArrayRef<double, 2> x1, lib::ConstArrayRef<double, 2> x2);

// The symmetry operations that the mirror step tries after the chosen
// rotation, in this order, with their report labels.
struct MirrorOperation {
  math::Mat3 matrix;
  std::string_view label;
};
extern const std::array<MirrorOperation, 5> mirror_operations;

// The Eckart step of a run. The four candidates from state 1's and state 2's
// geometries (state 1's masses as weights) are measured with get_rot_x; the
// key set_eckart_order (1..4) picks one, any other value the one of smallest
// deviation (the lowest index among equal ones). With keys.eckart_mirror the
// chosen rotation is then followed by the one of mirror_operations that fits
// best (the identity wins ties), which may make it improper: a reflection
// competes only where it satisfies the Eckart condition better than the
// rotation, its mass-weighted squared deviation from state 2 smaller by more
// than 1e-12 of the two geometries' mass-weighted size, and then by its
// deviation as the candidates are. The report
// (unit fout) gets the block:
//   80 underscores, "Do Eckart rotation", an empty line,
//   "Set Eckart rotation matrix manually" or "...automatically",
//   "The index of Eckart matrix order = " and the index (I0);
//   per candidate j: 80 underscores, "Eckart rotation" I4 "  Delta x = " and
//     the deviation (F14.7, ES18.7 from 1e6 angstrom on), the matrix (3F15.7
//     per row);
//   80 underscores, "Select rotation" I4;
//   with the mirror step "Set mirror operation to " and the label, trimmed.
// Where one state is straight and its bends are split, the turn about its
// axis that the Eckart condition leaves open is that of its least
// reorganization energy (file_class::split_bend_turn), combined with the
// rotation, and the block goes on with 80 underscores, five lines that name
// the straight state, give the least and the most of its reorganization
// energy over the turns (F12.2, cm-1) and the turn taken (F8.2, degrees),
// and the rotation of state 1 (3F15.7 per row).
// Then state 1 is turned with turn_state_1. It never stops the run.
void do_eckart(parameters::Run& run, const input_data::InputData& keys, int fout);

// The one place where state 1 changes frame: everything of the state that
// lives in its frame is turned by rot (proper or improper), in place:
//  - x;
//  - fc, first rebuilt from fcm (the master copy), turned block by block as
//    rot F rot^T, and fcm rebuilt from it;
//  - the modes, when the state has them (not with eckart_rot 2, where the
//    turn comes before they are formed): each mode of cm carried into its
//    Cartesian form (times sqtmass), its per-atom 3-vectors turned, and
//    brought back, a mode at a time;
//  - when keys.do_nacme and proj_nacme is 1 (the couplings belong to state
//    1): nacme_x, atom by atom;
//  - when keys.do_tdipd and proj_tdipd is 1: dip0, and tdipd_x in both its
//    dipole and its coordinate index (rot T rot^T per atom), since a
//    derivative of a vector along a displacement turns with both.
// The geometries of the coupling and dipole files (x_nac, x_dip), the
// as-read and projected copies and the symmetry data stay as they are.
// When the state's internal coordinates exist already (eckart_rot 1), they
// are formed again from the turned geometry (reform_int_coords), so that
// their B rows and transforms are in the frame of its geometry and modes;
// partner, when given, is state 2, with which state 1 shares its set.
// A state whose Hessians the run has released (nothing after its modes
// reads them) keeps them absent.
void turn_state_1(file_class::states& st, const math::Mat3& rot, const input_data::InputData& keys,
                  const file_class::states* partner = nullptr);

}  // namespace kvx

// The transition-dipole derivatives of a state: the dipole at a reference
// geometry and its derivatives along every Cartesian coordinate, read from
// the file named by the key ftdipd (a numerical-frequency output), checked to
// describe the state's molecule, and flagged (ifdip) when the file's
// geometry is the state's own. The first state so flagged is the one whose
// modes the derivatives are later projected onto (proj_dip).
#pragma once

#include "kvx/reading/input_data.hpp"
#include "kvx/parameters.hpp"
#include "kvx/states.hpp"
#include "math/array_ref.hpp"
#include "math/vec3.hpp"

namespace kvx {

// Largest difference (amu) between an atom's mass in the dipole file and in
// the frequency file at which both still describe the same atom. It lets
// different mass tables of one element pass (chlorine 34.969 against
// 35.453, hydrogen 1.008 against 1.00783) and stops on another isotope of
// one mass unit or more (deuterium 2.014 against hydrogen 1.008).
inline constexpr double tdipd_mass_tolerance = 0.5;

// Reads ftdipd for this state (its arrays allocated, its masses, symbols and
// geometry read): ftdipd_type and ftdipd_version; the file's geometry x_dip
// (bohr), the dipole dip0 and its derivatives tdipd_x(c,k,a) (component c
// along coordinate k of atom a, atomic units), all in the file's frame, with
// the copy tdipd_x0; and ifdip, true when the file's geometry aligned onto x
// lies within 0.001 bohr of it (file_class::coupling_geometry_matches, the
// coupling file's test). Nothing else of the state changes.
//
// Stops, each with its lines on standard output and exit status 1:
//  - the file counts another number of atoms than the state (or none):
//      "  The number of atoms in file <ffreq> is not equal to that in the
//      file <ftdipd>", "  <natom>  <count>", "  Stop!";
//  - an atom's masses differ by more than tdipd_mass_tolerance (the first
//    such atom): "  The mass of atom in file <ffreq> is not equal to that in
//    the file <ftdipd>", the atom (i6), its symbol, both masses (f15.6),
//    "  Stop!";
//  - the file yields no masses, no geometry or no dipole derivatives (any
//    type but a numerical-frequency output, or one without the block
//    "Transition dipole moment derivative (Atomic unit)"): a line naming the
//    file, its type and what is missing, "  Stop!";
//  - a coordinate, a component of the reference dipole or of a derivative
//    that is NaN or Infinity: "  Error! The dipole-derivative file <ftdipd>
//    gives <what> as <value>, not a number.", "  Stop!".
// A file that cannot be opened is a run-time error (exit 2) naming it.
void get_tdipd(file_class::states& this_);

// The dipole step of the run (keys.do_tdipd set): get_tdipd for state 1,
// then state 2 (both read the same file), and the choice of the state the
// derivatives belong to, proj_tdipd: state 1 when its geometry matches, else
// state 2 when that one does; when neither does, see choose_matching_state.
// The chosen state's ifdip is set, also when proj_tdipd forced the file onto
// it, so that its data are turned into that state's frame.
void read_dipole_data(input_data::InputData& keys, parameters::Run& run);

// Turns dipole derivatives tdipd(c,k,a) (3 x 3 x natom) by the rotation rot:
// the derivative of a vector along a displacement turns in both indices, each
// atom's 3 x 3 block T becoming rot T rot^T.
void turn_tdipd(int natom, const math::Mat3& rot, lib::ArrayRef<double, 3> tdipd);

}  // namespace kvx

// The non-adiabatic coupling data of a state: the coupling file named in the
// input (fnacme) is read for each state, checked to describe the state's
// atoms, and flagged (ifnac) when it was computed at the state's geometry.
// The first state so flagged is the one whose modes the couplings are later
// projected onto.
#pragma once

#include "kvx/reading/input_data.hpp"
#include "kvx/parameters.hpp"
#include "kvx/states.hpp"
#include "math/array_ref.hpp"

namespace file_class {

// Length (bohr) of the 3N-dimensional difference of the two aligned
// geometries up to which the coupling file counts as computed at the state's
// geometry.
inline constexpr double nacme_geometry_tolerance = 0.001;

// Reads the coupling file fnacm for this state (its arrays allocated, its
// atoms, masses and geometry read): fnacm_type and fnacm_version; the ONIOM
// flag ifoniom_nacme when the file mentions "oniom" in any case; for an
// ONIOM file only its high-layer atoms, in the order of its layer list; the
// file's geometry x_nac (bohr), the coupling vectors nacme_x, the transition
// field tranele and e_vert, all in the file's orientation, with the copies
// nacme_x0 and tranele0; and ifnac (coupling_geometry_matches).
// A file that counts another number of atoms than the state, or whose atomic
// number differs from the state's at some atom, ends the run with three lines
// on standard output and exit 1; so does a file whose type has no coupling
// layout, since the run would otherwise go on with couplings it never read;
// and so does a file whose excitation energy, or a coordinate or coupling of
// one of the state's atoms, is NaN or Infinity ("  Error! The coupling file
// <fnacm> gives <what> as <value>, not a number.", "  Stop!").
void get_nacme(states& this_);

// True when x_nac, aligned onto x (both moved to their centre of mass with
// the masses mass and turned into their principal axes, x_nac with the axis
// signs that bring it closest to x), differs from x by at most
// nacme_geometry_tolerance: the square root of the sum of the squared
// differences of all 3 natom coordinates. x and x_nac are not changed.
bool coupling_geometry_matches(int natom, lib::ConstArrayRef<double, 1> mass, lib::ConstArrayRef<double, 2> x,
                               lib::ConstArrayRef<double, 2> x_nac);

}  // namespace file_class

namespace kvx {

// The coupling step of the run (keys.do_nacme set): get_nacme for state 1,
// then state 2, and the choice of the state the couplings belong to,
// proj_nacme: state 1 when its geometry matches, else state 2 when that one
// does; when neither does, see choose_matching_state. The chosen state's
// ifnac is set, also when proj_nacme forced the file onto it, so that its
// data are turned into that state's frame and its coupling file is written.
void read_coupling_data(input_data::InputData& keys, parameters::Run& run);

}  // namespace kvx

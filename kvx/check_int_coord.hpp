// The internal-coordinate analysis of the two states: the comparison of
// their coordinate sets and, from it, the Duschinsky relation, displacements,
// Huang-Rhys factors and reorganization energies in internal coordinates.
#pragma once

#include "kvx/input_data.hpp"
#include "kvx/states.hpp"
#include "rt/array.hpp"

namespace kvx {

// The pair this_ (state 1, state 2; sizes of state 1) must carry the same
// coordinate definitions: the first coordinate whose four atoms differ
// prints on standard output
//   "Changed internal coordinate" i (I6), the two definitions (4I6, 4X, 4I6),
//   "Error: Definitions of internal coordinates are changed!"
// and ends the run (exit 1); equal leading definitions with different
// counts print "Error: numbers of internal coordinates are not same:" and
// the two counts (2I6) and end the run (exit 1). Nothing is changed then.
//
// Otherwise zd of state 1 = z2 - z1 (angles wrapped into [-pi, pi]; a change
// of exactly +-pi stays) and zd of state 2 = -zd of state 1. Into the report
// (unit fout): "Large changes in internal coords:" with one line per stretch
// that changes by more than 0.01 angstrom, then the table "print xd and zd"
// of every change beside its linear estimate B1 (x2 - x1).
void check_int_coord(rt::Array<file_class::states, 1>& this_, const input_data::InputData& keys, int fout);

}  // namespace kvx

// The principal-axis frame of a state.
#pragma once

#include "kvx/states.hpp"

namespace file_class {

// Moves the state's geometry to its centre of mass (weights massau) and turns
// it onto its principal axes of inertia; the Hessians follow the same proper
// rotation. fc is first rebuilt from fcm, the master copy, with the current
// sqtmass; fcm is rebuilt from the turned fc.
//
// Coupling data accepted for this state (ifnac) and dipole-derivative data
// (ifdip) are brought into the same frame: their geometry (x_nac, x_dip) into
// its own principal-axis frame with the axis signs that bring it closest to
// x (weights mass), and their vectors turned with it: nacme_x and dip0 as
// 3-vectors, tdipd_x in its dipole and its coordinate index (turn_tdipd);
// nacme_x1 and tdipd_x1 keep copies. When such a geometry then differs
// from x by more than 0.001 bohr RMS per coordinate, a warning goes to
// standard output: the deviation and the limit, a line naming both files,
// and each atom's coordinates from both, in angstrom. The run goes on.
void get_inertial(states& this_);

}  // namespace file_class

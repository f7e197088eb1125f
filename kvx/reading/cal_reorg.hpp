// Four-point reorganization energies: the ground- and excited-state energies
// at both geometries, from two Gaussian logs of excited-state calculations.
#pragma once

#include "kvx/reading/input_data.hpp"
#include "kvx/parameters.hpp"

namespace kvx {

// State 1 takes qe (the last SCF energy and the last excited-state total
// energy) and tdpl (that state's transition dipole) from keys.finit_final,
// state 2 from its own frequency file. Then
//   qe_reorg of state 1 = qe(1) of state 2 - qe(1) of state 1,
//   qe_reorg of state 2 = qe(2) of state 1 - qe(2) of state 2,
// and tdplr = |tdpl| for each. A file the reader cannot serve prints
// " Error in reading energy and transition dipole moment in <file>" on
// standard output and exits with status 1; state 1's file is read first. An
// energy or dipole component read as NaN or Infinity prints " Error! <file>
// gives <what> as <value>, not a number. Stop!" and exits with status 1.
void cal_reorg(const input_data::InputData& keys, parameters::Run& run);

}  // namespace kvx

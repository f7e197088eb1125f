// The imaginary modes of a state: a geometry that is no minimum (a
// transition state, a loosely converged optimisation) has vibrations whose
// frequencies are negative, as the result files list them.
#pragma once

#include "kvx/states.hpp"

namespace kvx {

// Names every vibration (mode first_vibration .. n3) of the state with a
// negative frequency, one line each with the state's number and frequency
// file, the mode and its vibration number and the frequency in cm-1, then
// one line on what follows from it, in the report (unit fout) and on
// standard output:
//   "Warning! State 2 (nh3_pl.out) has an imaginary mode: mode 7 (vibration 1), -974.08 cm-1."
// Writes nothing for a state without one.
void report_imaginary_modes(const file_class::states& st, int state_number, int fout);

}  // namespace kvx

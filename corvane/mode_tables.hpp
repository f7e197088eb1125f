// The mode tables of the log: every mode of the result file (output_dush),
// then the zero-point and 0-0 energies, the selection thresholds, the
// definitions of the derived columns and the table of the selected modes
// (output_cal_dush). Energies in cm-1 (and eV in the energy lines).
#pragma once

#include "corvane/run_data.hpp"

namespace corvane {

void output_dush(const InputFile& keys, const VibData& vib);
void output_cal_dush(const InputFile& keys, const VibData& vib, const CalVibData& cal);

}  // namespace corvane

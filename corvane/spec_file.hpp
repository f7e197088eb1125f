// The broadened spectra of absorption and emission side by side in
// "spec.sums.spec.dat" (and, for intersystem crossing, again with the
// emission energies negated in "spec.sums.isc.dat"), with the broadening
// width and the grid step recorded in the log.
#pragma once

#include "corvane/run_data.hpp"

namespace corvane {

inline constexpr const char* spectrum_file = "spec.sums.spec.dat";
inline constexpr const char* isc_file = "spec.sums.isc.dat";

// se the emission spectrum, sa the absorption spectrum. The longer grid sets
// the number of rows; the shorter one's block is filled with "--".
void write_spec(const ClassSpec& se, const ClassSpec& sa, const InputFile& keys);

}  // namespace corvane

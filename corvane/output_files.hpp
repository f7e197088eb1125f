// The files a run of corvane reads and writes, compared before the log is
// opened: no file the run writes may be one it reads.
#pragma once

#include <string>
#include <vector>

#include "corvane/run_data.hpp"
#include "rt/inputs_and_outputs.hpp"

namespace corvane {

// Every file the run writes: the log (flog), the stick and product-state
// files of emission and absorption, the broadened spectra and, with
// if_cal_isc, the intersystem-crossing table. A test run (test = .true.)
// writes the log alone, but the list is that of the run it stands for.
std::vector<rt::NamedFile> output_files(const InputFile& keys, const VibData& vib);

// The input file and the result file (dsfile) against output_files: one of
// them among the outputs stops the run with exit 1 before anything is
// written (rt::require_inputs_apart_from_outputs).
void require_inputs_apart_from_outputs(const std::string& input_name, const InputFile& keys, const VibData& vib);

}  // namespace corvane

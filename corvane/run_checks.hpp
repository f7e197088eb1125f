// The checks that guard a run between the Franck-Condon tables and the
// distributed enumeration: a run without selected modes, the number of test
// points, and the estimate of what the emission enumeration will cost.
#pragma once

#include "corvane/run_data.hpp"

namespace corvane {

// info := 1 when no mode is selected, after two lines on standard output
// (and, on rank 0, in the log on keys.ilog); 0 otherwise. Every rank calls it
// with the broadcast count, so all reach the same decision.
void check_cal_nmode(const InputFile& keys, int cal_nmode, bool on_rank0, int& info);

}  // namespace corvane

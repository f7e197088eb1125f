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

// Lowers keys.testpoints to npoints(1) when it is larger, with five lines in
// the log. Rank 0.
void check_testpoints(InputFile& keys, const FcData& fc);

// Times the evaluation of the emission product states 1..testpoints and
// writes into the log the cost per point and the estimated time of the
// whole emission enumeration per rank and in total. Rank 0, with print_time.
void check_cal_time(const Run& run);

}  // namespace corvane

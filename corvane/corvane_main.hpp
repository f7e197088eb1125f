// The main program of the sum-over-states program, run by every rank of the
// MPI job. Rank 0 reads the input and the result file, builds the
// Franck-Condon tables and writes every file; every rank evaluates its share
// of each block of product states.
#pragma once

#include <string>
#include <vector>

#include "corvane/mpi_job.hpp"

namespace corvane {

// How the run ended on this process: set when the process stops together
// with every other rank, so that MPI is closed normally instead of aborting
// the job.
struct RunEnding {
  bool all_ranks_stop = false;
};

void corvane_main(const std::vector<std::string>& args, const MpiJob& job, RunEnding& ending);

}  // namespace corvane

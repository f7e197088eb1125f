// corvane input_file, under an MPI launcher: vibronic emission and absorption
// spectra, radiative rate and lifetime by a sum over vibrational product
// states of a result file of the analysis program.
#include <string>
#include <vector>

#include "corvane/corvane_main.hpp"
#include "corvane/mpi_job.hpp"
#include "rt/main.hpp"

int main(int argc, char** argv) {
  corvane::MpiJob job(argc, argv);
  corvane::RunEnding ending;
  const int status = rt::run_main(argc, argv, [&](const std::vector<std::string>& args) {
    corvane::corvane_main(args, job, ending);
  });
  return job.finish(status, status == 0 || ending.all_ranks_stop);
}

// corvane input_file, under an MPI launcher: vibronic emission and absorption
// spectra, radiative rate and lifetime by a sum over vibrational product
// states of a result file of the analysis program.
#include <string>
#include <vector>

#include "corvane/corvane_main.hpp"
#include "corvane/mpi_job.hpp"
#include "rt/main.hpp"

namespace {

constexpr rt::Usage usage{
    .program = "corvane",
    .text = "Usage: mpirun -n <ranks> corvane <input file>\n"
            "  Vibronic emission and absorption spectra, radiative rate and lifetime,\n"
            "  by a sum over the vibrational product states of both states at 0 K, each\n"
            "  mode by itself (no Duschinsky mixing). Reads the block &spec_sums of the\n"
            "  input file (dsfile names kvx's kvx.cart.dat or kvx.dint.dat; ead, the\n"
            "  adiabatic energy E2 - E1, is in hartree unless a unit follows it, as in\n"
            "  ead = 3.1 eV). Writes spec.sums.spec.dat (broadened spectra), the stick\n"
            "  spectra spec.sums.{emi,abs}.dirac.dat, their product states\n"
            "  spec.sums.{emi,abs}.dat and the log. test = .true. stops after the size\n"
            "  figures. As root, mpirun needs --allow-run-as-root.\n"
            "  Keys: README.md, section \"corvane: the input block &spec_sums\"; files:\n"
            "  section \"Result files and their columns\".\n"};

}  // namespace

int main(int argc, char** argv) {
  // Before the MPI library opens any file of its own.
  rt::open_standard_descriptors();
  // Help needs no MPI launcher: it is answered before the MPI library starts.
  if (rt::answer_help(argc, argv, usage)) return 0;
  corvane::MpiJob job(argc, argv);
  corvane::RunEnding ending;
  const int status = rt::run_main(argc, argv, usage, [&](const std::vector<std::string>& args) {
    corvane::corvane_main(args, job, ending);
  });
  return job.finish(status, status == 0 || ending.all_ranks_stop);
}

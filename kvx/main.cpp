// kvx input.inp: the electron-vibration analysis of a molecule in two
// electronic states.
#include "kvx/kvx_main.hpp"
#include "rt/main.hpp"

namespace {

// The file names in this text repeat those that kvx/output/output_files.hpp forms from the stem
// kvx, so an extension changed there has to be changed here too. The adjacent literals join into
// one string, so each needs its own line break at the end.
constexpr rt::Usage usage{
    .program = "kvx",
    .text = "Usage: kvx <input file>\n"
            "  Normal modes of a molecule in two electronic states, the Duschinsky matrix,\n"
            "  displacements, Huang-Rhys factors and reorganization energies.\n"
            "  Reads the group &kvx of the input file, which names the frequency outputs\n"
            "  of both states (ffreq = 'state1.out', 'state2.out', state 1 the lower one).\n"
            "  Writes into the working directory the report kvx.out, the result file\n"
            "  kvx.cart.dat that corvane reads, and kvx.dint.dat (internal coordinates)\n"
            "  with their companions and the visualisation files.\n"
            "  Keys: README.md, section \"kvx: the input group &kvx\"; files: section\n"
            "  \"Result files and their columns\".\n"};

}  // namespace

// The value run_main returns becomes the exit status of the process.
int main(int argc, char** argv) { return rt::run_main(argc, argv, usage, kvx::kvx_main); }

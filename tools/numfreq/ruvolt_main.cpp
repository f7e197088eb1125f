// ruvolt, run in PES-0 of a computed scan: the coupling derivatives along
// the ground state's normal modes.
#include "rt/main.hpp"
#include "tools/numfreq/ruvolt.hpp"

namespace {

constexpr rt::Usage usage{
    .program = "ruvolt",
    .text = "Usage: ruvolt   (no arguments; run it in PES-0 of a computed scan)\n"
            "  The non-adiabatic coupling derivatives along the ground state's normal\n"
            "  modes. Reads files.out, the output <name>.log of every displaced\n"
            "  geometry, ../gs-for.out (ground-state frequencies) and ../egrad.out\n"
            "  (reference couplings). Writes dRkl.dat, dRkl_abs.dat, dRkl_diag.dat,\n"
            "  dRkl_abs_diag.dat and nacme.dat into PES-0.\n"
            "  Files: README.md, section \"tessim and ruvolt: coupling derivatives\n"
            "  from a scan\".\n"};

}  // namespace

int main(int argc, char** argv) { return rt::run_main(argc, argv, usage, numfreq::ruvolt_main); }

// tessim <program type> <input file>: writes the displaced geometries of a
// numerical scan.
#include "rt/main.hpp"
#include "tools/numfreq/tessim.hpp"

namespace {

// Ties the command line, this usage text and numfreq::tessim_main together through rt::run_main;
// the scan itself is done in tessim_main.
constexpr rt::Usage usage{
    .program = "tessim",
    .text = "Usage: tessim turbomole <input file>\n"
            "  The displaced geometries of a numerical scan, started where the folder\n"
            "  PES-0 exists. Reads the group &control of the input file (fcoord names\n"
            "  the Turbomole coordinate file, dx the step in bohr). Writes coord-0.com\n"
            "  and, into PES-0, one geometry per atom, axis and sign with their list\n"
            "  files.out.\n"
            "  Keys and files: README.md, section \"tessim and ruvolt: coupling\n"
            "  derivatives from a scan\".\n"};

}  // namespace

// tessim_main is passed uncalled, so run_main decides whether and when it runs, and the value
// run_main returns becomes the exit status of the process.
int main(int argc, char** argv) { return rt::run_main(argc, argv, usage, numfreq::tessim_main); }

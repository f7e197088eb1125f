// ruvolt, run in PES-0 of a computed scan: the coupling derivatives along
// the ground state's normal modes.
#include "rt/main.hpp"
#include "tools/numfreq/ruvolt.hpp"

int main(int argc, char** argv) { return rt::run_main(argc, argv, numfreq::ruvolt_main); }

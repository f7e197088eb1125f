// tessim <program type> <input file>: writes the displaced geometries of a
// numerical scan.
#include "rt/main.hpp"
#include "tools/numfreq/tessim.hpp"

int main(int argc, char** argv) { return rt::run_main(argc, argv, numfreq::tessim_main); }

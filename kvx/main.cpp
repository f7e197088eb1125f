// kvx input.inp: the electron-vibration analysis of a molecule in two
// electronic states.
#include "kvx/kvx_main.hpp"
#include "rt/main.hpp"

int main(int argc, char** argv) { return rt::run_main(argc, argv, kvx::kvx_main); }

// kvx_cart < input: the Cartesian electron-vibration analysis of a molecule
// in two electronic states from their Turbomole files.
#include "kvx/kvx_cart/kvx_cart_main.hpp"
#include "rt/main.hpp"

int main(int argc, char** argv) { return rt::run_main(argc, argv, kvx_cart::kvx_cart_main); }

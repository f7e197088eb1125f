// kvx_cart < input: the Cartesian electron-vibration analysis of a molecule
// in two electronic states from their Turbomole files.
#include "kvx/kvx_cart/kvx_cart_main.hpp"
#include "rt/main.hpp"

namespace {

constexpr rt::Usage usage{
    .program = "kvx_cart",
    .text = "Usage: kvx_cart < input\n"
            "  The Cartesian analysis of two electronic states from Turbomole files.\n"
            "  Reads the group &control from standard input, which names each state's\n"
            "  coordinate, normal-mode and vibrational-analysis files (fcoord, fmodes,\n"
            "  fforce). Writes into the working directory kvx.dus (which corvane reads),\n"
            "  kvx.mth, kvx.abs, kvx.com and the trace log.\n"
            "  Keys and files: README.md, section \"kvx_cart: the group &control\".\n",
    .standard_input = "the group &control"};

}  // namespace

int main(int argc, char** argv) { return rt::run_main(argc, argv, usage, kvx_cart::kvx_cart_main); }

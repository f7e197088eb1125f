// Writes a synthetic state pair (a planar C/H flake in two states, as
// Gaussian logs with their checkpoints) and an input file naming them.
//
//   make_pair natom [dir]     (dir defaults to the working directory)
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "synthetic_pair.hpp"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: make_pair natom [dir]\n");
    return 1;
  }
  try {
    const int natom = std::atoi(argv[1]);
    const std::string dir = argc == 3 ? argv[2] : ".";
    const std::string stem = bench::write_pair(dir, natom);
    std::printf("%s/%s_s0.log, %s_s1.log and kvx.inp written\n", dir.c_str(), stem.c_str(), stem.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_pair: %s\n", e.what());
    return 1;
  }
  return 0;
}

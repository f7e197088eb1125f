// Runs a symmetry routine in a process of its own, so that the tests see the
// exit status and what it printed.
//   symmetry_probe close_atoms   point_group1 on two atoms 0.09 apart
//   symmetry_probe deviation     get_array3 on a deviation above tol
//   symmetry_probe water         point_group1 on water; prints the group
#include <cstdio>
#include <string>

#include "rt/array.hpp"
#include "rt/main.hpp"
#include "rt/stop.hpp"
#include "symmetry/get_array.hpp"
#include "symmetry/point_group.hpp"

namespace {

void search(int n, const double (*r)[3], const int* nat, const double* m) {
  rt::Array<double, 2> x("x", 3, n);
  rt::Array<int, 1> z("nat", n);
  rt::Array<double, 1> mass("mass", n);
  for (int i = 1; i <= n; ++i) {
    for (int c = 1; c <= 3; ++c) x(c, i) = r[i - 1][c - 1];
    z(i) = nat[i - 1];
    mass(i) = m[i - 1];
  }
  rt::Array<double, 2> c("c", 3 * n, 3 * n);
  rt::Array<int, 1> ir_lw("ir_lw", 8), ir_hi("ir_hi", 8);
  rt::Array<std::string, 1> ir_name("ir_name", 8);
  rt::Array<bool, 1> mirror("mirror", 3);
  rt::Array<int, 3> id3("id3", 3, 3, n);
  rt::Array<int, 5> id9("id9", 5, 3, n, 3, n);
  int nr = 0;
  std::string pgrp;
  lib::point_group1(n, x, z, mass, c, nr, ir_lw, ir_hi, ir_name, pgrp, mirror, id3, id9, 0.01);
  std::printf("%s\n", pgrp.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  return rt::run_main(argc, argv, [](const std::vector<std::string>& args) {
    const std::string what = args.empty() ? "" : args[0];
    if (what == "close_atoms") {
      const double r[2][3] = {{0, 0, 0}, {0, 0, 0.09}};
      const int nat[2] = {1, 1};
      const double m[2] = {1.00782504, 1.00782504};
      search(2, r, nat, m);
    } else if (what == "water") {
      const double r[3][3] = {{0, 0, 0.1243}, {0, 1.4305, -0.9864}, {0, -1.4305, -0.9864}};
      const int nat[3] = {8, 1, 1};
      const double m[3] = {15.99491, 1.00782504, 1.00782504};
      search(3, r, nat, m);
    } else if (what == "deviation") {
      rt::Array<int, 3> id3("id3", 3, 3, 2);
      rt::Array<double, 2> v("v0", 3, 2);
      for (int k = 1; k <= 3; ++k) {
        id3(1, k, 1) = 1;
        id3(1, k, 2) = 1;
        id3(2, k, 1) = k;
        id3(2, k, 2) = k;
        id3(3, k, 1) = 1;
        id3(3, k, 2) = 1;
      }
      v(1, 1) = v(1, 2) = 0.3;
      v(2, 1) = v(2, 2) = 0.4;
      v(3, 1) = 1.0;
      v(3, 2) = 1.05;
      int info = 0;
      lib::get_array3(2, id3, v, 0.01, info);
    } else {
      rt::runtime_error("symmetry_probe: unknown case " + what);
    }
  });
}

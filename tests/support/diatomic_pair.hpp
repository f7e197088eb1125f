// A hand-made diatomic for the tests of linear molecules: carbon monoxide as
// ORCA Hessian files (the reader's "$hessian" blocks of five columns and its
// "$atoms" block, lengths in bohr), C at the origin and O on the z axis at
// the bond length r, with the force constant k (hartree/bohr^2) of the bond
// alone. Its one vibration has the frequency sqrt(k / mu), mu the reduced
// mass 12 x 15.99491 / 27.99491 amu, and the displacement between two such
// states is sqrt(mu) times the change of r (mu in electron masses).
#pragma once

#include <cstdio>
#include <string>

namespace test_support {

// State 1: k = 1.2, r = 2.132 bohr: 2150.5667 cm-1 (sqrt(1.2 / 12497.8...)
// hartree times 219474.6307). State 2: k = 1.0, r = 2.210: 1963.1898 cm-1.
// The displacement: 8.720003 bohr times the square root of an electron mass.
inline constexpr double co_state1_wavenumber = 2150.5667;
inline constexpr double co_state2_wavenumber = 1963.1898;
inline constexpr double co_displacement = 8.720003;

inline std::string co_hessian_file(double k, double r) {
  double h[6][6] = {};
  h[2][2] = k;
  h[5][5] = k;
  h[2][5] = -k;
  h[5][2] = -k;
  std::string text = "\n$orca_hessian_file\n\n$act_atom\n  0\n\n$hessian\n6\n";
  char field[64];
  for (int first : {0, 5}) {
    const int last = first == 0 ? 4 : 5;
    text += "          ";
    for (int c = first; c <= last; ++c) {
      std::snprintf(field, sizeof field, "%19d", c);
      text += field;
    }
    text += "\n";
    for (int i = 0; i < 6; ++i) {
      std::snprintf(field, sizeof field, "%6d     ", i);
      text += field;
      for (int c = first; c <= last; ++c) {
        std::snprintf(field, sizeof field, "%19.10E", h[i][c]);
        text += field;
      }
      text += "\n";
    }
  }
  std::snprintf(field, sizeof field, "%.12f", r);
  text += "\n$atoms\n2\n C      12.00000     0.000000000000     0.000000000000     0.000000000000\n"
          " O      15.99491     0.000000000000     0.000000000000     " +
          std::string(field) + "\n\n$end\n";
  return text;
}

inline std::string co_state1_file() { return co_hessian_file(1.2, 2.132); }
inline std::string co_state2_file() { return co_hessian_file(1.0, 2.210); }

}  // namespace test_support

// What the coupling tests share: the water molecule of the hand-made
// coupling files in data/coupling (make_coupling_files.py), the coupling rows
// those files print, and a water state built by hand as get_hess would leave
// it.
#pragma once

#include <array>
#include <cmath>
#include <string>

#include "geometry/constants.hpp"
#include "kvx/reading/state_allocation.hpp"
#include "kvx/states.hpp"
#include "rt/text.hpp"

namespace kvx_test {

using Rows = std::array<std::array<double, 3>, 3>;

// The water of the coupling files, bohr: O, H, H.
inline constexpr Rows water_geometry = {{{0.0, 0.0, -0.1239}, {1.43, 0.0, 0.9833}, {-1.38, 0.15, 1.01}}};
inline constexpr std::array<int, 3> water_nat = {8, 1, 1};
inline constexpr std::array<double, 3> water_mass = {15.99491, 1.00783, 1.00783};

// The coupling (or field) rows every water file prints, in its own frame.
inline constexpr Rows printed_rows = {
    {{0.012345, -0.023456, 0.034567}, {0.001000, 0.002000, -0.003000}, {-0.001000, 0.004000, 0.005000}}};

inline std::string coupling_file(const std::string& name) { return std::string(KVX_COUPLING_DATA) + "/" + name; }

// A state of natom atoms with every array allocated, named after its
// frequency file ffreq, reading its couplings from fnacm.
inline file_class::states empty_state(int natom, const std::string& ffreq, const std::string& fnacm) {
  file_class::states st;
  st.natom = natom;
  st.n3 = 3 * natom;
  file_class::kvx_allocate(st);
  st.ffreq = rt::fit(ffreq, file_class::file_name_len);
  st.fnacm = rt::fit(fnacm, file_class::file_name_len);
  st.start_mode = 7;
  return st;
}

// The water state at geometry x (bohr), as get_hess leaves it for the
// coupling step: atomic numbers, symbols, masses in amu and electron masses.
inline file_class::states water_state(const std::string& fnacm, const Rows& x = water_geometry) {
  file_class::states st = empty_state(3, "water.log", fnacm);
  for (int i = 1; i <= 3; ++i) {
    st.nat(i) = water_nat[i - 1];
    st.symbol(i) = i == 1 ? "O " : "H ";
    st.mass(i) = water_mass[i - 1];
    st.massau(i) = water_mass[i - 1] * constants::amu_to_electron_mass;
    for (int k = 1; k <= 3; ++k) st.x(k, i) = x[i - 1][k - 1];
  }
  return st;
}

// An orthonormal n3 x n3 matrix, one mode per column: the identity turned by
// a Givens rotation in every coordinate plane (p, q).
inline rt::Array<double, 2> orthonormal_modes(int n3) {
  rt::Array<double, 2> q("cm", n3, n3);
  for (int i = 1; i <= n3; ++i) q(i, i) = 1.0;
  for (int p = 1; p <= n3; ++p)
    for (int r = p + 1; r <= n3; ++r) {
      const double c = std::cos(0.1 * (p + 2 * r)), s = std::sin(0.1 * (p + 2 * r));
      for (int i = 1; i <= n3; ++i) {
        const double a = q(i, p), b = q(i, r);
        q(i, p) = c * a - s * b;
        q(i, r) = s * a + c * b;
      }
    }
  return q;
}

}  // namespace kvx_test

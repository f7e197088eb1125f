// State pairs for the internal-coordinate Duschinsky tests: each state of a
// molecule with its internal coordinates, a valence force field built on
// them (k = 0.5 hartree/bohr^2 per stretch, 0.1 hartree/rad^2 per angular
// coordinate: fc = sum_r k_r b_r b_r^T with b_r the B row per bohr), its
// modes from LAPACK, the Cartesian results of get_kvx and the non-redundant
// set of the G step: what the run holds when the internal-coordinate
// analysis starts.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geometry/constants.hpp"
#include "int_coord_fixtures.hpp"
#include "kvx/relation/duschinsky.hpp"
#include "kvx/internal/int_gmatrix.hpp"
#include "kvx/reading/state_allocation.hpp"
#include "lapack_oracle.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"

namespace kvx_test {

using StatePair = rt::Array<file_class::states, 1>;

// fc, fcm, cm, c and freq of a state whose br holds nr coordinates.
inline void set_valence_modes(file_class::states& st) {
  const int n3 = st.n3;
  for (int i = 1; i <= n3; ++i)
    for (int j = 1; j <= n3; ++j) {
      double s = 0.0;
      for (int r = 1; r <= st.nr; ++r) {
        const double k = st.iztype(r) == 1 ? 0.5 : 0.1;
        s += k * (st.br(i, r) * constants::bohr_to_angstrom) * (st.br(j, r) * constants::bohr_to_angstrom);
      }
      st.fc(i, j) = s;
    }
  for (int i = 1; i <= n3; ++i)
    for (int j = 1; j <= n3; ++j) st.fcm(i, j) = st.fc(i, j) / st.sqtmass(i) / st.sqtmass(j);
  const auto [w, v] = test_support::lapack_eigen(st.fcm);
  st.cm = v;
  for (int i = 1; i <= n3; ++i) {
    const double e = w[static_cast<std::size_t>(i - 1)];
    st.freq(i) = std::copysign(std::sqrt(std::fabs(e)), e);
  }
}

// The non-redundant set of each state, its G block written to a scratch file.
inline void form_non_redundant_sets(StatePair& pair, const input_data::InputData& keys) {
  test_support::ScratchDir dir;
  const int unit = rt::get_free_fid();
  rt::open_write(unit, dir.file("g_blocks"), rt::WriteMode::replace);
  for (int p = 1; p <= 2; ++p) {
    file_class::int_allocate(pair(p));
    kvx::get_int_gmatrix(pair(p), keys, unit);
  }
  rt::close(unit);
}

// The pair of states 1 and 2 ready for the internal-coordinate analysis.
inline StatePair analysed_pair(file_class::states s1, file_class::states s2,
                               const input_data::InputData& keys = default_keys()) {
  StatePair pair("state", 2);
  pair(1) = std::move(s1);
  pair(2) = std::move(s2);
  for (int p = 1; p <= 2; ++p) set_valence_modes(pair(p));
  file_class::get_kvx(pair, false);
  form_non_redundant_sets(pair, keys);
  return pair;
}

// Each state's set chosen from both geometries, as a run chooses it.
inline StatePair analysed_pair(const Molecule& m1, const Molecule& m2,
                               const input_data::InputData& keys = default_keys()) {
  file_class::states s1 = molecule_state(m1, keys), s2 = molecule_state(m2, keys);
  file_class::get_int_coord(s1, s2, keys);
  file_class::get_int_coord(s2, s1, keys);
  return analysed_pair(std::move(s1), std::move(s2), keys);
}

// The molecule with atom a moved by eps times direction[3(a-1) + c].
inline Molecule displaced(const Molecule& m, const std::vector<double>& direction, double eps) {
  Molecule moved = m;
  for (std::size_t a = 0; a < m.size(); ++a) {
    moved[a].x += eps * direction[3 * a];
    moved[a].y += eps * direction[3 * a + 1];
    moved[a].z += eps * direction[3 * a + 2];
  }
  return moved;
}

}  // namespace kvx_test

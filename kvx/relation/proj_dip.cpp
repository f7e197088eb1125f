/*
 * Mass-weights a state's Cartesian dipole derivatives, projects them onto normal modes and passes
 * the state to the file writer.
 */
#include "kvx/relation/proj_dip.hpp"

#include <cmath>

#include "kvx/relation/coupling_projection.hpp"
#include "kvx/output/write_tdipd.hpp"
#include "rt/array.hpp"

namespace kvx {

void proj_dip(file_class::states& this_, const file_class::states& this1) {
  const int natom = this_.natom;
  const int n3 = this_.n3;
  for (int a = 1; a <= natom; ++a) {
    const double root = std::sqrt(this_.massau(a));
    for (int k = 1; k <= 3; ++k)
      for (int c = 1; c <= 3; ++c) this_.tdipd_xq(c, k, a) = this_.tdipd_x(c, k, a) / root;
  }
  // Per dipole component, the mass-weighted 3N vector (atom by atom) and its
  // projection.
  rt::Array<double, 1> w("w", n3);
  rt::Array<double, 1> q("q", n3);
  // Atom 2 with k = 3 lands in w(6); n3 has to equal 3 * natom for the atoms to fill w exactly.
  for (int c = 1; c <= 3; ++c) {
    for (int a = 1; a <= natom; ++a)
      for (int k = 1; k <= 3; ++k) w(3 * (a - 1) + k) = this_.tdipd_xq(c, k, a);
    file_class::project_on_modes(n3, w, this1.cm, q);
    for (int m = 1; m <= n3; ++m) this_.tdipd_q(c, m) = q(m);
  }
}

void write_dipole_file(const input_data::InputData& keys, parameters::Run& run, std::string_view stem) {
  file_class::states& q = run.state(keys.proj_tdipd);
  // Passing one state twice works because its cm is only read while the tdipd arrays are written.
  proj_dip(q, q);
  write_tdipd(q, stem);
}

}  // namespace kvx

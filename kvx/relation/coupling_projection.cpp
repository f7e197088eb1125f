/*
 * Divides a state's coupling vectors by the root of each atom's mass, flattens them, projects them
 * on the mode columns and takes norms at each stage.
 */
#include "kvx/relation/coupling_projection.hpp"

#include <cmath>

#include "math/math.hpp"

namespace file_class {

// Overwrites q, which needs an entry for each column of modes; v and modes need at least n3 rows.
void project_on_modes(int n3, const rt::Array<double, 1>& v, const rt::Array<double, 2>& modes,
                      rt::Array<double, 1>& q) {
  for (rt::index_t m = 1; m <= modes.extent(2); ++m) {
    double sum = 0.0;
    for (int l = 1; l <= n3; ++l) sum += v(l) * modes(l, m);
    q(m) = sum;
  }
}

void proj_nacm(states& this_, const states& this1) {
  const int natom = this_.natom;
  const int n3 = this_.n3;
  this_.nacme_x_norm = math::v3n_norm(natom, this_.nacme_x);

  for (int i = 1; i <= natom; ++i) {
    // A coupling is a derivative by position, so it is divided by the root mass where a
    // displacement is multiplied.
    const double root = std::sqrt(this_.massau(i));
    for (int k = 1; k <= 3; ++k) {
      // Atom 2, k = 1 gives l = 4.
      const int l = 3 * (i - 1) + k;
      this_.nacme_xq(k, i) = this_.nacme_x(k, i) / root;
      this_.nacme_xq0(k, i) = this_.nacme_x0(k, i) / root;
      this_.nacme_xq_n3(l) = this_.nacme_xq(k, i);
      this_.nacme_xq_n30(l) = this_.nacme_xq0(k, i);
    }
  }

  // Needs the flattened vectors complete, since each mode sums over all atoms.
  project_on_modes(n3, this_.nacme_xq_n3, this1.cm, this_.nacme_q);
  project_on_modes(n3, this_.nacme_xq_n30, this1.cm, this_.nacme_q0);

  this_.nacme_x_norm = math::v3n_norm(natom, this_.nacme_x);
  this_.nacme_x_norm0 = math::v3n_norm(natom, this_.nacme_x0);
  this_.nacme_xq_norm = math::v3n_norm(natom, this_.nacme_xq);
  this_.nacme_xq_norm0 = math::v3n_norm(natom, this_.nacme_xq0);
  this_.nacme_q_norm = math::vn_norm_part(n3, this_.nacme_q, this_.start_mode, n3);
  this_.nacme_q_norm0 = math::vn_norm_part(n3, this_.nacme_q0, this_.start_mode, n3);
}

}  // namespace file_class

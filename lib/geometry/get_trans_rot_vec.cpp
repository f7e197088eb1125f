/*
 * Fills the six columns of v with mass-weighted rigid motions of the atoms, three translations and
 * then three rotations about the x, y and z axes through the origin. The columns are not
 * normalised, and x is not centred here, so the caller's origin is the centre of rotation.
 */
#include <cmath>

#include "geometry/projection.hpp"

namespace lib {

void get_trans_rot_vec(int n, ConstArrayRef<double, 1> mass, ConstArrayRef<double, 2> x,
                       ArrayRef<double, 2> v, int& info) {
  info = 0;
  if (n < 0) {
    info = -1;
    return;
  }
  if (n == 0) return;
  require_size(mass, n);
  require_size(x, 3, n);
  require_size(v, 3 * n, 6);
  const rt::index_t vr = v.lbound(1) - 1, vc = v.lbound(2) - 1;
  for (int i = 1; i <= n; ++i) {
    const double s = std::sqrt(mass.unchecked(mass.lbound(1) + i - 1));
    const double qx = s * x.unchecked(x.lbound(1), x.lbound(2) + i - 1);
    const double qy = s * x.unchecked(x.lbound(1) + 1, x.lbound(2) + i - 1);
    const double qz = s * x.unchecked(x.lbound(1) + 2, x.lbound(2) + i - 1);
    // Rotation row k is e_k x q with q = (qx, qy, qz); for the x axis that is (0, -qz, qy).
    const double entries[6][3] = {{s, 0.0, 0.0}, {0.0, s, 0.0}, {0.0, 0.0, s},
                                  {0.0, -qz, qy}, {qz, 0.0, -qx}, {-qy, qx, 0.0}};
    for (int k = 1; k <= 6; ++k)
      for (int c = 1; c <= 3; ++c) v.unchecked(vr + 3 * (i - 1) + c, vc + k) = entries[k - 1][c - 1];
  }
}

}  // namespace lib

#include <cmath>

#include "geometry/projection.hpp"
#include "geometry/rigid_projection.hpp"
#include "rt/array.hpp"

namespace lib {

namespace {

// Unit length first, so that the dependence test of the orthogonalisation
// is relative; a zero column stays zero.
void normalise_columns(int n3, rt::Array<double, 2>& v) {
  for (int k = 1; k <= 6; ++k) {
    double sum = 0.0;
    for (int i = 1; i <= n3; ++i) sum = sum + v(i, k) * v(i, k);
    const double length = std::sqrt(sum);
    if (length > 0.0)
      for (int i = 1; i <= n3; ++i) v(i, k) = v(i, k) / length;
  }
}

}  // namespace

void project_mhessian_rot(int n, ConstArrayRef<double, 2> x, ConstArrayRef<double, 1> mass,
                          ArrayRef<double, 2> fcm, int& info) {
  info = 0;
  if (n < 1) return;
  const int n3 = 3 * n;
  require_size(x, 3, n);
  require_size(fcm, n3, n3);

  const rt::Array<double, 2> xc = detail::centred_copy(n, x, mass);
  rt::Array<double, 2> v("rigid vectors", n3, 6);
  int status = 0;
  get_trans_rot_vec(n, mass, xc, v, status);
  const rt::Array<double, 2> as_built = v;
  normalise_columns(n3, v);
  // A linear molecule whose rotation about its axis is not null (it is not
  // exactly straight) loses that rotation all the same.
  const Linearity line = linearity(n, mass, x);
  if (!detail::orthogonalise_rigid_vectors(n3, v, false) && line.linear) {
    v = as_built;
    detail::drop_rotation_about_axis(n3, v.data(), line.axis);
    normalise_columns(n3, v);
    detail::orthogonalise_rigid_vectors(n3, v, false);
  }
  detail::apply_rigid_projection(n3, v, fcm);
}

}  // namespace lib

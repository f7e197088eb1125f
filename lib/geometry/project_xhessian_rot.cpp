#include <cmath>

#include "geometry/projection.hpp"
#include "geometry/rigid_projection.hpp"
#include "math/math.hpp"
#include "rt/array.hpp"

namespace lib {

void project_xhessian_rot(int n, ConstArrayRef<double, 2> x, ConstArrayRef<double, 1> mass,
                          ArrayRef<double, 2> hess, int& info) {
  info = 0;
  if (n < 1) return;
  const int n3 = 3 * n;
  require_size(x, 3, n);
  require_size(hess, n3, n3);

  // Unit translations, and rotations about the axes through the origin of x:
  // a rotation about another point differs by a translation, which the
  // orthogonalisation removes.
  rt::Array<double, 2> v("rigid vectors", n3, 6);
  const double t = 1.0 / std::sqrt(static_cast<double>(n));
  const math::Vec3 axes[3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
  for (int j = 1; j <= n; ++j) {
    const math::Vec3 pos = {x.unchecked(x.lbound(1), x.lbound(2) + j - 1),
                            x.unchecked(x.lbound(1) + 1, x.lbound(2) + j - 1),
                            x.unchecked(x.lbound(1) + 2, x.lbound(2) + j - 1)};
    for (int k = 1; k <= 3; ++k) v(3 * (j - 1) + k, k) = t;
    for (int l = 1; l <= 3; ++l) {
      const math::Vec3 r = math::v3_cross(pos, axes[l - 1]);
      for (int c = 1; c <= 3; ++c) v(3 * (j - 1) + c, 3 + l) = r[static_cast<std::size_t>(c - 1)];
    }
  }
  // A linear molecule whose rotation about its axis is not null (it is not
  // exactly straight) loses that rotation all the same.
  const Linearity line = linearity(n, mass, x);
  const rt::Array<double, 2> as_built = v;
  if (!detail::orthogonalise_rigid_vectors(n3, v, true) && line.linear) {
    v = as_built;
    detail::drop_rotation_about_axis(n3, v.data(), line.axis);
    detail::orthogonalise_rigid_vectors(n3, v, true);
  }
  detail::apply_rigid_projection(n3, v, hess);
}

}  // namespace lib

#include <cmath>

#include "geometry/projection.hpp"
#include "geometry/rigid_projection.hpp"
#include "math/small_matrix.hpp"
#include "rt/array.hpp"
#include "rt/stop.hpp"

namespace lib {

void formtrm1(int n, ConstArrayRef<double, 1> mass, ConstArrayRef<double, 2> xc,
              ArrayRef<double, 3> v) {
  if (n < 1) return;
  require_size(mass, n);
  require_size(xc, 3, n);
  v(v.lbound(1) + 2, v.lbound(2) + n - 1, v.lbound(3) + 5);
  // Each vector is handed to sprod and vscal as one run of 3n reals.
  if (v.stride(2) != 3 * v.stride(1))
    rt::runtime_error("formtrm1: the vectors of v must each be stored as one run of 3n reals");
  const rt::index_t r0 = v.lbound(1) - 1, a0 = v.lbound(2) - 1, k0 = v.lbound(3) - 1;
  for (int k = 1; k <= 6; ++k)
    for (int i = 1; i <= n; ++i)
      for (int c = 1; c <= 3; ++c) v.unchecked(r0 + c, a0 + i, k0 + k) = 0.0;

  for (int i = 1; i <= n; ++i) {
    const double s = std::sqrt(mass.unchecked(mass.lbound(1) + i - 1));
    const double qx = s * xc.unchecked(xc.lbound(1), xc.lbound(2) + i - 1);
    const double qy = s * xc.unchecked(xc.lbound(1) + 1, xc.lbound(2) + i - 1);
    const double qz = s * xc.unchecked(xc.lbound(1) + 2, xc.lbound(2) + i - 1);
    const rt::index_t a = a0 + i;
    v.unchecked(r0 + 1, a, k0 + 1) = s;
    v.unchecked(r0 + 2, a, k0 + 2) = s;
    v.unchecked(r0 + 3, a, k0 + 3) = s;
    v.unchecked(r0 + 2, a, k0 + 4) = -qz;
    v.unchecked(r0 + 3, a, k0 + 4) = qy;
    v.unchecked(r0 + 1, a, k0 + 5) = qz;
    v.unchecked(r0 + 3, a, k0 + 5) = -qx;
    v.unchecked(r0 + 1, a, k0 + 6) = -qy;
    v.unchecked(r0 + 2, a, k0 + 6) = qx;
  }

  const int n3 = 3 * n;
  for (int k = 1; k <= 6; ++k) {
    rt::View<double, 1> vk(&v.unchecked(r0 + 1, a0 + 1, k0 + k), {rt::Bounds{1, n3}},
                           {v.stride(1)}, v.name());
    const double r = sprod(n3, vk, vk);
    // A null vector (the rotation about the axis of a linear molecule) is
    // left as it is: scaling it would only magnify rounding.
    if (r > null_rigid_vector) vscal(n3, 1.0 / std::sqrt(r), vk);
  }
}

namespace {

// Whether formtrm1 left a rotation vector as built: a null one, whose
// squared length is at most null_rigid_vector (the others have length 1).
bool has_null_rotation(int n3, const rt::View<double, 2>& vec) {
  for (int k = 4; k <= 6; ++k) {
    double r = 0.0;
    for (int i = 1; i <= n3; ++i) r += vec.unchecked(i, k) * vec.unchecked(i, k);
    if (!(r > null_rigid_vector)) return true;
  }
  return false;
}

// The rotation vectors of a linear molecule that is not exactly straight:
// the rotation about its axis dropped (drop_rotation_about_axis), the two
// across it normalised as formtrm1 normalises.
void across_axis_rotations(int n, ConstArrayRef<double, 1> mass, const rt::Array<double, 2>& xc,
                           const math::Vec3& axis, const rt::View<double, 2>& vec) {
  const int n3 = 3 * n;
  rt::Array<double, 2> raw("rigid vectors as built", n3, 6);
  int status = 0;
  get_trans_rot_vec(n, mass, xc, raw, status);
  detail::drop_rotation_about_axis(n3, raw.data(), axis);
  for (int k = 4; k <= 6; ++k) {
    double r = 0.0;
    for (int i = 1; i <= n3; ++i) r += raw(i, k) * raw(i, k);
    const double scale = r > null_rigid_vector ? 1.0 / std::sqrt(r) : 1.0;
    for (int i = 1; i <= n3; ++i) vec.unchecked(i, k) = raw(i, k) * scale;
  }
}

}  // namespace

void projtrm_rot(int n, ConstArrayRef<double, 2> x, ConstArrayRef<double, 1> mass,
                 ArrayRef<double, 2> hess, int& info) {
  info = 0;
  if (n < 1) return;
  const int n3 = 3 * n;
  require_size(x, 3, n);
  require_size(hess, n3, n3);

  const rt::Array<double, 2> xc = detail::centred_copy(n, x, mass);

  rt::Array<double, 3> v("rigid vectors", 3, n, 6);
  formtrm1(n, mass, xc, v);
  const rt::View<double, 2> vec = v.reshape<2>(n3, 6);
  const Linearity line = linearity(n, mass, x);
  if (line.linear && !has_null_rotation(n3, vec)) across_axis_rotations(n, mass, xc, line.axis, vec);
  detail::project_rigid_motions(n3, vec, hess);
}

}  // namespace lib

#include "geometry/principal_frame.hpp"
#include "geometry/projection.hpp"
#include "geometry/rigid_projection.hpp"
#include "math/diag_symm.hpp"
#include "rt/array.hpp"

namespace lib {

Linearity linearity(int n, ConstArrayRef<double, 1> mass, ConstArrayRef<double, 2> x) {
  Linearity result;
  if (n < 2) return result;
  const rt::Array<double, 2> xc = detail::centred_copy(n, x, mass);
  // The smallest eigenvalue of the inertia tensor about the centre of mass
  // is the squared length of the mass-weighted rotation vector about the
  // principal axis of least moment; the largest sets the molecule's scale.
  const rt::Array<double, 2> inertia = detail::inertia_tensor(n, mass, xc);
  rt::Array<double, 1> moments("moments", 3);
  rt::Array<double, 2> axes("principal axes", 3, 3);
  int info = 0;
  diag_symm(3, inertia, moments, axes, info);
  // Written as "not above" so that a geometry without a scale (all atoms at
  // one point) is linear, as a null rotation is.
  result.linear = !(moments(1) > linear_moment_ratio * moments(3));
  result.axis = {axes(1, 1), axes(2, 1), axes(3, 1)};
  return result;
}

bool is_linear(int n, ConstArrayRef<double, 1> mass, ConstArrayRef<double, 2> x) {
  return linearity(n, mass, x).linear;
}

}  // namespace lib

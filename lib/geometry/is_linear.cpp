#include "geometry/principal_frame.hpp"
#include "geometry/projection.hpp"
#include "geometry/rigid_projection.hpp"
#include "math/diag_symm.hpp"
#include "rt/array.hpp"

namespace lib {

bool is_linear(int n, ConstArrayRef<double, 1> mass, ConstArrayRef<double, 2> x) {
  if (n < 2) return false;
  const rt::Array<double, 2> xc = detail::centred_copy(n, x, mass);
  // The smallest eigenvalue of the inertia tensor about the centre of mass
  // is the squared length of the mass-weighted rotation vector about the
  // principal axis of least moment.
  const rt::Array<double, 2> inertia = detail::inertia_tensor(n, mass, xc);
  rt::Array<double, 1> moments("moments", 3);
  int info = 0;
  eigenvalues_symm(3, inertia, moments, info);
  return !(moments(1) > null_rigid_vector);
}

}  // namespace lib

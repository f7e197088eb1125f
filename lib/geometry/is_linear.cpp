#include "geometry/projection.hpp"
#include "geometry/rigid_projection.hpp"
#include "math/diag_symm.hpp"
#include "rt/array.hpp"

namespace lib {

bool is_linear(int n, ConstArrayRef<double, 1> mass, ConstArrayRef<double, 2> x) {
  if (n < 2) return false;
  require_size(mass, n);
  const rt::Array<double, 2> xc = detail::centred_copy(n, x, mass);
  // The inertia tensor about the centre of mass; its smallest eigenvalue is
  // the squared length of the mass-weighted rotation vector about the
  // principal axis of least moment.
  rt::Array<double, 2> inertia("inertia", 3, 3);
  for (int i = 1; i <= n; ++i) {
    const double m = mass.unchecked(mass.lbound(1) + i - 1);
    const double px = xc(1, i), py = xc(2, i), pz = xc(3, i);
    inertia(1, 1) = inertia(1, 1) + m * (py * py + pz * pz);
    inertia(2, 2) = inertia(2, 2) + m * (px * px + pz * pz);
    inertia(3, 3) = inertia(3, 3) + m * (px * px + py * py);
    inertia(1, 2) = inertia(1, 2) - m * px * py;
    inertia(2, 3) = inertia(2, 3) - m * py * pz;
    inertia(3, 1) = inertia(3, 1) - m * pz * px;
  }
  inertia(2, 1) = inertia(1, 2);
  inertia(3, 2) = inertia(2, 3);
  inertia(1, 3) = inertia(3, 1);
  rt::Array<double, 1> moments("moments", 3);
  int info = 0;
  eigenvalues_symm(3, inertia, moments, info);
  return !(moments(1) > null_rigid_vector);
}

}  // namespace lib

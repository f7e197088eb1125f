/*
 * Moves x to its centre of mass and turns it into its principal-axis frame, in place.
 */
#include "geometry/frames.hpp"
#include "geometry/principal_frame.hpp"
#include "math/rotn.hpp"

namespace lib {

void inertm(int n, ConstArrayRef<double, 1> mass, ArrayRef<double, 2> x) {
  const math::Mat3 r =
      detail::centre_and_principal_axes(n, mass, x, detail::FrameSolver::tred2e_tql2e);
  rotn(n, r, x);
}

}  // namespace lib

/*
 * Puts x into its principal-axis frame and turns fc by the same rotation, which is returned in
 * vector.
 */
#include "geometry/frames.hpp"
#include "geometry/principal_frame.hpp"
#include "math/rotn.hpp"

namespace lib {

void inertm_fc(int n, ConstArrayRef<double, 1> mass, ArrayRef<double, 2> x,
               ArrayRef<double, 2> fc, math::Mat3& vector) {
  vector = detail::centre_and_principal_axes(n, mass, x, detail::FrameSolver::diag_symm);
  rotn(n, vector, x);
  rot_fc(n, vector, fc);
}

}  // namespace lib

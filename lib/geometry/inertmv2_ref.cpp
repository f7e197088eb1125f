/*
 * Puts x into its principal-axis frame, with the axis signs that bring it closest to the reference
 * x1, and turns the vector sets v1 and v2 by the same rotation.
 */
#include "geometry/frames.hpp"
#include "geometry/principal_frame.hpp"
#include "math/rotn.hpp"

namespace lib {

void inertmv2_ref(int n, int m1, int m2, ConstArrayRef<double, 1> mass,
                  ConstArrayRef<double, 2> x1, ArrayRef<double, 2> x, ArrayRef<double, 2> v1,
                  ArrayRef<double, 2> v2, math::Mat3& rotation) {
  const math::Mat3 axes =
      detail::centre_and_principal_axes(n, mass, x, detail::FrameSolver::diag_symm);
  // This must come before x is turned, because the candidates are tried on copies of the centred
  // x. x1 is compared as given, without centring.
  rotation = detail::with_sign_pattern(detail::closest_sign_pattern(n, axes, x, x1), axes);
  rotn(n, rotation, x);
  rotn(m1, rotation, v1);
  rotn(m2, rotation, v2);
}

void inertmv2_ref(int n, int m1, int m2, ConstArrayRef<double, 1> mass,
                  ConstArrayRef<double, 2> x1, ArrayRef<double, 2> x, ArrayRef<double, 2> v1,
                  ArrayRef<double, 2> v2) {
  math::Mat3 rotation{};
  inertmv2_ref(n, m1, m2, mass, x1, x, v1, v2, rotation);
}

}  // namespace lib

#include "geometry/frames.hpp"
#include "geometry/principal_frame.hpp"
#include "math/rotn.hpp"

namespace lib {

void inertmv2_ref(int n, int m1, int m2, ConstArrayRef<double, 1> mass,
                  ConstArrayRef<double, 2> x1, ArrayRef<double, 2> x, ArrayRef<double, 2> v1,
                  ArrayRef<double, 2> v2) {
  const math::Mat3 axes =
      detail::centre_and_principal_axes(n, mass, x, detail::FrameSolver::diag_symm);
  const math::Mat3 r =
      detail::with_sign_pattern(detail::closest_sign_pattern(n, axes, x, x1), axes);
  rotn(n, r, x);
  rotn(m1, r, v1);
  rotn(m2, r, v2);
}

}  // namespace lib

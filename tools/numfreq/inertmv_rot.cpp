/*
 * Derives one rotation from the principal axes of the geometry and applies it to both arrays,
 * after the frame call has centred x.
 */
#include "tools/numfreq/inertmv_rot.hpp"

#include <string>

#include "geometry/principal_frame.hpp"
#include "math/rotn.hpp"
#include "rt/stop.hpp"

namespace numfreq {

void inertmv_rot(int n, lib::ConstArrayRef<double, 1> mass, lib::ArrayRef<double, 2> x, lib::ArrayRef<double, 2> v,
                 math::Mat3& vector, int itype) {
  if (itype < 0 || itype > 3)
    rt::runtime_error("inertmv_rot: sign pattern " + std::to_string(itype) + " is not 0, 1, 2 or 3");
  const math::Mat3 frame =
      lib::detail::centre_and_principal_axes(n, mass, x, lib::detail::FrameSolver::diag_symm);
  // Patterns count from 1 and itype from 0, so itype 0 asks for pattern 1.
  vector = lib::detail::with_sign_pattern(itype + 1, frame);
  lib::rotn(n, vector, x);
  lib::rotn(n, vector, v);
}

}  // namespace numfreq

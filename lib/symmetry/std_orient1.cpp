#include <cmath>

#include "math/rotn.hpp"
#include "symmetry/counted_view.hpp"
#include "symmetry/point_group.hpp"
#include "symmetry/symmetry1.hpp"

namespace lib {

void std_orient1(int n, ArrayRef<double, 2> x_arg) {
  // Coordinates within eps of zero count as lying in a plane.
  constexpr double eps = 1e-6;
  const auto x = symmetry_views::counted_view(x_arg, {3, n});
  const int npg = symmetry1::run_state.npg;

  // The unique axis of a y or x variant goes onto z.
  if (npg == 4 || npg == 7 || npg == 11 || npg == 14) {
    rotn(n, symmetry1::symm_op(symmetry1::op_c4x), x);
  } else if (npg == 5 || npg == 8 || npg == 12 || npg == 15) {
    rotn(n, symmetry1::symm_op(symmetry1::op_c4y), x);
  }

  // A planar D2H or C2V molecule goes into the yz plane. Both planes are
  // tested before either turn, so a molecule on the x axis takes both turns.
  if (npg == 16 || npg == 10 || npg == 11 || npg == 12) {
    bool in_xz = true;
    bool in_xy = true;
    for (int i = 1; i <= n; ++i) {
      if (std::abs(x(2, i)) > eps) in_xz = false;
      if (std::abs(x(3, i)) > eps) in_xy = false;
    }
    if (in_xz) rotn(n, symmetry1::symm_op(symmetry1::op_c4z), x);
    if (in_xy) rotn(n, symmetry1::symm_op(symmetry1::op_c4y), x);
  }
}

}  // namespace lib

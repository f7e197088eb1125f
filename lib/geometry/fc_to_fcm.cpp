/*
 * Converts a Hessian to or from its mass-weighted form, dividing or multiplying each element by
 * the sqtmass entries of its row and column. Each value is computed once and stored at both mirror
 * positions of the target.
 */
#include "geometry/mass_check.hpp"
#include "geometry/mass_weighting.hpp"

namespace lib {

void fc_to_fcm(int n3, ConstArrayRef<double, 1> sqtmass, ArrayRef<double, 2> fc,
               ArrayRef<double, 2> fcm, int direction, int& info) {
  if (!detail::conversion_arguments_usable(n3, direction, info)) return;
  require_size(sqtmass, n3);
  require_size(fc, n3, n3);
  require_size(fcm, n3, n3);
  const rt::index_t s0 = sqtmass.lbound(1) - 1;
  const rt::index_t fr = fc.lbound(1) - 1, fcol = fc.lbound(2) - 1;
  const rt::index_t mr = fcm.lbound(1) - 1, mc = fcm.lbound(2) - 1;
  // Only the upper triangle of the source counts, so that the target comes
  // out exactly symmetric whatever rounding left below the diagonal.
  if (direction == 1) {
    detail::require_positive_masses(n3, sqtmass, 3, "the Hessian cannot be mass-weighted.");
    // With sqtmass 2 and 3, fc(1,2) = 12 gives 12 / 2 / 3 = 2, stored at (1,2) and (2,1).
    for (int i = 1; i <= n3; ++i) {
      for (int j = 1; j <= i; ++j) {
        const double v =
            fc.unchecked(fr + j, fcol + i) / sqtmass.unchecked(s0 + j) / sqtmass.unchecked(s0 + i);
        fcm.unchecked(mr + j, mc + i) = v;
        fcm.unchecked(mr + i, mc + j) = v;
      }
    }
  } else {
    for (int i = 1; i <= n3; ++i) {
      // Stopping at j = i visits each mirror pair once; on the diagonal both stores hit the same
      // element.
      for (int j = 1; j <= i; ++j) {
        const double v =
            (fcm.unchecked(mr + j, mc + i) * sqtmass.unchecked(s0 + j)) * sqtmass.unchecked(s0 + i);
        fc.unchecked(fr + j, fcol + i) = v;
        fc.unchecked(fr + i, fcol + j) = v;
      }
    }
  }
}

}  // namespace lib

/*
 * Scales row j of an n3 x n3 matrix by sqtmass(j): direction 1 fills cm from c by division, the
 * other branch fills c from cm by multiplication.
 */
#include "geometry/mass_check.hpp"
#include "geometry/mass_weighting.hpp"

namespace lib {

void c_to_cm(int n3, ConstArrayRef<double, 1> sqtmass, ArrayRef<double, 2> c,
             ArrayRef<double, 2> cm, int direction, int& info) {
  if (!detail::conversion_arguments_usable(n3, direction, info)) return;
  require_size(sqtmass, n3);
  require_size(c, n3, n3);
  require_size(cm, n3, n3);
  const rt::index_t s0 = sqtmass.lbound(1) - 1;
  const rt::index_t cr = c.lbound(1) - 1, cc = c.lbound(2) - 1;
  const rt::index_t mr = cm.lbound(1) - 1, mc = cm.lbound(2) - 1;
  if (direction == 1) {
    // Only this branch divides, so the check comes before cm is written.
    detail::require_positive_masses(n3, sqtmass, 3, "the mode vectors cannot be mass-weighted.");
    for (int i = 1; i <= n3; ++i)
      for (int j = 1; j <= n3; ++j)
        cm.unchecked(mr + j, mc + i) = c.unchecked(cr + j, cc + i) / sqtmass.unchecked(s0 + j);
  } else {
    // With sqtmass(j) = 4, c = 2 became 0.5 above; 4 * 0.5 restores 2.
    for (int i = 1; i <= n3; ++i)
      for (int j = 1; j <= n3; ++j)
        c.unchecked(cr + j, cc + i) = sqtmass.unchecked(s0 + j) * cm.unchecked(mr + j, mc + i);
  }
}

}  // namespace lib

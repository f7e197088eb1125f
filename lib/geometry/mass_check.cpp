/*
 * Holds the argument checks made before mass-weighting: a bad mass ends the program, while bad
 * conversion arguments are reported through info.
 */
#include "geometry/mass_check.hpp"

#include <string>

#include "rt/stop.hpp"
#include "rt/units.hpp"

namespace lib::detail {

void require_positive_masses(int count, ConstArrayRef<double, 1> values, int per_atom,
                             std::string_view consequence) {
  require_size(values, count);
  for (int k = 1; k <= count; ++k) {
    // Testing for > 0 also sends NaN to the error branch.
    if (values.unchecked(values.lbound(1) + k - 1) > 0.0) continue;
    // With per_atom = 3, entry 4 gives 3 / 3 + 1 = atom 2.
    const int atom = (k - 1) / per_atom + 1;
    rt::write_line(rt::stdout_unit, " Error! Atom " + std::to_string(atom) +
                                        " has no positive mass: " + std::string(consequence));
    rt::error_exit(rt::exit_data_error);
  }
}

// The size is tested first, so info is -1 when both arguments are bad.
bool conversion_arguments_usable(int n3, int direction, int& info) {
  info = 0;
  if (n3 <= 0)
    info = -1;
  else if (direction != 1 && direction != -1)
    info = -2;
  return info == 0;
}

}  // namespace lib::detail

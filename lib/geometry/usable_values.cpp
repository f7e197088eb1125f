/*
 * Tests one number against the limit for its kind of quantity and, on refusal, prints a line that
 * states the rule and ends the program. The test and the message draw on the same header
 * constants, so changing a limit there changes both.
 */
#include "geometry/usable_values.hpp"

#include <cmath>
#include <cstdio>

#include "rt/number_field.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"

namespace lib {

namespace {

double bound(AtomValue kind) {
  switch (kind) {
    case AtomValue::coordinate: return largest_coordinate;
    case AtomValue::mass: return largest_mass;
    case AtomValue::mode_coefficient: return largest_mode_coefficient;
    case AtomValue::force_constant: return largest_force_constant;
  }
  // Reached only by a value outside the enumerators; a bound of 0 then lets usable accept zero
  // alone.
  return 0.0;
}

}  // namespace

bool usable(AtomValue kind, double value) {
  if (kind == AtomValue::mass) return value > 0.0 && value <= largest_mass;
  // NaN fails since its comparisons are false, infinity by exceeding the bound; the bound itself
  // passes, so a coefficient of -10000 is usable.
  return std::fabs(value) <= bound(kind);
}

std::string usable_rule(AtomValue kind) {
  char limit[32];
  // %g gives 1e+10 for 1.0e10 but 10000 for 1.0e4.
  std::snprintf(limit, sizeof limit, "%g", bound(kind));
  switch (kind) {
    case AtomValue::coordinate:
      return std::string("a coordinate is a number within ") + limit + " in size (no molecule spans a metre)";
    case AtomValue::mass:
      return std::string("an atomic mass is a number above 0 and at most ") + limit + " amu";
    case AtomValue::mode_coefficient:
      return std::string("a coefficient of a normal mode is a number within ") + limit +
             " in size (normalised ones are at most 1)";
    case AtomValue::force_constant:
      return std::string("a force constant is a number within ") + limit +
             " in size (the stiffest bonds' are a few hartree/bohr^2)";
  }
  return {};
}

void refuse_unusable(AtomValue kind, double value, std::string_view where, std::string_view what) {
  rt::write_line(rt::stdout_unit, " Error! " + std::string(where) + ": " + std::string(what) + " reads " +
                                      rt::number_text(value) + "; " + usable_rule(kind) + ". Stop!");
  // Must not return, as the function is declared [[noreturn]].
  rt::error_exit(rt::exit_data_error);
}

}  // namespace lib

#include "kvx/reading/check.hpp"

#include <cmath>
#include <sstream>
#include <string>
#include <string_view>

#include "rt/format.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace kvx {

namespace {

// A stop caused by unusable input: the run has failed, whatever the message
// says, so its status is never 0.
[[noreturn]] void stop_input(std::string_view text) { rt::stop(text, rt::exit_data_error); }

// A real as a message shows it, in its shortest form: 0.5, 1000, 1e+06,
// inf, nan.
std::string real_text(double v) {
  std::ostringstream text;
  text << v;
  return text.str();
}

void check_modify_key(std::string_view name, const std::string& value) {
  const std::string_view v = rt::trim(value);
  if (rt::same_text(v, "none") || rt::same_text(v, "open") || rt::same_text(v, "close")) return;
  const rt::Format value_line("(a,a10)");
  rt::write_line(rt::stdout_unit, "Error!");
  rt::write(rt::stdout_unit, value_line, std::string(name) + " = ", v);
  rt::write_line(rt::stdout_unit, std::string(name) + " should be none, open, close");
  rt::stop(rt::exit_data_error);
}

// The type of an internal coordinate given by up to four atom numbers, or 0
// when it is none of the three.
char coordinate_type(int i1, int i2, int i3, int i4, int natom) {
  const auto in_range = [natom](int a) { return a >= 1 && a <= natom; };
  if (in_range(i1) && in_range(i2) && i3 == 0 && i4 == 0 && i1 != i2) return 'b';
  if (in_range(i1) && in_range(i2) && in_range(i3) && i4 == 0 && i1 != i2 && i2 != i3 && i1 != i3) return 'a';
  if (in_range(i1) && in_range(i2) && in_range(i3) && in_range(i4) && i1 != i2 && i2 != i3 && i3 != i4 &&
      i4 != i1 && i1 != i3 && i2 != i4)
    return 'd';
  return 0;
}

void type_coordinates(const rt::Array<int, 2>& def, int count, rt::Array<std::string, 1>& type, int natom,
                      std::string_view failure) {
  for (int i = 1; i <= count; ++i) {
    const char t = coordinate_type(def(1, i), def(2, i), def(3, i), def(4, i), natom);
    if (t == 0) stop_input(failure);
    type(i) = std::string(1, t);
  }
}

}  // namespace

void check(input_data::InputData& k, int natom) {
  if (k.if_mode_block && k.n_mode_block == 0)
    stop_input("Error, if_mode_block is true, but n_mode_block is 0. Stop!");
  if (k.if_dush_block && k.n_dush_block == 0)
    stop_input("Error, if_dush_block is true, but n_dush_block is 0. Stop!");
  if (k.if_add_int_coord && k.n_add_int_coord == 0)
    stop_input("Error, if_add_int_coord is true, but n_add_int_coord is 0. Stop!");
  if (k.if_del_int_coord && k.n_del_int_coord == 0)
    stop_input("Error, if_del_int_coord is true, but n_del_int_coord is 0. Stop!");
  check_modify_key("modify_mode", k.modify_mode);
  check_modify_key("modify_dush", k.modify_dush);
  if (k.if_add_int_coord)
    type_coordinates(k.def_add_int_coord, k.n_add_int_coord, k.def_add_int_type, natom,
                     "Bad def_add_int_coord definition, stop!");
  if (k.if_del_int_coord)
    type_coordinates(k.def_del_int_coord, k.n_del_int_coord, k.def_del_int_type, natom,
                     "Bad def_del_int_coord definition, stop!");
  // The couplings' mode table and their norm along the modes start at
  // start_mode, and the modes are numbered from 1.
  if (k.do_nacme && k.start_mode < 1)
    stop_input("Error, start_mode is " + std::to_string(k.start_mode) +
               ", but the modes are numbered from 1. Stop!");
  // The two tolerances: NaN passes no comparison, so each test asks for the
  // value to lie inside its range rather than outside it.
  if (!(k.symm_tol >= 0.0 && k.symm_tol <= max_symm_tol))
    stop_input("Error, symm_tol is " + real_text(k.symm_tol) + ", but a tolerance from 0 to " +
               real_text(max_symm_tol) + " bohr is expected. Stop!");
  if (!(k.eps_test_orth >= 0.0 && std::isfinite(k.eps_test_orth)))
    stop_input("Error, eps_test_orth is " + real_text(k.eps_test_orth) +
               ", but a finite tolerance of 0 or more is expected. Stop!");
}

}  // namespace kvx

/*
 * Writes one state's reference dipole and its derivatives along the vibrations as fixed-width
 * records. write_tdipd builds the file name and has require_numbers test each value it is about to
 * print before it opens the unit, so a value that cannot be printed leaves an earlier file of that
 * name untouched. largest_derivative serves only the error text: it points to the Cartesian entry
 * that probably spoiled a mode's value.
 */
#include "kvx/output/write_tdipd.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "rt/format.hpp"
#include "rt/number_field.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace kvx {

namespace {

const rt::Format dipole_record("(i6,3f15.7)");

// The largest value (or the first that is not finite) of the derivatives as
// the dipole file gives them, with its atom and coordinate.
std::string largest_derivative(const file_class::states& this_) {
  // Lies below every absolute value, so the first entry sets the text even when all derivatives
  // are zero.
  double largest = -1.0;
  std::string where;
  for (int a = 1; a <= this_.natom; ++a)
    for (int k = 1; k <= 3; ++k)
      for (int c = 1; c <= 3; ++c) {
        const double v = this_.tdipd_x0(c, k, a);
        // A NaN kept as the size would fail every later comparison and be displaced by the next
        // entry; as HUGE_VAL it stays, and the first such entry wins.
        const double size = std::isfinite(v) ? std::fabs(v) : HUGE_VAL;
        if (size <= largest) continue;
        largest = size;
        where = rt::number_text(v) + " (component " + "xyz"[c - 1] + " along " + "xyz"[k - 1] + " of atom " +
                std::to_string(a) + ")";
      }
  return where;
}

// Every number of the file must read back, checked before it is opened.
void require_numbers(const file_class::states& this_, const std::string& fname) {
  using Described = std::pair<std::string, std::string>;
  // Must agree with the real fields of dipole_record. Seven places remain before the point, sign
  // included: 1234567.0 just fits, -1234567.0 does not.
  static const rt::NumberField field("f15.7");
  const std::string file = rt::quoted(rt::trim(this_.ftdipd));
  for (int c = 1; c <= 3; ++c)
    rt::require_number(fname, this_.dip0(c), field, [&] {
      return Described{std::string("the ") + "xyz"[c - 1] + " component of the reference dipole",
                       "It is read from " + file + " and turned into the state's frame."};
    });
  // Covers the same modes as the writing loop in write_tdipd; change both together.
  for (int i = file_class::first_vibration(this_); i <= this_.n3; ++i)
    for (int c = 1; c <= 3; ++c)
      rt::require_number(fname, this_.tdipd_q(c, i), field, [&] {
        return Described{std::string("the ") + "xyz"[c - 1] + " component of the derivative along mode " +
                             std::to_string(i),
                         "It comes from the derivatives of " + file + ", the largest of which is " +
                             largest_derivative(this_) + "."};
      });
}

}  // namespace

void write_tdipd(const file_class::states& this_, std::string_view prefix) {
  const std::string fname(rt::trim(rt::fit(std::string(rt::trim(prefix)) + ".dip", file_class::file_name_len)));
  require_numbers(this_, fname);
  const int unit = rt::get_free_fid();
  rt::open_write(unit, fname, rt::WriteMode::atomic);
  rt::write(unit, dipole_record, 0, this_.dip0(1), this_.dip0(2), this_.dip0(3));
  const int first = file_class::first_vibration(this_);
  for (int i = first; i <= this_.n3; ++i)
    rt::write(unit, dipole_record, i - first + 1, this_.tdipd_q(1, i), this_.tdipd_q(2, i), this_.tdipd_q(3, i));
  rt::close(unit);
}

}  // namespace kvx

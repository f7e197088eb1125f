// The numbers of a result file, checked before the file is written. A value
// that is not finite (NaN, Infinity), too wide for its F field (asterisks)
// or too large for the two-digit exponent of its E, ES, EN, D or G field
// (the exponent letter dropped, "1.000000+100") has no form a reader can
// take back as that number. Every program of the suite checks what it is
// about to write against the fields it goes into, before the file is
// opened, and stops (exit 1) with a message naming the file, the quantity
// and the value instead of writing such a field.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rt/format.hpp"

namespace rt {

// One real edit descriptor of a result record, parsed once.
class NumberField {
public:
  // The descriptor without parentheses: "f15.6", "es13.6", "d15.8", "g16.6".
  explicit NumberField(std::string_view edit);

  // True when v, written in this field, reads back as a number.
  bool holds(double v) const;
  // True when v has a form in this field that reads back as its own word on
  // a line split at blanks: for an F field its readable_text, which a
  // readable format (rt::Format::WideValues::readable) writes; for any other
  // field holds(v).
  bool holds_readable(double v) const { return fixed_ ? !readable_text(v).empty() : holds(v); }
  const std::string& edit() const { return edit_; }

  // v in this F field's columns as a field after another on its line, so
  // that a reader who splits the line at blanks takes it back as the number:
  // rt::readable_fixed_text with the field's width and decimals. Empty when
  // v is not finite, too large for a two-digit exponent, or the field is no
  // F field.
  std::string readable_text(double v) const;

private:
  std::string edit_;
  Format format_;
  bool fixed_ = false;
  // Every value of smaller magnitude holds; larger ones are written once to
  // see.
  double plain_limit_ = 0.0;
  int width_ = 0;     // an F field's w and d
  int decimals_ = 0;
};

// The width of an integer field of a result record that must hold values
// up to largest: the field's standard width while the value fits with a
// blank before it (the first field of a record needs none), one column more
// than its digits where it would not. Files of molecules small enough for
// the standard widths stay the same to the byte; a larger molecule's
// numbers stay words of their own for readers that split lines at blanks.
int integer_field_width(int standard, long long largest, bool first_on_line);

// A value as a message shows it: "NaN", "Infinity", "-Infinity", or the
// number in es16.8 without blanks ("1.00000000E+308").
std::string number_text(double v);
// A finite value as a message shows it in fixed form with the decimals
// given and the zero before the point ("0.06", "13605.70", "-0.50").
std::string decimal_text(double v, int decimals);
// A value as a message shows it where every digit counts (a refused value
// next to its bound): the shortest text that reads back as the value
// ("2.0000001", "-0.97", "1e+05", "0"), or "NaN", "Infinity", "-Infinity".
std::string exact_text(double v);

// Ends the run (exit 1) before the result file is written. Standard output:
//   Error! <file>: <quantity> is <value>, which cannot be written as a
//   number in its <edit> field.
//   <cause>            (only when given: the input that led there)
//   Stop!
[[noreturn]] void refuse_result(std::string_view file, std::string_view quantity, double value,
                                const NumberField& field, std::string_view cause = {});

// The check of one value: describe() gives the quantity and the cause (a
// pair of strings) and is called only when the value does not hold.
template <class Describe>
void require_number(std::string_view file, double value, const NumberField& field, Describe&& describe) {
  if (field.holds(value)) return;
  const auto [quantity, cause] = describe();
  refuse_result(file, quantity, value, field, cause);
}

// The same check for a field that a readable format writes (holds_readable).
template <class Describe>
void require_readable_number(std::string_view file, double value, const NumberField& field, Describe&& describe) {
  if (field.holds_readable(value)) return;
  const auto [quantity, cause] = describe();
  refuse_result(file, quantity, value, field, cause);
}

}  // namespace rt

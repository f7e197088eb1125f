/*
 * Decides, before a result is written, whether a double survives its output field. The constructor
 * parses one edit descriptor and derives a magnitude limit from it; holds() accepts finite values
 * below that limit unformatted and writes out the others to inspect the text. For a value that
 * does not hold, refuse_result() prints the reason and ends the run.
 */
#include "rt/number_field.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace rt {

namespace {

// Below this magnitude an exponent needs two digits at most, whatever the
// rounding of the mantissa.
constexpr double two_digit_exponent_limit = 1e99;

// Exponents of three digits keep their letter in messages.
const Format message_real("(es16.8)");
const Format message_real_wide("(es17.8e3)");

std::string parenthesised(std::string_view edit) {
  std::string text(1, '(');
  text.append(edit);
  text.push_back(')');
  return text;
}

}  // namespace

int integer_field_width(int standard, long long largest, bool first_on_line) {
  const int digits = static_cast<int>(std::to_string(largest).size());
  // With a standard of 5, 99999 gets 6 columns so that a blank precedes it, but 5 when first on
  // the line.
  return std::max(standard, first_on_line ? digits : digits + 1);
}

NumberField::NumberField(std::string_view edit) : edit_(edit), format_(parenthesised(edit)) {
  const Format::Node* data = nullptr;
  for (const Format::Node& n : format_.nodes())
    if (n.op == Format::Op::data) {
      data = &n;
      break;
    }
  if (data == nullptr || data->w <= 0)
    throw std::logic_error("rt::NumberField: '" + edit_ + "' is not one real edit descriptor with a width");
  switch (data->edit) {
    case Format::Edit::F: {
      fixed_ = true;
      // A sign, w - d - 2 integer digits, the point and d decimals fill w
      // columns; a tenth below that bound no rounding carries a digit more.
      const int integer_digits = data->w - data->d - 2;
      // For f15.6 this gives 7 integer digits and a limit of 9e6; a negative count gives 0, so
      // holds() formats every finite value.
      plain_limit_ = integer_digits >= 0 ? 0.9 * std::pow(10.0, integer_digits) : 0.0;
      width_ = data->w;
      decimals_ = data->d;
      break;
    }
    case Format::Edit::E:
    case Format::Edit::EN:
    case Format::Edit::ES:
    case Format::Edit::D:
    case Format::Edit::G:
      plain_limit_ = two_digit_exponent_limit;
      break;
    default:
      throw std::logic_error("rt::NumberField: '" + edit_ + "' is not a real edit descriptor");
  }
}

bool NumberField::holds(double v) const {
  if (!std::isfinite(v)) return false;
  if (std::fabs(v) < plain_limit_) return true;
  // Past the limit only the text can tell: in f15.6, 12345678.5 fills all 15 columns and holds,
  // while its negative needs 16 and becomes asterisks.
  const std::string written = format_to_string(format_, v);
  if (written.find('*') != std::string::npos) return false;
  return fixed_ || written.find_first_of("ED") != std::string::npos;
}

std::string NumberField::readable_text(double v) const {
  if (!fixed_) return {};
  return readable_fixed_text(v, width_, decimals_);
}

std::string number_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
  const double m = std::fabs(v);
  // The test m > 0 keeps zero in the narrow form.
  const bool wide = m >= two_digit_exponent_limit || (m > 0 && m < 1e-99);
  return std::string(trim(adjustl(format_to_string(wide ? message_real_wide : message_real, v))));
}

std::string exact_text(double v) {
  if (std::isnan(v) || std::isinf(v)) return number_text(v);
  char text[64];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, v);
  // to_chars writes no terminating NUL, so the end pointer bounds the text.
  return std::string(text, end.ptr);
}

std::string decimal_text(double v, int decimals) {
  // The largest double has 309 digits before the point, which leaves room for a sign, the point
  // and 88 decimals.
  char text[400];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

void refuse_result(std::string_view file, std::string_view quantity, double value, const NumberField& field,
                   std::string_view cause) {
  write_line(stdout_unit, "Error! " + std::string(file) + ": " + std::string(quantity) + " is " + number_text(value) +
                              ", which cannot be written as a number in its " + field.edit() + " field.");
  if (!cause.empty()) write_line(stdout_unit, cause);
  write_line(stdout_unit, "Stop!");
  // This only throws, with an empty message, so the lines above must be written first.
  error_exit(exit_data_error);
}

}  // namespace rt

// Gaussian formatted checkpoint files.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "geometry/usable_values.hpp"
#include "qm/format_readers.hpp"
#include "qm/rows.hpp"
#include "rt/labelled_table.hpp"
#include "rt/list_output.hpp"
#include "rt/number_field.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "text/text_utilities.hpp"

namespace lib::qm::gaussian_fchk {

namespace {

constexpr std::string_view atom_count = "Number of atoms";
constexpr std::string_view weights = "Real atomic weights";
constexpr std::string_view force_constants = "Cartesian Force Constants";
constexpr std::string_view atomic_numbers = "Atomic numbers";
constexpr std::string_view coordinates = "Current cartesian coordinates";

// The arrays of a section stand in fields from the line after its heading:
// reals in sixteen characters, integers in twelve. A program that writes a
// three-digit exponent with C's "%16.8e" fills all sixteen characters, so
// that the value touches the one before it ("0.00000000e+00-1.57485013e-149"):
// the values are read by their columns, not as words.
//
// Gaussian writes five reals (six integers) to a line, other writers fewer:
// the section's first line tells how many stand on each of its lines, and
// every line but the last (which holds the rest) must hold that many, each
// a whole number in its field, with nothing after them. A line that lost a
// value, or one moved by a character (a field "7  1.30284224E-0" cut out of
// two numbers), would give numbers that the file does not hold: it is
// refused, naming the file and the line (exit 2).
template <class T>
struct FieldKind;
template <>
struct FieldKind<double> {
  static constexpr std::size_t width = 16;
  static constexpr const char* edit = "e16.8";
};
template <>
struct FieldKind<int> {
  static constexpr std::size_t width = 12;
  static constexpr const char* edit = "i12";
};

// The format of lines of n fields each.
template <class T>
rt::ReadFormat line_format(long n) {
  std::string text = "(";
  text += std::to_string(n);
  text += FieldKind<T>::edit;
  text += ')';
  return rt::ReadFormat(text);
}

// The columns a line shows up to its last character that is not a blank,
// each tab reaching the next multiple of 8.
std::size_t shown_length(std::string_view line) {
  if (std::memchr(line.data(), '\t', line.size()) == nullptr) return rt::len_trim(line);
  std::size_t column = 0, end = 0;
  for (const char c : line) {
    column = c == '\t' ? column + 8 - column % 8 : column + 1;
    if (c != ' ' && c != '\t') end = column;
  }
  return end;
}

// The layout of a section whose heading the file has just passed: how many
// values stand on a line (per_line, from the first line), and where its
// lines are refused.
struct Layout {
  long count = 0;
  long per_line = 1;
  int first_line = 0;
  std::string described;  // for messages: how the first line lays it out
};

// Checks, before they are read, the lines that hold the first wanted of the
// section's values: each must end where its fields do. The lines are looked
// over in the file's text, as their columns show; a last line that ends a
// cut file is left to the read, which reports the cut.
void check_section_lines(OutputFile& file, const Layout& layout, long wanted, std::size_t width) {
  const std::string_view ahead = file.text_ahead_as_written();
  std::size_t at = 0;
  int line = layout.first_line;
  for (long done = 0; done < wanted && at < ahead.size(); ++line) {
    const rt::TextLine found = rt::line_in_text(ahead, at);
    if (found.next == ahead.size() && ahead.back() != '\n') return;
    const long on_line = std::min(layout.per_line, layout.count - done);
    const std::size_t fields = width * static_cast<std::size_t>(on_line);
    const std::size_t length = shown_length(found.chars);
    if (length < fields)
      file.fail(rt::short_row_text(file.name(), static_cast<std::size_t>(line), length, fields) + " (" +
                layout.described + ")");
    if (length > fields) {
      const std::string shown = rt::expand_tabs(found.chars);
      file.fail("line " + std::to_string(line) + " holds \"" + rt::excerpt(shown.substr(fields), 40) + "\" after its " +
                std::to_string(on_line) + " values in fields of " + std::to_string(width) + " characters, but " +
                layout.described + ": a line that lost a value, a value too many, or a line moved by a character; it is not read");
    }
    done += on_line;
    at = found.next;
  }
}

// The line after the section's last line (by its count and layout) must
// be the next section's heading, which begins with a letter in column 1,
// or the end of the file: a line of values there means a line doubled in
// the section, which moved every value after it, or a count that does not
// fit the values.
void require_section_end(OutputFile& file, const Layout& layout) {
  const long lines = (layout.count + layout.per_line - 1) / layout.per_line;
  const long after = layout.first_line + lines;
  const std::string_view ahead = file.text_ahead_as_written();
  std::size_t at = 0;
  for (long line = file.line_number() + 1; line < after && at < ahead.size(); ++line)
    at = rt::line_in_text(ahead, at).next;
  if (at >= ahead.size()) return;
  const std::string_view next = rt::line_in_text(ahead, at).chars;
  if (next.empty() || std::isalpha(static_cast<unsigned char>(next[0]))) return;
  file.fail("line " + std::to_string(after) + " holds \"" + rt::excerpt(next, 40) + "\" where the next section's " +
            "heading belongs, after the " + std::to_string(lines) + " lines of " + layout.described +
            ": a line doubled in the section, or a count that does not fit its values; it is not read");
}

// The first `wanted` values of the section straight from the file's text,
// each handed to store(k, value) (k from 0), the file then standing after
// the last line taken: where every field is a plain number (as every
// writer of checkpoint files writes them, rt::plain_fields) and no line
// holds a tab or ends a file cut without its line end. False otherwise,
// the file where it was: the formatted read then takes the section.
template <class T, class Store>
bool read_plain_section(OutputFile& file, const Layout& layout, long wanted, Store store) {
  constexpr std::size_t width = FieldKind<T>::width;
  const std::string_view ahead = file.text_ahead_as_written();
  T buffer[8];
  if (layout.per_line > 8) return false;
  std::size_t at = 0;
  for (long done = 0; done < wanted;) {
    if (at >= ahead.size()) return false;
    const void* end = std::memchr(ahead.data() + at, '\n', ahead.size() - at);
    if (end == nullptr) return false;  // a last line without its line end: the formatted read looks at it
    const std::size_t next = static_cast<std::size_t>(static_cast<const char*>(end) - ahead.data()) + 1;
    const std::string_view line = rt::without_carriage_returns(ahead.substr(at, next - 1 - at));
    const long on_line = std::min({layout.per_line, layout.count - done, wanted - done});
    if (std::memchr(line.data(), '\t', line.size()) != nullptr ||
        !rt::plain_fields(line, 0, width, static_cast<std::size_t>(on_line), buffer))
      return false;
    for (long k = 0; k < on_line; ++k) store(done + k, buffer[k]);
    done += on_line;
    at = next;
  }
  file.skip_ahead(at);
  return true;
}

// Reads the first `wanted` of the count values of the section whose
// heading the file has just passed, each line as the layout of the first
// line gives it, checked first, and hands each to store(k, value) (k from
// 0). Returns the layout, whose line numbers the values' messages use.
template <class T, class Store>
Layout read_section_values(OutputFile& file, std::string_view section, long count, long wanted, Store store) {
  Layout layout;
  layout.count = count;
  if (wanted <= 0) return layout;
  constexpr std::size_t width = FieldKind<T>::width;
  if (!file.read_line()) file.fail("the file ends after the heading of \"" + std::string(section) + "\"");
  layout.first_line = file.line_number();
  layout.per_line = std::max<long>(1, static_cast<long>((shown_length(file.line_in_columns()) + width - 1) / width));
  file.step_back();
  layout.described = "the section \"" + std::string(section) + "\" of " + std::to_string(count) +
                     " values is laid out " + std::to_string(layout.per_line) + " to a line by its first line, line " +
                     std::to_string(layout.first_line);
  check_section_lines(file, layout, wanted, width);
  if (!read_plain_section<T>(file, layout, wanted, store)) {
    rt::Array<T, 1> values("values", wanted);
    file.read_fields(line_format<T>(std::min(layout.per_line, count)), values);
    for (long k = 0; k < wanted; ++k) store(k, values(static_cast<int>(k) + 1));
  }
  require_section_end(file, layout);
  return layout;
}

// The count of a section's heading "<name>   I   N=  <count>" (or R), the
// file standing after it.
long heading_count(OutputFile& file, std::string_view name) {
  long count = 0;
  file.read_from_line(number_of_words(name) + 2, count);
  return count;
}

// A real value that is no number (NaN) or infinite would spread through
// every result: it is refused, naming the file, the section and the line.
void require_finite(const OutputFile& file, std::string_view section, int line, long index, double value) {
  if (std::isfinite(value)) return;
  rt::write_line(rt::stdout_unit, " Error! Value " + std::to_string(index + 1) + " of \"" + std::string(section) +
                                      "\" in the checkpoint file " + file.name() + " (line " + std::to_string(line) +
                                      ") reads " + rt::number_text(value) + ", not a number. Stop!");
  rt::error_exit(rt::exit_data_error);
}

void read_values(OutputFile& file, std::string_view section, long count, const rt::View<int, 1>& values) {
  read_section_values<int>(file, section, count, values.extent(1),
                           [&](long k, int v) { values(values.lbound(1) + static_cast<int>(k)) = v; });
}

// The line of value k (from 0) of a section.
int line_of(const Layout& layout, long k) { return layout.first_line + static_cast<int>(k / layout.per_line); }

void read_values(OutputFile& file, std::string_view section, long count, const rt::View<double, 1>& values) {
  const Layout layout = read_section_values<double>(
      file, section, count, values.extent(1), [&](long k, double v) { values(values.lbound(1) + static_cast<int>(k)) = v; });
  for (int k = values.lbound(1); k <= values.ubound(1); ++k) {
    const long index = k - values.lbound(1);
    require_finite(file, section, line_of(layout, index), index, values(k));
  }
}

// x(1..3, 1..natom), the coordinates in bohr in storage order: each must
// be one a file can mean (lib/geometry/usable_values.hpp), refused as such
// (a coordinate of -1e308 beyond 1e10 bohr) before anything is compared
// with it.
void read_values(OutputFile& file, std::string_view section, long count, const rt::View<double, 2>& values) {
  const int rows = values.extent(1);
  const Layout layout =
      read_section_values<double>(file, section, count, values.extent(1) * values.extent(2), [&](long k, double v) {
        values(values.lbound(1) + static_cast<int>(k % rows), values.lbound(2) + static_cast<int>(k / rows)) = v;
      });
  long index = 0;
  for (int j = values.lbound(2); j <= values.ubound(2); ++j)
    for (int i = values.lbound(1); i <= values.ubound(1); ++i, ++index) {
      require_finite(file, section, line_of(layout, index), index, values(i, j));
      lib::require_usable_as(lib::AtomValue::coordinate, values(i, j), [&] {
        return std::pair{"The checkpoint file " + file.name() + ", line " + std::to_string(line_of(layout, index)),
                         std::string("the ") + "xyz"[i - values.lbound(1)] + " coordinate of atom " +
                             std::to_string(j - values.lbound(2) + 1) + " in \"" + std::string(section) +
                             "\", in bohr"};
      });
    }
}

[[noreturn]] void stop_on_count(const OutputFile& file, std::string_view name, long count, long expected) {
  rt::write_list(rt::stdout_unit, "Error! \"" + std::string(name) + "\" of the checkpoint file " + file.name() +
                                      " (line " + std::to_string(file.line_number()) + ") counts N= " +
                                      std::to_string(count) + " values; " + std::to_string(expected) +
                                      " are expected. Stop!");
  rt::error_exit(rt::exit_data_error);
}

void natom(OutputFile& file, int& natom, int& info) {
  if (!file.find_in_columns(1, 15, atom_count)) return;
  file.read_from_line(4, natom);
  info = 0;
}

// The weights run five to a line after their heading.
void mass(OutputFile& file, int /*natom*/, rt::View<double, 1> mass, int& info) {
  if (!file.find(weights)) return;
  const long count = heading_count(file, weights);
  if (count < mass.extent(1)) stop_on_count(file, weights, count, mass.extent(1));
  read_values(file, weights, count, mass);
  info = 0;
}

// "Cartesian Force Constants  R  N=  45": the count, then the lower triangle
// row by row, five values to a line. Only the triangle's values are read
// (values beyond it are not used); a count below the triangle's size cannot
// hold the Hessian and stops the run before anything is allocated from it.
void fc(OutputFile& file, int n3, const rt::View<double, 1>& /*sqtmass*/, rt::View<double, 2> fc, int& info) {
  if (!file.find_in_columns(1, 25, force_constants)) {
    rt::write_list(rt::stdout_unit);
    rt::write_list(rt::stdout_unit, "Error! Can not find 'Cartesian Force Constants'");
    rt::write_list(rt::stdout_unit, file.name());
    rt::write_list(rt::stdout_unit);
    rt::error_exit(rt::exit_data_error);
  }
  const long count = heading_count(file, force_constants);
  const std::int64_t triangle = static_cast<std::int64_t>(n3) * (n3 + 1) / 2;
  if (count < triangle) {
    rt::write_line(rt::stdout_unit, " Error! 'Cartesian Force Constants' of " + file.name() + " counts N= " +
                                        std::to_string(count) + " values;");
    rt::write_line(rt::stdout_unit, " the Hessian of " + std::to_string(n3 / 3) + " atoms has " +
                                        std::to_string(triangle) + ". Stop!");
    rt::error_exit(rt::exit_data_error);
  }
  // The triangle row by row straight into the matrix; the first value that
  // is no finite number is refused once the section's lines are known.
  int i = 1, j = 1;
  long bad = -1;
  double bad_value = 0.0;
  const Layout layout = read_section_values<double>(file, force_constants, count, triangle, [&](long k, double v) {
    // The formatted read hands the values over again from the first where
    // the read from the text gave up.
    if (k == 0) {
      i = 1;
      j = 1;
      bad = -1;
    }
    if (!(std::fabs(v) <= largest_force_constant) && bad < 0) {
      bad = k;
      bad_value = v;
    }
    fc(i, j) = v;
    fc(j, i) = v;
    if (++j > i) {
      ++i;
      j = 1;
    }
  });
  if (bad >= 0) {
    const int line = line_of(layout, bad);
    require_finite(file, force_constants, line, bad, bad_value);
    refuse_unusable(AtomValue::force_constant, bad_value,
                    "The checkpoint file " + file.name() + ", line " + std::to_string(line),
                    "value " + std::to_string(bad + 1) + " of \"" + std::string(force_constants) + "\"");
  }
  info = 0;
}

// A section "<name>   I   N=  <count>" (or R) and its count values, which
// must be the count the caller expects.
template <class Values>
void read_section(OutputFile& file, std::string_view name, int expected, Values values) {
  if (!file.find_in_columns(1, static_cast<int>(name.size()), name)) {
    rt::write_list(rt::stdout_unit, "Error! The checkpoint file " + file.name() + " has no section \"" +
                                        std::string(name) + "\", so it cannot be matched with its log. Stop!");
    rt::error_exit(rt::exit_data_error);
  }
  const long count = heading_count(file, name);
  if (count != expected) stop_on_count(file, name, count, expected);
  read_values(file, name, count, values);
}

// Both sections stand near the top of the file, atomic numbers first.
void checkpoint_geometry(OutputFile& file, int natom, rt::View<int, 1> nat, rt::View<double, 2> x, int& info) {
  read_section(file, atomic_numbers, natom, nat);
  file.rewind();
  read_section(file, coordinates, 3 * natom, x);
  info = 0;
}

}  // namespace

// A checkpoint file prints no version. The type is set without ending the
// detection, so that a later marker still decides. Its line "Number of
// atoms   I   <count>" is a section heading with the type letter I after the
// name; other programs' outputs print "Number of atoms" too (ORCA's
// "Number of atoms   ...   3"), which makes no checkpoint file.
bool detect(OutputFile& file, const Detection& result) {
  if (!file.read_line()) file.fail("the file is empty");
  file.step_back();
  if (!file.find_in_columns(1, 15, atom_count)) return false;
  if (rt::trim(first_word(std::string_view(file.line()).substr(atom_count.size()))) != "I") return false;
  result.set_type("GAUSSIAN FCHK");
  result.set_version("UNKNOWN");
  return false;
}

const FormatReaders readers{.type = "GAUSSIAN FCHK",
                            .natom = natom,
                            .mass = mass,
                            .fc = fc,
                            .checkpoint_geometry = checkpoint_geometry,
                            .masses_from = "\"Real atomic weights\""};

}  // namespace lib::qm::gaussian_fchk

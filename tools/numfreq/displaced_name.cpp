#include "tools/numfreq/displaced_name.hpp"

#include <charconv>
#include <cmath>
#include <cstddef>

#include "rt/format.hpp"
#include "rt/list_input.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace numfreq {

namespace {

constexpr std::string_view axis_letters = "xyz";
constexpr std::string_view count_label = "number of files : ";
// Names and list lines are read into this many characters.
constexpr std::size_t name_length = 200;

const rt::Format atom_field("(i3)");
const rt::Format scan_step_field("(f7.3)");

// The decoded name's columns: "coord-" 1-6, atom 7-9 (or more), "-", axis,
// direction, step (DDD.DDD), counted from the end of the atom field.
constexpr std::size_t atom_column = 6;
constexpr std::size_t atom_digits = 3;
// The largest atom number a name can hold: nine digits stay in an int.
constexpr std::size_t most_atom_digits = 9;
constexpr std::size_t axis_offset = 1;
constexpr std::size_t direction_offset = 2;
constexpr std::size_t step_offset = 3;
constexpr std::size_t step_length = 7;

bool digits_at(std::string_view s, std::size_t first, std::size_t count) {
  for (std::size_t k = first; k < first + count; ++k)
    if (s[k] < '0' || s[k] > '9') return false;
  return true;
}

}  // namespace

void number_filename_x(std::string& fname, std::string_view pre, int iat, int ix, double a, int n, int m) {
  if (ix < 1 || ix > 3)
    rt::runtime_error("number_filename_x: axis " + std::to_string(ix) + " is not 1, 2 or 3 (x, y, z)");
  // The scan's own field is parsed once; another width is parsed here.
  std::optional<rt::Format> other_field;
  if (n != step_width || m != step_decimals)
    other_field.emplace("(f" + std::to_string(n) + "." + std::to_string(m) + ")");
  const rt::Format& step_field = other_field ? *other_field : scan_step_field;
  std::string text(rt::trim(rt::adjustl(pre)));
  text += '-';
  // Atoms from 1000 on take as many digits as they need; the names of
  // smaller molecules keep their three-digit field.
  text += iat > largest_named_atom ? std::to_string(iat) : rt::format_to_string(atom_field, iat);
  text += '-';
  text += axis_letters[static_cast<std::size_t>(ix - 1)];
  text += a > 0.0 ? '+' : '-';
  text += rt::format_to_string(step_field, std::abs(a));
  const std::size_t last = rt::len_trim(text);
  for (std::size_t k = 0; k < last; ++k)
    if (text[k] == ' ') text[k] = '0';
  fname = rt::fit(text, fname.size());
}

bool step_fits_name(double dx) {
  // Written so that a NaN step fails too.
  const double size = std::abs(dx);
  return size >= 0.0005 && size < 999.9995;
}

std::optional<Displacement> decode_displaced_name(std::string_view name) {
  const std::string_view s = rt::trim(name);
  if (s.size() <= atom_column) return std::nullopt;
  if (s.substr(0, name_prefix.size()) != name_prefix || s[name_prefix.size()] != '-') return std::nullopt;
  // The atom field: three digits, or more without a leading zero, as
  // number_filename_x writes them.
  std::size_t digits = 0;
  while (atom_column + digits < s.size() && s[atom_column + digits] >= '0' && s[atom_column + digits] <= '9')
    ++digits;
  if (digits < atom_digits || digits > most_atom_digits) return std::nullopt;
  if (digits > atom_digits && s[atom_column] == '0') return std::nullopt;
  const std::size_t dash = atom_column + digits;
  if (s.size() != dash + step_offset + step_length || s[dash] != '-') return std::nullopt;
  const std::size_t axis = axis_letters.find(s[dash + axis_offset]);
  if (axis == std::string_view::npos) return std::nullopt;
  const char direction = s[dash + direction_offset];
  if (direction != '+' && direction != '-') return std::nullopt;
  const std::size_t step_column = dash + step_offset;
  if (!digits_at(s, step_column, 3) || s[step_column + 3] != '.' || !digits_at(s, step_column + 4, 3))
    return std::nullopt;

  Displacement d;
  std::from_chars(s.data() + atom_column, s.data() + dash, d.atom);
  // A name of more than three digits holds an atom beyond them.
  if (digits > atom_digits && d.atom <= largest_named_atom) return std::nullopt;
  d.axis = static_cast<int>(axis) + 1;
  d.plus = direction == '+';
  double size = 0.0;
  const char* first = s.data() + step_column;
  std::from_chars(first, first + step_length, size);
  d.step = d.plus ? size : -size;
  return d;
}

void write_file_list(const std::string& path, const std::vector<std::string>& names) {
  const int unit = rt::get_free_fid();
  rt::open_write(unit, path, rt::WriteMode::atomic);
  rt::write_line(unit, std::string(count_label) + std::to_string(names.size()));
  for (const std::string& name : names) rt::write_line(unit, rt::trim(name));
  rt::close(unit);
}

std::vector<std::string> read_file_list(const std::string& path) {
  const int unit = rt::get_free_fid();
  rt::open_read(unit, path);
  std::string word(name_length, ' ');
  int count = 0;
  rt::ListReader(unit).read(rt::chars(word, name_length), rt::chars(word, name_length), rt::chars(word, name_length),
                            rt::chars(word, name_length), count);
  // Grown name by name: a count larger than the list ends at the end of the
  // file, before it can claim memory.
  std::vector<std::string> names;
  for (int e = 1; e <= count; ++e) {
    std::string name(name_length, ' ');
    rt::ListReader(unit).read(rt::chars(name, name_length));
    names.emplace_back(rt::trim(name));
  }
  rt::close(unit);
  return names;
}

}  // namespace numfreq

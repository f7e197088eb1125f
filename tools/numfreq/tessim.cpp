/*
 * Moves one coordinate of a molecule at a time and writes each geometry that results, with a list
 * of their names. The control group and the coordinates are read first; then the step, the target
 * directory and every number to be printed are checked, and the names are formed and compared with
 * the inputs. Only after that is a file opened for writing. The vector of names ties the last two
 * stages together: it is filled and used up in the same order of atom, axis, minus, plus. The list
 * is written last, once every geometry it names is there.
 */
#include "tools/numfreq/tessim.hpp"

#include <cctype>
#include <filesystem>

#include "geometry/usable_values.hpp"
#include "rt/format.hpp"
#include "rt/inputs_and_outputs.hpp"
#include "rt/list_input.hpp"
#include "rt/list_output.hpp"
#include "rt/namelist.hpp"
#include "rt/number_field.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "tools/numfreq/displaced_name.hpp"

namespace numfreq {

namespace {

constexpr std::string_view handled_type = "turbomole";
constexpr const char* reference_file = "coord-0.com";
// Also the length that Control gives caltype and ffreq in the header, so the two must change
// together.
constexpr std::size_t text_length = 200;
constexpr std::size_t symbol_length = 2;

// Twenty columns less the point and 14 decimals leave five for the sign and the leading digits:
// 12345 fits, -12345 does not.
const rt::Format atom_row("(3(f20.14,2x),a5)");

[[noreturn]] void refuse(const std::string& message) {
  rt::write_line(rt::stdout_unit, message);
  rt::error_exit(rt::exit_data_error);
}

// What the names can hold: refused before anything is written, since a
// step outside its field gives names that collide or that ruvolt cannot
// decode (atom numbers take as many digits as they need).
void check_scan(const Control& control) {
  // The names carry three decimals. A step of 0.0005 still rounds to 000.001, a smaller one would
  // show as zero on both sides, and 999.9995 would round up to 1000.000, a digit too wide.
  if (!step_fits_name(control.dx))
    refuse("tessim: the step dx = " + std::string(rt::trim(rt::adjustl(rt::list_to_string(control.dx)))) +
           " bohr does not fit the step field of the names (000.001 to 999.999): 0.0005 <= |dx| < 999.9995 is "
           "needed.");
  // Tested here because coord-0.com goes into the working directory first: without the test, a
  // missing PES-0 would show only after that file was written.
  if (!std::filesystem::is_directory(scan_directory))
    refuse("tessim: the directory " + std::string(scan_directory) +
           " does not exist in the working directory; create it before the scan.");
}

// Every coordinate the scan writes must read back, checked before the first
// file: each atom's own and those moved by one step either way.
void check_numbers(const Control& control, const Geometry& geometry) {
  // Must follow check_scan, since the names formed for the message need a step that fits them.
  static const rt::NumberField coordinate("f20.14");
  for (int iat = 1; iat <= geometry.natom; ++iat)
    for (int ix = 1; ix <= 3; ++ix)
      for (const double step : {0.0, -control.dx, control.dx}) {
        // The moved values can fail where the atom's own does not: 99999.99 fills the 20 columns,
        // but moved by 0.02 it becomes 100000.01 and needs 21.
        const double x = geometry.x(ix, iat);
        if (coordinate.holds(x + step)) continue;
        std::string file = reference_file;
        if (step != 0.0) {
          std::string fname(text_length, ' ');
          number_filename_x(fname, name_prefix, iat, ix, step, step_width, step_decimals);
          file = std::string(scan_directory) + "/" + std::string(rt::trim(fname)) + ".com";
        }
        rt::refuse_result(file, std::string("the ") + "xyz"[ix - 1] + " coordinate of atom " + std::to_string(iat),
                          x + step, coordinate,
                          "It is " + rt::number_text(x) + " bohr in " + rt::quoted(geometry.file) +
                              (step == 0.0 ? "" : ", moved by " + rt::number_text(step)) + ".");
      }
}

}  // namespace

// The group is tied to the fields of control, so reading it fills them in place, and a key the
// file leaves out keeps its default, such as dx.
Control read_control(const std::string& path) {
  Control control;
  const int unit = rt::get_free_fid();
  rt::open_read(unit, path);
  control_group(control).read(unit);
  rt::close(unit);
  return control;
}

// The returned group refers to the fields of control, which must therefore outlive it.
rt::Namelist control_group(Control& control) {
  rt::Namelist group("control");
  group.add("fcoord", control.fcoord, rt::file_name_capacity)
      .add("dx", control.dx)
      .add("caltype", control.caltype, text_length)
      .add("ffreq", control.ffreq, text_length);
  return group;
}

// Collects the atom lines before reading any of them, because their number sizes the arrays.
Geometry read_coord(const std::string& fcoord) {
  const int unit = rt::get_free_fid();
  rt::open_read(unit, fcoord);
  std::string line;
  // The first line is passed over whatever it holds; only a file without one is refused here.
  if (!rt::read_record(unit, line)) rt::runtime_error("tessim: the coordinate file '" + fcoord + "' is empty");
  // An empty line does not end the list: it is kept as an atom line and has to pass the same
  // reading as the others.
  std::vector<std::string> rows;
  while (rt::read_record(unit, line) && (line.empty() || line[0] != '$')) rows.push_back(line);
  rt::close(unit);

  Geometry g;
  g.file = fcoord;
  g.natom = static_cast<int>(rows.size());
  g.x.allocate(3, g.natom);
  g.symbol.assign(rows.size(), std::string(symbol_length, ' '));
  for (int i = 1; i <= g.natom; ++i) {
    // From "1.0 7,8 2.0 c" the reader takes 1.0, 7 and 8 as the coordinates and "2." as the
    // symbol, which the letter test below refuses. The cast there is needed because isalpha is
    // undefined for negative characters.
    rt::ListReader reader(rows[static_cast<std::size_t>(i - 1)]);
    if (reader.read_status(g.x(1, i), g.x(2, i), g.x(3, i),
                           rt::chars(g.symbol[static_cast<std::size_t>(i - 1)], symbol_length)) != rt::iostat_ok)
      rt::runtime_error("tessim: atom line " + std::to_string(i) + " of '" + fcoord +
                        "' does not hold x, y, z and an element symbol: " +
                        rt::quoted(rows[static_cast<std::size_t>(i - 1)]));
    // A decimal comma ("7,8") reads as two numbers and puts the third
    // coordinate where the symbol belongs.
    if (!std::isalpha(static_cast<unsigned char>(g.symbol[static_cast<std::size_t>(i - 1)][0])))
      refuse("tessim: line " + std::to_string(i + 1) + " of '" + fcoord + "', atom " + std::to_string(i) +
             ", should be x, y, z (bohr, with decimal points) and an element symbol, but its symbol reads " +
             rt::quoted(g.symbol[static_cast<std::size_t>(i - 1)]) + ": " +
             rt::quoted(rows[static_cast<std::size_t>(i - 1)]));
    // Atom i stands on line i + 1 of the file, after the heading line.
    for (int k = 1; k <= 3; ++k)
      lib::require_usable(lib::AtomValue::coordinate, g.x(k, i),
                          rt::quoted(fcoord) + ", line " + std::to_string(i + 1),
                          std::string("the ") + "xyz"[k - 1] + " coordinate of atom " + std::to_string(i) + ", in bohr");
  }
  return g;
}

// The number of atoms is taken from symbol, so x needs at least as many columns. No closing "$"
// line is written; read_coord accepts the end of the file in its place.
void write_coord(const std::string& path, const rt::Array<double, 2>& x, const std::vector<std::string>& symbol) {
  const int unit = rt::get_free_fid();
  rt::open_write(unit, path, rt::WriteMode::atomic);
  rt::write_line(unit, "$coord");
  for (int i = 1; i <= static_cast<int>(symbol.size()); ++i)
    rt::write(unit, atom_row, x(1, i), x(2, i), x(3, i), symbol[static_cast<std::size_t>(i - 1)]);
  rt::close(unit);
}

void tessim_main(const std::vector<std::string>& args) {
  if (args.size() < 2)
    rt::runtime_error("tessim needs two arguments: the program type (turbomole) and the input file that holds "
                      "the group &control");
  const Control control = read_control(args[1]);
  if (rt::trim(args[0]) != handled_type) refuse("program type not handled: " + std::string(rt::trim(args[0])));
  if (rt::is_blank(control.fcoord))
    refuse("tessim: the group &control of '" + args[1] + "' does not name the coordinate file (fcoord).");
  const Geometry geometry = read_coord(std::string(rt::trim(control.fcoord)));
  check_scan(control);
  check_numbers(control, geometry);

  const std::string directory = std::string(scan_directory) + "/";
  // The names first, so that every file can be checked before one is written.
  std::vector<std::string> names{std::string(reference_name)};
  // One blank-filled buffer serves all the names, and each is trimmed as it is stored. Two atoms
  // give 1 + 2 * 3 * 2 = 13 names, the count from which ruvolt derives its atoms.
  std::string fname(text_length, ' ');
  for (int iat = 1; iat <= geometry.natom; ++iat)
    for (int ix = 1; ix <= 3; ++ix)
      for (const double sign : {-1.0, 1.0}) {
        number_filename_x(fname, name_prefix, iat, ix, sign * control.dx, step_width, step_decimals);
        names.emplace_back(rt::trim(fname));
      }
  std::vector<rt::NamedFile> outputs = {{"", reference_file}, {"", directory + std::string(file_list_name)}};
  for (std::size_t k = 1; k < names.size(); ++k) outputs.push_back({"", directory + names[k] + ".com"});
  rt::require_inputs_apart_from_outputs(
      {{"The input file (second argument)", args[1]}, {"fcoord (&control)", std::string(rt::trim(control.fcoord))}},
      outputs);

  write_coord(reference_file, geometry.x, geometry.symbol);
  // A working copy in which one coordinate at a time is changed; geometry.x stays as read.
  rt::Array<double, 2> x1 = geometry.x;
  // Starts behind the reference name, whose file has just been written. The loops must run exactly
  // as those that formed the names, or geometries would land under the wrong ones.
  std::size_t next_name = 1;
  for (int iat = 1; iat <= geometry.natom; ++iat) {
    for (int ix = 1; ix <= 3; ++ix) {
      for (const double sign : {-1.0, 1.0}) {
        // Computed from the original value, the same sum that check_numbers tested.
        x1(ix, iat) = sign * control.dx + geometry.x(ix, iat);
        write_coord(directory + names[next_name++] + ".com", x1, geometry.symbol);
        // Put back by copying, not by subtracting the step, so no rounding error is carried into
        // later files.
        x1(ix, iat) = geometry.x(ix, iat);
      }
    }
  }
  write_file_list(directory + std::string(file_list_name), names);
}

}  // namespace numfreq

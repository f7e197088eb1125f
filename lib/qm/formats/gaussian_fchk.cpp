// Gaussian formatted checkpoint files.
#include <cmath>
#include <cstdint>
#include <string>

#include "qm/format_readers.hpp"
#include "qm/rows.hpp"
#include "rt/list_output.hpp"
#include "rt/number_field.hpp"
#include "rt/stop.hpp"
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
// reals five to a line in sixteen characters, integers six in twelve. A
// program that writes a three-digit exponent with C's "%16.8e" fills all
// sixteen characters, so that the value touches the one before it
// ("0.00000000e+00-1.57485013e-149"): the values are read by their columns,
// not as words.
constexpr int reals_per_line = 5;
const rt::ReadFormat real_fields("(5e16.8)");
const rt::ReadFormat integer_fields("(6i12)");

// Reads the values of the section whose heading the file has just passed.
void read_values(OutputFile& file, std::string_view /*section*/, const rt::View<int, 1>& values) {
  file.read_fields(integer_fields, values);
}

// A real value that is no number (NaN) or infinite would spread through
// every result: it is refused, naming the file, the section and the line.
void require_finite(const OutputFile& file, std::string_view section, int heading_line, int index, double value) {
  if (std::isfinite(value)) return;
  rt::write_line(rt::stdout_unit, " Error! Value " + std::to_string(index + 1) + " of \"" + std::string(section) +
                                      "\" in the checkpoint file " + file.name() + " (line " +
                                      std::to_string(heading_line + 1 + index / reals_per_line) + ") reads " +
                                      rt::number_text(value) + ", not a number. Stop!");
  rt::error_exit(rt::exit_data_error);
}

void read_values(OutputFile& file, std::string_view section, const rt::View<double, 1>& values) {
  const int heading_line = file.line_number();
  file.read_fields(real_fields, values);
  for (int k = values.lbound(1); k <= values.ubound(1); ++k)
    require_finite(file, section, heading_line, k - values.lbound(1), values(k));
}

// x(1..3, 1..natom), the values in storage order.
void read_values(OutputFile& file, std::string_view section, const rt::View<double, 2>& values) {
  const int heading_line = file.line_number();
  file.read_fields(real_fields, values);
  int index = 0;
  for (int j = values.lbound(2); j <= values.ubound(2); ++j)
    for (int i = values.lbound(1); i <= values.ubound(1); ++i)
      require_finite(file, section, heading_line, index++, values(i, j));
}

void natom(OutputFile& file, int& natom, int& info) {
  if (!file.find_in_columns(1, 15, atom_count)) return;
  file.read_from_line(4, natom);
  info = 0;
}

// The weights run five to a line after their heading.
void mass(OutputFile& file, int /*natom*/, rt::View<double, 1> mass, int& info) {
  if (!file.find(weights)) return;
  read_values(file, weights, mass);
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
  int count = 0;
  file.read_from_line(5, count);
  const std::int64_t triangle = static_cast<std::int64_t>(n3) * (n3 + 1) / 2;
  if (count < triangle) {
    rt::write_line(rt::stdout_unit, " Error! 'Cartesian Force Constants' of " + file.name() + " counts N= " +
                                        std::to_string(count) + " values;");
    rt::write_line(rt::stdout_unit, " the Hessian of " + std::to_string(n3 / 3) + " atoms has " +
                                        std::to_string(triangle) + ". Stop!");
    rt::error_exit(rt::exit_data_error);
  }
  rt::Array<double, 1> values("values", triangle);
  read_values(file, force_constants, values.view());
  int next = 0;
  for (int i = 1; i <= n3; ++i)
    for (int j = 1; j <= i; ++j) {
      fc(i, j) = values(++next);
      fc(j, i) = fc(i, j);
    }
  info = 0;
}

// A section "<name>   I   N=  <count>" (or R) and its count values, which
// must be the count the caller expects.
template <class Values>
void read_section(OutputFile& file, std::string_view name, int expected, Values values) {
  const int words_of_name = number_of_words(name);
  if (!file.find_in_columns(1, static_cast<int>(name.size()), name)) {
    rt::write_list(rt::stdout_unit, "Error! The checkpoint file " + file.name() + " has no section \"" +
                                        std::string(name) + "\", so it cannot be matched with its log. Stop!");
    rt::error_exit(rt::exit_data_error);
  }
  int count = 0;
  file.read_from_line(words_of_name + 2, count);
  if (count != expected) {
    rt::write_list(rt::stdout_unit, "Error! \"" + std::string(name) + "\" of the checkpoint file " + file.name() +
                                        " (line " + std::to_string(file.line_number()) + ") counts N= " +
                                        std::to_string(count) + " values; " + std::to_string(expected) +
                                        " are expected. Stop!");
    rt::error_exit(rt::exit_data_error);
  }
  read_values(file, name, values);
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
// detection, so that a later marker still decides.
bool detect(OutputFile& file, const Detection& result) {
  if (!file.read_line()) file.fail("the file is empty");
  file.step_back();
  if (!file.find_in_columns(1, 15, atom_count)) return false;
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

// Gaussian formatted checkpoint files.
#include <cstdint>
#include <string>

#include "qm/format_readers.hpp"
#include "qm/rows.hpp"
#include "rt/list_output.hpp"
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

void natom(OutputFile& file, int& natom, int& info) {
  if (!file.find_in_columns(1, 15, atom_count)) return;
  file.read_from_line(4, natom);
  info = 0;
}

// The weights run five to a line after their heading.
void mass(OutputFile& file, int /*natom*/, rt::View<double, 1> mass, int& info) {
  if (!file.find(weights)) return;
  file.read_row(0, mass);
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
  file.read_row(0, values);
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
  file.read_row(0, values);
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

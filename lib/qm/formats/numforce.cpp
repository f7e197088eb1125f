// Output of the numerical-frequency program whose header reads
// "NUMERICAL FREQUENCY". One coordinate table serves every quantity: atom
// number, atomic number, mass, x, y, z per row.
#include <string>

#include "qm/force_constants.hpp"
#include "qm/format_readers.hpp"
#include "qm/rows.hpp"
#include "rt/list_input.hpp"
#include "rt/text.hpp"
#include "text/text_utilities.hpp"

namespace lib::qm::numforce {

namespace {

constexpr std::string_view header = "NUMERICAL FREQUENCY";
constexpr std::string_view version_line = "VERSION";
constexpr std::string_view atom_count = "NAtoms";
constexpr std::string_view coordinates = "Coordinate";
constexpr std::string_view force_constants = "Unprojected Force Constant Matrix";
constexpr std::string_view dipole_derivatives = "Transition dipole moment derivative (Atomic unit)";

// Outputs appended one after another are jobs apart, each from its header;
// each is a frequency calculation.
constexpr std::string_view job_starts[] = {header};
constexpr std::string_view hessians[] = {force_constants};

// The coordinate table's rows: the atom's number, its atomic number, its
// mass and x, y, z.
const AtomRows coordinate_rows{.table = "the table under \"Coordinate\"",
                               .words = 6,
                               .described = "number, atomic number, mass, x, y, z",
                               .number = 1};

void natom(OutputFile& file, int& natom, int& info) {
  if (!file.find_blank_free(atom_count)) return;
  file.read_from_line(1, natom);
  info = 0;
}

void nat(OutputFile& file, int natom, rt::View<int, 1> nat, int& info) {
  file.require(file.find_in_columns(2, 11, coordinates), coordinates);
  file.skip_lines(1);
  read_atomic_number_rows(file, natom, coordinate_rows, 2, nat);
  check_atomic_numbers(natom, nat);
  info = 0;
}

// The heading says the unit: "Coordinate Bohr" (two words, the second
// beginning with B or b) is bohr; any other heading is angstrom.
bool heading_says_bohr(const std::string& heading) {
  if (number_of_words(heading) != 2) return false;
  const std::size_t second = heading.find_first_not_of(' ', heading.find(' ', heading.find_first_not_of(' ')));
  return heading[second] == 'B' || heading[second] == 'b';
}

void coord(OutputFile& file, int natom, rt::View<double, 2> x, int& info) {
  if (!file.find(coordinates)) return;
  const bool bohr = heading_says_bohr(file.line());
  file.skip_lines(1);
  read_xyz_rows(file, natom, coordinate_rows, 4, x);
  if (!bohr) angstrom_to_bohr(x);
  info = 0;
}

void mass(OutputFile& file, int natom, rt::View<double, 1> mass, int& info) {
  if (!file.find(coordinates)) return;
  file.skip_lines(1);
  read_mass_rows(file, natom, coordinate_rows, 3, mass);
  info = 0;
}

// Each row of the matrix follows a line of its own (its label, which ends
// with the row's number) and runs over as many lines as its values need;
// the matrix is taken as printed, unsymmetrised. The label must be the
// row's, and the lines under it must hold exactly its values, all of them
// numbers, so that a row doubled, dropped or swapped, or one that gained
// or lost a value, is refused where it stands.
void fc(OutputFile& file, int n3, const rt::View<double, 1>& /*sqtmass*/, rt::View<double, 2> fc, int& info) {
  if (!file.find(force_constants)) stop_without_hessian(file, force_constants);
  rt::LabelledTable rows = file.table("the matrix under \"" + std::string(force_constants) + "\"");
  for (int i = 1; i <= n3; ++i) {
    rows.next("the label line of row ", i);
    int label = 0;
    if (!rt::word_to_integer(rows.word(rows.words()), label) || label != i)
      rows.refuse("the label line of row " + std::to_string(i) + " of " + rows.table() +
                  " should end with the row's number " + std::to_string(i));
    for (int j = 1; j <= n3;) {
      rows.next("row " + std::to_string(i) + " from column " + std::to_string(j));
      if (j + rows.words() - 1 > n3)
        rows.refuse("row " + std::to_string(i) + " of " + rows.table() + " holds more than its " + std::to_string(n3) +
                    " values here (a value split by a blank or a decimal comma, or the next row's label lost?)");
      for (int k = 1; k <= rows.words(); ++k, ++j)
        fc(i, j) = usable_force_constant(rows, rows.finite(k, "the value of column ", j), "the value of column ", j);
    }
  }
  info = 0;
}

// One line of the block: four label words, the three components and nothing
// after them. A component written with a decimal comma ("7,8") would read as
// two numbers and shift the rest of the row; such a line is refused.
void read_vector_line(OutputFile& file, double& x, double& y, double& z) {
  file.next_line();
  file.read_from_line(4, x, y, z);
  std::string word(line_length, ' ');
  double component = 0.0;
  rt::ListReader reader{std::string_view(file.line())};
  const auto w = [&] { return rt::chars(word, line_length); };
  if (reader.read_status(w(), w(), w(), w(), component, component, component, w()) == rt::iostat_ok)
    file.fail("more than four words and three numbers in \"" + std::string(rt::trim(file.line())) +
              "\" (a decimal comma?)");
}

// Under the heading: the dipole at the reference geometry, then one line per
// atom and axis (atom 1 x, y, z, atom 2 x, ...), each with four label words
// before the three components.
void tdipd(OutputFile& file, int natom, rt::View<double, 1> dip0, rt::View<double, 3> tdipd, int& info) {
  if (!file.find(dipole_derivatives)) return;
  read_vector_line(file, dip0(1), dip0(2), dip0(3));
  for (int i = 1; i <= natom; ++i)
    for (int j = 1; j <= 3; ++j) read_vector_line(file, tdipd(1, j, i), tdipd(2, j, i), tdipd(3, j, i));
  info = 0;
}

}  // namespace

// The version is word 2 of the first "VERSION" line below the header; a file
// without one keeps the version the caller had.
bool detect(OutputFile& file, const Detection& result) {
  if (!file.find_in_columns(2, 20, header)) return false;
  result.set_type("NUMFORCE");
  result.info = 3;
  if (file.find_in_columns(2, 8, version_line)) result.set_version(file.word_of_line(2));
  return true;
}

const FormatReaders readers{.type = "NUMFORCE",
                            .natom = natom,
                            .nat = nat,
                            .coord = coord,
                            .mass = mass,
                            .fc = fc,
                            .tdipd = tdipd,
                            .masses_from = "the table under \"Coordinate\"",
                            .geometry_from = "the table under \"Coordinate\"",
                            .jobs = {.starts = job_starts, .frequency = hessians, .frequency_signs = job_starts}};

}  // namespace lib::qm::numforce

// ChemShell output. ChemShell echoes the output of the program it drives,
// which is why its marker is tried before every other one, and why its masses
// fall back on the Turbomole coordinate section.
#include <algorithm>

#include "qm/force_constants.hpp"
#include "qm/format_readers.hpp"
#include "qm/formats/turbomole_sections.hpp"
#include "qm/rows.hpp"
#include "text/text_utilities.hpp"

namespace lib::qm::chemshell {

namespace {

constexpr std::string_view banner = "ChemShell";
constexpr std::string_view coordinates = "Input Coordinates";
constexpr std::string_view weights = "atomic weights";
constexpr std::string_view force_constants = "cartesian force constant matrix";

// The matrix is printed nine columns to a block, every row of the matrix in
// every block, each block under an eleven-line heading.
constexpr int columns_per_block = 9;
constexpr int block_heading_lines = 11;

// The rows of the coordinate block: the atom's number, its symbol, its
// charge and x, y, z (bohr); ChemShell may break the block with blank
// lines.
const AtomRows coordinate_rows{.table = "the table under \"Input Coordinates\"",
                               .words = 6,
                               .described = "number, symbol, charge, x, y, z",
                               .number = 1,
                               .blank_lines_pass = true};

// The first row of the coordinate block: the next line under the heading whose
// word 1 (the atom number) is digits only.
bool find_first_coordinate_row(OutputFile& file) {
  if (!file.find(coordinates) || !file.find_digits_line()) return false;
  file.step_back();
  return true;
}

// The rows run up to the first line whose word 1 is not an atom number; a
// blank line inside the block is passed over by the free-format read.
void natom(OutputFile& file, int& natom, int& info) {
  if (!find_first_coordinate_row(file)) return;
  int count = 0;
  for (;;) {
    std::string word(line_length, ' ');
    file.read_row(0, rt::chars(word, line_length));
    if (!is_number(word)) break;
    ++count;
  }
  natom = count;
  info = 0;
}

// Without the block the caller's numbers stay, and are still range-checked.
void nat(OutputFile& file, int natom, rt::View<int, 1> nat, int& info) {
  if (find_first_coordinate_row(file)) {
    read_nat_from_symbol_rows(file, natom, coordinate_rows, 2, nat);
    info = 0;
  }
  check_atomic_numbers(natom, nat);
}

void coord(OutputFile& file, int natom, rt::View<double, 2> x, int& info) {
  if (!file.find_in_columns(32, 48, coordinates))
    stop_without_coordinates("ChemShell", file.name(), coordinates, "in columns 32 to 48");
  file.skip_lines(2);
  read_xyz_rows(file, natom, coordinate_rows, 4, x);
  info = 0;
}

void mass(OutputFile& file, int natom, rt::View<double, 1> mass, int& info) {
  if (file.find_in_columns(11, 24, weights))
    turbomole::read_weight_rows(file, natom, mass, info);
  else
    turbomole::masses_from_coordinate_section(file, natom, mass, info);
}

// ChemShell prints the full matrix; its lower triangle is taken as the
// matrix, so that the result is symmetric whatever rounding the upper one saw.
void fc(OutputFile& file, int n3, const rt::View<double, 1>& /*sqtmass*/, rt::View<double, 2> fc, int& info) {
  if (!file.find_in_columns(23, 53, force_constants)) stop_without_force_matrix();
  file.skip_lines(1);
  const rt::ReadFormat row("(20X,9F12.8)");
  for (int kb = 1; kb <= n3; kb += columns_per_block) {
    const int ke = std::min(kb + columns_per_block - 1, n3);
    file.skip_lines(block_heading_lines);
    for (int j = 1; j <= n3; ++j) file.read_fields(row, fc.block(j, kb, 1, ke - kb + 1));
  }
  fill_upper_from_lower(fc);
  info = 0;
}

}  // namespace

bool detect(OutputFile& file, const Detection& result) {
  return file.find(banner) && result.settle("CHEMSHELL", file.word_of_line(3), 4);
}

const FormatReaders readers{.type = "CHEMSHELL",
                            .natom = natom,
                            .nat = nat,
                            .coord = coord,
                            .mass = mass,
                            .fc = fc,
                            .masses_from = "the table under \"atomic weights\", else the symbols under \"Atomic "
                                           "coordinate, charge and isotop information\""};

}  // namespace lib::qm::chemshell

// Molpro output.
#include <algorithm>
#include <string>

#include "qm/coupling.hpp"
#include "qm/force_constants.hpp"
#include "qm/format_readers.hpp"
#include "qm/rows.hpp"
#include "rt/text.hpp"

namespace lib::qm::molpro {

namespace {

constexpr std::string_view banner = "MOLPRO";
constexpr std::string_view coordinate_table = "ATOMIC COORDINATES";
constexpr std::string_view xyz_dump = "Dump information in style XYZ to output";
constexpr std::string_view masses = "Atomic Masses";
constexpr std::string_view force_constants = "Force Constants";
constexpr std::string_view energy_difference = "Energy Difference at present geometry";
constexpr std::string_view coupling_table = "Derivative Coupling before scaling";

// Each run begins with the program's banner and ends with its closing line
// (that of its version);
// runs appended one after another are jobs apart. The frequency program
// prints its heading before the force constants.
constexpr std::string_view run_begins = "PROGRAM SYSTEM MOLPRO";
constexpr std::string_view job_starts[] = {run_begins};
constexpr std::string_view hessians[] = {force_constants};
// Molpro 2018 ends a run with "Molpro calculation terminated"; 2006, 2008
// and 2012 with "Variable memory released".
constexpr std::string_view run_ends[] = {"Molpro calculation terminated", "Variable memory released"};
constexpr std::string_view frequency_program[] = {"PROGRAM * FREQUENCIES"};

// A run echoes its input (comments and all) between the lines that say its
// variables and its commands are initialized.
std::vector<TextRange> input_echo(std::string_view text) {
  return blocks_between(text, "Variables initialized", "Commands  initialized");
}

// The lower triangle, five columns to a block under a line of column labels.
constexpr int columns_per_block = 5;

// The table's rows run from the first atom number to the first blank line.
// A table that runs to the end of the file ends the count there.
void natom(OutputFile& file, int& natom, int& info) {
  if (!file.find(coordinate_table) || !file.find_digits_line()) return;
  int count = 1;
  while (file.read_line() && !rt::is_blank(file.line())) ++count;
  natom = count;
  info = 0;
}

// A mass line begins with its atom range "first- last"; the dash is the
// line's first, since masses are never negative. From the text after it,
// word 1 is the range's last atom and the masses follow.
std::string_view values_after_range(const std::string& line) {
  const std::size_t dash = line.find('-');
  return dash == std::string::npos ? std::string_view() : std::string_view(line).substr(dash + 1);
}

int last_atom_of_range(OutputFile& file) {
  const std::string_view rest = values_after_range(file.line());
  if (rest.empty())
    file.fail("no atom range \"first- last\" leading the line under \"" + std::string(masses) + "\": \"" +
              std::string(rt::trim(file.line())) + "\"");
  int last = 0;
  file.read_from_text(rest, 0, last);
  return last;
}

// The coordinate table's rows: the atom's number, its symbol, its charge
// and x, y, z (bohr), up to a blank line.
const AtomRows coordinate_rows{.table = "the table under \"ATOMIC COORDINATES\"",
                               .words = 6,
                               .described = "number, symbol, charge, x, y, z",
                               .number = 1};

// Under the heading: a blank line, the column heading, a blank line.
void find_coordinate_rows(OutputFile& file) {
  file.require(file.find_in_columns(2, 19, coordinate_table), coordinate_table);
  file.skip_lines(3);
}

void nat(OutputFile& file, int natom, rt::View<int, 1> nat, int& info) {
  find_coordinate_rows(file);
  read_nat_from_symbol_rows(file, natom, coordinate_rows, 2, nat);
  info = 0;
}

// The geometry comes from the XYZ dump ("put,xyz"): its rows follow a blank
// line, the atom count and the title, and like every XYZ file it is written
// in angstrom.
void coord(OutputFile& file, int natom, rt::View<double, 2> x, int& info) {
  if (!file.find_in_columns(2, 40, xyz_dump)) stop_without_coordinates("Molpro", file.name(), xyz_dump);
  file.skip_lines(3);
  read_xyz_rows(file, natom, {.table = "the XYZ dump", .words = 4, .described = "symbol, x, y, z",
                                .positions = true}, 2, x);
  angstrom_to_bohr(x);
  info = 0;
}

// Molpro prints the masses it used under their heading ten to a line, each
// line led by the range of atoms it holds ("   1- 10", "  11- 20"), so a
// molecule of more than ten atoms needs more than one line. The range says
// how many values the line carries; without the heading, the standard masses
// of the symbols of the coordinate table.
void mass(OutputFile& file, int natom, rt::View<double, 1> mass, int& info) {
  if (file.find_in_columns(2, 14, masses)) {
    for (int first = 1; first <= natom;) {
      file.next_line();
      const int last = std::min(last_atom_of_range(file), natom);
      if (last < first)
        file.fail("the line under \"" + std::string(masses) + "\" for atom " + std::to_string(first) +
                  " holds the range of atoms up to " + std::to_string(last));
      file.read_from_text(values_after_range(file.line()), 1, segment(mass, first, last));
      first = last + 1;
    }
  } else {
    file.rewind();
    find_coordinate_rows(file);
    read_masses_from_symbol_rows(file, natom, coordinate_rows, 2, mass);
  }
  info = 0;
}

void fc(OutputFile& file, int n3, const rt::View<double, 1>& /*sqtmass*/, rt::View<double, 2> fc, int& info) {
  file.rewind();
  if (!file.find_in_columns(2, 16, force_constants)) stop_without_force_matrix();
  // Each block under the line of its column labels; rows and columns are
  // labelled by coordinate ("CX1": symbol, axis, atom).
  read_lower_triangle_blocks(file, n3, columns_per_block, 0, 0, {.kind = BlockLabels::Kind::coordinate},
                             "the matrix under \"" + std::string(force_constants) + "\"", fc);
  fill_upper_from_lower(fc);
  info = 0;
}

// The charges are the ones the coordinate table prints (number, symbol,
// charge, x, y, z) rather than the atomic numbers.
void nacme(OutputFile& file, const Coupling& c, int& info) {
  find_coordinate_rows(file);
  read_atom_rows(file, c.natom, coordinate_rows,
                 [&](const rt::LabelledTable& row, int a) { c.charge(a) = row.real(3, "the charge"); });
  file.rewind();
  file.require(file.find_in_columns(2, 38, energy_difference), energy_difference);
  file.read_from_line(5, c.e_vert);
  file.require(file.find_in_columns(2, 35, coupling_table), coupling_table);
  read_xyz_rows(file, c.natom, {.table = "the table under \"" + std::string(coupling_table) + "\"", .words = 3,
                                .described = "x, y, z"},
                1, c.nacme);
  field_from_coupling_charge_first(file, c);
  info = 0;
}

}  // namespace

// "MOLPRO" must stand in columns 62 to 67, where the program banner puts it;
// elsewhere (a title, a comment) it does not make the file Molpro output.
bool detect(OutputFile& file, const Detection& result) {
  if (!file.find_in_columns(62, 67, banner)) return false;
  result.set_type("MOLPRO");
  result.info = 3;
  return true;
}

const FormatReaders readers{.type = "MOLPRO",
                            .natom = natom,
                            .nat = nat,
                            .coord = coord,
                            .mass = mass,
                            .fc = fc,
                            .nacme = nacme,
                            .jobs = {.starts = job_starts,
                                     .frequency = hessians,
                                     .closing = run_ends,
                                     .frequency_signs = frequency_program,
                                     .input_echo = input_echo}};

}  // namespace lib::qm::molpro

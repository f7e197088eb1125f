// Turbomole output (aoforce and friends).
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "qm/coupling.hpp"
#include "qm/force_constants.hpp"
#include "qm/format_readers.hpp"
#include "qm/formats/turbomole_sections.hpp"
#include "qm/rows.hpp"
#include "rt/list_output.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "text/text_utilities.hpp"

namespace lib::qm::turbomole {

namespace {

// Older versions write the banner "TURBOMOLE V7-2" (or V5-9-0); 7.4 and later
// write "TURBOMOLE rev. V7.4.1".
constexpr std::string_view banner = "TURBOMOLE V";
constexpr std::string_view revision_banner = "TURBOMOLE rev. V";
constexpr std::string_view revision_word = "rev.";
constexpr std::string_view basis_total = "total:";
constexpr std::string_view coordinate_section = "Atomic coordinate, charge and isotop information";
constexpr std::string_view coordinate_rows = "atomic coordinates";
constexpr std::string_view weights = "ATOMIC WEIGHTS";
constexpr std::string_view force_constants = "CARTESIAN FORCE CONSTANT MATRIX";
constexpr std::string_view force_block_heading = "ATOM";
constexpr std::string_view excitation_heading = "excitation";
constexpr std::string_view excitation_energy = "Excitation energy:";
constexpr std::string_view coupling_heading = "cartesian nonadiabatic coupling matrix elements";

// Each program of a run prints its banner, its coordinate section and its
// closing line once;
// the outputs of programs appended one after another (dscf, then aoforce)
// are jobs apart, and aoforce's job, headed by its name, holds the Hessian.
constexpr std::string_view job_starts[] = {banner, revision_banner};
constexpr std::string_view hessians[] = {force_constants};
constexpr std::string_view program_ends[] = {": all done", "ended abnormally"};
constexpr std::string_view printed_once[] = {coordinate_section};
constexpr std::string_view aoforce_heading[] = {"a o f o r c e"};

// aoforce prints the lower triangle six columns to a block; each row of the
// block holds one value more than the row above it, up to six.
constexpr int columns_per_block = 6;
// The coupling rows hold five atoms each.
constexpr int atoms_per_block = 5;
// Versions after 6.49 print a blank before each coupling value. The version
// is compared as a single-precision number, so 6.49 itself counts as newer.
constexpr double last_old_coupling_layout = static_cast<double>(6.49f);

// Below the section heading: a frame line, then the column heading, the first
// line that begins with a letter; the rows follow it.
void find_coordinate_rows_of_section(OutputFile& file) {
  file.require(file.find_in_columns(17, 64, coordinate_section), coordinate_section);
  file.skip_lines(1);
  if (!file.find_letter_line()) file.fail("no column heading under \"" + std::string(coordinate_section) + "\"");
}

// The atom table under its column heading, the line the file has just
// found: x, y, z, then a column for each word the heading names after its
// two words "atomic coordinates" over the coordinates ("atom shells charge
// pseudo isotop": eight words a row; "atom charge": five). A row that
// gained or lost a word (a blank put into a number, a column lost) is
// refused, and so is a row beyond the atoms the basis summary counts.
AtomRows atom_table(const OutputFile& file) {
  const int named = std::max(number_of_words(file.line()) - 2, 1);
  return {.table = "the atom table under \"" + std::string(coordinate_section) + "\"",
          .words = 3 + named,
          .described = "x, y, z and the columns its heading names",
          .positions = true};
}

void natom(OutputFile& file, int& natom, int& info) {
  if (!file.find_blank_free(basis_total)) return;
  file.read_from_line(1, natom);
  info = 0;
}

void nat(OutputFile& file, int natom, rt::View<int, 1> nat, int& info) {
  find_coordinate_rows_of_section(file);
  read_nat_from_symbol_rows(file, natom, atom_table(file), 4, nat);
  info = 0;
}

void coord(OutputFile& file, int natom, rt::View<double, 2> x, int& info) {
  if (!file.find(coordinate_rows)) stop_without_coordinates("TURBOMOLE", file.name(), coordinate_rows);
  read_xyz_rows(file, natom, atom_table(file), 1, x);
  info = 0;
}

void mass(OutputFile& file, int natom, rt::View<double, 1> mass, int& info) {
  if (file.find(weights))
    read_weight_rows(file, natom, mass, info);
  else
    masses_from_coordinate_section(file, natom, mass, info);
}

// The message names the file and the line it lacks.
[[noreturn]] void stop_without_force_constants(const OutputFile& file, std::string_view lacks) {
  rt::write_line(rt::stdout_unit, "Error!");
  rt::write_line(rt::stdout_unit, "Can not find force constant matrix in turbomole log file " + file.name() + ": " +
                                      std::string(lacks) + ". Stop!");
  rt::error_exit(rt::exit_data_error);
}

// Each block starts after the next line holding "ATOM" (with the numbers
// and symbols of the block's atoms) and a line of axis labels. A row is the
// coordinate label in its first nine characters (atom number and symbol,
// blank but for the first row of an atom), then the axis label ("dx") and
// a blank, then the values in fields of ten; the label's "d" is looked for
// only after the first nine characters, so a symbol such as "cd" does not
// mislead it. The row must be the one its labels name (atom and axis), is
// read as its columns show (a tab at its columns), and must hold every
// value of the triangle it is read for. A block heading that never comes
// ends the run like a missing matrix, instead of searching the end of the
// file for ever.
constexpr std::size_t label_columns = 9;
constexpr std::size_t field_width = 10;
constexpr std::string_view axis_labels[] = {"dx", "dy", "dz"};
constexpr std::string_view axis_names[] = {", dx", ", dy", ", dz"};

void require_block_atoms(const OutputFile& file, int ib, int ie) {
  rt::LabelledTable header = file.table("the force constant matrix");
  header.take_last_line("the heading of the block of columns " + std::to_string(ib) + " to " + std::to_string(ie));
  const int first = (ib - 1) / 3 + 1, last = (ie - 1) / 3 + 1;
  // "ATOM", then each atom's number and symbol.
  header.require_words(1 + 2 * (last - first + 1), "ATOM and the number and symbol of each of the block's atoms");
  for (int a = first; a <= last; ++a) header.require_label(2 + 2 * (a - first), a, "atom");
}

void fc(OutputFile& file, int n3, const rt::View<double, 1>& /*sqtmass*/, rt::View<double, 2> fc, int& info) {
  if (!file.find(force_constants))
    stop_without_force_constants(file, "no line \"" + std::string(force_constants) + "\"");
  std::array<rt::ReadFormat, columns_per_block> row_format{"(1f10.7)", "(2f10.7)", "(3f10.7)",
                                                           "(4f10.7)", "(5f10.7)", "(6f10.7)"};
  rt::LabelledTable rows = file.table("the force constant matrix");
  for (int ib = 1; ib <= n3; ib += columns_per_block) {
    const int searched_from = file.line_number();
    if (!file.find(force_block_heading))
      stop_without_force_constants(file, "no line \"" + std::string(force_block_heading) +
                                             "\" heading the block of columns " + std::to_string(ib) + " to " +
                                             std::to_string(std::min(ib + columns_per_block - 1, n3)) +
                                             " after line " + std::to_string(searched_from) + " (is the file cut?)");
    const int jb = ib;
    require_block_atoms(file, ib, std::min(ib + columns_per_block - 1, n3));
    file.skip_lines(1);
    int je = jb;
    for (int i = ib; i <= n3; ++i) {
      const int atom = (i - 1) / 3 + 1, axis = (i - 1) % 3;
      rows.next("the row of atom ", atom, axis_names[axis]);
      // The row as its columns show: as the file holds it, but for a tab.
      std::string expanded;
      std::string_view row = rows.line();
      if (rows.line_holds_tab()) {
        expanded = file.line_in_columns();
        row = expanded;
      }
      const std::size_t d = row.find('d', label_columns);
      // The values begin two characters after the "d", or after the label
      // when the row has none.
      const std::size_t values = (d == std::string::npos ? label_columns : d + 1) + 2;
      rows.take_words_from(std::string_view(row).substr(0, std::min(values, row.size())));
      rows.require_coordinate_labels(atom, axis, axis_labels);
      const int count = je - jb + 1;
      double read[columns_per_block];
      if (rows.plain_values(values, field_width, static_cast<std::size_t>(count), read))
        for (int j = jb; j <= je; ++j) fc(i, j) = read[j - jb];
      else
        file.read_fields_of_line(std::string(row), values, rows, row_format[count - 1], fc.block(i, jb, 1, count));
      for (int j = jb; j <= je; ++j) {
        usable_force_constant(rows, fc(i, j), "column ", j);
        fc(j, i) = fc(i, j);
      }
      je = std::min(je + 1, jb + columns_per_block - 1);
    }
    rows.require_blank("the blank line after the block of columns " + std::to_string(ib));
  }
  info = 0;
}

// egrad: the charges of the atom table, the energy of the first excitation
// and the coupling rows, five atoms to a block (x, y, z rows per block).
void nacme(OutputFile& file, const Coupling& c, int& info) {
  if (!file.find(coordinate_section)) {
    rt::write_line(rt::stdout_unit, "Can not find");
    rt::write_line(rt::stdout_unit, coordinate_section);
    rt::write_list(rt::stdout_unit, "in ", file.name());
    rt::write_line(rt::stdout_unit, "Stop!");
    rt::error_exit(rt::exit_data_error);
  }
  file.require(file.find_letter_line(), "column heading under the atom table");
  // The table's rows are x, y, z, symbol, then either the charge or one more
  // column before it. The heading begins with the two words "atomic
  // coordinates" over the three coordinate columns, so its fourth word names
  // the column after the symbol: "shells" in the heading Turbomole prints
  // ("atom shells charge pseudo isotop"), "charge" in the shorter one. Both
  // programs decide by that word; taking the fifth word instead read the
  // shells column as the nuclear charge.
  const bool charge_after_symbol = rt::trim(file.word_of_line(4)) == "charge";
  read_atom_rows(file, c.natom, atom_table(file), [&](const rt::LabelledTable& row, int a) {
    c.charge(a) = row.real(charge_after_symbol ? 5 : 6, "the charge");
  });
  file.require(file.find_in_columns(38, 47, excitation_heading), excitation_heading);
  file.require(file.find_in_columns(2, 19, excitation_energy), excitation_energy);
  file.read_from_line(2, c.e_vert);
  file.require(file.find_in_columns(12, 58, coupling_heading), coupling_heading);
  file.skip_lines(1);

  int ib = 1;
  int ie = std::min(atoms_per_block, c.natom);
  const std::string per_row = std::to_string(ie - ib + 1);
  const rt::ReadFormat newer_row("(5x," + per_row + "(x,E14.7))");
  const rt::ReadFormat older_row("(7x," + per_row + "(E14.7))");
  // A three-part version such as 7.4.1 is no number; its first two parts are
  // the version the layout depends on.
  const std::string_view version_text(c.version);
  const std::size_t first_point = version_text.find('.');
  const std::size_t second_point =
      first_point == std::string_view::npos ? first_point : version_text.find('.', first_point + 1);
  double version = 0.0;
  file.read_from_text(version_text.substr(0, second_point), 0, version);
  const rt::ReadFormat& row = version > last_old_coupling_layout ? newer_row : older_row;
  for (;;) {
    file.skip_lines(2);
    for (int k = 1; k <= 3; ++k) file.read_fields(row, c.nacme.block(k, ib, 1, ie - ib + 1));
    if (ie == c.natom) break;
    ib = ie + 1;
    ie = std::min(ib + atoms_per_block - 1, c.natom);
  }
  field_from_coupling(file, c);
  file.require_closing_line(all_done, "the coupling rows");
  info = 0;
}

}  // namespace

void read_weight_rows(OutputFile& file, int natom, rt::View<double, 1> mass, int& info) {
  if (!file.find_digits_line()) return;
  file.step_back();
  // Number, symbol and mass, and "*" after the mass of a special isotope.
  read_atom_rows(file, natom,
                 {.table = "the table of atomic weights",
                  .words = 3,
                  .described = "number, symbol, mass",
                  .number = 1,
                  .at_least = true},
                 [&](const rt::LabelledTable& row, int i) {
                   require_isotope_mark_alone(row);
                   mass(i) = row.real(3, "the mass");
                 });
  info = 0;
}

void require_isotope_mark_alone(const rt::LabelledTable& row) {
  if (row.words() <= 3 || (row.words() == 4 && row.word(4) == "*")) return;
  const std::string_view line = row.line(), mass = row.word(3), next = row.word(4);
  const std::size_t end = static_cast<std::size_t>(mass.data() - line.data()) + mass.size();
  const char after = end < line.size() ? line[end] : ' ';
  const bool continues = row.words() == 4 && (std::isdigit(static_cast<unsigned char>(next[0])) || next[0] == '.');
  if (continues && after == ',')
    row.refuse("the mass of " + row.row_name() + " of " + row.table() +
               " is written with a decimal comma; write it with a decimal point");
  if (continues)
    row.refuse("the mass of " + row.row_name() + " of " + row.table() + " is split by a blank");
  row.refuse(row.row_name() + " of " + row.table() +
             " holds more than number, symbol, mass and the mark \"*\" of a special isotope");
}

void masses_from_coordinate_section(OutputFile& file, int natom, rt::View<double, 1> mass, int& info) {
  file.rewind();
  find_coordinate_rows_of_section(file);
  read_masses_from_symbol_rows(file, natom, atom_table(file), 4, mass);
  info = 0;
}

// The first line that holds either banner. The version is the banner's word
// after "TURBOMOLE" (after "TURBOMOLE rev.") without its "V", with every
// character but digits and points blanked: V7-2 gives "7 2", which the
// coupling reader still reads as the number 7; V7.4.1 gives "7.4.1".
bool detect(OutputFile& file, const Detection& result) {
  const auto holds_banner = [](const std::string& line) {
    return line.find(banner) != std::string::npos || line.find(revision_banner) != std::string::npos;
  };
  // Both banners hold the program's name: the lines that hold it are the
  // only ones to test.
  bool found = false;
  while (!found && file.find("TURBOMOLE")) found = holds_banner(file.line());
  if (!found) return false;
  result.set_type("TURBOMOLE");
  const std::string& line = file.line();
  const std::string_view after = std::string_view(line).substr(line.find("TURBOMOLE") + 9);
  std::string word = first_word(after);
  if (rt::trim(word) == revision_word)
    word = first_word(after.substr(after.find(revision_word) + revision_word.size()));
  if (rt::is_blank(word)) file.fail("no version word after \"TURBOMOLE\"");
  result.set_version(std::string_view(word).substr(1));
  for (char& c : result.version)
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') c = ' ';
  result.info = 1;
  return true;
}

const FormatReaders readers{.type = "TURBOMOLE",
                            .natom = natom,
                            .nat = nat,
                            .coord = coord,
                            .mass = mass,
                            .fc = fc,
                            .nacme = nacme,
                            .masses_from = "the table under \"ATOMIC WEIGHTS\", else the symbols under \"Atomic "
                                           "coordinate, charge and isotop information\"",
                            .jobs = {.starts = job_starts,
                                     .frequency = hessians,
                                     .closing = program_ends,
                                     .once = printed_once,
                                     .frequency_signs = aoforce_heading}};

}  // namespace lib::qm::turbomole

// Molpro output.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "geometry/constants.hpp"
#include "geometry/elements.hpp"
#include "qm/coupling.hpp"
#include "qm/force_constants.hpp"
#include "qm/format_readers.hpp"
#include "qm/rows.hpp"
#include "rt/labelled_table.hpp"
#include "rt/text.hpp"

namespace lib::qm::molpro {

namespace {

constexpr std::string_view banner = "MOLPRO";
constexpr std::string_view coordinate_table = "ATOMIC COORDINATES";
constexpr std::string_view xyz_dump = "Dump information in style XYZ to output";
constexpr std::string_view masses = "Atomic Masses";
// The frequency program's own table of the atoms its Hessian belongs to
// (number, symbol, charge, x, y, z in bohr), printed with the normal modes,
// in the order of the Hessian's rows: the input's, where "ATOMIC
// COORDINATES" lists the atoms sorted by symmetry.
constexpr std::string_view hessian_atoms = "Atomic Coordinates";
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

// The atoms of one of the run's tables as far as a cross-check needs them:
// each atom's element (0 where its label names none) and, where the table
// gives it, its position in bohr. line is the table's heading.
struct AtomsOfTable {
  std::string name;
  int line = 0;
  std::vector<int> element = {};
  std::vector<std::string> label = {};
  std::vector<double> x = {};  // 3 per atom; empty without positions
};

std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (true) {
    at = line.find_first_not_of(' ', at);
    if (at == std::string_view::npos) break;
    const std::size_t end = std::min(line.find(' ', at), line.size());
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

int element_of(std::string_view tag) {
  rt::Array<std::string, 1> symbol("symbol", 1);
  symbol(1) = rt::fit(tag, symbol_length);
  rt::Array<int, 1> nat("nat", 1);
  nat(1) = 0;
  symbol_to_nat(1, symbol, nat);
  return nat(1);
}

// natom rows from the next line on, each holding at least words words: the
// label is word label_word, the position words first_x to first_x + 2 times
// to_bohr (first_x 0: none). False where a row is not so: the table is then
// left to its own reader, or to none.
bool read_atoms_of_table(OutputFile& file, int natom, int words, int label_word, int first_x, double to_bohr,
                         AtomsOfTable& table) {
  for (int a = 1; a <= natom; ++a) {
    if (!file.read_line()) return false;
    const std::vector<std::string_view> w = words_of(rt::trim(file.line()));
    if (static_cast<int>(w.size()) < words) return false;
    table.label.emplace_back(w[label_word - 1]);
    table.element.push_back(element_of(w[label_word - 1]));
    for (int c = 0; first_x > 0 && c < 3; ++c) {
      double v = 0.0;
      if (!rt::word_to_real(w[first_x - 1 + c], v)) return false;
      table.x.push_back(v * to_bohr);
    }
  }
  return true;
}

// The rows of the force constants are labelled by the atom's tag, the axis
// and the atom's number ("CX1"): the tag of each atom's first row.
bool read_hessian_labels(OutputFile& file, int natom, AtomsOfTable& table) {
  if (!file.read_line()) return false;  // the column labels
  for (int a = 1; a <= natom; ++a)
    for (int k = 1; k <= 3; ++k) {
      if (!file.read_line()) return false;
      const std::vector<std::string_view> w = words_of(rt::trim(file.line()));
      if (w.empty()) return false;
      std::string_view label = w[0];
      while (!label.empty() && label.back() >= '0' && label.back() <= '9') label.remove_suffix(1);
      if (label.size() < 2 || label.back() != "XYZ"[k - 1]) return false;
      label.remove_suffix(1);
      if (k > 1) continue;
      table.label.emplace_back(w[0]);
      table.element.push_back(element_of(label));
    }
  return true;
}

std::string position_text(const AtomsOfTable& table, int a) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.6f, %.6f, %.6f)", table.x[3 * (a - 1)], table.x[3 * (a - 1) + 1],
                table.x[3 * (a - 1) + 2]);
  return text;
}

[[noreturn]] void refuse_tables(const OutputFile& file, const AtomsOfTable& one, const AtomsOfTable& other,
                                const std::string& difference) {
  file.refuse(rt::quoted(file.name()) + ", line " + std::to_string(one.line) + " (" + one.name + ") and line " +
              std::to_string(other.line) + " (" + other.name + "): " + difference +
              ". The two tables do not list the same atoms in the same order at the same point, so the state's "
              "atoms, geometry and Hessian cannot be put together");
}

// Atom by atom, the elements of two tables, where both labels name one.
void require_same_elements(const OutputFile& file, const AtomsOfTable& one, const AtomsOfTable& other) {
  for (std::size_t a = 0; a < one.element.size() && a < other.element.size(); ++a) {
    if (one.element[a] == 0 || other.element[a] == 0 || one.element[a] == other.element[a]) continue;
    refuse_tables(file, one, other,
                  "atom " + std::to_string(a + 1) + " is labelled \"" + rt::excerpt(one.label[a], 16) +
                      "\" in the first, \"" + rt::excerpt(other.label[a], 16) + "\" in the second");
  }
}

// Two positions of one atom agree where they differ by less than this (bohr)
// once each table is taken about its own centroid: the XYZ dump prints ten
// decimals of an angstrom, the frequency program's table nine of a bohr;
// two points of an optimisation, or two atoms, stand farther apart.
constexpr double same_position = 1e-4;

void require_same_positions(const OutputFile& file, int natom, const AtomsOfTable& one, const AtomsOfTable& other) {
  double shift[3] = {0.0, 0.0, 0.0};
  for (int a = 0; a < natom; ++a)
    for (int c = 0; c < 3; ++c) shift[c] += (other.x[3 * a + c] - one.x[3 * a + c]) / natom;
  for (int a = 0; a < natom; ++a)
    for (int c = 0; c < 3; ++c) {
      if (std::fabs(one.x[3 * a + c] + shift[c] - other.x[3 * a + c]) < same_position) continue;
      refuse_tables(file, one, other,
                    "atom " + std::to_string(a + 1) + " stands at " + position_text(one, a + 1) +
                        " bohr in the first, at " + position_text(other, a + 1) + " in the second (taken about "
                        "their centroids)");
    }
}

// The state takes its atomic numbers from "ATOMIC COORDINATES", its geometry
// from the XYZ dump and its Hessian from "Force Constants": three tables
// that Molpro need not print in one order ("ATOMIC COORDINATES" lists the
// atoms sorted by symmetry, the frequency program keeps the input's). Each
// is held against the Hessian's: the elements of the tables' labels against
// those of the Hessian's rows, and the dump's positions against the
// frequency program's own table of the Hessian's atoms, where the run
// printed it. Whichever order is the right one, the file does not say it
// where they disagree: refused, naming both tables.
void require_tables_of_one_state(OutputFile& file, int natom) {
  file.rewind();
  if (!file.find_in_columns(2, 16, force_constants)) return;
  AtomsOfTable hessian{.name = "the rows of \"" + std::string(force_constants) + "\"",
                       .line = file.line_number()};
  if (!read_hessian_labels(file, natom, hessian)) return;
  AtomsOfTable of_hessian{.name = "the frequency program's \"" + std::string(hessian_atoms) +
                                  "\", the atoms of the Hessian"};
  const bool printed = file.find_in_columns(2, 19, hessian_atoms);
  of_hessian.line = printed ? file.line_number() : 0;
  if (printed) {
    file.skip_lines(3);
    if (!read_atoms_of_table(file, natom, 6, 2, 4, 1.0, of_hessian)) of_hessian.x.clear();
  }

  file.rewind();
  AtomsOfTable numbers{.name = "\"" + std::string(coordinate_table) + "\", whose symbols give the atomic numbers"};
  if (file.find_in_columns(2, 19, coordinate_table)) {
    numbers.line = file.line_number();
    file.skip_lines(3);
    if (read_atoms_of_table(file, natom, 6, 2, 0, 1.0, numbers)) require_same_elements(file, numbers, hessian);
  }

  file.rewind();
  AtomsOfTable geometry{.name = "the XYZ dump, the geometry read"};
  if (!file.find_in_columns(2, 40, xyz_dump)) return;
  geometry.line = file.line_number();
  file.skip_lines(3);
  if (!read_atoms_of_table(file, natom, 4, 1, 2, 1.0 / constants::bohr_to_angstrom, geometry)) return;
  require_same_elements(file, geometry, hessian);
  if (!of_hessian.x.empty()) require_same_positions(file, natom, geometry, of_hessian);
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
  require_tables_of_one_state(file, natom);
  info = 0;
}

// The frequency program prints the masses its Hessian was computed with
// right after the force constants. A run that printed its force constants
// and ends without its closing line, with no masses after them, was cut
// between the two: the masses it used (Molpro's average masses, C 12.011)
// are not the element table's, and none stand in for them. A whole run
// without masses keeps the rule below.
void require_not_cut_before_masses(OutputFile& file) {
  file.rewind();
  if (!file.find_in_columns(2, 16, force_constants)) return;
  const int hessian_line = file.line_number();
  const FileJobs found = jobs_of(file.unit(), readers.jobs);
  file.rewind();
  if (!found.unclosed) return;
  file.refuse(rt::quoted(file.name()) + ", line " + std::to_string(found.last_line) + ": the run ends there (" +
              found.last_text + "), without its closing line, after its \"" + std::string(force_constants) +
              "\" (line " + std::to_string(hessian_line) + ") and before the \"" + std::string(masses) +
              "\" that Molpro prints after them: the file is cut before the masses its Hessian was computed "
              "with, which the element table's cannot replace");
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
    require_not_cut_before_masses(file);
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

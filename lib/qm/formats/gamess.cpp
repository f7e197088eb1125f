// GAMESS (US) output.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/elements.hpp"
#include "qm/force_constants.hpp"
#include "qm/format_readers.hpp"
#include "qm/rows.hpp"
#include "rt/list_input.hpp"
#include "rt/list_output.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "text/text_utilities.hpp"

namespace lib::qm::gamess {

namespace {

constexpr std::string_view banner = "GAMESS VERSION";
constexpr std::string_view atom_count = "TOTAL NUMBER OF ATOMS";
constexpr std::string_view weights = "ATOMIC WEIGHTS";
constexpr std::string_view angstrom_table = "COORDINATES OF ALL ATOMS ARE (ANGS)";
constexpr std::string_view bohr_table = "ATOM ATOMIC COORDINATES (BOHR)";
constexpr std::string_view force_constants = "CARTESIAN FORCE CONSTANT MATRIX";

// Every run begins its output with one of these lines (Firefly, which
// writes GAMESS's layout, the second) and ends it with one of the next two;
// runs appended one after another are jobs apart; a run prints its atom
// count once. A run of RUNTYP=HESSIAN
// says so in its options; a frequency job prints its Hessian, then the
// normal coordinate analysis of it, which ends the part of the run read: a
// geometry the run prints after it (a later step of an IRC, say) is not
// the Hessian's.
// (A search finds a marker by its first capital letter, and every X row of
// the Hessian holds an X: the markers without "EXECUTION OF" are found at
// the speed of memory.)
constexpr std::string_view job_starts[] = {"EXECUTION OF GAMESS BEGUN", "FIREFLY BEGUN"};
constexpr std::string_view run_ends[] = {"GAMESS TERMINATED", "FIREFLY TERMINATED"};
constexpr std::string_view hessians[] = {force_constants};
constexpr std::string_view printed_once[] = {atom_count};
constexpr std::string_view frequency_run[] = {"RUNTYP=HESSIAN"};
constexpr std::string_view analysis_ends = "END OF NORMAL COORDINATE ANALYSIS";

// A run echoes its input cards, comments among them, each on a line of its
// own after "INPUT CARD>": RUNTYP=HESSIAN counts where the run prints its
// options, not in a card (" $CONTRL RUNTYP=HESSIAN $END" is echoed by any
// run whose input quotes it in a comment).
constexpr std::string_view input_card = "INPUT CARD>";
std::vector<TextRange> input_cards(std::string_view text) { return lines_marked(text, input_card); }

// Two atoms (six columns) to a block.
constexpr int columns_per_block = 6;

// A line the run printed, not one of its echoed input cards (whose comments
// may quote any heading): the next that holds marker.
bool find_printed(OutputFile& file, std::string_view marker) {
  while (file.find(marker))
    if (!rt::contains(file.line(), input_card)) return true;
  return false;
}

void natom(OutputFile& file, int& natom, int& info) {
  if (!find_printed(file, atom_count)) return;
  file.read_from_text(after_equals(file.line()), 0, natom);
  info = 0;
}

// The weight table (number, symbol, mass per row) follows its heading and a
// blank line.
void find_weight_rows(OutputFile& file) { file.skip_lines(1); }

// GAMESS prints the geometry in tables whose rows are the atom's label (an
// element symbol, an element name such as NITROGEN, or any text the input
// gave), its nuclear charge and x, y, z. An optimisation prints a table in
// angstrom at every step, the last under "EQUILIBRIUM GEOMETRY LOCATED";
// every run prints the input geometry in bohr.
enum class Table { none, angstrom, bohr };

bool is_rule(const std::string& line) {
  const std::string_view text = rt::trim(line);
  return !text.empty() && text.find_first_not_of("- ") == std::string_view::npos;
}

// The last line the run printed (not an echoed input card) that holds
// marker once blanks are removed; the file stands after it.
bool find_last_printed_blank_free(OutputFile& file, std::string_view marker) {
  if (!file.find_last_blank_free(marker)) return false;
  if (!rt::contains(file.line(), input_card)) return true;
  // The cards stand above what the run prints of them: a printed line, if
  // any, stands above the last card that quotes the marker.
  const int card = file.line_number();
  int printed = 0, before = 0;
  file.rewind();
  for (int found = 1; file.find_blank_free(marker) && file.line_number() < card; ++found)
    if (!rt::contains(file.line(), input_card)) printed = found;
  file.rewind();
  while (before < printed && file.find_blank_free(marker)) ++before;
  return printed > 0;
}

// Leaves the file before the first row of the geometry table: the last
// angstrom table, else the last bohr table. Between the angstrom heading and
// its rows stand the column heading ("ATOM   CHARGE  X  Y  Z") and a rule.
// An input card may quote either heading in a comment.
Table find_geometry_table(OutputFile& file) {
  if (find_last_printed_blank_free(file, angstrom_table)) {
    do file.next_line();
    while (rt::trim(first_word(file.line())) == "ATOM" || is_rule(file.line()));
    file.step_back();
    return Table::angstrom;
  }
  if (!find_last_printed_blank_free(file, bohr_table)) return Table::none;
  file.skip_lines(1);
  return Table::bohr;
}

struct TableRow {
  std::string label = std::string(line_length, ' ');
  double charge = 0.0;
  double x = 0.0, y = 0.0, z = 0.0;
};

// The rows carry no numbers of their own: each must be label, charge and
// x, y, z, and no row may repeat the one above it (two atoms at one
// place), not even after the last row read. A row that is not so
// means that the table is not where the layout expects it (another table,
// a cut file, a layout of another version) or is damaged: nothing read from
// it may be used.
class GeometryTable {
public:
  GeometryTable(OutputFile& file, Table table)
      : name_(file.name()),
        table_(file.table(std::string("the geometry table under \"") +
                          std::string(table == Table::angstrom ? angstrom_table : bohr_table) + "\"")) {}

  TableRow row(int atom) {
    TableRow row;
    table_.next("the row of atom ", atom);
    table_.require_words(5, "label, nuclear charge, x, y, z");
    row.label = rt::fit(table_.word(1), line_length);
    row.charge = table_.real(2, "the nuclear charge");
    row.x = table_.real(3, "x");
    row.y = table_.real(4, "y");
    row.z = table_.real(5, "z");
    table_.require_not_repeated("two atoms at one place");
    return row;
  }
  void end(int natom) { table_.require_no_row_again(0, natom); }
  const rt::LabelledTable& rows() const { return table_; }
  const std::string& file_name() const { return name_; }

private:
  std::string name_;
  rt::LabelledTable table_;
};

// The nuclear charge is the atomic number; a charge that is none (a ghost
// or model atom) leaves the label to name the element. An atom whose element
// neither tells would silently lose its mass rules and bonds.
int atomic_number(const GeometryTable& table, int atom, const TableRow& row) {
  const double z = std::nearbyint(row.charge);
  if (z == row.charge && z >= 1.0 && z <= max_atomic_number) return static_cast<int>(z);
  rt::Array<std::string, 1> symbol("symbol", 1);
  symbol(1) = rt::fit(rt::adjustl(row.label), symbol_length);
  rt::Array<int, 1> number("nat", 1);
  symbol_to_nat(1, symbol, number);
  if (number(1) >= 1) return number(1);
  rt::write_list(rt::stdout_unit, "Error! Atom " + std::to_string(atom) + " of " + table.file_name() + " (line " +
                                      std::to_string(table.rows().line_number()) + "), labelled " + std::string(rt::trim(row.label)) + " with nuclear charge " +
                                      std::string(table.rows().word(2)) + ", is no element.");
  rt::write_list(rt::stdout_unit, "Its masses, isotopes and bonds cannot be known. Stop!");
  rt::error_exit(rt::exit_data_error);
}

// The atomic numbers are the nuclear charges of the table the geometry is
// read from.
void nat(OutputFile& file, int natom, rt::View<int, 1> nat, int& info) {
  const Table found = find_geometry_table(file);
  if (found == Table::none) file.require(false, bohr_table);
  GeometryTable table(file, found);
  for (int i = 1; i <= natom; ++i) nat(i) = atomic_number(table, i, table.row(i));
  table.end(natom);
  info = 0;
}

void coord(OutputFile& file, int natom, rt::View<double, 2> x, int& info) {
  const Table table = find_geometry_table(file);
  if (table == Table::none) return;
  GeometryTable rows(file, table);
  for (int i = 1; i <= natom; ++i) {
    const TableRow row = rows.row(i);
    x(1, i) = row.x;
    x(2, i) = row.y;
    x(3, i) = row.z;
  }
  rows.end(natom);
  if (table == Table::angstrom) angstrom_to_bohr(x);
  info = 0;
}

// Each row: the atom's number, its label and its mass.
void mass(OutputFile& file, int natom, rt::View<double, 1> mass, int& info) {
  if (!find_printed(file, weights)) return;
  find_weight_rows(file);
  rt::LabelledTable table = file.table("the table under \"" + std::string(weights) + "\"");
  for (int i = 1; i <= natom; ++i) {
    table.next("the row of atom ", i);
    table.require_words(3, "the atom's number, its label and its mass");
    table.require_label(1, i, "atom");
    mass(i) = table.real(3, "the mass");
  }
  info = 0;
}

// Each block: a line of the block's atom numbers, the atoms' labels and
// the axis labels, then the rows from the block's first column on, each
// under its labels in the first 20 columns (the atom's number and label on
// its x row, then the axis: "  1   N            X", "Y", "Z"), the values
// in fields of nine. Some versions print only the lower triangle in a
// block's first rows (row i then ends after column i), others the whole
// rows: the fields of each row up to the diagonal are read, and must stand
// in it; those above the diagonal are replaced from the triangle. A block
// is printed one way throughout, as its first row shows (one field, or one
// per column): a row of another count of fields lost some (or gained), and
// read by its place would put its values in other columns. Every row must
// be the one its labels say, and every value a number.
constexpr std::size_t label_columns = 20;
constexpr std::size_t field_width = 9;
constexpr std::string_view axes[] = {"X", "Y", "Z"};
constexpr std::string_view axis_names[] = {", X", ", Y", ", Z"};

void require_block_atoms(OutputFile& file, int ib, int ie) {
  rt::LabelledTable header = file.table("the force constant matrix");
  header.take_last_line("the line of atom numbers over the columns " + std::to_string(ib) + " to " +
                        std::to_string(ie));
  const int first = (ib - 1) / 3 + 1, last = (ie - 1) / 3 + 1;
  header.require_words(last - first + 1, "the numbers of the block's atoms");
  for (int a = first; a <= last; ++a) header.require_label(a - first + 1, a, "atom");
}

// The fields a row holds after its labels, as its columns show.
std::size_t fields_of(std::string_view row) {
  std::size_t end = row.size();
  while (end > label_columns && (row[end - 1] == ' ' || row[end - 1] == '\r')) --end;
  return end <= label_columns ? 0 : (end - label_columns + field_width - 1) / field_width;
}

// Row i of the block of columns ib to ie holds the fields of its layout:
// whole rows, or the lower triangle in the block's first rows.
void require_fields_of_layout(const rt::LabelledTable& rows, std::string_view row, int i, int ib, int ie,
                              bool& whole_rows) {
  const std::size_t held = fields_of(row);
  const auto width = static_cast<std::size_t>(ie - ib + 1);
  const auto triangle = static_cast<std::size_t>(std::min(i, ie) - ib + 1);
  if (i == ib) whole_rows = held == width;
  const std::size_t expected = whole_rows ? width : triangle;
  if (held == expected) return;
  const std::string block = "the block of columns " + std::to_string(ib) + " to " + std::to_string(ie);
  rows.refuse(rows.row_name() + " of " + rows.table() + " holds " + std::to_string(held) + " fields of " +
              std::to_string(field_width) + " columns where " +
              (i == ib ? block + " prints 1 (its lower triangle) or " + std::to_string(width) + " (whole rows)"
                       : block + " prints " + std::to_string(expected) + " (" +
                             (whole_rows ? "whole rows" : "its lower triangle") + ", as its first row shows)") +
              ": a value is lost or the row is damaged, and its values would stand in other columns");
}

void fc(OutputFile& file, int n3, const rt::View<double, 1>& /*sqtmass*/, rt::View<double, 2> fc, int& info) {
  if (!find_printed(file, force_constants)) stop_without_hessian(file, force_constants);
  const rt::ReadFormat six_columns("(20x, 6f9.6)");
  const rt::ReadFormat three_columns("(20x, 3f9.6)");
  rt::LabelledTable rows = file.table("the force constant matrix");
  for (int ib = 1; ib <= n3; ib += columns_per_block) {
    const int ie = std::min(ib + columns_per_block - 1, n3);
    file.require(file.find_digits_line(), "atom numbers over the columns " + std::to_string(ib) + " to " +
                                              std::to_string(ie) + " of the force constant matrix");
    require_block_atoms(file, ib, ie);
    file.skip_lines(2);
    bool whole_rows = false;
    for (int i = ib; i <= n3; ++i) {
      const int atom = (i - 1) / 3 + 1, axis = (i - 1) % 3;
      rows.next_in_columns("the row of atom ", atom, axis_names[axis], 1, label_columns);
      rows.require_coordinate_labels(atom, axis, axes);
      const int count = std::min(i, ie) - ib + 1;
      // The row as its columns show: as the file holds it, but for a tab.
      const bool tab = rows.line_holds_tab();
      const std::string in_columns = tab ? file.line_in_columns() : std::string();
      const std::string_view row = tab ? std::string_view(in_columns) : rows.line();
      double values[columns_per_block];
      if (!tab && rt::plain_fields(row, label_columns, field_width, static_cast<std::size_t>(count), values))
        for (int j = ib; j < ib + count; ++j) fc(i, j) = values[j - ib];
      else
        file.read_fields_of_line(tab ? in_columns : file.line_in_columns(), 0, rows,
                                 ie - ib == columns_per_block - 1 ? six_columns : three_columns,
                                 fc.block(i, ib, 1, count));
      for (int j = ib; j < ib + count; ++j)
        usable_force_constant(rows, fc(i, j), "column ", j);
      require_fields_of_layout(rows, row, i, ib, ie, whole_rows);
    }
    rows.require_blank("the blank line after the block of columns " + std::to_string(ib) + " to " + std::to_string(ie));
  }
  fill_upper_from_lower(fc);
  info = 0;
}

}  // namespace

// "*  GAMESS VERSION = 30 SEP 2018 (R3)  *": the version is what stands
// between the "=" and the closing "*" of the banner box.
bool detect(OutputFile& file, const Detection& result) {
  if (!file.find(banner)) return false;
  const std::string rest = rt::adjustl(after_equals(file.line()));
  const std::size_t star = rest.find('*');
  if (star == std::string::npos) return result.settle("GAMESS_US", "", 0);
  return result.settle("GAMESS_US", rt::trim(std::string_view(rest).substr(0, star)), 0);
}

const FormatReaders readers{.type = "GAMESS_US",
                            .natom = natom,
                            .nat = nat,
                            .coord = coord,
                            .mass = mass,
                            .fc = fc,
                            .masses_from = "the table under \"ATOMIC WEIGHTS\" of the normal coordinate analysis, "
                                           "which GAMESS prints after the Hessian",
                            .geometry_from = "the last table under \"COORDINATES OF ALL ATOMS ARE (ANGS)\", else "
                                             "under \"ATOM ATOMIC COORDINATES (BOHR)\"",
                            .jobs = {.starts = job_starts,
                                     .frequency = hessians,
                                     .closing = run_ends,
                                     .once = printed_once,
                                     .frequency_signs = frequency_run,
                                     .part_end = analysis_ends,
                                     .input_echo = input_cards}};

}  // namespace lib::qm::gamess

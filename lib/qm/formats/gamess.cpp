// GAMESS (US) output.
#include <algorithm>
#include <cmath>
#include <string>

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

// Two atoms (six columns) to a block.
constexpr int columns_per_block = 6;

void natom(OutputFile& file, int& natom, int& info) {
  if (!file.find(atom_count)) return;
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

// Leaves the file before the first row of the geometry table: the last
// angstrom table, else the last bohr table. Between the angstrom heading and
// its rows stand the column heading ("ATOM   CHARGE  X  Y  Z") and a rule.
Table find_geometry_table(OutputFile& file) {
  if (file.find_last_blank_free(angstrom_table)) {
    do file.next_line();
    while (rt::trim(first_word(file.line())) == "ATOM" || is_rule(file.line()));
    file.step_back();
    return Table::angstrom;
  }
  if (!file.find_last_blank_free(bohr_table)) return Table::none;
  file.skip_lines(1);
  return Table::bohr;
}

struct TableRow {
  std::string label = std::string(line_length, ' ');
  double charge = 0.0;
  double x = 0.0, y = 0.0, z = 0.0;
};

// A row that is not label, charge and three numbers means that the table is
// not where the layout expects it (another table, a cut file, a layout of
// another version): nothing read from it may be used.
[[noreturn]] void refuse_row(const OutputFile& file, int atom, int natom, bool file_ended) {
  const std::string where = "Row " + std::to_string(atom) + " of GAMESS's coordinate table in " + file.name() +
                            " (line " + std::to_string(file.line_number()) + ")";
  if (file_ended) {
    rt::write_list(rt::stdout_unit, "Error! " + where + " is missing: the file ends there.");
  } else {
    rt::write_list(rt::stdout_unit, "Error! " + where + " is not label, nuclear charge, x, y, z:");
    rt::write_list(rt::stdout_unit, rt::trim(file.line()));
  }
  rt::write_list(rt::stdout_unit, "The geometry is the last table under \"" + std::string(angstrom_table) +
                                      "\", else the one under \"" + std::string(bohr_table) +
                                      "\", with a row for each of the " + std::to_string(natom) + " atoms. Stop!");
  rt::error_exit(rt::exit_data_error);
}

TableRow read_table_row(OutputFile& file, int atom, int natom) {
  if (!file.read_line()) refuse_row(file, atom, natom, true);
  TableRow row;
  rt::ListReader reader(file.line());
  rt::ListStatement words = reader.statement(false);
  words >> rt::chars(row.label, line_length) >> row.charge >> row.x >> row.y >> row.z;
  const int status = words.finish();
  // A row short of words that ends a file without a line end is cut there.
  if (status == rt::iostat_end) file.require_uncut_line(rt::past_line_end);
  if (status != rt::iostat_ok || number_of_words(file.line()) != 5) refuse_row(file, atom, natom, false);
  file.require_uncut_line();
  return row;
}

// The nuclear charge is the atomic number; a charge that is none (a ghost
// or model atom) leaves the label to name the element. An atom whose element
// neither tells would silently lose its mass rules and bonds.
int atomic_number(OutputFile& file, int atom, const TableRow& row) {
  const double z = std::nearbyint(row.charge);
  if (z == row.charge && z >= 1.0 && z <= max_atomic_number) return static_cast<int>(z);
  rt::Array<std::string, 1> symbol("symbol", 1);
  symbol(1) = rt::fit(rt::adjustl(row.label), symbol_length);
  rt::Array<int, 1> number("nat", 1);
  symbol_to_nat(1, symbol, number);
  if (number(1) >= 1) return number(1);
  rt::write_list(rt::stdout_unit, "Error! Atom " + std::to_string(atom) + " of " + file.name() + " (line " +
                                      std::to_string(file.line_number()) + "), labelled " +
                                      std::string(rt::trim(row.label)) + " with nuclear charge " +
                                      std::string(rt::trim(file.word_of_line(2))) + ", is no element.");
  rt::write_list(rt::stdout_unit, "Its masses, isotopes and bonds cannot be known. Stop!");
  rt::error_exit(rt::exit_data_error);
}

// The atomic numbers are the nuclear charges of the table the geometry is
// read from.
void nat(OutputFile& file, int natom, rt::View<int, 1> nat, int& info) {
  if (find_geometry_table(file) == Table::none) file.require(false, bohr_table);
  for (int i = 1; i <= natom; ++i) nat(i) = atomic_number(file, i, read_table_row(file, i, natom));
  info = 0;
}

void coord(OutputFile& file, int natom, rt::View<double, 2> x, int& info) {
  const Table table = find_geometry_table(file);
  if (table == Table::none) return;
  for (int i = 1; i <= natom; ++i) {
    const TableRow row = read_table_row(file, i, natom);
    x(1, i) = row.x;
    x(2, i) = row.y;
    x(3, i) = row.z;
  }
  if (table == Table::angstrom) angstrom_to_bohr(x);
  info = 0;
}

void mass(OutputFile& file, int natom, rt::View<double, 1> mass, int& info) {
  if (!file.find(weights)) return;
  find_weight_rows(file);
  read_real_rows(file, natom, 2, mass);
  info = 0;
}

// Each block: a line of atom numbers, the symbols and the axis labels, then
// the rows from the block's first column on, a 20-character label and fields
// of nine. Some versions print only the lower triangle in a block's first
// rows (row i then ends after column i), others the whole rows: the fields
// of each row up to the diagonal are read, and must stand in it; those
// above the diagonal are replaced from the triangle.
void fc(OutputFile& file, int n3, const rt::View<double, 1>& /*sqtmass*/, rt::View<double, 2> fc, int& info) {
  if (!file.find(force_constants)) stop_without_hessian(file, force_constants);
  const rt::ReadFormat six_columns("(20x, 6f9.6)");
  const rt::ReadFormat three_columns("(20x, 3f9.6)");
  for (int ib = 1; ib <= n3; ib += columns_per_block) {
    const int ie = std::min(ib + columns_per_block - 1, n3);
    file.require(file.find_digits_line(), "atom numbers over the columns " + std::to_string(ib) + " to " +
                                              std::to_string(ie) + " of the force constant matrix");
    file.skip_lines(2);
    for (int i = ib; i <= n3; ++i)
      file.read_fields(ie - ib == columns_per_block - 1 ? six_columns : three_columns,
                       fc.block(i, ib, 1, std::min(i, ie) - ib + 1));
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
                                             "under \"ATOM ATOMIC COORDINATES (BOHR)\""};

}  // namespace lib::qm::gamess

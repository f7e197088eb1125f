// GAMESS (US) output.
#include <algorithm>

#include "qm/force_constants.hpp"
#include "qm/format_readers.hpp"
#include "qm/rows.hpp"
#include "rt/text.hpp"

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
// blank line; it names the elements as well.
void find_weight_rows(OutputFile& file) { file.skip_lines(1); }

void nat(OutputFile& file, int natom, rt::View<int, 1> nat, int& info) {
  file.require(file.find(weights), weights);
  find_weight_rows(file);
  read_nat_from_symbol_rows(file, natom, 1, nat);
  info = 0;
}

// An optimisation prints its last geometry in angstrom; a single-point or
// Hessian run only the input table in bohr.
void coord(OutputFile& file, int natom, rt::View<double, 2> x, int& info) {
  if (file.find_last_blank_free(angstrom_table) && file.find_digits_line()) {
    file.step_back();
    read_xyz_rows(file, natom, 2, x);
    angstrom_to_bohr(x);
    info = 0;
    return;
  }
  if (!file.find_last_blank_free(bohr_table)) return;
  file.skip_lines(1);
  read_xyz_rows(file, natom, 2, x);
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
// of nine. Only the lower triangle is printed in a block's first rows; the
// fields those rows lack read as zero and are replaced from the triangle.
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
                       fc.block(i, ib, 1, ie - ib + 1));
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

const FormatReaders readers{
    .type = "GAMESS_US", .natom = natom, .nat = nat, .coord = coord, .mass = mass, .fc = fc};

}  // namespace lib::qm::gamess

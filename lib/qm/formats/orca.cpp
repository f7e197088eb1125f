// ORCA Hessian files (.hess). Their "$atoms" block holds the count, then one
// row per atom: symbol, mass, x, y, z in bohr.
#include <algorithm>

#include "qm/force_constants.hpp"
#include "qm/format_readers.hpp"
#include "qm/rows.hpp"

namespace lib::qm::orca {

namespace {

constexpr std::string_view marker = "$orca_hessian_file";
constexpr std::string_view atoms = "$atoms";
constexpr std::string_view hessian = "$hessian";

// The full matrix, five columns to a block under a line of column indices.
constexpr int columns_per_block = 5;

void natom(OutputFile& file, int& natom, int& info) {
  if (!file.find(atoms)) return;
  file.read_row(0, natom);
  info = 0;
}

void nat(OutputFile& file, int natom, rt::View<int, 1> nat, int& info) {
  file.require(file.find(atoms), atoms);
  file.skip_lines(1);
  read_nat_from_symbol_rows(file, natom, 0, nat);
  info = 0;
}

void coord(OutputFile& file, int natom, rt::View<double, 2> x, int& info) {
  if (!file.find(atoms)) return;
  file.skip_lines(1);
  read_xyz_rows(file, natom, 2, x);
  info = 0;
}

void mass(OutputFile& file, int natom, rt::View<double, 1> mass, int& info) {
  if (!file.find(atoms)) return;
  file.skip_lines(1);
  read_real_rows(file, natom, 1, mass);
  info = 0;
}

// "$hessian", the dimension, then the blocks. A numerical Hessian's two
// triangles need not agree exactly; their mean is taken.
void fc(OutputFile& file, int n3, const rt::View<double, 1>& /*sqtmass*/, rt::View<double, 2> fc, int& info) {
  if (!file.find(hessian)) stop_without_hessian(file, hessian);
  file.skip_lines(1);
  for (int ib = 1; ib <= n3; ib += columns_per_block) {
    const int ie = std::min(ib + columns_per_block - 1, n3);
    file.skip_lines(1);
    for (int i = 1; i <= n3; ++i) file.read_row(1, fc.block(i, ib, 1, ie - ib + 1));
  }
  for (int j = 2; j <= n3; ++j)
    for (int i = 1; i < j; ++i) {
      fc(i, j) = 0.5 * (fc(i, j) + fc(j, i));
      fc(j, i) = fc(i, j);
    }
  info = 0;
}

}  // namespace

bool detect(OutputFile& file, const Detection& result) {
  return file.find(marker) && result.settle("ORCA_HESSIAN", "0", 0);
}

const FormatReaders readers{
    .type = "ORCA_HESSIAN", .natom = natom, .nat = nat, .coord = coord, .mass = mass, .fc = fc};

}  // namespace lib::qm::orca

// ORCA Hessian files (.hess). Their "$atoms" block holds the count, then one
// row per atom: symbol, mass, x, y, z in bohr.
#include <string>

#include "qm/force_constants.hpp"
#include "qm/format_readers.hpp"
#include "qm/rows.hpp"
#include "rt/list_input.hpp"
#include "rt/list_output.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "text/text_utilities.hpp"

namespace lib::qm::orca {

namespace {

constexpr std::string_view marker = "$orca_hessian_file";
constexpr std::string_view atoms = "$atoms";
constexpr std::string_view hessian = "$hessian";

// The last column (from 1) of the block whose header line the buffer holds:
// its words must be the indices ib - 1, ib, ... counted from 0, at least one
// and none beyond the matrix. A header that is not such a list means the
// blocks are not where the layout expects them, and no value below it may be
// taken.
int block_end(const OutputFile& file, int ib, int n3) {
  const std::string& header = file.line();
  const int count = number_of_words(header);
  bool consecutive = count >= 1 && ib + count - 1 <= n3;
  rt::ListReader reader(header);
  rt::ListStatement indices = reader.statement(false);
  for (int k = 0; consecutive && k < count; ++k) {
    int index = -1;
    indices >> index;
    consecutive = indices.status() == rt::iostat_ok && index == ib - 1 + k;
  }
  if (consecutive) return ib + count - 1;
  rt::write_list(rt::stdout_unit, "Error! The line over a block of the $hessian of " + file.name() + " (line " +
                                      std::to_string(file.line_number()) + ") should list the column indices from " +
                                      std::to_string(ib - 1) + " on, at most up to " + std::to_string(n3 - 1) +
                                      " for " + std::to_string(n3 / 3) + " atoms:");
  rt::write_list(rt::stdout_unit, rt::trim(header));
  rt::write_list(rt::stdout_unit, "The file is damaged or its atom count does not fit its Hessian. Stop!");
  rt::error_exit(rt::exit_data_error);
}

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

// "$hessian", the dimension, then the blocks, each under a line of its
// column indices (from 0). ORCA 4 and later write five columns to a block,
// ORCA 3 six, so each block takes its width from its own header line. A
// numerical Hessian's two triangles need not agree exactly; their mean is
// taken.
void fc(OutputFile& file, int n3, const rt::View<double, 1>& /*sqtmass*/, rt::View<double, 2> fc, int& info) {
  if (!file.find(hessian)) stop_without_hessian(file, hessian);
  file.skip_lines(1);
  for (int ib = 1; ib <= n3;) {
    file.next_line();
    const int ie = block_end(file, ib, n3);
    for (int i = 1; i <= n3; ++i) file.read_row(1, fc.block(i, ib, 1, ie - ib + 1));
    ib = ie + 1;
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

const FormatReaders readers{.type = "ORCA_HESSIAN",
                            .natom = natom,
                            .nat = nat,
                            .coord = coord,
                            .mass = mass,
                            .fc = fc,
                            .masses_from = "the \"$atoms\" block",
                            .geometry_from = "the \"$atoms\" block"};

}  // namespace lib::qm::orca

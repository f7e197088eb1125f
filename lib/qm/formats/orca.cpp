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

// A Hessian file holds one calculation, one "$atoms" block, and ends with
// "$end"; files appended one after another are jobs apart, each from its
// marker line, and each is a frequency calculation.
constexpr std::string_view job_starts[] = {marker};
constexpr std::string_view hessians[] = {hessian};
constexpr std::string_view file_ends[] = {"$end"};
constexpr std::string_view atom_block[] = {atoms};

// The atom rows: symbol, mass, x, y, z (bohr), as many as the line over
// them counts, up to a blank line or the next group.
const AtomRows atom_rows{.table = "the \"$atoms\" block",
                         .words = 5,
                         .described = "symbol, mass, x, y, z",
                         .positions = true};

void natom(OutputFile& file, int& natom, int& info) {
  if (!file.find(atoms)) return;
  file.read_row(0, natom);
  info = 0;
}

void nat(OutputFile& file, int natom, rt::View<int, 1> nat, int& info) {
  file.require(file.find(atoms), atoms);
  file.skip_lines(1);
  read_nat_from_symbol_rows(file, natom, atom_rows, 1, nat);
  info = 0;
}

void coord(OutputFile& file, int natom, rt::View<double, 2> x, int& info) {
  if (!file.find(atoms)) return;
  file.skip_lines(1);
  read_xyz_rows(file, natom, atom_rows, 3, x);
  info = 0;
}

void mass(OutputFile& file, int natom, rt::View<double, 1> mass, int& info) {
  if (!file.find(atoms)) return;
  file.skip_lines(1);
  read_mass_rows(file, natom, atom_rows, 2, mass);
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
  // Each row begins with its index; both the row and the column indices
  // count from 0.
  read_full_blocks(file, n3, n3, {.first_index = 0}, "the Hessian under \"" + std::string(hessian) + "\"", fc);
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
                            .geometry_from = "the \"$atoms\" block",
                            .jobs = {.starts = job_starts, .frequency = hessians, .closing = file_ends,
                                     .once = atom_block,
                                     .frequency_signs = job_starts}};

}  // namespace lib::qm::orca

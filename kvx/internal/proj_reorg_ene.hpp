// Each state's reorganization energy spread over the redundant internal
// coordinates, in the file proj_reorg.dat.
#pragma once

#include "kvx/reading/input_data.hpp"
#include "kvx/output/output_files.hpp"
#include "kvx/states.hpp"
#include "rt/array.hpp"
#include "rt/format.hpp"

namespace kvx {

// Fixed unit of the file; its name is proj_reorg_file (output_files.hpp).
inline constexpr int proj_reorg_unit = 121;

// Nothing unless keys.proj_reorg. Otherwise, per state p, the force
// constants over the redundant coordinates (cm-1 per squared coordinate unit)
// built from the state's own vibrations 7..n3 (6..n3 when it is linear),
//   F_p(j, k) = sum_i gc_p(i, j) gc_p(i, k),
//   gc_p(i, j) = sqrt(219474.6307 |freq_p(i)|) / zptlen_p(i) sum_k cmr2_p(k, i) ga_p(k, j)
// (k over the state's nv non-redundant coordinates), and with dz = zd of
// state 1 each coordinate's diagonal part F_p(j, j) dz(j)^2 / 2 and
// non-diagonal part dz(j) sum_{k != j} F_p(j, k) dz(k) / 2. proj_reorg.dat
// lists the atoms, a legend of the coordinate types, the six column sums and
// their total (twice) and one row per coordinate, by descending total unless
// keys.order_int_for is 2 (then in the coordinates' own order). The file is
// written whole or not at all. Neither record changes.
void proj_reorg_ene(const rt::Array<file_class::states, 1>& this_, const input_data::InputData& keys);

// The records of proj_reorg.dat for a molecule of natom atoms: the atom
// list, the two heading lines, the sums and a coordinate's row. The four
// atoms of a definition stand in I4 columns while every atom number keeps a
// blank before it; from atom 1000 on each column is one wider than the
// numbers' digits (1007 and 1008 would read as 10071008), and the columns
// under "int-def" widen with them.
struct ProjReorgRecords {
  rt::Format atom_line, heading, sub_heading, sum_line, row;
};
ProjReorgRecords proj_reorg_records(int natom);

}  // namespace kvx

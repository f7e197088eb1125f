// The report's listing of a state's internal coordinates: the count of each
// kind, then one table per kind (stretches, linear bends, bends, proper
// torsions, improper torsions, torsions about linear bends), each row with
// the coordinate's number in the whole list and in its table, its value
// (angstrom or degrees), the labels of its atoms and its B-matrix row.
#pragma once

#include <string>

#include "kvx/states.hpp"
#include "rt/array.hpp"

namespace kvx {

// The listing of one state into unit fout; it names no state, the caller's
// order tells them apart. The counts are nb, na, nl (the linear-bend rows of
// the table, two per straight triple), nt, nit, nlt and nr; rows walk the
// list once per kind, in list order.
void print_int_coord(const file_class::states& this_, int fout);

// The shorter listing from explicit arrays (labels sym_num(1..n), coordinates
// 1..nr): no counts and no B rows, unnumbered table titles, values in F11.5,
// and every angle marked "Deg". With nr or n below 1 only the rule and the
// title line are written.
void write_bond(int fout, int n, const rt::Array<std::string, 1>& sym_num, int nr, const rt::Array<int, 2>& intdef,
                const rt::Array<int, 1>& iztype, const rt::Array<double, 1>& z);

}  // namespace kvx

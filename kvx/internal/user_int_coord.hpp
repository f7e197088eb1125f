// The user's corrections to the automatic internal coordinates: the entries
// of the input lists def_add_int_coord and def_del_int_coord, each naming two
// atoms (a bond), three (a bend) or four (a torsion).
#pragma once

#include "kvx/reading/input_data.hpp"
#include "rt/array.hpp"

namespace kvx {

// Edits the bond matrix bond (natom x natom, symmetric) with the two-atom
// entries: when if_add_int_coord is set, every added entry of type "b" bonds
// its two atoms; then, when if_del_int_coord is set, every deleted entry of
// type "b" unbonds them. A pair both added and deleted ends unbonded. The types are
// those the input check gave (def_add_int_type, def_del_int_type), which
// also checked the atom numbers.
void def_bond(const input_data::InputData& keys, rt::Array<bool, 2>& bond);

// Whether the user added (1) or deleted (-1) the atom tuple (i, j[, k[, l]])
// or neither (0): int_type "b" compares i, j with the first two atoms of an
// entry, "a" i, j, k with the first three, "d" all four, in the given order
// only. Added entries are searched first, each list from its first entry;
// the switches and the entries' own types are not consulted, so the first
// three atoms of a four-atom entry answer a three-atom query. Another
// int_type, met while visiting an entry, writes "int_type should be 'b', 'a'
// or 'd'!" and "STOP!" on standard output and ends the run with exit 1.
int def_int(const input_data::InputData& keys, char int_type, int i, int j, int k, int l);

}  // namespace kvx

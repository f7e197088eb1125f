// The user's corrections to the automatic internal coordinates: the entries
// of the input lists def_add_int_coord and def_del_int_coord, each naming two
// atoms (a bond), three (a bend) or four (a torsion).
#pragma once

#include "kvx/reading/input_data.hpp"
#include "kvx/states.hpp"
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

// The user's lists with every bend and torsion entry turned to the way the
// walk builds the coordinate, so that an entry means the same whichever end
// it names first: a bend (a1, a2, a3) runs from the end whose bond to the
// centre a2 exists in bond (of both, the lower number first, as the walk's
// bends do); a torsion (a1, a2, a3, a4) runs from the end whose bond to its
// neighbour exists (a1-a2, or a4-a3), of both with a2 < a3 (as the walk's
// proper torsions do). Other entries stay as written; so does an improper
// torsion (its atoms a3 and a4 are both bonded to a2, not to each other).
input_data::InputData oriented_user_entries(const input_data::InputData& keys, const rt::Array<bool, 2>& bond);

// Names on standard output and in the report (unit report) every entry of
// the user's add list that the state's set of internal coordinates does not
// hold, with the reason: the switch if_add_int_coord off for a bond, the
// same coordinate deleted, atoms not bonded, a linear bend at a centre of
// more than two bonds (with the bond to delete to make it one), or an angle
// the walk leaves out at the two states' geometries. Nothing is printed
// when every entry is applied.
void report_unapplied_user_int_coords(const input_data::InputData& keys, const file_class::states& st, int report);

}  // namespace kvx

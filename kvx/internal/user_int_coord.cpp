#include "kvx/internal/user_int_coord.hpp"

#include "rt/list_output.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace kvx {

namespace {

bool is_bond_entry(const rt::Array<std::string, 1>& type, int e) { return rt::trim(type(e)) == "b"; }

void set_bonds(const rt::Array<int, 2>& def, const rt::Array<std::string, 1>& type, int count, bool bonded,
               rt::Array<bool, 2>& bond) {
  for (int e = 1; e <= count; ++e) {
    if (!is_bond_entry(type, e)) continue;
    const int a1 = def(1, e);
    const int a2 = def(2, e);
    bond(a1, a2) = bonded;
    bond(a2, a1) = bond(a1, a2);
  }
}

// How many leading atoms of an entry a query of this type compares.
int compared_atoms(char int_type) {
  switch (int_type) {
    case 'b': return 2;
    case 'a': return 3;
    case 'd': return 4;
    default: break;
  }
  // No generator asks with another type: this is a fault of the caller.
  rt::write_list(rt::stdout_unit, "int_type should be 'b', 'a' or 'd'!");
  rt::write_list(rt::stdout_unit, "STOP!");
  rt::error_exit(rt::exit_data_error);
}

bool finds_entry(const rt::Array<int, 2>& def, int count, char int_type, const int (&atoms)[4]) {
  for (int e = 1; e <= count; ++e) {
    const int n = compared_atoms(int_type);
    bool same = true;
    for (int p = 1; p <= n && same; ++p) same = def(p, e) == atoms[p - 1];
    if (same) return true;
  }
  return false;
}

}  // namespace

void def_bond(const input_data::InputData& keys, rt::Array<bool, 2>& bond) {
  // Additions first, so that a deletion of the same pair wins.
  if (keys.if_add_int_coord)
    set_bonds(keys.def_add_int_coord, keys.def_add_int_type, keys.n_add_int_coord, true, bond);
  if (keys.if_del_int_coord)
    set_bonds(keys.def_del_int_coord, keys.def_del_int_type, keys.n_del_int_coord, false, bond);
}

int def_int(const input_data::InputData& keys, char int_type, int i, int j, int k, int l) {
  const int atoms[4] = {i, j, k, l};
  if (finds_entry(keys.def_add_int_coord, keys.n_add_int_coord, int_type, atoms)) return 1;
  if (finds_entry(keys.def_del_int_coord, keys.n_del_int_coord, int_type, atoms)) return -1;
  return 0;
}

}  // namespace kvx

/*
 * Turns a state's geometry into its bond table and per-atom bond counts.
 */
#include "kvx/internal/bond_info.hpp"

#include "geometry/bonds.hpp"
#include "geometry/constants.hpp"
#include "kvx/internal/user_int_coord.hpp"
#include "rt/array.hpp"

namespace file_class {

void get_bond_info(states& this_, const input_data::InputData& keys) {
  // The distance rules and covalent radii are in angstrom.
  rt::Array<double, 2> xa("xa", 3, this_.natom);
  for (int i = 1; i <= this_.natom; ++i)
    for (int k = 1; k <= 3; ++k) xa(k, i) = this_.x(k, i) * constants::bohr_to_angstrom;
  lib::get_bond(this_.natom, xa, this_.nat, this_.bond);
  kvx::def_bond(keys, this_.bond);
  // Counted after the user's edits, so an atom whose only bond was deleted gets 0 and
  // get_int_coord stops the run.
  lib::get_bond_num(this_.natom, this_.bond, this_.bond_num);
}

}  // namespace file_class

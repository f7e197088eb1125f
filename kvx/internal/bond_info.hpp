// The bonds of a state, on which its internal coordinates are built.
#pragma once

#include "kvx/reading/input_data.hpp"
#include "kvx/states.hpp"

namespace file_class {

// bond: the bonds that the distance rules of get_bond find in the state's
// current geometry x (taken in angstrom, x * 0.529177249), then edited with
// the user's added and deleted bonds (kvx::def_bond, deletions last);
// bond_num: the number of bonds of each atom, the user's edits included.
void get_bond_info(states& this_, const input_data::InputData& keys);

}  // namespace file_class

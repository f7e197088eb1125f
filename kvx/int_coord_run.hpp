// The internal-coordinate steps of a run (key set_cart false), as the main
// program calls them.
#pragma once

#include "kvx/input_data.hpp"
#include "kvx/parameters.hpp"

namespace kvx {

// Run step 8, after the bonds: each state's internal coordinates (state 1,
// then state 2), their arrays, their listing in the report, the
// non-redundant coordinates from the G matrix (its block in the report) and
// the optional projection of fc (key proj_f0).
void set_up_int_coords(const input_data::InputData& keys, parameters::Run& run);

// Run step 10, after the Cartesian result files: the internal-coordinate
// analysis of the two states (check_int_coord), the result files kvx.dint
// and, with dushin_int, kvx.diso and kvx.disc, then the release of the
// G-matrix arrays. A run that check_int_coord ends writes none of them.
void int_coord_results(const input_data::InputData& keys, parameters::Run& run);

}  // namespace kvx

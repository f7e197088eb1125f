// The internal-coordinate steps of a run (key set_cart false), as the main
// program calls them.
#pragma once

#include "kvx/input_data.hpp"
#include "kvx/parameters.hpp"

namespace kvx {

// Run step 8, after the bonds: each state's internal coordinates (state 1,
// then state 2), their arrays, their listing in the report.
void set_up_int_coords(const input_data::InputData& keys, parameters::Run& run);

}  // namespace kvx

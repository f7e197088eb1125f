// The internal-coordinate steps of a run (key set_cart false), as the main
// program calls them.
#pragma once

#include "kvx/reading/input_data.hpp"
#include "kvx/parameters.hpp"

namespace kvx {

// Run step 8, after the bonds: each state's internal coordinates (state 1,
// then state 2; one set for both, its rows chosen from both geometries),
// their arrays, their listing in the report, the
// non-redundant coordinates from the G matrix (its block in the report) and
// the optional projection of fc (key proj_f0).
void set_up_int_coords(const input_data::InputData& keys, parameters::Run& run);

// A state turned into another frame after its internal coordinates were
// formed (state 1 by the Eckart step with eckart_rot 1): the same
// coordinates are formed again from its turned geometry, with their
// non-redundant transforms and the projection of fc (proj_f0), so that the B
// rows and bm live in the frame of its geometry and modes, as when the turn
// comes before the set-up. A torsion changes sign when the turn is a
// reflection. Nothing is written into the report again. Nothing happens when
// the state has no internal coordinates yet or set_cart is true. With a
// partner (the other state of the pair) the rows are chosen from both
// geometries, as set_up_int_coords chose them; the turn changes no angle, so
// the set keeps its rows.
void reform_int_coords(file_class::states& st, const input_data::InputData& keys,
                       const file_class::states* partner = nullptr);

// Run step 10, after the Cartesian result files, in two parts: the release
// of the Cartesian arrays that none of what follows reads
// (file_class::release_cartesian_work) and the internal-coordinate analysis
// of the two states (check_int_coord), after which ga_factor and cmr2, which
// no result file reads, go too; then the result files kvx.dint and, with
// dushin_int, kvx.diso and kvx.disc, and the release of the G-matrix
// arrays. A run that check_int_coord ends writes none of them.
void int_coord_analysis(const input_data::InputData& keys, parameters::Run& run);
void int_coord_files(const input_data::InputData& keys, parameters::Run& run);

}  // namespace kvx

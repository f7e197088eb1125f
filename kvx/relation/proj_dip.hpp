// The transition-dipole derivatives along the normal modes, and the dipole
// file kvx.cart.dip written from them.
#pragma once

#include <string_view>

#include "kvx/reading/input_data.hpp"
#include "kvx/parameters.hpp"
#include "kvx/states.hpp"

namespace kvx {

// In this_: tdipd_xq(c,k,a) = tdipd_x(c,k,a) / sqrt(massau(a)), and
// tdipd_q(c,m) = sum over a, k of tdipd_xq(c,k,a) cm(3(a-1)+k, m) for every
// mode m = 1..n3 of this1 (all 3N, in that state's own mode numbering) and
// each dipole component c. The run passes the same state twice; this1 is
// only read.
void proj_dip(file_class::states& this_, const file_class::states& this1);

// The dipole step of the Cartesian results (keys.do_tdipd set): with q =
// keys.proj_tdipd, proj_dip(state q, state q), then write_tdipd(state q,
// stem), which writes the stem followed by ".dip".
void write_dipole_file(const input_data::InputData& keys, parameters::Run& run, std::string_view stem);

}  // namespace kvx

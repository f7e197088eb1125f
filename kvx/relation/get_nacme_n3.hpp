// The non-adiabatic couplings over all 3N normal modes, and the coupling
// file kvx.cart.nac written from them.
#pragma once

#include <string_view>

#include "kvx/states.hpp"
#include "rt/array.hpp"

namespace kvx {

// For each state whose coupling data belong to its geometry (ifnac), state 1
// first: nacme_xq(k,a) = nacme_x(k,a) / sqtmass(3(a-1)+k), nacme_xq_n3 the
// same flattened atom by atom, and nacme_q(m) its projection on every column
// m of the state's mass-weighted modes cm (own mode numbering).
//
// The coupling file, fname (trailing blanks removed) followed by ".nac" and
// cut at 200 characters, is written once, through write_nacme with
// start_mode 1 (all 3N rows), from the state numbered proj_nacme, the state
// whose coupling section the report shows, when that state holds ifnac: row i
// takes the frequency, label and coupling of the state's mode order(i,1), and
// the energy is the state's e_vert. When both states hold couplings, the file
// is the chosen state's, not the one treated last. Without a state with
// ifnac nothing is computed and no file is written.
void get_nacme_n3(rt::Array<file_class::states, 1>& state, std::string_view fname, int proj_nacme);

}  // namespace kvx

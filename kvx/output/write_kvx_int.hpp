// An older form of the result writer. No step of a run calls it.
#pragma once

#include <string_view>

#include "kvx/reading/input_data.hpp"
#include "kvx/states.hpp"
#include "rt/array.hpp"

namespace kvx {

// Writes fname.dat and fname.abs (fname without its trailing blanks), with
// keys.if_rrs also fname.rrs1 and fname.rrs2, from the pair this_ (state 1,
// state 2; sizes of state 1), in the older layout (kvx/output/result_family.hpp):
// always the internal-coordinate set d_c, d0_c, hr_c, lam_c, lamt_c (also in
// the side files); the matrix pair s, or with keys.dushin_int s_o
// (keys.dint_type 1) or s_c (dint_type 2); sheet 2 in pairing order takes
// the index pair of sheet 1, S2(j2(j), j1(i)); the orthogonality test with
// keys.eps_test_orth. wtype is accepted and changes nothing. No ".bin" and
// no energy block. Rows the spectrum program could not read back stop the
// run before any file is written, as for the result file; so does a
// dint_type other than 1 or 2 with dushin_int set (a message on standard
// output, exit 1). The files are committed as one unit.
void write_kvx_int(const rt::Array<file_class::states, 1>& this_, std::string_view fname, std::string_view wtype,
                   const input_data::InputData& keys);

}  // namespace kvx

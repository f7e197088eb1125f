// The result writer of the mode-block and Duschinsky-block reduction, and a
// small matrix routine that goes with it. No step of a run calls either.
#pragma once

#include <string_view>

#include "kvx/reading/input_data.hpp"
#include "kvx/relation/newdushin.hpp"
#include "math/array_ref.hpp"

namespace kvx {

// Writes the family of the block basis in nd (modify_n3 rows, filled by the
// block reduction) in the block layout (kvx/output/result_family.hpp): the stem is
// fname without trailing blanks, then "_norm" when keys.dush_block_diag is
// "normal mode", "_diag" when it is "set diag" (trailing blanks ignored,
// case kept) and nothing for any other value, under which the reduction
// applied no block. Files: ".dat", ".mth" (the signed matrices), ".abs"
// and with keys.if_rrs ".rrs1" and ".rrs2". Every number is written as nd
// holds it (cm-1, atomic units); natom goes to the basic information. Each
// blank label of nd.new_symm becomes "A" first, in nd too. The
// orthogonality test is over the rows of S(g,e) with the tolerance 0.01
// (single precision); "Delta DUSH" reads 0.00 without a row from 7 on. Rows
// the spectrum program could not read back stop the run (exit 1) before any
// file is written; the files are committed as one unit.
void write_kvx_block(newdushin::Data& nd, std::string_view fname, const input_data::InputData& keys, int natom);

// fc = C diag(eigval) C^T for the n x n matrix c of eigenvector columns:
// the lower triangle summed over k in rising order and mirrored, so the
// result is exactly symmetric.
void construct_fc(int n, lib::ArrayRef<double, 2> fc, lib::ConstArrayRef<double, 2> c,
                  lib::ConstArrayRef<double, 1> eigval);

}  // namespace kvx

// The mode-block and Duschinsky-block reduction: from the two states' paired
// modes it keeps a chosen subset of the pair rows (mode selection), removes
// the Duschinsky mixing of chosen rows (Duschinsky blocks), and derives the
// Duschinsky matrices, displacements, Huang-Rhys factors and reorganization
// energies of the kept rows. No step of a run calls it: its input keys are
// read and checked and have no further effect. The results live in
// newdushin::Data, which the block result writer reads.
//
// Rows: the pair table has n3 rows (n3 = 3 x the atom count); row i pairs one
// mode of state 1 with one mode of state 2. Rows 1 to 6 are taken as
// translations and rotations. Mode and Duschinsky ranges are ranges of rows,
// both ends included.
//
// A caller keeps this order:
//   newdushin::allocate_modify_ord, get_modify_ord,
//   newdushin::allocatenewdushindata, get_n_block and get_blocks_order,
//   get_new_dush_n3, get_new_dush (then get_new_dush_int for a second
//   displacement set), and after use newdushin::deallocatenewdushindata and
//   newdushin::deallocate_modify_ord.
#pragma once

#include <string>

#include "kvx/reading/input_data.hpp"
#include "kvx/relation/newdushin.hpp"
#include "math/array_ref.hpp"

namespace kvx {

// ---------------------------------------------------------------------------
// Kept-mode list and Duschinsky block table (mode_blocks.cpp).

// The kept-mode list: nd.modify_n3 rows, their numbers ascending in
// nd.modify_ord(1..modify_n3) (modify_ord must hold n3 entries).
// if_mode_block false: every row 1..n3, whatever modify_mode says.
// Otherwise every entry of modify_ord is first set to 0; row i is listed when
// one of the ranges mode_block(:, 1..n_mode_block) holds it, and kept when
// modify_mode (trailing blanks ignored, case kept) is "open" and i is listed,
// "close" and i is not, or anything else ("none").
void get_modify_ord(newdushin::Data& nd, const input_data::InputData& keys, int n3);

// The Duschinsky block table input_data::m_dush_block / mdus_block, built
// from dush_block(:, 1..n_dush_block) by one walk that both routines make:
//   if_dush_block false: the count is 1 and the table is left as it is;
//   modify_dush "close": the given ranges are the blocks (all 1500 columns
//     copied, count n_dush_block);
//   "open": the gaps the given ranges leave in 1..n3 are the blocks, in the
//     order found (before the first range, between two ranges more than one
//     row apart, after the last range); later columns keep what they held;
//   anything else ("none"): count and table unchanged.
// The ranges are not sorted, merged or checked. More gaps than the table's
// 1500 columns stop the run with a message (exit 1) before anything is
// written.
void get_n_block(const input_data::InputData& keys, int n3);
void get_blocks_order(const input_data::InputData& keys, int n3);

// ---------------------------------------------------------------------------
// Full-size pair data (get_new_kvx_n3.cpp).

// Fills the n3-sized members of nd for the n3 rows of the pair table. Row i
// pairs mode g = order(i, 1, 1) of state 1 with mode e = order(i, 2, 1) of
// state 2 (the entries with third index 2 are not read). cg and ce (n3 x n3)
// hold the states' modes as columns; symm1, symm2 (m3, three-character
// labels), freq (m3 x 2, cm-1) and out_d (m3 x 2) give each mode's label,
// frequency and displacement, column 1 state 1, column 2 state 2. Reals are
// single precision, as the callers hold them; stored widened, unconverted.
//
// new_dush_n3 holds S1 = C1^T C2 (plane 1) and S2 = C2^T C1 (plane 2), with
// column i of C1 / C2 the state-1 / state-2 mode of row i; each product is
// formed in single precision and summed in double precision. The blocks of
// the block table apply as keys.dush_block_diag (trailing blanks ignored)
// says:
//   "normal mode": before the products, the state-2 mode of every row in a
//     block is replaced by its state-1 mode;
//   "set diag": afterwards, row and column of every block row become the
//     unit vector in both planes;
//   anything else: no block.
// new_sge_n3 is the diagonal of S1; new_m_n3 is 0 for rows 1 to 6, i - 6
// after; labels are the three characters of the label and one blank.
//
// Stops with a message (exit 1) before anything is written when n3 is below
// 6 (the six external rows do not exist) and, under "set diag", when a
// non-empty block range reaches outside rows 1 to n3 (it would name rows the
// matrices do not have). The never-set range 0 to 0, over which get_n_block
// leaves a count of 1 without Duschinsky blocks, names no row under either
// way: no block. A mode number outside cg, ce or the m3 entries is an index
// error (exit 2).
void get_new_dush_n3(newdushin::Data& nd, const input_data::InputData& keys, int n3, int m3,
                     lib::ConstArrayRef<float, 2> cg, lib::ConstArrayRef<float, 2> ce,
                     lib::ConstArrayRef<int, 3> order, lib::ConstArrayRef<std::string, 1> symm1,
                     lib::ConstArrayRef<std::string, 1> symm2, lib::ConstArrayRef<float, 2> freq,
                     lib::ConstArrayRef<float, 2> out_d);

// ---------------------------------------------------------------------------
// Reduction to the kept rows (get_new_kvx.cpp, get_new_kvx_int.cpp).
// Reduced row i stands for full row modify_ord(i); per state k:
//   new_freq_au = new_freq / 219474.6307 (cm-1 to hartree),
//   new_delta = new_d sqrt(|new_freq_au|), new_hr = new_delta^2 / 2,
//   new_lam = new_hr new_freq (cm-1, signed like the frequency);
//   new_lamt(k) = sum of new_lam over reduced rows i > 6,
//   new_e00(k) = half the sum of new_freq over reduced rows i > 6,
//   new_e00(3) = new_e00(2) - new_e00(1).
// The test i > 6 is on the reduced row number: the first six kept rows count
// as translations and rotations, and get new_m = 0, whatever modes they hold.
// new_dush is S1 and S2 on the kept rows and columns. A kept-mode list of 1
// to 5 rows has no place for those six rows and stops the run with a message
// (exit 1).

// Reduces the full-size data of get_new_dush_n3 to the kept rows.
void get_new_dush(newdushin::Data& nd);

// Replaces the displacements of the full-size data by out_d (m3 x 2, single
// precision; row i takes out_d(new_g_n3(i), 1) and out_d(new_e_n3(i), 2)) and
// derives the reduced displacements, Huang-Rhys factors, reorganization
// energies and totals again; the reduced frequencies, labels and row numbers
// stay as get_new_dush left them.
void get_new_dush_int(newdushin::Data& nd, int n3, int m3, lib::ConstArrayRef<float, 2> out_d);

// The part the two share: new_d from the full-size displacements and what
// follows from it, the totals, new_dush and new_m(1..6) = 0.
void reduce_block_displacements(newdushin::Data& nd);

}  // namespace kvx

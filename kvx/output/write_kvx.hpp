// The result-file family of one coordinate treatment: the result file
// (stem ".dat"), which the spectrum program corvane reads through its key
// dsfile, and its companions ".abs" (always), ".bin" (if_output_bin) and
// ".rrs1"/".rrs2" (if_rrs), which are outputs for the user alone.
//
// The result file is a hand-off between programs, so its layout is fixed to
// the byte: corvane finds "BEGIN_BASIC_INFO" and the atom count on the next
// line, then the line with "BEGIN_OUTPUT_1" in columns 3-16, skips the
// three heading lines and the rows of the rigid motions (m = 0: six, or five
// for a molecule linear in both states) and splits each of the 3N - 6 (or
// 3N - 5) vibrations' rows on blanks. A row therefore
// reads back only when every field keeps a blank before it: integer fields
// are widened for large molecules (result_field_widths), and a row whose
// real or label would not fit its column stops the run before a file is
// written.
#pragma once

#include <string_view>

#include "kvx/reading/input_data.hpp"
#include "kvx/states.hpp"
#include "rt/array.hpp"
#include "rt/workspace.hpp"

namespace kvx {

// Widths of the integer fields of the result file for a molecule of natom
// atoms, n3 modes and rigid rigid motions: the standard widths (row number n and vibration
// number m I4, mode numbers g and e I5, the header's counts I4, the MODE
// number of a Duschinsky row I6, the index pair of the orthogonality test
// 2I6) while every value fits with a blank before it (the first field of a
// record needs none), wider where it would not. Below 336 atoms every field
// has its standard width.
struct ResultFieldWidths {
  int n = 4, m = 4, ge = 5;
  int atoms = 4, modes = 4;
  int mode_header = 6, orth = 6;
};
ResultFieldWidths result_field_widths(int natom, int n3, int rigid = 6);

// Writes fname.dat and fname.abs (fname without its trailing blanks), with
// keys.if_output_bin also fname.bin and with keys.if_rrs also fname.rrs1 and
// fname.rrs2, from the pair this_ (state 1, state 2; sizes of state 1):
//   wtype "cart": displacements d, d0, hr, lam, lamt and the matrices s;
//   "dint": the internal-coordinate set d_c, d0_c, hr_c, lam_c, lamt_c with s;
//   "diso": the internal-coordinate set with s_o; "disc": with s_c.
// Frequencies, labels, pairing (order(:, 1) of each state), zero-point
// energies (freqt) and the energy block (keys.if_cal_reorg: qe, qe_reorg,
// tdpl, tdplr) are the same for every kind. The records are listed in
// write_kvx.cpp, one format per record kind.
//
// The rows of the pair's rigid motions (file_class::rigid_modes: modes 1 to
// 6, or 1 to 5 when both states are linear) carry the vibration number
// m = 0, the vibrations after them m = 1, 2, ...; the deviation "Delta
// DUSH" and the ".rrs2" file take the vibrations' rows.
//
// Before any file is opened every row that the spectrum program reads (the
// vibrations; it skips the rigid rows) is checked: a field that would
// not fit its column, or that would fill it and so run into the field before
// it (m from 1000 on, a frequency of 10000 cm-1 or more or of -1000 cm-1 or
// less, a large lam, an S(g,e) that would join e, ...), or a species label
// that is not one word, prints on standard output the file, the row, both
// mode numbers and the field, and ends the run with exit status 1; no file
// of the family is written then. The family is written as one unit: each file under a
// temporary name, and only when every one is complete are they all renamed
// into place, so a failed run leaves the whole earlier family. Without a vibration there is nothing to compare and the
// "Delta DUSH" of the Duschinsky blocks reads 0.00. Another wtype is a
// run-time error (exit 2).
void write_kvx(const rt::Array<file_class::states, 1>& this_, std::string_view fname, std::string_view wtype,
               const input_data::InputData& keys);
// The same, its n3 x n3 work matrices borrowed from the run's workspace.
void write_kvx(const rt::Array<file_class::states, 1>& this_, std::string_view fname, std::string_view wtype,
               const input_data::InputData& keys, rt::Workspace& work);

}  // namespace kvx

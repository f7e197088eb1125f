// The closing lines of a run on the console: which of the two result files
// the spectrum program should read, where the choice matters.
//
// kvx.cart.dat and kvx.dint.dat hold the same modes with displacements
// from Cartesian and from internal coordinates. Where both states keep their
// shape the two agree (the example's totals within 2 %). A state that moves
// along a large-amplitude coordinate, a torsion, an inversion or a large
// bend, is described by Cartesian displacements as a straight line that
// smears the turn into stretches and bends, and its Cartesian reorganization
// energy comes out too large (acetaldehyde's T1: 22,515 against 10,172
// cm-1); the spectrum then moves by the difference.
#pragma once

#include "kvx/reading/input_data.hpp"
#include "kvx/states.hpp"
#include "rt/array.hpp"

namespace kvx {

// Where a result file's total reorganization energy of a state differs from
// the other file's by more than this share of the larger, and by more than
// the default width of corvane's bands (a shift below it does not show), the
// choice of the file moves the spectrum.
inline constexpr double result_files_differ = 0.10;
inline constexpr double least_shift_cm = 50.0;

// Which file the closing lines name.
enum class ResultChoice { either, internal, cartesian };

// The choice for the totals of the two files (cm-1, state 1 then 2) and,
// when given, the four-point reorganization energies: either where both
// states' totals agree within result_files_differ or least_shift_cm (or a
// total is not above 0: a state with an imaginary mode, which kvx names and
// corvane refuses);
// else the internal-coordinate file, or, with four-point energies, the
// file whose two totals lie nearer them.
ResultChoice choose_result_file(const double cart[2], const double dint[2], const double* four_point = nullptr);

// After the result files: where kvx.dint.dat was written and the choice is
// not either, the totals of both files (and the four-point energies, with
// finit_final) side by side on standard output, and a line naming the file
// to give corvane as dsfile. Nothing in kvx.out, nothing where the files
// agree.
void say_which_result_file(const rt::Array<file_class::states, 1>& state, const input_data::InputData& keys);

}  // namespace kvx

// The result files of the Cartesian program, written once at the end of a
// run from the chosen Eckart candidate:
//  - kvx.dus, the result file: atom and mode counts, a description block
//    with the zero-point energies, the mode table of both states, the total
//    reorganization energies and the two Duschinsky matrices. The spectrum
//    program reads it through its key dsfile: it takes the atom count from
//    the line after "BEGIN_BASIC_INFO", finds "BEGIN_OUTPUT_1" in columns
//    3-16, passes over nine lines (two rules, the header and the rows of
//    modes 1-6) and splits each of the 3N - 6 later rows on blanks;
//  - kvx.mth, the two matrices as plain rows (11 characters per value);
//  - kvx.abs, the same with absolute values.
#pragma once

#include <string>
#include <string_view>

#include "math/array_ref.hpp"

namespace kvx_cart {

// Units of the result files: kvx.dus on the unit its caller passes (the
// program passes 210), the two matrix files one after the other on 79.
inline constexpr int dus_unit = 210;
inline constexpr int matrix_file_unit = 79;
// Conversion of the mode table: w = |f| 4.55634e-6 (hartree).

// One line of n copies of a on unit fid (n = 0: an empty line).
void print_line(int fid, int n, std::string_view a);

// Writes fkvx on unit ikvx, then fmath and fdabs on unit 79, each under a
// temporary name renamed into place when complete (names without trailing
// blanks). n atoms, n3 modes; symm1, symm2 (n3) the three-character labels of
// the two states (a blank label is written as "A"); freq (n3 x 2) in cm-1
// with sign; s (n3 x n3 x 2) S(g,e) and S(e,g); d (n3 x 2) Dg and De in
// atomic units; order (n3 x 2 x 2) the mode maps: order(i, k, p) is the mode
// of state k at position i in map set p (1: the table and the first matrix,
// 2: the second matrix).
// Before any file is opened, the atom count and every row of modes 7..n3 are
// checked against what the spectrum program reads: a value that fills or
// overflows its column prints the row, the mode and the field on standard
// output and ends the run with exit status 1, and no file is written. So
// does any number of the three files that would not read back as itself
// (NaN, Infinity, asterisks; rt::NumberField), in rows 1-6 too, naming the
// quantity, with cause (what the caller knows of the input that led there)
// added to the message of a displacement or a matrix element.
void write_kvx(int ikvx, std::string_view fkvx, std::string_view fmath, std::string_view fdabs, int n, int n3,
               lib::ConstArrayRef<std::string, 1> symm1, lib::ConstArrayRef<std::string, 1> symm2,
               lib::ConstArrayRef<double, 2> freq, lib::ConstArrayRef<double, 3> s, lib::ConstArrayRef<double, 2> d,
               lib::ConstArrayRef<int, 3> order, std::string_view cause = {});

}  // namespace kvx_cart

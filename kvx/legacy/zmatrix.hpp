// The Wilson B matrix over a Z-matrix and the Z-matrix routines of the legacy
// package.
//
// A Z-matrix definition c1 is (0:3) x n: row i defines atom c1(0, i),
// bonded to c1(1, i) (rows 2..n), with the bend c1(0)-c1(1)-c1(2) (rows
// 3..n) and the torsion c1(0)-c1(1)-c1(2)-c1(3) (rows 4..n). Its 3n - 6
// internal coordinates are numbered row by row: row 2 gives 1 (stretch), row
// 3 gives 2 and 3 (stretch, bend), row i >= 4 gives 3i-8, 3i-7, 3i-6
// (stretch, bend, torsion). Coordinates 3n-5..3n-3 are the translations
// along x, y, z and 3n-2..3n the rotations about the principal axes.
#pragma once

#include <string>
#include <string_view>

#include "math/array_ref.hpp"

namespace legacy {

using lib::ArrayRef;
using lib::ConstArrayRef;

// The length of a coordinate name.
inline constexpr std::size_t zname_len = 9;
// The unit the Z-matrix file is read on.
inline constexpr int zmatrix_unit = 25;

// The B matrix of the 3n coordinates in the leading 3n x 3n block of b
// (leading dimension 3m; row r = coordinate r, column 3(a-1)+k = component k
// of atom a), its inverse in binv and the internal values in z(1..3n-6)
// (bends and torsions in radians), with the pairs joined by a stretch marked
// in bond (m x n). The coordinates are then named in zname (3n names) and the
// molecule is listed as a Z-matrix on unit 16. When c1(0, 1) is 0 the
// definition is read from standard input first and echoed on unit 16.
// wk (3n x 4) and iwk (3n x 4) are cut into columns: wk(:,1) the scale to
// printing units, wk(:,3) the centred coordinates (3 x n), wk(:,4) the
// values of the Z-matrix variables; iwk(:,1) the coordinate of each
// variable, iwk(:,2) the type (1 stretch, 2 bend, 3 torsion), iwk(:,3) the
// defining row. nosym < 0 keeps every coordinate a variable, 0 fixes
// torsions at 0 and 180 degrees, > 0 also lets equal values share a
// variable.
//
// Refused with a message naming the Z-matrix row (exit 1): fewer than three
// atoms, two atoms of a coordinate at one place, and a bend or torsion angle
// whose sine is below 1e-6 (linear), all of which would give rows that are
// not finite; and a torsion whose fourth atom is bonded to the bond partner
// ("Z2CAR NOT PROGRAMMED FOR 3 CONN TO 1").
void bmat(ConstArrayRef<double, 2> x, ArrayRef<double, 1> z, ArrayRef<double, 2> b, ArrayRef<double, 2> binv,
          int m, int n, ConstArrayRef<double, 1> atmas, ArrayRef<int, 2> c1, ConstArrayRef<int, 1> nat, int nosym,
          ArrayRef<bool, 2> bond, ArrayRef<std::string, 1> zname, ArrayRef<double, 2> wk, ArrayRef<int, 2> iwk);

// bmat's worker, with the work columns as separate arguments.
void bmat1(ConstArrayRef<double, 2> x, ArrayRef<double, 1> z, ArrayRef<double, 2> b, ArrayRef<double, 2> binv,
           int m, int n, ConstArrayRef<double, 1> atmas, ArrayRef<int, 2> c1, ConstArrayRef<int, 1> nat, int nosym,
           ArrayRef<bool, 2> bond, ArrayRef<std::string, 1> zname, ArrayRef<double, 1> scale, ArrayRef<double, 1> wk,
           ArrayRef<double, 2> xcm, ArrayRef<double, 1> zvar, ArrayRef<int, 1> ivar, ArrayRef<int, 1> iztype,
           ArrayRef<int, 1> ic1, ArrayRef<int, 1> iwk);

// Appends the decimal digits of i to zname after its first ilen characters
// (i3 above 99, i2 from 10, i1 below) and advances ilen by their count.
void addtostr(std::string& zname, int& ilen, int i);

// Prompts for the name of a Z-matrix file on standard output, reads it from
// standard input and reads n rows of the definition from that file, each
// row starting on a new line. A missing file or one that ends early is a
// run-time error (exit 2).
void readzm(ArrayRef<int, 2> c1, int n);

// The Cartesian coordinates (3 x n, columns c1(0, 1..n)) of the Z-matrix
// values z (lengths, angles in radians, in the order above): row 1 at the
// origin, row 2 on the z axis, row 3 in the xz plane. Writes check lines on
// unit 16.
void z2car(ConstArrayRef<double, 1> z, ArrayRef<double, 2> x, int n, ConstArrayRef<int, 2> c1);

// The number after the n-th equals sign of line (the first one for n <= 1);
// the value ends at the next blank or at the end of the line. Writes two
// check lines on standard output. No such sign, or nothing after it, stops
// the program with "GETVAL: value not found" (exit 1); text that is no
// number is a run-time error (exit 2).
double getval(std::string_view line, int n);

}  // namespace legacy

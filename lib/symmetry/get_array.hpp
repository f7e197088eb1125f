// Symmetrisation over symmetry images: per-atom data made exactly consistent
// with the point group that point_group1 found, every element taking the
// signed value of its image in the representative atom (or atom pair) of its
// class, through the image tables id3 and id9 (symmetry/point_group.hpp).
//
// Before storing the result each routine measures the root-mean-square
// deviation of the input from its symmetric form and stops the program
// (exit 1) when it exceeds tol, after printing on standard output
//   "  tol = " and tol, "  dx  = " and the deviation (each F15.7), and
//   "  dx > tol, fs is not the same as f0, stop!".
// The input is then left as it was. get_array3 and get_array9 first say in
// one line, when any element differs from its image by more than tol, how
// many do and which differs most ("  Symmetrising the Hessian: 3 of its
// 3600 elements differ from their symmetry images by more than tol =
// 0.0100000, the most 0.0131909 at row 13, column 13 (0.8011654, its image
// 0.7879745); they take their images' values.").
#pragma once

#include "math/array_ref.hpp"

namespace lib {

// v0 (3, na), a geometry: symmetrised in place; info = 0. The coordinate
// that deviates most is named by its atom and axis.
void get_array3(int na, ConstArrayRef<int, 3> id3, ArrayRef<double, 2> v0, double tol, int& info);

// v0 (3, na), a coupling vector, which either follows its images or follows
// them with the opposite sign: the parity is found from the data (atoms
// that are their own representative do not vote) and v0 symmetrised with it;
// info = 0. A vector that is neither (within tol) is left unchanged with
// info = -1. Prints no deviation lines.
void get_array3s(int na, ConstArrayRef<int, 3> id3, ArrayRef<double, 2> v0, double tol, int& info);

// f0 (3na, 3na), a Cartesian Hessian; element (3(ja-1)+jx, 3(ia-1)+ix) is
// f0(jx, ja, ix, ia) of the table id9 (5, 3, na, 3, na). Symmetrised in place
// and then made exactly symmetric (mirror elements replaced by their mean);
// info = 0. The element that deviates most is named by its row and column.
void get_array9(int na, ConstArrayRef<int, 5> id9, ArrayRef<double, 2> f0, double tol, int& info);

}  // namespace lib

// The point-group search over D2h and its subgroups, and what it hands on:
// the irreducible representations, the symmetry-adapted Cartesian basis and
// the image tables with which geometries, coupling vectors and Hessians are
// made symmetric (symmetry/get_array.hpp).
//
// Only the eight operations of D2h in the axes of the geometry as given are
// tried: a reflection in a coordinate plane, a half turn about a coordinate
// axis, the inversion and the identity. The caller turns the geometry into
// its principal-axis frame first, so that the symmetry elements lie along the
// axes. The search leaves its result in symmetry1::run_state.
//
// Atom images: jreln(i, k) is the atom onto which operation k carries atom i
// (0 throughout the column of an operation not found). Coordinate images:
// jreln3(3(i-1)+c, k) = s (3(j-1)+c), j = jreln(i, k), s the diagonal element
// (c, c) of operation k.
//
// Image tables for symmetrisation, n atoms:
//   id3(1:3, k, i) = (a, k, s): coordinate k of atom i is s times coordinate
//     k of atom a, the representative (lowest-numbered atom) of its class.
//   id9(1:5, l, j, k, i) = (a, k, b, l, s): the Hessian element coupling
//     component k of atom i with component l of atom j is s times the element
//     coupling component k of atom a with component l of atom b, (a, b) the
//     representative pair of (i, j).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "math/array_ref.hpp"
#include "math/vec3.hpp"

namespace lib {

// The point group of n atoms at x (3, n) with atomic numbers nat (n) and
// masses mass (n); an operation is found when every atom's image lies within
// tol of an atom of the same element and mass. x is not changed.
//   c (3n, 3n): the symmetry-adapted basis, one vector per column, grouped by
//     representation; ir_lw(ir)..ir_hi(ir) (8 each) are the columns of
//     representation ir, 0 and 0 for one without vectors and beyond nr_out.
//   ir_name_out (8): the labels, 3 characters, blank beyond nr_out.
//   pgrp: the group name, 6 characters.
//   mirror (3): mirror(c) is true when the reflection that negates
//     coordinate c was found.
//   id3 (3, 3, n), id9 (5, 3, n, 3, n): the image tables. An id9 without
//     elements asks for no Hessian images (45 n^2 numbers that only the
//     symmetrisation of a Hessian reads) and is left as it is.
// Two atoms closer than min_atom_distance stop the program (exit 1) after
// printing
// "Error! Wrong coordinate in subroutine point_group1" between empty lines; a
// negative tolerance stops it as well.
void point_group1(int n, ConstArrayRef<double, 2> x, ConstArrayRef<int, 1> nat,
                  ConstArrayRef<double, 1> mass, ArrayRef<double, 2> c, int& nr_out,
                  ArrayRef<int, 1> ir_lw, ArrayRef<int, 1> ir_hi, ArrayRef<std::string, 1> ir_name_out,
                  std::string& pgrp, ArrayRef<bool, 1> mirror, ArrayRef<int, 3> id3,
                  ArrayRef<int, 5> id9, double tol);

// The proper rotation R (about the origin) that turns n atoms at x (3, n)
// so that the operations of D2h that carry them onto themselves within tol
// (search_op1) hold best: R minimises the asymmetry, the sum over those
// operations g (the identity aside) and the atoms a of
// mass(a) |D_g R x_a - R x_b|^2, b the image of atom a under g. A geometry
// whose symmetry elements lie along the axes gives the unit matrix (to its
// rounding); one whose frame stands a little off them (a nearly symmetric
// top, whose axes within the plane of its nearly equal moments the rounding
// of its coordinates chooses) gives the turn onto them, which removes nearly
// all of its asymmetry, while a geometry that is itself a little off its
// symmetry keeps most of it. A turn that no operation found fixes (about the
// axis of a group's only element) is left out. Sets run_state as search_op1
// does.
struct ElementTurn {
  math::Mat3 turn;
  double before = 0.0;  // the asymmetry of x
  double after = 0.0;   // the asymmetry of R x
};
ElementTurn symmetry_element_turn(int n, ConstArrayRef<double, 2> x, ConstArrayRef<int, 1> nat,
                                  ConstArrayRef<double, 1> mass, double tol);

// The frame (rows: its axes, a proper rotation of the current ones) in which
// the operation search (search_op1, tolerance tol) finds the largest group
// for n atoms at x (3, n), centred and in their principal-axis frame. The
// principal axes of two moments that nearly agree are the rounding's choice
// within their plane: coordinates printed to five decimals turn them by
// tenths of a degree from the symmetry elements, which then lie outside the
// tolerance. Where the moments leave a pair of axes free to stand so far off
// the elements (by 2 sum m |r| tol over the gap of the two moments, an angle
// that moves the farthest atom by a tenth of tol or more), frames are tried
// whose axes lie along directions the atoms give: through an atom, through
// the midpoint of two like atoms equally far from the centre, along their
// difference. With one such pair the third axis stays; with more, frames of
// two perpendicular directions are tried, each put in the slots of the axes
// it lies nearest. Frames turned further than the moments allow are left
// out. The nearest frame of the largest group is returned, the unit matrix
// where no frame finds a larger group than the current one: the result
// depends on the molecule, not on how its file stands. A symmetric top (an
// axis of three- to sixfold turns) whose group would carry another label in
// the frame its atoms settle (the top's axis in the first slot for a
// prolate top, the third for an oblate one; across it the direction towards
// the atoms of a mirror plane, then the one across both) gets that frame:
// the axes across a top are the rounding's choice. run_state is
// overwritten.
math::Mat3 symmetry_frame(int n, ConstArrayRef<double, 2> x, ConstArrayRef<int, 1> nat,
                          ConstArrayRef<double, 1> mass, double tol);

// The turn of a symmetric top about its axis: of n atoms at x (3, n) with
// atomic numbers nat and masses mass, an axis through their centre of mass
// (a principal axis, or the direction of an atom) about which a turn by a
// full turn over fold, fold from 6 down to 3, carries every atom onto an
// atom of its element and mass within tol; the first found. image(a - 1) is
// the atom (0-based) onto which the turn carries atom a. fold 0 and no
// image where the atoms give no such axis (no top, or a linear molecule).
struct TopTurn {
  math::Vec3 axis{};
  int fold = 0;
  std::vector<int> image;
};
TopTurn top_turn(int n, ConstArrayRef<double, 2> x, ConstArrayRef<int, 1> nat, ConstArrayRef<double, 1> mass,
                 double tol);

// Atoms closer than this (bohr) stand at one place for the point-group
// search.
inline constexpr double min_atom_distance = 0.1;

// info = 0 when every two of the n atoms are at least min_atom_distance
// apart, -1 at the first pair that is closer (or whose distance is not a
// number).
void check_x(int n, ConstArrayRef<double, 2> x, int& info);
// The first such pair, i < j, in the order check_x tests them; false (i and
// j unchanged) when there is none.
bool find_close_atoms(int n, ConstArrayRef<double, 2> x, int& i, int& j);

// Tries operations 1..8 on natom atoms and fills jreln (natom, 8), jreln3
// (3 natom, 8) and run_state.op, .nop and .npg. An operation is kept only
// when its atom images pair the atoms off one to one, as an operation that is
// its own inverse must; a tolerance of half the smallest atom distance or
// more can otherwise send two atoms onto one.
void search_op1(int natom, ConstArrayRef<double, 2> x, ConstArrayRef<int, 1> nat,
                ConstArrayRef<double, 1> mass, ArrayRef<int, 2> jreln, ArrayRef<int, 2> jreln3,
                double tol);

// The group number for the nop operations flagged in op (op[k-1] for
// operation k); 1 (C1) for a set that is none of the sixteen groups.
void search_pg(int nop, const std::array<bool, 8>& op, int& npg);

// Turns the n positions x (3, n) into the standard orientation of the group
// run_state.npg: the unique axis of a y or x variant onto z, and a planar
// D2H or C2V molecule into the yz plane. The run state is not changed.
void std_orient1(int n, ArrayRef<double, 2> x);

// The symmetry-adapted basis of group run_state.npg from the coordinate image
// table jreln3 (n3, 8): c (n3, n3) and the column ranges ir_lw, ir_hi (8).
void search_op3(int n3, ConstArrayRef<int, 2> jreln3, ArrayRef<int, 1> ir_lw, ArrayRef<int, 1> ir_hi,
                ArrayRef<double, 2> c);

// Among the first n_symm representative atoms of idx_symm (n), the first that
// an operation found carries onto atom iat: jat, with that operation (the
// first in table order) in ip; jat = 0 when there is none.
void in_coord_basis(int n, int n_symm, ConstArrayRef<int, 2> jreln, ConstArrayRef<int, 1> idx_symm,
                    int iat, int& jat, int& ip);

// The same for ordered atom pairs: among the first n_symm2 representative
// pairs of idx_symm2 (2, n*n), the first (kat, lat) that one operation ip
// carries onto (iat, jat); (0, 0) when there is none.
void in_coord_basis2(int n, int n_symm2, ConstArrayRef<int, 2> jreln, ConstArrayRef<int, 2> idx_symm2,
                     int iat, int jat, int& kat, int& lat, int& ip);

}  // namespace lib

// The legacy package's point groups: the search over the operations of D2h
// with its axes along x, y and z, the choice of the group among D2h and its
// subgroups, the standard orientation by axis exchanges, the symmetrisation
// of the geometry and the symmetry-adapted combinations of a basis, left in
// the record symtr (records.hpp); and the diagonalisation of a symmetric
// matrix one irreducible representation at a time over those combinations.
//
// The groups are numbered 1 C1, 2 Cs, 3 C2, 4 C2v, 5 D2h, 6 Ci, 7 C2h, 8 D2;
// the operations 1 C2(z), 2 C2(y), 3 C2(x), 4 inversion, 5 mirror xy,
// 6 mirror xz, 7 mirror yz. Each group stands in one orientation: Cs with its
// plane xy, C2 and C2h with the axis along z, C2v with the axis along z and
// the planes xz and yz.
#pragma once

#include <array>
#include <string>

#include "math/array_ref.hpp"

namespace legacy {

using lib::ArrayRef;
using lib::ConstArrayRef;

// The largest set of symmetry-related atoms: the order of D2h.
inline constexpr int max_set = 8;

// Tests one operation, given by its signs of x, y and z (jsymt(1..3)), on the
// molecule xz (na x 3): true when every atom goes onto itself or onto an
// atom of the same element and mass within 1e-4; jrels(i) is then the
// partner of atom i, 0 for an atom that stays.
void search(bool& op, ArrayRef<int, 1> jrels, const std::array<int, 3>& jsymt, ConstArrayRef<double, 2> xz,
            ConstArrayRef<int, 1> nat, ConstArrayRef<double, 1> atmas, int na);

// Exchanges axes i and j (1..3): the coordinates turn by 90 degrees about
// the third axis (new i = old j, new j = -old i), the flags and partner
// columns of the operations follow their axes, and r becomes r1 r.
void aswap(ArrayRef<double, 2> xz, std::array<bool, 7>& op, ArrayRef<int, 2> jrels, int i, int j, int ma, int na,
           ArrayRef<double, 2> r);

// Makes xz exactly symmetric under every operation whose flag is set,
// reporting corrections above 1e-4.
void enforce(const std::array<bool, 7>& op, ConstArrayRef<int, 2> jrels, ConstArrayRef<int, 2> jsymt,
             ArrayRef<double, 2> xz, int ma, int na);

// Finds the point group of the molecule xz (na x 3, at most 140 atoms) with
// atomic numbers nat and masses atmas, or checks it against the group set
// in symtr by an earlier call; turns it into its group's orientation (r
// receives the rotation, pgrp the group's name), makes it exactly symmetric
// and builds the symmetry-adapted combinations of its n basis functions (at
// most 420; nbt the type code of each, nbf(i) the count on atom i, ibf(i)
// the number of atom i's first function). Outside the limits, or when the
// group set before lacks an operation ("RESTART SYMMETRY"), the program
// stops (exit 1).
void ptgrp(ArrayRef<double, 2> xz, ConstArrayRef<int, 1> nat, ConstArrayRef<double, 1> atmas,
           ConstArrayRef<int, 1> nbt, ConstArrayRef<int, 1> nbf, ConstArrayRef<int, 1> ibf, int na, int n,
           ArrayRef<double, 2> r, std::string& pgrp);

// b (m x n) becomes the matrix of a in the symmetry-adapted combinations
// that the last ptgrp built, with every element that couples two
// representations 0.
void st1(int m, int n, ConstArrayRef<double, 2> a, ArrayRef<double, 2> b);

// Diagonalises the symmetric matrix a (m x n; a mass-weighted Hessian in
// atomic units) one representation at a time: eval receives each
// representation's eigenvalues in ascending order, representation after
// representation, evec the eigenvectors in the function basis and nsym(j)
// the representation of column j; b is the blocked matrix, a returns the
// eigenvectors of the whole blocked matrix in the combination basis. Prints
// the wavenumber of every eigenvalue ("ff" lines, in 128-bit precision) and,
// by iprint, the matrix, the eigenvalues and the eigenvectors (labelled by
// iat and bftype). The eigensolver steps through a, b and evec with the
// leading dimension m: arrays whose own leading dimension is another are an
// index error (run-time error, exit 2) before anything is printed.
void symdiag(int m, int n, ArrayRef<double, 2> a, ArrayRef<double, 1> eval, ArrayRef<double, 1> wk,
             ArrayRef<double, 2> b, ArrayRef<double, 2> evec, ConstArrayRef<int, 1> iat,
             ConstArrayRef<std::string, 1> bftype, ArrayRef<int, 1> nsym, int iprint);

}  // namespace legacy

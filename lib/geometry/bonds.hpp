// Atoms as chemical objects: which pairs are bonded, how many bonds each
// atom has, the difference of two geometries, and printable atom labels.
#pragma once

#include <string>

#include "math/array_ref.hpp"

namespace lib {

// bond (n x n) from the geometry x (3 x n, angstrom) and the atomic numbers:
//  1. pairs closer than 1.1 (r_i + r_j), with the covalent radii r of the
//     element table;
//  2. pairs closer than a bound fixed by their elements (both Z > 1: 1.8;
//     Z > 9 with Z > 1: 2.0; H with Z > 1: 1.3; Mg with Z > 8: 3.8; Ir with
//     Z > 1: 2.2; the bounds other than 2.0 single-precision values);
//  3. a hydrogen bonded to N or O is also bonded to every other N or O closer
//     than 2.0.
// All comparisons strict. The result is symmetric with a false diagonal. An
// atom without a covalent radius (Z outside 1..105) gets radius 0, so that
// only the rules of 2 and 3 bond it, and a warning naming it is printed.
void get_bond(int n, ConstArrayRef<double, 2> x, ConstArrayRef<int, 1> nat,
              ArrayRef<bool, 2> bond);

// bond_num(i) = the number of j /= i with bond(i,j). n < 1 writes nothing.
void get_bond_num(int n, ConstArrayRef<bool, 2> bond, ArrayRef<int, 1> bond_num);

// d = sqrt(sum of (v1(i) - v2(i))^2 / n), info 0; n < 1: info -1, d unchanged.
void get_dv(int n, ConstArrayRef<double, 1> v1, ConstArrayRef<double, 1> v2, double& d,
            int& info);

// sym_num(i) = symbol(i) right-aligned in its own length, then "(i)", padded
// with blanks to the length of sym_num(i): " H(3)", "Cl(12)" from symbols of
// two characters. A label longer than sym_num(i) is a run-time error
// (exit 2). n < 1 writes nothing.
void get_sym_num(int n, ConstArrayRef<std::string, 1> symbol, ArrayRef<std::string, 1> sym_num);

}  // namespace lib

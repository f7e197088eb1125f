// The Cartesian program's bond table of one geometry: element-dependent
// distance rules (angstrom), special cases for magnesium and iridium, and
// hydrogen-bond partners for hydrogen bonded to nitrogen or oxygen.
#pragma once

#include "math/array_ref.hpp"

namespace kvx_cart {

// bond(i, j), i, j = 1..n, is set true when atoms i and j of x (3 x n,
// angstrom) with atomic numbers nat count as bonded; the table is symmetric
// and false on the diagonal. Each ordered pair (i outer, j inner) is bonded
// when i != j, it was bonded already or one of the rules seen from atom i
// holds, and atom i is not magnesium with j hydrogen or carbon:
//   a  Zi >= 2 and r < 1.8;          b  Zi = 1 and r < 1.3;
//   c  Zi = 12, Zj = 8, exactly 130 atoms and r < 3.8;
//   d  Zi >= 10, Zi != 77, Zj >= 2 and r < 2.5;
//   e  Zi = 77, Zj = 7 and r > 2.0;
// the result is copied to bond(j, i) at once. Then every hydrogen bonded to
// a nitrogen or oxygen atom also gets every other nitrogen or oxygen atom
// closer than 2.8 as a partner. 1.8, 1.3, 3.8 and 2.8 are single-precision
// values widened to double.
void getbon(lib::ConstArrayRef<double, 2> x, lib::ConstArrayRef<int, 1> nat, int n, lib::ArrayRef<bool, 2> bond);

}  // namespace kvx_cart

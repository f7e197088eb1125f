/*
 * Counts, for each of the n atoms, the true entries in its row of the bond table, skipping the
 * diagonal.
 */
#include "geometry/bonds.hpp"

namespace lib {

void get_bond_num(int n, ConstArrayRef<bool, 2> bond, ArrayRef<int, 1> bond_num) {
  if (n < 1) return;
  require_size(bond, n, n);
  require_size(bond_num, n);
  for (int i = 1; i <= n; ++i) {
    int count = 0;
    for (int j = 1; j <= n; ++j)
      if (j != i && bond.unchecked(bond.lbound(1) + i - 1, bond.lbound(2) + j - 1)) ++count;
    bond_num.unchecked(bond_num.lbound(1) + i - 1) = count;
  }
}

}  // namespace lib

/*
 * Looks up covalent radii by atomic number, stopping at the first one outside the table; radii
 * already written before it stay.
 */
#include "geometry/elements.hpp"

namespace lib {

void nat_to_radius(int n, ConstArrayRef<int, 1> nat, ArrayRef<double, 1> radius, int& info) {
  info = 0;
  for (int i = 1; i <= n; ++i) {
    const int z = nat(nat.lbound(1) + i - 1);
    if (z < 1 || z > max_radius_atomic_number) {
      info = -1;
      return;
    }
    radius(radius.lbound(1) + i - 1) = covalent_radii[static_cast<std::size_t>(z - 1)];
  }
}

}  // namespace lib

/*
 * Looks up masses by atomic number; a number outside the table leaves that atom's entry in atmas
 * unchanged.
 */
#include "geometry/elements.hpp"

namespace lib {

void nat_to_mass(int n, ConstArrayRef<int, 1> nat, ArrayRef<double, 1> atmas) {
  for (int i = 1; i <= n; ++i) {
    const int z = nat(nat.lbound(1) + i - 1);
    if (z >= 1 && z <= max_atomic_number)
      atmas(atmas.lbound(1) + i - 1) = element_masses[static_cast<std::size_t>(z - 1)];
  }
}

}  // namespace lib

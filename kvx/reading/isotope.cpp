#include "kvx/reading/isotope.hpp"

#include <algorithm>

#include "geometry/elements.hpp"
#include "geometry/mass_weighting.hpp"
#include "kvx/reading/read_state.hpp"

namespace file_class {

void get_isotope(states& this_, int nm3, lib::ConstArrayRef<double, 1> mass_atom,
                 lib::ConstArrayRef<double, 1> mass_type) {
  // The per-atom list has nm3 entries; a larger molecule's further atoms
  // have no entry to take a mass from.
  const int atoms_listed = std::min(this_.natom, nm3);
  for (int i = 1; i <= atoms_listed; ++i)
    if (mass_atom(i) > 0.0) this_.mass(i) = mass_atom(i);

  const int elements_listed = std::min(lib::max_atomic_number, nm3);
  for (int k = 1; k <= elements_listed; ++k) {
    if (!(mass_type(k) > 0.0)) continue;
    for (int j = 1; j <= this_.natom; ++j)
      if (this_.nat(j) == k) this_.mass(j) = mass_type(k);
  }

  set_mass_weights(this_);
  int info = 0;
  lib::fc_to_fcm(this_.n3, this_.sqtmass, this_.fc, this_.fcm, 1, info);
}

}  // namespace file_class

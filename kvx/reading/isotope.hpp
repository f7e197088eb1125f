// Isotope masses given in the input, per atom or per element.
#pragma once

#include "kvx/states.hpp"
#include "math/array_ref.hpp"

namespace file_class {

// Replaces masses by the positive entries of the two lists (amu; nm3
// entries of mass_atom, at least 118 of mass_type): mass_atom(i) for atom i of the state (an ONIOM state counts its
// high-layer atoms), then mass_type(k) for every atom of atomic number k,
// k = 1..118, so that an element's mass wins over an atom's. Atoms beyond
// the end of the per-atom list keep their masses. Then massau, sqtmass and
// fcm are rebuilt from the new masses and fc. mass0, fc, fc0, fcm0, freq0,
// cm0 and the geometry are not touched.
void get_isotope(states& this_, int nm3, lib::ConstArrayRef<double, 1> mass_atom,
                 lib::ConstArrayRef<double, 1> mass_type);

}  // namespace file_class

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

// The masses the two lists give the atoms of a state, checked and named on
// standard output before any state takes them. A mass must lie where an
// isotope of its element can: within half a mass unit of the range
// isotope_mass_range gives. A mass beyond it (mass_atom(i) for an atom of
// the state, mass_type(k) for element k whether or not the molecule holds
// it), or a positive mass_atom(i) for an atom the state does not have (i
// above natom), ends the run (exit 1) naming the key, the atom and the
// element: a decimal comma splits a mass into two list entries (2,014 gives
// 2 and 14). Otherwise one line per atom that takes a mass from the input,
// with the mass and its key. Without if_isotope, positive entries are named
// as unused in one line.
void report_isotope_masses(const states& s, bool if_isotope, int nm3, lib::ConstArrayRef<double, 1> mass_atom,
                           lib::ConstArrayRef<double, 1> mass_type);

// The mass numbers lo..hi within which every isotope of element z that
// lives long enough to be part of a molecule lies. The element table holds
// one mass per element, that of its most abundant isotope, A0 = nint(mass):
// the isotopes lie from A0 / 2 (rounded up) to 2 A0 (for carbon 6 to 24,
// its known nuclides 8 to 22; for lead 104 to 416, its 178 to 220), and for
// hydrogen from 1 to 3 (H, D, T). An element without a table mass (Pm, Z >=
// 102) takes z to 3 z.
void isotope_mass_range(int z, int& lo, int& hi);

}  // namespace file_class

// The element tables and the four lookups between atomic numbers, element
// symbols, atomic masses and covalent radii. Each lookup works on a list of
// n atoms (entries 1..n of its arrays) and keeps nothing between calls.
//
// Texts have the length their holder declared: the std::string's size.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "math/array_ref.hpp"

namespace lib {

inline constexpr int max_atomic_number = 118;
// The covalent-radius table ends here; heavier elements have no radius.
inline constexpr int max_radius_atomic_number = 105;

// Symbols for Z = 0..118 (entry 0, "X", is a dummy atom that no symbol
// lookup ever finds).
extern const std::array<std::string_view, max_atomic_number + 1> element_symbols;
// Masses in atomic mass units for Z = 1..118 at index Z - 1: single-isotope
// masses (selenium's average 78.96 excepted); 0 for Pm and Z >= 102.
extern const std::array<double, max_atomic_number> element_masses;
// Covalent radii in angstrom for Z = 1..105 at index Z - 1; 0 for Na, Mg,
// K and Ca.
extern const std::array<double, max_radius_atomic_number> covalent_radii;

// symbol(i) receives the table symbol of nat(i), cut or blank-padded to the
// length of symbol(i). Atomic number 0 gives "X". A number outside 0..118
// prints " Error!" and " nat(i) = Z is out of [1,118]" on standard output
// and ends the program with exit status 1; the symbols of the atoms before it
// are stored by then.
void nat_to_symbol(int n, ConstArrayRef<int, 1> nat, ArrayRef<std::string, 1> symbol);

// nat(i) receives the atomic number whose symbol matches the first three
// characters of symbol(i) after its leading blanks, letters compared without
// regard to case; a symbol that matches nothing (X, a blank, "C1") leaves
// nat(i) as it was, silently. Callers that must notice preset nat.
void symbol_to_nat(int n, ConstArrayRef<std::string, 1> symbol, ArrayRef<int, 1> nat);

// atmas(i) receives the table mass of nat(i) for 1..118 (0 for an element
// without one); any other number leaves atmas(i) as it was.
void nat_to_mass(int n, ConstArrayRef<int, 1> nat, ArrayRef<double, 1> atmas);

// radius(i) receives the table radius of nat(i), in order. At the first atomic
// number outside 1..105 info becomes -1 and the routine returns: that entry
// and the later ones are left as they were. Otherwise info is 0. Prints
// nothing.
void nat_to_radius(int n, ConstArrayRef<int, 1> nat, ArrayRef<double, 1> radius, int& info);

}  // namespace lib

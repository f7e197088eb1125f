// What a file can mean by the coordinates, masses and normal-mode
// coefficients of its atoms, and by the force constants between them. A
// value that is no number (NaN, Infinity) or lies beyond its bound is a
// misprint, an overflow or a damaged file: carried on, it overflows the
// squares and sums that every program forms from it, or it shrinks what
// stands beside it to nothing (a mass of 1e308 makes its atom's modes 0.00
// cm-1; a coefficient of 1e308 normalises the rest of its mode away), and the
// results are wrong without a word. Every program checks what it reads with
// these, naming the file, the line where it knows it, and the quantity.
#pragma once

#include <string>
#include <string_view>

namespace lib {

// No molecule spans a metre, 1.9e10 bohr (1e10 angstrom): a coordinate
// beyond 1e10, in either unit, is none.
inline constexpr double largest_coordinate = 1.0e10;
// The heaviest atoms weigh some 300 amu. An atom of 1e10 amu held by a
// force constant of 0.5 hartree/bohr^2 still moves at 0.04 cm-1, above the
// 0.01 cm-1 that the frequencies are printed to; a heavier one gives modes
// of 0.00 cm-1, which no analysis can use.
inline constexpr double largest_mass = 1.0e10;  // amu
// Normal modes are printed normalised, each coefficient at most 1 in size
// (or divided by the square root of a mass, which makes it smaller); the
// mode files' own fields (f15.10 of Turbomole's modes, f9.5 of its
// vibrational analysis) hold no coefficient from 1e4 on.
inline constexpr double largest_mode_coefficient = 1.0e4;
// The stiffest bonds have force constants of a few hartree/bohr^2; one of
// 1e10 would make a hydrogen vibrate at 5e8 cm-1, beyond every frequency
// field, and its square overflows the sums that mix it with the others.
inline constexpr double largest_force_constant = 1.0e10;

enum class AtomValue { coordinate, mass, mode_coefficient, force_constant };

// Whether value is one that a file can mean for the quantity: a number no
// larger in size than its bound, and for a mass one above zero.
bool usable(AtomValue kind, double value);
// What a usable value is, for messages ("a coordinate is a number within
// 1e+10 in size ...").
std::string usable_rule(AtomValue kind);
// Ends the program (exit 1) with
//   " Error! <where>: <what> reads <value>; <the rule>. Stop!"
// on standard output. where names the file (and the line, where the reader
// knows it), what the quantity ("the mass of atom 3, in amu").
[[noreturn]] void refuse_unusable(AtomValue kind, double value, std::string_view where, std::string_view what);
// The same unless the value is usable.
inline void require_usable(AtomValue kind, double value, std::string_view where, std::string_view what) {
  if (!usable(kind, value)) refuse_unusable(kind, value, where, what);
}
// The same for the many values of a table, whose where and what are made
// only for a value that is refused: describe() returns them as a pair.
template <class Describe>
void require_usable_as(AtomValue kind, double value, Describe describe) {
  if (usable(kind, value)) return;
  const auto [where, what] = describe();
  refuse_unusable(kind, value, where, what);
}

}  // namespace lib

// kvx.com: an input file for Gaussian that shows the two aligned geometries
// of a run as one molecule of 2N atoms, for viewing: first state 1 in the
// frame of the chosen Eckart candidate, then state 2 with its element
// symbols exchanged by a fixed table (h-li, c-si, n-p, o-s), then the bond
// connectivity of both sets.
#pragma once

#include <string>
#include <string_view>

#include "math/array_ref.hpp"

namespace kvx_cart {

inline constexpr int gauss_unit = 200;

// The symbol the second set carries for symbol of the first: "h " <-> "li",
// "c " <-> "si", "n " <-> "p ", "o " <-> "s ", compared exactly (case
// counts); any other symbol unchanged.
std::string second_set_symbol(std::string_view symbol);

// Writes fgauss (without trailing blanks) on unit igauss, under a temporary
// name renamed into place when complete. xg, xe (3 x natom) in bohr, or in
// angstrom when unt is "Ang"; bondg, bonde (natom x natom) the bond tables of
// the two sets; symbol (natom) two-character element symbols. Coordinates in
// "(a2,4x,3f19.13)" angstrom; each bond once, on the line of its
// lower-numbered atom, "(i3,x,k(i4,x,f4.1))" with bond order 1.0, every
// partner written however many there are; the second set's numbers raised
// by natom. Before the file is opened every coordinate is checked to read
// back as a number (rt::NumberField); one that does not stops the run
// (exit 1) naming the atom and the state, with cause (what the caller knows
// of the input that led there) as the message's second line.
void writegses(std::string_view unt, int natom, lib::ConstArrayRef<double, 2> xg, lib::ConstArrayRef<double, 2> xe,
               lib::ConstArrayRef<bool, 2> bondg, lib::ConstArrayRef<bool, 2> bonde,
               lib::ConstArrayRef<std::string, 1> symbol, int igauss, std::string_view fgauss,
               std::string_view cause = {});

}  // namespace kvx_cart

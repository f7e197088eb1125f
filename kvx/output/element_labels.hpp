// Element labels of the visualisation files: atomic numbers to 2-character
// labels, and the "neighbour element" relabelling that sets the second of two
// overlaid geometries apart in a viewer. Stateless; labels are 2 characters,
// a one-letter symbol followed by a blank.
#pragma once

#include <string>

#include "math/array_ref.hpp"

namespace kvx {

// The label table runs from 0 ("X ", a dummy atom) to 100 (fermium).
inline constexpr int max_label_atomic_number = 100;

// symbol(i) = the element symbol of nat(i), first letter upper case, second
// lower case ("H ", "Cl", "Fm"); 0 gives "X ". An atomic number outside
// 0..100 (the readers deliver heavier and invalid ones too) is labelled "X "
// as well, so that a file of the run is never lost over a label.
void get_element_name(int n, lib::ConstArrayRef<int, 1> nat, lib::ArrayRef<std::string, 1> symbol);

// nat1(i) = an element of the same group one period away from nat(i):
// 1 -> 3; 2..12 -> +8; 13..20 -> -8; 21..30 -> +18; 31..56 -> -18;
// 72..88 -> -32; anything else (the lanthanides 57..71, 89 on, 0 and below)
// unchanged. Not its own inverse (H -> Li, Li -> Na).
void change_nat(int n, lib::ConstArrayRef<int, 1> nat, lib::ArrayRef<int, 1> nat1);

// Small letters a-z become capitals, up to the last non-blank; the twin of
// lib::lowercase.
void uppercase(std::string& string);

// symbol(i) = the lower-case symbol of nat(i) for 1..103 ("h ", "cl", "lr");
// any other number gives "x ". No step of a run calls it.
void get_symbols(int n, lib::ConstArrayRef<int, 1> nat, lib::ArrayRef<std::string, 1> symbol);

}  // namespace kvx

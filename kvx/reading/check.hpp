// The input check of the analysis program: the switches of the block
// reduction and the user's added and deleted internal coordinates, run once
// both states are read (the atom numbers are tested against the atom count).
#pragma once

#include "kvx/reading/input_data.hpp"

namespace kvx {

// Tests, in this order, that each block or coordinate switch that is on has
// entries, that modify_mode and modify_dush are "none", "open" or "close"
// (letter case counts), and gives each added and then each deleted
// coordinate its type in def_add_int_type / def_del_int_type: "b" a bond
// (two atoms), "a" an angle (three), "d" a torsion (four), the unused places
// 0 and the atoms distinct and within 1..natom; then, when a coupling file
// is given (do_nacme), that start_mode is at least 1; then that symm_tol
// lies from 0 to max_symm_tol and eps_test_orth is finite and not negative
// (NaN and infinity fail). The first test that
// fails ends the run with exit 1: "STOP " and its text on standard error, or
// for modify_mode and modify_dush three lines on standard output.
void check(input_data::InputData& keys, int natom);

// The widest symmetry tolerance (bohr). Atoms of a molecule lie at least
// about 1.4 bohr apart, so within half a bohr an atom's image can only be one
// atom; a wider tolerance lets the point-group search take atoms for images
// of one another.
inline constexpr double max_symm_tol = 0.5;

}  // namespace kvx

// The files for molecular viewers, written once per run after the Cartesian
// result files: both geometries overlaid (a Gaussian input with the bonds of
// each, and an XYZ file), every normal mode of each state as an XYZ frame,
// and the state-1 geometry with its displacement towards state 2. No program
// of the suite reads them back. Each is written whole under a temporary name
// and renamed when complete.
#pragma once

#include <string>
#include <string_view>

#include "kvx/reading/input_data.hpp"
#include "kvx/parameters.hpp"
#include "math/array_ref.hpp"

namespace kvx {

// Writes, under the stem trim(keys.prefix):
//   .dx.x.com  write_gjf_dx (both geometries and their bonds),
//   .dx.x.xyz  write_xyz_dx (both geometries, the second relabelled),
//   .vib1.xyz  lib::write_xyz_vib of state 1, with the state-1 labels,
//   .vib2.xyz  lib::write_xyz_vib of state 2, with the state-1 labels,
//   .dx.v.xyz  write_xyz_dv (state 1 and its displacement to state 2).
// The mode files show c = sqtmass * cm (Cartesian displacements), formed as
// they are written; no state's c is made. Sizes are state 1's.
void write_file_coord(parameters::Run& run, const input_data::InputData& keys);

// A Gaussian input: "# hf geom=connectivity", "", "title", "", "0 1"; the
// atoms of xg (bohr) as (a2,4x,3f19.13) in angstrom with the state-1 labels;
// the atoms of xe with the lower-cased labels exchanged c<->si, h<->li, n<->p,
// o<->s; an empty record; then the connectivity of xg and of xe (atoms
// natom+1..2 natom): per atom i one record, i (i3), and for each bonded
// j > i in ascending order " j 1.0" as 1x,i4,1x,f4.1 for the first partner
// and i4,1x,f4.1 for the next ones. Every partner is listed, however many.
// When 2 natom has four digits or more (natom > 499), the atom numbers take
// one column more than their digits (i4 and i5 from 500 atoms on), so that
// no number turns into asterisks or runs into its neighbour.
void write_gjf_dx(std::string_view fgauss, int natom, lib::ConstArrayRef<double, 2> xg,
                  lib::ConstArrayRef<double, 2> xe, lib::ConstArrayRef<bool, 2> bondg,
                  lib::ConstArrayRef<bool, 2> bonde, lib::ConstArrayRef<std::string, 1> symbol);

// An XYZ file of 2n atoms: the count (i4; wider when it has more digits), " title",
// then x1 (angstrom) labelled get_element_name in lower case ("  c "), then
// x2 labelled with the change_nat element in upper case ("  SI"), each atom
// (a4,3f16.10).
void write_xyz_dx(std::string_view fxyz_x, int n, lib::ConstArrayRef<double, 2> x1,
                  lib::ConstArrayRef<double, 2> x2, lib::ConstArrayRef<int, 1> nat);

// An XYZ file of n atoms: the count (i4; wider when it has more digits), " title",
// then per atom (a4,3f16.10,3f12.6) the label (get_element_name), x
// (angstrom) and d21 divided by its largest |component|, so that the largest
// reads +-1. Identical geometries (d21 all zero) give zero displacements.
void write_xyz_dv(std::string_view fxyz_v, int n, lib::ConstArrayRef<double, 2> x,
                  lib::ConstArrayRef<double, 2> d21, lib::ConstArrayRef<int, 1> nat);

}  // namespace kvx

// The atom-mapping aligner: brings a second copy of a molecule into the axis
// frame and atom order of a reference copy when the two differ by an
// exchange of axes, reversals of axes and a renumbering of the atoms. No
// step of a run reaches it; the legacy package's frequency recalculation
// calls it on every displaced geometry.
#pragma once

#include "math/array_ref.hpp"

namespace kvx {

using lib::ArrayRef;
using lib::ConstArrayRef;

// Tries the 48 axis changes (six permutations of the target axes, each with
// eight sign patterns), first pairing every atom of molecule 2 with the
// nearest atom of molecule 1 of the same element and an equal atmas entry
// within a squared distance of 0.8, then, when no change pairs every atom,
// comparing the atoms in the order given (accepting a largest distance of at
// most 0.3 at once, or the best change when its largest distance is at most
// 6.0). The accepted change and pairing are applied to x2 (3 x n2), nat2 and
// the nc2 vectors over 3 n2 coordinates in c2 (m3 rows); ord(i) receives
// the atom of molecule 1 that atom i of molecule 2 became. x2a (3 x n2) and
// wk (m3 x at least n2 and nc2 columns) are work. Progress goes to standard
// output.
//
// Stops (exit 1): the molecules have different atom counts (n1 != n2), with
// a line naming both counts ("Molecules of different sizes"), before
// anything else is printed; no change maps the molecule and map_atoms is set
// ("Unmapped atom"); a pairing that gives two atoms of molecule 2 one partner
// ("Atom pairing not one-to-one").
void align(ConstArrayRef<double, 2> x1, ArrayRef<double, 2> x2, ArrayRef<double, 2> x2a, ConstArrayRef<int, 1> nat1,
           ArrayRef<int, 1> nat2, ConstArrayRef<double, 1> atmas, int n1, int n2, ArrayRef<int, 1> ord,
           ArrayRef<double, 2> wk, ArrayRef<double, 2> c2, int m3, int nc2, bool map_atoms);

}  // namespace kvx

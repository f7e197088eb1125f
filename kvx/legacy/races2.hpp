// Frequency recalculation: the Cartesian Hessian of a molecule rebuilt from
// the output of an outside finite-difference frequency job, which lists the
// symmetry species of the molecule's coordinates and, for every displaced
// geometry, its Cartesian coordinates and the energy derivatives at the
// atoms; calculations flagged as bad are read again from a fix file
// computed at one fiftieth of the displacement.
#pragma once

#include <string>

#include "math/array_ref.hpp"

namespace legacy {

using lib::ArrayRef;
using lib::ConstArrayRef;

// The job's limits: atoms, Cartesian and displacement coordinates, species.
inline constexpr int races2_atoms = 140;
inline constexpr int races2_coords = 420;
inline constexpr int races2_species = 14;

// Units of the job's output and of its fix file.
inline constexpr int job_unit = 25;
inline constexpr int fix_unit = 35;

// Rebuilds the Hessian of the n atoms (1..140; element numbers nat0) whose
// reference geometry x0 (3 x 140, angstrom) is given, from the job output
// fname. fc (420 x 420, leading block 3n) holds a previous Hessian for the
// zero-frequency diagnostic on entry and the recalculated Cartesian Hessian
// on a true return, x0 then the improved reference geometry; mm must be 420.
// Every stage is printed on standard output.
//
// False when the output cannot be opened (nothing changed), or when the fix
// file cannot be opened (x0 back in angstrom; fname already holds the fix
// file's name: the name up to its last "." followed by ".badfix.out", or the
// name with ".badfix.out" appended when it has no "."). map_atoms is the
// analysis program's key of that name, which the atom mapping of each
// displaced geometry obeys.
//
// Stops (exit 1) with the texts of the job's checks ("no char table", "too
// many reps", "ncalc wrong", "energy only calcs", "tot calc ne grad calc",
// "missing displaced coords", "atomic symbol in disp coords", "missing
// forces", "nvib or iq not correct", "displ coords?", "dim m is align
// changed", "Unmapped atom") and, rather than return a Hessian that is not
// finite, for an element without a table mass or a singular displacement
// basis.
bool races2(ArrayRef<double, 2> x0, ArrayRef<double, 2> fc, ConstArrayRef<int, 1> nat0, int mm, int n,
            std::string& fname, bool map_atoms = true);

// The name of the fix file of the job output fname.
std::string fix_file_name(const std::string& fname);

// The last step of the Hessian: every pair fc(i,j), fc(j,i) of the leading
// n3 x n3 block becomes its mean, with an "fc asym" line for a pair more
// than 1e-4 apart.
void average_asymmetric_pairs(int n3, ArrayRef<double, 2> fc);

}  // namespace legacy

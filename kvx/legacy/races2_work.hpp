// What the two halves of the frequency recalculation share: the job's counts
// and the work matrices (420 x 420, one column per displacement coordinate)
// that the reading half fills and the Hessian half turns into the Hessian.
#pragma once

#include <string>

#include "kvx/legacy/races2.hpp"
#include "rt/array.hpp"

namespace legacy {

struct Races2Work {
  int n = 0;     // atoms
  int n3 = 0;    // 3n
  int nvib = 0;  // displacement coordinates
  int nsym1 = 0; // of them, the totally symmetric ones, displaced both ways
  rt::Array<double, 2> d1{"d1", races2_coords, races2_coords}, d2{"d2", races2_coords, races2_coords};
  rt::Array<double, 2> der1{"der1", races2_coords, races2_coords}, der2{"der2", races2_coords, races2_coords};
  rt::Array<double, 2> b{"b", races2_coords, races2_coords}, binv{"binv", races2_coords, races2_coords};
  rt::Array<double, 2> bo{"bo", races2_coords, races2_coords}, boinv{"boinv", races2_coords, races2_coords};
  rt::Array<double, 2> d{"d", races2_coords, races2_coords}, wk{"wk", races2_coords, races2_coords};
  rt::Array<bool, 1> badforce{"badforce", races2_coords};
  rt::Array<int, 1> nat{"nat", races2_atoms};        // elements of the last displaced geometry, aligned
  rt::Array<double, 1> ratmas{"ratmas", races2_coords};  // square root of the table mass, per coordinate
};

// The element masses of the job's table (amu); 0 for every element not in it.
double table_mass(int nat);

// The second half: the Hessian from the displaced geometries and
// derivatives in work, with x0 (3 x 140) in bohr; x0 returns in angstrom.
void races2_hessian(Races2Work& work, ArrayRef<double, 2> x0, ArrayRef<double, 2> fc);

// Angstrom per bohr in single precision, as the job's coordinates are
// converted.
inline constexpr double races2_bohr = static_cast<double>(0.529177249f);

}  // namespace legacy

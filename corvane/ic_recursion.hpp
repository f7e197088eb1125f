// A self-contained enumeration of vibrational product states for internal
// conversion: every product of levels nmin(i)..nmax(i) over the modes, by
// recursion over the modes, with its vibrational energy and a Poisson-type
// weight; the states within 50 cm-1 of an energy gap whose scaled weight
// exceeds 1000 are written, one line each. No step of a run calls it.
#pragma once

#include "rt/array.hpp"
#include "rt/format.hpp"

namespace corvane {

// The recursion's state (module ic_recursion): nmd modes, the output unit,
// the gap de and the partial state's energy e (eV) and weight f, the level
// ranges and current levels, and the level tables.
struct IcRecursion {
  int nmd = 0;
  int fid = 0;
  double de = 0;
  double e = 0;
  double f = 0;
  rt::Array<int, 1> nmin{"nmin"};
  rt::Array<int, 1> nmax{"nmax"};
  rt::Array<int, 1> n{"n"};
  rt::Array<double, 1> factorial{"factorial"};
  rt::Array<double, 1> s{"s"};
  rt::Array<double, 1> freq{"freq"};
  rt::Array<double, 2> es{"es"};  // (0:maxvib, nmd) level energies j freq(i)
  rt::Array<double, 2> fs{"fs"};  // (0:maxvib, nmd) level weights s(i)^j / j!
  rt::Format state_line{"(1X)"};  // the layout of a written state, nmd levels
};

// Writes on unit fid1 the line of every state of the level ranges (nmin1(i)
// up to the smaller of 15 and maxvib for every mode i; the level tables hold
// levels 0..maxvib) whose energy lies within 50 cm-1 of de1 and whose weight
// over the atomic unit of time exceeds 1000, in lexicographic order of the
// levels, the last mode fastest. Energies and frequencies in eV.
void get_ic(int fid1, int nmode, int maxvib, const rt::Array<double, 1>& factorial1, const rt::Array<int, 1>& nmin1,
            const rt::Array<int, 1>& nmax1, const rt::Array<double, 1>& s1, const rt::Array<double, 1>& freq1,
            double de1);

// Goes on with the recursion at mode imd.
void recur_ic(IcRecursion& ic, int imd);

}  // namespace corvane

// The legacy frequency package's process-wide records. They exist once for
// the whole run of the program that carries the package and are reached
// directly by the routines that use them:
//
//   symtr   the chosen point group, the partner atoms under each operation of
//           D2h and the symmetry-adapted combinations of the basis functions
//   cswap   one flag of the automatic group decision (iswap)
//   jjsymt  the sign each operation of D2h gives to each function type
//   ch      the labels of the irreducible representations of every group
//   atsymb  the package's element symbols, -1..103
//   cons    conversion factors
//   read1   the count of summaries written so far
//
// and the decimal digit that the matrix printer pr keeps in its row format
// from one call to the next. Everything is set up at start-up;
// reset_records() puts it back to that state, so that tests start clean.
//
// The package writes its traces on unit 16 and its summaries on units 1, 2,
// 7 and 8 without opening them: whoever calls it connects them first, and a
// write to an unconnected unit is a run-time error.
#pragma once

#include <string>

#include "rt/array.hpp"

namespace legacy {

// Capacities of the package.
inline constexpr int max_atoms = 140;      // ma
inline constexpr int max_functions = 420;  // mb: basis functions and combinations
inline constexpr int max_reps = 8;         // irreducible representations
inline constexpr int max_ops = 7;          // operations of D2h besides the identity
inline constexpr int max_element = 103;    // last entry of the element tables

// Units the package writes on without opening them.
inline constexpr int report_unit = 16;
inline constexpr int result_unit = 1;
inline constexpr int catalogue_unit = 2;
inline constexpr int internal_coord_unit = 7;
inline constexpr int imaginary_unit = 8;

struct Symtr {
  rt::Array<double, 1> stwt{"stwt", max_functions};
  int nptg = 0;  // 0 while no group has been chosen
  int nr = 0;    // representations of the chosen group (nrep in the diagonaliser)
  rt::Array<int, 1> ns{"ns", max_reps};
  rt::Array<int, 1> nslwr{"nslwr", max_reps};
  rt::Array<int, 1> nsupr{"nsupr", max_reps};
  rt::Array<int, 1> nstr{"nstr", max_functions};
  rt::Array<int, 2> istr{"istr", max_reps, max_functions};
  rt::Array<int, 2> jrels{"jrels", max_atoms, max_ops};
  rt::Array<int, 1> nsym{"nsym", max_functions};  // read and written by nothing
};

struct Cons {
  double au2ang = 0;  // angstrom per bohr
  double au2cm = 0;   // cm-1 per hartree
  double amu2au = 0;  // electron masses per atomic mass unit
};

struct Records {
  Records();

  Symtr symtr;
  int iswap = 0;                   // cswap
  rt::Array<int, 2> jsymt;         // jjsymt: (0:9, 0:7), +1 or -1
  rt::Array<std::string, 2> nmrep; // ch: (8, 8), 3 characters, left-aligned
  rt::Array<std::string, 1> atsym; // atsymb: (-1:103), 2 characters
  Cons cons;
  int nread = 0;                   // read1
  char pr_digit = '7';             // decimals of pr's row format, '*' when unusable
  rt::Array<double, 2> fc2{"fc2"}; // bchlp's scratch, allocated at its first call
};

// The one instance.
Records& records();
// Back to the start-up state.
void reset_records();

}  // namespace legacy

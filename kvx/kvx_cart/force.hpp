// A second way to a state's normal modes, which no step of a run takes: from
// the Cartesian force-constant matrix printed in a Turbomole
// vibrational-analysis output, mass-weighted and diagonalised here.
//
// The output as read (unit 15, from its start each time):
//  - a record with "total:" in columns 4-9: a word, then the atom count n;
//  - a record with "atomic coordinates" in columns 15-32 and the n atom
//    records after it: x, y, z (bohr) and the element symbol;
//  - a record with "CARTESIAN FORCE CONSTANT MATRIX" in columns 11-41, two
//    records, then the lower triangle of H (hartree/bohr^2) in blocks of six
//    columns: three header records, then the rows j = i..3n of the block
//    starting at column i, each "(14x,6F10.7)" with min(j - i + 1, 6) values.
// Records are read into an 80-character buffer.
#pragma once

#include <array>
#include <string_view>

#include "rt/array.hpp"

namespace kvx_cart {

inline constexpr int force_output_unit = 15;

// Constants of the force-constant readers.
namespace force_constants {
inline constexpr double au2ang = 0.529177249;
inline constexpr double au2cm = 219477.0;
inline constexpr double amu2au = 1822.88853;
// Atomic masses (amu) by atomic number 1..103, single-precision values
// widened; 0 for an element without a mass here (all but H, C, N, O, F, Ne,
// Na, Mg and Ag).
extern const std::array<double, 104> atmass;
}  // namespace force_constants

// The arrays of one force-constant calculation (n atoms, n3 = 3n).
struct Force {
  int n = 0;
  int n3 = 0;
  int ndbg = 0;  // set and read by no routine
  rt::Array<int, 1> nat{"nat"};            // n
  rt::Array<double, 2> x{"x"};             // 3 x n, angstrom
  rt::Array<double, 2> x1{"x1"}, x2{"x2"};  // filled by no routine
  rt::Array<double, 1> atmas{"atmas"};     // n, amu
  rt::Array<double, 1> atmas1{"atmas1"}, atmas2{"atmas2"};
  rt::Array<double, 1> ratmas{"ratmas"};   // 3n: sqrt(mass in electron masses) per coordinate
  rt::Array<double, 1> ratmas1{"ratmas1"}, ratmas2{"ratmas2"};
  rt::Array<double, 1> eval{"eval"};       // 3n, ascending
  rt::Array<double, 1> wk{"wk"};           // 3n, eigensolver work
  rt::Array<double, 1> omg{"omg"};         // 3n, signed frequencies in cm-1
  rt::Array<double, 1> omg1{"omg1"}, omg2{"omg2"};
  rt::Array<double, 2> c{"c"};             // 3n x 3n, eigenvectors as columns
  rt::Array<double, 2> c1{"c1"}, c2{"c2"};
  rt::Array<double, 2> fc{"fc"};           // 3n x 3n, mass-weighted, symmetric
  rt::Array<double, 1> pbuff{"pbuff"};     // 3n, one printed row
  rt::Array<double, 1> disp{"disp"};       // 3n, filled by no routine
  rt::Array<double, 2> kvx{"kvx"};         // 3n x 3n, filled by no routine
};

// Allocates every array for the current n and n3 (allocating an array that
// is present is a run-time error naming it, exit 2); frees them again.
void allocatefc(Force& f);
void deallocatefc(Force& f);

// Sets n and n3 from fname's "total:" record and allocates the arrays. A file
// without that record: a message on standard output and exit status 1.
void readatom(std::string_view fname, Force& f);

// Reads the geometry (stored in angstrom), atomic numbers (exact symbol
// lookup), masses and the printed force constants of fname; mass-weights H
// into fc and diagonalises it into eval and c, with omg = sign(eval)
// sqrt(|eval|) 219477.0. An element without a mass: "STOP mass not known";
// no force-constant marker: " No force matrix information found"; both exit
// status 1.
void readfc(std::string_view fname, Force& f);

}  // namespace kvx_cart

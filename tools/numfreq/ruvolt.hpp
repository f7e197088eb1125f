// ruvolt, started without arguments in PES-0 of a scan that tessim wrote and
// whose displaced geometries have been computed: the derivatives of the
// non-adiabatic coupling vector along the ground state's normal modes.
//
// Inputs: files.out; each listed name with ".log" (the displaced outputs,
// of which only the coupling block is read); ../gs-for.out (Hessian,
// geometry and masses of the ground state) and ../egrad.out (geometry and
// coupling at the reference geometry). Results: dRkl_abs.dat,
// dRkl_abs_diag.dat, dRkl.dat, dRkl_diag.dat and nacme.dat.
//
// The derivative of coupling component j with respect to Cartesian
// coordinate i is the central difference of the two displaced outputs of i,
// divided by the distance between their two steps; mass-weighted and carried
// into the normal modes it is drkl = C^T M^-1/2 J M^-1/2 C, with C the
// eigenvectors of the mass-weighted Hessian (all 3N modes, unprojected, in
// ascending order of eigenvalue).
#pragma once

#include <string>
#include <vector>

#include "math/array_ref.hpp"
#include "rt/array.hpp"
#include "tools/numfreq/displaced_name.hpp"

namespace numfreq {

inline constexpr const char* ground_state_output = "../gs-for.out";
inline constexpr const char* reference_coupling_output = "../egrad.out";
inline constexpr std::string_view coupling_heading = "cartesian nonadiabatic coupling matrix elements";

// The scan that files.out lists, checked: every entry after coord-0 a
// displaced name of an atom 1..natom, each Cartesian coordinate with exactly
// one entry on each side, the two steps of a coordinate apart.
struct Scan {
  int natom = 0;                           // count / 6
  std::vector<std::string> names;          // the list; names[0] is coord-0
  std::vector<Displacement> displacement;  // per entry; entry 0 not used
  rt::Array<double, 1> step_minus{"step_minus"};  // per coordinate 3(a-1)+ix
  rt::Array<double, 1> step_plus{"step_plus"};
};

// Checks the list before any output is read. An entry that breaks a rule
// above prints a message naming it and ends the program (exit 1).
Scan plan_scan(std::vector<std::string> names);

// The ground state's normal modes. mass is in electron masses, ratmas(i)
// the square root of the mass of coordinate i's atom, c the eigenvectors of
// the mass-weighted Hessian (columns, sign rule of diag_symm), eval their
// eigenvalues and freq = sign(eval) sqrt|eval| in hartree.
struct GroundModes {
  rt::Array<double, 1> mass{"mass"};
  rt::Array<double, 1> ratmas{"ratmas"};
  rt::Array<double, 1> eval{"eval"};
  rt::Array<double, 2> c{"c"};
  rt::Array<double, 1> freq{"freq"};
};

// fc: the Cartesian Hessian (hartree/bohr^2, 3N x 3N), mass-weighted in
// place; mass_amu: the masses in atomic mass units.
GroundModes ground_modes(int natom, rt::Array<double, 2>& fc, const rt::Array<double, 1>& mass_amu);

// The reference coupling nacme_x (3 x natom) along each mode:
// nacme_q_n3(m) = sum_i nacme_x(i) / sqrt(mass(i)) c(i, m).
rt::Array<double, 1> mode_coupling(const GroundModes& modes, lib::ConstArrayRef<double, 2> nacme_x);

// The coupling block of the displaced output entry + ".log" into nacme
// (3 x natom): below the first line holding the heading, per block of five
// atoms the next line holding "ATOM" and then the x, y and z rows, each read
// as numbers after its first five characters. A missing heading or block
// ends the program through error (exit 1); a missing file, a short row, a
// row cut by the end of the file or an output without egrad's closing line
// "egrad : all done" after the rows (a cut output) is a run-time error
// (exit 2) naming the file.
void read_displaced_coupling(const std::string& entry, int natom, rt::View<double, 2> nacme);

// r(k, b, ix, a, s): component k on atom b with atom a displaced along ix,
// s = 1 on the minus side, 2 on the plus side. Returns the mass-weighted
// Jacobian dr (3N x 3N): row = coupling component, column = coordinate.
rt::Array<double, 2> coupling_jacobian(const Scan& scan, const rt::Array<double, 5>& r,
                                       lib::ConstArrayRef<double, 1> ratmas);

// drkl = c^T dr c.
rt::Array<double, 2> mode_basis(lib::ConstArrayRef<double, 2> c, lib::ConstArrayRef<double, 2> dr);

void ruvolt_main(const std::vector<std::string>& args);

}  // namespace numfreq

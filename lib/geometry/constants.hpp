// Conversion factors of the analysis program family (kvx and the library
// routines it shares with corvane and ruvolt). The Cartesian program and the
// small tools keep shorter values of their own; these are not to be unified
// with theirs, since the results files of each program are defined by the
// values it has always used.
#pragma once

namespace constants {

// Angstrom per bohr.
inline constexpr double bohr_to_angstrom = 0.529177249;
// cm-1 per hartree.
inline constexpr double hartree_to_wavenumber = 219474.6307;
// eV per hartree.
inline constexpr double hartree_to_ev = 27.21139617;
// Electron masses per atomic mass unit.
inline constexpr double amu_to_electron_mass = 1822.88853;
// Debye per atomic unit of dipole moment.
inline constexpr double au_to_debye = 2.541580252938;
// Seconds per atomic unit of time.
inline constexpr double au_time_to_second = 2.4188843265e-17;

}  // namespace constants

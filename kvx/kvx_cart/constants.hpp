// Conversion factors of the Cartesian program. They are its own, shorter
// values; the analysis program keeps longer ones (lib/geometry/constants.hpp),
// and the two are not to be unified: each program's result files are defined
// by the values it has always used.
#pragma once

namespace kvx_cart::constants {

// Angstrom per bohr and bohr per angstrom, held in single precision and
// widened: 0.5291770100593567 and 1.8897260427474976.
inline constexpr double bohr_to_angstrom = static_cast<double>(0.529177f);
inline constexpr double angstrom_to_bohr = static_cast<double>(1.889726f);
// Electron masses per atomic mass unit.
inline constexpr double amu_to_electron_mass = 1822.88853;
// Hartree per cm-1 (not the reciprocal of the analysis program's factor).
inline constexpr double wavenumber_to_hartree = 4.55634e-6;

}  // namespace kvx_cart::constants

// Constants of the numerical-frequency tools (tessim and ruvolt).
#pragma once

namespace numfreq::constants {

// Electron masses per atomic mass unit: the masses of the ground-state output
// are turned into atomic units before they weight the Hessian.
inline constexpr double amu_to_electron_mass = 1822.88853;
// cm-1 per hartree, for the frequency columns of the result files.
inline constexpr double hartree_to_wavenumber = 219474.6307;
// A derivative of at most this magnitude is printed as zero in the two
// matrix files.
inline constexpr double zero_threshold = 1e-8;

}  // namespace numfreq::constants

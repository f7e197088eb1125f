// The constants of the sum-over-states program, each with the value the
// program uses. Energies inside the program are in hartree, dipoles in atomic
// units, rates in reciprocal atomic units of time.
#pragma once

namespace corvane {

inline constexpr double hartree_to_wavenumber = 219474.6307;  // cm-1 per hartree
inline constexpr double hartree_to_ev = 27.21139617;          // eV per hartree
inline constexpr double debye_per_au = 2.541580252938;        // debye per atomic unit of dipole
inline constexpr double au_time_fs = 0.024188843265;          // fs per atomic unit of time
inline constexpr double au_time_ps = 2.4188843265e-05;        // ps per atomic unit of time
inline constexpr double au_time_s = 2.4188843265e-17;         // s per atomic unit of time
inline constexpr double nm_per_wavenumber = 1.0e7;            // nm = 1e7 / cm-1

// 2 sqrt(2 ln 2): the full width at half maximum of a Gaussian over its
// standard deviation.
inline constexpr double fwhm_per_sigma = 2.3548200450309493;

// Intensity prefactors 4/(3 c^3) of emission and 4 pi^2/(3 c) of absorption,
// c the speed of light in atomic units.
inline constexpr double emission_prefactor = 5.181245921993817e-07;
inline constexpr double absorption_prefactor = 0.09602927244329258;

// The margin of 1000 cm-1 that the broadened spectra reach at least beyond
// their outermost lines, in hartree (a wide Gaussian's grid reaches further:
// grid_reach).
inline constexpr double spectrum_margin = 0.0045563352666800954;

inline constexpr double pi = 3.141592653589793;

// The highest vibrational quantum number the factorial table can hold:
// 171! is beyond the range of a double.
inline constexpr int max_maxvib = 170;

// Fixed units: the result file while it is read, and the log.
inline constexpr int result_unit = 10;
inline constexpr int log_unit = 20;

}  // namespace corvane

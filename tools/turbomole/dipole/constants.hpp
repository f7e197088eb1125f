// Conversion factors of the dipole-derivative tools. They keep the values
// these tools have always used; the analysis programs have their own.
#pragma once

namespace dipole_constants {

// Electron masses per atomic mass unit.
inline constexpr double amu_to_electron_mass = 1822.88853;
// Speed of light in cm/s.
inline constexpr double speed_of_light_cm = 29979245800.0;
// Seconds per atomic unit of time.
inline constexpr double au_time_to_second = 2.4188843265e-17;
inline constexpr double two_pi = 6.283185307179586;

}  // namespace dipole_constants

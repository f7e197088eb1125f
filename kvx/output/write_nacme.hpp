// The coupling file kvx.cart.nac: the energy gap, how the non-adiabatic
// coupling was carried from Cartesian to dimensionless normal coordinates,
// and per mode the coupling in five scalings with two quantities derived
// from it.
#pragma once

#include <string>
#include <string_view>

#include "math/array_ref.hpp"

namespace kvx {

// Writes fname (trailing blanks removed) whole or not at all, replacing a
// file of that name, for the modes i = start_mode..n3: start_mode 1 lists all
// modes under the label "N3:", 7 the vibrations under "N3-6:". energy is the
// gap E (hartree); freq(i) the signed frequency w (hartree), irrep(i) the
// species label (6 characters, printed right-adjusted) and nacme(i) the
// coupling g along the mass-weighted normal mode (atomic units) of row i.
// Each row holds i, i - 6, the label, w in cm-1, then
//   g, g / sqrt(|w|), a = E g / sqrt(|w|) (hartree), |a| in cm-1 and eV,
//   |a w / E / sqrt(2)| in cm-1, and |w (a / E)^2| in cm-1 and (as a rate
//   divided by the atomic unit of time) in s-1.
// Any other start_mode prints " start_mode is wrong! Exit!" on standard
// output and ends the run with exit status 1 before a file is opened.
void write_nacme(std::string_view fname, int n3, double energy, lib::ConstArrayRef<double, 1> freq,
                 lib::ConstArrayRef<std::string, 1> irrep, lib::ConstArrayRef<double, 1> nacme, int start_mode);

}  // namespace kvx

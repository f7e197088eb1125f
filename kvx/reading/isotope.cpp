#include "kvx/reading/isotope.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/elements.hpp"
#include "geometry/mass_weighting.hpp"
#include "kvx/reading/read_state.hpp"
#include "rt/format.hpp"
#include "rt/number_field.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"

namespace file_class {

void get_isotope(states& this_, int nm3, lib::ConstArrayRef<double, 1> mass_atom,
                 lib::ConstArrayRef<double, 1> mass_type) {
  // The per-atom list has nm3 entries; a larger molecule's further atoms
  // have no entry to take a mass from.
  const int atoms_listed = std::min(this_.natom, nm3);
  for (int i = 1; i <= atoms_listed; ++i)
    if (mass_atom(i) > 0.0) this_.mass(i) = mass_atom(i);

  const int elements_listed = std::min(lib::max_atomic_number, nm3);
  for (int k = 1; k <= elements_listed; ++k) {
    if (!(mass_type(k) > 0.0)) continue;
    for (int j = 1; j <= this_.natom; ++j)
      if (this_.nat(j) == k) this_.mass(j) = mass_type(k);
  }

  set_mass_weights(this_);
  int info = 0;
  lib::fc_to_fcm(this_.n3, this_.sqtmass, this_.fc, this_.fcm, 1, info);
}

void isotope_mass_range(int z, int& lo, int& hi) {
  const double table = z >= 1 && z <= lib::max_atomic_number ? lib::element_masses[static_cast<std::size_t>(z - 1)] : 0.0;
  if (!(table > 0.0)) {
    lo = z;
    hi = 3 * z;
    return;
  }
  const int a0 = static_cast<int>(std::lround(table));
  lo = std::max(1, (a0 + 1) / 2);
  hi = z == 1 ? 3 : 2 * a0;
}

namespace {

const rt::Format mass_shown("(F0.6)");

std::string mass_text(double m) { return std::string(rt::trim(rt::adjustl(rt::format_to_string(mass_shown, m)))); }

std::string symbol_of(int z) {
  return z >= 0 && z <= lib::max_atomic_number ? std::string(lib::element_symbols[static_cast<std::size_t>(z)])
                                               : std::to_string(z);
}

// The line of a refused mass, then the likely cause: a decimal comma splits
// one mass into two list entries (2,014 gives 2 to one entry and 14 to the
// next), which the entry before the refused one may show.
[[noreturn]] void refuse_mass(const std::string& line, const std::string& list, int i, double before) {
  rt::write_line(rt::stdout_unit, line);
  std::string hint =
      " A decimal comma splits one mass into two list entries: 2,014 gives 2 amu to one entry and 14 amu to the next.";
  if (i > 1 && before > 0.0)
    hint += " " + list + "(" + std::to_string(i - 1) + ") = " + mass_text(before) + " and " + list + "(" +
            std::to_string(i) + ") may be such a pair: write the mass with a decimal point.";
  rt::write_line(rt::stdout_unit, hint);
  rt::error_exit(rt::exit_data_error);
}

// True when the mass lies within half a mass unit of the element's range.
bool near_an_isotope(int z, double m) {
  if (z < 1 || z > lib::max_atomic_number) return true;
  int lo = 0, hi = 0;
  isotope_mass_range(z, lo, hi);
  return m >= lo - 0.5 && m <= hi + 0.5;
}

// The rule of near_an_isotope in words: the masses taken, then the mass
// numbers they come from. Real isotope masses stray from their mass number
// by up to a tenth of a unit (tritium 3.016, lead-208 207.977), hence the
// half unit.
std::string range_text(int z) {
  int lo = 0, hi = 0;
  isotope_mass_range(z, lo, hi);
  return rt::decimal_text(lo - 0.5, 6) + " to " + rt::decimal_text(hi + 0.5, 6) + " amu (mass numbers " + std::to_string(lo) + " to " +
         std::to_string(hi) + ", within half a unit)";
}

}  // namespace

void report_isotope_masses(const states& s, bool if_isotope, int nm3, lib::ConstArrayRef<double, 1> mass_atom,
                           lib::ConstArrayRef<double, 1> mass_type) {
  const int elements_listed = std::min(lib::max_atomic_number, nm3);
  if (!if_isotope) {
    bool given = false;
    for (int i = 1; i <= nm3 && !given; ++i) given = mass_atom(i) > 0.0;
    for (int k = 1; k <= elements_listed && !given; ++k) given = mass_type(k) > 0.0;
    if (given)
      rt::write_line(rt::stdout_unit, " Masses are given in mass_atom or mass_type, but if_isotope is .false.: every "
                                      "atom keeps the mass of its frequency file.");
    return;
  }
  for (int i = s.natom + 1; i <= nm3; ++i)
    if (mass_atom(i) > 0.0)
      refuse_mass(" Error! mass_atom(" + std::to_string(i) + ") = " + mass_text(mass_atom(i)) +
                      " amu names no atom: the molecule has " + std::to_string(s.natom) + " atoms.",
                  "mass_atom", i, mass_atom(i - 1));
  for (int k = 1; k <= elements_listed; ++k)
    if (mass_type(k) > 0.0 && !near_an_isotope(k, mass_type(k)))
      refuse_mass(" Error! mass_type(" + std::to_string(k) + ") = " + mass_text(mass_type(k)) + " amu for element " +
                  symbol_of(k) + " (Z = " + std::to_string(k) + "): no isotope of " + symbol_of(k) +
                      " comes near it; it takes " + range_text(k) + ".",
                  "mass_type", k, k > 1 ? mass_type(k - 1) : 0.0);
  std::vector<std::string> lines;
  for (int j = 1; j <= s.natom; ++j) {
    const int z = s.nat(j);
    std::string key;
    double m = 0.0;
    if (z >= 1 && z <= elements_listed && mass_type(z) > 0.0) {
      key = "mass_type(" + std::to_string(z) + ")";
      m = mass_type(z);
    } else if (j <= nm3 && mass_atom(j) > 0.0) {
      key = "mass_atom(" + std::to_string(j) + ")";
      m = mass_atom(j);
      if (!near_an_isotope(z, m))
        refuse_mass(" Error! " + key + " = " + mass_text(m) + " amu for atom " + std::to_string(j) + " (" +
                    symbol_of(z) + std::to_string(j) + "): no isotope of " + symbol_of(z) +
                        " comes near it; it takes " + range_text(z) + ".",
                    "mass_atom", j, j > 1 ? mass_atom(j - 1) : 0.0);
    } else {
      continue;
    }
    lines.push_back("   " + symbol_of(z) + std::to_string(j) + "  " + mass_text(m) + " amu  (" + key + ")");
  }
  if (lines.empty()) {
    rt::write_line(rt::stdout_unit, " if_isotope is .true., but no atom takes a mass from mass_atom or mass_type.");
    return;
  }
  rt::write_line(rt::stdout_unit, " Masses from the input, in both states (the others are those of the frequency files):");
  for (const std::string& l : lines) rt::write_line(rt::stdout_unit, l);
}

}  // namespace file_class

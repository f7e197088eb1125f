/*
 * Prints one state's vibrations twice side by side, from the plain diagonalisation (freq1) and
 * from the symmetry-blocked one (freq), and compares them as it goes. The largest permitted
 * difference decides the outcome: a small one only sets a flag that adds a warning after the
 * table, a large one explains itself on standard output and ends the run from inside the loop. The
 * file type, atom count and atom lists follow only when the table was completed. The state is read
 * and not changed, and the frequencies are compared after conversion to cm-1.
 */
#include "kvx/output/report_point_group.hpp"

#include <charconv>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "geometry/constants.hpp"
#include "rt/format.hpp"
#include "rt/list_output.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace kvx {

namespace {

// Modes 1 to 6 are the translations and rotations (1 to 5 for a linear
// molecule, file_class::first_vibration); the table starts after.
// Moves in cm-1, both compared strictly: above the first a warning, above
// the second the blocked modes are not the state's modes.
constexpr double warn_move = 0.01;
constexpr double stop_move = 5.0;

const rt::Format group_line("('Point group:',2x,a)");
const rt::Format table_header("(a6,2x,2a20)");
// The column widths repeat those of table_header, which keeps the two frequency columns under
// their headings.
const rt::Format mode_row("(a6,2x,2f20.2)");
const rt::Format file_type_line("(2x,'file type   ',7x,':',a20)");
const rt::Format file_version_line("(2x,'file version',7x,':',a20)");
const rt::Format atom_count_line("(2x,'Number of atoms',4x,':',i20)");
const rt::Format atomic_number_title("(2x,'Atomic number',6x,':')");
const rt::Format atomic_numbers("(2x,10i10)");
const rt::Format atomic_symbol_title("(2x,'Atomic symbol',6x,':')");
const rt::Format atomic_symbols("(2x,10a10)");
const rt::Format atomic_mass_title("(2x,'Atomic masses',6x,':')");
const rt::Format atomic_masses("(2x,10f10.5)");

void write_rule(int fout) { rt::write_line(fout, std::string(80, '-')); }

// Width 0 takes as many columns as the number needs, so the value can stand inside a sentence
// without padding.
const rt::Format wavenumber_shown("(f0.2)");

std::string wavenumber(double v) { return std::string(rt::trim(rt::format_to_string(wavenumber_shown, v))); }

// The tolerance as the input gave it: its shortest decimal form.
std::string tolerance(double v) {
  char text[32];
  // Without a precision, std::to_chars gives the shortest text that reads back to the same double:
  // 0.001 stays 0.001, while 0.0001 becomes 1e-04. The longest such text of a double has 24
  // characters, so the 32 of the buffer suffice and only the end pointer is needed.
  const auto end = std::to_chars(std::begin(text), std::end(text), v).ptr;
  return std::string(text, end);
}

// What the stop on a symmetry-blocked vibration means and what runs instead:
// the state, its file and the group, the vibration and both frequencies,
// and the keys that go on from there (enforce_symm, unless it was given).
void explain_blocked_modes(const file_class::states& this_, int state_number, bool enforced, int mode, double nosymm,
                           double symm) {
  // Counts from the first vibration instead of the first mode: mode 9 is vibration 3 where the
  // vibrations start at 7, and vibration 4 for a linear molecule, where they start at 6.
  const int vibration = mode - file_class::first_vibration(this_) + 1;
  const std::string group(rt::trim(this_.new_pgrp));
  rt::write_line(rt::stdout_unit,
                 "State " + std::to_string(state_number) + " (" + std::string(rt::trim(this_.ffreq)) + "), point group " +
                     group + ": vibration " + std::to_string(vibration) + " (mode " + std::to_string(mode) + ") is " +
                     wavenumber(nosymm) + " cm-1 from the whole Hessian and " +
                     wavenumber(symm) + " cm-1 from its symmetry blocks, more than " +
                     wavenumber(stop_move) + " cm-1 apart.");
  // With enforce_symm already in use it cannot be offered as the way on, so this branch names only
  // the run without point_group and returns before the general advice.
  if (enforced) {
    rt::write_line(rt::stdout_unit, "enforce_symm made the geometry and the Hessian symmetric in " + group +
                                        " (symm_tol = " + tolerance(this_.symm_tol) +
                                        " bohr), yet the blocks do not give the state's modes.");
    rt::write_line(rt::stdout_unit, "Without point_group the run goes on, the modes not labelled by species.");
    return;
  }
  rt::write_line(rt::stdout_unit,
                 "The geometry has the symmetry of " + group + " within symm_tol = " + tolerance(this_.symm_tol) +
                     " bohr, but its Hessian has not: its blocks do not give the state's modes.");
  rt::write_line(rt::stdout_unit,
                 "enforce_symm = .true. makes the geometry and the Hessian exactly symmetric in " + group +
                     " before the modes are blocked; without point_group the modes are not labelled by species.");
}

}  // namespace

void print_point_group(const file_class::states& this_, int state_number, bool enforced, int fout) {
  constexpr double to_cm = constants::hartree_to_wavenumber;
  rt::write(fout, group_line, this_.new_pgrp);
  write_rule(fout);
  rt::write(fout, table_header, "irrep", "nosymm", "symm_diag");
  write_rule(fout);
  bool warn = false;
  for (int i = file_class::first_vibration(this_); i <= this_.n3; ++i) {
    // The two lists are compared position by position, so row i assumes that both hold their modes
    // in the same order. For 1000.00 and 1000.30 cm-1 the difference is 0.30, which sets the
    // warning and lets the run go on.
    const double df = std::fabs(this_.freq(i) - this_.freq1(i)) * to_cm;
    const std::string_view label = rt::trim(this_.irrep(i));
    const double nosymm = this_.freq1(i) * to_cm;
    const double symm = this_.freq(i) * to_cm;
    rt::write(fout, mode_row, label, nosymm, symm);
    if (df > warn_move && df < stop_move) warn = true;
    // The row has already gone to the report, so the report ends with the mode that stopped the
    // run. The explanation must come before error_exit, which ends the program; later modes are
    // not examined.
    if (df > stop_move) {
      rt::write_list(rt::stdout_unit, "Symmetric diagonalization are not same as diagonalization");
      rt::write(rt::stdout_unit, mode_row, label, nosymm, symm);
      explain_blocked_modes(this_, state_number, enforced, i, nosymm, symm);
      rt::write_list(rt::stdout_unit, "Stop!");
      rt::error_exit(rt::exit_data_error);
    }
  }
  write_rule(fout);
  // Reached only when no mode exceeded stop_move, so the warning speaks of small shifts alone and
  // appears once, however many modes moved.
  if (warn) {
    rt::write_line(fout, "");
    rt::write_line(fout, "Warning: frequences are changed after finding symmetry!");
  }
  rt::write_line(fout, "");
  rt::write(fout, file_type_line, rt::trim(this_.ffreq_type));
  rt::write(fout, file_version_line, rt::trim(this_.ffreq_version));
  rt::write_line(fout, "");
  rt::write(fout, atom_count_line, this_.natom);
  rt::write_line(fout, "");

  const int n = this_.natom;
  // The atom data are gathered into whole lists first, because each list goes out in a single
  // write whose format breaks it into lines of ten; a write per atom would give a line per atom.
  std::vector<int> nat;
  std::vector<std::string> symbol;
  std::vector<double> mass;
  for (int a = 1; a <= n; ++a) {
    nat.push_back(this_.nat(a));
    symbol.push_back(std::string(rt::trim(this_.symbol(a))));
    mass.push_back(this_.mass(a));
  }
  rt::write(fout, atomic_number_title);
  rt::write(fout, atomic_numbers, nat);
  rt::write_line(fout, "");
  rt::write(fout, atomic_symbol_title);
  rt::write(fout, atomic_symbols, symbol);
  rt::write_line(fout, "");
  rt::write(fout, atomic_mass_title);
  rt::write(fout, atomic_masses, mass);
}

}  // namespace kvx

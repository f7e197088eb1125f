// What the tests of the state construction share: the real and hand-made
// frequency files, running steps inside a scratch directory (the Gaussian
// checkpoint file is looked for in the working directory), reading a state
// the way the main program does, and capturing what a step prints.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "kvx/reading/frequency_file.hpp"
#include "kvx/reading/oniom_index.hpp"
#include "kvx/reading/read_state.hpp"
#include "kvx/reading/state_allocation.hpp"
#include "kvx/states.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"
#include "termination.hpp"
#include "text_files.hpp"

namespace kvx_test {

// The NWChem formaldehyde pair and the hand-made Gaussian logs with their
// checkpoint files (see data/gaussian/make_fixtures.py).
inline std::string nwchem_file(const std::string& name) {
  return std::string(KVX_NWCHEM_DATA).append("/").append(name);
}
inline std::string gaussian_file(const std::string& name) {
  return std::string(KVX_GAUSSIAN_DATA).append("/").append(name);
}

// What NWChem 7.0.2 printed for the pair (cm-1, modes 7-12, "P.Frequency").
inline constexpr double s0_projected[6] = {1198.45, 1279.59, 1563.10, 1849.95, 2916.63, 2967.66};
inline constexpr double d0_projected[6] = {869.47, 1070.62, 1273.76, 1703.99, 2834.98, 2927.48};

// The out-of-plane bend (b1) and the CH2 rock (b2), modes 7 and 8 of S0,
// trade places in the cation, so a run that pairs the modes by their order
// puts modes of different symmetry, whose overlap is zero, in rows 7 and 8;
// it says so on standard output.
inline const std::string formaldehyde_pairing_warning =
    "Warning! 2 of 6 vibrational rows of the result files pair modes whose overlap |S(g,e)| is below 0.5.\n"
    "The worst is row 7: mode 7 of state 1 (1198.45 cm-1) with mode 7 of state 2 (869.47 cm-1), |S(g,e)| = 0.0000.\n"
    "The rows pair the modes by their order (sort_mode = 0): rerun kvx with sort_mode = 1, which pairs them by "
    "their overlap, before corvane reads the result files.\n";

using test_support::read_file;

// Copies a file into the directory under the given name.
inline void copy_into(const test_support::ScratchDir& dir, const std::string& from, const std::string& name) {
  std::filesystem::copy_file(from, dir.file(name), std::filesystem::copy_options::overwrite_existing);
}

// The working directory is dir while the object lives.
class InDirectory {
public:
  explicit InDirectory(const std::string& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDirectory() { std::filesystem::current_path(previous_); }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

private:
  std::filesystem::path previous_;
};

// A state read from ffreq as the main program reads it (run steps 9 to 14),
// in the working directory.
inline file_class::states read_state(const std::string& ffreq) {
  file_class::states st;
  st.ffreq = rt::fit(ffreq, file_class::file_name_len);
  file_class::get_na(st);
  file_class::kvx_allocate(st);
  kvx::get_oniom_index(st);
  file_class::get_hess(st);
  return st;
}

// Runs f with standard output captured; returns what it printed and the exit
// status it ended with (-1 when it returned).
using test_support::printed_and_status;

// The banner lines by which a Gaussian log is recognised (Gaussian 16).
inline const std::string gaussian_banner =
    " Entering Gaussian System, Link 0=g16\n"
    " ******************************************\n"
    " Gaussian 16:  ES64L-G16RevC.01  3-Jul-2019\n"
    " ******************************************\n";

// The lines of a Gaussian excited-state calculation of three states that
// followed state 2, as the energy reader looks for them: the SCF energy, the
// table of transition dipoles (state 2's row dipole2, three numbers), the
// states' blocks with the total energy after state 2's, as Gaussian prints it
// for the state it follows.
inline std::string gaussian_excited_state_lines(const std::string& scf, const std::string& total,
                                                const std::string& dipole2) {
  return " SCF Done:  E(RB3LYP) =  " + scf +
         "     A.U. after   10 cycles\n"
         " Ground to excited state transition electric dipole moments (Au):\n"
         "       state          X           Y           Z        Dip. S.      Osc.\n"
         "         1         0.1000      0.2000      0.2000      0.0900      0.0010\n"
         "         2    " +
         dipole2 +
         "      0.2500      0.0100\n"
         "         3         0.0000      0.0000      0.1000      0.0100      0.0010\n"
         " Excited State   1:      Singlet-A1     3.0000 eV  413.28 nm  f=0.0010  <S**2>=0.000\n"
         " Excited State   2:      Singlet-B1     4.0000 eV  309.96 nm  f=0.0100  <S**2>=0.000\n"
         " This state for optimization and/or second-order correction.\n"
         " Total Energy, E(TD-HF/TD-DFT) =  " +
         total +
         "\n"
         " Copying the excited state density for this state as the 1-particle RhoCI density.\n"
         " Excited State   3:      Singlet-B2     5.0000 eV  247.97 nm  f=0.0010  <S**2>=0.000\n";
}

// hartree to cm-1, as the report converts.
inline double wavenumber(double hartree) { return hartree * 219474.6307; }

}  // namespace kvx_test

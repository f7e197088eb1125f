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

#include "kvx/frequency_file.hpp"
#include "kvx/oniom_index.hpp"
#include "kvx/read_state.hpp"
#include "kvx/state_allocation.hpp"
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
inline std::string nwchem_file(const std::string& name) { return std::string(KVX_NWCHEM_DATA) + "/" + name; }
inline std::string gaussian_file(const std::string& name) { return std::string(KVX_GAUSSIAN_DATA) + "/" + name; }

// What NWChem 7.0.2 printed for the pair (cm-1, modes 7-12, "P.Frequency").
inline constexpr double s0_projected[6] = {1198.45, 1279.59, 1563.10, 1849.95, 2916.63, 2967.66};
inline constexpr double d0_projected[6] = {869.47, 1070.62, 1273.76, 1703.99, 2834.98, 2927.48};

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

// hartree to cm-1, as the report converts.
inline double wavenumber(double hartree) { return hartree * 219474.6307; }

}  // namespace kvx_test

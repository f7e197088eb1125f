// The Cartesian program kvx_cart: compares the normal modes of two
// electronic states of one molecule from the Turbomole files of each state
// (coordinates, normal modes, printed vibrational analysis), in Cartesian
// normal coordinates only. Each state goes into its own principal-axis
// frame; of the four candidate Eckart rotations of state 1 onto state 2 the
// one whose ground-state displacements carry the smallest reorganization
// energy is kept; the run writes kvx.com, kvx.dus, kvx.mth and kvx.abs and
// the trace "log" in the working directory.
//
// Input: the namelist group "control" on standard input.
//   fcoord  coordinate files of states 1 and 2   ("coord-gs", "coord-es")
//   fmodes  normal-mode files                    ("modes-gs", "modes-es")
//   fforce  vibrational-analysis outputs         ("force-gs", "force-es")
//   fgauss, isorder, issymm: read, no effect.
// Names are 80 characters (longer ones cut), used without trailing blanks.
#pragma once

#include <string>
#include <vector>

#include "rt/array.hpp"
#include "rt/namelist.hpp"
#include "rt/text.hpp"

namespace kvx_cart {

inline constexpr int log_unit = 10;
inline constexpr std::size_t file_name_len = rt::file_name_capacity;

// The keys of the group control.
struct Control {
  rt::Array<std::string, 1> fcoord{"fcoord", 2};
  rt::Array<std::string, 1> fmodes{"fmodes", 2};
  rt::Array<std::string, 1> fforce{"fforce", 2};
  rt::Array<std::string, 1> fgauss{"fgauss", 2};
  bool isorder = false;
  bool issymm = false;
};

// Every file a run writes, in the working directory: the trace, the
// geometries and the result family.
inline constexpr const char* output_files[] = {"log", "kvx.com", "kvx.dus", "kvx.mth", "kvx.abs"};

// No file the run reads (standard input and the six files of the group) may
// be one it writes: a message naming both and exit 1 before the trace is
// opened (rt::require_inputs_apart_from_outputs).
void require_inputs_apart_from_outputs(const Control& k);

// The defaults, then the group read from unit (standard input in a run). A
// group that cannot be read is a run-time error (exit 2).
Control read_control(int unit);

// The group control: every key of k by its name, type and declared length.
rt::Namelist control_group(Control& k);

// The run; command-line arguments are not used.
void kvx_cart_main(const std::vector<std::string>& args);

}  // namespace kvx_cart

// The five result files of ruvolt. Each is written whole or not at all.
// Row m is mode m of the ground state (ascending eigenvalue, all 3N modes);
// frequencies are given in hartree and printed in cm-1.
#pragma once

#include <string>
#include <string_view>

#include "math/array_ref.hpp"

namespace numfreq {

// One line per row m of drkl: for l = 1..3N, drkl(m, l) (its magnitude when
// magnitude is set) in es15.6; a value of magnitude at most 1e-8 is
// written as 0.000000E+00.
void write_derivative_matrix(const std::string& path, lib::ConstArrayRef<double, 2> drkl, bool magnitude);

// One line per mode, (i8,f11.2,2x,es15.6): m, the frequency in cm-1 and
// drkl(m, m) (its magnitude when magnitude is set), without the zero
// threshold.
void write_derivative_diagonal(const std::string& path, lib::ConstArrayRef<double, 1> freq,
                               lib::ConstArrayRef<double, 2> drkl, bool magnitude);

// One line per mode, (i8,f11.2,2x,f15.7,f15.7): m, the frequency in cm-1,
// the reference coupling along the mode and drkl(m, m).
void write_mode_couplings(const std::string& path, lib::ConstArrayRef<double, 1> freq,
                          lib::ConstArrayRef<double, 1> nacme_q_n3, lib::ConstArrayRef<double, 2> drkl);

// dRkl_abs.dat, dRkl_abs_diag.dat, dRkl.dat, dRkl_diag.dat and nacme.dat,
// in this order, into the working directory. Before the first is opened,
// every number of the five is checked to read back (rt::NumberField): one
// that does not stops the run (exit 1) naming the file, the mode and the
// quantity, with cause (what the caller knows of the inputs) as the
// message's second line.
void write_result_files(lib::ConstArrayRef<double, 1> freq, lib::ConstArrayRef<double, 1> nacme_q_n3,
                        lib::ConstArrayRef<double, 2> drkl, std::string_view cause = {});

}  // namespace numfreq

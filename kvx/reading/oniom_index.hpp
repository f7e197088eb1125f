// The high-layer atoms of an ONIOM calculation: where each one stands among
// all atoms of the file, per atom (iqm) and per Cartesian coordinate (iqm3),
// so that the state can take their rows out of the whole system's data.
#pragma once

#include <string_view>

#include "kvx/states.hpp"
#include "math/array_ref.hpp"

namespace kvx {

// For an ONIOM state (ifoniom): iqm(1..natom) from the layers that ffreq
// echoes, ascending, and iqm3(3(i-1)+k) = 3(iqm(i)-1)+k. Any other state is
// left as it is and no file is read.
void get_oniom_index(file_class::states& this_);

// The same two steps on the named file into the caller's arrays, whatever
// the file is. A file that does not give a position for each of the natom
// high-layer atoms (no ONIOM atom list, another program's output, fewer
// high-layer atoms) prints three lines naming the file and the counts on
// standard output and ends the run with exit status 1. More high-layer atoms
// than natom is an index error of the reader (exit 2).
void get_oniom_index1(std::string_view fname, int natom, int nqmmm, lib::ArrayRef<int, 1> iqm,
                      lib::ArrayRef<int, 1> iqm3);

}  // namespace kvx

// The report's geometry and frequency blocks. Each writes one block of one
// state into the report unit and keeps nothing; the main program calls them
// at fixed points of the run, state 1 before state 2. A state number other
// than 1 or 2 is an index error (exit 2).
#pragma once

#include <string_view>

#include "kvx/parameters.hpp"

namespace kvx {

// The geometry as read (x0), in angstrom, with each atom's symbol and mass,
// under the title massage (written without its trailing blanks). The atom
// loop runs over run.natom, state 1's atom count.
void print_coord_origin(const parameters::Run& run, int fout, int istate, std::string_view massage);
// The same block for the geometry in its current frame (x).
void print_coord(const parameters::Run& run, int fout, int istate, std::string_view massage);
// "Original freq": the frequencies of the Hessian as read (freq0), in cm-1,
// ten to a line.
void print_freq0(const parameters::Run& run, int fout, int istate);
// "Projected freq": the current frequencies (freq), in cm-1.
void print_freq(const parameters::Run& run, int fout, int istate);

}  // namespace kvx

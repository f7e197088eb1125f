// Two Turbomole sections that ChemShell outputs carry as well, since ChemShell
// prints what the Turbomole run it drives printed.
#pragma once

#include <string_view>

#include "qm/output_file.hpp"
#include "rt/array.hpp"

namespace lib::qm::turbomole {

// Every Turbomole program ends its output with a line "<program> : all
// done" (egrad, escf, force, ...): an output without it after the numbers
// read has been cut or stopped early.
inline constexpr std::string_view all_done = ": all done";

// After a heading of the atomic-weight table: the rows start at the next line
// whose word 1 is digits only, mass in word 3. Without such a line nothing is
// read (info stays -1).
void read_weight_rows(OutputFile& file, int natom, rt::View<double, 1> mass, int& info);

// The coordinate section, read from the top: below its heading and the next
// line that begins with a letter, one row per atom with the element symbol in
// word 4; standard masses of the symbols.
void masses_from_coordinate_section(OutputFile& file, int natom, rt::View<double, 1> mass, int& info);

}  // namespace lib::qm::turbomole

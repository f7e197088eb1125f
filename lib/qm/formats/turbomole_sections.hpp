// Two Turbomole sections that ChemShell outputs carry as well, since ChemShell
// prints what the Turbomole run it drives printed.
#pragma once

#include <string_view>

#include "qm/output_file.hpp"
#include "rt/array.hpp"
#include "rt/labelled_table.hpp"

namespace lib::qm::turbomole {

// Every Turbomole program ends its output with a line "<program> : all
// done" (egrad, escf, force, ...): an output without it after the numbers
// read has been cut or stopped early.
inline constexpr std::string_view all_done = ": all done";

// After a heading of the atomic-weight table: the rows start at the next line
// whose word 1 is digits only, mass in word 3. Without such a line nothing is
// read (info stays -1).
void read_weight_rows(OutputFile& file, int natom, rt::View<double, 1> mass, int& info);

// The words after the mass (word 3) of a row of the atomic-weight table,
// where the row has any: the mark "*" of a special isotope alone. A mass
// written with a decimal comma ("12,01115") or split by a blank ("12
// .01115") shows as a word after it, and is refused as the mass it is,
// naming the row; so is any other word there.
void require_isotope_mark_alone(const rt::LabelledTable& row);

// The coordinate section, read from the top: below its heading and the next
// line that begins with a letter, one row per atom with the element symbol in
// word 4; standard masses of the symbols.
void masses_from_coordinate_section(OutputFile& file, int natom, rt::View<double, 1> mass, int& info);

}  // namespace lib::qm::turbomole

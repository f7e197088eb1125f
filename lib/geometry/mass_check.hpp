// Checks shared by the routines that mass-weight.
#pragma once

#include <string_view>

#include "math/array_ref.hpp"

namespace lib::detail {

// An atom without a usable mass (0 from the element table, or a negative or
// undefined value) would turn every quantity it touches into Inf or NaN
// without a word. The first such entry among values(1..count) prints
//   " Error! Atom <a> has no positive mass: <consequence>"
// on standard output and ends the program with exit status 1. Entry k
// belongs to atom (k-1)/per_atom + 1.
void require_positive_masses(int count, ConstArrayRef<double, 1> values, int per_atom,
                             std::string_view consequence);

// The checks the two conversions make before writing anything: info = 0, or
// -1 for n3 < 1, or -2 for a direction other than 1 and -1. True when the
// conversion may go ahead.
bool conversion_arguments_usable(int n3, int direction, int& info);

}  // namespace lib::detail

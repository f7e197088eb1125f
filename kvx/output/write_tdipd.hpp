// The dipole file kvx.cart.dip: the reference transition dipole and its
// derivatives along the vibrational modes.
#pragma once

#include <string_view>

#include "kvx/states.hpp"

namespace kvx {

// Writes the file named prefix (trailing blanks removed, cut at 200
// characters) followed by ".dip", whole or not at all, replacing a file of
// that name; records of format (i6,3f15.7): 0 and dip0, then for each mode
// i = 7..n3 the number i - 6 and tdipd_q(1..3, i), atomic units. The six
// translations and rotations are never written; a linear state has five,
// and its vibrations i = 6..n3 are numbered i - 5. A value that would not read
// back as a number (rt::NumberField) stops the run (exit 1) before the file
// is opened, naming the mode and the largest derivative of the dipole file.
void write_tdipd(const file_class::states& this_, std::string_view prefix);

}  // namespace kvx

// The check of the mode pairing that the result files show: each vibrational
// row (7 to n3, or 6 to n3 for a molecule linear in both states) stands for
// one mode with a frequency in each state, which is
// sound only when the two modes of the row overlap.
#pragma once

#include "kvx/states.hpp"
#include "rt/array.hpp"

namespace kvx {

// Below this |S(g,e)| a row pairs modes that are mostly different motions.
inline constexpr double weak_pair_overlap = 0.5;
// Below this (cm-1) a mode moves nothing that its frequency could tell
// apart from a translation or rotation, and its overlaps with the modes of
// the other state are arbitrary.
inline constexpr double rigid_mode_wavenumber = 1.0;

// The vibrational rows are the rows i = 7..n3 (6..n3 when both states are
// linear, file_class::first_vibration) that pair mode
// g = order(i, 1) of state 1 with mode e = order(i, 1) of state 2, both
// vibrations. When any of them has an overlap |S(g,e)| (state 1's s) below
// weak_pair_overlap, writes a warning into the report (unit fout) and onto
// standard output: the number of such rows, the worst one with its modes,
// frequencies and overlap, and sort_mode, the key that pairs the modes by
// their overlap (or, when sort_mode 1 to 3 already does, that these modes
// mix). Otherwise writes nothing.
void warn_on_weak_pairs(const rt::Array<file_class::states, 1>& state, int sort_mode, int fout);

}  // namespace kvx

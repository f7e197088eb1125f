// The Duschinsky-block table of the analysis program. Its input data own it:
// the block set-up fills it (a step no run reaches) and in_block reads it. It
// lives here because in_block is a library routine. Both are zero when the
// program starts.
#pragma once

#include "rt/array.hpp"

namespace input_data {

// Capacity of the table: mode ranges that can be held.
inline constexpr int max_dush_blocks = 1500;

// Number of valid columns of mdus_block, 0 to max_dush_blocks.
extern int m_dush_block;
// 2 x max_dush_blocks: column k is the range of modes mdus_block(1,k) to
// mdus_block(2,k), both inclusive.
extern rt::Array<int, 2> mdus_block;

}  // namespace input_data

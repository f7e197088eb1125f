/*
 * Defines the table's storage; while the count is 0, in_block finds no range.
 */
#include "math/dush_block_table.hpp"

namespace input_data {

int m_dush_block = 0;
rt::Array<int, 2> mdus_block("mdus_block", 2, max_dush_blocks);

}  // namespace input_data

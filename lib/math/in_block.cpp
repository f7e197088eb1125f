/*
 * Scans the valid columns in order and stops at the first inclusive range that holds i.
 */
#include "math/dush_block_table.hpp"
#include "math/index_sort.hpp"

namespace lib {

bool in_block(int i) {
  for (int k = 1; k <= input_data::m_dush_block; ++k)
    if (input_data::mdus_block(1, k) <= i && i <= input_data::mdus_block(2, k)) return true;
  return false;
}

}  // namespace lib

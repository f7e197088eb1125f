/*
 * Hands over to index_sort_view, adding only the message for a full stack.
 */
#include "math/index_sort.hpp"

namespace lib {

void indexx(int n, ConstArrayRef<double, 1> arr, ArrayRef<int, 1> indx) {
  index_sort_view(n, arr, indx, "NSTACK too small in indexx");
}

}  // namespace lib

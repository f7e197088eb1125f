/*
 * Sorts through indexx and reverses the finished index vector only for ntype -1, so equal values
 * swap their order too.
 */
#include "math/index_sort.hpp"

namespace lib {

void dorder(int n, ConstArrayRef<double, 1> arr, ArrayRef<int, 1> indx, int ntype) {
  if (n <= 0) return;
  indexx(n, arr, indx);
  if (ntype == -1) reverse_order(n, indx);
}

}  // namespace lib

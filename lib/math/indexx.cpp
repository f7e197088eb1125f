#include "math/index_sort.hpp"

namespace lib {

void indexx(int n, ConstArrayRef<double, 1> arr, ArrayRef<int, 1> indx) {
  if (n <= 0) return;
  require_size(arr, n);
  require_size(indx, n);
  index_sort_ascending(n, &arr(arr.lbound(1)), &indx(indx.lbound(1)), "NSTACK too small in indexx");
}

}  // namespace lib

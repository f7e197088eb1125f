#include "corvane/indexx.hpp"

#include "math/index_sort.hpp"

namespace corvane {

void indexx(std::int64_t n, const rt::Array<double, 1>& arr, rt::Array<std::int64_t, 1>& indx) {
  if (n <= 0) return;
  // Both arrays must hold n elements; checked once so the sort runs unchecked.
  arr(n);
  indx(n);
  lib::index_sort_ascending<std::int64_t>(n, &arr(1), &indx(1), "NSTACK too small in indexx");
}

}  // namespace corvane

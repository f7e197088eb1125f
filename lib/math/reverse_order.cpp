/*
 * Reverses the first n entries of an index vector in place; an odd middle entry stays.
 */
#include <utility>

#include "math/index_sort.hpp"

namespace lib {

void reverse_order(int n, ArrayRef<int, 1> order) {
  require_size(order, n);
  const rt::index_t o = order.lbound(1) - 1;
  for (int i = 1; i <= n / 2; ++i) std::swap(order.unchecked(o + i), order.unchecked(o + n - i + 1));
}

}  // namespace lib

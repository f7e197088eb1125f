/*
 * Fits strided views to the pointer-based index sort, and ends the run with a message when that
 * sort's stack is full.
 */
#include <cstddef>
#include <string>
#include <vector>

#include "math/index_sort.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"

namespace lib {

void index_sort_overflow(std::string_view text) {
  std::string line(" ");
  line.append(text);
  rt::write_line(rt::stdout_unit, line);
  rt::write_line(rt::stdout_unit, " Stop");
  // A sort that could not finish is a failed run, not a stop by design.
  rt::error_exit(rt::exit_data_error);
}

void index_sort_view(int n, const rt::View<const double, 1>& arr, const rt::View<int, 1>& indx,
                     std::string_view overflow_text) {
  if (n <= 0) return;
  require_size(arr, n);
  require_size(indx, n);
  const std::size_t count = static_cast<std::size_t>(n);
  // The sort reads raw memory from 0, so values with a stride other than 1 are gathered first;
  // contiguous ones are read in place.
  const double* values = &arr.unchecked(arr.lbound(1));
  std::vector<double> gathered;
  if (arr.stride(1) != 1) {
    gathered.resize(count);
    for (int i = 0; i < n; ++i) gathered[static_cast<std::size_t>(i)] = arr.unchecked(arr.lbound(1) + i);
    values = gathered.data();
  }
  if (indx.stride(1) == 1) {
    index_sort_ascending(n, values, &indx.unchecked(indx.lbound(1)), overflow_text);
    return;
  }
  // The sorted positions land in order and are then scattered through the view; they count from 1
  // whatever the view's lower bound.
  std::vector<int> order(count);
  index_sort_ascending(n, values, order.data(), overflow_text);
  for (int i = 0; i < n; ++i) indx.unchecked(indx.lbound(1) + i) = order[static_cast<std::size_t>(i)];
}

}  // namespace lib

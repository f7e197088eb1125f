// Index sorts: the order of a list of reals found without moving the values.
// indx(1) names the position of the smallest value, indx(2) the next, and so
// on. The order among equal values is exactly what the median-of-three
// quicksort below gives (stable only up to 7 values): the pairing of modes
// rests on it, so the procedure must not be replaced by another sort.
#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "math/array_ref.hpp"

namespace lib {

// Ascending order of arr(1..n) into indx(1..n); arr is not changed. n <= 0
// writes nothing.
void indexx(int n, ConstArrayRef<double, 1> arr, ArrayRef<int, 1> indx);
// As indexx; ntype = -1 gives the ascending order reversed, any other value
// the ascending order.
void dorder(int n, ConstArrayRef<double, 1> arr, ArrayRef<int, 1> indx, int ntype);
// Reverses order(1..n) in place.
void reverse_order(int n, ArrayRef<int, 1> order);
// True when mode i lies in one of the Duschinsky-block ranges of the
// analysis program's input data (input_data::mdus_block, columns 1 to
// input_data::m_dush_block).
bool in_block(int i);

// index_sort_ascending on arr(1..n) and indx(1..n) counted from the views'
// own lower bounds, whatever their strides (a row of a matrix, say): the
// values and indices go through contiguous copies where the views are not
// contiguous. n <= 0 writes nothing.
void index_sort_view(int n, const rt::View<const double, 1>& arr, const rt::View<int, 1>& indx,
                     std::string_view overflow_text);

// Pending ranges of the index sort: 25 pairs. More are needed only beyond
// about 3e8 values.
inline constexpr int index_sort_stack_size = 50;

// Prints "<text>" and "Stop" as the index sorts do when their stack is full
// and ends the program with exit status 1.
[[noreturn]] void index_sort_overflow(std::string_view text);

// The index sort behind indexx, dorder and math::index_array, for any integer
// type of the indices (the sum-over-states program sorts with 64-bit ones).
// arr and indx are indexed from 0 in memory and hold positions from 1.
// overflow_text is the message of a full stack; stack_size (at most 50) is
// there so that tests can reach that stop.
template <class Index>
void index_sort_ascending(Index n, const double* arr, Index* indx, std::string_view overflow_text,
                          int stack_size = index_sort_stack_size) {
  if (n <= 0) return;
  auto at = [indx](Index p) -> Index& { return indx[p - 1]; };
  auto value = [&](Index p) { return arr[at(p) - 1]; };
  for (Index p = 1; p <= n; ++p) at(p) = p;

  std::array<Index, index_sort_stack_size> stack{};
  int fill = 0;
  Index l = 1;
  Index r = n;
  for (;;) {
    if (r - l < 7) {
      // Straight insertion: a value never moves past an equal one.
      for (Index j = l + 1; j <= r; ++j) {
        const Index t = at(j);
        const double v = arr[t - 1];
        Index p = j - 1;
        for (; p >= l; --p) {
          if (value(p) <= v) break;
          at(p + 1) = at(p);
        }
        at(p + 1) = t;
      }
      if (fill == 0) return;
      r = stack[fill - 1];
      l = stack[fill - 2];
      fill -= 2;
      continue;
    }
    const Index m = (l + r) / 2;
    std::swap(at(m), at(l + 1));
    if (value(l) > value(r)) std::swap(at(l), at(r));
    if (value(l + 1) > value(r)) std::swap(at(l + 1), at(r));
    if (value(l) > value(l + 1)) std::swap(at(l), at(l + 1));
    // The value at r stops the upward scan and the pivot at l+1 the downward
    // one, whatever the values (NaN included), so neither leaves the range.
    Index i = l + 1;
    Index j = r;
    const Index t = at(l + 1);
    const double v = arr[t - 1];
    for (;;) {
      do ++i;
      while (value(i) < v);
      do --j;
      while (value(j) > v);
      if (j < i) break;
      std::swap(at(i), at(j));
    }
    at(l + 1) = at(j);
    at(j) = t;
    fill += 2;
    if (fill > stack_size || fill > index_sort_stack_size) index_sort_overflow(overflow_text);
    // The longer part waits; on equal lengths the right one.
    if (r - i + 1 >= j - l) {
      stack[fill - 1] = r;
      stack[fill - 2] = i;
      r = j - 1;
    } else {
      stack[fill - 1] = j - 1;
      stack[fill - 2] = l;
      l = i;
    }
  }
}

}  // namespace lib

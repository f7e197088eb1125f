// The symmetry routines index their array arguments from 1 with the sizes the
// atom count gives, whatever bounds the caller's arrays carry. counted_view
// checks once that an argument is large enough and returns it re-based.
#pragma once

#include <array>

#include "rt/array.hpp"

namespace lib::symmetry_views {

// v seen with bounds 1..extents[d] in each dimension, from its own lower
// bounds on. An index error (exit 2) when v is smaller.
template <class T, int R>
rt::View<T, R> counted_view(const rt::View<T, R>& v, const std::array<rt::index_t, R>& extents) {
  std::array<rt::Bounds, R> bounds{};
  std::array<rt::index_t, R> strides{};
  bool empty = false;
  for (int d = 0; d < R; ++d) {
    bounds[d] = rt::Bounds{1, extents[d]};
    strides[d] = v.stride(d + 1);
    if (extents[d] < 1) empty = true;
  }
  if (!empty) {
    for (int d = 0; d < R; ++d) {
      const rt::index_t last = v.lbound(d + 1) + extents[d] - 1;
      if (last > v.ubound(d + 1))
        rt::detail::index_out_of_range(v.name(), d + 1, last, v.lbound(d + 1), v.ubound(d + 1));
    }
  }
  return rt::View<T, R>(v.data(), bounds, strides, v.name());
}

}  // namespace lib::symmetry_views

// The bounds of a checked array as text ("1:3,1:9"), or "absent".
#pragma once

#include <string>

#include "kvx/sparse_columns.hpp"
#include "rt/array.hpp"

namespace kvx_test {

inline std::string shape(const kvx::SparseColumns& a) {
  if (!a.allocated()) return "absent";
  return "1:" + std::to_string(a.extent(1)) + ",1:" + std::to_string(a.extent(2));
}

template <class T, int R>
std::string shape(const rt::Array<T, R>& a) {
  if (!a.allocated()) return "absent";
  std::string s;
  for (int d = 1; d <= R; ++d) {
    if (d > 1) s += ',';
    s += std::to_string(a.lbound(d));
    s += ':';
    s += std::to_string(a.ubound(d));
  }
  return s;
}

}  // namespace kvx_test

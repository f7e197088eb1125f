#include "geometry/frames.hpp"

#include <cmath>

namespace lib {

double max_abs(int n, ConstArrayRef<double, 1> v) {
  require_size(v, n);
  // Starting from 0 gives a zero vector (or none) the result 0 instead of an
  // unset value.
  double largest = 0.0;
  double result = 0.0;
  for (int i = 1; i <= n; ++i) {
    const double value = v.unchecked(v.lbound(1) + i - 1);
    if (std::abs(value) > largest) {
      largest = std::abs(value);
      result = value;
    }
  }
  return result;
}

}  // namespace lib

#include "geometry/frames.hpp"

#include "math/largest_magnitude.hpp"

namespace lib {

double max_abs(int n, ConstArrayRef<double, 1> v) {
  require_size(v, n);
  const auto at = [&](int j) { return v.unchecked(v.lbound(1) + j); };
  // A vector without a nonzero element (or none at all) gives 0.
  const int deciding = deciding_element(n, at);
  return deciding < 0 ? 0.0 : at(deciding);
}

}  // namespace lib

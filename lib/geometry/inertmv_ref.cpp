#include "geometry/frames.hpp"

namespace lib {

void inertmv_ref(int n, ConstArrayRef<double, 1> mass, ConstArrayRef<double, 2> x1,
                 ArrayRef<double, 2> x, ArrayRef<double, 2> v) {
  // One vector set: the second set is empty.
  inertmv2_ref(n, n, 0, mass, x1, x, v, v);
}

}  // namespace lib

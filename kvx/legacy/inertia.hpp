// The inertia tensor as the package's B-matrix and orientation routines build
// it: the lower triangle only, which is all the eigensolver reads.
#pragma once

#include "math/vec3.hpp"

namespace legacy {

// Adds an atom of mass m at (x, y, z), relative to the centre of mass.
inline void add_to_inertia(math::Mat3& t, double m, double x, double y, double z) {
  t(1, 1) = t(1, 1) + m * (y * y + z * z);
  t(2, 2) = t(2, 2) + m * (x * x + z * z);
  t(3, 3) = t(3, 3) + m * (x * x + y * y);
  t(2, 1) = t(2, 1) - m * x * y;
  t(3, 1) = t(3, 1) - m * x * z;
  t(3, 2) = t(3, 2) - m * y * z;
}

}  // namespace legacy

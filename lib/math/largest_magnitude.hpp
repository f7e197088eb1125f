// The element that decides a vector's sign: its first element of largest
// magnitude. Elements that a symmetry makes equal in magnitude come out of a
// calculation differing in their last bits, so magnitudes within a small
// relative tolerance of the largest count as equal, and the first of them
// decides; otherwise rounding alone, and so the build and the orientation of
// the input, would choose the sign.
#pragma once

#include <cmath>

namespace lib {

// Relative difference below which two magnitudes count as equal: far above
// the rounding of an eigenvector (1e-12 even for close eigenvalues), far
// below any difference a chemist would read.
inline constexpr double magnitude_tie_tolerance = 1e-8;

// The index (0..n-1) of the deciding element of the n values at(0..n-1), or
// -1 when none is nonzero; a NaN never decides.
template <class At>
int deciding_element(int n, At&& at) {
  double largest = 0.0;
  for (int j = 0; j < n; ++j) largest = std::fmax(largest, std::fabs(at(j)));
  if (!(largest > 0.0)) return -1;
  const double reach = largest * (1.0 - magnitude_tie_tolerance);
  for (int j = 0; j < n; ++j)
    if (std::fabs(at(j)) >= reach) return j;
  return -1;
}

}  // namespace lib

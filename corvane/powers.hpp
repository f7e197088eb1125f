// Whole powers of reals as the program forms them: by repeated
// multiplication, so that every build gives the same bits.
#pragma once

namespace corvane {

// x^n for a whole n >= 0 (1 for n = 0, 0^0 included).
inline double ipow(double x, int n) {
  double r = 1.0;
  for (int k = 0; k < n; ++k) r *= x;
  return r;
}

}  // namespace corvane

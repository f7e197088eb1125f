#include <cmath>

#include "geometry/frames.hpp"
#include "math/small_matrix.hpp"
#include "rt/array.hpp"
#include "rt/workspace.hpp"

namespace lib {

void rot_fc(int n, const math::Mat3& vector, ArrayRef<double, 2> fc) {
  rt::Workspace work;
  rot_fc(n, vector, fc, work);
}

void rot_fc(int n, const math::Mat3& vector, ArrayRef<double, 2> fc, rt::Workspace& work) {
  if (n < 1) return;
  const int n3 = 3 * n;
  require_size(fc, n3, n3);
  const rt::index_t r0 = fc.lbound(1) - 1, c0 = fc.lbound(2) - 1;
  const math::Mat3& r = vector;
  rt::Array<double, 2> turned = work.zeros("rot_fc work", n3, n3);
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      const int row = 3 * (i - 1), col = 3 * (j - 1);
      for (int a = 1; a <= 3; ++a) {
        for (int b = 1; b <= 3; ++b) {
          double& target = turned.unchecked(row + a, col + b);
          for (int c = 1; c <= 3; ++c) {
            for (int d = 1; d <= 3; ++d) {
              double term = r(b, d) * (fc.unchecked(r0 + row + c, c0 + col + d) * r(a, c));
              // Products this small are rounding dust; they are dropped so
              // that they cannot drift into the denormal range in later sums.
              if (std::abs(term) < 1e-300) term = 0.0;
              target = target + term;
            }
          }
        }
      }
    }
  }
  for (int j = 1; j <= n3; ++j)
    for (int i = 1; i <= n3; ++i) fc.unchecked(r0 + i, c0 + j) = turned.unchecked(i, j);
  set_sym_matrix(n3, fc);
}

void rot_fc(int n, ConstArrayRef<double, 2> vector, ArrayRef<double, 2> fc) {
  require_size(vector, 3, 3);
  math::Mat3 r;
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i)
      r(i, j) = vector.unchecked(vector.lbound(1) + i - 1, vector.lbound(2) + j - 1);
  rot_fc(n, r, fc);
}

}  // namespace lib

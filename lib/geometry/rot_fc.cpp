#include <cmath>

#include "geometry/frames.hpp"
#include "math/small_matrix.hpp"
#include "rt/array.hpp"

namespace lib {

namespace {

// R F R^T of one 3 x 3 block: element (a, b) sums R(b, d) (F(c, d) R(a, c))
// over c (outer) and d (inner) from zero, each term below 1e-300 in
// magnitude taken as 0. f(c, d) reads the unturned block.
template <class Block>
void turned_block(const math::Mat3& r, Block&& f, double t[3][3]) {
  for (int a = 1; a <= 3; ++a)
    for (int b = 1; b <= 3; ++b) {
      double sum = 0.0;
      for (int c = 1; c <= 3; ++c)
        for (int d = 1; d <= 3; ++d) {
          double term = r(b, d) * (f(c, d) * r(a, c));
          // Products this small are rounding dust; they are dropped so
          // that they cannot drift into the denormal range in later sums.
          if (std::abs(term) < 1e-300) term = 0.0;
          sum = sum + term;
        }
      t[a - 1][b - 1] = sum;
    }
}

}  // namespace

// Each block and its mirror block are turned from the unturned matrix, then
// written back as their mean pairs: the matrix is turned in place, the pair
// at a time, with no second matrix.
void rot_fc(int n, const math::Mat3& vector, ArrayRef<double, 2> fc) {
  if (n < 1) return;
  const int n3 = 3 * n;
  require_size(fc, n3, n3);
  const rt::index_t r0 = fc.lbound(1) - 1, c0 = fc.lbound(2) - 1;
  const auto at = [&](int i, int j) -> double& { return fc.unchecked(r0 + i, c0 + j); };
  for (int j = 1; j <= n; ++j) {
    const int col = 3 * (j - 1);
    for (int i = j; i <= n; ++i) {
      const int row = 3 * (i - 1);
      double lower[3][3], upper[3][3];
      turned_block(vector, [&](int c, int d) { return at(row + c, col + d); }, lower);
      if (i == j) {
        for (int a = 1; a <= 3; ++a) {
          at(row + a, col + a) = lower[a - 1][a - 1];
          for (int b = 1; b < a; ++b) {
            const double mean = (lower[a - 1][b - 1] + lower[b - 1][a - 1]) / 2.0;
            at(row + a, col + b) = mean;
            at(row + b, col + a) = mean;
          }
        }
        continue;
      }
      turned_block(vector, [&](int c, int d) { return at(col + c, row + d); }, upper);
      for (int a = 1; a <= 3; ++a)
        for (int b = 1; b <= 3; ++b) {
          const double mean = (lower[a - 1][b - 1] + upper[b - 1][a - 1]) / 2.0;
          at(row + a, col + b) = mean;
          at(col + b, row + a) = mean;
        }
    }
  }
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

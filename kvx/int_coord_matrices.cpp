#include "kvx/int_coord_matrices.hpp"

#include <algorithm>
#include <cmath>

#include "math/matrix_product.hpp"

namespace kvx {

namespace {

// Checks once that the array holds rows x cols elements from (1, 1).
void require_shape(const rt::Array<double, 2>& a, int rows, int cols) {
  if (rows > 0 && cols > 0) (void)a(rows, cols);
}

}  // namespace

rt::Array<double, 2> work_matrix(const char* name, int m, int n) {
  return rt::Array<double, 2>(name, std::max(0, m), std::max(0, n));
}

void multiply(int m, int n, int p, const rt::Array<double, 2>& a, const rt::Array<double, 2>& b,
              rt::Array<double, 2>& c) {
  require_shape(a, m, p);
  require_shape(b, p, n);
  require_shape(c, m, n);
  if (m < 1 || n < 1) return;
  lib::product_nn(m, n, std::max(0, p), a.data(), a.extent(1), b.data(), b.extent(1), c.data(), c.extent(1));
}

namespace {

// The transpose of the first rows x cols block of a.
rt::Array<double, 2> transposed(const rt::Array<double, 2>& a, int rows, int cols) {
  require_shape(a, rows, cols);
  rt::Array<double, 2> t = work_matrix("transposed factor", cols, rows);
  const rt::index_t lda = a.extent(1);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) t.data()[j + static_cast<rt::index_t>(i) * cols] = a.data()[i + j * lda];
  return t;
}

}  // namespace

void multiply_transposed_left(int m, int n, int p, const rt::Array<double, 2>& a, const rt::Array<double, 2>& b,
                              rt::Array<double, 2>& c) {
  require_shape(a, p, m);
  require_shape(b, p, n);
  require_shape(c, m, n);
  if (m < 1 || n < 1) return;
  lib::product_tn(m, n, std::max(0, p), a.data(), a.extent(1), b.data(), b.extent(1), c.data(), c.extent(1));
}

void multiply_transposed_left_sparse(int m, int n, int p, const rt::Array<double, 2>& a,
                                     const rt::Array<double, 2>& b, rt::Array<double, 2>& c) {
  require_shape(a, p, m);
  require_shape(b, p, n);
  require_shape(c, m, n);
  if (m < 1 || n < 1) return;
  const rt::index_t lda = a.extent(1), ldb = b.extent(1), ldc = c.extent(1);
  bool finite = true;
  for (int j = 0; j < n && finite; ++j)
    for (int l = 0; l < p; ++l) finite = finite && std::isfinite(b.data()[l + j * ldb]);
  for (int i = 0; i < m && finite; ++i)
    for (int l = 0; l < p; ++l) finite = finite && std::isfinite(a.data()[l + i * lda]);
  if (!finite) {
    multiply_transposed_left(m, n, p, a, b, c);
    return;
  }
  // c(:, j) gathers b(l, j) a(l, :) over the non-zero b(l, j) in rising l;
  // a zero term left out adds nothing to a sum that starts from +0.
  const rt::Array<double, 2> at = transposed(a, p, m);
  for (int j = 0; j < n; ++j) {
    double* cj = c.data() + j * ldc;
    std::fill(cj, cj + m, 0.0);
    const double* bj = b.data() + j * ldb;
    for (int l = 0; l < p; ++l) {
      const double blj = bj[l];
      if (blj == 0.0) continue;
      const double* al = at.data() + static_cast<rt::index_t>(l) * m;
      for (int i = 0; i < m; ++i) cj[i] = cj[i] + al[i] * blj;
    }
  }
}

// The transposed factor is copied out, so that the product runs as above,
// with the same terms in the same order.
void multiply_transposed_right(int m, int n, int p, const rt::Array<double, 2>& a, const rt::Array<double, 2>& b,
                               rt::Array<double, 2>& c) {
  multiply(m, n, p, a, transposed(b, n, p), c);
}

}  // namespace kvx

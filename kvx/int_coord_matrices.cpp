#include "kvx/int_coord_matrices.hpp"

#include <algorithm>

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
  // Column by column, adding a(:, l) b(l, j) for rising l: each element
  // receives its terms in the order of the dot product.
  const rt::index_t lda = a.extent(1), ldb = b.extent(1), ldc = c.extent(1);
  for (int j = 0; j < n; ++j) {
    double* cj = c.data() + j * ldc;
    std::fill(cj, cj + m, 0.0);
    for (int l = 0; l < p; ++l) {
      const double blj = b.data()[l + j * ldb];
      const double* al = a.data() + l * lda;
      for (int i = 0; i < m; ++i) cj[i] = cj[i] + al[i] * blj;
    }
  }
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

// The transposed factor is copied out, so that the product runs column by
// column as above, with the same terms in the same order.
void multiply_transposed_left(int m, int n, int p, const rt::Array<double, 2>& a, const rt::Array<double, 2>& b,
                              rt::Array<double, 2>& c) {
  multiply(m, n, p, transposed(a, p, m), b, c);
}

void multiply_transposed_right(int m, int n, int p, const rt::Array<double, 2>& a, const rt::Array<double, 2>& b,
                               rt::Array<double, 2>& c) {
  multiply(m, n, p, a, transposed(b, n, p), c);
}

}  // namespace kvx

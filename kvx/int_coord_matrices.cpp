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

void multiply_transposed_left(int m, int n, int p, const rt::Array<double, 2>& a, const rt::Array<double, 2>& b,
                              rt::Array<double, 2>& c) {
  require_shape(a, p, m);
  require_shape(b, p, n);
  require_shape(c, m, n);
  const rt::index_t lda = a.extent(1), ldb = b.extent(1), ldc = c.extent(1);
  for (int j = 0; j < n; ++j) {
    const double* bj = b.data() + j * ldb;
    for (int i = 0; i < m; ++i) {
      const double* ai = a.data() + i * lda;
      double sum = 0.0;
      for (int l = 0; l < p; ++l) sum = sum + ai[l] * bj[l];
      c.data()[i + j * ldc] = sum;
    }
  }
}

void multiply_transposed_right(int m, int n, int p, const rt::Array<double, 2>& a, const rt::Array<double, 2>& b,
                               rt::Array<double, 2>& c) {
  require_shape(a, m, p);
  require_shape(b, n, p);
  require_shape(c, m, n);
  const rt::index_t lda = a.extent(1), ldb = b.extent(1), ldc = c.extent(1);
  for (int j = 0; j < n; ++j) std::fill(c.data() + j * ldc, c.data() + j * ldc + m, 0.0);
  for (int l = 0; l < p; ++l) {
    const double* al = a.data() + l * lda;
    for (int j = 0; j < n; ++j) {
      const double bjl = b.data()[j + l * ldb];
      double* cj = c.data() + j * ldc;
      for (int i = 0; i < m; ++i) cj[i] = cj[i] + al[i] * bjl;
    }
  }
}

}  // namespace kvx

#include "kvx/internal/int_coord_matrices.hpp"

#include <algorithm>
#include <cmath>

#include "math/matrix_product.hpp"
#include "rt/stop.hpp"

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

SparseB sparse_b(const file_class::states& st) {
  SparseB s;
  const int nr = std::max(0, st.nr), n3 = std::max(0, st.n3);
  s.rows.resize(static_cast<std::size_t>(nr));
  s.cols.resize(static_cast<std::size_t>(n3));
  if (nr > 0) (void)st.br(std::max(1, n3), nr);
  for (int i = 1; i <= nr; ++i)
    for (const kvx::SparseColumns::Entry& e : st.br.column(i)) {
      const int k = e.row;
      const double b = e.value;
      if (b == 0.0) continue;
      const double c = b / st.sqtmass(k);
      s.rows[static_cast<std::size_t>(i - 1)].push_back({k, b, c});
      s.cols[static_cast<std::size_t>(k - 1)].push_back({i, b, c});
    }
  return s;
}

namespace {

// Whether the first rows x cols elements of a are all finite: only then may
// the terms with a zero factor of B be left out (0 x inf is not a zero).
bool all_finite(const rt::Array<double, 2>& a, int rows, int cols) {
  const rt::index_t lda = a.extent(1);
  for (int j = 0; j < cols; ++j)
    for (int i = 0; i < rows; ++i)
      if (!std::isfinite(a.data()[i + j * lda])) return false;
  return true;
}

// The sum over i = 1..nr of term(i, x(i, k)) from zero, x = B or C: over the
// listed (non-zero) elements alone, or with every zero element's term too.
template <class Term>
double sum_over_coordinates(const std::vector<SparseB::Entry>& col, int nr, bool skip_zeros, bool of_c, Term&& term) {
  double sum = 0.0;
  if (skip_zeros) {
    for (const SparseB::Entry& e : col) sum = sum + term(e.index, of_c ? e.c : e.b);
    return sum;
  }
  auto next = col.begin();
  for (int i = 1; i <= nr; ++i) {
    double x = 0.0;
    if (next != col.end() && next->index == i) x = of_c ? (next++)->c : (next++)->b;
    sum = sum + term(i, x);
  }
  return sum;
}

}  // namespace

void transposed_b_row(const double* a, const SparseB& s, double* c, std::ptrdiff_t ldc) {
  const int nr = static_cast<int>(s.rows.size()), n3 = static_cast<int>(s.cols.size());
  bool skip_zeros = true;
  for (int i = 0; i < nr; ++i) skip_zeros = skip_zeros && std::isfinite(a[i]);
  for (int k = 0; k < n3; ++k)
    c[k * ldc] = sum_over_coordinates(s.cols[static_cast<std::size_t>(k)], nr, skip_zeros, false,
                                      [&](int i, double b) { return a[i - 1] * b; });
}

void multiply_through_coordinates(int m, const rt::Array<double, 2>& a, const SparseB& p, const SparseB& q,
                                  rt::Array<double, 2>& c) {
  const int nr = static_cast<int>(p.rows.size()), n3 = static_cast<int>(p.cols.size());
  require_shape(a, m, n3);
  require_shape(c, m, n3);
  if (static_cast<int>(q.rows.size()) != nr || static_cast<int>(q.cols.size()) != n3)
    rt::runtime_error("multiply_through_coordinates: the two B matrices differ in shape");
  const rt::index_t lda = a.extent(1), ldc = c.extent(1);
  for (int l = 0; l < n3; ++l) std::fill(c.data() + l * ldc, c.data() + l * ldc + m, 0.0);
  if (!all_finite(a, m, n3)) {
    // Every term, the zero ones too, so that a non-finite number spreads as
    // in the plain loops.
    std::vector<double> t(static_cast<std::size_t>(m)), cq(static_cast<std::size_t>(n3));
    for (int i = 0; i < nr; ++i) {
      std::fill(t.begin(), t.end(), 0.0);
      std::fill(cq.begin(), cq.end(), 0.0);
      for (const SparseB::Entry& e : q.rows[static_cast<std::size_t>(i)]) cq[static_cast<std::size_t>(e.index - 1)] = e.c;
      auto next = p.rows[static_cast<std::size_t>(i)].begin();
      const auto end = p.rows[static_cast<std::size_t>(i)].end();
      for (int k = 0; k < n3; ++k) {
        double x = 0.0;
        if (next != end && next->index == k + 1) x = (next++)->c;
        for (int j = 0; j < m; ++j) t[static_cast<std::size_t>(j)] = t[static_cast<std::size_t>(j)] + a.data()[j + k * lda] * x;
      }
      for (int l = 0; l < n3; ++l)
        for (int j = 0; j < m; ++j) c.data()[j + l * ldc] = c.data()[j + l * ldc] + t[static_cast<std::size_t>(j)] * cq[static_cast<std::size_t>(l)];
    }
    return;
  }
  std::vector<double> t(static_cast<std::size_t>(m));
  for (int i = 0; i < nr; ++i) {
    std::fill(t.begin(), t.end(), 0.0);
    for (const SparseB::Entry& e : p.rows[static_cast<std::size_t>(i)]) {
      const double* ak = a.data() + (e.index - 1) * lda;
      for (int j = 0; j < m; ++j) t[static_cast<std::size_t>(j)] = t[static_cast<std::size_t>(j)] + ak[j] * e.c;
    }
    for (const SparseB::Entry& e : q.rows[static_cast<std::size_t>(i)]) {
      double* cl = c.data() + (e.index - 1) * ldc;
      for (int j = 0; j < m; ++j) cl[j] = cl[j] + t[static_cast<std::size_t>(j)] * e.c;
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

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "geometry/mass_check.hpp"
#include "geometry/wilson_g.hpp"
#include "math/weighted_gram.hpp"
#include "rt/array.hpp"
#include "rt/workspace.hpp"

// Every element is g(i,j) = sum over k rising of w(k) (b(i,k) b(j,k)), formed
// from zero. Two ways of running through that sum give the same bits:
//
// - B of internal coordinates is mostly zero (a row has at most twelve
//   non-zero numbers, those of the coordinate's atoms). A term with a zero
//   factor is a zero, and adding a zero to a partial sum that started from
//   +0 leaves it as it is, so the sparse form adds only the terms whose
//   factors are both non-zero, still in rising k. This needs every number
//   finite (0 x inf is not a zero), which is checked.
// - A dense B goes to the vectorised weighted product of rows.

namespace lib {

namespace {

using idx = std::ptrdiff_t;

struct Entry {
  idx index;  // the other index: the column k in a row list, the row in a column list
  double value;
};

// g from the non-zero numbers of b: rows[i] lists row i's (k, b(i,k)) and
// cols[k] column k's (j, b(j,k)), both rising. Lower triangle summed, the
// upper its copy.
void sparse_g(idx m, const std::vector<std::vector<Entry>>& rows, const std::vector<std::vector<Entry>>& cols,
              const double* w, ArrayRef<double, 2> g) {
  const rt::index_t g0 = g.lbound(1), g1 = g.lbound(2);
  std::vector<double> acc(static_cast<std::size_t>(m), 0.0);
  for (idx i = 0; i < m; ++i) {
    for (const Entry& ik : rows[static_cast<std::size_t>(i)]) {
      const double wk = w[ik.index];
      for (const Entry& jk : cols[static_cast<std::size_t>(ik.index)]) {
        if (jk.index > i) break;
        double& s = acc[static_cast<std::size_t>(jk.index)];
        s = s + wk * (ik.value * jk.value);
      }
    }
    for (idx j = 0; j <= i; ++j) {
      double& s = acc[static_cast<std::size_t>(j)];
      g.unchecked(g0 + i, g1 + j) = s;
      g.unchecked(g0 + j, g1 + i) = s;
      s = 0.0;
    }
  }
}

}  // namespace

void get_wilson_g_matrix(int n, int m, ConstArrayRef<double, 1> mass, ConstArrayRef<double, 2> b,
                         ArrayRef<double, 2> g) {
  rt::Workspace work;
  get_wilson_g_matrix(n, m, mass, b, g, work);
}

void get_wilson_g_matrix(int n, int m, ConstArrayRef<double, 1> mass, ConstArrayRef<double, 2> b,
                         ArrayRef<double, 2> g, rt::Workspace& work) {
  if (m < 1) return;
  const int n3 = 3 * (n > 0 ? n : 0);
  require_size(b, m, n3);
  require_size(g, m, m);
  detail::require_positive_masses(n, mass, 1, "the Wilson G matrix cannot be formed.");

  std::vector<double> inverse_mass(static_cast<std::size_t>(n3));
  for (int i = 1; i <= n; ++i) {
    const double w = 1.0 / mass.unchecked(mass.lbound(1) + i - 1);
    for (int k = 0; k < 3; ++k) inverse_mass[static_cast<std::size_t>(3 * (i - 1) + k)] = w;
  }

  const idx len = n3;
  const rt::index_t b0 = b.lbound(1) - 1, b1 = b.lbound(2) - 1;
  std::size_t non_zero = 0;
  bool finite = true;
  for (int k = 1; k <= n3; ++k)
    for (int i = 1; i <= m; ++i) {
      const double v = b.unchecked(b0 + i, b1 + k);
      non_zero += v != 0.0;
      finite = finite && std::isfinite(v);
    }

  if (!finite || 4 * non_zero > static_cast<std::size_t>(m) * static_cast<std::size_t>(len)) {
    // The rows of b one after another, so that each sum runs through memory;
    // every element is written (len = n3).
    rt::Array<double, 1> rows = work.for_overwrite("rows of B", static_cast<rt::index_t>(m) * len);
    for (int k = 1; k <= n3; ++k)
      for (int i = 1; i <= m; ++i)
        rows.data()[static_cast<std::size_t>((i - 1) * len + (k - 1))] = b.unchecked(b0 + i, b1 + k);
    const rt::index_t g0 = g.lbound(1), g1 = g.lbound(2);
    if (g.stride(1) == 1) {
      weighted_gram(m, len, rows.data(), inverse_mass.data(), WeightedTerm::weight_of_product, &g.unchecked(g0, g1),
                    g.stride(2));
      return;
    }
    const rt::Buffer<double> full = rt::zeroed_buffer<double>(static_cast<std::size_t>(m) * static_cast<std::size_t>(m));
    weighted_gram(m, len, rows.data(), inverse_mass.data(), WeightedTerm::weight_of_product, full.get(), m);
    for (idx j = 0; j < m; ++j)
      for (idx i = 0; i < m; ++i) g.unchecked(g0 + i, g1 + j) = full[static_cast<std::size_t>(i + j * m)];
    return;
  }
  std::vector<std::vector<Entry>> row_list(static_cast<std::size_t>(m)), col_list(static_cast<std::size_t>(len));
  for (int k = 1; k <= n3; ++k)
    for (int i = 1; i <= m; ++i) {
      const double v = b.unchecked(b0 + i, b1 + k);
      if (v == 0.0) continue;
      row_list[static_cast<std::size_t>(i - 1)].push_back({k - 1, v});
      col_list[static_cast<std::size_t>(k - 1)].push_back({i - 1, v});
    }
  sparse_g(m, row_list, col_list, inverse_mass.data(), g);
}

}  // namespace lib

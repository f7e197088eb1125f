// The non-redundant internal coordinates of a state from its G matrix.
//
// G = B M^-1 B^T has the order of the redundant set (two to three times
// 3N - 6), but its non-zero eigenvalues are those of the 3N x 3N matrix
// H = C^T C with C = B M^-1/2, and an eigenvector u of H with eigenvalue
// lambda gives G's as C u / sqrt(lambda). So H, not G, is decomposed: the
// step grows with (3N)^3 whatever the number of redundant coordinates, and G
// itself is never formed.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "geometry/wilson_g.hpp"
#include "kvx/internal/int_coord.hpp"
#include "kvx/internal/int_coord_matrices.hpp"
#include "kvx/internal/int_gmatrix.hpp"
#include "math/diag_symm.hpp"
#include "math/largest_magnitude.hpp"
#include "math/matrix_product.hpp"
#include "math/small_matrix.hpp"
#include "rt/format.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"
#include "rt/workspace.hpp"

namespace kvx {

void write_g_block(int fout, double gcut, int n3, int count, std::span<const double> eigenvalues) {
  static const rt::Format cut_line("(2x,'G cut                              = ',es11.2)");
  static const rt::Format count_line("(2x,a,i10)");
  static const rt::Format values("(10es15.6)");
  rt::write(fout, cut_line, gcut);
  rt::write(fout, count_line, "3N-6                               = ", n3 - 6);
  rt::write(fout, count_line, "nber non-redundant internal coords = ", count);
  rt::write_line(fout, "");
  rt::write_line(fout, "  G eigenvalues:");
  rt::write_line(fout, "");
  rt::write(fout, values, eigenvalues);
  rt::write_line(fout, "");
}

namespace {

// H = C^T C (n3 x n3): element (k, l) sums C(i, k) C(i, l) over the
// coordinates i in rising order; the lower triangle is summed and mirrored.
rt::Array<double, 2> mass_weighted_b_gram(const SparseB& s, int n3, rt::Workspace& work) {
  rt::Array<double, 2> h = work.zeros("H", n3, n3);
  for (const auto& row : s.rows)
    for (const auto& k : row)
      for (const auto& l : row) {
        if (l.index > k.index) break;
        h(k.index, l.index) = h(k.index, l.index) + k.c * l.c;
      }
  for (int l = 1; l <= n3; ++l)
    for (int k = l + 1; k <= n3; ++k) h(l, k) = h(k, l);
  return h;
}

// G's eigenvalues and its eigenvectors above the cut, through those of H.
struct GDecomposition {
  std::vector<double> e;       // the nr eigenvalues of G, ascending
  int count = 0;               // how many of them exceed the cut in magnitude
  rt::Array<double, 2> u;      // H's eigenvectors
  rt::Array<double, 1> lambda;  // and eigenvalues, ascending
  std::vector<int> kept;       // H's eigenpairs of G's eigenvalues above the cut, ascending
};

// One of G's eigenvalues: one of H's (its index j, from 1), or a zero of
// G's own (j = 0).
struct GEigenvalue {
  double value;
  int j;
};

// G's nr eigenvalues from H's n3, ascending: the non-zero ones are shared,
// and the rest of either matrix is zero but for rounding. With more
// coordinates than Cartesian components G's surplus eigenvalues are exact
// zeros; with fewer, H's surplus ones are those of smallest magnitude (of two
// equal magnitudes, the one of lower index).
std::vector<GEigenvalue> g_eigenvalues(const rt::Array<double, 1>& lambda, int n3, int nr) {
  std::vector<GEigenvalue> e;
  for (int j = 1; j <= n3; ++j) e.push_back({lambda(j), j});
  if (nr < n3) {
    std::vector<GEigenvalue> by_size = e;
    std::stable_sort(by_size.begin(), by_size.end(),
                     [](const GEigenvalue& p, const GEigenvalue& q) { return std::fabs(p.value) < std::fabs(q.value); });
    std::vector<bool> surplus(static_cast<std::size_t>(n3) + 1, false);
    for (int r = 0; r < n3 - nr; ++r) surplus[static_cast<std::size_t>(by_size[static_cast<std::size_t>(r)].j)] = true;
    std::erase_if(e, [&](const GEigenvalue& g) { return surplus[static_cast<std::size_t>(g.j)]; });
  } else {
    e.insert(e.end(), static_cast<std::size_t>(nr - n3), GEigenvalue{0.0, 0});
    std::stable_sort(e.begin(), e.end(), [](const GEigenvalue& p, const GEigenvalue& q) { return p.value < q.value; });
  }
  return e;
}

// G's eigenvalues, the count above the cut and the eigenpairs of H they
// come from (only under a cut below zero does a zero of G's own count, and
// it has no eigenvector). An eigenvalue of magnitude exactly gcut is
// redundant.
GDecomposition decompose_g(const file_class::states& this_, const SparseB& s, double gcut, rt::Workspace& work) {
  const int nr = this_.nr;
  const int n3 = this_.n3;
  GDecomposition d;
  d.u = mass_weighted_b_gram(s, n3, work);
  d.lambda = rt::Array<double, 1>("H eigenvalues", n3);
  int info = 0;
  lib::diag_symm(n3, d.u, d.lambda, d.u, info, work);
  for (const GEigenvalue& g : g_eigenvalues(d.lambda, n3, nr)) {
    d.e.push_back(g.value);
    if (!(std::fabs(g.value) > gcut)) continue;
    ++d.count;
    if (g.j > 0) d.kept.push_back(g.j);
  }
  return d;
}

// bm, ga_factor and nv from the kept eigenpairs. Returns the square roots of
// G1's powered eigenvalues, the numbers of the report's check line.
//
// Of the n3 x n3 arrays, H's eigenvectors and two more are held at a time:
// G's eigenvector c, A(:, c) = C u / sqrt(lambda), is made one column at a
// time, for row c of B1 = A^T B and of W^T = U^T / sqrt(lambda), each into
// the first m rows of an n3 x n3 array that then becomes bm and ga_factor
// in place, a strip of columns at a time (bm = G1^(-1/2) B1 M^(-1/2),
// ga_factor = G1^(-1/2) W^T). Every element is the sum it is formed as
// whole.
std::vector<double> set_non_redundant_transforms(file_class::states& this_, const SparseB& s, GDecomposition& d,
                                                 rt::Workspace& work) {
  const int natom = this_.natom;
  const int nr = this_.nr;
  const int n3 = this_.n3;
  const int m = static_cast<int>(d.kept.size());

  // A's column c: G's eigenvector, row i summing C(i, k) u(k) over the
  // row's non-zero elements in rising k, signed by the sign rule of
  // sort_vec_large (math/largest_magnitude.hpp); W^T's row c with the same
  // sign, so that A = C W; B1's row c, A(:, c)^T B.
  rt::Array<double, 2> wt = work.zeros("W^T", n3, n3);
  rt::Array<double, 2> b1 = work.zeros("B1", n3, n3);
  std::vector<double> ac(static_cast<std::size_t>(nr));
  for (int c = 1; c <= m; ++c) {
    const int j = d.kept[static_cast<std::size_t>(c - 1)];
    const double root = std::sqrt(d.lambda(j));
    const double* uj = &d.u(1, j);
    for (int i = 0; i < nr; ++i) {
      double sum = 0.0;
      for (const auto& ik : s.rows[static_cast<std::size_t>(i)]) sum = sum + ik.c * uj[ik.index - 1];
      ac[static_cast<std::size_t>(i)] = sum / root;
    }
    const int deciding = lib::deciding_element(nr, [&](int i) { return ac[static_cast<std::size_t>(i)]; });
    const double sign = deciding >= 0 && ac[static_cast<std::size_t>(deciding)] < 0.0 ? -1.0 : 1.0;
    if (sign < 0.0)
      for (double& v : ac) v = -v;
    for (int k = 1; k <= n3; ++k) wt(c, k) = sign * (uj[k - 1] / root);
    transposed_b_row(ac.data(), s, &b1(c, 1), n3);
  }
  d.u.release();

  // G1 of B1's first m rows, and its inverse square root; G1's eigenvectors
  // take its own place.
  rt::Array<double, 2> g1mh = work.zeros("G1^(-1/2)", m, m);
  std::vector<double> roots(static_cast<std::size_t>(m));
  if (m > 0) {
    rt::Array<double, 2> g1 = work.zeros("G1", m, m);
    lib::get_wilson_g_matrix(natom, m, this_.massau, rt::matrix_view<const double>(b1.data(), m, n3, n3, "B1"), g1,
                             work);
    rt::Array<double, 1> e1("G1 powered eigenvalues", m);
    lib::matrix_power(m, -0.5, g1, e1, g1, g1mh, work);
    for (int i = 1; i <= m; ++i) roots[static_cast<std::size_t>(i - 1)] = std::sqrt(e1(i));
  }

  // bm = G1^(-1/2) B1 M^(-1/2) and ga_factor = G1^(-1/2) W^T in their first
  // m rows, over the storage of B1 and W^T.
  constexpr int strip = 256;
  rt::Array<double, 1> product = work.for_overwrite("strip", static_cast<rt::index_t>(m) * std::min(strip, n3));
  const auto in_place = [&](rt::Array<double, 2>& a, bool per_mass) {
    for (int k0 = 1; k0 <= n3 && m > 0; k0 += strip) {
      const int w = std::min(strip, n3 - k0 + 1);
      lib::product_nn(m, w, m, g1mh.data(), m, &a(1, k0), n3, product.data(), m);
      for (int k = k0; k < k0 + w; ++k)
        for (int i = 1; i <= m; ++i) {
          const double v = product.data()[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(k - k0) * m];
          a(i, k) = per_mass ? v / this_.sqtmass(k) : v;
        }
    }
  };
  in_place(b1, true);
  in_place(wt, false);
  this_.bm = std::move(b1);
  this_.ga_factor = std::move(wt);
  // The later steps run over the non-redundant coordinates actually kept
  // (n3 - 5 of them for a linear molecule), not over n3 - 6.
  this_.nv = m;
  return roots;
}

}  // namespace

void get_int_gmatrix(file_class::states& this_, const input_data::InputData& keys, int fout) {
  rt::Workspace work;
  get_int_gmatrix(this_, keys, fout, work);
}

void get_int_gmatrix(file_class::states& this_, const input_data::InputData& keys, int fout, rt::Workspace& work) {
  const int n3 = this_.n3;
  const SparseB s = sparse_b(this_);
  GDecomposition d = decompose_g(this_, s, keys.gcut, work);
  const int m = d.count;

  write_g_block(fout, keys.gcut, n3, m, d.e);
  if (m != n3 - 6 && m != n3 - 5) {
    for (const char* line : {"Warning! nv is incorrect", "Try to set set_cart = t", "or set", "check_gmatrix_stop = f"})
      rt::write_line(fout, std::string("  ") + line);
    if (keys.check_gmatrix_stop)
      stop_on_int_coord_count(this_, m, keys.gcut,
                              std::span<const double>(d.e.data(), static_cast<std::size_t>(this_.nr)), fout);
  }

  const std::vector<double> roots = set_non_redundant_transforms(this_, s, d, work);
  static const rt::Format check_values("(10f12.8)");
  rt::write_line(fout, "Check on Eigenvals of non-red overlap matrix:");
  rt::write(fout, check_values, roots);
}

rt::Array<double, 2> redundant_to_non_redundant(const file_class::states& st, const SparseB& s) {
  const int n3 = st.n3;
  const int nr = static_cast<int>(s.rows.size());
  rt::Array<double, 2> t = work_matrix("ga", n3, nr);
  const int nv = std::min(std::max(0, st.nv), n3);
  if (nv == 0 || nr == 0) return t;
  (void)st.ga_factor(nv, n3);
  const double* p = st.ga_factor.data();
  for (int i = 0; i < nr; ++i) {
    double* ti = t.data() + static_cast<std::ptrdiff_t>(i) * n3;
    for (const SparseB::Entry& e : s.rows[static_cast<std::size_t>(i)]) {
      const double* pk = p + static_cast<std::ptrdiff_t>(e.index - 1) * n3;
      for (int c = 0; c < nv; ++c) ti[c] = ti[c] + pk[c] * e.c;
    }
  }
  return t;
}

void form_non_redundant_coordinates(file_class::states& this_, double gcut) {
  const SparseB s = sparse_b(this_);
  rt::Workspace work;
  GDecomposition d = decompose_g(this_, s, gcut, work);
  set_non_redundant_transforms(this_, s, d, work);
}

}  // namespace kvx
namespace file_class {

void get_proj_f0(states& this_, bool proj_f0) {
  if (!proj_f0) return;
  const int n = this_.n3;
  rt::Array<double, 2> f = this_.fc;
  rt::Array<double, 2> w = kvx::work_matrix("F bm^T", n, n);
  kvx::multiply_transposed_right(n, n, n, f, this_.bm, w);
  kvx::multiply(n, n, n, this_.bm, w, f);
  kvx::multiply(n, n, n, f, this_.bm, w);
  kvx::multiply_transposed_left(n, n, n, this_.bm, w, f);
  this_.fc = f;
}

}  // namespace file_class

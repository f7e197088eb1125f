// The non-redundant internal coordinates of a state from its G matrix.
#include <cmath>
#include <span>
#include <vector>

#include "geometry/wilson_g.hpp"
#include "kvx/int_coord.hpp"
#include "kvx/int_coord_matrices.hpp"
#include "kvx/int_gmatrix.hpp"
#include "math/diag_symm.hpp"
#include "math/small_matrix.hpp"
#include "rt/format.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"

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

// G of the state's coordinates with its eigen-decomposition, and which
// eigenvalues count as non-redundant.
struct GDecomposition {
  rt::Array<double, 2> b;  // B, one row per coordinate (nr x n3)
  rt::Array<double, 1> e;  // eigenvalues of G, ascending
  rt::Array<double, 2> v;  // their eigenvectors
  std::vector<int> kept;   // the indices of the eigenvalues above the cut
};

// G = B M^-1 B^T, stored in bmbt, and its decomposition. An eigenvalue of
// magnitude exactly gcut is redundant.
GDecomposition decompose_g(file_class::states& this_, double gcut) {
  const int nr = this_.nr;
  const int n3 = this_.n3;
  GDecomposition d{work_matrix("B", nr, n3), rt::Array<double, 1>("G eigenvalues", nr),
                   work_matrix("G eigenvectors", nr, nr), {}};
  for (int i = 1; i <= nr; ++i)
    for (int k = 1; k <= n3; ++k) d.b(i, k) = this_.br(k, i);

  rt::Array<double, 2> g = work_matrix("G", nr, nr);
  lib::get_wilson_g_matrix(this_.natom, nr, this_.massau, d.b, g);
  this_.bmbt = g;
  int info = 0;
  lib::diag_symm(nr, g, d.e, d.v, info);
  for (int i = 1; i <= nr; ++i)
    if (std::fabs(d.e(i)) > gcut) d.kept.push_back(i);
  return d;
}

// bm, ga, ag and nv from the kept eigenvectors. Returns the square roots of
// G1's powered eigenvalues, the numbers of the report's check line.
std::vector<double> set_non_redundant_transforms(file_class::states& this_, const GDecomposition& d) {
  const int natom = this_.natom;
  const int nr = this_.nr;
  const int n3 = this_.n3;
  const int m = static_cast<int>(d.kept.size());

  rt::Array<double, 2> a = work_matrix("A", nr, m);
  for (int c = 1; c <= m; ++c)
    for (int i = 1; i <= nr; ++i) a(i, c) = d.v(i, d.kept[static_cast<std::size_t>(c - 1)]);
  lib::sort_vec_large(nr, m, a);

  // B1 = A^T B and its G matrix, recomputed from B1.
  rt::Array<double, 2> b1 = work_matrix("B1", m, n3);
  multiply_transposed_left_sparse(m, n3, nr, a, d.b, b1);
  rt::Array<double, 2> g1 = work_matrix("G1", m, m);
  lib::get_wilson_g_matrix(natom, m, this_.massau, b1, g1);

  rt::Array<double, 1> e1("G1 powered eigenvalues", m);
  rt::Array<double, 2> v1 = work_matrix("G1 eigenvectors", m, m);
  rt::Array<double, 2> g1mh = work_matrix("G1^(-1/2)", m, m);
  lib::matrix_power(m, -0.5, g1, e1, v1, g1mh);
  std::vector<double> roots(static_cast<std::size_t>(m));
  for (int i = 1; i <= m; ++i) roots[static_cast<std::size_t>(i - 1)] = std::sqrt(e1(i));

  // bm = G1^(-1/2) B1 M^(-1/2) in its first m rows.
  rt::Array<double, 2> b2 = work_matrix("B2", m, n3);
  multiply(m, n3, m, g1mh, b1, b2);
  this_.bm = work_matrix("states%bm", n3, n3);
  for (int k = 1; k <= n3; ++k)
    for (int i = 1; i <= m; ++i) this_.bm(i, k) = b2(i, k) / this_.sqtmass(k);

  // T = G1^(-1/2) A^T: ga in its first m rows, ag its transpose.
  rt::Array<double, 2> t = work_matrix("T", m, nr);
  multiply_transposed_right(m, nr, m, g1mh, a, t);
  this_.ga = work_matrix("states%ga", n3, nr);
  this_.ag = work_matrix("states%ag", nr, n3);
  for (int i = 1; i <= nr; ++i)
    for (int j = 1; j <= m; ++j) {
      this_.ga(j, i) = t(j, i);
      this_.ag(i, j) = t(j, i);
    }
  // The later steps run over the non-redundant coordinates actually kept
  // (n3 - 5 of them for a linear molecule), not over n3 - 6.
  this_.nv = m;
  return roots;
}

}  // namespace

void get_int_gmatrix(file_class::states& this_, const input_data::InputData& keys, int fout) {
  const int n3 = this_.n3;
  const GDecomposition d = decompose_g(this_, keys.gcut);
  const int m = static_cast<int>(d.kept.size());

  write_g_block(fout, keys.gcut, n3, m, std::span<const double>(d.e.data(), static_cast<std::size_t>(this_.nr)));
  if (m != n3 - 6 && m != n3 - 5) {
    for (const char* line : {"Warning! nv is incorrect", "Try to set set_cart = t", "or set", "check_gmatrix_stop = f"})
      rt::write_line(fout, std::string("  ") + line);
    if (keys.check_gmatrix_stop)
      stop_on_int_coord_count(this_, m, keys.gcut,
                              std::span<const double>(d.e.data(), static_cast<std::size_t>(this_.nr)), fout);
  }

  const std::vector<double> roots = set_non_redundant_transforms(this_, d);
  static const rt::Format check_values("(10f12.8)");
  rt::write_line(fout, "Check on Eigenvals of non-red overlap matrix:");
  rt::write(fout, check_values, roots);
}

void form_non_redundant_coordinates(file_class::states& this_, double gcut) {
  set_non_redundant_transforms(this_, decompose_g(this_, gcut));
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

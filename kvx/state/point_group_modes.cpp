#include "kvx/state/point_group_modes.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "geometry/mass_weighting.hpp"
#include "geometry/eckart.hpp"
#include "geometry/projection.hpp"
#include "kvx/state/normal_modes.hpp"
#include "math/diag_symm.hpp"
#include "math/index_sort.hpp"
#include "math/math.hpp"
#include "math/vec3.hpp"
#include "rt/text.hpp"
#include "symmetry/point_group.hpp"

namespace kvx {

namespace {

// Below this fraction of the largest singular value a direction of the fit
// counts as absent: the geometry has no extent along it.
constexpr double no_extent = 1e-6;

double dot(const math::Vec3& a, const math::Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

math::Vec3 scaled(const math::Vec3& a, double f) { return {a[0] * f, a[1] * f, a[2] * f}; }

math::Vec3 minus(const math::Vec3& a, const math::Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

math::Vec3 unit(const math::Vec3& a) { return scaled(a, 1.0 / std::sqrt(dot(a, a))); }

// Sum over k of u_k v_k^T.
math::Mat3 outer_sum(const math::Vec3 (&u)[3], const math::Vec3 (&v)[3]) {
  math::Mat3 q{};
  for (int k = 0; k < 3; ++k)
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) q(i, j) += u[k][i - 1] * v[k][j - 1];
  return q;
}

// The smallest turn that carries the unit vector a onto the unit vector b.
math::Mat3 smallest_turn(const math::Vec3& a, const math::Vec3& b) {
  math::Mat3 q{};
  const math::Vec3 axis = math::v3_cross(a, b);
  const double s = std::sqrt(dot(axis, axis));
  const double c = dot(a, b);
  if (s < 1e-12) {
    if (c > 0) {
      for (int i = 1; i <= 3; ++i) q(i, i) = 1.0;
      return q;
    }
    // A half turn about an axis perpendicular to a: the coordinate axis
    // least along a, with its part along a removed.
    int k = 0;
    for (int i = 1; i < 3; ++i)
      if (std::fabs(a[i]) < std::fabs(a[k])) k = i;
    math::Vec3 e{};
    e[k] = 1.0;
    const math::Vec3 h = unit(minus(e, scaled(a, dot(e, a))));
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) q(i, j) = 2.0 * h[i - 1] * h[j - 1] - (i == j ? 1.0 : 0.0);
    return q;
  }
  // Rodrigues: I + sin K + (1 - cos) K^2 about the unit axis.
  const math::Vec3 n = scaled(axis, 1.0 / s);
  const math::Mat3 kx = math::cross_matrix(n);
  const math::Mat3 k2 = math::product(kx, kx);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) q(i, j) = (i == j ? 1.0 : 0.0) + s * kx(i, j) + (1.0 - c) * k2(i, j);
  return q;
}

// Weighted centre of x (3, n).
math::Vec3 centre(int n, const rt::View<const double, 1>& w, const rt::View<const double, 2>& x) {
  math::Vec3 c{};
  double total = 0.0;
  for (int a = 1; a <= n; ++a) {
    for (int k = 1; k <= 3; ++k) c[k - 1] += w(a) * x(k, a);
    total += w(a);
  }
  return total > 0.0 ? scaled(c, 1.0 / total) : c;
}

// The nonzero elements of a square matrix, column by column and row by row,
// each list in rising index. A symmetry-adapted basis has a handful of
// nonzero elements per row and column, so products with it cost 3N^2 steps
// rather than 3N^3; the sums still run in rising index, skipping only terms
// whose basis factor is exactly zero.
struct SparseMatrix {
  struct Entry {
    int index;
    double value;
  };
  std::vector<std::vector<Entry>> by_column;  // [j - 1]: (row, value)
  std::vector<std::vector<Entry>> by_row;     // [i - 1]: (column, value)

  explicit SparseMatrix(const rt::Array<double, 2>& a) {
    const int n = static_cast<int>(a.extent(1));
    by_column.resize(static_cast<std::size_t>(n));
    by_row.resize(static_cast<std::size_t>(n));
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) {
        const double v = a(i, j);
        if (v == 0.0) continue;
        by_column[static_cast<std::size_t>(j - 1)].push_back({i, v});
        by_row[static_cast<std::size_t>(i - 1)].push_back({j, v});
      }
  }
  const std::vector<Entry>& column(int j) const { return by_column[static_cast<std::size_t>(j - 1)]; }
  const std::vector<Entry>& row(int i) const { return by_row[static_cast<std::size_t>(i - 1)]; }
};

// One irrep's block of the transformed Hessian, its eigenvalues and
// eigenvectors; first..last are its basis columns (last < first: empty).
struct Block {
  int irrep = 0;
  int first = 0;
  int last = -1;
  rt::Array<double, 2> h;
  rt::Array<double, 1> e;
  rt::Array<double, 2> v;
  int size() const { return last - first + 1; }
  bool holds(int p) const { return p >= first && p <= last; }
};

}  // namespace

math::Mat3 frame_fit(int n, lib::ConstArrayRef<double, 1> w, lib::ConstArrayRef<double, 2> x_ref,
                     lib::ConstArrayRef<double, 2> x) {
  math::Mat3 q{};
  for (int i = 1; i <= 3; ++i) q(i, i) = 1.0;
  if (n < 1) return q;
  const math::Vec3 cr = centre(n, w, x_ref);
  const math::Vec3 cx = centre(n, w, x);

  // A = sum_a w_a (x_a - cx)(x_ref_a - cr)^T; Q = U V^T from A = U S V^T.
  rt::Array<double, 2> a("frame_fit%a", 3, 3);
  for (int at = 1; at <= n; ++at)
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) a(i, j) += w(at) * (x(i, at) - cx[i - 1]) * (x_ref(j, at) - cr[j - 1]);
  rt::Array<double, 2> ata("frame_fit%ata", 3, 3);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      for (int k = 1; k <= 3; ++k) ata(i, j) += a(k, i) * a(k, j);
  rt::Array<double, 1> lambda("frame_fit%lambda", 3);
  rt::Array<double, 2> vec("frame_fit%vec", 3, 3);
  int info = 0;
  lib::diag_symm(3, ata, lambda, vec, info);

  // Singular directions, largest first: v[0] goes with the largest value.
  math::Vec3 v[3];
  math::Vec3 u[3];
  double sigma[3];
  for (int k = 0; k < 3; ++k) {
    const int col = 3 - k;
    v[k] = {vec(1, col), vec(2, col), vec(3, col)};
    sigma[k] = std::sqrt(std::fmax(lambda(col), 0.0));
  }
  if (!(sigma[0] > 0.0)) return q;
  int rank = 0;
  for (int k = 0; k < 3; ++k)
    if (sigma[k] > no_extent * sigma[0]) ++rank;

  // u_k = A v_k / sigma_k, made orthonormal against the larger ones.
  for (int k = 0; k < rank; ++k) {
    math::Vec3 av{};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) av[i - 1] += a(i, j) * v[k][j - 1];
    for (int l = 0; l < k; ++l) av = minus(av, scaled(u[l], dot(av, u[l])));
    u[k] = unit(av);
  }
  if (rank == 1) return smallest_turn(v[0], u[0]);
  if (rank == 2) {
    v[2] = math::v3_cross(v[0], v[1]);
    u[2] = math::v3_cross(u[0], u[1]);
  }
  return outer_sum(u, v);
}

namespace {

// The turn that carries the straight geometry x_ref onto x (both along one
// line through their centres) and the coordinate axis after x_ref's line
// (cyclically) onto the direction across x's line nearest to `across`.
math::Mat3 straight_frame_fit(int n, lib::ConstArrayRef<double, 1> w, lib::ConstArrayRef<double, 2> x_ref,
                              lib::ConstArrayRef<double, 2> x, const math::Vec3& across) {
  const math::Vec3 a = lib::linearity(n, w, x).axis;
  const int k = math::largest_component(lib::linearity(n, w, x_ref).axis);
  // The atoms' order along the line decides which way x_ref's axis goes.
  const math::Vec3 cr = centre(n, w, x_ref), cx = centre(n, w, x);
  double order = 0.0;
  for (int at = 1; at <= n; ++at) {
    double along = 0.0;
    for (int c = 1; c <= 3; ++c) along += (x(c, at) - cx[static_cast<std::size_t>(c - 1)]) * a[static_cast<std::size_t>(c - 1)];
    order += w(at) * (x_ref(k + 1, at) - cr[static_cast<std::size_t>(k)]) * along;
  }
  const math::Vec3 ak = order < 0.0 ? scaled(a, -1.0) : a;
  const math::Vec3 u = unit(minus(across, scaled(ak, dot(across, ak))));
  const math::Vec3 v = math::v3_cross(ak, u);
  math::Mat3 q{};
  const int p = (k + 1) % 3, r = (k + 2) % 3;
  for (int i = 1; i <= 3; ++i) {
    q(i, k + 1) = ak[static_cast<std::size_t>(i - 1)];
    q(i, p + 1) = u[static_cast<std::size_t>(i - 1)];
    q(i, r + 1) = v[static_cast<std::size_t>(i - 1)];
  }
  return q;
}

// Whether the basis of the straight geometry x_ref, carried by q into the
// frame of x, lays its axes across x's line along the species axis (or a
// quarter turn from it) within its slack.
bool lays_species_along(int n, lib::ConstArrayRef<double, 1> w, lib::ConstArrayRef<double, 2> x_ref,
                        lib::ConstArrayRef<double, 2> x, const math::Mat3& q, const file_class::SpeciesAxis& species) {
  const math::Vec3 a = lib::linearity(n, w, x).axis;
  const int k = math::largest_component(lib::linearity(n, w, x_ref).axis);
  const int p = (k + 1) % 3;
  const math::Vec3 e = {q(1, p + 1), q(2, p + 1), q(3, p + 1)};
  const math::Vec3 u = species.direction;
  const double c = dot(e, u) - dot(e, a) * dot(u, a);
  const double s = dot(math::v3_cross(e, u), a);
  return std::fabs(2.0 * c * s) <= species.slack * (c * c + s * s);
}

}  // namespace

rt::Array<double, 2> symmetry_basis_in_current_frame(const file_class::states& this_,
                                                     const std::optional<file_class::SpeciesAxis>& across) {
  const int n = this_.natom;
  if (!this_.x_pgrp.allocated()) return this_.trans_symm;
  bool moved = false;
  for (int at = 1; at <= n && !moved; ++at)
    for (int k = 1; k <= 3; ++k)
      if (this_.x(k, at) != this_.x_pgrp(k, at)) moved = true;
  math::Mat3 q;
  for (int i = 1; i <= 3; ++i) q(i, i) = 1.0;
  if (moved) q = frame_fit(n, this_.massau, this_.x_pgrp, this_.x);
  if (across && !lays_species_along(n, this_.massau, this_.x_pgrp, this_.x, q, *across))
    q = straight_frame_fit(n, this_.massau, this_.x_pgrp, this_.x, across->direction);
  else if (!moved)
    return this_.trans_symm;

  const int n3 = 3 * n;
  rt::Array<double, 2> basis("basis", n3, n3);
  if (n3 < 1) return basis;
  (void)this_.trans_symm(n3, n3);
  for (int p = 1; p <= n3; ++p)
    for (int at = 0; at < n; ++at)
      for (int i = 1; i <= 3; ++i) {
        double sum = 0.0;
        for (int j = 1; j <= 3; ++j) sum += q(i, j) * this_.trans_symm.unchecked(3 * at + j, p);
        basis.unchecked(3 * at + i, p) = sum;
      }
  return basis;
}

namespace {

// The coordinates of a state turned by a symmetric top's turn about its
// axis, T v: atom a's block turned by r and moved to the atom the turn
// carries it onto; with `back`, the inverse turn T^T.
void turn_coordinates(const lib::TopTurn& top, const math::Mat3& r, const double* v, double* out, int natom,
                      bool back) {
  for (int a = 0; a < natom; ++a) {
    const int b = top.image[static_cast<std::size_t>(a)];
    for (int i = 0; i < 3; ++i) {
      double sum = 0.0;
      for (int c = 0; c < 3; ++c) sum += back ? r(c + 1, i + 1) * v[3 * b + c] : r(i + 1, c + 1) * v[3 * a + c];
      out[back ? 3 * a + i : 3 * b + i] = sum;
    }
  }
}

}  // namespace

void lay_top_species_along(const file_class::states& this_, const file_class::states& partner,
                           rt::Array<double, 2>& basis) {
  const int n = this_.natom, n3 = this_.n3;
  if (this_.linear || this_.ifoniom || partner.natom != n || this_.nrep < 2) return;
  const int first = this_.nr_lw(1), last = this_.nr_hi(1);
  if (first < 1 || last < first) return;
  const lib::TopTurn top = lib::top_turn(n, this_.x, this_.nat, this_.mass, this_.symm_tol);
  if (top.fold == 0) return;
  const math::Mat3 r = math::turn_about(top.axis, 2.0 * math::pi / top.fold);

  // The mass-weighted displacement to the partner as it best fits this
  // state (the least-squares proper rotation about the centres: the states
  // need not stand aligned yet), and its share in the totally symmetric
  // species of the basis turned k times: that of the displacement turned
  // back k times.
  const lib::ConstArrayRef<double, 1> w = this_.massau;
  const lib::ConstArrayRef<double, 2> x1 = this_.x, x2 = partner.x;
  const math::Vec3 c1 = centre(n, w, x1), c2 = centre(n, w, x2);
  rt::Array<double, 2> here("here", 3, n), there("there", 3, n);
  for (int a = 1; a <= n; ++a)
    for (int c = 1; c <= 3; ++c) {
      here(c, a) = this_.x(c, a) - c1[c - 1];
      there(c, a) = partner.x(c, a) - c2[c - 1];
    }
  const lib::EckartCandidates candidates = lib::eckart_candidates(n, there, here, this_.massau);
  const auto fitted = [&](const math::Mat3& t, int c, int a) {
    return t(c, 1) * there(1, a) + t(c, 2) * there(2, a) + t(c, 3) * there(3, a);
  };
  std::size_t best_fit = 0;
  double least = 0.0;
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    double misfit = 0.0;
    for (int a = 1; a <= n; ++a)
      for (int c = 1; c <= 3; ++c) {
        const double off = fitted(candidates[k], c, a) - here(c, a);
        misfit += this_.massau(a) * off * off;
      }
    if (k == 0 || misfit < least) {
      least = misfit;
      best_fit = k;
    }
  }
  std::vector<double> d(static_cast<std::size_t>(n3)), turned(d.size());
  double length = 0.0;
  for (int a = 1; a <= n; ++a)
    for (int c = 1; c <= 3; ++c) {
      const int k = 3 * (a - 1) + c;
      d[static_cast<std::size_t>(k - 1)] = this_.sqtmass(k) * (fitted(candidates[best_fit], c, a) - here(c, a));
      length += d[static_cast<std::size_t>(k - 1)] * d[static_cast<std::size_t>(k - 1)];
    }
  const auto symmetric_share = [&](const std::vector<double>& v) {
    double sum = 0.0;
    for (int j = first; j <= last; ++j) {
      double p = 0.0;
      for (int k = 1; k <= n3; ++k) p += basis(k, j) * v[static_cast<std::size_t>(k - 1)];
      sum += p * p;
    }
    return sum;
  };
  // A displacement whose asymmetric part moves no atom as far as the
  // symmetry tolerance (the partner the same molecule, a rounding apart)
  // tells no frame from another.
  double lightest = this_.massau(1);
  for (int a = 2; a <= n; ++a) lightest = std::fmin(lightest, this_.massau(a));
  const double margin = std::fmax(top_species_margin * length, lightest * this_.symm_tol * this_.symm_tol);
  int best = 0;
  double most = symmetric_share(d);
  for (int k = 1; k < top.fold; ++k) {
    turn_coordinates(top, r, d.data(), turned.data(), n, true);
    d.swap(turned);
    const double share = symmetric_share(d);
    if (share > most + margin) {
      most = share;
      best = k;
    }
  }
  if (best == 0) return;
  std::vector<double> column(static_cast<std::size_t>(n3)), out(column.size());
  for (int j = 1; j <= n3; ++j) {
    for (int k = 1; k <= n3; ++k) column[static_cast<std::size_t>(k - 1)] = basis(k, j);
    for (int t = 0; t < best; ++t) {
      turn_coordinates(top, r, column.data(), out.data(), n, false);
      column.swap(out);
    }
    for (int k = 1; k <= n3; ++k) basis(k, j) = column[static_cast<std::size_t>(k - 1)];
  }
}

}  // namespace kvx

namespace file_class {

void get_point_group(states& this_, const std::optional<SpeciesAxis>& across, const states* partner) {
  const int n3 = this_.n3;
  if (n3 < 1) return;
  rt::Array<double, 2> basis = kvx::symmetry_basis_in_current_frame(this_, across);
  if (partner != nullptr) kvx::lay_top_species_along(this_, *partner, basis);
  const kvx::SparseMatrix t(basis);
  (void)this_.fcm(n3, n3);
  (void)this_.cm(n3, n3);

  this_.irrep.fill(rt::fit("A", irrep_len));
  rt::Array<double, 1> eigenvalues("eigenvalues", n3);

  // The diagonal blocks of B^T fcm B, irrep by irrep; a column of fcm B at a
  // time, summed over the basis column's nonzero rows.
  std::vector<kvx::Block> blocks;
  rt::Array<double, 1> fcm_b("fcm_b", n3);
  for (int i = 1; i <= this_.nrep; ++i) {
    kvx::Block blk;
    blk.irrep = i;
    blk.first = this_.nr_lw(i);
    blk.last = this_.nr_hi(i);
    // An irrep without vectors has the range (0, 0): no row 0 is ever read.
    if (blk.first < 1 || blk.last < blk.first) {
      this_.ns(i) = 0;
      continue;
    }
    const int nb = blk.size();
    this_.ns(i) = nb;
    blk.h.allocate(nb, nb);
    blk.e.allocate(nb);
    blk.v.allocate(nb, nb);
    for (int j2 = 1; j2 <= nb; ++j2) {
      const int q = blk.first + j2 - 1;
      for (int r = 1; r <= n3; ++r) {
        double sum = 0.0;
        for (const auto& [s, tsq] : t.column(q)) sum += this_.fcm.unchecked(r, s) * tsq;
        fcm_b(r) = sum;
      }
      for (int j1 = 1; j1 <= nb; ++j1) {
        const int p = blk.first + j1 - 1;
        double sum = 0.0;
        for (const auto& [r, trp] : t.column(p)) sum += trp * fcm_b(r);
        blk.h(j1, j2) = sum;
      }
    }
    int info = 0;
    lib::diag_symm(nb, blk.h, blk.e, blk.v, info);
    for (int j = 1; j <= nb; ++j) {
      const int p = blk.first + j - 1;
      this_.ir_idx(p, i) = p;
      this_.irrep(p) = rt::fit(this_.ir_name(i), irrep_len);
      eigenvalues(p) = blk.e(j);
    }
    blocks.push_back(std::move(blk));
  }

  // The block of a basis column, if any.
  std::vector<const kvx::Block*> block_of(static_cast<std::size_t>(n3) + 1, nullptr);
  for (const kvx::Block& blk : blocks)
    for (int p = blk.first; p <= blk.last; ++p) block_of[static_cast<std::size_t>(p)] = &blk;

  // Back to Cartesian coordinates: fcm = B Hb B^T and cm = B V, with Hb and
  // V block-diagonal.
  rt::Array<double, 1> hb_bt("hb_bt", n3);
  for (int s = 1; s <= n3; ++s) {
    for (int p = 1; p <= n3; ++p) {
      const kvx::Block* blk = block_of[static_cast<std::size_t>(p)];
      double sum = 0.0;
      if (blk != nullptr)
        for (const auto& [q, tsq] : t.row(s))
          if (blk->holds(q)) sum += blk->h(p - blk->first + 1, q - blk->first + 1) * tsq;
      hb_bt(p) = sum;
    }
    for (int r = 1; r <= n3; ++r) {
      double sum = 0.0;
      for (const auto& [p, trp] : t.row(r)) sum += trp * hb_bt(p);
      this_.fcm.unchecked(r, s) = sum;
    }
  }
  for (int m = 1; m <= n3; ++m) {
    const kvx::Block* blk = block_of[static_cast<std::size_t>(m)];
    for (int r = 1; r <= n3; ++r) {
      double sum = 0.0;
      if (blk != nullptr)
        for (const auto& [p, trp] : t.row(r))
          if (blk->holds(p)) sum += trp * blk->v(p - blk->first + 1, m - blk->first + 1);
      this_.cm.unchecked(r, m) = sum;
    }
  }

  // All modes in ascending order of eigenvalue, ties as dorder leaves them;
  // ir_idx then follows each eigenpair to its final mode number.
  rt::Array<int, 1> idx("idx", n3);
  lib::dorder(n3, eigenvalues, idx, 1);
  math::sort_array_d(n3, eigenvalues, idx);
  math::sort_array_a(n3, this_.irrep, idx);
  math::sort_matrix_d(n3, this_.cm, idx);
  rt::Array<int, 1> final_number("final_number", n3);
  for (int p = 1; p <= n3; ++p) final_number(idx(p)) = p;
  for (const kvx::Block& blk : blocks)
    for (int r = blk.first; r <= blk.last; ++r) this_.ir_idx(r, blk.irrep) = final_number(this_.ir_idx(r, blk.irrep));

  lib::sort_vec_large(n3, n3, this_.cm);
  int info = 0;
  lib::fc_to_fcm(n3, this_.sqtmass, this_.fc, this_.fcm, -1, info);
  for (int p = 1; p <= n3; ++p) this_.freq(p) = std::copysign(std::sqrt(std::fabs(eigenvalues(p))), eigenvalues(p));
  // The rigid modes go first, as the plain modes have them.
  place_rigid_modes(this_, false);
}

}  // namespace file_class

#include "geometry/eckart.hpp"

#include <cmath>
#include <string>

#include "geometry/projection.hpp"
#include "math/ddiag.hpp"
#include "math/math.hpp"
#include "rt/format.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"

namespace lib {

namespace {

// Below this fraction of the largest singular value of the cross moment a
// direction has no partner (a planar pair's normal, all weights zero): any
// direction perpendicular to the others serves, and the eigenvector of
// A^T A is kept. A linear state has no partner for two directions whatever
// this fraction says (see rank_one below).
constexpr double null_singular_value = 1e-10;

// A candidate is a rotation when R R^T is the identity and its determinant
// 1 to this tolerance: built from unit vectors of the eigensolver, a sound
// one is so to a few units of rounding.
constexpr double rotation_tolerance = 1e-10;

// An eigenvector z of A^T A is the partner of g when the part of A^T g
// perpendicular to z is below this fraction of the largest singular value:
// A^T g itself is only known to a few units of rounding of that value, so a
// small singular value (the out-of-plane one of a planar molecule) has a
// partner less exact than its eigenvector. Repeated singular values give
// parts of the order of the singular value itself.
constexpr double rounding_of_partner = 1e-10;

math::Vec3 column(const math::Mat3& z, int k) { return {z(1, k), z(2, k), z(3, k)}; }

void set_column(math::Mat3& z, int k, const math::Vec3& v) {
  for (int i = 1; i <= 3; ++i) z(i, k) = v[static_cast<std::size_t>(i - 1)];
}

// v less its component along the unit vector u.
math::Vec3 without(const math::Vec3& v, const math::Vec3& u) {
  const double c = v[0] * u[0] + v[1] * u[1] + v[2] * u[2];
  return {v[0] - c * u[0], v[1] - c * u[1], v[2] - c * u[2]};
}

// A^T g: the direction of geometry 2 that the cross moment pairs with the
// direction g of geometry 1, times their singular value.
math::Vec3 partner(const math::Mat3& a, const math::Vec3& g) {
  math::Vec3 h{};
  for (int j = 1; j <= 3; ++j)
    h[static_cast<std::size_t>(j - 1)] = a(1, j) * g[0] + a(2, j) * g[1] + a(3, j) * g[2];
  return h;
}

// Eigenvalues (ascending) and eigenvectors of a symmetric 3 x 3 matrix by the
// library's eigensolver, order 3 and leading dimension 3.
int eigen3(const math::Mat3& a, math::Vec3& d, math::Mat3& z) {
  double e[3];
  int ierr = 0;
  tred2e(3, 3, a.data(), d.data(), e, z.data());
  tql2e(3, 3, d.data(), e, z.data(), ierr);
  return ierr;
}

}  // namespace

EckartCandidates eckart_candidates(int n, ConstArrayRef<double, 2> x1, ConstArrayRef<double, 2> x2,
                                   ConstArrayRef<double, 1> mass,
                                   const std::function<void(const EckartTrace&)>& trace) {
  require_size(x1, 3, n);
  require_size(x2, 3, n);
  require_size(mass, n);
  const rt::index_t m0 = mass.lbound(1) - 1;
  const rt::index_t r1 = x1.lbound(1) - 1, c1 = x1.lbound(2) - 1;
  const rt::index_t r2 = x2.lbound(1) - 1, c2 = x2.lbound(2) - 1;

  EckartTrace w;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      double s = 0.0;
      for (int k = 1; k <= n; ++k)
        s += mass.unchecked(m0 + k) * x1.unchecked(r1 + i, c1 + k) * x2.unchecked(r2 + j, c2 + k);
      w.a(i, j) = s;
    }
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      double s1 = 0.0, s2 = 0.0;
      for (int k = 1; k <= 3; ++k) {
        s1 += w.a(i, k) * w.a(j, k);
        s2 += w.a(k, i) * w.a(k, j);
      }
      w.a1(i, j) = s1;
      w.a2(i, j) = s2;
    }
  w.ierr1 = eigen3(w.a1, w.e1, w.z1);
  w.ierr2 = eigen3(w.a2, w.e2, w.z2);
  if (trace) trace(w);

  // g (geometry 1): the eigenvectors of A A^T, made right-handed by g3 =
  // g1 x g2.
  math::Mat3 g = w.z1;
  set_column(g, 3, math::v3_cross(column(g, 1), column(g, 2)));

  // h (geometry 2) must come from the same decomposition A = G S H^T: h_k is
  // the partner A^T g_k / s_k of g_k. Where the singular values are distinct,
  // the eigenvectors of A^T A are these partners up to sign and rounding and
  // are kept as the eigensolver gave them. Where two are equal (a symmetric
  // or spherical top), the eigensolver picks one basis of their plane for
  // A A^T and another for A^T A, which no choice of signs turns into each
  // other: such a column is replaced by the partner itself, kept
  // perpendicular to the other column. h3 is formed from h1 and h2 below.
  //
  // A state that the one linear decision calls linear (its smallest
  // principal moment at most linear_moment_ratio of its largest) makes the
  // cross moment rank one: its atoms lie on the axis but for print noise, so
  // the two directions across the axis have singular values of that noise
  // alone. Their partners would be directions of rounding noise, two of them
  // nearly parallel: neither is taken, and the eigenvectors of A^T A, an
  // orthonormal pair across the axis's partner, stand for them, as any turn
  // about a straight state's axis fits alike. The singular values cannot
  // tell this themselves: an atom a distance r off the axis gives singular
  // values of r over the molecule's length against a moment ratio of its
  // square, so that the noise the linear decision allows (ratio 1e-7) reaches
  // 3e-4 of the largest singular value, as much as a slightly bent symmetric
  // top's equal pair that has partners.
  const bool rank_one = linearity(n, mass, x1).linear || linearity(n, mass, x2).linear;
  math::Mat3 h = w.z2;
  const double largest = math::v3_norm(partner(w.a, column(g, 3)));
  bool replaced[2] = {false, false};
  for (int k = 1; k <= 2; ++k) {
    if (rank_one) continue;
    const math::Vec3 p = partner(w.a, column(g, k));
    const double s = math::v3_norm(p);
    if (!(s > null_singular_value * largest)) continue;
    if (math::v3_norm(math::v3_cross(column(w.z2, k), p)) <= rounding_of_partner * largest) continue;
    set_column(h, k, math::v3_normlize(p));
    replaced[k - 1] = true;
  }
  if (replaced[1])
    set_column(h, 2, math::v3_normlize(without(column(h, 2), column(h, 1))));
  else if (replaced[0])
    set_column(h, 1, math::v3_normlize(without(column(h, 1), column(h, 2))));

  // The pairs are numbered as the signs come: h1 and h2 are turned to a
  // non-negative overlap with g1 and g2, and h3 = h1 x h2 completes the
  // right-handed frame. An overlap of exactly zero leaves the direction as
  // it is. Turning a pair only renumbers the four candidates below: the set
  // stays the same.
  for (int j = 1; j <= 2; ++j) {
    double overlap = 0.0;
    for (int i = 1; i <= 3; ++i) overlap += g(i, j) * h(i, j);
    if (overlap < 0.0)
      for (int i = 1; i <= 3; ++i) h(i, j) = -h(i, j);
  }
  set_column(h, 3, math::v3_cross(column(h, 1), column(h, 2)));

  // P_k = h_k g_k^T, and the four sign patterns with an even number of minus
  // signs.
  math::Mat3 p[3];
  for (int k = 1; k <= 3; ++k)
    for (int a = 1; a <= 3; ++a)
      for (int b = 1; b <= 3; ++b) p[k - 1](a, b) = h(a, k) * g(b, k);
  constexpr double signs[4][3] = {{1, 1, 1}, {-1, -1, 1}, {1, -1, -1}, {-1, 1, -1}};
  EckartCandidates t;
  for (int c = 0; c < 4; ++c)
    for (std::size_t e = 0; e < 9; ++e)
      t[static_cast<std::size_t>(c)].m[e] =
          signs[c][0] * p[0].m[e] + signs[c][1] * p[1].m[e] + signs[c][2] * p[2].m[e];
  for (int c = 0; c < 4; ++c) require_rotation(t[static_cast<std::size_t>(c)], c + 1);
  return t;
}

double rotation_deviation(const math::Mat3& t) {
  double worst = 0.0;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      double s = 0.0;
      for (int k = 1; k <= 3; ++k) s += t(i, k) * t(j, k);
      worst = std::fmax(worst, std::fabs(s - (i == j ? 1.0 : 0.0)));
    }
  const double det = t(1, 1) * (t(2, 2) * t(3, 3) - t(2, 3) * t(3, 2)) -
                     t(1, 2) * (t(2, 1) * t(3, 3) - t(2, 3) * t(3, 1)) +
                     t(1, 3) * (t(2, 1) * t(3, 2) - t(2, 2) * t(3, 1));
  // NaN in any element makes the deviation NaN, which is no rotation either.
  if (std::isnan(det)) return det;
  return std::fmax(worst, std::fabs(det - 1.0));
}

void require_rotation(const math::Mat3& t, int number) {
  const double deviation = rotation_deviation(t);
  if (deviation <= rotation_tolerance) return;
  static const rt::Format row("(3es16.8)"), shown("(es10.3)");
  std::string rows;
  for (int i = 1; i <= 3; ++i) {
    rows.push_back('\n');
    rows.append(rt::format_to_string(row, t(i, 1), t(i, 2), t(i, 3)));
  }
  const std::string why =
      std::isnan(deviation)
          ? "its elements are not all numbers (a coordinate or weight of either state that is not finite, or too "
            "large to square)"
          : "its rows are not orthonormal with determinant +1 to 1e-10 (largest deviation " +
                std::string(rt::trim(rt::format_to_string(shown, deviation))) + ")";
  rt::stop("Eckart rotation " + std::to_string(number) + " is no rotation: " + why +
               ", so turning state 1 by it would deform the molecule. Its rows:" + rows,
           rt::exit_data_error);
}

}  // namespace lib

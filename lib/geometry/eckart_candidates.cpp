#include "geometry/eckart.hpp"

#include <cmath>

#include "math/ddiag.hpp"
#include "math/math.hpp"

namespace lib {

namespace {

// Below this fraction of the largest singular value of the cross moment a
// direction has no partner of its own (all atoms on a line, or all weights
// zero), and the eigenvector of A^T A stands in for it.
constexpr double null_singular_value = 1e-10;

math::Vec3 column(const math::Mat3& z, int k) { return {z(1, k), z(2, k), z(3, k)}; }

void set_column(math::Mat3& z, int k, const math::Vec3& v) {
  for (int i = 1; i <= 3; ++i) z(i, k) = v[static_cast<std::size_t>(i - 1)];
}

double dot(const math::Vec3& a, const math::Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A^T g: the direction of geometry 2 that the cross moment pairs with the
// direction g of geometry 1, scaled by their singular value.
math::Vec3 partner(const math::Mat3& a, const math::Vec3& g) {
  math::Vec3 h{};
  for (int j = 1; j <= 3; ++j) h[static_cast<std::size_t>(j - 1)] = a(1, j) * g[0] + a(2, j) * g[1] + a(3, j) * g[2];
  return h;
}

// v less its component along the unit vector u.
math::Vec3 without(const math::Vec3& v, const math::Vec3& u) {
  const double c = dot(v, u);
  return {v[0] - c * u[0], v[1] - c * u[1], v[2] - c * u[2]};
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

  // h (geometry 2): the partners A^T g_k / s_k of the same decomposition
  // A = G S H^T, not eigenvectors of A^T A found apart. Where two singular
  // values are equal (a symmetric or spherical top), the eigensolver picks
  // its own basis of their plane in A A^T and another in A^T A, and no
  // choice of signs would turn one into the other; the partners are the
  // basis of geometry 2 that belongs to g. h3 comes from the largest
  // singular value, h2 from the next one, kept orthogonal to h3, and h1
  // completes the right-handed frame, so that a planar molecule (s1 = 0)
  // needs no partner of its own for g1.
  math::Mat3 h = w.z2;
  const math::Vec3 p3 = partner(w.a, column(g, 3));
  const double s3 = math::v3_norm(p3);
  if (s3 > 0.0) set_column(h, 3, {p3[0] / s3, p3[1] / s3, p3[2] / s3});
  math::Vec3 p2 = without(partner(w.a, column(g, 2)), column(h, 3));
  if (!(math::v3_norm(p2) > null_singular_value * s3)) p2 = without(column(w.z2, 2), column(h, 3));
  set_column(h, 2, math::v3_normlize(p2));
  set_column(h, 1, math::v3_cross(column(h, 2), column(h, 3)));

  // The pairs are numbered as the signs come: h1 and h2 are turned to a
  // non-negative overlap with g1 and g2, and h3 = h1 x h2 formed again. An
  // overlap of exactly zero leaves the direction as it is. Turning a pair
  // only renumbers the four candidates below; the set stays the same.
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
  return t;
}

}  // namespace lib

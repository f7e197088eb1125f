#include "geometry/eckart.hpp"

#include "math/ddiag.hpp"
#include "math/math.hpp"

namespace lib {

namespace {

math::Vec3 column(const math::Mat3& z, int k) { return {z(1, k), z(2, k), z(3, k)}; }

void set_column(math::Mat3& z, int k, const math::Vec3& v) {
  for (int i = 1; i <= 3; ++i) z(i, k) = v[static_cast<std::size_t>(i - 1)];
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

  // g (geometry 1) and h (geometry 2): the third direction of each frame is
  // the cross product of the first two, so both frames are right-handed, and
  // h1, h2 are turned to a non-negative overlap with g1, g2 before h3 is
  // formed. An overlap of exactly zero leaves the direction as it is.
  math::Mat3 g = w.z1, h = w.z2;
  set_column(g, 3, math::v3_cross(column(g, 1), column(g, 2)));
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

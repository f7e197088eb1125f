// Whether a Hessian belongs to a geometry. The test Hessians are exact: those
// of atoms joined pairwise by springs, E = sum k/2 (r - r0)^2, whose block
// for a pair at distance r along the unit vector u is
//   k (u u^T + (1 - r0/r) (1 - u u^T)),
// added to both diagonal blocks and taken from both off-diagonal ones. The
// energy does not change when the atoms are turned together, at any
// stretch: with every spring stretched the point is no minimum and the
// Hessian still belongs to its geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "geometry/hessian_fit.hpp"
#include "rt/array.hpp"

namespace {

using Matrix = rt::Array<double, 2>;

// Five atoms in no symmetric arrangement (bohr).
Matrix five_atoms() {
  const double at[5][3] = {{0.0, 0.0, 0.0}, {2.1, 0.3, -0.2}, {-0.7, 1.9, 0.4}, {-0.6, -0.8, 1.8}, {3.0, 2.2, 1.1}};
  Matrix x("x", 3, 5);
  for (int i = 1; i <= 5; ++i)
    for (int k = 1; k <= 3; ++k) x(k, i) = at[i - 1][k - 1];
  return x;
}

// Every pair joined by a spring of constant k_ab = 0.3 + 0.1 (a + b) whose
// rest length is stretch times the distance.
Matrix spring_hessian(const Matrix& x, double stretch) {
  const int n = static_cast<int>(x.extent(2));
  Matrix h("h", 3 * n, 3 * n);
  for (int a = 1; a <= n; ++a)
    for (int b = a + 1; b <= n; ++b) {
      double d[3], r = 0.0;
      for (int k = 0; k < 3; ++k) d[k] = x(k + 1, b) - x(k + 1, a), r += d[k] * d[k];
      r = std::sqrt(r);
      const double spring = 0.3 + 0.1 * (a + b);
      const double across = 1.0 - stretch;  // 1 - r0/r
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) {
          const double uu = d[k] * d[l] / (r * r);
          const double block = spring * (uu + across * ((k == l ? 1.0 : 0.0) - uu));
          h(3 * (a - 1) + k + 1, 3 * (a - 1) + l + 1) += block;
          h(3 * (b - 1) + k + 1, 3 * (b - 1) + l + 1) += block;
          h(3 * (a - 1) + k + 1, 3 * (b - 1) + l + 1) -= block;
          h(3 * (b - 1) + k + 1, 3 * (a - 1) + l + 1) -= block;
        }
    }
  return h;
}

Matrix swapped_atoms(Matrix x, int a, int b) {
  for (int k = 1; k <= 3; ++k) std::swap(x(k, a), x(k, b));
  return x;
}

// Turned by degrees about the axis (1, 1, 1).
Matrix turned(const Matrix& x, double degrees) {
  const double t = degrees * std::acos(-1.0) / 180.0, c = std::cos(t), s = std::sin(t);
  const double u = 1.0 / std::sqrt(3.0);
  Matrix y("x", 3, x.extent(2));
  for (int i = 1; i <= static_cast<int>(x.extent(2)); ++i) {
    const double p[3] = {x(1, i), x(2, i), x(3, i)};
    const double along = u * (p[0] + p[1] + p[2]);
    const double cross[3] = {u * (p[2] - p[1]), u * (p[0] - p[2]), u * (p[1] - p[0])};
    for (int k = 0; k < 3; ++k) y(k + 1, i) = p[k] * c + cross[k] * s + u * along * (1.0 - c);
  }
  return y;
}

TEST(HessianFit, AHessianBelongsToItsGeometryAtAMinimumAndAtAPointThatIsNone) {
  for (const double stretch : {1.0, 0.9, 1.3}) {
    const Matrix x = five_atoms();
    const lib::HessianFit fit = lib::hessian_fit(5, x, spring_hessian(x, stretch));
    EXPECT_LT(fit.misfit, 1e-12) << "rest length " << stretch << " of each distance";
  }
}

TEST(HessianFit, AHessianOfAtomsInAnotherOrderOrInAnotherFrameDoesNotFit) {
  const Matrix x = five_atoms();
  const Matrix h = spring_hessian(x, 0.9);
  struct Case {
    const char* what;
    Matrix geometry;
    int worst_atom_not;
  };
  const std::vector<Case> cases = {{"atoms 2 and 3 swapped", swapped_atoms(x, 2, 3), 0},
                                   {"atoms 1 and 5 swapped", swapped_atoms(x, 1, 5), 0},
                                   {"the geometry turned by 10 degrees", turned(x, 10.0), 0}};
  for (const Case& c : cases) {
    const lib::HessianFit fit = lib::hessian_fit(5, c.geometry, h);
    EXPECT_GT(fit.misfit, lib::largest_hessian_misfit) << c.what;
    EXPECT_GE(fit.worst_atom, 1) << c.what;
  }
}

TEST(HessianFit, AHessianOfNoForcesOrASingleAtomFitsAnything) {
  const Matrix x = five_atoms();
  EXPECT_EQ(lib::hessian_fit(5, x, Matrix("h", 15, 15)).misfit, 0.0);
  Matrix one("x", 3, 1);
  Matrix h("h", 3, 3);
  h(1, 1) = h(2, 2) = h(3, 3) = 1.0;
  EXPECT_EQ(lib::hessian_fit(1, one, h).misfit, 0.0);
}

}  // namespace

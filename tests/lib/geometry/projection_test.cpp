// Projection of translations and rotations out of a Hessian, by the three
// methods of proj_hessian.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "geometry/frames.hpp"
#include "geometry/mass_weighting.hpp"
#include "geometry/projection.hpp"
#include "geometry_fixtures.hpp"
#include "process.hpp"
#include "rt/array.hpp"

namespace {

using namespace geometry_test;

Matrix identity(int n) {
  Matrix a("identity", n, n);
  for (int i = 1; i <= n; ++i) a(i, i) = 1.0;
  return a;
}

Matrix multiply(const Matrix& a, const Matrix& b) {
  const int n = static_cast<int>(a.extent(1));
  Matrix c("product", n, n);
  for (int j = 1; j <= n; ++j)
    for (int k = 1; k <= n; ++k)
      for (int i = 1; i <= n; ++i) c(i, j) += a(i, k) * b(k, j);
  return c;
}

Matrix project(int method, const Molecule& m, const Matrix& h) {
  Matrix out = h;
  int info = -9;
  switch (method) {
    case 1: lib::projtrm_rot(m.n(), m.x, m.mass, out, info); break;
    case 2: lib::project_xhessian_rot(m.n(), m.x, m.mass, out, info); break;
    default: lib::project_mhessian_rot(m.n(), m.x, m.mass, out, info); break;
  }
  EXPECT_EQ(info, 0);
  return out;
}

// Methods 1 and 3 work on the mass-weighted Hessian, method 2 on the
// Cartesian one: the rigid vectors they remove differ accordingly.
bool mass_weighted(int method) { return method != 2; }

Molecule in_frame(Molecule m) {
  lib::inertm(m.n(), m.mass, m.x);
  return m;
}

void expect_close(const Matrix& a, const Matrix& b, double tol, const std::string& what) {
  for (int j = 1; j <= static_cast<int>(a.extent(2)); ++j)
    for (int i = 1; i <= static_cast<int>(a.extent(1)); ++i)
      EXPECT_NEAR(a(i, j), b(i, j), tol) << what << " (" << i << "," << j << ")";
}

// Projecting the identity gives the projector itself (P I P = P for an
// orthogonal projector): symmetric, idempotent, of rank 3n - 6, and zero on
// the rigid motions. Method 1 is exact only in a principal-axis frame, where
// the analysis program applies it.
TEST(Projection, ProjectorIsSymmetricIdempotentAndRemovesRigidMotions) {
  for (const Molecule& m0 : {water(), formaldehyde(), asymmetric_top()}) {
    const Molecule m = in_frame(m0);
    for (int method = 1; method <= 3; ++method) {
      const Molecule& used = method == 1 ? m : m0;
      const std::string what = m.name + " method " + std::to_string(method);
      const int n3 = 3 * used.n();
      const Matrix p = project(method, used, identity(n3));
      for (int j = 1; j <= n3; ++j)
        for (int i = 1; i <= n3; ++i) EXPECT_NEAR(p(i, j), p(j, i), 1e-15) << what;
      expect_close(multiply(p, p), p, 1e-14, what + " P P");
      double trace = 0.0;
      for (int i = 1; i <= n3; ++i) trace += p(i, i);
      EXPECT_NEAR(trace, n3 - 6, 1e-13) << what;
      for (const auto& v : rigid_vectors(used.mass, used.x, mass_weighted(method))) {
        for (int i = 1; i <= n3; ++i) {
          double s = 0.0;
          for (int k = 1; k <= n3; ++k) s += p(i, k) * v[static_cast<std::size_t>(k - 1)];
          EXPECT_NEAR(s, 0.0, 1e-13) << what;
        }
      }
    }
  }
}

TEST(Projection, ProjectingTwiceChangesNothingAndAShiftChangesNothing) {
  for (const Molecule& m0 : {water(), asymmetric_top()}) {
    const Molecule m = in_frame(m0);
    const int n3 = 3 * m.n();
    Molecule shifted = m;
    for (int i = 1; i <= m.n(); ++i) {
      shifted.x(1, i) += 3.0;
      shifted.x(2, i) -= 1.25;
      shifted.x(3, i) += 0.5;
    }
    const Matrix h = random_symmetric(n3, 41);
    for (int method = 1; method <= 3; ++method) {
      const std::string what = m.name + " method " + std::to_string(method);
      const Matrix once = project(method, m, h);
      expect_close(project(method, m, once), once, 1e-14, what + " twice");
      expect_close(project(method, shifted, h), once, 1e-13, what + " shifted");
      for (int j = 1; j <= n3; ++j)
        for (int i = 1; i <= n3; ++i) EXPECT_NEAR(once(i, j), once(j, i), 1e-15) << what;
    }
  }
}

// Outside a principal-axis frame the six vectors of the default projection
// are not orthogonal and P = I - V V^T is no projector; P H P is still what
// the default projection gives, as the dense triple product of P formed
// from formtrm1's vectors (here by plain loops), and it comes out exactly
// symmetric.
TEST(Projection, DefaultProjectionIsTheTripleProductOfItsVectorsInAnyFrame) {
  for (const Molecule& m : {water(), asymmetric_top()}) {
    const int n = m.n(), n3 = 3 * n;
    Matrix xc = m.x;
    int status = 0;
    lib::com(n, m.mass, xc, status);
    rt::Array<double, 3> v("v", 3, n, 6);
    lib::formtrm1(n, m.mass, xc, v);
    Matrix p = identity(n3);
    for (int k = 1; k <= 6; ++k)
      for (int j = 1; j <= n3; ++j)
        for (int i = 1; i <= n3; ++i)
          p(i, j) -= v((i - 1) % 3 + 1, (i - 1) / 3 + 1, k) * v((j - 1) % 3 + 1, (j - 1) / 3 + 1, k);
    double overlap = 0.0;  // of the rotation vectors: not orthogonal here
    for (int i = 1; i <= n3; ++i) overlap += v((i - 1) % 3 + 1, (i - 1) / 3 + 1, 4) * v((i - 1) % 3 + 1, (i - 1) / 3 + 1, 5);
    EXPECT_GT(std::fabs(overlap), 1e-3) << m.name;
    const Matrix h = random_symmetric(n3, 7);
    const Matrix projected = project(1, m, h);
    expect_close(projected, multiply(p, multiply(h, p)), 1e-14, m.name + " P H P");
    for (int j = 1; j <= n3; ++j)
      for (int i = 1; i <= n3; ++i) EXPECT_EQ(projected(i, j), projected(j, i)) << m.name;
  }
}

// Carbon dioxide has one rotation fewer: every method leaves five zero
// eigenvalues of the projected identity and four of 1.
TEST(Projection, LinearMoleculeKeepsFiveZeroDirections) {
  const Molecule general = carbon_dioxide();
  const Molecule framed = in_frame(general);
  for (int method = 1; method <= 3; ++method) {
    const Molecule& used = method == 1 ? framed : general;
    const std::vector<double> e = lapack_eigenvalues(project(method, used, identity(9)));
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(e[static_cast<std::size_t>(k)], 0.0, 1e-13) << method;
    for (int k = 5; k < 9; ++k) EXPECT_NEAR(e[static_cast<std::size_t>(k)], 1.0, 1e-13) << method;
  }
}

// A chain along the direction u through p, atom k at distance along(k)
// from p and moved across the chain by off(k) along the unit w (w across u).
Molecule chain(const std::string& name, const std::vector<std::string>& symbols, const std::vector<double>& along,
               const std::vector<double>& off, const math::Vec3& u, const math::Vec3& w) {
  const math::Vec3 p = {1.0, 2.0, 3.0};
  std::vector<math::Vec3> x;
  for (std::size_t k = 0; k < symbols.size(); ++k)
    x.push_back({p[0] + along[k] * u[0] + off[k] * w[0], p[1] + along[k] * u[1] + off[k] * w[1],
                 p[2] + along[k] * u[2] + off[k] * w[2]});
  return make_molecule(name, symbols, x);
}

constexpr double angstrom = 1.0 / 0.529177249;
const math::Vec3 chain_direction = {1.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0};
const math::Vec3 across_chain = {2.0 / 3.0, 1.0 / 3.0, -2.0 / 3.0};

// Molecules on a line, and on a line but for atoms 1e-4 angstrom across it,
// as an optimisation without symmetry leaves them, are linear, their axis
// the line; bent by 2 degrees they are not. HCN: H-C 1.066, C-N 1.153 angstrom; BeH2: Be-H
// 1.33 angstrom; every atom of BeH2 off the line by turns is the largest
// share of the small moment that atoms 1e-4 angstrom off give.
TEST(Linearity, AtomsSlightlyOffTheLineKeepAMoleculeLinearAndTwoDegreesBendIt) {
  const double bend = 2.0 * 3.14159265358979323846 / 180.0;
  const double hc = 1.066 * angstrom, cn = 1.153 * angstrom, beh = 1.33 * angstrom, off = 1e-4 * angstrom;
  const struct {
    Molecule m;
    bool linear;
  } cases[] = {
      {chain("HCN", {"H", "C", "N"}, {-hc, 0.0, cn}, {0.0, 0.0, 0.0}, chain_direction, across_chain), true},
      {chain("HCN, C off", {"H", "C", "N"}, {-hc, 0.0, cn}, {0.0, off, 0.0}, chain_direction, across_chain), true},
      {chain("BeH2, all off", {"H", "Be", "H"}, {-beh, 0.0, beh}, {off, -off, off}, chain_direction, across_chain),
       true},
      {chain("HCN bent 2 degrees", {"H", "C", "N"}, {-hc * std::cos(bend), 0.0, cn}, {hc * std::sin(bend), 0.0, 0.0},
             chain_direction, across_chain),
       false},
      {carbon_dioxide(), true},
      {water(), false},
      {make_molecule("CO", {"C", "O"}, {{0.1, 0.2, 0.3}, {1.0, -0.4, 2.2}}), true},
      {make_molecule("Ne", {"Ne"}, {{0.4, -0.3, 1.1}}), false},
  };
  for (const auto& c : cases) {
    const lib::Linearity line = lib::linearity(c.m.n(), c.m.mass, c.m.x);
    EXPECT_EQ(line.linear, c.linear) << c.m.name;
    EXPECT_EQ(lib::is_linear(c.m.n(), c.m.mass, c.m.x), c.linear) << c.m.name;
    if (c.linear && c.m.n() > 2) {
      const double cosine = line.axis[0] * chain_direction[0] + line.axis[1] * chain_direction[1] +
                            line.axis[2] * chain_direction[2];
      // Within 1.5e-4 radian: an atom off the line tilts the axis by about
      // its offset over the molecule's length.
      EXPECT_NEAR(std::fabs(cosine), 1.0, 1e-8) << c.m.name;
    }
  }
}

// The projections follow the same decision: carbon dioxide with its carbon
// 1e-4 angstrom across the line keeps five zero directions under every
// method (its rotation about the line, no null vector: squared length 3e-7
// amu bohr^2, 6e-4 in electron masses, is dropped), and bent by 2 degrees
// six.
TEST(Projection, ANearlyStraightMoleculeLosesTheRotationAboutItsAxisAndABentOneKeepsIt) {
  const double co = 1.162 * angstrom, bend = 2.0 * 3.14159265358979323846 / 180.0;
  const struct {
    Molecule m;
    int zeros;
  } cases[] = {
      {chain("CO2, C off", {"O", "C", "O"}, {-co, 0.0, co}, {0.0, 1e-4 * angstrom, 0.0}, chain_direction,
             across_chain),
       5},
      {chain("CO2 bent 2 degrees", {"O", "C", "O"}, {-co * std::cos(bend), 0.0, co}, {co * std::sin(bend), 0.0, 0.0},
             chain_direction, across_chain),
       6},
  };
  for (const auto& c : cases)
    for (int method = 1; method <= 3; ++method) {
      const Molecule used = method == 1 ? in_frame(c.m) : c.m;
      const std::vector<double> e = lapack_eigenvalues(project(method, used, identity(9)));
      for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(e[static_cast<std::size_t>(k)], k < c.zeros ? 0.0 : 1.0, 1e-12) << c.m.name << " method " << method;
    }
}

// Only the Cartesian method reports the dropped vector; its number is the
// first rotation, in the order x, y, z, that depends on the ones before it.
TEST(ProjectXhessianRot, ReportsEachDependentRotationVector) {
  const auto line = [](int k) {
    return " Dependent rotation vector no.           " + std::to_string(k) +
           "\n found in ECKART; assuming linear geometry\n";
  };
  const std::pair<const char*, std::string> cases[] = {
      {"z", line(3) + "info 0\n"},
      {"x", line(1) + "info 0\n"},
      {"tilted", line(3) + "info 0\n"},
      {"atom", line(1) + line(2) + line(3) + "info 0\n"}};
  for (const auto& [shape, expected] : cases) {
    const auto r = test_support::run_process(GEOMETRY_PROBE, {"xhessian", shape});
    EXPECT_EQ(r.status, 0) << shape;
    EXPECT_EQ(r.out, expected) << shape;
  }
}

TEST(Projection, SingleAtomLeavesAZeroHessian) {
  const Molecule atom = make_molecule("Ne", {"Ne"}, {{0.4, -0.3, 1.1}});
  for (int method = 1; method <= 3; ++method) {
    const Matrix p = project(method, atom, random_symmetric(3, 5));
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 3; ++i) EXPECT_NEAR(p(i, j), 0.0, 1e-15) << method;
  }
}

TEST(GetTransRotVec, MassWeightedVectorsOfOneAtomByHand) {
  Vector mass("mass", 1);
  mass(1) = 4.0;
  Matrix x("x", 3, 1);
  x(1, 1) = 1.0;
  x(2, 1) = 2.0;
  x(3, 1) = 3.0;
  Matrix v("v", 3, 6);
  v.fill(99.0);
  int info = 9;
  lib::get_trans_rot_vec(1, mass, x, v, info);
  EXPECT_EQ(info, 0);
  const double expected[6][3] = {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {0, -6, 4}, {6, 0, -2}, {-4, 2, 0}};
  for (int k = 1; k <= 6; ++k)
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(v(c, k), expected[k - 1][c - 1]) << k << "," << c;

  lib::get_trans_rot_vec(-1, mass, x, v, info);
  EXPECT_EQ(info, -1);
  lib::get_trans_rot_vec(0, mass, x, v, info);
  EXPECT_EQ(info, 0);
}

TEST(Formtrm1, NormalisesAllButTheNullVector) {
  // Two atoms on the z axis about their centre: the rotation about z is null.
  Vector mass("mass", 2);
  mass(1) = 1.0;
  mass(2) = 4.0;
  Matrix xc("xc", 3, 2);
  xc(3, 1) = -1.6;
  xc(3, 2) = 0.4;
  rt::Array<double, 3> v("v", 3, 2, 6);
  v.fill(5.0);
  lib::formtrm1(2, mass, xc, v);
  for (int k = 1; k <= 6; ++k) {
    double s = 0.0;
    for (int i = 1; i <= 2; ++i)
      for (int c = 1; c <= 3; ++c) s += v(c, i, k) * v(c, i, k);
    EXPECT_NEAR(s, k == 6 ? 0.0 : 1.0, 1e-15) << k;
  }
  // Translation x: sqrt(m) / sqrt(5) on the x components.
  EXPECT_NEAR(v(1, 2, 1), 2.0 / std::sqrt(5.0), 1e-15);
  EXPECT_EQ(v(2, 2, 1), 0.0);
}

TEST(GetProjMatrix, OuterProduct) {
  Vector a("a", 2);
  a(1) = 1.0;
  a(2) = -2.0;
  Matrix m("m", 2, 2);
  lib::get_proj_matrix(2, a, m);
  EXPECT_EQ(m(1, 1), 1.0);
  EXPECT_EQ(m(1, 2), -2.0);
  EXPECT_EQ(m(2, 1), -2.0);
  EXPECT_EQ(m(2, 2), 4.0);
}

}  // namespace

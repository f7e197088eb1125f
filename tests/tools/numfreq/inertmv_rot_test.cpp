// The principal-axis frame with the four sign patterns of its axes.
#include "tools/numfreq/inertmv_rot.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "rt/array.hpp"
#include "termination.hpp"

namespace numfreq {
namespace {

constexpr double tight = 1e-12;

// Formaldehyde drawn in its own plane (bohr), then tilted by a rotation
// about a skew axis and moved away from the origin, so that the frame must
// be found, not read off.
struct Planar {
  rt::Array<double, 1> mass{"mass", 4};
  rt::Array<double, 2> x{"x", 3, 4};
  double normal[3] = {0, 0, 0};  // the plane's unit normal after the tilt
};

Planar tilted_formaldehyde() {
  Planar p;
  const double flat[4][2] = {{0.0, 0.0}, {0.0, 2.28}, {1.77, -1.09}, {-1.77, -1.09}};
  const double masses[4] = {12.0, 15.99491, 1.00783, 1.00783};
  // Rotation by 0.7 rad about the unit axis (1, 2, 2) / 3.
  const double u[3] = {1.0 / 3, 2.0 / 3, 2.0 / 3};
  const double c = std::cos(0.7), s = std::sin(0.7);
  double r[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = (i == j ? c : 0.0) + (1 - c) * u[i] * u[j];
  r[0][1] -= s * u[2]; r[1][0] += s * u[2];
  r[0][2] += s * u[1]; r[2][0] -= s * u[1];
  r[1][2] -= s * u[0]; r[2][1] += s * u[0];
  const double shift[3] = {0.4, -1.3, 2.2};
  for (int a = 1; a <= 4; ++a) {
    p.mass(a) = masses[a - 1];
    for (int k = 1; k <= 3; ++k)
      p.x(k, a) = r[k - 1][0] * flat[a - 1][0] + r[k - 1][1] * flat[a - 1][1] + shift[k - 1];
  }
  for (int k = 0; k < 3; ++k) p.normal[k] = r[k][2];
  return p;
}

double distance(const rt::Array<double, 2>& x, int a, int b) {
  double sum = 0.0;
  for (int k = 1; k <= 3; ++k) sum += (x(k, a) - x(k, b)) * (x(k, a) - x(k, b));
  return std::sqrt(sum);
}

TEST(InertmvRot, APlanarMoleculeLiesInTheXYPlaneForEveryPattern) {
  const double reversed[4][3] = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
  rt::Array<double, 2> first("pattern 0", 3, 4);
  double first_normal_z = 0.0;
  for (int itype = 0; itype <= 3; ++itype) {
    Planar p = tilted_formaldehyde();
    const rt::Array<double, 2> before = p.x;
    rt::Array<double, 2> v("v", 3, 4);
    for (int a = 1; a <= 4; ++a)
      for (int k = 1; k <= 3; ++k) v(k, a) = p.normal[k - 1];
    math::Mat3 vector;
    inertmv_rot(4, p.mass, p.x, v, vector, itype);

    double centre[3] = {0, 0, 0}, total = 0.0;
    for (int a = 1; a <= 4; ++a) {
      EXPECT_NEAR(p.x(3, a), 0.0, tight) << "pattern " << itype << ", atom " << a;
      for (int k = 1; k <= 3; ++k) centre[k - 1] += p.mass(a) * p.x(k, a);
      total += p.mass(a);
      // The normal turns into the z axis, and is not shifted.
      EXPECT_NEAR(v(1, a), 0.0, tight);
      EXPECT_NEAR(v(2, a), 0.0, tight);
      EXPECT_NEAR(std::abs(v(3, a)), 1.0, tight);
      for (int b = 1; b < a; ++b) EXPECT_NEAR(distance(p.x, a, b), distance(before, a, b), tight);
    }
    for (const double c : centre) EXPECT_NEAR(c / total, 0.0, tight);

    // The rotation returned is proper and orthonormal.
    const double det = vector(1, 1) * (vector(2, 2) * vector(3, 3) - vector(2, 3) * vector(3, 2)) -
                       vector(1, 2) * (vector(2, 1) * vector(3, 3) - vector(2, 3) * vector(3, 1)) +
                       vector(1, 3) * (vector(2, 1) * vector(3, 2) - vector(2, 2) * vector(3, 1));
    EXPECT_NEAR(det, 1.0, tight);

    if (itype == 0) {
      first = p.x;
      first_normal_z = v(3, 1);
      // Ascending moments: the in-plane axis of the smaller moment is x.
      double ixx = 0.0, iyy = 0.0;
      for (int a = 1; a <= 4; ++a) {
        ixx += p.mass(a) * p.x(2, a) * p.x(2, a);
        iyy += p.mass(a) * p.x(1, a) * p.x(1, a);
      }
      EXPECT_LT(ixx, iyy);
    } else {
      for (int a = 1; a <= 4; ++a)
        for (int k = 1; k <= 3; ++k)
          EXPECT_NEAR(p.x(k, a), reversed[itype][k - 1] * first(k, a), tight) << "pattern " << itype;
      EXPECT_NEAR(v(3, 1), reversed[itype][2] * first_normal_z, tight);
    }
  }
}

TEST(InertmvRot, ASecondCallChangesNothing) {
  // Four atoms with three distinct principal moments.
  rt::Array<double, 1> mass("mass", 4);
  rt::Array<double, 2> x("x", 3, 4);
  const double atoms[4][4] = {
      {12.0, 0.3, -0.2, 0.1}, {15.99491, 2.1, 0.4, -0.6}, {1.00783, -0.9, 1.7, 0.8}, {14.00307, 0.5, -1.9, 1.4}};
  for (int a = 1; a <= 4; ++a) {
    mass(a) = atoms[a - 1][0];
    for (int k = 1; k <= 3; ++k) x(k, a) = atoms[a - 1][k];
  }
  rt::Array<double, 2> v("v", 3, 4);
  math::Mat3 vector;
  inertmv_rot(4, mass, x, v, vector, 0);
  const rt::Array<double, 2> once = x;
  inertmv_rot(4, mass, x, v, vector, 0);
  for (int a = 1; a <= 4; ++a)
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(x(k, a), once(k, a), tight);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(vector(i, j), i == j ? 1.0 : 0.0, tight);
}

TEST(InertmvRot, APatternOutsideZeroToThreeIsARunTimeError) {
  Planar p = tilted_formaldehyde();
  rt::Array<double, 2> v("v", 3, 4);
  math::Mat3 vector;
  for (const int itype : {-1, 4})
    EXPECT_EQ(test_support::termination_status([&] { inertmv_rot(4, p.mass, p.x, v, vector, itype); }), 2);
}

}  // namespace
}  // namespace numfreq

// The dipole-derivative workflow end to end: falmont writes the displaced
// geometries, the test plays the excited-state program with transition
// dipoles that are a known linear function of the geometry, falquin forms
// the derivatives and falbrek carries them through an identity Duschinsky
// matrix. The derivative along each mode is known from the modes alone.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "dipole_fixtures.hpp"
#include "process.hpp"
#include "scratch_dir.hpp"
#include "turbomole_fixtures.hpp"

namespace dipole_chain_test {
namespace {

using dipole_fixtures::Vec3;
using test_support::run_process;
using test_support::ScratchDir;
namespace tf = turbomole_fixtures;

constexpr double amu = 1822.88853;
constexpr double delta = 0.0123456789;

// d(mu_c)/d(x_r) of the two representations, per Cartesian coordinate r.
double length_gradient(int c, int r) { return 40.0 * std::sin(1.3 * c + 0.7 * r) + 5.0 * c; }
double velocity_gradient(int c, int r) { return 25.0 * std::cos(0.4 * c - 1.1 * r); }
const Vec3 length0 = {5.0, -0.3, 0.2};
const Vec3 velocity0 = {4.0, 0.4, -0.1};

// The dipole is exactly linear in the displacement from tf::h2co, so a difference quotient between
// a plus and a minus geometry gives the gradient at whatever step size, and only rounding
// separates it from derivative_along.
Vec3 dipole_at(const tf::Geometry& g, const Vec3& mu0, double (*gradient)(int, int)) {
  Vec3 mu = mu0;
  for (int c = 0; c < 3; ++c)
    for (int a = 0; a < 4; ++a)
      for (int l = 0; l < 3; ++l) {
        const double x0[3] = {tf::h2co[a].x, tf::h2co[a].y, tf::h2co[a].z};
        // Coordinates run atom by atom: the y component (l = 1) of atom index 2 is r = 7.
        // derivative_along numbers them the same way.
        mu[c] += gradient(c, 3 * a + l) * (g.x[a][l] - x0[l]);
      }
  return mu;
}

// The derivative along mass-weighted normal coordinate j: the gradient times
// the mode's Cartesian displacement per unit coordinate.
Vec3 derivative_along(int j, double (*gradient)(int, int)) {
  Vec3 d{};
  // Modes j run from 7 to 12, after the six translations and rotations, so j - 7 picks entries 0
  // to 5. The factor amu turns the reduced mass into electron masses.
  const double scale = 1.0 / std::sqrt(tf::h2co_redmas[1][j - 7] * amu);
  // The gradients count coordinates from 0 but mode_coefficient counts them from 1, hence r + 1.
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 12; ++r) d[c] += gradient(c, r) * tf::mode_coefficient(r + 1, j) * scale;
  return d;
}

std::vector<std::array<double, 4>> numbers_of(const std::string& text, std::size_t skip_records) {
  std::vector<std::array<double, 4>> rows;
  std::istringstream in(text);
  std::string line;
  for (std::size_t i = 0; i < skip_records; ++i) std::getline(in, line);
  while (std::getline(in, line)) {
    // Zero-filled, so a short or blank line still yields a row, with zeros where numbers are
    // absent.
    std::array<double, 4> v{};
    std::istringstream(line) >> v[0] >> v[1] >> v[2] >> v[3];
    rows.push_back(v);
  }
  return rows;
}

TEST(DipoleChain, RecoversTheKnownDerivativeToPrintPrecision) {
  ScratchDir dir;
  tf::write_h2co_turbomole_files(dir);
  auto r = run_process(FALMONT_PROGRAM, {}, dir.path(),
                       tf::falmont_input("workdir = ' ', fcal = 'tm', bdelta = 1, edelta = 1, delta = 0.0123456789",
                                         "allmodes = .true.", tf::turbomole_input_files));
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  const std::vector<std::string> list = tf::lines_of(dir.read("pelvark.out"));
  // Nine header records, the reference name, and a plus and a minus name for each of six modes at
  // one step: 9 + 1 + 12 = 22.
  ASSERT_EQ(list.size(), 22u);
  // Index 9 is the reference geometry, which needs an output too; its dipoles are close to
  // velocity0 and length0.
  for (std::size_t i = 9; i < list.size(); ++i) {
    const tf::Geometry g = tf::read_geometry(dir.file(list[i] + ".coord"));
    // ExcitedState takes the velocity form first. Both members are Vec3, so swapped arguments
    // would still compile.
    dir.write(list[i] + ".log", dipole_fixtures::escf_text({{dipole_at(g, velocity0, velocity_gradient),
                                                             dipole_at(g, length0, length_gradient)}}));
  }
  r = run_process(FALQUIN_PROGRAM, {}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  const auto length_rows = numbers_of(dir.read("falquinr.dat"), 0);
  const auto velocity_rows = numbers_of(dir.read("falquinv.dat"), 0);
  ASSERT_EQ(length_rows.size(), 7u);
  ASSERT_EQ(velocity_rows.size(), 7u);
  for (int c = 0; c < 3; ++c) {
    // Half a unit of the sixth printed decimal is 5e-7; the rest is room for floating-point
    // rounding. Column 0 holds the index, hence c + 1.
    EXPECT_NEAR(length_rows[0][c + 1], length0[c], 5.1e-7);
    EXPECT_NEAR(velocity_rows[0][c + 1], velocity0[c], 5.1e-7);
  }
  for (int m = 1; m <= 6; ++m) {
    const Vec3 dr = derivative_along(m + 6, length_gradient);
    const Vec3 dv = derivative_along(m + 6, velocity_gradient);
    // Rows are numbered from 1, while the normal mode behind row m is m + 6.
    EXPECT_EQ(length_rows[m][0], m);
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(length_rows[m][c + 1], dr[c], 5.1e-7) << m << " " << c;
      EXPECT_NEAR(velocity_rows[m][c + 1], dv[c], 5.1e-7) << m << " " << c;
    }
  }

  // falbrek with the identity: mue = mug, and both are the derivatives.
  std::vector<std::string> freq_fields;
  for (double f : tf::h2co_freq[1]) freq_fields.push_back(tf::printf_real("%7.1f", f));
  // The matrix covers all 3N = 12 coordinates; the vibrations are its last six rows and columns.
  std::vector<std::vector<double>> s(12, std::vector<double>(12, 0.0));
  for (int i = 0; i < 12; ++i) s[i][i] = 1.0;
  // The displacements affect the corrected reference dipole and the products with dg and de, none
  // of which is compared below.
  dir.write("dushin.out", dipole_fixtures::duschinsky_text(4, 6, freq_fields, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6}, s));
  r = run_process(FALBREK_PROGRAM, {"dushin.out", "falquinr.dat"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::istringstream mu(dir.read("mu.out"));
  std::string line;
  // The corrected reference dipole and the column heading come before the mode rows.
  std::getline(mu, line);
  std::getline(mu, line);
  for (int m = 1; m <= 6; ++m) {
    ASSERT_TRUE(std::getline(mu, line));
    std::istringstream row(line);
    int index = 0;
    std::array<double, 6> v{};
    row >> index;
    // Only mug and mue are read; the six products that end the row are left.
    for (double& x : v) row >> x;
    EXPECT_EQ(index, m);
    const Vec3 dr = derivative_along(m + 6, length_gradient);
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(v[c], dr[c], 5.1e-7) << m << " " << c;
      // Exact equality holds because the identity matrix makes both columns print the same value.
      EXPECT_EQ(v[3 + c], v[c]) << m << " " << c;
    }
  }
}

}  // namespace
}  // namespace dipole_chain_test

// Molecular orientation: the principal frame, the axis signs, the Eckart
// test with its trial turns, and the force constants carried into the frame;
// the block and transpose rotations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kvx/legacy/orient.hpp"
#include "kvx/legacy/records.hpp"
#include "lapack_oracle.hpp"
#include "legacy_fixtures.hpp"
#include "math/rotn.hpp"
#include "text_files.hpp"

namespace orient_test {
namespace {

using legacy_test::ConnectedUnits;
using legacy_test::LegacyTest;
using legacy_test::Matrix;
using legacy_test::printed;
using legacy_test::turn;
using legacy_test::Vector;

// A molecule of n atoms in a general position, every pair joined by a
// spring: its force constants are those of a rigid minimum.
struct Molecule {
  int n;
  Matrix x, xref, b, fc, c, rot{"rot", 3, 3};
  Vector atmas;
  explicit Molecule(int atoms) : n(atoms), x("x", 3, n), xref("xref", 3, n), b("b", 3 * n, 3 * n),
                                 fc("fc", 3 * n, 3 * n), c("c", 3 * n, 3 * n), atmas("atmas", n) {
    std::mt19937_64 gen(42);
    std::uniform_real_distribution<double> u(-1.5, 1.5);
    for (int i = 1; i <= n; ++i) {
      atmas(i) = 1.0 + 3.0 * i;
      for (int k = 1; k <= 3; ++k) x(k, i) = u(gen) + (k == 1 ? 0.9 * i : 0.0) + 0.4;
    }
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j < i; ++j) add_spring(i, j, 0.3 + 0.01 * (i + j));
    for (int i = 1; i <= 3 * n; ++i) c(i, i) = 1.0;
    rot.fill(7.0);
  }
  void add_spring(int i, int j, double k) {
    double d[3], len = 0;
    for (int q = 0; q < 3; ++q) {
      d[q] = x(q + 1, i) - x(q + 1, j);
      len += d[q] * d[q];
    }
    len = std::sqrt(len);
    for (int p = 1; p <= 3; ++p)
      for (int q = 1; q <= 3; ++q) {
        const double f = k * d[p - 1] * d[q - 1] / (len * len);
        fc(3 * (i - 1) + p, 3 * (i - 1) + q) += f;
        fc(3 * (j - 1) + p, 3 * (j - 1) + q) += f;
        fc(3 * (i - 1) + p, 3 * (j - 1) + q) -= f;
        fc(3 * (j - 1) + p, 3 * (i - 1) + q) -= f;
      }
  }
  std::string run(bool align, bool rotfc, std::string* warnings = nullptr) {
    ConnectedUnits report({legacy::report_unit});
    const auto p = printed([&] { legacy::orient(3 * n, n, x, rot, atmas, align, xref, b, rotfc, fc, c); });
    if (warnings != nullptr) *warnings = p.out;
    status = p.status;
    stop_text = p.text;
    return report.text(legacy::report_unit);
  }
  int status = -1;
  std::string stop_text;
};

using test_support::lines_of;

int count_lines(const std::string& text, const std::string& prefix) {
  int count = 0;
  for (const std::string& line : lines_of(text))
    if (line.rfind(prefix, 0) == 0) ++count;
  return count;
}

// The molecule after the principal-axis step, and the frame rotation that
// the disagreement path hands back.
struct Frame {
  Matrix x;
  math::Mat3 r;
};
Frame principal_frame(int atoms) {
  Molecule m(atoms);
  m.run(false, false);
  Molecule d(atoms);
  d.xref = m.x;
  for (int j = 1; j <= d.n; ++j) d.b(3 * d.n - 2, 3 * j - 2) = 1.0;  // own-axis entries
  d.xref(1, 1) += 0.01;
  d.run(true, false);
  Frame f{m.x, {}};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) f.r(i, j) = d.rot(i, j);
  return f;
}

TEST_F(LegacyTest, OrientPutsTheMoleculeInItsPrincipalFrameLargestMomentOnX) {
  Molecule m(5);
  const Matrix x0 = m.x;
  const std::string trace = m.run(false, false);
  double cm[3] = {0, 0, 0}, inertia[3][3] = {};
  for (int i = 1; i <= m.n; ++i)
    for (int k = 1; k <= 3; ++k) cm[k - 1] += m.atmas(i) * m.x(k, i);
  for (double v : cm) EXPECT_NEAR(v, 0.0, 1e-12);
  for (int i = 1; i <= m.n; ++i) {
    const double r2 = m.x(1, i) * m.x(1, i) + m.x(2, i) * m.x(2, i) + m.x(3, i) * m.x(3, i);
    for (int p = 0; p < 3; ++p)
      for (int q = 0; q < 3; ++q) inertia[p][q] += m.atmas(i) * ((p == q ? r2 : 0.0) - m.x(p + 1, i) * m.x(q + 1, i));
  }
  EXPECT_NEAR(inertia[0][1], 0.0, 1e-11);
  EXPECT_NEAR(inertia[0][2], 0.0, 1e-11);
  EXPECT_NEAR(inertia[1][2], 0.0, 1e-11);
  EXPECT_GT(inertia[0][0], inertia[1][1]);
  EXPECT_GT(inertia[1][1], inertia[2][2]);
  // The moments are those of the molecule as given (LAPACK on its tensor).
  Matrix given("tensor", 3, 3);
  double mass = 0, centre[3] = {0, 0, 0};
  for (int i = 1; i <= m.n; ++i) {
    mass += m.atmas(i);
    for (int k = 0; k < 3; ++k) centre[k] += m.atmas(i) * x0(k + 1, i);
  }
  for (int i = 1; i <= m.n; ++i) {
    double p[3], r2 = 0;
    for (int k = 0; k < 3; ++k) {
      p[k] = x0(k + 1, i) - centre[k] / mass;
      r2 += p[k] * p[k];
    }
    for (int a = 1; a <= 3; ++a)
      for (int b = 1; b <= 3; ++b) given(a, b) += m.atmas(i) * ((a == b ? r2 : 0.0) - p[a - 1] * p[b - 1]);
  }
  const auto [moments, axes] = test_support::lapack_eigen(given, false);
  EXPECT_NEAR(inertia[0][0], moments[2], 1e-11);
  EXPECT_NEAR(inertia[2][2], moments[0], 1e-11);
  EXPECT_EQ(count_lines(trace, " orient: initial coords"), 1);
  EXPECT_EQ(count_lines(trace, " coords after inertial transform"), 1);
  EXPECT_EQ(count_lines(trace, " Moment of inertia matrix:"), 1);
  // rot is left as the caller passed it.
  EXPECT_EQ(m.rot(2, 2), 7.0);
}

TEST_F(LegacyTest, OrientChoosesTheAxisSignsClosestToTheReference) {
  const Frame f = principal_frame(4);
  Molecule m(4);
  m.xref = f.x;
  for (int i = 1; i <= m.n; ++i) m.xref(1, i) = -f.x(1, i);  // the mirror image in the yz plane
  const std::string trace = m.run(true, false);
  for (int i = 1; i <= m.n; ++i)
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(m.x(k, i), m.xref(k, i), 1e-12);
  const auto lines = lines_of(trace);
  const auto at = std::find(lines.begin(), lines.end(), " Orient rotation matrix:");
  ASSERT_NE(at, lines.end());
  // Row 1 of the rotation changed sign against the frame's.
  std::istringstream row1(*(at + 1));
  double r11 = 0;
  row1 >> r11;
  EXPECT_NEAR(r11, -f.r(1, 1), 1e-5);
  // No displacement is left: the sums vanish and the 21 passes make no turn,
  // showing the coordinates themselves.
  EXPECT_EQ(count_lines(trace, " Eckart yz rotn by"), 0);
  EXPECT_EQ(count_lines(trace, " rotated coords after Eckart"), 21);
  EXPECT_EQ(m.rot(1, 1), 7.0);
}

TEST_F(LegacyTest, OrientWarnsWhenTheTwoFormsOfTheSumsDisagree) {
  Molecule m(4);
  m.run(false, false);
  Molecule d(4);
  const Matrix x0 = d.x;
  d.xref = m.x;
  for (int j = 1; j <= d.n; ++j) d.b(3 * d.n - 2, 3 * j - 2) = 1.0;
  d.xref(1, 1) += 0.01;
  std::string warnings;
  d.run(true, false, &warnings);
  EXPECT_EQ(warnings, " S formulas disagree, no Eckart attempted\n");
  // rot is the frame: it carries the centred input onto the result.
  double cm[3] = {0, 0, 0}, mass = 0;
  for (int i = 1; i <= d.n; ++i) {
    mass += d.atmas(i);
    for (int k = 0; k < 3; ++k) cm[k] += d.atmas(i) * x0(k + 1, i);
  }
  for (int i = 1; i <= d.n; ++i)
    for (int p = 1; p <= 3; ++p) {
      double v = 0;
      for (int q = 1; q <= 3; ++q) v += d.rot(p, q) * (x0(q, i) - cm[q - 1] / mass);
      EXPECT_NEAR(d.x(p, i), v, 1e-12);
    }
}

// Rotational rows about x, y and z without the own axis's entries: the two
// forms of the sums then agree.
void rotational_rows(Molecule& m, const Matrix& x) {
  const int n3 = 3 * m.n;
  for (int j = 1; j <= m.n; ++j) {
    m.b(n3 - 2, 3 * j - 1) = -x(3, j);
    m.b(n3 - 2, 3 * j) = x(2, j);
    m.b(n3 - 1, 3 * j) = -x(1, j);
    m.b(n3 - 1, 3 * j - 2) = x(3, j);
    m.b(n3, 3 * j - 2) = -x(2, j);
    m.b(n3, 3 * j - 1) = x(1, j);
  }
}

TEST_F(LegacyTest, OrientStopsWhenATurnAboutYOrZIsMissing) {
  const Frame f = principal_frame(4);
  Molecule m(4);
  rotational_rows(m, f.x);
  m.xref = f.x;
  lib::rotn(m.n, turn(0.01, 2), m.xref);
  const std::string trace = m.run(true, false);
  EXPECT_EQ(m.status, rt::exit_data_error);
  EXPECT_EQ(m.stop_text, "ECKART");
  EXPECT_EQ(count_lines(trace, " UNKNOWN: more than yz Eckart rotn doesnt work"), 1);
  EXPECT_EQ(m.rot(3, 3), 7.0);
}

TEST_F(LegacyTest, OrientTriesTwentyOneTurnsAboutXAndKeepsTheLast) {
  const Frame f = principal_frame(4);
  Molecule m(4);
  rotational_rows(m, f.x);
  // Only the turn about x: the other two rows are cleared.
  for (int col = 1; col <= 3 * m.n; ++col) m.b(3 * m.n - 1, col) = m.b(3 * m.n, col) = 0.0;
  m.xref = f.x;
  lib::rotn(m.n, turn(0.05, 1), m.xref);
  const std::string trace = m.run(true, false);
  ASSERT_EQ(m.status, -1) << m.stop_text;
  EXPECT_EQ(count_lines(trace, " Eckart yz rotn by"), 21);
  EXPECT_EQ(count_lines(trace, " Eckart yz rotn by -0.20000000298023224"), 1);
  EXPECT_EQ(count_lines(trace, " final rot S from full calc of B . dx"), 21);
  // x itself is not turned; rot is the last trial, 0.2 rad about x after r.
  for (int i = 1; i <= m.n; ++i)
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(m.x(k, i), f.x(k, i), 1e-12);
  const math::Mat3 expected = product(turn(static_cast<double>(0.2f), 1), f.r);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(m.rot(i, j), expected(i, j), 1e-12);
}

std::vector<double> recalculated_frequencies(const std::string& trace) {
  std::vector<double> values;
  for (const std::string& line : lines_of(trace))
    if (line.rfind(" recalc eigvals", 0) == 0) {
      std::istringstream in(line.substr(15));
      for (double v; in >> v;) values.push_back(v);
    }
  return values;
}

TEST_F(LegacyTest, OrientFrequenciesDoNotDependOnTheOrientationGiven) {
  // Twelve atoms: more than the ten the routine's fixed storage once held.
  Molecule a(12);
  Molecule b(12);
  const math::Mat3 q = product(turn(0.7, 3), turn(-1.2, 1));
  lib::rotn(b.n, q, b.x);
  for (int i = 1; i <= 34; i += 3)
    for (int j = 1; j <= 34; j += 3) legacy::drotn(q, b.fc.view().block(i, j, 3, 3));
  const Matrix fc_given = a.fc;
  // Sums that disagree hand back the frame rotation r in rot.
  for (Molecule* m : {&a, &b})
    for (int j = 1; j <= m->n; ++j) m->b(3 * m->n - 2, 3 * j - 2) = 1.0;
  // A reference far away along x: the sums certainly disagree.
  for (Molecule* m : {&a, &b})
    for (int j = 1; j <= m->n; ++j) m->xref(1, j) = 100.0;
  const std::vector<double> fa = recalculated_frequencies(a.run(true, true));
  const std::vector<double> fb = recalculated_frequencies(b.run(true, true));
  ASSERT_EQ(fa.size(), 36u);
  ASSERT_EQ(fb.size(), 36u);
  // LAPACK on the mass-weighted force constants as given.
  Matrix weighted("weighted", 36, 36);
  for (int i = 1; i <= 36; ++i)
    for (int j = 1; j <= 36; ++j)
      weighted(i, j) = fc_given(i, j) / std::sqrt(a.atmas((i - 1) / 3 + 1)) / std::sqrt(a.atmas((j - 1) / 3 + 1)) * 0.000548593;
  const auto [eigenvalues, vectors] = test_support::lapack_eigen(weighted, false);
  for (std::size_t i = 6; i < 36; ++i) {
    const double expected = std::copysign(std::sqrt(std::abs(eigenvalues[i])), eigenvalues[i]) * 219477.0;
    EXPECT_NEAR(fa[i], expected, 1e-6 * std::max(1.0, std::abs(expected))) << i;
    EXPECT_NEAR(fb[i], fa[i], 1e-6 * std::max(1.0, std::abs(fa[i]))) << i;
  }
  // The six translations and rotations come first and near zero.
  for (std::size_t i = 0; i < 6; ++i) EXPECT_LT(std::abs(fa[i]), 1e-3 * std::abs(fa[6]));
  // The force constants come back turned block by block, symmetric.
  math::Mat3 r;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) r(i, j) = a.rot(i, j);
  Matrix expected_fc = fc_given;
  for (int i = 1; i <= 34; i += 3)
    for (int j = 1; j <= 34; j += 3) legacy::drotn(r, expected_fc.view().block(i, j, 3, 3));
  for (int i = 1; i <= 36; ++i)
    for (int j = 1; j <= 36; ++j) {
      EXPECT_NEAR(a.fc(i, j), expected_fc(i, j), 1e-12);
      EXPECT_EQ(a.fc(i, j), a.fc(j, i));
    }
}

TEST_F(LegacyTest, OrientShowsTheFirstSixteenModesOfEachRow) {
  Molecule m(6);
  const std::string trace = m.run(false, true);
  const auto lines = lines_of(trace);
  const auto at = std::find(lines.begin(), lines.end(), " orig eigvecs");
  ASSERT_NE(at, lines.end());
  EXPECT_EQ((at + 1)->size(), 4u + 16u * 8u);
  EXPECT_EQ(count_lines(trace, " rotated eigvecs"), 1);
  EXPECT_EQ(count_lines(trace, " recalc eigvecs"), 1);
}

TEST(LegacyRotations, DrotnAndRotntr) {
  Matrix big("fc", 5, 5);
  big(2, 2) = 1;
  big(3, 3) = 2;
  big(4, 4) = 3;
  big(1, 1) = 9;
  legacy::drotn(turn(M_PI / 2, 3), big.view().block(2, 2, 3, 3));
  EXPECT_NEAR(big(2, 2), 2.0, 1e-15);
  EXPECT_NEAR(big(3, 3), 1.0, 1e-15);
  EXPECT_NEAR(big(4, 4), 3.0, 1e-15);
  EXPECT_NEAR(big(2, 3), 0.0, 1e-15);
  EXPECT_EQ(big(1, 1), 9.0);

  Matrix v = legacy_test::geometry({{0.3, -1.2, 0.5}, {1.7, 0.4, -0.2}});
  const Matrix v0 = v;
  const math::Mat3 r = product(turn(0.3, 1), turn(1.1, 2));
  legacy::rotntr(r, v, 2);
  // r^T v: the first vector's new x is the first column of r against it.
  EXPECT_NEAR(v(1, 1), r(1, 1) * 0.3 + r(2, 1) * -1.2 + r(3, 1) * 0.5, 1e-15);
  lib::rotn(2, r, v);
  for (int i = 1; i <= 2; ++i)
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(v(k, i), v0(k, i), 1e-15);
}

}  // namespace
}  // namespace orient_test

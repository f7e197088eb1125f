// The trace block that the Cartesian program's Eckart candidates write into
// "log", against text written by hand from the record layout, and the
// candidates talvo returns.
#include <gtest/gtest.h>

#include <string>

#include "kvx/kvx_cart/talvo.hpp"
#include "rt/array.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"

namespace {

using Matrix = rt::Array<double, 2>;
using Vector = rt::Array<double, 1>;

// What talvo writes on a unit opened on a scratch file, and its result.
std::string trace_of(const Matrix& xg, const Matrix& xe, const Vector& mass,
                     lib::EckartCandidates* t = nullptr) {
  test_support::ScratchDir dir;
  const int unit = rt::get_free_fid();
  rt::open_write(unit, dir.file("log"), rt::WriteMode::replace);
  const lib::EckartCandidates r = kvx_cart::talvo(static_cast<int>(mass.extent(1)), xg, xe, mass, unit);
  rt::close(unit);
  if (t) *t = r;
  return dir.read("log");
}

Matrix geometry(std::initializer_list<math::Vec3> atoms) {
  Matrix x("x", 3, static_cast<int>(atoms.size()));
  int i = 1;
  for (const math::Vec3& p : atoms) {
    for (int c = 1; c <= 3; ++c) x(c, i) = p[static_cast<std::size_t>(c - 1)];
    ++i;
  }
  return x;
}

// The header records shared by both blocks below.
const std::string a1_a2 = std::string(19, ' ') + "A1" + std::string(40, ' ') + "A2\n";
const std::string hyphens = std::string(77, '-') + "\n";
// Each label right-aligned in 8 columns and followed by 5 blanks, 3 blanks
// between the two groups, nothing after the last label.
const std::string e_labels = std::string("      E1     ") + "      E2     " + "      E3     " + "   " +
                             "      E1     " + "      E2     " + "      E3\n";
const std::string v_labels = std::string("      V1     ") + "      V2     " + "      V3     " + "   " +
                             "      V1     " + "      V2     " + "      V3\n";

// Unit masses on the three axes, state 2 stretched along them: A = diag(3,
// 2, -5), A A^T = A^T A = diag(9, 4, 25). The eigenvalues come out 4, 9, 25,
// so the first two unit vectors change places in both eigenvector matrices.
TEST(Talvo, TraceOfADiagonalCrossMomentAsTheRecordLayoutGivesIt) {
  const Matrix xg = geometry({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  const Matrix xe = geometry({{3, 0, 0}, {0, 2, 0}, {0, 0, -5}});
  Vector mass("mass", 3);
  mass.fill(1.0);

  const std::string expected =
      std::string(20, ' ') + "A\n" +
      "  0.3000E+01   0.0000E+00   0.0000E+00\n"
      "  0.0000E+00   0.2000E+01   0.0000E+00\n"
      "  0.0000E+00   0.0000E+00  -0.5000E+01\n" +
      a1_a2 +
      "  0.9000E+01   0.0000E+00   0.0000E+00  |   0.9000E+01   0.0000E+00   0.0000E+00\n"
      "  0.0000E+00   0.4000E+01   0.0000E+00  |   0.0000E+00   0.4000E+01   0.0000E+00\n"
      "  0.0000E+00   0.0000E+00   0.2500E+02  |   0.0000E+00   0.0000E+00   0.2500E+02\n" +
      hyphens + hyphens + " Eigenvalues\n" + a1_a2 + e_labels +
      "  0.4000E+01   0.9000E+01   0.2500E+02  |   0.4000E+01   0.9000E+01   0.2500E+02\n"
      "\n"
      " Eigenvectors\n" +
      a1_a2 + v_labels +
      "  0.00000000   1.00000000   0.00000000  |   0.00000000   1.00000000   0.00000000\n"
      "  1.00000000   0.00000000   0.00000000  |   1.00000000   0.00000000   0.00000000\n"
      "  0.00000000   0.00000000   1.00000000  |   0.00000000   0.00000000   1.00000000\n";
  EXPECT_EQ(trace_of(xg, xe, mass), expected);
}

// A cross moment that is not symmetric shows that A is written column by
// column. One atom of unit mass: A(i, j) = xg(i) xe(j), A A^T = |xe|^2 xg xg^T
// and A^T A = |xg|^2 xe xe^T (the eigenvectors of the double zero
// eigenvalue are the eigensolver's choice and are not compared here).
TEST(Talvo, TraceWritesTheCrossMomentColumnByColumn) {
  const Matrix xg = geometry({{1, 2, 3}});
  const Matrix xe = geometry({{4, 5, 6}});
  Vector mass("mass", 1);
  mass(1) = 1.0;
  const std::string head =
      std::string(20, ' ') + "A\n" +
      "  0.4000E+01   0.8000E+01   0.1200E+02\n"
      "  0.5000E+01   0.1000E+02   0.1500E+02\n"
      "  0.6000E+01   0.1200E+02   0.1800E+02\n" +
      a1_a2 +
      "  0.7700E+02   0.1540E+03   0.2310E+03  |   0.2240E+03   0.2800E+03   0.3360E+03\n"
      "  0.1540E+03   0.3080E+03   0.4620E+03  |   0.2800E+03   0.3500E+03   0.4200E+03\n"
      "  0.2310E+03   0.4620E+03   0.6930E+03  |   0.3360E+03   0.4200E+03   0.5040E+03\n" +
      hyphens + hyphens;
  const std::string log = trace_of(xg, xe, mass);
  EXPECT_EQ(log.substr(0, head.size()), head);
  // 21 records in all, whatever the numbers.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 21);
}

// Zero masses: everything is zero, the eigenvectors are the unit vectors, and
// the block is written all the same; the candidates are the identity and the
// half-turns about z, x and y.
TEST(Talvo, TraceAndCandidatesOfZeroMasses) {
  const Matrix xg = geometry({{1, 0.5, 0}, {-1, 0.2, 0.3}});
  const Matrix xe = geometry({{0.9, 0.4, 0.1}, {-1.1, 0.3, 0.2}});
  Vector mass("mass", 2);
  lib::EckartCandidates t;
  const std::string zeros = "  0.0000E+00   0.0000E+00   0.0000E+00";
  const std::string expected =
      std::string(20, ' ') + "A\n" + zeros + "\n" + zeros + "\n" + zeros + "\n" + a1_a2 +
      zeros + "  | " + zeros + "\n" + zeros + "  | " + zeros + "\n" + zeros + "  | " + zeros + "\n" +
      hyphens + hyphens + " Eigenvalues\n" + a1_a2 + e_labels + zeros + "  | " + zeros + "\n" +
      "\n Eigenvectors\n" + a1_a2 + v_labels +
      "  1.00000000   0.00000000   0.00000000  |   1.00000000   0.00000000   0.00000000\n"
      "  0.00000000   1.00000000   0.00000000  |   0.00000000   1.00000000   0.00000000\n"
      "  0.00000000   0.00000000   1.00000000  |   0.00000000   0.00000000   1.00000000\n";
  EXPECT_EQ(trace_of(xg, xe, mass, &t), expected);

  const double diagonals[4][3] = {{1, 1, 1}, {-1, -1, 1}, {1, -1, -1}, {-1, 1, -1}};
  for (int c = 0; c < 4; ++c)
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j)
        EXPECT_EQ(t[static_cast<std::size_t>(c)](i, j), i == j ? diagonals[c][i - 1] : 0.0)
            << "candidate " << c + 1 << " (" << i << "," << j << ")";
}

}  // namespace

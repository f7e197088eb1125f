// The symmetry-blocked transform and diagonalisation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kvx/legacy/records.hpp"
#include "kvx/legacy/symmetry.hpp"
#include "lapack_oracle.hpp"
#include "legacy_fixtures.hpp"
#include "symmetry_fixtures.hpp"
#include "termination.hpp"

namespace symdiag_test {
namespace {

using legacy_test::ConnectedUnits;
using legacy_test::LegacyTest;
using legacy_test::Matrix;
using legacy_test::printed;
using legacy_test::SymmetryMolecule;
using legacy_test::Vector;

// A symmetric matrix of the size of a Hessian in atomic units.
Matrix random_symmetric(int n, unsigned seed) {
  Matrix a = test_matrices::random_symmetric(n, seed);
  for (double& v : a) v *= 1e-2;
  return a;
}

// The matrix averaged over the operations the last ptgrp found for the
// chosen group: it then has the group's symmetry.
Matrix symmetrised(const Matrix& h, int na, const std::vector<int>& ops) {
  const legacy::Records& rec = legacy::records();
  const int n = 3 * na;
  Matrix out("h", n, n);
  for (int o : ops) {
    // (R v)(image of atom i, c) = sign(c) v(i, c)
    std::vector<int> to(static_cast<std::size_t>(n));
    std::vector<double> sign(static_cast<std::size_t>(n));
    for (int i = 1; i <= na; ++i) {
      const int j = o == 0 || rec.symtr.jrels(i, o) == 0 ? i : rec.symtr.jrels(i, o);
      for (int c = 1; c <= 3; ++c) {
        to[static_cast<std::size_t>(3 * (i - 1) + c - 1)] = 3 * (j - 1) + c;
        sign[static_cast<std::size_t>(3 * (i - 1) + c - 1)] = rec.jsymt(c, o);
      }
    }
    for (int p = 1; p <= n; ++p)
      for (int q = 1; q <= n; ++q)
        out(to[static_cast<std::size_t>(p - 1)], to[static_cast<std::size_t>(q - 1)]) +=
            sign[static_cast<std::size_t>(p - 1)] * sign[static_cast<std::size_t>(q - 1)] * h(p, q) /
            static_cast<double>(ops.size());
  }
  return out;
}

// Everything symdiag takes for a basis of n functions.
struct Diagonalisation {
  int n;
  Matrix a, b, evec;
  Vector eval, wk;
  rt::Array<int, 1> iat, nsym;
  rt::Array<std::string, 1> bftype;
  explicit Diagonalisation(const Matrix& h)
      : n(static_cast<int>(h.extent(1))), a(h), b("b", n, n), evec("evec", n, n), eval("eval", n), wk("wk", n),
        iat("iat", n), nsym("nsym", n), bftype("bftype", n) {
    const char* axes[3] = {"    x ", "    y ", "    z "};
    for (int i = 1; i <= n; ++i) {
      iat(i) = (i - 1) / 3 + 1;
      bftype(i) = axes[(i - 1) % 3];
    }
  }
  std::string run(int iprint) {
    return printed([&] { legacy::symdiag(n, n, a, eval, wk, b, evec, iat, bftype, nsym, iprint); }).out;
  }
};


TEST_F(LegacyTest, SymdiagBlocksPoolToTheFullSpectrum) {
  ConnectedUnits report({legacy::report_unit});
  SymmetryMolecule m = legacy_test::water_yz();
  printed([&] { m.run(); });
  const Matrix h = symmetrised(random_symmetric(9, 5u), 3, {0, 1, 6, 7});
  Diagonalisation d(h);
  d.run(0);
  std::vector<double> pooled(d.eval.begin(), d.eval.end());
  std::sort(pooled.begin(), pooled.end());
  const auto [reference, vectors] = test_support::lapack_eigen(h, false);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(pooled[static_cast<std::size_t>(i)], reference[static_cast<std::size_t>(i)], 1e-15);
  const legacy::Symtr& s = legacy::records().symtr;
  for (int j = 1; j <= 9; ++j) {
    // An eigenvector of the whole matrix, of unit length, in its block.
    double norm = 0;
    for (int i = 1; i <= 9; ++i) {
      double hv = 0;
      for (int k = 1; k <= 9; ++k) hv += h(i, k) * d.evec(k, j);
      EXPECT_NEAR(hv, d.eval(j) * d.evec(i, j), 1e-15);
      norm += d.evec(i, j) * d.evec(i, j);
    }
    EXPECT_NEAR(norm, 1.0, 1e-14);
    EXPECT_GE(j, s.nslwr(d.nsym(j)));
    EXPECT_LE(j, s.nsupr(d.nsym(j)));
  }
}

// The eigensolver walks a, b and evec with the leading dimension m: 9-row
// arrays under m = 20 would be written past their end, 420-row arrays under
// m = 9 read as the wrong matrix. Both are an index error, as in orient.
TEST_F(LegacyTest, SymdiagRefusesArraysWhoseLeadingDimensionIsNotM) {
  ConnectedUnits report({legacy::report_unit});
  SymmetryMolecule m = legacy_test::water_yz();
  printed([&] { m.run(); });
  for (const auto& [rows, lead] : {std::pair{9, 20}, std::pair{420, 9}}) {
    SCOPED_TRACE(std::to_string(rows) + " rows, m = " + std::to_string(lead));
    Matrix a("a", rows, 9), b("b", rows, 9), evec("evec", rows, 9);
    Vector eval("eval", 9), wk("wk", 9);
    rt::Array<int, 1> iat("iat", 9), nsym("nsym", 9);
    rt::Array<std::string, 1> bftype("bftype", 9);
    const std::string text = test_support::runtime_error_text(
        [&] { legacy::symdiag(lead, 9, a, eval, wk, b, evec, iat, bftype, nsym, 0); });
    EXPECT_EQ(text, "symdiag: a has leading dimension " + std::to_string(rows) + ", not m = " + std::to_string(lead));
  }
}

TEST_F(LegacyTest, St1ClearsEveryElementBetweenRepresentations) {
  ConnectedUnits report({legacy::report_unit});
  SymmetryMolecule m = legacy_test::water_yz();
  printed([&] { m.run(); });
  const Matrix h = random_symmetric(9, 11u);  // without the symmetry
  Matrix b("b", 9, 9);
  b.fill(5.0);
  legacy::st1(9, 9, h, b);
  const legacy::Symtr& s = legacy::records().symtr;
  const auto rep = [&](int u) {
    int ir = 1;
    while (u > s.nsupr(ir)) ++ir;
    return ir;
  };
  int inside = 0;
  for (int u = 1; u <= 9; ++u)
    for (int v = 1; v <= 9; ++v) {
      if (rep(u) != rep(v))
        EXPECT_EQ(b(u, v), 0.0);
      else if (b(u, v) != 0.0)
        ++inside;
      EXPECT_EQ(b(u, v), b(v, u));
    }
  EXPECT_GT(inside, 0);
}

// Lines of out that begin with prefix.
int count_lines(const std::string& out, const std::string& prefix) {
  int count = 0;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) ++count;
  return count;
}

TEST_F(LegacyTest, SymdiagPrintLevels) {
  // No symmetry, five atoms: one representation of fifteen combinations.
  const struct {
    int iprint;
    bool matrix, eigenvalues;
    int tables;
  } rows[] = {{-2, false, true, 0}, {-1, true, true, 0}, {0, false, false, 0},
              {1, false, true, 0},  {2, false, true, 1}, {3, false, false, 2}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.iprint);
    legacy::reset_records();
    ConnectedUnits report({legacy::report_unit});
    SymmetryMolecule m({{6, 0.1, 0.2, 0.3}, {1, 1.1, -0.4, 0.2}, {8, -0.7, 0.9, -0.5}, {7, 0.3, -1.2, 0.8},
                        {9, -1.4, -0.3, 0.6}});
    printed([&] { m.run(); });
    const std::string before = report.text(legacy::report_unit);
    Diagonalisation d(random_symmetric(15, 3u));
    const std::string out = d.run(row.iprint);
    EXPECT_EQ(count_lines(out, " ff "), 15);
    EXPECT_EQ(count_lines(out, " Eigenvalues of symm N  "), row.eigenvalues ? 1 : 0);
    EXPECT_EQ(count_lines(out, std::string(14, ' ') + "       1       2"), row.tables >= 1 ? 1 : 0);
    EXPECT_EQ(count_lines(out, std::string(14, ' ') + "       9      10"), row.tables >= 2 ? 1 : 0);
    const std::string matrix = report.text(legacy::report_unit).substr(before.size());
    EXPECT_EQ(matrix.find("start of matrix to diagonalize:") != std::string::npos, row.matrix);
    if (row.matrix) {
      // Rows are cut after twelve columns: row 15 holds its number and 12 values.
      const std::string last = matrix.substr(matrix.rfind("  15"));
      EXPECT_EQ(last.size(), 4u + 12u * 10u + 1u) << last;
    }
    if (row.tables == 2) {
      // The second table holds the last seven of the fifteen vectors.
      EXPECT_EQ(count_lines(out, std::string(14, ' ') + "       9      10      11      12      13      14      15"), 1);
    }
    for (int j = 1; j <= 15; ++j) EXPECT_EQ(d.nsym(j), 1);
  }
}

TEST_F(LegacyTest, SymdiagPrintsWavenumbersInQuadruplePrecision) {
  ConnectedUnits report({legacy::report_unit});
  // One atom taken as C1: a single block of three functions.
  legacy::records().symtr.nptg = 1;
  SymmetryMolecule m({{6, 0, 0, 0}});
  printed([&] { m.run(); });
  Matrix h("h", 3, 3);
  h(1, 1) = 0.0123;
  h(2, 2) = 4e-6;
  h(3, 3) = -4e-6;
  Diagonalisation d(h);
  const std::string out = d.run(0);
  // The lines gfortran writes for the REAL(16) wavenumbers of 4e-6 and
  // 0.0123 hartree (tests/kvx/legacy/data/quad_wavenumbers.f90).
  EXPECT_EQ(out,
            "\n"
            " ff           1           1   438.948805400826076888485015446331533      \n"
            " ff           1           2   438.948805400826076888485015446331533      \n"
            " ff           1           3   24340.8887537133244306695324369738479      \n"
            "\n");
  EXPECT_EQ(d.eval(1), -4e-6);  // the sign stays in the eigenvalue
  EXPECT_EQ(d.eval(3), 0.0123);
}

TEST_F(LegacyTest, SymdiagSkipsRepresentationsWithoutCombinations) {
  ConnectedUnits report({legacy::report_unit});
  // One atom alone has every operation of D2h; x, y and z span B3u, B2u, B1u.
  SymmetryMolecule m({{6, 0, 0, 0}});
  printed([&] { m.run(); });
  EXPECT_EQ(m.pgrp, "D2H");
  Matrix h("h", 3, 3);
  h(1, 1) = 1e-2;
  h(2, 2) = 2e-2;
  h(3, 3) = 3e-2;
  Diagonalisation d(h);
  const std::string out = d.run(1);
  EXPECT_EQ(count_lines(out, " ff "), 3);
  EXPECT_EQ(count_lines(out, " ff           4           1"), 1);
  EXPECT_EQ(count_lines(out, " ff           6           2"), 1);
  EXPECT_EQ(count_lines(out, " ff           8           3"), 1);
  EXPECT_EQ(count_lines(out, " Eigenvalues of symm B1u"), 1);
  EXPECT_EQ(d.nsym(1), 4);
  EXPECT_EQ(d.nsym(3), 8);
  EXPECT_EQ(d.eval(1), 3e-2);  // z: B1u, the first representation with a function
  EXPECT_EQ(d.eval(3), 1e-2);
}

TEST_F(LegacyTest, SymdiagBeforeAnyGroupOnlyClearsTheBlockedMatrix) {
  ConnectedUnits report({legacy::report_unit});
  Diagonalisation d(random_symmetric(3, 1u));
  const std::string out = d.run(2);
  EXPECT_EQ(out, "");
  for (double v : d.b) EXPECT_EQ(v, 0.0);
}

}  // namespace
}  // namespace symdiag_test

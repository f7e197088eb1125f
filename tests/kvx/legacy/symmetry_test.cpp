// The point-group search, the standard orientation, the symmetrisation and
// the symmetry-adapted combinations; then the diagonalisation by
// representation.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kvx/legacy/records.hpp"
#include "kvx/legacy/symmetry.hpp"
#include "lapack_oracle.hpp"
#include "legacy_fixtures.hpp"
#include "symmetry_fixtures.hpp"

namespace {

using legacy_test::ConnectedUnits;
using legacy_test::LegacyTest;
using legacy_test::Matrix;
using legacy_test::printed;
using legacy_test::SymmetryMolecule;
using legacy_test::Vector;
using legacy_test::water_yz;


// The group name fills three characters, padded on the left, so " C1" and " CS" need their leading
// blank to match pgrp.
struct GroupCase {
  const char* what;
  SymmetryMolecule m;
  const char* group;
  std::vector<std::pair<int, int>> swaps;  // the axis exchanges, in order
};

std::vector<std::pair<int, int>> swaps_in(const std::string& out) {
  std::vector<std::pair<int, int>> swaps;
  std::istringstream in(out);
  // The prefix " swap" is five characters long, so substr(5) leaves just the two axis numbers for
  // the stream to read.
  for (std::string line; std::getline(in, line);)
    if (line.rfind(" swap", 0) == 0) {
      std::istringstream fields(line.substr(5));
      int i = 0, j = 0;
      fields >> i >> j;
      swaps.emplace_back(i, j);
    }
  return swaps;
}

TEST_F(LegacyTest, PtgrpFindsEveryGroupOfD2hWithItsAxisExchanges) {
  std::vector<GroupCase> cases;
  cases.push_back({"no symmetry", SymmetryMolecule({{6, 0.1, 0.2, 0.3}, {1, 1.1, -0.4, 0.2}, {8, -0.7, 0.9, -0.5}}),
                   " C1", {}});
  // Ethylene in each of the three coordinate planes.
  cases.push_back({"planar D2h in xy", SymmetryMolecule({{6, 0.67, 0, 0}, {6, -0.67, 0, 0}, {1, 1.23, 0.92, 0},
                                                         {1, 1.23, -0.92, 0}, {1, -1.23, 0.92, 0}, {1, -1.23, -0.92, 0}}),
                   "D2H", {}});
  cases.push_back({"planar D2h in yz", SymmetryMolecule({{6, 0, 0.67, 0}, {6, 0, -0.67, 0}, {1, 0, 1.23, 0.92},
                                                         {1, 0, 1.23, -0.92}, {1, 0, -1.23, 0.92}, {1, 0, -1.23, -0.92}}),
                   "D2H", {}});
  // The expected exchange brings the mirror plane to xy: swapping axes 1 and 3 makes the normal x
  // the new z. The xz mirror below needs 2 and 3 for the same reason, and the xy mirror needs
  // nothing.
  cases.push_back({"mirror yz only", SymmetryMolecule({{6, 0, 0.3, 0.1}, {1, 0.8, 0.5, -0.2}, {1, -0.8, 0.5, -0.2},
                                                       {8, 0, -0.7, 0.4}}),
                   " CS", {{1, 3}}});
  cases.push_back({"mirror xz only", SymmetryMolecule({{6, 0.3, 0, 0.1}, {1, 0.5, 0.8, -0.2}, {1, 0.5, -0.8, -0.2},
                                                       {8, -0.7, 0, 0.4}}),
                   " CS", {{2, 3}}});
  cases.push_back({"mirror xy only", SymmetryMolecule({{6, 0.3, 0.1, 0}, {1, 0.5, -0.2, 0.8}, {1, 0.5, -0.2, -0.8},
                                                       {8, -0.7, 0.4, 0}}),
                   " CS", {}});
  cases.push_back({"C2 about z", SymmetryMolecule({{8, 0, 0, 0.4}, {1, 0.7, 0.3, 0.1}, {1, -0.7, -0.3, 0.1}}), " C2", {}});
  // A twofold axis has to end up along z, so an axis along x costs the exchange 1, 3 and one along
  // y the exchange 2, 3.
  cases.push_back({"C2 about x", SymmetryMolecule({{8, 0.4, 0, 0}, {1, 0.1, 0.7, 0.3}, {1, 0.1, -0.7, -0.3}}), " C2",
                   {{1, 3}}});
  cases.push_back({"C2 about y", SymmetryMolecule({{8, 0, 0.4, 0}, {1, 0.3, 0.1, 0.7}, {1, -0.3, 0.1, -0.7}}), " C2",
                   {{2, 3}}});
  cases.push_back({"inversion only", SymmetryMolecule({{6, 0, 0, 0}, {1, 0.5, 0.3, 0.9}, {1, -0.5, -0.3, -0.9},
                                                       {8, 1.1, -0.4, 0.2}, {8, -1.1, 0.4, -0.2}}),
                   " CI", {}});
  // Trans-planar, in the xy plane and in the yz plane.
  cases.push_back({"C2h in xy", SymmetryMolecule({{7, 0.6, 0.1, 0}, {7, -0.6, -0.1, 0}, {1, 0.9, 1.0, 0}, {1, -0.9, -1.0, 0}}),
                   "C2H", {}});
  cases.push_back({"C2h in yz", SymmetryMolecule({{7, 0, 0.6, 0.1}, {7, 0, -0.6, -0.1}, {1, 0, 0.9, 1.0}, {1, 0, -0.9, -1.0}}),
                   "C2H", {{1, 3}}});
  cases.push_back({"C2v in yz", water_yz(), "C2V", {}});
  // The axis is already along z here; the exchange 1, 2 only moves the molecular plane from xz to
  // yz, where water_yz starts.
  cases.push_back({"C2v in xz: the plane rule", SymmetryMolecule({{8, 0, 0, 0.12}, {1, 0.76, 0, -0.47}, {1, -0.76, 0, -0.47}}),
                   "C2V", {{1, 2}}});
  // One exchange does both jobs: with x and z swapped the axis lies along z and the xy plane has
  // become yz.
  cases.push_back({"C2v with its axis along x",
                   SymmetryMolecule({{8, 0.12, 0, 0}, {1, -0.47, 0.76, 0}, {1, -0.47, -0.76, 0}}), "C2V", {{1, 3}}});
  // The same exchange is made twice, which adds up to a half turn about z and leaves a molecule on
  // that axis where it was.
  cases.push_back({"linear, on the z axis", SymmetryMolecule({{1, 0, 0, -1.6}, {6, 0, 0, -0.5}, {7, 0, 0, 0.65}}), "C2V",
                   {{1, 2}, {1, 2}}});
  // The four hydrogens map onto each other when two coordinates change sign, but not when one or
  // all three do, so there are three axes and neither mirror nor inversion.
  cases.push_back({"twisted: three C2 axes", SymmetryMolecule({{6, 0.7, 0, 0}, {6, -0.7, 0, 0}, {1, 1.2, 0.8, 0.4},
                                                               {1, 1.2, -0.8, -0.4}, {1, -1.2, 0.8, -0.4},
                                                               {1, -1.2, -0.8, 0.4}}),
                   " D2", {}});
  for (GroupCase& c : cases) {
    SCOPED_TRACE(c.what);
    // ptgrp holds later molecules to the group chosen first, so without this reset the second case
    // would be checked against C1 instead of being searched.
    legacy::reset_records();
    ConnectedUnits report({legacy::report_unit});
    // run() overwrites xz with the oriented coordinates, so the input is copied first for the
    // check of r.
    const Matrix before = c.m.xz;
    const auto p = printed([&] { c.m.run(); });
    // A status of -1 goes with a call that was not terminated. A failed ASSERT leaves the whole
    // test, so the cases after it are not run.
    ASSERT_EQ(p.status, -1) << p.text << p.out;
    EXPECT_EQ(c.m.pgrp, c.group);
    EXPECT_EQ(swaps_in(p.out), c.swaps) << p.out;
    EXPECT_EQ(report.text(legacy::report_unit), " The point group of the molecule is " + std::string(c.group) + "\n");
    // r carries the coordinates received onto those returned.
    for (int i = 1; i <= c.m.na; ++i)
      for (int k = 1; k <= 3; ++k) {
        double v = 0;
        for (int l = 1; l <= 3; ++l) v += c.m.r(k, l) * before(i, l);
        EXPECT_NEAR(c.m.xz(i, k), v, 1e-12);
      }
    // The list of symmetry counts is expected for every group but C1; comparing the two booleans
    // checks its presence and its absence in one line.
    const bool c1 = std::string(c.group) == " C1";
    EXPECT_EQ(p.out.find("cartesian coord symmetries:") == std::string::npos, c1);
  }
}

TEST_F(LegacyTest, PtgrpRotationsOfTheExchanges) {
  SymmetryMolecule cs({{6, 0, 0.3, 0.1}, {1, 0.8, 0.5, -0.2}, {1, -0.8, 0.5, -0.2}, {8, 0, -0.7, 0.4}});
  SymmetryMolecule linear({{1, 0, 0, -1.6}, {6, 0, 0, -0.5}, {7, 0, 0, 0.65}});
  ConnectedUnits report({legacy::report_unit});
  printed([&] { cs.run(); });
  // One axis changes sign in the exchange, which makes the determinant +1: a rotation, not a
  // reflection, so handedness is kept. Atom 2 goes from (0.8, 0.5, -0.2) to (-0.2, 0.5, -0.8).
  const double cs_r[3][3] = {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}};
  legacy::reset_records();
  printed([&] { linear.run(); });
  // Two quarter turns about z, each taking (x, y) to (y, -x) or its reverse, give (-x, -y).
  const double linear_r[3][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      EXPECT_EQ(cs.r(i, j), cs_r[i - 1][j - 1]) << i << "," << j;
      EXPECT_EQ(linear.r(i, j), linear_r[i - 1][j - 1]) << i << "," << j;
    }
  // The linear molecule's coordinates come back as they were.
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(std::abs(linear.xz(i, 1)) + std::abs(linear.xz(i, 2)), 0.0);
  EXPECT_EQ(linear.xz(3, 3), 0.65);
}

// The Cartesian vector of combination u: stwt(u) times the signed functions.
std::vector<double> combination(int u, int n) {
  const legacy::Symtr& s = legacy::records().symtr;
  // Entries of istr are function numbers counted from one, with the sign as coefficient: -5
  // subtracts stwt(u) from v[4].
  std::vector<double> v(static_cast<std::size_t>(n));
  for (int t = 1; t <= s.nstr(u); ++t)
    v[static_cast<std::size_t>(std::abs(s.istr(t, u)) - 1)] += s.stwt(u) * (s.istr(t, u) < 0 ? -1 : 1);
  return v;
}

TEST_F(LegacyTest, PtgrpCombinationsAreOrthonormalAndTransformByTheCharacters) {
  ConnectedUnits report({legacy::report_unit});
  SymmetryMolecule m = water_yz();
  const auto p = printed([&] { m.run(); });
  // The counts follow from the characters 9, -1, 1 and 3 of the nine functions under identity,
  // C2(z), mirror xz and mirror yz: A1 gets (9 - 1 + 1 + 3) / 4 = 3. Together they make 9 again.
  EXPECT_NE(p.out.find(" cartesian coord symmetries:\n A1 :    3 A2 :    1 B1 :    2 B2 :    3\n"), std::string::npos)
      << p.out;
  const legacy::Records& rec = legacy::records();
  const legacy::Symtr& s = rec.symtr;
  ASSERT_EQ(s.nr, 4);
  // This also guards the search for ir below: as the last upper bound is 9, the loop stops at the
  // fourth representation at the latest.
  ASSERT_EQ(s.nsupr(4), 9);
  // Characters of A1, A2, B1, B2 under C2(z), mirror xz, mirror yz.
  const int ops[3] = {1, 6, 7};
  // Rows are representations and columns follow ops. All four are one-dimensional, so an operation
  // can only multiply a combination by 1 or -1.
  const int chi[4][3] = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
  for (int u = 1; u <= 9; ++u) {
    const std::vector<double> v = combination(u, 9);
    for (int w = 1; w <= 9; ++w) {
      const std::vector<double> vw = combination(w, 9);
      double dot = 0;
      for (int f = 0; f < 9; ++f) dot += v[static_cast<std::size_t>(f)] * vw[static_cast<std::size_t>(f)];
      EXPECT_NEAR(dot, u == w ? 1.0 : 0.0, 1e-15) << u << "," << w;
    }
    // nsupr(ir) is the last combination of representation ir. With 3, 1, 2 and 3 combinations the
    // bounds are 3, 4, 6 and 9, so u = 5 belongs to the third, B1.
    int ir = 1;
    while (u > s.nsupr(ir)) ++ir;
    for (int k = 0; k < 3; ++k) {
      // The operation moves component c of atom i to atom jrels(i) with the
      // operation's sign.
      const int o = ops[k];
      std::vector<double> image(9);
      for (int i = 1; i <= 3; ++i) {
        // A zero in jrels means that the operation leaves the atom in place.
        const int j = s.jrels(i, o) == 0 ? i : s.jrels(i, o);
        for (int c = 1; c <= 3; ++c)
          image[static_cast<std::size_t>(3 * (j - 1) + c - 1)] = rec.jsymt(c, o) * v[static_cast<std::size_t>(3 * (i - 1) + c - 1)];
      }
      // The image differs from v only by order and sign, so nothing is rounded and equality can be
      // exact.
      for (int f = 0; f < 9; ++f)
        EXPECT_EQ(image[static_cast<std::size_t>(f)], chi[ir - 1][k] * v[static_cast<std::size_t>(f)])
            << "combination " << u << " under operation " << o;
    }
  }
}

TEST_F(LegacyTest, PtgrpWithoutSymmetryGivesEveryFunctionItsOwnCombination) {
  ConnectedUnits report({legacy::report_unit});
  SymmetryMolecule m({{6, 0.1, 0.2, 0.3}, {1, 1.1, -0.4, 0.2}, {8, -0.7, 0.9, -0.5}});
  printed([&] { m.run(); });
  const legacy::Symtr& s = legacy::records().symtr;
  EXPECT_EQ(s.nr, 1);
  EXPECT_EQ(s.ns(1), 9);
  EXPECT_EQ(s.nslwr(1), 1);
  EXPECT_EQ(s.nsupr(1), 9);
  for (int u = 1; u <= 9; ++u) {
    // A single term with weight 1 and a positive index is the plain function itself, in the
    // original order.
    EXPECT_EQ(s.nstr(u), 1);
    EXPECT_EQ(s.istr(1, u), u);
    EXPECT_EQ(s.stwt(u), 1.0);
  }
  EXPECT_EQ(legacy::records().nmrep(1, s.nptg), "N  ");
}

TEST_F(LegacyTest, PtgrpChecksALaterMoleculeAgainstTheGroupChosenFirst) {
  ConnectedUnits report({legacy::report_unit});
  SymmetryMolecule m = water_yz();
  printed([&] { m.run(); });
  ASSERT_EQ(legacy::records().symtr.nptg, 4);
  // The records are deliberately not reset: the second water must pass the check against group 4
  // that the first one left behind.
  SymmetryMolecule same = water_yz();
  auto p = printed([&] { same.run(); });
  EXPECT_EQ(p.status, -1);
  EXPECT_NE(p.out.find(" The point group of the molecule is C2V\n"), std::string::npos);
  SymmetryMolecule broken = water_yz();
  // The shift of 0.04 is far beyond the 0.5e-4 that the next test shows being absorbed. Operation
  // 1, the C2 axis, is then the first one missed.
  broken.xz(2, 2) = 0.80;  // one hydrogen moved: only the mirror yz is left
  p = printed([&] { broken.run(); });
  EXPECT_NE(p.out.find("ERROR op not found  1 for ptgrp  4\n"), std::string::npos) << p.out;
  EXPECT_EQ(p.status, rt::exit_data_error);
  EXPECT_EQ(p.text, "RESTART SYMMETRY");
}

TEST_F(LegacyTest, PtgrpSymmetrisesSilentlyWithinTheToleranceAndKeepsIsotopesApart) {
  ConnectedUnits report({legacy::report_unit});
  // The oxygen is off the mirror yz and one hydrogen off its partner's image, each by 0.5e-4. The
  // checks below want an exact zero and exact opposites, not merely close values.
  SymmetryMolecule m({{8, 0.5e-4, 0, 0.12}, {1, 0, 0.76, -0.47}, {1, 0, -0.76 + 0.5e-4, -0.47}});
  const auto p = printed([&] { m.run(); });
  EXPECT_EQ(m.pgrp, "C2V");
  EXPECT_EQ(m.xz(1, 1), 0.0);
  EXPECT_EQ(m.xz(2, 2), -m.xz(3, 2));
  EXPECT_EQ(p.out.find("zeroed"), std::string::npos);
  EXPECT_EQ(p.out.find(" ave "), std::string::npos);
  EXPECT_NE(p.out.find(" enforcing symm op           1  jsymt=          -1          -1           1\n"), std::string::npos)
      << p.out;

  legacy::reset_records();
  SymmetryMolecule heavy = water_yz();
  // The atomic numbers still agree, so the mass alone separates the two hydrogens. What remains is
  // the yz plane that contains all three atoms, hence CS.
  heavy.atmas(3) = 2.014;  // one deuterium: the hydrogens are no partners
  printed([&] { heavy.run(); });
  EXPECT_EQ(heavy.pgrp, " CS");
}

TEST_F(LegacyTest, PtgrpRefusesMoreAtomsThanItsRecordsHoldAndUnknownElements) {
  ConnectedUnits report({legacy::report_unit});
  SymmetryMolecule m = water_yz();
  // The arrays hold only three atoms while 141 are announced, so the limits have to be checked
  // before any atom is read.
  auto p = printed([&] { legacy::ptgrp(m.xz, m.nat, m.atmas, m.nbt, m.nbf, m.ibf, 141, 423, m.r, m.pgrp); });
  EXPECT_EQ(p.status, rt::exit_data_error);
  EXPECT_EQ(p.text, "ptgrp: 141 atoms and 423 basis functions: at most 140 and 420");
  // 119 is one past the highest atomic number accepted, and the message names the entry and its
  // value.
  m.nat(2) = 119;
  p = printed([&] { m.run(); });
  EXPECT_EQ(p.status, rt::exit_data_error);
  EXPECT_EQ(p.out, " Error!\n nat(2) = 119 is out of [1,118]\n");
}

}  // namespace

// The Wilson B matrix over a Z-matrix: its rows against numerical gradients
// of independently computed coordinates, the external rows, the inverse, and
// the refusals.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kvx/legacy/records.hpp"
#include "kvx/legacy/zmatrix.hpp"
#include "legacy_fixtures.hpp"
#include "rt/text.hpp"
#include "zmatrix_fixtures.hpp"

namespace {

using legacy_test::ConnectedUnits;
using legacy_test::LegacyTest;
using legacy_test::Matrix;
using legacy_test::printed;
using legacy_test::radians;
using legacy_test::ZMatrixMolecule;
using P = std::array<double, 3>;

// Internal coordinates computed here, from textbook formulas.
P at(const Matrix& x, int a) { return {x(1, a), x(2, a), x(3, a)}; }
// The result points from q to p, so the order of the arguments sets the sign of everything built
// on it.
P minus(const P& p, const P& q) { return {p[0] - q[0], p[1] - q[1], p[2] - q[2]}; }
double dotp(const P& p, const P& q) { return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]; }
P cross(const P& p, const P& q) {
  return {p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]};
}
// The distance does not depend on the order of a and b.
double distance(const Matrix& x, int a, int b) {
  const P d = minus(at(x, a), at(x, b));
  return std::sqrt(dotp(d, d));
}
// The angle at j between its arms to a and k, in radians from 0 to pi. Dividing by the product of
// the arm lengths makes the result independent of the bond lengths; an arm of length zero would
// give no number.
double bend(const Matrix& x, int a, int j, int k) {
  const P u = minus(at(x, a), at(x, j)), v = minus(at(x, k), at(x, j));
  return std::acos(dotp(u, v) / std::sqrt(dotp(u, u) * dotp(v, v)));
}
// The IUPAC dihedral a-j-k-l: positive for a clockwise turn seen from j
// towards k.
double dihedral(const Matrix& x, int a, int j, int k, int l) {
  // The three vectors follow the chain a to j to k to l head to tail. Turning one of them round
  // would change the sign or the quadrant of the torsion.
  const P b1 = minus(at(x, j), at(x, a)), b2 = minus(at(x, k), at(x, j)), b3 = minus(at(x, l), at(x, k));
  const P n1 = cross(b1, b2), n2 = cross(b2, b3);
  // Both arguments carry the same positive factor, the bond lengths and the sines of the two
  // bends, so the normals need no scaling. The length of b2 in the first argument is what makes
  // the factors equal. Using atan2 rather than acos keeps the sign and covers the full turn from
  // -pi to pi.
  return std::atan2(std::sqrt(dotp(b2, b2)) * dotp(b1, n2), dotp(n1, n2));
}

// Coordinate q of the definitions, evaluated on the geometry x.
double internal_coordinate(const ZMatrixMolecule& m, const Matrix& x, int q) {
  // Row 2 has one coordinate and row 3 has two; from row 4 on each row has three. So q = 4, 5 and
  // 6 give (q + 8) / 3 = 4, and q = 7 starts row 5.
  const int row = q == 1 ? 2 : q <= 3 ? 3 : (q + 8) / 3;
  // Types are 1 for a stretch, 2 for a bend and 3 for a torsion, in that order within a row. For q
  // = 12, 20 % 3 + 1 = 3: the torsion of row 6.
  const int type = q == 1 || q == 2 ? 1 : q == 3 ? 2 : (q + 8) % 3 + 1;
  const int a = m.c1(0, row), j = m.c1(1, row);
  if (type == 1) return distance(x, a, j);
  if (type == 2) return bend(x, a, j, m.c1(2, row));
  return dihedral(x, a, j, m.c1(2, row), m.c1(3, row));
}

// A bent chain of six atoms with a branch: torsions of 60, 120 and -60
// degrees.
ZMatrixMolecule chain() {
  // Each inner list is an atom followed by the atoms it refers to. The values run on row by row as
  // length, bend and torsion, in degrees, with one value for row 2 and two for row 3: 12 in all,
  // which is 3 * 6 - 6. The torsions are therefore coordinates 6, 9 and 12.
  return ZMatrixMolecule({{1}, {2, 1}, {3, 2, 1}, {4, 3, 2, 1}, {5, 4, 3, 2}, {6, 3, 2, 1}},
                         {1.1, 1.4, 110.0, 1.3, 105.0, 60.0, 1.2, 115.0, 120.0, 1.05, 100.0, -60.0});
}

TEST_F(LegacyTest, BmatInternalRowsAreTheGradientsOfTheCoordinates) {
  ConnectedUnits report({legacy::report_unit});
  ZMatrixMolecule m = chain();
  printed([&] { m.run(); });
  const int n3 = 3 * m.n;
  // With central differences the truncation error goes as h squared, about 1e-12, and the rounding
  // error as 1e-16 / h, about 1e-10. Both stay below the 1e-8 allowed; a much smaller h would let
  // rounding spoil the comparison.
  const double h = 1e-6;
  for (int q = 1; q <= n3 - 6; ++q) {
    // Checked ahead of the derivatives, so that a mismatch in the definition of a coordinate shows
    // as such and not just as wrong gradients.
    EXPECT_NEAR(m.z(q), internal_coordinate(m, m.x, q), 1e-12) << "value of coordinate " << q;
    for (int col = 1; col <= n3; ++col) {
      Matrix plus = m.x, less = m.x;
      // Columns run over x, y and z of atom 1, then of atom 2, and so on: column 5 is component 2
      // of atom 2.
      plus((col - 1) % 3 + 1, (col - 1) / 3 + 1) += h;
      less((col - 1) % 3 + 1, (col - 1) / 3 + 1) -= h;
      // No torsion of the chain is near 180 degrees, so the two values never lie on opposite sides
      // of the jump from pi to -pi, which would ruin the difference.
      const double numeric = (internal_coordinate(m, plus, q) - internal_coordinate(m, less, q)) / (2 * h);
      EXPECT_NEAR(m.b(q, col), numeric, 1e-8) << "row " << q << ", column " << col;
    }
  }
}

TEST_F(LegacyTest, BmatZ2carRoundTripKeepsTorsionSigns) {
  ConnectedUnits report({legacy::report_unit});
  ZMatrixMolecule m = chain();
  printed([&] { m.run(); });
  for (int q = 1; q <= 12; ++q) EXPECT_NEAR(m.z(q), m.z0(q), 1e-12) << q;
  EXPECT_NEAR(m.z(6) * 180 / M_PI, 60.0, 1e-10);
  EXPECT_NEAR(m.z(9) * 180 / M_PI, 120.0, 1e-10);
  // An angle without its sign would come out as 60 here, the same as coordinate 6.
  EXPECT_NEAR(m.z(12) * 180 / M_PI, -60.0, 1e-10);
  // The printing scales and types in bmat's work columns.
  EXPECT_EQ(m.wk(1, 1), 1.0);
  // Stretches are printed unscaled, while angles go from radians to degrees. The comparison is
  // exact, so the factor must be formed from this very value of pi.
  EXPECT_EQ(m.wk(3, 1), 180.0 / 3.141592653589793);
  EXPECT_EQ(m.iwk(3, 2), 2);
  EXPECT_EQ(m.iwk(12, 2), 3);
  // Coordinate 12 belongs to row 6, whose atom is also number 6.
  EXPECT_EQ(m.iwk(12, 3), 6);
}

TEST_F(LegacyTest, BmatExternalRowsAreMassOrthonormalAndBTimesItsInverseIsTheIdentity) {
  ConnectedUnits report({legacy::report_unit});
  ZMatrixMolecule m = chain();
  // The molecule moved as a whole: the internal rows do not change.
  ZMatrixMolecule moved = chain();
  // The shift has to come before run(), since the rows are formed from the coordinates held in x.
  for (int a = 1; a <= moved.n; ++a) moved.x(1, a) += 3.25;
  printed([&] {
    m.run();
    moved.run();
  });
  const int n3 = 3 * m.n;
  // The last six rows, 13 to 18 for six atoms, are the external ones.
  for (int r = n3 - 5; r <= n3; ++r)
    for (int s = n3 - 5; s <= n3; ++s) {
      double metric = 0;
      // The product of two rows is weighted by the inverse mass of the atom each column belongs
      // to; with plain products the rows would not be orthonormal unless all masses were 1.
      for (int col = 1; col <= n3; ++col) metric += m.b(r, col) * m.b(s, col) / m.atmas((col - 1) / 3 + 1);
      EXPECT_NEAR(metric, r == s ? 1.0 : 0.0, 1e-12) << r << "," << s;
    }
  for (int i = 1; i <= n3; ++i)
    for (int j = 1; j <= n3; ++j) {
      double s = 0;
      for (int k = 1; k <= n3; ++k) s += m.b(i, k) * m.binv(k, j);
      // The tolerance is wider than for the rows themselves because the inversion adds rounding
      // error of its own.
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-10) << i << "," << j;
      if (i <= n3 - 6) {
        // Only internal rows are compared between the two positions; nothing is asked of the
        // external ones.
        EXPECT_NEAR(moved.b(i, j), m.b(i, j), 1e-12);
      }
    }
  // The centred coordinates are left in the third work column.
  double mx = 0;
  // The column holds three entries per atom, x first. The mass-weighted sum of x vanishes only
  // when the origin is the centre of mass.
  for (int a = 1; a <= m.n; ++a) mx += m.atmas(a) * m.wk(3 * (a - 1) + 1, 3);
  EXPECT_NEAR(mx, 0.0, 1e-12);
  // Row 6 joins atoms 6 and 3 by a stretch, and the table must show it both ways round. Atoms 1
  // and 3 share only a bend, which makes no bond.
  EXPECT_TRUE(m.bond(3, 6));
  EXPECT_TRUE(m.bond(6, 3));
  EXPECT_FALSE(m.bond(1, 3));
}

TEST_F(LegacyTest, BmatPrintsTheDeterminantAndWarnsOfLongBondsAndUnbondedAtoms) {
  ConnectedUnits report({legacy::report_unit});
  // Row 4's bond is 1.7 long; row 5's bend runs over atoms 4 and 2, which no
  // stretch joins; row 6's torsion ends on atom 2, not bonded to atom 4.
  ZMatrixMolecule m({{1}, {2, 1}, {3, 2, 1}, {4, 3, 2, 1}, {5, 4, 2, 1}, {6, 5, 4, 2}},
                    {1.1, 1.2, 100.0, 1.7, 95.0, 70.0, 1.1, 80.0, 40.0, 1.0, 120.0, -75.0});
  const auto p = printed([&] { m.run(); });
  // Warnings do not end the run: the status is not the rt::exit_data_error of the refusals, and
  // the determinant is still printed.
  EXPECT_EQ(p.status, -1) << p.text;
  EXPECT_NE(p.out.find(" Enter bmat           1 F\n"), std::string::npos) << p.out;
  // The text searched for stops after the decimal point, so the digits printed for the length are
  // left open.
  EXPECT_NE(p.out.find("           4  R Caution: long bond           3   1."), std::string::npos) << p.out;
  EXPECT_NE(p.out.find("           5  ANG not bonded,           4           2\n"), std::string::npos) << p.out;
  EXPECT_NE(p.out.find("           6  TOR not bonded           4           2\n"), std::string::npos) << p.out;
  EXPECT_NE(p.out.find(" Det B= "), std::string::npos);
  EXPECT_NE(report.text(legacy::report_unit).find(" Det B= "), std::string::npos);
}

TEST_F(LegacyTest, BmatRefusesDefinitionsWhoseRowsCannotBeFormed) {
  ConnectedUnits report({legacy::report_unit});
  const auto four = [] {
    return ZMatrixMolecule({{1}, {2, 1}, {3, 2, 1}, {4, 3, 2, 1}}, {1.1, 1.2, 110.0, 1.3, 100.0, 50.0});
  };
  // Atoms placed on exact lines, as z2car's sines of 180 degrees are not 0.
  const auto place = [](ZMatrixMolecule& m, int a, double x, double y, double z) {
    m.x(1, a) = x;
    m.x(2, a) = y;
    m.x(3, a) = z;
  };
  struct Row {
    const char* what;
    ZMatrixMolecule m;
    const char* text;
  };
  std::vector<Row> rows;
  rows.push_back({"three atoms hang on atom 2",
                  ZMatrixMolecule({{1}, {2, 1}, {3, 2, 1}, {4, 2, 3, 1}}, {1.1, 1.2, 100.0, 1.3, 95.0, 70.0}),
                  "Z2CAR NOT PROGRAMMED FOR 3 CONN TO 1"});
  rows.push_back({"a linear bend", four(),
                  "bmat: the bend 4-3-2 of Z-matrix row 4 is linear: its B-matrix row would not be finite"});
  {
    // The reference is used before the next push_back, which may move the rows and leave it
    // dangling.
    ZMatrixMolecule& m = rows.back().m;  // atom 4 beyond atom 3 on the line from atom 2
    // Twice atom 3 less atom 2 mirrors atom 2 through atom 3: components 1 and 3 give 5, so the
    // bend at atom 3 is 180 degrees.
    place(m, 4, 2 * m.x(1, 3) - m.x(1, 2), 2 * m.x(2, 3) - m.x(2, 2), 2 * m.x(3, 3) - m.x(3, 2));
  }
  rows.push_back({"a linear angle under a torsion",
                  ZMatrixMolecule({{1}, {2, 1}, {3, 2, 1}, {4, 3, 2, 1}, {5, 3, 4, 1}},
                                  {1.1, 1.2, 110.0, 1.3, 100.0, 50.0, 1.4, 105.0, 60.0}),
                  "bmat: the angle 3-4-1 of the torsion of Z-matrix row 5 is linear: its B-matrix row would not "
                  "be finite"});
  {
    ZMatrixMolecule& m = rows.back().m;  // atom 4 half-way between atoms 3 and 1
    // Row 5's torsion runs 5-3-4-1, so its inner angle 3-4-1 becomes straight. Row 4's bend 4-3-2
    // now equals the angle 1-3-2 and stays bent, so the refusal falls on row 5.
    place(m, 4, (m.x(1, 3) + m.x(1, 1)) / 2, (m.x(2, 3) + m.x(2, 1)) / 2, (m.x(3, 3) + m.x(3, 1)) / 2);
  }
  rows.push_back({"two atoms at one place", ZMatrixMolecule({{1}, {2, 1}, {3, 2, 1}}, {0.0, 1.2, 100.0}),
                  "bmat: atoms 1 and 2 of Z-matrix row 2 are at one place: its B-matrix rows would not be finite"});
  // For two atoms 3n - 6 is 0, although the Z-matrix has one stretch.
  rows.push_back({"two atoms", ZMatrixMolecule({{1}, {2, 1}}, {1.1}), "bmat: 2 atoms: the B matrix needs at least 3"});
  for (Row& row : rows) {
    SCOPED_TRACE(row.what);
    const auto p = printed([&] { row.m.run(); });
    EXPECT_EQ(p.status, rt::exit_data_error);
    // The whole message is compared, so a change of wording in bmat has to be made here too.
    EXPECT_EQ(p.text, row.text);
  }
}

TEST_F(LegacyTest, BmatNamesVariablesByNosym) {
  // A bent triatomic with two equal bonds; rows (1), (2, 1), (3, 1, 2).
  const struct {
    int nosym;
    const char* names[3];
    const char* listing;
  } rows[] = {
      {1, {"R21      ", "R21      ", "A312     "},
       "O \n"
       "H ,  1, R21      \n"
       "H ,  1, R21      ,  2, A312     \n"
       "     Variables:\n"
       " R21      =  0.960000\n"
       " A312     =    52.250\n"},
      {0, {"R21      ", "R31      ", "A312     "},
       "O \n"
       "H ,  1, R21      \n"
       "H ,  1, R31      ,  2, A312     \n"
       "     Variables:\n"
       " R21      =  0.960000\n"
       " R31      =  0.960000\n"
       " A312     =    52.250\n"},
  };
  // With nosym 1 the two equal bonds share the name R21 and one line among the variables; with 0
  // each bond keeps its own name and line.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.nosym);
    legacy::reset_records();
    ConnectedUnits report({legacy::report_unit});
    ZMatrixMolecule m({{1}, {2, 1}, {3, 1, 2}}, {0.96, 0.96, 52.25});
    m.nat(1) = 8;
    m.nat(2) = m.nat(3) = 1;
    printed([&] { m.run(row.nosym); });
    for (int q = 1; q <= 3; ++q) EXPECT_EQ(m.zname(q), row.names[q - 1]) << q;
    // Nine coordinates for three atoms: three internal, then three translations and three
    // rotations under fixed names.
    for (int q = 4; q <= 6; ++q) EXPECT_EQ(m.zname(q), "TRANS    ");
    for (int q = 7; q <= 9; ++q) EXPECT_EQ(m.zname(q), "ROTN     ");
    const std::string text = report.text(legacy::report_unit);
    // Everything from the first atom line to the end of the report is compared, so nothing may
    // follow the variables.
    EXPECT_EQ(text.substr(text.find("O \n")), std::string(row.listing) + "") << text;
  }
}

TEST_F(LegacyTest, BmatFixesTorsionsAtZeroAndOneEightyUnlessEveryCoordinateIsAVariable) {
  const struct {
    int nosym;
    const char* name;
    bool variable;
  } rows[] = {{0, "  180.   ", false}, {1, "  180.   ", false}, {-1, "T4321    ", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.nosym);
    ConnectedUnits report({legacy::report_unit});
    // The torsion is 0.0005 degrees short of 180, which is near enough to be written as the
    // constant.
    ZMatrixMolecule m({{1}, {2, 1}, {3, 2, 1}, {4, 3, 2, 1}}, {1.1, 1.2, 110.0, 1.3, 105.0, 179.9995});
    printed([&] { m.run(row.nosym); });
    EXPECT_EQ(m.zname(6), row.name);
    const std::string text = report.text(legacy::report_unit);
    EXPECT_NE(text.find("H ,  3, R43      ,  2, A432     ,  1, " + std::string(row.name) + "\n"), std::string::npos)
        << text;
    // A torsion written as a constant must not appear among the variables as well; under nosym -1
    // it must.
    EXPECT_EQ(text.find(" T4321    =") != std::string::npos, row.variable) << text;
  }
}

TEST_F(LegacyTest, BmatGivesLongNamesARunningNumber) {
  ConnectedUnits report({legacy::report_unit});
  // Thirteen atoms: the torsion 12-11-10-13 needs nine characters and becomes
  // T0001; the next such name would be the second.
  ZMatrixMolecule m({{13}, {10, 13}, {11, 10, 13}, {12, 11, 10, 13}, {1, 12, 11, 10}, {2, 1, 12, 11},
                     {3, 2, 1, 12}, {4, 3, 2, 1}, {5, 4, 3, 2}, {6, 5, 4, 3}, {7, 6, 5, 4}, {8, 7, 6, 5},
                     {9, 8, 7, 6}},
                    {1.5, 1.5, 110, 1.5, 110, 65, 1.5, 110, 70, 1.5, 110, 75, 1.5, 110, 80, 1.5, 110, 85,
                     1.5, 110, 90, 1.5, 110, 95, 1.5, 110, 100, 1.5, 110, 105, 1.5, 110, 110});
  printed([&] { m.run(); });
  EXPECT_EQ(m.zname(1), "R1013    ");
  EXPECT_EQ(m.zname(3), "A111013  ");
  EXPECT_EQ(m.zname(6), "T0001    ");
  // Eight characters still fit: atoms 1, 12, 11 and 10 after the T. One digit more brings the
  // running number.
  EXPECT_EQ(m.zname(9), "T1121110 ");
  EXPECT_EQ(m.zname(12), "T211211  ");
}

TEST(LegacyAddtostr, AppendsTheDigitsOfTheNumber) {
  const struct {
    int i;
    const char* name;
    // ilen is the length in use before and after the call: appending 42 to R takes it from 1 to 3.
    // A number of four digits leaves three asterisks, so 1000 ends at length 4, like 123.
    int ilen;
  } rows[] = {{7, "R7", 2}, {42, "R42", 3}, {123, "R123", 4}, {1000, "R***", 4}, {0, "R0", 2}};
  for (const auto& row : rows) {
    std::string name = "R        ";
    int ilen = 1;
    legacy::addtostr(name, ilen, row.i);
    EXPECT_EQ(rt::trim(name), row.name);
    EXPECT_EQ(ilen, row.ilen);
  }
}

}  // namespace

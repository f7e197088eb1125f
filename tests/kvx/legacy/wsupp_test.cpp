// The summary writer on its five units, against text written by hand from
// the record layouts, and its substring test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvx/legacy/records.hpp"
#include "kvx/legacy/wsupp.hpp"
#include "legacy_fixtures.hpp"

namespace {

using legacy_test::ConnectedUnits;
using legacy_test::LegacyTest;
using legacy_test::Matrix;
using legacy_test::Vector;

// The tests read these units back by number, as 1, 2, 7, 8 and 16. A summary that is to run to its
// end needs the whole list connected. The test of the run-time error connects a shorter list on
// purpose.
const std::vector<int> summary_units = {legacy::result_unit, legacy::catalogue_unit, legacy::report_unit,
                                        legacy::internal_coord_unit, legacy::imaginary_unit};

std::string rule(std::size_t n) { return std::string(n, '_'); }

// A molecule and its modes as wsupp takes them.
struct Summary {
  std::string mname = "Water";
  int n = 3;
  Matrix x{"x"};
  rt::Array<int, 1> nat{"nat"};
  rt::Array<std::string, 1> symm{"symm"};
  Vector eval{"eval"}, fir{"fir"}, zptlen{"zptlen"};
  Matrix c{"c"};
  double ener = -76.123456789;
  std::string ptgrp = "C2V";
  rt::Array<int, 1> iwk{"iwk"};
  double f0 = 10.0;
  bool isir = true;
  bool coord = false;
  int nz = 3;
  Vector z{"z"}, scale{"scale"};
  rt::Array<int, 2> intdef{"intdef"};
  rt::Array<int, 1> iztype{"iztype"};

  // A water molecule with three vibrations above the threshold, the second
  // of them imaginary, and its two bonds and angle.
  Summary() { resize(3); }

  // Replaces the arrays sized by the atom count, so values a test put into them earlier are gone
  // and must be set again after the call. For a count other than three it returns before the water
  // data: z, scale, intdef and iztype then keep what they held for three atoms, and the tests set
  // nz to 0 so that no internal coordinates are listed.
  void resize(int atoms) {
    n = atoms;
    const int m3 = 3 * n;
    x = Matrix("x", 3, n);
    nat = rt::Array<int, 1>("nat", n);
    symm = rt::Array<std::string, 1>("symm", m3);
    eval = Vector("eval", m3);
    fir = Vector("fir", m3);
    zptlen = Vector("zptlen", m3);
    c = Matrix("c", m3, m3);
    iwk = rt::Array<int, 1>("iwk", m3);
    for (int i = 1; i <= m3; ++i) symm(i) = "   ";
    if (atoms != 3) return;
    const double coords[3][3] = {{0, 0, 0.1173}, {0, 0.7572, -0.4692}, {0, -0.7572, -0.4692}};
    // The table lists atom by atom from index 0, while x holds coordinate k of atom a at (k, a)
    // counted from 1, hence the swapped and shifted indices.
    for (int a = 1; a <= 3; ++a)
      for (int k = 1; k <= 3; ++k) x(k, a) = coords[a - 1][k - 1];
    nat(1) = 8;
    nat(2) = nat(3) = 1;
    // Selection goes by magnitude against f0 = 10 and needs a strictly larger value. Mode 6 at
    // exactly 10 stays out, while mode 8 at -3700.3 counts, its minus sign marking it imaginary.
    // That leaves modes 7, 8 and 9, the 3n - 6 = 3 vibrations of water.
    const double freq[9] = {0.1, -0.2, 0.3, 1, 2, 10, 1600.5, -3700.3, 3800};
    for (int i = 1; i <= 9; ++i) eval(i) = freq[i - 1];
    symm(7) = "A1 ";
    symm(8) = "B2 ";
    symm(9) = "A1 ";
    fir(7) = 1.234;
    fir(8) = 56.789;
    fir(9) = 0.5;
    // The summary prints these lengths rescaled by one common factor of about 0.0234: 0.2, 0.3 and
    // 0.4 come out as 0.00468, 0.00703 and 0.00937.
    zptlen(7) = 0.2;
    zptlen(8) = 0.3;
    zptlen(9) = 0.4;
    // The first two columns grow with the row, so a misplaced line shows in the printed table. Row
    // 6, the z coordinate of atom 2, must read 0.0600 -0.1200 0.1000.
    for (int r = 1; r <= 9; ++r) {
      c(r, 7) = 0.01 * r;
      c(r, 8) = -0.02 * r;
      c(r, 9) = 0.1;
    }
    z = Vector("z", 3);
    scale = Vector("scale", 3);
    intdef = rt::Array<int, 2>("intdef", 4, 3);
    iztype = rt::Array<int, 1>("iztype", 3);
    z(1) = z(2) = 0.9572;
    // The angle is in radians and its scale turns it into degrees for printing: 1.8242181 *
    // 57.29578 = 104.52, written as 104.5. The two lengths have scale 1 and print as 0.957.
    z(3) = 1.8242181;
    scale(1) = scale(2) = 1.0;
    scale(3) = 57.29577951308232;
    iztype(1) = iztype(2) = 1;
    iztype(3) = 2;
    // Column i of intdef holds the atoms of internal coordinate i: the bonds 2-1 and 3-1, then the
    // angle 2-1-3 with the oxygen in the middle. The places left unset here are expected as 0 in
    // the text of unit 7.
    intdef(1, 1) = 2;
    intdef(2, 1) = 1;
    intdef(1, 2) = 3;
    intdef(2, 2) = 1;
    intdef(1, 3) = 2;
    intdef(2, 3) = 1;
    intdef(3, 3) = 3;
  }

  // Passes 3 * n as the number of modes, so n and the arrays must come from the same resize().
  // Repeated calls add to what the connected units already hold, and iwk comes back with the
  // numbers of the selected modes.
  void write() {
    if (!z.allocated()) {
      z = Vector("z", 1);
      scale = Vector("scale", 1);
      intdef = rt::Array<int, 2>("intdef", 4, 1);
      iztype = rt::Array<int, 1>("iztype", 1);
    }
    legacy::wsupp(mname, n, 3 * n, x, nat, symm, eval, isir, fir, zptlen, c, ener, ptgrp, iwk, f0, coord, nz, z,
                  intdef, iztype, scale);
  }
};

TEST_F(LegacyTest, WsuppWritesTheFiveUnitsOfAFullSummary) {
  ConnectedUnits units(summary_units);
  Summary s;
  s.write();

  EXPECT_EQ(units.text(2), "  1  Water C2V full full\n");
  EXPECT_EQ(units.text(16), "\n " + rule(78) + "\n Results for:  C2V\n " + rule(78) + "\n\n");
  const std::string result =
      " " + rule(78) + "\n"
      "\n" +
      std::string(20, ' ') + "Results for:  C2V\n" + std::string(20, ' ') + rule(43) + "\n"
      "\n"
      " Optimized Energy=     -76.123457 au,    COORDINATES:\n"
      "\n"
      "          x         y         z\n"
      "\n"
      " O   0.000000  0.000000  0.117300\n"
      " H   0.000000  0.757200 -0.469200\n"
      " H   0.000000 -0.757200 -0.469200\n"
      "\n"
      " Mode        7       8       9\n"
      " Symm       A1      B2      A1 \n"
      " Freq    1600.5 -3700.3  3800.0\n"
      " IR Int    1.23   56.79    0.50\n"
      " Zpt l  0.00468 0.00703 0.00937\n"
      "\n"
      " O    1 x  0.0100 -0.0200  0.1000\n"
      " O    1 y  0.0200 -0.0400  0.1000\n"
      " O    1 z  0.0300 -0.0600  0.1000\n"
      " H    2 x  0.0400 -0.0800  0.1000\n"
      " H    2 y  0.0500 -0.1000  0.1000\n"
      " H    2 z  0.0600 -0.1200  0.1000\n"
      " H    3 x  0.0700 -0.1400  0.1000\n"
      " H    3 y  0.0800 -0.1600  0.1000\n"
      " H    3 z  0.0900 -0.1800  0.1000\n";
  EXPECT_EQ(units.text(1), result);
  EXPECT_EQ(units.text(7),
            "Water C2V\n"
            "    3\n"
            "    1 1   2   1   0   0  0.957\n"
            "    2 1   3   1   0   0  0.957\n"
            "    3 2   2   1   3   0  104.5\n");
  // The name, the point group and the count in four columns take 13 characters, and 22 blanks
  // bring the first label to column 36. The 3 counts the selected modes, although just one of them
  // is imaginary and has its label listed.
  EXPECT_EQ(units.text(8), "Water C2V   3" + std::string(22, ' ') + "B2 \n");
  EXPECT_EQ(s.iwk(1), 7);
  EXPECT_EQ(s.iwk(2), 8);
  EXPECT_EQ(s.iwk(3), 9);
}

TEST_F(LegacyTest, WsuppCoordinatesOnlyMarksPartialOptimisationsAndCountsItsCalls) {
  ConnectedUnits units(summary_units);
  Summary s;
  s.write();  // the first summary of the run
  s.coord = true;
  s.isir = false;
  // The first mark depends on the name: H2-TS1 contains "TS" and Acid contains "ci", so both are
  // "part", while Water contains neither. The second mark is "none" for these coordinates-only
  // calls even though three modes are selected.
  const struct {
    const char* name;
    const char* catalogue;
  } rows[] = {
      {"H2-TS1", "  2  H2-TS1 C2V part none\n"},
      {"Acid", "  3  Acid C2V part none\n"},
      {"Water", "  4  Water C2V full none\n"},
  };
  std::string catalogue = "  1  Water C2V full full\n";
  for (const auto& row : rows) {
    s.mname = row.name;
    s.write();
    catalogue += row.catalogue;
    EXPECT_EQ(units.text(2), catalogue) << row.name;
  }
  // The coordinates-only summaries wrote no mode table and no imaginary
  // labels: unit 8 holds the first summary's line alone, and unit 1 one
  // mode table.
  EXPECT_EQ(units.text(8), "Water C2V   3" + std::string(22, ' ') + "B2 \n");
  const std::string result = units.text(1);
  // Equal first and last positions rule out a second mode table after the one from the first
  // summary.
  EXPECT_EQ(result.find(" Mode "), result.rfind(" Mode "));
  EXPECT_EQ(legacy::records().nread, 4);
  // The selected modes are still handed back.
  EXPECT_EQ(s.iwk(2), 8);
}

// The second mark is "full" when the count equals 3n - 6 exactly. The first summary selects modes
// 8 and 9, two of three, and the third selects 1, 7, 8 and 9, four of three, so both are "some".
TEST_F(LegacyTest, WsuppFrequencyMarksFollowTheCountOfSelectedModes) {
  ConnectedUnits units(summary_units);
  Summary s;
  s.nz = 0;
  s.eval(7) = 10.0;  // equal to the threshold: not selected
  s.write();
  s.coord = true;
  s.resize(2);  // two atoms, coordinates only: 3n - 6 = 0 modes count as full
  s.write();
  s.coord = false;
  s.resize(3);
  s.eval(1) = 50;  // a linear molecule's 3n - 5 modes are "some"
  s.nz = 0;
  s.write();
  EXPECT_EQ(units.text(2),
            "  1  Water C2V full some\n"
            "  2  Water C2V full full\n"
            "  3  Water C2V full some\n");
  // No internal coordinates: the name line and a zero.
  EXPECT_EQ(units.text(7).substr(0, 16), "Water C2V\n    0\n");
}

TEST_F(LegacyTest, WsuppListsElevenImaginaryLabelsToALine) {
  const struct {
    int imaginary;
    // A label takes four columns from column 35 on, so eleven fit in a line of eighty. After the
    // eleventh the line is written at once, which is why exactly eleven labels leave a second line
    // with the heading alone, and twelve put the last one there.
    std::vector<std::string> lines;  // beyond the heading's 34 columns
  } rows[] = {
      {10, {" A1  A2  B1  B2  A1  A2  B1  B2  A1    A"}},
      {11, {" A1  A2  B1  B2  A1  A2  B1  B2  A1    A A1 ", ""}},
      {12, {" A1  A2  B1  B2  A1  A2  B1  B2  A1    A A1 ", " A2 "}},
  };
  // The tenth label is blank and is expected as a right-aligned "A" in the list.
  const char* labels[] = {"A1 ", "A2 ", "B1 ", "B2 ", "A1 ", "A2 ", "B1 ", "B2 ", "A1 ", "   ", "A1 ", "A2 "};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.imaginary);
    legacy::reset_records();
    ConnectedUnits units(summary_units);
    Summary s;
    s.resize(5);
    s.mname = "Bent";
    s.ptgrp = "C2V";
    s.nz = 0;
    for (int i = 1; i <= 15; ++i) s.eval(i) = 0.5;
    // The imaginary modes start at mode 3, so twelve of them end at mode 14 and leave mode 15 free
    // for the real one.
    for (int k = 1; k <= row.imaginary; ++k) {
      s.eval(k + 2) = -100.0 * k;
      s.symm(k + 2) = labels[k - 1];
    }
    s.eval(15) = 500;  // a real mode among the selected: no label
    s.write();
    // The heading counts the real mode as well, hence the + 1: ten imaginary modes give 11. The
    // padding right-aligns the number in four columns.
    const std::string heading = "Bent C2V" + std::string(4 - std::to_string(row.imaginary + 1).size(), ' ') +
                                std::to_string(row.imaginary + 1) + std::string(22, ' ');
    std::string expected;
    for (const std::string& line : row.lines) expected += heading + line + "\n";
    EXPECT_EQ(units.text(8), expected);
  }
}

TEST_F(LegacyTest, WsuppPrintsTwelveModesInBlocksOfNineAndThree) {
  ConnectedUnits units(summary_units);
  Summary s;
  s.resize(4);
  s.nz = 0;
  s.isir = false;
  for (int i = 1; i <= 12; ++i) s.eval(i) = 100.0 * i;
  s.write();
  const std::string result = units.text(1);
  EXPECT_NE(result.find("\n Mode        1       2       3       4       5       6       7       8       9\n"),
            std::string::npos);
  // Blank labels stay blank in the mode table, unlike in the label list of unit 8.
  EXPECT_NE(result.find("\n Mode       10      11      12\n Symm          " + std::string(16, ' ') + "\n"),
            std::string::npos);
  EXPECT_EQ(result.find("IR Int"), std::string::npos);
  // Twelve selected modes are more than the 3n - 6 = 6 of four atoms, and a surplus also counts as
  // "some".
  EXPECT_EQ(units.text(2), "  1  Water C2V full some\n");
}

TEST_F(LegacyTest, WsuppCutsALongNameAtTheLabelLinesEightyColumns) {
  ConnectedUnits units(summary_units);
  Summary s;
  s.mname = std::string(40, 'M') + std::string(35, 'N');  // 75 characters
  s.write();
  // The label keeps its place at column 36, so 35 characters of the name are left and the point
  // group and count are lost. The catalogue line below holds the name uncut.
  EXPECT_EQ(units.text(8), std::string(35, 'M') + "B2 \n");
  EXPECT_EQ(units.text(2), "  1  " + s.mname + " C2V full full\n");
}

TEST_F(LegacyTest, WsuppNeedsItsUnitsConnected) {
  ConnectedUnits units({legacy::catalogue_unit, legacy::report_unit});
  Summary s;
  try {
    s.write();
    // Without this line a summary that returned normally would pass, since the expectations stand
    // in the handler.
    ADD_FAILURE() << "no run-time error";
  } catch (const rt::Termination& t) {
    EXPECT_EQ(t.status(), rt::exit_runtime_error);
    EXPECT_NE(t.text().find("unit 1 "), std::string::npos) << t.text();
  }
}

// The result is one more than the column where the match starts, with 0 for no match: "TS" starts
// at column 4 of "H2-TS1" and gives 5.
TEST(LegacyInLine, FindsTextWithoutRegardToCase) {
  const struct {
    const char* line;
    const char* s;
    int expected;
  } rows[] = {
      {"Methane", "tha", 4},  // a match at column 3
      {"x", "TS", 0},         // longer than the line
      {"ABC", "c ", 4},       // trailing blanks of s do not count
      {"CIS", "ci", 2},       // a match at column 1 gives 2
      {"H2-TS1", "TS", 5},
      {"Acid", "CI", 3},
      {"Water", "TS", 0},
      {"Water", " at", 0},    // leading blanks do count
      {"anything", "   ", 0},  // nothing to find
      {"anything", "", 0},
  };
  for (const auto& row : rows) EXPECT_EQ(legacy::in_line(row.line, row.s), row.expected) << row.line << "/" << row.s;
}

}  // namespace

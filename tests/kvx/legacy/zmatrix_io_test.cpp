// Cartesians from a Z-matrix, the value lookup, and the routines that read
// standard input: the definitions for the B matrix and the Z-matrix file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kvx/legacy/records.hpp"
#include "kvx/legacy/zmatrix.hpp"
#include "legacy_fixtures.hpp"
#include "process.hpp"
#include "scratch_dir.hpp"

namespace {

using legacy_test::ConnectedUnits;
using legacy_test::LegacyTest;
using legacy_test::Matrix;
using legacy_test::printed;
using legacy_test::Vector;

// Index 0 of a column is the atom that the row defines and 1 to 3 are its references for length,
// angle and torsion. A row may be shorter than four numbers, and its remaining places are not set
// here.
rt::Array<int, 2> definitions(std::initializer_list<std::vector<int>> rows) {
  rt::Array<int, 2> c1("c1", rt::Bounds{0, 3}, static_cast<int>(rows.size()));
  int i = 1;
  for (const auto& row : rows) {
    for (std::size_t k = 0; k < row.size(); ++k) c1(static_cast<int>(k), i) = row[k];
    ++i;
  }
  return c1;
}

// Row 1 may define any atom: it goes to the origin, row 2's atom onto the z
// axis, and the third atom is measured from the atom its own row names.
TEST_F(LegacyTest, Z2carPlacesTheFirstThreeAtoms) {
  // The angle of 1.823 is beyond a right angle, so c is negative, about -0.240. Measured from the
  // atom at the origin, the third atom lies at z = c. Measured from the atom at z = 0.96, the
  // angle opens back towards the origin and z becomes 0.96 - c, about 1.200.
  const double s = 0.96 * std::sin(1.823), c = 0.96 * std::cos(1.823);
  const struct {
    const char* what;
    std::vector<int> row1, row2, row3;
    double expected[3][3];  // atoms 1, 2, 3
    const char* report;     // the start of the check lines; null: not looked at
  } rows[] = {
      {"third atom on the origin atom", {1}, {2, 1}, {3, 1, 2}, {{0, 0, 0}, {0, 0, 0.96}, {s, 0, c}},
       "           1           2           3\n j=           2\n"},
      {"third atom on the second", {1}, {2, 1}, {3, 2, 1}, {{0, 0, 0}, {0, 0, 0.96}, {s, 0, 0.96 - c}},
       "           1           2           3\n j=           2\n 3rd atom           1           2           3  "},
      {"atom 2 first, atom 3 on it at the origin", {2}, {1, 2}, {3, 2, 1}, {{0, 0, 0.96}, {0, 0, 0}, {s, 0, c}},
       nullptr},
      {"atom 2 first, atom 3 on atom 1 on the z axis", {2}, {1, 2}, {3, 1, 2},
       {{0, 0, 0.96}, {0, 0, 0}, {s, 0, 0.96 - c}}, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ConnectedUnits report({legacy::report_unit});
    const rt::Array<int, 2> c1 = definitions({row.row1, row.row2, row.row3});
    Vector z("z", 3);
    // z(1) is the length of row 2, z(2) the length of row 3 and z(3) the angle of row 3. Equal
    // lengths let one pair of s and c serve the four cases.
    z(1) = z(2) = 0.96;
    z(3) = 1.823;
    Matrix x("x", 3, 3);
    // A value that none of the expected coordinates has, so that an element z2car fails to set,
    // zeros included, shows up in the comparison.
    x.fill(7.0);
    legacy::z2car(z, x, 3, c1);
    for (int a = 1; a <= 3; ++a)
      for (int k = 1; k <= 3; ++k) EXPECT_NEAR(x(k, a), row.expected[a - 1][k - 1], 1e-15) << a << "," << k;
    const std::string text = report.text(legacy::report_unit);
    if (row.report != nullptr) {
      EXPECT_EQ(text.substr(0, std::string(row.report).size()), row.report) << text;
    }
    // The "3rd atom" line belongs to the branch where row 3 refers to an atom other than the one
    // row 1 put at the origin. This is checked for the rows without a report text too.
    EXPECT_EQ(text.find("3rd atom") != std::string::npos, row.row3[1] != row.row1[0]);
  }
}

TEST_F(LegacyTest, Z2carOfTwoAtomsWritesOnlyTheirLines) {
  ConnectedUnits report({legacy::report_unit});
  const rt::Array<int, 2> c1 = definitions({{2}, {1, 2}});
  Vector z("z", 1);
  z(1) = 1.25;
  Matrix x("x", 3, 2);
  legacy::z2car(z, x, 2, c1);
  EXPECT_EQ(x(3, 1), 1.25);
  EXPECT_EQ(x(3, 2), 0.0);
  // The first line lists the atoms in the order of their rows, and j is the atom that row 2
  // places, here atom 1.
  EXPECT_EQ(report.text(legacy::report_unit), "           2           1\n j=           1\n");
}

TEST_F(LegacyTest, GetvalReadsTheNumberAfterTheNthEqualsSign) {
  const std::string line = "a= 1.5 b=2.5 ";
  const struct {
    std::string line;
    int n;
    double value;
    // The two numbers are the column of the equals sign and the column just after the value. In
    // "a= 1.5 b=2.5 " the first sign is at 2 and the blank after 1.5 at 7. For a value that ends
    // the line the second number is one past its length, 14 for 13 characters. A count of 0 reads
    // the first value, as 1 does.
    const char* check;
  } rows[] = {
      {line, 1, 1.5, "           2           7 \" 1.5\"\n"},
      {line, 2, 2.5, "           9          13 \"2.5\"\n"},
      {line, 0, 1.5, nullptr},
      {"energy=-76.25", 1, -76.25, "           7          14 \"-76.25\"\n"},  // a value at the end of the line
  };
  for (const auto& row : rows) {
    double value = 0;
    const auto p = printed([&] { value = legacy::getval(row.line, row.n); });
    EXPECT_EQ(value, row.value) << row.line << " " << row.n;
    // getval first echoes the line with a blank before it and a newline after it, which accounts
    // for the 2. The check line follows.
    EXPECT_EQ(p.out.substr(0, row.line.size() + 2), " " + row.line + "\n");
    if (row.check != nullptr) {
      EXPECT_EQ(p.out.substr(row.line.size() + 2), row.check);
    }
  }
}

TEST_F(LegacyTest, GetvalStopsWhenThereIsNoValue) {
  for (const auto& [line, n] : std::vector<std::pair<std::string, int>>{
           {"a= 1.5 b=2.5 ", 3}, {"value=", 1}, {"value=   ", 1}, {"no sign", 1}}) {
    const auto p = printed([&] { legacy::getval(line, n); });
    EXPECT_EQ(p.status, rt::exit_data_error) << line;
    EXPECT_EQ(p.text, "GETVAL: value not found");
  }
  // Text that is there but is not a number fails in the conversion, with another status than a
  // missing value.
  const auto bad = printed([&] { legacy::getval("x= abc ", 1); });
  EXPECT_EQ(bad.status, rt::exit_runtime_error);
}

TEST(LegacyStandardInput, BmatReadsAndEchoesTheDefinitions) {
  test_support::ScratchDir dir;
  // Runs in a process of its own because bmat takes the definitions from standard input. Four
  // atoms give twelve names: six internal coordinates named after their atoms, then three TRANS
  // and three ROTN.
  const auto r = test_support::run_process(LEGACY_PROBE, {"bmat"}, dir.path(), "1\n2 1\n3 2 1\n4 3 2 1\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(" Enter bmat           0 T\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" names:R21      R32      A321     R43      A432     T4321    TRANS    TRANS    TRANS    "
                       "ROTN     ROTN     ROTN     \n"),
            std::string::npos)
      << r.out;
  const std::string report = dir.read("report");
  // Cuts the report before the determinant, so that the exact comparison covers the echoed
  // definitions alone.
  EXPECT_EQ(report.substr(0, report.find(" Det B=")),
            "\n"
            " B matrix specification\n"
            "   #  atom  con ang tor\n"
            "   1 C    1\n"
            "   2 O    2   1\n"
            "   3 H    3   2   1\n"
            "   4 N    4   3   2   1\n");
  EXPECT_NE(report.find("C \nO ,  1, R21      \nH ,  2, R32      ,  1, A321     \n"
                        "N ,  3, R43      ,  2, A432     ,  1, T4321    \n     Variables:\n"),
            std::string::npos)
      << report;
}

TEST(LegacyStandardInput, ReadzmReadsTheFileNamedOnStandardInput) {
  test_support::ScratchDir dir;
  dir.write("spec.z", "1\n2 1\n3 2\n1\n4 3 2 1\n");  // row 3 runs on into the next line
  // The argument 4 is the number of rows to read. The file name is echoed in a field of 80
  // columns, 6 characters and 74 blanks, and references a row does not have are printed as 0.
  auto r = test_support::run_process(LEGACY_PROBE, {"readzm", "4"}, dir.path(), "spec.z\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            " Enter name of file containing spec of z matrix\n"
            " spec.z" + std::string(74, ' ') + "\n"
            "           1           0           0           0\n"
            "           2           1           0           0\n"
            "           3           2           1           0\n"
            "           4           3           2           1\n");
  // Every row starts on a new line: all numbers on one line end the file
  // before row 2.
  dir.write("flat.z", "1 2 1 3 2 1 4 3 2 1\n");
  r = test_support::run_process(LEGACY_PROBE, {"readzm", "4"}, dir.path(), "flat.z\n");
  EXPECT_EQ(r.status, 2);
  r = test_support::run_process(LEGACY_PROBE, {"readzm", "4"}, dir.path(), "missing.z\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("missing.z"), std::string::npos) << r.err;
}

TEST(LegacyStandardInput, AStopOfThePackageEndsTheProgramWithStatusOne) {
  test_support::ScratchDir dir;
  // Asks for the second value of a line with one equals sign. The message goes to standard error
  // with STOP in front, which the text caught inside the process does not have.
  const auto r = test_support::run_process(LEGACY_PROBE, {"getval", "2", "a=1 "}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "STOP GETVAL: value not found\n");
}

}  // namespace

// The axis-by-axis Eckart rotation and the matrix printer.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "kvx/legacy/eckart_print.hpp"
#include "kvx/legacy/records.hpp"
#include "legacy_fixtures.hpp"
#include "text_files.hpp"

namespace {

using legacy_test::LegacyTest;
using legacy_test::Matrix;
using legacy_test::printed;
using legacy_test::Vector;

using test_support::lines_of;

// A planar four-atom molecule in the xy plane with its weights (the square
// roots of the masses, one per coordinate).
struct Planar {
  // Atoms are columns, so x0(k, i) is coordinate k of atom i. Every z is zero, and the turn test
  // below depends on that because it never assigns its own z row.
  Matrix x0 = legacy_test::geometry({{0.0, 0.0, 0.0}, {1.2, 0.3, 0.0}, {-0.4, 1.1, 0.0}, {-0.9, -0.8, 0.0}});
  Vector ratmas{"ratmas", 12};
  Planar() {
    const double masses[] = {12.0, 1.0, 16.0, 14.0};
    // Atom i owns elements 3(i-1)+1 to 3(i-1)+3, all with the same weight: atom 3, with mass 16,
    // fills elements 7 to 9 with 4.
    for (int i = 1; i <= 4; ++i)
      for (int k = 1; k <= 3; ++k) ratmas(3 * (i - 1) + k) = std::sqrt(masses[i - 1]);
  }
};

// The reference and the geometry start out equal, so each axis should need one step with a zero
// angle, giving two printed lines per axis and six in all.
TEST_F(LegacyTest, MyEckartLeavesAGeometryThatMeetsTheConditions) {
  const Planar m;
  Matrix x = m.x0;
  Matrix c("c", 12, 1);
  // Twelve different nonzero values, so that a turn or exchange among the companion's rows would
  // show.
  for (int r = 1; r <= 12; ++r) c(r, 1) = 0.25 * r;
  const Matrix c0 = c;
  const auto p = printed([&] { legacy::my_eckart(m.x0, x, m.ratmas, 4, c, 12, 1); });
  const auto lines = lines_of(p.out);
  ASSERT_EQ(lines.size(), 6u) << p.out;
  for (int iz = 1; iz <= 3; ++iz) {
    // Lines come in pairs, so axis iz has indices 2iz-2 and 2iz-1. The first of a pair opens with
    // the axis and the step number, each four characters wide.
    EXPECT_EQ(lines[static_cast<std::size_t>(2 * iz - 2)].substr(0, 8), "   " + std::to_string(iz) + "   1");
    EXPECT_EQ(lines[static_cast<std::size_t>(2 * iz - 1)],
              " Eckart           " + std::to_string(iz) + "   0.0000000000000000     ");
  }
  // Compared exactly, since a zero turn may not change even the last bit.
  for (int i = 1; i <= 4; ++i)
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(x(k, i), m.x0(k, i));
  for (int r = 1; r <= 12; ++r) EXPECT_EQ(c(r, 1), c0(r, 1));
}

// The geometry is turned by 0.3 rad about z, and the routine must bring it and both companion
// columns back onto the reference.
TEST_F(LegacyTest, MyEckartUndoesATurnOfThreeTenthsAboutZInClippedSteps) {
  const Planar m;
  const double t = 0.3;
  Matrix x("x", 3, 4), c("c", 12, 2);
  for (int i = 1; i <= 4; ++i) {
    // Row 3 of x is left alone: a new Matrix has to start at zero for z to match the reference.
    x(1, i) = std::cos(t) * m.x0(1, i) - std::sin(t) * m.x0(2, i);
    x(2, i) = std::sin(t) * m.x0(1, i) + std::cos(t) * m.x0(2, i);
    // Both companions are the turned geometry: they must come back with it.
    for (int k = 1; k <= 3; ++k) c(3 * (i - 1) + k, 1) = c(3 * (i - 1) + k, 2) = x(k, i);
  }
  const auto p = printed([&] { legacy::my_eckart(m.x0, x, m.ratmas, 4, c, 12, 2); });
  // Step lines open with the axis in a four-wide field. The " Eckart" lines start with a single
  // space and are not counted.
  int z_steps = 0;
  for (const std::string& line : lines_of(p.out))
    if (line.rfind("   3", 0) == 0) ++z_steps;
  EXPECT_GE(z_steps, 4) << p.out;  // three steps of 0.1 at most, then the last
  for (int i = 1; i <= 4; ++i)
    for (int k = 1; k <= 3; ++k) {
      EXPECT_NEAR(x(k, i), m.x0(k, i), 1e-12);
      EXPECT_NEAR(c(3 * (i - 1) + k, 1), m.x0(k, i), 1e-12);
      // Both columns began identical and go through the same arithmetic, so they must agree
      // exactly and not just within a tolerance.
      EXPECT_EQ(c(3 * (i - 1) + k, 2), c(3 * (i - 1) + k, 1));
    }
  const auto lines = lines_of(p.out);
  // The axes are reported in order, so the last line is the total for z. It carries the sign of
  // the turn put in, +0.3.
  const std::string last = lines.back();
  EXPECT_EQ(last.substr(0, 19), " Eckart           3");
  EXPECT_NEAR(std::stod(last.substr(19)), 0.3, 1e-12);
}

TEST_F(LegacyTest, PrPrintsTenColumnsToABlockWithTheGivenDecimals) {
  // Values are given row by row, so -2.25 is a(1,2). Each printed row is a four-wide label
  // followed by ten-wide fields.
  const Matrix a = legacy_test::from_rows(2, {1.5, -2.25, 0.125, 3});
  const auto p = printed([&] { legacy::pr(a, 2, 2, 3, "Title"); });
  EXPECT_EQ(p.out,
            " Title\n"
            "             1         2\n"
            "   1     1.500    -2.250\n"
            "   2     0.125     3.000\n"
            "\n");
}

// The 5.0 lies outside the order-2 block, so it must neither be printed nor stop the scaling: 3e-6
// appears as 3.00000 under the notice line.
TEST_F(LegacyTest, PrScalesTinyMatricesByAMillion) {
  Matrix a("a", 4, 4);  // leading dimension 4, order 2
  a(1, 1) = 3e-6;
  a(2, 1) = -1e-6;
  a(4, 4) = 5.0;  // outside the printed block
  const auto p = printed([&] { legacy::pr(a, 4, 2, 5, "small"); });
  EXPECT_EQ(p.out,
            " small\n"
            " scaled by 10**6\n"
            "             1         2\n"
            "   1   3.00000   0.00000\n"
            "   2  -1.00000   0.00000\n"
            "\n");
}

TEST_F(LegacyTest, PrSplitsTwentyThreeColumnsIntoThreeBlocks) {
  Matrix a("a", 23, 23);
  // Each value names its own place, a(23,21) being 23.21, so a column printed in the wrong block
  // would show.
  for (int i = 1; i <= 23; ++i)
    for (int j = 1; j <= 23; ++j) a(i, j) = i + j / 100.0;
  a(1, 1) = 1e9;  // too wide for its field
  const auto p = printed([&] { legacy::pr(a, 23, 23, 2, "big"); });
  const auto lines = lines_of(p.out);
  // One title, three blocks of a heading plus 23 rows, and a closing blank line make 74 lines. The
  // headings therefore fall at indices 1, 25 and 49.
  ASSERT_EQ(lines.size(), 1u + 3u * 24u + 1u);
  EXPECT_EQ(lines[1], "             1         2         3         4         5         6         7         8         9        10");
  // With two decimals 1e9 needs 13 characters, so its ten-wide field is filled with stars while
  // the neighbouring column stays in place.
  EXPECT_EQ(lines[2].substr(0, 24), "   1**********      1.02");
  EXPECT_EQ(lines[25], "            11        12        13        14        15        16        17        18        19        20");
  EXPECT_EQ(lines[49], "            21        22        23");
  EXPECT_EQ(lines[72], "  23     23.21     23.22     23.23");
  EXPECT_EQ(lines[73], "");
}

TEST_F(LegacyTest, PrKeepsItsLastDigitAndAnUnusableOneEndsTheRunAtTheFirstRow) {
  const Matrix a = legacy_test::from_rows(1, {0.5});
  EXPECT_EQ(printed([&] { legacy::pr(a, 1, 1, 5, "five"); }).out, " five\n             1\n   1   0.50000\n\n");
  EXPECT_EQ(printed([&] { legacy::pr(a, 1, 1, 7, "seven"); }).out, " seven\n             1\n   1 0.5000000\n\n");
  // The digit lives in the shared records and outlasts the call, so the order of the calls in this
  // test matters.
  EXPECT_EQ(legacy::records().pr_digit, '7');

  // Ten does not fit in one character, so a star is stored instead. The title and heading are
  // already out when the first row fails.
  const auto bad = printed([&] { legacy::pr(a, 1, 1, 10, "ten"); });
  EXPECT_EQ(bad.status, rt::exit_runtime_error);
  EXPECT_EQ(bad.out, " ten\n             1\n");
  EXPECT_EQ(legacy::records().pr_digit, '*');
  // A usable digit replaces the star, so printing works again after the failure. With no decimals
  // 0.5 is a tie and rounds to the even 0.
  EXPECT_EQ(printed([&] { legacy::pr(a, 1, 1, 0, "zero"); }).out, " zero\n             1\n   1        0.\n\n");
}

}  // namespace

// The marker scans and the reader of a Turbomole normal-mode file and
// force-constant output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "kvx/legacy/scanners.hpp"
#include "legacy_fixtures.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"

namespace {

using legacy_test::LegacyTest;
using legacy_test::Matrix;
using legacy_test::Vector;

constexpr int unit = 25;

// A file of marked lines open on the test unit.
class MarkedFile : public LegacyTest {
protected:
  void open(const std::string& text) { rt::open_read(unit, dir_.write("f.txt", text)); }
  void TearDown() override {
    rt::close(unit);
    LegacyTest::TearDown();
  }
  std::string next() {
    std::string line;
    return rt::read_record(unit, line) ? line : "<end>";
  }
  test_support::ScratchDir dir_;
};

TEST_F(MarkedFile, Scan1FindsTheNextMarkedLineAfterThePosition) {
  open("  MARK one\nplain\n  MARK two\n  MARKER three\nlast\n");
  std::string line = "before";
  ASSERT_TRUE(legacy::scan1(unit, 3, 6, "MARK", line));
  EXPECT_EQ(line, rt::fit("  MARK one", 80));
  // The line just found is not examined again.
  ASSERT_TRUE(legacy::scan1(unit, 3, 6, "MARK", line));
  EXPECT_EQ(rt::trim(line), "  MARK two");
  // Columns 3..7 of "  MARKER" hold "MARKE": a longer field than the marker
  // compares with the marker padded by blanks.
  ASSERT_FALSE(legacy::scan1(unit, 3, 7, "MARK", line));
  EXPECT_EQ(rt::trim(line), "last");  // the last line read: the end of the file leaves it
  EXPECT_EQ(next(), "<end>");
}

TEST_F(MarkedFile, Scan1ComparesTheExactColumnsAndCase) {
  open("   MARK shifted\n  mark lower\n  MARK\n");
  std::string line;
  ASSERT_TRUE(legacy::scan1(unit, 3, 6, "MARK", line));
  EXPECT_EQ(rt::trim(line), "  MARK");
}

TEST_F(MarkedFile, ScanlastStandsAfterTheLastMarkedLine) {
  open("x MARK 1\nx MARK 2\nbetween\nx MARK 3\nafter\n");
  std::string line;
  ASSERT_TRUE(legacy::scan1(unit, 3, 6, "MARK", line));  // anywhere: scanlast rewinds
  ASSERT_TRUE(legacy::scanlast(unit, 3, 6, "MARK", line));
  EXPECT_EQ(rt::trim(line), "x MARK 3");
  EXPECT_EQ(next(), "after");
}

TEST_F(MarkedFile, ScanlastOnTheVeryLastLineAndOnNone) {
  open("one\nx MARK last\n");
  std::string line;
  ASSERT_TRUE(legacy::scanlast(unit, 3, 6, "MARK", line));
  EXPECT_EQ(next(), "<end>");
  EXPECT_FALSE(legacy::scanlast(unit, 3, 6, "NONE", line));
  EXPECT_EQ(next(), "<end>");
}

TEST_F(MarkedFile, MarkerColumnsOutsideTheLineAreAnIndexError) {
  open("text\n");
  std::string line;
  for (auto cols : {std::pair{0, 4}, std::pair{78, 81}}) {
    try {
      legacy::scan1(unit, cols.first, cols.second, "MARK", line);
      ADD_FAILURE() << "no index error";
    } catch (const rt::Termination& t) {
      EXPECT_EQ(t.status(), rt::exit_runtime_error);
    }
  }
  // Nothing was read.
  EXPECT_EQ(next(), "text");
}

// Runs a body in a scratch directory: the reader takes short file names.
class InScratchDir : public LegacyTest {
protected:
  void SetUp() override {
    LegacyTest::SetUp();
    home_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override {
    rt::close(legacy::readfc_unit);
    std::filesystem::current_path(home_);
    LegacyTest::TearDown();
  }
  test_support::ScratchDir dir_;
  std::filesystem::path home_;
};

// A mode file: a heading, then for each coordinate i the components i of
// modes 1..n3, five to a line after five blank columns; entry (i, k) is
// i + k / 100.
std::string mode_file(int n3) {
  std::string text = "$vibrational normal modes\n";
  for (int i = 1; i <= n3; ++i) {
    for (int k = 1; k <= n3; ++k) {
      if ((k - 1) % 5 == 0) text += "     ";
      char field[32];
      std::snprintf(field, sizeof field, "%15.10f", i + k / 100.0);
      text += field;
      if (k % 5 == 0 || k == n3) text += "\n";
    }
  }
  return text;
}

// A force-constant output line: "frequency" in columns 6-14 and the values
// from column 21 in fields of nine.
std::string frequency_line(std::initializer_list<double> values) {
  std::string line = "     frequency      ";
  for (double v : values) {
    char field[32];
    std::snprintf(field, sizeof field, "%9.2f", v);
    line += field;
  }
  return line + "\n";
}

const std::string atomic_weights = "            ATOMIC WEIGHTS\n";
const std::string all_done = "         force : all done\n";

TEST_F(InScratchDir, ReadfcReadsModesRowByRowAndSixThenThreeFrequencies) {
  dir_.write("modes", mode_file(9));
  dir_.write("aoforc", "header\n" + frequency_line({0, 0, -0.5, 0, 0, 12.25}) +
                           frequency_line({-123.45, 1500.5, 3000, 9999.99, 8888.88, 7777.77}) + "no end marker\n");
  Matrix disp("disp", 10, 10);
  Vector freq("freq", 10);
  freq(7) = freq(10) = -1;
  legacy::readfc(10, 9, disp, freq, "aoforc", "modes");
  for (int i = 1; i <= 9; ++i)
    for (int k = 1; k <= 9; ++k) EXPECT_EQ(disp(i, k), i + k / 100.0) << i << "," << k;
  EXPECT_EQ(disp(10, 1), 0.0);
  const double expected[] = {0, 0, 0.5, 0, 0, 12.25, 123.45, 1500.5, 3000, -1};
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(freq(i), expected[i - 1]) << i;
}

TEST_F(InScratchDir, ReadfcReadsTwoLinesPerRowForSixCoordinates) {
  dir_.write("modes", mode_file(6));
  dir_.write("aoforc", "header\n" + frequency_line({1, 2, 3, 4, 5, 6}) + all_done);
  Matrix disp("disp", 6, 6);
  Vector freq("freq", 6);
  // The names are taken at their declared lengths, 6 and 8 characters.
  legacy::readfc(6, 6, disp, freq, "aoforcXYZ", "modes   ");
  EXPECT_EQ(disp(6, 6), 6.06);
  EXPECT_EQ(disp(2, 5), 2.05);
  EXPECT_EQ(freq(6), 6.0);
}

TEST_F(InScratchDir, ReadfcScansOnToTheEndMarkerPastHiddenAndSurplusLines) {
  dir_.write("modes", mode_file(12));
  dir_.write("aoforc", "header\n" + atomic_weights + frequency_line({-9, -9, -9, -9, -9, -9}) + "x\n" +
                           frequency_line({1, 2, 3, 4, 5, 6}) + frequency_line({7, 8, 9, 10, 11, 12}) +
                           frequency_line({91, 92, 93}) + all_done);
  Matrix disp("disp", 15, 15);
  Vector freq("freq", 15);
  legacy::readfc(15, 12, disp, freq, "aoforc", "modes");
  for (int i = 1; i <= 12; ++i) EXPECT_EQ(freq(i), static_cast<double>(i)) << i;
  // A frequency line after the twelfth value writes nothing.
  EXPECT_EQ(freq(13), 0.0);
  EXPECT_EQ(freq(15), 0.0);
}

TEST_F(InScratchDir, ReadfcNeedsBothFilesWholeAndCreatesNothing) {
  dir_.write("modes", mode_file(6));
  Matrix disp("disp", 6, 6);
  Vector freq("freq", 6);
  const struct {
    const char* what;
    const char* output;  // nullptr: no force-constant output
  } rows[] = {
      {"missing output", nullptr},
      {"output ending before the end marker", "header\n     frequency          1.00     2.00     3.00     4.00     5.00     6.00\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::filesystem::remove("aoforc");
    if (row.output != nullptr) dir_.write("aoforc", row.output);
    try {
      legacy::readfc(6, 6, disp, freq, "aoforc", "modes");
      ADD_FAILURE() << "no run-time error";
    } catch (const rt::Termination& t) {
      EXPECT_EQ(t.status(), rt::exit_runtime_error);
    }
    rt::close(legacy::readfc_unit);
    EXPECT_EQ(std::filesystem::exists("aoforc"), row.output != nullptr);
  }
  try {
    legacy::readfc(6, 6, disp, freq, "aoforc", "nomodes");
    ADD_FAILURE() << "no run-time error";
  } catch (const rt::Termination& t) {
    EXPECT_EQ(t.status(), rt::exit_runtime_error);
  }
  EXPECT_FALSE(std::filesystem::exists("nomodes"));
}

}  // namespace

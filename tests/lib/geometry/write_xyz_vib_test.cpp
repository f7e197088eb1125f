// The normal-mode animation file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/write_xyz_vib.hpp"
#include "rt/array.hpp"
#include "scratch_dir.hpp"
#include "termination.hpp"
#include "text_files.hpp"

namespace {

using Matrix = rt::Array<double, 2>;

using test_support::lines_of;

std::string f16(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%16.10f", v);
  return buf;
}

// Water in bohr with 9 modes whose components are multiples of 1/8, the
// largest of magnitude 0.5 (so each is written as component * 4). The
// expected text is built line by line from the record layout.
TEST(WriteXyzVib, WaterFileHasTheRecordLayout) {
  const int n = 3;
  rt::Array<std::string, 1> symbol("symbol", n);
  symbol(1) = "O ";
  symbol(2) = "H ";
  symbol(3) = "H ";
  Matrix x("x", 3, n);
  const double geometry[3][3] = {{0.0, 0.0, 0.5}, {1.0, 0.0, -2.0}, {-1.0, 0.5, -2.0}};
  for (int j = 1; j <= n; ++j)
    for (int k = 1; k <= 3; ++k) x(k, j) = geometry[j - 1][k - 1];
  rt::Array<double, 3> v("v", 3, n, 9);
  for (int i = 1; i <= 9; ++i)
    for (int j = 1; j <= n; ++j)
      for (int k = 1; k <= 3; ++k) v(k, j, i) = ((i + 2 * j + 3 * k) % 9 - 4) / 8.0;
  rt::Array<double, 1> freq("freq", 9);
  const double hartree[9] = {-0.001, 0.0, 1e-6, 0.004, 0.005, 0.006, 0.01, 0.0155, 0.02};
  for (int i = 1; i <= 9; ++i) freq(i) = hartree[i - 1];

  test_support::ScratchDir dir;
  lib::write_xyz_vib(dir.file("kvx.vib1.xyz") + "   ", n, symbol, x, v, freq);
  const std::vector<std::string> got = lines_of(dir.read("kvx.vib1.xyz"));

  // freq * 219474.6307 in f11.2, by hand.
  const char* comments[9] = {"    -219.47", "       0.00", "       0.22", "     877.90",
                             "    1097.37", "    1316.85", "    2194.75", "    3401.86",
                             "    4389.49"};
  // x * 0.529177249 in f16.10, by hand.
  const char* coords[3][3] = {
      {"    0.0000000000", "    0.0000000000", "    0.2645886245"},
      {"    0.5291772490", "    0.0000000000", "   -1.0583544980"},
      {"   -0.5291772490", "    0.2645886245", "   -1.0583544980"}};
  std::vector<std::string> expected;
  for (int i = 1; i <= 9; ++i) {
    expected.push_back("   3");
    expected.push_back(std::string(" freq = ") + comments[i - 1] + " cm^-1");
    for (int j = 1; j <= n; ++j) {
      std::string line = "  " + symbol(j);
      for (int k = 0; k < 3; ++k) line += coords[j - 1][k];
      for (int k = 1; k <= 3; ++k) line += f16(v(k, j, i) * 4.0);
      expected.push_back(line);
    }
  }
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k], expected[k]) << "line " << k + 1;
  // The first two atom lines of mode 1 in full: the largest components come
  // out as -2 and +2.
  EXPECT_EQ(got[2], "  O     0.0000000000    0.0000000000    0.2645886245    1.0000000000"
                    "   -2.0000000000   -0.5000000000");
  EXPECT_EQ(got[3], "  H     0.5291772490    0.0000000000   -1.0583544980    2.0000000000"
                    "   -1.0000000000    0.5000000000");
}

// Mass-weighted modes with the square roots of their atoms' masses are the
// Cartesian modes c(3(j-1)+k, i) = sqtmass(3(j-1)+k) cm(3(j-1)+k, i): two
// atoms of masses 4 and 9 (roots 2 and 3), each cm component a multiple of
// 1/8, whose largest Cartesian component, 3 * 0.5, is written as +-2.
TEST(WriteXyzVib, MassWeightedModesAreWrittenInTheirCartesianForm) {
  const int n = 2;
  rt::Array<std::string, 1> symbol("symbol", n);
  symbol(1) = "He";
  symbol(2) = "Be";
  Matrix x("x", 3, n);
  x(3, 2) = 2.0;
  Matrix cm("cm", 6, 6);
  rt::Array<double, 1> root("sqtmass", 6);
  for (int r = 1; r <= 6; ++r) {
    root(r) = r <= 3 ? 2.0 : 3.0;
    for (int i = 1; i <= 6; ++i) cm(r, i) = ((r + 2 * i) % 9 - 4) / 8.0;
  }
  rt::Array<double, 1> freq("freq", 6);
  test_support::ScratchDir dir;
  lib::write_xyz_vib(dir.file("w.xyz"), n, symbol, x, cm, root, freq);
  const std::vector<std::string> got = lines_of(dir.read("w.xyz"));
  ASSERT_EQ(got.size(), 24u);
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= n; ++j) {
      std::string line = "  " + symbol(j) + f16(0.0) + f16(0.0) + f16(j == 2 ? 2.0 * 0.529177249 : 0.0);
      for (int k = 1; k <= 3; ++k) line += f16((j == 1 ? 2.0 : 3.0) * cm(3 * (j - 1) + k, i) / 1.5 * 2.0);
      EXPECT_EQ(got[static_cast<std::size_t>(4 * (i - 1) + 1 + j)], line) << "mode " << i << " atom " << j;
    }
}

TEST(WriteXyzVib, SymbolsAreRightAlignedOrCutInFourColumnsAndWideNumbersStopTheRun) {
  rt::Array<std::string, 1> symbol("symbol", 2);
  symbol(1) = std::string(1, 'C');
  symbol(2) = std::string("Dummy");
  Matrix x("x", 3, 2);
  rt::Array<double, 3> v("v", 3, 2, 6);
  v(3, 1, 1) = -0.3;
  rt::Array<double, 1> freq("freq", 6);
  test_support::ScratchDir dir;
  lib::write_xyz_vib(dir.file("t.xyz"), 2, symbol, x, v, freq);
  const std::vector<std::string> got = lines_of(dir.read("t.xyz"));
  ASSERT_EQ(got.size(), 24u);
  EXPECT_EQ(got[2].substr(0, 4), "   C");
  EXPECT_EQ(got[2].substr(4 + 5 * 16), "   -2.0000000000");
  EXPECT_EQ(got[3].substr(0, 20), "Dumm    0.0000000000");

  // 1e7 bohr is 5291772.49 angstrom, too wide for f16.10: no file at all
  // rather than one with asterisks, and the earlier file stays.
  x(1, 2) = 1e7;
  const auto [out, status] =
      test_support::printed_and_status([&] { lib::write_xyz_vib(dir.file("t.xyz"), 2, symbol, x, v, freq); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "Error! " + dir.file("t.xyz") +
                     ": the x coordinate of atom 2 (angstrom) is 5.29177249E+06, which cannot be written as a number "
                     "in its f16.10 field.\nStop!\n");
  EXPECT_EQ(lines_of(dir.read("t.xyz")).size(), 24u);
}

TEST(WriteXyzVib, NoAtomsGiveAnEmptyFileAndZeroModesGiveZeros) {
  rt::Array<std::string, 1> symbol("symbol", 1);
  symbol(1) = "He";
  Matrix x("x", 3, 1);
  rt::Array<double, 3> v("v", 3, 1, 3);
  rt::Array<double, 1> freq("freq", 3);
  test_support::ScratchDir dir;
  lib::write_xyz_vib(dir.file("empty.xyz"), 0, symbol, x, v, freq);
  EXPECT_TRUE(std::filesystem::exists(dir.file("empty.xyz")));
  EXPECT_EQ(dir.read("empty.xyz"), "");

  lib::write_xyz_vib(dir.file("zero.xyz"), 1, symbol, x, v, freq);
  const std::vector<std::string> got = lines_of(dir.read("zero.xyz"));
  ASSERT_EQ(got.size(), 9u);
  EXPECT_EQ(got[2], "  He    0.0000000000    0.0000000000    0.0000000000    0.0000000000"
                    "    0.0000000000    0.0000000000");
}

}  // namespace

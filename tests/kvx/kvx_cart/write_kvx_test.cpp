// The Cartesian program's result files: kvx.dus of a two-atom molecule
// written out by hand from the record layout (numbers from the result
// file's formulas, worked out apart from the code), the matrix blocks of larger
// molecules, kvx.mth and kvx.abs, and the refusal of a row that the spectrum
// program could not read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "kvx/kvx_cart/write_kvx.hpp"
#include "rt/array.hpp"
#include "scratch_dir.hpp"
#include "termination.hpp"

namespace {

using test_support::ScratchDir;

struct Data {
  int n = 0, n3 = 0;
  rt::Array<std::string, 1> symm1{"symm1"}, symm2{"symm2"};
  rt::Array<double, 2> freq{"freq"}, d{"d"};
  rt::Array<double, 3> s{"s"};
  rt::Array<int, 3> order{"order"};
};

// S(g,e)(i, j) = 0.1 i - 0.01 j and S(e,g) its transpose; identity maps;
// no labels, no frequencies and no displacements unless a test sets them.
Data data(int n) {
  Data x;
  x.n = n;
  x.n3 = 3 * n;
  const int n3 = x.n3;
  x.symm1.allocate(n3);
  x.symm2.allocate(n3);
  x.freq.allocate(n3, 2);
  x.d.allocate(n3, 2);
  x.s.allocate(n3, n3, 2);
  x.order.allocate(n3, 2, 2);
  for (int i = 1; i <= n3; ++i) {
    x.symm1(i) = x.symm2(i) = "   ";
    for (int k = 1; k <= 2; ++k)
      for (int p = 1; p <= 2; ++p) x.order(i, k, p) = i;
    for (int j = 1; j <= n3; ++j) {
      x.s(i, j, 1) = 0.1 * i - 0.01 * j;
      x.s(j, i, 2) = x.s(i, j, 1);
    }
  }
  return x;
}

void write(const Data& x, const ScratchDir& dir) {
  kvx_cart::write_kvx(kvx_cart::dus_unit, dir.file("kvx.dus") + "   ", dir.file("kvx.mth"), dir.file("kvx.abs"), x.n,
                      x.n3, x.symm1, x.symm2, x.freq, x.s, x.d, x.order);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

const std::string equals(136, '=');
const std::string dashes(136, '-');

// Two atoms: six rows, all with m = 0. Mode 5 of state 1 has a negative
// frequency (delta and HR as for +25.5, lam negative and rounding to -0.00),
// mode 5 of state 2 a zero frequency with a displacement of 3 (delta, HR and
// lam 0). Blank labels are written as "A". The zero-point energies count
// modes 7 on only: 0 here; the totals count every row.
TEST(WriteKvx, TwoAtomResultFileAsTheRecordLayoutGivesIt) {
  Data x = data(2);
  x.symm1(6) = "a1 ";
  x.symm2(6) = "b2 ";
  x.freq(5, 1) = -25.5;
  x.freq(6, 1) = 1200.0;
  x.freq(6, 2) = 1100.0;
  x.d(5, 1) = 0.1;
  x.d(6, 1) = 20.0;
  x.d(5, 2) = 3.0;
  x.d(6, 2) = -18.5;
  ScratchDir dir;
  write(x, dir);

  std::string expected =
      "BEGIN_BASIC_INFO\n"
      "   2  # num of atoms \n"
      "   6  # num of modes \n"
      "END_BASIC_INFO\n"
      "\n"
      "BEGIN_DATA_1\n"
      "  BEGIN_DESCRIPTION_1\n"
      "    Qg = S Qe + D\n"
      "    Fix g of S(g,e), change e of S(g,e)\n"
      "    DATA for Absorption\n"
      "    1              : ground  state\n"
      "    2              : excited state\n"
      "    n              : index of mode, from 1 to 3n\n"
      "    m              : index of mode, from 1 to 3n-6\n"
      "    sym            : irreducible representation\n"
      "    freq   (cm-1 ) : frequency\n"
      "    D      (a.u. ) : displacement of mode\n"
      "    delta  ( 1   ) : dimensionless projection, delta = D * SQRT(freq)\n"
      "    HR     ( 1   ) : Huang-Rhys factor, HR = 0.5 * delta^2 \n"
      "    lam    (cm-1 ) : reorganization energy, lam = HR * \\hbar * freq\n"
      "    ZPE1 (Ground ) :       0.0000000 cm-1\n"
      "    ZPE2 (Excited) :       0.0000000 cm-1\n"
      "    ZPE2 - ZPE1    :       0.0000000 cm-1\n"
      "  END_DESCRIPTION_1\n"
      "  BEGIN_OUTPUT_1\n" +
      equals + "\n" +
      "   n   m sym1   freq1         D1     delta1        HR1    lam1 sym2   freq2         D2     delta2        HR2"
      "    lam2    g    e   S(g,e)\n" +
      dashes + "\n" +
      "   1   0  A      0.00     0.00000   0.00000    0.00000    0.00  A      0.00     0.00000   0.00000    0.00000"
      "    0.00    1    1   0.0900\n"
      "   2   0  A      0.00     0.00000   0.00000    0.00000    0.00  A      0.00     0.00000   0.00000    0.00000"
      "    0.00    2    2   0.1800\n"
      "   3   0  A      0.00     0.00000   0.00000    0.00000    0.00  A      0.00     0.00000   0.00000    0.00000"
      "    0.00    3    3   0.2700\n"
      "   4   0  A      0.00     0.00000   0.00000    0.00000    0.00  A      0.00     0.00000   0.00000    0.00000"
      "    0.00    4    4   0.3600\n"
      "   5   0  A    -25.50     0.10000   0.00108    0.00000   -0.00  A      0.00     3.00000   0.00000    0.00000"
      "    0.00    5    5   0.4500\n"
      "   6   0  a1  1200.00    20.00000   1.47887    1.09352 1312.23  b2  1100.00   -18.50000  -1.30971    0.85767"
      "  943.44    6    6   0.5400\n" +
      dashes + "\n" +
      "  Total reorganization energy (cm-1):            1312.225905           943.441456\n" + dashes + "\n" +
      "  END_OUTPUT_1\n"
      "END_DATA_1\n"
      "\n";
  const std::string relations[2] = {"  Qg = S(g,e) Qe + Dg", "  Qe = S(e,g) Qg + De"};
  for (int b = 1; b <= 2; ++b) {
    const std::string digit = std::to_string(b);
    expected += "BEGIN_DUSH_" + digit + "\n  BEGIN_DUSH_INFORMATION" + digit + "\n" + relations[b - 1] +
                "\n  END_DUSH_INFORMATION" + digit + "\n  BEGIN_DUSH_DATA_" + digit + "\n" + dashes + "\n";
    const char* rows[2][6] = {{"  0.09000    0.08000    0.07000    0.06000    0.05000    0.04000",
                               "  0.19000    0.18000    0.17000    0.16000    0.15000    0.14000",
                               "  0.29000    0.28000    0.27000    0.26000    0.25000    0.24000",
                               "  0.39000    0.38000    0.37000    0.36000    0.35000    0.34000",
                               "  0.49000    0.48000    0.47000    0.46000    0.45000    0.44000",
                               "  0.59000    0.58000    0.57000    0.56000    0.55000    0.54000"},
                              {"  0.09000    0.19000    0.29000    0.39000    0.49000    0.59000",
                               "  0.08000    0.18000    0.28000    0.38000    0.48000    0.58000",
                               "  0.07000    0.17000    0.27000    0.37000    0.47000    0.57000",
                               "  0.06000    0.16000    0.26000    0.36000    0.46000    0.56000",
                               "  0.05000    0.15000    0.25000    0.35000    0.45000    0.55000",
                               "  0.04000    0.14000    0.24000    0.34000    0.44000    0.54000"}};
    for (int i = 1; i <= 6; ++i) expected += "   " + std::to_string(i) + "\n" + rows[b - 1][i - 1] + "\n";
    expected += dashes + "\n  END_DUSH_DATA_" + digit + "\nEND_DUSH_" + digit + "\n";
  }
  EXPECT_EQ(dir.read("kvx.dus"), expected);
}

// Four atoms: each matrix row takes a full line of ten values and a line of
// two; kvx.mth and kvx.abs hold one record of 11 x 12 characters per row.
TEST(WriteKvx, LongerMatrixRowsAndThePlainMatrixFiles) {
  Data x = data(4);
  ScratchDir dir;
  write(x, dir);
  const std::vector<std::string> dus = lines(dir.read("kvx.dus"));
  const auto first = std::find(dus.begin(), dus.end(), "  BEGIN_DUSH_DATA_1");
  ASSERT_NE(first, dus.end());
  EXPECT_EQ(*(first + 2), "   1");
  EXPECT_EQ((first + 3)->size(), 108u);
  EXPECT_EQ(*(first + 4), " -0.01000   -0.02000");
  EXPECT_EQ(*(first + 5), "   2");
  EXPECT_EQ(std::count(dus.begin(), dus.end(), dashes), 3 + 2 * 2);

  for (const char* name : {"kvx.mth", "kvx.abs"}) {
    const std::vector<std::string> m = lines(dir.read(name));
    ASSERT_EQ(m.size(), 2u + 2u * 12u) << name;
    EXPECT_EQ(m[0], "#DUSH1 Qg = S(g,e) Qe + Dg") << name;
    EXPECT_EQ(m[13], "#DUSH2 Qe = S(e,g) Qg + De") << name;
    for (int i = 1; i <= 12; ++i) {
      EXPECT_EQ(m[static_cast<std::size_t>(i)].size(), 132u) << name << " row " << i;
      EXPECT_EQ(m[static_cast<std::size_t>(13 + i)].size(), 132u) << name << " row " << i;
    }
  }
  // Row 1 of S(g,e) runs from 0.09 down to -0.02: signs kept in kvx.mth,
  // dropped in kvx.abs.
  EXPECT_EQ(lines(dir.read("kvx.mth"))[1].substr(110), "   -0.01000   -0.02000");
  EXPECT_EQ(lines(dir.read("kvx.abs"))[1].substr(110), "    0.01000    0.02000");
}

// Three atoms: rows 7 to 9, the ones the spectrum program reads, carry m =
// 1 to 3, and the zero-point energies sum their frequencies' magnitudes.
TEST(WriteKvx, ThreeAtomRowsCarryTheirVibrationNumberAndZeroPointEnergy) {
  Data x = data(3);
  const double f1[3] = {1595.0, 3657.0, 3756.0}, f2[3] = {-1200.0 + 600.0, 3000.0, 3100.0};
  for (int k = 0; k < 3; ++k) {
    x.freq(7 + k, 1) = f1[k];
    x.freq(7 + k, 2) = f2[k];
  }
  ScratchDir dir;
  write(x, dir);
  const std::string dus = dir.read("kvx.dus");
  // ZPE1 = (1595 + 3657 + 3756) / 2, ZPE2 = (600 + 3000 + 3100) / 2.
  EXPECT_NE(dus.find("    ZPE1 (Ground ) :    4504.0000000 cm-1\n"), std::string::npos);
  EXPECT_NE(dus.find("    ZPE2 (Excited) :    3350.0000000 cm-1\n"), std::string::npos);
  EXPECT_NE(dus.find("    ZPE2 - ZPE1    :   -1154.0000000 cm-1\n"), std::string::npos);
  EXPECT_NE(dus.find("\n   7   1  A   1595.00"), std::string::npos);
  EXPECT_NE(dus.find("\n   9   3  A   3756.00"), std::string::npos);
  EXPECT_NE(dus.find("  A   -600.00"), std::string::npos);
}

// A molecule of 336 atoms has 1008 modes and vibrations numbered up to
// 1002: m gets one column more than its digits (g and e fit their I5), so every row
// splits at blanks into its 17 words (what the spectrum program reads), the
// header's titles stand over their columns, and the counts and Duschinsky
// row numbers keep their own lines. Smaller molecules keep the I4 and I5
// columns (the two-atom file above).
TEST(WriteKvx, ModesNumberedFrom1000OnGetWiderColumnsAndStayWordsOfTheirOwn) {
  Data x = data(336);
  ScratchDir dir;
  const auto [out, status] = test_support::printed_and_status([&] { write(x, dir); });
  ASSERT_EQ(status, -1) << "the run stopped:\n" << out;
  const std::vector<std::string> dus = lines(dir.read("kvx.dus"));
  EXPECT_EQ(dus[1], " 336  # num of atoms ");
  EXPECT_EQ(dus[2], "1008  # num of modes ");
  const auto header = std::find_if(dus.begin(), dus.end(), [](const std::string& l) { return l.find("sym1") != std::string::npos; });
  ASSERT_NE(header, dus.end());
  EXPECT_EQ(header->substr(0, 9), "   n    m");
  EXPECT_EQ(header->substr(header->size() - 19), "    g    e   S(g,e)");
  // Rows 1, 7, 999 and 1008 of the table, after the header and its rule.
  EXPECT_EQ((header + 2)->substr(0, 9), "   1    0");
  EXPECT_EQ((header + 8)->substr(0, 9), "   7    1");
  EXPECT_EQ((header + 1000)->substr(0, 9), " 999  993");
  EXPECT_EQ((header + 1009)->substr(0, 9), "1008 1002");
  EXPECT_EQ((header + 1009)->substr((header + 1009)->size() - 19), " 1008 1008  90.7200");
  for (int i = 1; i <= 1008; ++i) {
    std::istringstream row(*(header + 1 + i));
    std::vector<std::string> words;
    for (std::string w; row >> w;) words.push_back(w);
    ASSERT_EQ(words.size(), 17u) << *(header + 1 + i);
    EXPECT_EQ(words[0], std::to_string(i));
    EXPECT_EQ(words[1], std::to_string(i <= 6 ? 0 : i - 6));
    EXPECT_EQ(words[14], std::to_string(i));
    EXPECT_EQ(words[15], std::to_string(i));
  }
  const auto block = std::find(dus.begin(), dus.end(), "  BEGIN_DUSH_DATA_1");
  ASSERT_NE(block, dus.end());
  // 1008 values a row: 100 full lines of ten and one of eight.
  EXPECT_EQ(*(block + 2), "   1");
  EXPECT_EQ(*(block + 2 + 102 * 998), " 999");
  EXPECT_EQ(*(block + 2 + 102 * 1007), "1008");
}

// A value that fills or overflows its column would not read back: the run
// stops before any file of the family is written, and an earlier result
// stays as it was.
TEST(WriteKvx, ARowTheSpectrumProgramCouldNotReadStopsBeforeAnyFile) {
  struct Case {
    const char* what;
    int mode, state;
    double freq, d;
    const char* field;
  };
  const Case cases[] = {
      {"a frequency of 10000 cm-1 fills freq1", 8, 1, 10000.0, 0.0, "freq1"},
      {"a frequency of -1000 cm-1 fills freq2", 7, 2, -1000.0, 0.0, "freq2"},
      {"a reorganization energy of 10000 cm-1 or more fills lam1", 9, 1, 2000.0, 52.4, "lam1"},
      // The rows of the rigid motions alike: other readers split them too.
      {"a frequency of 10000 cm-1 in row 5 fills freq1", 5, 1, 10000.0, 0.0, "freq1"},
  };
  for (const Case& c : cases) {
    Data x = data(3);
    x.freq(c.mode, c.state) = c.freq;
    x.d(c.mode, c.state) = c.d;
    ScratchDir dir;
    dir.write("kvx.dus", "an earlier result\n");
    const auto [out, status] = test_support::printed_and_status([&] { write(x, dir); });
    EXPECT_EQ(status, 1) << c.what;
    EXPECT_NE(out.find(", row " + std::to_string(c.mode) + " of the mode table"), std::string::npos) << c.what << out;
    EXPECT_NE(out.find(std::string(": ") + c.field + " written as"), std::string::npos) << c.what << out;
    EXPECT_EQ(dir.read("kvx.dus"), "an earlier result\n") << c.what;
    EXPECT_FALSE(std::filesystem::exists(dir.file("kvx.mth"))) << c.what;
  }
}

// A number of the family that would not read back as itself (NaN,
// Infinity, asterisks) stops the run before any file, rows 1 to 6
// included, naming the quantity and what it comes from.
TEST(WriteKvx, ANumberThatIsNoNumberStopsBeforeAnyFile) {
  struct Case {
    const char* what;
    void (*damage)(Data&);
    const char* printed;
  };
  const Case cases[] = {
      {"a displacement that is NaN in row 8", [](Data& x) { x.d(8, 1) = std::nan(""); },
       "row 8 of the mode table: D1 (mode 8 of state 1) is NaN, which cannot be written as a number in its "
       "f12.5 field.\nIt comes from that mode's frequency 0.00000000E+00 cm-1 and displacement NaN (atomic units). "
       "The input was absurd.\nStop!\n"},
      {"an infinite frequency in row 2", [](Data& x) { x.freq(2, 2) = HUGE_VAL; },
       "row 2 of the mode table: freq2 (mode 2 of state 2) is Infinity"},
      {"a frequency of -10000 cm-1 in row 5, asterisks in f8.2", [](Data& x) { x.freq(5, 1) = -10000.0; },
       "row 5 of the mode table: freq1 (mode 5 of state 1) is -1.00000000E+04"},
      {"a matrix element of 1000", [](Data& x) { x.s(3, 4, 2) = 1000.0; },
       "S(e,g)(3, 4) of the Duschinsky matrices (kvx.mth, kvx.abs too) is 1.00000000E+03, which cannot be "
       "written as a number in its f9.5 field."},
  };
  for (const Case& c : cases) {
    Data x = data(3);
    c.damage(x);
    ScratchDir dir;
    dir.write("kvx.dus", "an earlier result\n");
    const auto [out, status] = test_support::printed_and_status([&] {
      kvx_cart::write_kvx(kvx_cart::dus_unit, dir.file("kvx.dus"), dir.file("kvx.mth"), dir.file("kvx.abs"), x.n, x.n3, x.symm1,
                          x.symm2, x.freq, x.s, x.d, x.order, "The input was absurd.");
    });
    EXPECT_EQ(status, 1) << c.what;
    EXPECT_EQ(out.find("Error! " + dir.file("kvx.dus") + ": " + c.printed), 0u) << c.what << "\n" << out;
    EXPECT_EQ(dir.read("kvx.dus"), "an earlier result\n") << c.what;
    EXPECT_FALSE(std::filesystem::exists(dir.file("kvx.mth"))) << c.what;
    EXPECT_FALSE(std::filesystem::exists(dir.file("kvx.abs"))) << c.what;
  }
}

TEST(PrintLine, RepeatsItsTextNTimesAndZeroGivesAnEmptyLine) {
  ScratchDir dir;
  const int unit = rt::get_free_fid();
  rt::open_write(unit, dir.file("rules"), rt::WriteMode::replace);
  kvx_cart::print_line(unit, 3, "=");
  kvx_cart::print_line(unit, 0, "-");
  kvx_cart::print_line(unit, 2, "ab ");
  rt::close(unit);
  EXPECT_EQ(dir.read("rules"), "===\n\nab ab \n");
}

}  // namespace

// The recursion over product states for internal conversion, which no step
// of a run calls, against a brute-force enumeration of the same states.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "corvane/francon.hpp"
#include "corvane/ic_recursion.hpp"
#include "corvane_fixtures.hpp"
#include "rt/units.hpp"

namespace {

// Checks the product states that get_ic writes near an energy gap. The recursion helper fills the
// 1-based arrays and the factorial table, lets get_ic write to a scratch file and parses the text
// back into rows; brute_force builds the same rows directly from the frequencies and factors.
// expect_same then compares the two lists row by row, so the order of the states counts as well as
// their values. The last test pins the exact text of one line instead.
struct Written {
  double gap, energy, weight;
  std::vector<int> levels;
};

std::vector<Written> parse(const std::string& text, int nmd) {
  std::vector<Written> rows;
  for (const std::string& line : corvane_test::lines_of(text)) {
    std::istringstream in(line);
    Written w;
    in >> w.gap >> w.energy >> w.weight;
    for (int i = 0; i < nmd; ++i) {
      // A level missing from the line leaves the -1 in place, which equals no enumerated level, so
      // a short row fails the comparison.
      int n = -1;
      in >> n;
      w.levels.push_back(n);
    }
    rows.push_back(w);
  }
  return rows;
}

// Every product of levels lo..hi, the last mode fastest, with its energy
// (eV) and weight; those within 50 cm-1 of the gap whose weight over the
// atomic unit of time exceeds 1000.
std::vector<Written> brute_force(const std::vector<double>& freq, const std::vector<double>& s, int hi, double gap) {
  const int nmd = static_cast<int>(freq.size());
  std::vector<Written> rows;
  std::vector<int> n(nmd, 0);
  for (;;) {
    double e = 0.0, f = 1.0;
    for (int i = 0; i < nmd; ++i) {
      e += n[i] * freq[i];
      // The factor of one mode is s^n / n!, with no exp(-s): s = 2 and n = 3 give 8 / 6 = 1.333.
      f *= std::pow(s[i], n[i]) / std::tgamma(n[i] + 1.0);
    }
    if (std::fabs(e - gap) * 8065.54 < 50.0 && f / 2.4188843265e-17 > 1000.0)
      rows.push_back({gap * 8065.54, e * 8065.54, f / 2.4188843265e-17, n});
    // Counts like an odometer: a mode that passes hi returns to 0 and carries to the mode on its
    // left. With hi = 4, {0, 4} becomes {1, 0}; a carry out of mode 0 ends the enumeration.
    int i = nmd - 1;
    while (i >= 0 && ++n[i] > hi) n[i--] = 0;
    if (i < 0) return rows;
  }
}

std::vector<Written> recursion(const std::vector<double>& freq, const std::vector<double>& s, int maxvib, double gap) {
  test_support::ScratchDir dir;
  const int nmd = static_cast<int>(freq.size());
  rt::Array<double, 1> factorial("factorial", rt::Bounds{0, maxvib}), s1("s", nmd), freq1("freq", nmd);
  corvane::get_factorial(maxvib, factorial);
  rt::Array<int, 1> nmin1("nmin", nmd), nmax1("nmax", nmd);
  for (int i = 1; i <= nmd; ++i) {
    s1(i) = s[i - 1];
    freq1(i) = freq[i - 1];
    nmax1(i) = 1;  // passed in, but every mode runs to level 15 or maxvib
  }
  const int unit = rt::get_free_fid();
  rt::open_write(unit, dir.file("ic.out"), rt::WriteMode::replace);
  corvane::get_ic(unit, nmd, maxvib, factorial, nmin1, nmax1, s1, freq1, gap);
  // Closed before the file is read back, so that the rows are complete on disk.
  rt::close(unit);
  return parse(dir.read("ic.out"), nmd);
}

void expect_same(const std::vector<Written>& got, const std::vector<Written>& want) {
  // A fatal check, since the loop below indexes want by the size of got.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].levels, want[k].levels) << k;
    // Energies are printed with two decimals, so rounding alone can shift them by 0.005; four
    // printed digits of the weight likewise allow a relative 5e-4.
    EXPECT_NEAR(got[k].energy, want[k].energy, 0.006) << k;
    EXPECT_NEAR(got[k].gap, want[k].gap, 0.006) << k;
    EXPECT_NEAR(got[k].weight, want[k].weight, 1e-3 * want[k].weight) << k;
  }
}

TEST(CorvaneIcRecursion, TheStatesNearTheGapMatchABruteForceEnumeration) {
  const std::vector<double> freq = {0.10, 0.15, 0.20}, s = {1.0, 0.5, 2.0};
  const auto got = recursion(freq, s, 20, 0.6);
  // The window of 50 cm-1 is 0.0062 eV and the sums are multiples of 0.05 eV, so only exact hits
  // count: 2a + 3b + 4c = 12 has seven solutions. The check also keeps two empty lists from
  // passing as equal.
  EXPECT_GT(got.size(), 5u);
  expect_same(got, brute_force(freq, s, 15, 0.6));
}

TEST(CorvaneIcRecursion, FewerLevelsThanFifteenStopAtTheTopOfTheTables) {
  const std::vector<double> freq = {0.11, 0.13}, s = {1.5, 0.7};
  // One state qualifies here, levels {1, 3}: 0.11 + 3 * 0.13 = 0.5 eV.
  expect_same(recursion(freq, s, 4, 0.5), brute_force(freq, s, 4, 0.5));
  expect_same(recursion({0.2}, {1.0}, 9, 1.0), brute_force({0.2}, {1.0}, 9, 1.0));
}

TEST(CorvaneIcRecursion, TheLineLayout) {
  test_support::ScratchDir dir;
  rt::Array<double, 1> factorial("factorial", rt::Bounds{0, 3}), s1("s", 1), freq1("freq", 1);
  corvane::get_factorial(3, factorial);
  rt::Array<int, 1> nmin1("nmin", 1), nmax1("nmax", 1);
  s1(1) = 1.0;
  freq1(1) = 0.25;
  nmin1(1) = 2;
  const int unit = rt::get_free_fid();
  rt::open_write(unit, dir.file("ic.out"), rt::WriteMode::replace);
  corvane::get_ic(unit, 1, 3, factorial, nmin1, nmax1, s1, freq1, 0.5);
  rt::close(unit);
  // Level 2: 0.5 eV = 4032.77 cm-1 and the weight 1/2 over 2.4188843265e-17
  // s = 0.2067E+17.
  EXPECT_EQ(dir.read("ic.out"), "      4032.77      4032.77   0.2067E+17    2\n");
}

}  // namespace

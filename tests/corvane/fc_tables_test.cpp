// The Franck-Condon tables and the level selection, and their report in the
// log. The fixtures use modes whose two states share a frequency, so that the
// factors are the Poisson weights exp(-S) S^v / v! of the Huang-Rhys factor
// S = w d^2 / 2, computed here from that formula.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "corvane/fc_tables.hpp"
#include "corvane/francon.hpp"
#include "corvane/input.hpp"
#include "corvane/modes.hpp"
#include "corvane_fixtures.hpp"
#include "rt/units.hpp"
#include "termination.hpp"

namespace fc_tables_test {
namespace {

constexpr double cm = 219474.6307;

// A mode of the fixtures: one frequency (cm-1) for both states, and the
// Huang-Rhys factor of each state's displacement.
struct Mode {
  double w;
  double S1;
  double S2;
};

double poisson(double S, int v) { return std::exp(-S) * std::pow(S, v) / std::tgamma(v + 1.0); }

struct Tables {
  corvane::Run run;
  explicit Tables(const std::vector<Mode>& modes, int maxvib, double e00_cm) {
    int iunit = 0;
    corvane::init(run.keys, run.vib, run.fc, iunit);
    run.keys.maxvib = maxvib;
    run.cal.cal_nmode = static_cast<int>(modes.size());
    run.factorial.allocate(rt::Bounds{0, maxvib});
    corvane::get_factorial(maxvib, run.factorial);
    corvane::allocate_before_cal_dush(run);
    for (int i = 1; i <= run.cal.cal_nmode; ++i) {
      const Mode& m = modes[static_cast<std::size_t>(i - 1)];
      const double w = m.w / cm;
      run.cal.cal_freq(i, 1) = w;
      run.cal.cal_freq(i, 2) = w;
      run.cal.cal_d(i, 1) = std::sqrt(2 * m.S1 / w);
      run.cal.cal_d(i, 2) = std::sqrt(2 * m.S2 / w);
    }
    run.vib.e00 = e00_cm / cm;
  }
  void build() { corvane::get_fc(run.keys, run.cal, run.factorial, run.vib, run.fc); }
  std::vector<int> kept(int i, int k) const {
    std::vector<int> v;
    for (int j = 0; j < run.fc.nj(i, k); ++j) v.push_back(run.fc.vj(j, i, k));
    return v;
  }
};

// Mode 1: S = 0.5 at 1000 cm-1 (strongest level 0); mode 2: S = 1.2 at
// 500 cm-1 (strongest level 1); mode 3: no displacement at 1500 cm-1.
const std::vector<Mode> three_modes = {{1000, 0.5, 0.5}, {500, 1.2, 1.2}, {1500, 0, 0}};

TEST(CorvaneFcTables, LevelsAreKeptByScaledFactorAndEnergyAndPackedToTheFront) {
  Tables t(three_modes, 4, 2200);
  t.run.keys.fc_eps_emi = 0.1;
  t.build();
  const corvane::FcData& fc = t.run.fc;

  // Emission: scaled factors of mode 1 are 0.5^v / v! (1, 0.5, 0.125,
  // 0.021, 0.0026), of mode 2 1.2^(v-1) / v! (0.83, 1, 0.6, 0.24, 0.072);
  // energies below e00 = 2200 cm-1.
  EXPECT_EQ(t.kept(1, 1), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(t.kept(2, 1), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(t.kept(3, 1), (std::vector<int>{0}));
  EXPECT_EQ(fc.npoints(1), 12);
  EXPECT_EQ(fc.jpoints(0, 1), 1);
  EXPECT_EQ(fc.jpoints(1, 1), 3);
  EXPECT_EQ(fc.jpoints(2, 1), 12);
  EXPECT_EQ(fc.jpoints(3, 1), 12);
  for (int j = 0; j < 3; ++j) {
    EXPECT_NEAR(fc.cal_fc2(j, 1, 1), poisson(0.5, j), 1e-15);
    EXPECT_NEAR(fc.cal_fc2r(j, 1, 1), std::pow(0.5, j) / std::tgamma(j + 1.0), 1e-15);
    EXPECT_EQ(fc.cal_ene(j, 1, 1), j * (1000 / cm));
  }
  EXPECT_NEAR(fc.cal_fc2r(3, 2, 1), 0.24, 1e-15);
  EXPECT_EQ(fc.cal_fc2(0, 3, 1), 1.0);
  EXPECT_EQ(fc.vj(3, 1, 1), 0);  // positions after the kept ones stay 0
  EXPECT_NEAR(fc.fcs0(1), std::exp(-1.7), 1e-15);
  EXPECT_NEAR(fc.fcsmax(1), poisson(0.5, 0) * poisson(1.2, 1), 1e-15);

  // Absorption: every level with a non-zero factor, at the excited state's
  // frequency; the undisplaced mode's higher levels have factors of exactly 0.
  EXPECT_EQ(t.kept(1, 2), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(t.kept(3, 2), (std::vector<int>{0}));
  EXPECT_EQ(fc.npoints(2), 25);
  EXPECT_EQ(fc.cal_ene(4, 2, 2), 4 * (500 / cm));

  // Internal conversion takes the emission overlaps below e00 - freqp.
  EXPECT_EQ(t.kept(1, 3), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(t.kept(2, 3), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(fc.npoints(3), 15);
  EXPECT_EQ(t.run.vib.e00_ic, t.run.vib.e00);
  for (int v = 0; v <= 4; ++v) EXPECT_EQ(fc.fc(v, 2, 3), fc.fc(v, 2, 1));
}

TEST(CorvaneFcTables, TheSwitchesAndLimitsOfEachType) {
  struct Case {
    const char* what;
    void (*set)(Tables&);
    std::int64_t npoints[3];
  } cases[] = {
      {"defaults", [](Tables&) {}, {15, 25, 15}},
      {"no internal conversion", [](Tables& t) { t.run.keys.if_cal_ic = false; }, {15, 25, 1}},
      {"a threshold of 1 keeps nothing", [](Tables& t) { t.run.keys.fc_eps_abs = 1.0; }, {15, 0, 15}},
      {"e00 at 0 keeps no emission level", [](Tables& t) { t.run.vib.e00 = 0.0; }, {0, 25, 0}},
      {"below 0 either", [](Tables& t) { t.run.vib.e00 = -1e-3; }, {0, 25, 0}},
      {"intersystem crossing keeps every emission level", [](Tables& t) {
         t.run.keys.if_cal_isc = true;
         t.run.vib.e00 = -1e-3;
       }, {25, 25, 0}},
      {"the promoting mode's frequency lowers the internal-conversion limit", [](Tables& t) {
         t.run.cal.freqp = 1200 / cm;
       }, {15, 25, 2}},
  };
  for (const Case& c : cases) {
    Tables t(three_modes, 4, 2200);
    c.set(t);
    t.build();
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(t.run.fc.npoints(k), c.npoints[k - 1]) << c.what << ", type " << k;
  }
  Tables off(three_modes, 4, 2200);
  off.run.keys.if_cal_ic = false;
  off.build();
  EXPECT_EQ(off.run.fc.fcs0(3), 1.0);
  EXPECT_EQ(off.run.fc.nj(2, 3), 0);
  EXPECT_EQ(off.run.fc.jpoints(0, 3), 1);
}

TEST(CorvaneFcTables, OneLevelNoModeAndATinyDisplacement) {
  Tables one(three_modes, 0, 2200);
  one.build();
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(one.run.fc.npoints(k), 1);
  EXPECT_NEAR(one.run.fc.fcs0(1), std::exp(-1.7), 1e-15);

  Tables none({}, 3, 2200);
  none.build();
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(none.run.fc.npoints(k), 1);

  // Equal frequencies, a displacement of exactly 0 keeps level 0 only; a
  // tiny one gives the higher levels tiny factors, which a threshold of 0
  // keeps.
  Tables tiny({{1000, 1e-16, 1e-16}}, 3, 2200);
  tiny.build();
  EXPECT_EQ(tiny.kept(1, 2), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_GT(tiny.run.fc.cal_fc2(3, 1, 2), 0.0);
  EXPECT_LT(tiny.run.fc.cal_fc2(3, 1, 2), 1e-40);
}

// 32 modes of Huang-Rhys factor 0.8 at 1000 cm-1 with maxvib 3: a type
// that keeps all four levels of every mode has 4^32 = 2^64 product states.
// Emission and absorption enumerate theirs, so such a count ends the run
// naming the type; internal conversion only builds its tables, which it
// keeps whole, its count held at the largest 64-bit integer.
TEST(CorvaneFcTables, ACountBeyondSixtyFourBitsEndsTheRunOnlyForATypeThatIsEnumerated) {
  constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
  struct Case {
    const char* what;
    double e00_cm;
    double fc_eps_emi, fc_eps_abs;
    const char* says;  // the message, empty for a run that goes on
    std::int64_t npoints[3];
  } cases[] = {
      // e00 below level 1: emission and internal conversion keep level 0.
      {"absorption keeps every level", 900, 0.0, 0.0,
       "the number of product states of absorption exceeds 9223372036854775807 with the kept levels of modes 1 to 32 "
       "of 32\n  Lower maxvib (now 3) or raise fc_eps_abs.",
       {}},
      {"emission keeps every level", 5000, 0.0, 0.5,
       "the number of product states of emission exceeds 9223372036854775807 with the kept levels of modes 1 to 32 "
       "of 32\n  Lower maxvib (now 3) or raise fc_eps_emi.",
       {}},
      // Scaled factors 1, 0.8, 0.32, 0.085: a threshold of 0.5 keeps two.
      {"internal conversion alone keeps every level", 5000, 0.5, 0.5, "",
       {std::int64_t{1} << 32, std::int64_t{1} << 32, largest}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tables t(std::vector<Mode>(32, Mode{1000, 0.8, 0.8}), 3, c.e00_cm);
    t.run.keys.fc_eps_emi = c.fc_eps_emi;
    t.run.keys.fc_eps_abs = c.fc_eps_abs;
    const auto [out, status] = test_support::printed_and_status([&] { t.build(); });
    if (*c.says != '\0') {
      EXPECT_EQ(status, 1);
      EXPECT_NE(out.find(c.says), std::string::npos) << out;
      continue;
    }
    ASSERT_EQ(status, -1) << out;
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(t.run.fc.npoints(k), c.npoints[k - 1]) << "type " << k;
    // The place values of internal conversion up to the last that fits, its
    // tables whole: every mode keeps levels 0 to 3 at their factors.
    EXPECT_EQ(t.run.fc.jpoints(31, 3), std::int64_t{1} << 62);
    EXPECT_EQ(t.run.fc.jpoints(32, 3), largest);
    for (int i = 1; i <= 32; ++i) {
      ASSERT_EQ(t.kept(i, 3), (std::vector<int>{0, 1, 2, 3})) << "mode " << i;
      for (int v = 0; v <= 3; ++v) EXPECT_NEAR(t.run.fc.cal_fc2(v, i, 3), poisson(0.8, v), 1e-15);
    }
  }

  Tables fits(std::vector<Mode>(31, Mode{1000, 0.8, 0.8}), 3, 900);
  fits.build();
  EXPECT_EQ(fits.run.fc.npoints(2), std::int64_t{1} << 62);
}

TEST(CorvaneFcTables, AnOverlapBeyondDoublePrecisionEndsTheRunNamingTheLevelAndTheMode) {
  // A Huang-Rhys factor of 10^5: S^v overflows from v = 62 on, while
  // exp(-S/2) is 0, so the overlap of level 62 is Infinity times 0.
  Tables t({{1000, 1, 1}, {1000, 1e5, 1e5}}, 170, 1e6);
  t.run.cal.sorder(1) = 7;
  t.run.cal.sorder(2) = 9;
  const auto [out, status] = test_support::printed_and_status([&] { t.build(); });
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("  ERROR : the emission Franck-Condon overlap of level 62 of selected mode 2 (mode 9 of the "
                     "result file) is NaN, not a finite number.\n  Lower maxvib (now 170), or leave the mode out "
                     "with seps and freqeps.\n"),
            std::string::npos)
      << out;
}

// The report, from tables set by hand: two modes, the second keeping no
// emission level.
TEST(CorvaneFcTables, TheReport) {
  test_support::ScratchDir dir;
  corvane::InputFile keys;
  keys.ilog = 20;
  keys.nchar = 30;
  keys.fc_eps_abs = 0.01;
  keys.fc_eps_emi = 0.5;
  corvane::CalVibData cal;
  cal.cal_nmode = 2;
  corvane::FcData fc;
  fc.nj.allocate(2, 3);
  fc.vj.allocate(rt::Bounds{0, 2}, 2, 3);
  fc.cal_fc2.allocate(rt::Bounds{0, 2}, 2, 3);
  fc.cal_fc2r.allocate(rt::Bounds{0, 2}, 2, 3);
  fc.cal_ene.allocate(rt::Bounds{0, 2}, 2, 3);
  fc.jpoints.allocate(rt::Bounds{0, 2}, 3);
  // Absorption: mode 1 levels 0, 1, 2; mode 2 level 1.
  fc.nj(1, 2) = 3;
  fc.nj(2, 2) = 1;
  fc.jpoints(1, 2) = 3;
  fc.jpoints(2, 2) = 3;
  fc.npoints(2) = 3;
  const double fc2[3] = {0.5, 0.25, 0.125};
  for (int j = 0; j < 3; ++j) {
    fc.vj(j, 1, 2) = j;
    fc.cal_fc2(j, 1, 2) = fc2[j];
    fc.cal_fc2r(j, 1, 2) = fc2[j] / 0.5;
    fc.cal_ene(j, 1, 2) = j * 1000 / cm;
  }
  fc.vj(0, 2, 2) = 1;
  fc.cal_fc2(0, 2, 2) = 0.75;
  fc.cal_fc2r(0, 2, 2) = 1.0;
  fc.cal_ene(0, 2, 2) = 2500 / cm;
  fc.fcs0(2) = 0.375;
  fc.fcsmax(2) = 0.375;
  // Emission: mode 1 level 0 only; mode 2 none.
  fc.nj(1, 1) = 1;
  fc.nj(2, 1) = 0;
  fc.jpoints(1, 1) = 1;
  fc.jpoints(2, 1) = 0;
  fc.npoints(1) = 0;
  fc.cal_fc2(0, 1, 1) = 0.6;
  fc.cal_fc2r(0, 1, 1) = 1.0;
  fc.fcs0(1) = 0.6;
  fc.fcsmax(1) = 0.12345678;

  rt::open_write(keys.ilog, dir.file("log"), rt::WriteMode::replace);
  corvane::output_fc(keys, cal, fc);
  rt::close(keys.ilog);

  const std::string eq(30, '='), dash(30, '-');
  const std::string vj_head = "  mode  nj         points |" + std::string(58, ' ') + "vj";
  const std::string fc_head = "  mode  nj         points |" + std::string(22, ' ') + "Franck-Condon-factors ( |FC(i,j)|^2 ) ";
  const std::string pc_head = "  mode  nj         points |" + std::string(7, ' ') + "Franck-Condon-percent ( |FC(i,j)|^2 / |FC(imax,j)|^2)";
  const std::string en_head = "  mode  nj         points |" + std::string(37, ' ') + "Transition-energy(cm-1)";
  const std::string expected =
      eq + "\n  Data for absorption\n" + eq + "\n"
      "  FC_eps_abs =        0.010000\n" + eq + "\n" +
      vj_head + "\n" + dash + "\n"
      "     1   3              3 |        0        1        2\n"
      "     2   1              3 |        1\n" +
      eq + "\n" + fc_head + "\n" + dash + "\n"
      "     1   3              3 |  0.50000  0.25000  0.12500\n"
      "     2   1              3 |  0.75000\n" +
      dash + "\n"
      "                          |  FCs0 =  0.37500                    FCsmax =   0.37500\n" +
      eq + "\n" + pc_head + "\n" + dash + "\n"
      "     1   3              3 |  1.00000  0.50000  0.25000\n"
      "     2   1              3 |  1.00000\n" +
      eq + "\n" + en_head + "\n" + dash + "\n"
      "     1   3              3 |     0.00  1000.00  2000.00\n"
      "     2   1              3 |  2500.00\n" +
      dash + "\n"
      "    Total:              3 |\n" +
      eq + "\n  Data for emission\n" + eq + "\n"
      "  FC_eps_emi =        0.500000\n" + eq + "\n" +
      vj_head + "\n" + dash + "\n"
      "     1   1              1 |        0\n" +
      eq + "\n" + fc_head + "\n" + dash + "\n"
      "     1   1              1 |  0.60000\n" +
      dash + "\n"
      "                          |  FCs0 =  0.60000                    FCsmax =   0.12346\n" +
      eq + "\n" + pc_head + "\n" + dash + "\n"
      "     1   1              1 |  1.00000\n" +
      eq + "\n" + en_head + "\n" + dash + "\n"
      "     1   1              1 |     0.00\n" +
      dash + "\n"
      "    Total:              0 |\n";
  EXPECT_EQ(dir.read("log"), expected);
}

// The report of a large run: n modes, each keeping its level 0 for both
// types, the last mode's place value and the count of both types set to
// count. The mode number keeps its I4 column up to 9999 and the count its
// I15 column up to 14 digits; beyond, each takes one column more than its
// digits, and the total and product lines keep their bars under the rows'.
TEST(CorvaneFcTables, TheReportOfLargeCountsAndManyModesKeepsEveryNumberAWordOfItsOwn) {
  struct Case {
    const char* what;
    int n;
    std::int64_t count;
    std::string last_row;  // the last mode's row of the vj table
    std::string total;
    std::string product_bar;  // the product line up to its bar
  } cases[] = {
      {"14 digits fit I15", 2, 99999999999999LL, "     2   1 99999999999999 |        0",
       "    Total: 99999999999999 |", std::string(26, ' ') + "|"},
      {"15 digits would fill I15", 2, 118747255799808LL, "     2   1 118747255799808 |        0",
       "    Total: 118747255799808 |", std::string(27, ' ') + "|"},
      {"16 digits would be asterisks", 2, 2849934139195392LL, "     2   1 2849934139195392 |        0",
       "    Total: 2849934139195392 |", std::string(28, ' ') + "|"},
      {"the largest 64-bit count", 2, std::numeric_limits<std::int64_t>::max(),
       "     2   1 9223372036854775807 |        0", "    Total: 9223372036854775807 |", std::string(31, ' ') + "|"},
      {"mode 9999 fits I4", 9999, 5, "  9999   1              5 |        0", "    Total:              5 |",
       std::string(26, ' ') + "|"},
      {"mode 10000 would be asterisks", 10000, 5, "  10000   1              5 |        0",
       "     Total:              5 |", std::string(27, ' ') + "|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::ScratchDir dir;
    corvane::InputFile keys;
    keys.ilog = 20;
    keys.nchar = 30;
    corvane::CalVibData cal;
    cal.cal_nmode = c.n;
    corvane::FcData fc;
    fc.nj.allocate(c.n, 3);
    fc.vj.allocate(rt::Bounds{0, 0}, c.n, 3);
    fc.cal_fc2.allocate(rt::Bounds{0, 0}, c.n, 3);
    fc.cal_fc2r.allocate(rt::Bounds{0, 0}, c.n, 3);
    fc.cal_ene.allocate(rt::Bounds{0, 0}, c.n, 3);
    fc.jpoints.allocate(rt::Bounds{0, c.n}, 3);
    for (int k = 1; k <= 2; ++k) {
      for (int i = 1; i <= c.n; ++i) {
        fc.nj(i, k) = 1;
        fc.jpoints(i, k) = i < c.n ? 1 : c.count;
        fc.cal_fc2(0, i, k) = fc.cal_fc2r(0, i, k) = 1.0;
      }
      fc.npoints(k) = c.count;
      fc.fcs0(k) = fc.fcsmax(k) = 1.0;
    }
    rt::open_write(keys.ilog, dir.file("log"), rt::WriteMode::replace);
    corvane::output_fc(keys, cal, fc);
    rt::close(keys.ilog);
    std::vector<std::string> lines;
    {
      std::istringstream in(dir.read("log"));
      for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    EXPECT_EQ(std::count(lines.begin(), lines.end(), c.last_row), 2) << "in both sections";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), c.total), 2) << "in both sections";
    for (const std::string& line : lines) {
      EXPECT_EQ(line.find('*'), std::string::npos) << line;
      if (line.find("FCs0") != std::string::npos) {
        EXPECT_EQ(line.substr(0, c.product_bar.size()), c.product_bar);
      }
      if (line.find("points") != std::string::npos) {
        EXPECT_EQ(line.find('|'), c.last_row.find('|')) << "the header's bar over the rows': " << line;
      }
    }
  }
}

// The share of a mode's weight in levels 0..n, for equal frequencies: the
// Poisson sum exp(-S) sum S^k / k!, and the least n whose share reaches p.
double poisson_share(double S, int n) {
  double share = 0;
  for (int k = 0; k <= n; ++k) share += poisson(S, k);
  return share;
}
int least_levels(double S, double p) {
  int n = 0;
  while (poisson_share(S, n) < p) ++n;
  return n;
}

// The modes whose levels 0 to maxvib hold less than three quarters of their
// emission or absorption weight, with both shares and the maxvib that keeps
// 99 % of both: the Poisson sums for equal frequencies (a torsion of
// Huang-Rhys factor 12.7 keeps 0.46 % in levels 0 to 4), and for 596 and
// 461 cm-1 the overlaps of the two oscillators' Hermite functions summed by
// quadrature outside this code (0.626057653100 and 0.816908433260 at maxvib 4,
// 99 % of both from maxvib 10). A displacement's sign changes nothing.
TEST(CorvaneFcTables, AModeWhoseLevelsHoldLittleOfItsWeightIsShortAndNamesTheMaxvibThatKeepsIt) {
  const double S_large = 12.7;
  const std::vector<Mode> modes = {
      {500, S_large, S_large},  // 1: a torsion cut at level 4
      {1000, 0.5, 0.5},         // 2: kept whole
      {1500, 5.0, 0.1},         // 3: emission short, absorption kept
      {596, 4.0, 4.0},          // 4: its state 2 frequency set to 461 below
      {500, S_large, S_large},  // 5: mode 1 displaced the other way
      {700, 3.2, 3.2},          // 6: 0.781 of its weight: above three quarters
      {700, 3.4, 3.4},          // 7: 0.744: below
  };
  Tables t(modes, 4, 30000);
  t.run.cal.cal_freq(4, 2) = 461 / cm;
  t.run.cal.cal_d(5, 1) = -t.run.cal.cal_d(5, 1);
  t.run.cal.cal_d(5, 2) = -t.run.cal.cal_d(5, 2);
  t.build();
  const std::vector<corvane::ShortMode> short_modes =
      corvane::modes_short_of_weight(t.run.keys, t.run.cal, t.run.fc);
  struct Expected {
    int mode;
    double emission, absorption;
    int enough;
  };
  const Expected expected[] = {
      {1, poisson_share(S_large, 4), poisson_share(S_large, 4), least_levels(S_large, 0.99)},
      {3, poisson_share(5.0, 4), poisson_share(0.1, 4), least_levels(5.0, 0.99)},
      {4, 0.626057653100, 0.816908433260, 10},
      {5, poisson_share(S_large, 4), poisson_share(S_large, 4), least_levels(S_large, 0.99)},
      {7, poisson_share(3.4, 4), poisson_share(3.4, 4), least_levels(3.4, 0.99)},
  };
  ASSERT_EQ(short_modes.size(), std::size(expected));
  for (std::size_t j = 0; j < short_modes.size(); ++j) {
    SCOPED_TRACE("selected mode " + std::to_string(expected[j].mode));
    EXPECT_EQ(short_modes[j].mode, expected[j].mode);
    EXPECT_NEAR(short_modes[j].kept[0], expected[j].emission, 1e-10);
    EXPECT_NEAR(short_modes[j].kept[1], expected[j].absorption, 1e-10);
    EXPECT_EQ(short_modes[j].enough_maxvib, expected[j].enough);
  }
  EXPECT_NEAR(short_modes[0].kept[0], 0.0046367289, 1e-10);
  EXPECT_EQ(short_modes[0].enough_maxvib, 22);

  // With maxvib 22 the torsion keeps 99 %: no mode of factor 12.7 is short.
  Tables whole({{500, S_large, S_large}}, 22, 30000);
  whole.build();
  EXPECT_TRUE(corvane::modes_short_of_weight(whole.run.keys, whole.run.cal, whole.run.fc).empty());
}

}  // namespace
}  // namespace fc_tables_test

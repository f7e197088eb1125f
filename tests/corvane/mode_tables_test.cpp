// The mode tables of the log, against text written by hand from the record
// layouts (energies in cm-1 and eV from hartree).
#include <gtest/gtest.h>

#include <string>

#include "corvane/mode_tables.hpp"
#include "corvane_fixtures.hpp"
#include "rt/units.hpp"

namespace mode_tables_test {
namespace {

// Hartree to cm-1. Inputs are divided by it so that the tables, which convert back, print round
// numbers; the expected texts hold only while the program's own factors agree with these two to
// the printed digits.
constexpr double cm = 219474.6307;
constexpr double ev = 27.21139617;

// Two modes with values that print cleanly.
struct Tables {
  test_support::ScratchDir dir;
  corvane::InputFile keys;
  corvane::VibData vib;
  corvane::CalVibData cal;
  Tables() {
    keys.ilog = 20;
    // Sets the width of the = and - rules, matched by eq40 and dash40 below. The two 30-dash rules
    // under the heading of the first table do not follow it.
    keys.nchar = 40;
    keys.seps = 0.01;
    keys.freqeps = 0.5;
    keys.ead = 1.5 / ev;
    vib.nmode = 2;
    // First index the mode, second the state: 1 is the ground state, 2 the excited one.
    for (auto* a : {&vib.freq, &vib.d, &vib.s, &vib.lam}) a->allocate(2, 2);
    for (auto* a : {&vib.avd, &vib.frho, &vib.feps}) a->allocate(2);
    vib.idx_g.allocate(2);
    vib.idx_e.allocate(2);
    // Per row: freq, D, S and lambda of state 1, the same of state 2, then the mean D, Frho and
    // FEPS. The derived values must agree with the others by hand, since nothing here computes
    // them: for mode 1, lambda = 0.0567 * 1000 = 56.7, mean D = (0.5 - 0.25) / 2 = 0.125, Frho =
    // 1000 / 1200 and FEPS = (1200 - 1000) / (1200 + 1000) = 0.2 / 2.2.
    const double rows[2][11] = {{1000, 0.5, 0.0567, 56.7, 1200, -0.25, 0.0123, 14.76, 0.125, 1000.0 / 1200, 0.2 / 2.2},
                                {3000, 0, 0, 0, 2900, 0, 0, 0, 0, 2900.0 / 3000, 0.1 / 5.9}};
    for (int i = 1; i <= 2; ++i) {
      const double* r = rows[i - 1];
      // Gives 7, 8 for g and 8, 7 for e, so that exchanged columns would show.
      vib.idx_g(i) = 6 + i;
      vib.idx_e(i) = 9 - i;
      vib.freq(i, 1) = r[0] / cm;
      vib.d(i, 1) = r[1];
      vib.s(i, 1) = r[2];
      vib.lam(i, 1) = r[3] / cm;
      vib.freq(i, 2) = r[4] / cm;
      vib.d(i, 2) = r[5];
      vib.s(i, 2) = r[6];
      vib.lam(i, 2) = r[7] / cm;
      vib.avd(i) = r[8];
      vib.frho(i) = r[9];
      vib.feps(i) = r[10];
    }
    // The totals equal mode 1's values because mode 2 is not displaced.
    vib.st(1) = 0.0567;
    vib.lamt(1) = 56.7 / cm;
    vib.st(2) = 0.0123;
    vib.lamt(2) = 14.76 / cm;
    // Half the sums of the frequencies: (1000 + 3000) / 2 and (1200 + 2900) / 2. Their difference
    // of 50 is zeroeg, and e00 adds it to ead.
    vib.zeroe(1) = 2000 / cm;
    vib.zeroe(2) = 2050 / cm;
    vib.zeroeg = 50 / cm;
    vib.e00 = 1.5 / ev + 50 / cm;
    rt::open_write(keys.ilog, dir.file("log"), rt::WriteMode::replace);
  }
  // Closes the unit first, so that lines still buffered reach the file. Call it after the last
  // output to the log.
  std::string log() {
    rt::close(keys.ilog);
    return dir.read("log");
  }
};

const std::string eq40(40, '=');
const std::string dash40(40, '-');

// Compares the whole log, so that an extra, missing or shifted character fails. The totals carry S
// to five decimals where the rows have four.
TEST(CorvaneModeTables, TheTableOfAllModes) {
  Tables t;
  corvane::output_dush(t.keys, t.vib);
  const std::string expected =
      eq40 + "\n"
      "  Vibration parameters\n" + std::string(30, '-') + "\n"
      "  Units\n" + std::string(30, '-') + "\n"
      "  Frequency: cm-1\n"
      "  D        : a.u.\n"
      "  delta    : 1\n"
      "  S(HRF)   : 1\n"
      "  lamb     : cm-1\n" + eq40 + "\n"
      "  orig. ord.    g    e    freq0         D0       S0    ReoE0     freq1         D1       S1    ReoE1       AverD       Frho       FEPS\n" +
      dash40 + "\n"
      "           1    7    8  1000.00     0.5000   0.0567    56.70   1200.00    -0.2500   0.0123    14.76      0.1250     0.8333     0.0909\n"
      "           2    8    7  3000.00     0.0000   0.0000     0.00   2900.00     0.0000   0.0000     0.00      0.0000     0.9667     0.0169\n" +
      dash40 + "\n"
      "      Total:                               0.05670    56.70                      0.01230    14.76\n";
  EXPECT_EQ(t.log(), expected);
}

// The selection is filled in by hand as mode 1 alone, so the printing is tested apart from the
// code that selects and copies modes.
TEST(CorvaneModeTables, TheEnergiesThresholdsAndSelectedModes) {
  Tables t;
  t.cal.cal_nmode = 1;
  for (auto* a : {&t.cal.cal_freq, &t.cal.cal_d, &t.cal.cal_s, &t.cal.cal_lam}) a->allocate(1, 2);
  for (auto* a : {&t.cal.cal_avd, &t.cal.cal_frho, &t.cal.cal_feps}) a->allocate(1);
  for (auto* a : {&t.cal.sorder, &t.cal.cal_idx_g, &t.cal.cal_idx_e}) a->allocate(1);
  // The original number of the selected mode, printed under orig.ord.; the column n counts the
  // selected modes.
  t.cal.sorder(1) = 1;
  t.cal.cal_idx_g(1) = 7;
  t.cal.cal_idx_e(1) = 8;
  for (int s = 1; s <= 2; ++s) {
    t.cal.cal_freq(1, s) = t.vib.freq(1, s);
    t.cal.cal_d(1, s) = t.vib.d(1, s);
    t.cal.cal_s(1, s) = t.vib.s(1, s);
    t.cal.cal_lam(1, s) = t.vib.lam(1, s);
  }
  t.cal.cal_avd(1) = 0.125;
  t.cal.cal_frho(1) = 1000.0 / 1200;
  t.cal.cal_feps(1) = 0.2 / 2.2;
  t.cal.cal_st(1) = 0.0567;
  t.cal.cal_lamt(1) = 56.7 / cm;
  t.cal.cal_st(2) = 0.0123;
  t.cal.cal_lamt(2) = 14.76 / cm;
  // Over the selected mode only, 1000 / 2 and 1200 / 2. They differ from the sums over both modes,
  // so the energy blocks before and after the table cannot be confused.
  t.cal.cal_zeroe(1) = 500 / cm;
  t.cal.cal_zeroe(2) = 600 / cm;
  t.cal.cal_zeroeg = 100 / cm;
  t.cal.cal_e00 = 1.5 / ev + 100 / cm;
  corvane::output_cal_dush(t.keys, t.vib, t.cal);
  // 1.5 eV = 12098.31 cm-1; 2050 cm-1 = 0.25417 eV, 2000 cm-1 = 0.24797 eV,
  // 50 cm-1 = 0.00620 eV, 12148.31 cm-1 = 1.50620 eV; 600, 500, 100 cm-1 =
  // 0.07439, 0.06199, 0.01240 eV; 12198.31 cm-1 = 1.51240 eV.
  const std::string expected =
      eq40 + "\n"
      "  Excited state zero point energy ZeroE is   2050.00 cm-1 =  0.25417 eV\n"
      "  Ground  state zero point energy ZeroG is   2000.00 cm-1 =  0.24797 eV\n"
      "  ZeroE - ZeroG                         is     50.00 cm-1 =  0.00620 eV\n"
      "\n"
      "  Adiabatic energy Ead                  is  12098.31 cm-1 =  1.50000 eV\n"
      "  Frequency(0-0)                        is  12148.31 cm-1 =  1.50620 eV\n" +
      eq40 + "\n"
      "  eps of S       is:       0.010000\n"
      "  FreqEPS        is:       0.500000\n"
      "  Original nmode is:       2\n"
      "  Selected nmode is:       1\n" +
      eq40 + "\n"
      "  AverD = ( D0 + D1 ) / 2\n"
      "\n"
      "  Frho  = freq0 / freq1, if freq0 <= freq1\n"
      "        = freq1 / freq0, if freq0 >  freq1\n"
      "\n"
      "  0 <  Frho <= 1, Frho -> 0: distorstion\n"
      "\n"
      "  FEPS  = ( 1 - Frho ) / ( 1 + Frho )\n"
      "\n"
      "  0 <= FEPS <  1, FEPS -> 1: distorstion\n"
      "\n"
      "  Calculated modes and Huang-Rhys factors are as following\n" +
      eq40 + "\n"
      "           n orig.ord.    g    e    freq0         D0       S0    ReoE0     freq1         D1       S1    ReoE1       AverD       Frho       FEPS\n" +
      dash40 + "\n"
      "           1         1    7    8  1000.00     0.5000   0.0567    56.70   1200.00    -0.2500   0.0123    14.76      0.1250     0.8333     0.0909\n" +
      dash40 + "\n"
      "      Total:                               0.05670    56.70                      0.01230    14.76\n" +
      eq40 + "\n"
      "  Excited state zero point energy ZeroE is    600.00 cm-1 =  0.07439 eV\n"
      "  Ground  state zero point energy ZeroG is    500.00 cm-1 =  0.06199 eV\n"
      "  ZeroE - ZeroG                         is    100.00 cm-1 =  0.01240 eV\n"
      "\n"
      "  Adiabatic energy Ead                  is  12098.31 cm-1 =  1.50000 eV\n"
      "  Frequency(0-0)                        is  12198.31 cm-1 =  1.51240 eV\n" +
      eq40 + "\n";
  EXPECT_EQ(t.log(), expected);
}

// The arrays of the selected modes stay unallocated here, so the table must be written without
// touching an element of them.
TEST(CorvaneModeTables, NoSelectedModeGivesAnEmptyTableAndZeroSums) {
  Tables t;
  t.keys.nchar = 80;
  // With no selected mode there is no zero-point term, which leaves the 0-0 energy at ead:
  // 12098.31 cm-1.
  t.cal.cal_e00 = t.keys.ead;
  corvane::output_cal_dush(t.keys, t.vib, t.cal);
  const auto lines = corvane_test::lines_of(t.log());
  const std::string dash80(80, '-');
  // Keeps the test from passing when the loop never meets the two adjacent rules that mark an
  // empty table.
  bool found = false;
  for (std::size_t i = 0; i + 2 < lines.size(); ++i)
    if (lines[i] == dash80 && lines[i + 1] == dash80) {
      found = true;
      EXPECT_EQ(lines[i + 2], "      Total:                               0.00000     0.00                      0.00000     0.00");
    }
  EXPECT_TRUE(found);
  EXPECT_EQ(lines.back(), std::string(80, '='));
  // Counted from the end: the closing rule, the 0-0 frequency, Ead, a blank line, then ZeroE -
  // ZeroG.
  EXPECT_EQ(lines[lines.size() - 2], "  Frequency(0-0)                        is  12098.31 cm-1 =  1.50000 eV");
  EXPECT_EQ(lines[lines.size() - 5], "  ZeroE - ZeroG                         is      0.00 cm-1 =  0.00000 eV");
}

// Every number of the table stands in its column with a blank before it: a
// frequency or a reorganization energy of 1e6 cm-1, which F9.2 would write
// as asterisks, and a Huang-Rhys factor that fills F9.4 after a
// displacement, take the narrower form (gfortran's F9.0 and F9.3, see
// tests/lib/rt/fortran/narrower_forms.f90).
TEST(CorvaneModeTables, AValueTooWideForItsColumnTakesTheNarrowerFormThatReadsBack) {
  // Only the printed form matters, so the values need not fit each other and the totals keep their
  // old numbers. 1000000.00 takes ten characters in a column of nine, while 1000000. takes eight
  // and leaves the blank.
  Tables t;
  t.vib.freq(2, 1) = 1.0e6 / cm;
  t.vib.d(2, 1) = -691.1450;
  t.vib.s(2, 1) = 2654.4089;
  t.vib.lam(2, 1) = 1.0e6 / cm;
  corvane::output_dush(t.keys, t.vib);
  EXPECT_NE(t.log().find("           2    8    7 1000000.  -691.1450 2654.409 1000000.   2900.00"), std::string::npos)
      << t.log();
}

}  // namespace
}  // namespace mode_tables_test

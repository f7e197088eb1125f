// The result file as the sum-over-states program reads it, the selection of
// the modes and the compact copy of the selected ones. Expected values: the
// numbers printed in the result files (frequencies over 219474.6307 cm-1 per
// hartree), and hand-built files whose modes pass or fail each threshold by a
// clear margin.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>
#include <utility>

#include "corvane/constants.hpp"
#include "corvane/input.hpp"
#include "corvane/mode_tables.hpp"
#include "corvane/modes.hpp"
#include "corvane_fixtures.hpp"
#include "exit_status.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "termination.hpp"

namespace modes_test {
namespace {

using corvane_test::ModeRow;

constexpr double cm = 219474.6307;

// A run with the default keys, ready to read the result file at path; the
// log goes to dir/log.
struct Reading {
  test_support::ScratchDir dir;
  corvane::Run run;
  Reading() {
    int iunit = 0;
    corvane::init(run.keys, run.vib, run.fc, iunit);
  }
  // Reads the atom count and the mode table of path, with the selection.
  void read(const std::string& path) {
    run.keys.dsfile = rt::fit(path, corvane::file_name_len);
    corvane::read_atom(corvane::result_unit, run.keys.dsfile, run.vib.natom, run.vib.nmode);
    corvane::allocate_before_dush(run);
    rt::open_write(run.keys.ilog, dir.file("log"), rt::WriteMode::replace);
    corvane::read_dush(corvane::result_unit, run.keys, run.vib, run.cal);
    rt::close(run.keys.ilog);
  }
  void read_text(const std::string& text) { read(dir.write("modes.dat", text)); }
  std::string log() const { return dir.read("log"); }
  std::vector<bool> selected() const {
    std::vector<bool> v;
    for (int i = 1; i <= run.vib.nmode; ++i) v.push_back(run.vib.iscal(i));
    return v;
  }
};

// The vibration rows of a result file as printed: the 17 words of each row
// whose mode number m is above 0.
std::vector<std::vector<std::string>> printed_vibrations(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : corvane_test::lines_of(corvane_test::read_file(path))) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.size() == 17 && words[1] != "m" && std::stoi(words[1]) > 0) rows.push_back(words);
  }
  return rows;
}

void expect_printed_modes(const corvane::VibData& vib, const std::string& path) {
  const auto rows = printed_vibrations(path);
  ASSERT_EQ(static_cast<int>(rows.size()), vib.nmode) << path;
  for (int i = 1; i <= vib.nmode; ++i) {
    const auto& w = rows[i - 1];
    EXPECT_EQ(vib.freq(i, 1), std::fabs(std::stod(w[3])) / cm) << path << " mode " << i;
    EXPECT_EQ(vib.d(i, 1), std::stod(w[4])) << path << " mode " << i;
    EXPECT_EQ(vib.freq(i, 2), std::fabs(std::stod(w[9])) / cm) << path << " mode " << i;
    EXPECT_EQ(vib.d(i, 2), std::stod(w[10])) << path << " mode " << i;
    EXPECT_EQ(vib.idx_g(i), std::stoi(w[14]));
    EXPECT_EQ(vib.idx_e(i), std::stoi(w[15]));
    // The dimensionless displacement and the Huang-Rhys factor formed again
    // agree with the analysis program's printed ones.
    EXPECT_NEAR(vib.g(i, 1), std::stod(w[5]), 2e-5) << path << " mode " << i;
    EXPECT_NEAR(vib.s(i, 1), std::stod(w[6]), 2e-5) << path << " mode " << i;
    EXPECT_NEAR(vib.lam(i, 2) * cm, std::stod(w[13]), 0.02) << path << " mode " << i;
  }
}

TEST(CorvaneModes, TheResultFileKvxWritesForTheFormaldehydeExampleIsReadBackWhole) {
  test_support::ScratchDir dir;
  for (const char* name : {"kvx.inp", "h2co_s0.out", "h2co_cation.out"})
    dir.write(name, corvane_test::read_file(std::string(KVX_EXAMPLE_DIR) + "/" + name));
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  ASSERT_TRUE(test_support::exited_with(r, 0));

  Reading reading;
  reading.read(dir.file("kvx.cart.dat"));
  EXPECT_EQ(reading.run.vib.natom, 4);
  EXPECT_EQ(reading.run.vib.nmode, 6);
  expect_printed_modes(reading.run.vib, dir.file("kvx.cart.dat"));
  // Every mode passes the default thresholds.
  EXPECT_EQ(reading.run.cal.cal_nmode, 6);
  EXPECT_EQ(reading.run.keys.nerr, 0);
}

// A result file copied with CRLF line ends (or CR CR LF, converted once
// more) is read as the file kvx wrote: the same table, the same selection,
// the same log.
TEST(CorvaneModes, AResultFileWithCrlfLineEndsIsReadAsItsLfCopy) {
  test_support::ScratchDir dir;
  for (const char* name : {"kvx.inp", "h2co_s0.out", "h2co_cation.out"})
    dir.write(name, corvane_test::read_file(std::string(KVX_EXAMPLE_DIR) + "/" + name));
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  ASSERT_TRUE(test_support::exited_with(r, 0));
  const std::string text = dir.read("kvx.cart.dat");
  Reading lf;
  lf.read_text(text);
  for (const char* end : {"\r\n", "\r\r\n"}) {
    SCOPED_TRACE(end[1] == '\r' ? "CR CR LF" : "CRLF");
    std::string copy;
    for (const char c : text) copy += c == '\n' ? std::string(end) : std::string(1, c);
    Reading crlf;
    crlf.read_text(copy);
    ASSERT_EQ(crlf.run.vib.nmode, lf.run.vib.nmode);
    for (int i = 1; i <= lf.run.vib.nmode; ++i)
      for (int k = 1; k <= 2; ++k) {
        EXPECT_EQ(crlf.run.vib.freq(i, k), lf.run.vib.freq(i, k));
        EXPECT_EQ(crlf.run.vib.d(i, k), lf.run.vib.d(i, k));
      }
    EXPECT_EQ(crlf.selected(), lf.selected());
    EXPECT_EQ(crlf.log(), lf.log());
  }
}

// The HCN pair of NWChem outputs (SCF, then B3LYP), linear in both states:
// kvx writes row 6 as vibration 1, and the reading takes the 3N - 5 = 4
// vibrations, both components of the degenerate bend (989.77 and 900.23
// cm-1, NWChem's printed frequencies) selected like any other mode and
// listed in the log's mode tables.
TEST(CorvaneModes, ALinearMoleculesResultFileGivesBothComponentsOfItsBend) {
  test_support::ScratchDir dir;
  const std::string data = std::string(KVX_QC_DATA) + "/linear_nwchem/";
  for (const char* name : {"hcn_scf.out", "hcn_dft.out"}) dir.write(name, corvane_test::read_file(data + name));
  dir.write("kvx.inp", "&kvx\n  ffreq = 'hcn_scf.out', 'hcn_dft.out'\n  set_cart = t\n/\n");
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  ASSERT_TRUE(test_support::exited_with(r, 0));

  Reading reading;
  reading.read(dir.file("kvx.cart.dat"));
  const corvane::VibData& vib = reading.run.vib;
  EXPECT_EQ(vib.natom, 3);
  ASSERT_EQ(vib.nmode, 4);
  expect_printed_modes(vib, dir.file("kvx.cart.dat"));
  const double printed[4][2] = {{989.77, 900.23}, {989.77, 900.23}, {2394.80, 2175.53}, {3691.27, 3497.24}};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(vib.idx_g(i), i + 5);
    EXPECT_EQ(vib.idx_e(i), i + 5);
    EXPECT_NEAR(vib.freq(i, 1) * cm, printed[i - 1][0], 0.006) << i;
    EXPECT_NEAR(vib.freq(i, 2) * cm, printed[i - 1][1], 0.006) << i;
  }
  EXPECT_EQ(reading.run.cal.cal_nmode, 4);
  EXPECT_EQ(reading.selected(), (std::vector<bool>{true, true, true, true}));
  // Half the sums of NWChem's frequencies.
  EXPECT_NEAR(vib.zeroe(1) * cm, (2 * 989.77 + 2394.80 + 3691.27) / 2.0, 0.012);
  EXPECT_NEAR(vib.zeroe(2) * cm, (2 * 900.23 + 2175.53 + 3497.24) / 2.0, 0.012);

  corvane::allocate_before_cal_dush(reading.run);
  corvane::get_cal_dush(reading.run.keys, reading.run.vib, reading.run.cal);
  rt::open_write(reading.run.keys.ilog, reading.dir.file("log"), rt::WriteMode::replace);
  corvane::output_dush(reading.run.keys, reading.run.vib);
  corvane::output_cal_dush(reading.run.keys, reading.run.vib, reading.run.cal);
  rt::close(reading.run.keys.ilog);
  const std::string log = reading.log();
  for (const char* row : {"           1    6    6   989.77", "           2    7    7   989.77",
                          "           1         1    6    6   989.77", "           2         2    7    7   989.77"})
    EXPECT_NE(log.find(row), std::string::npos) << row << "\n" << log;
  EXPECT_NE(log.find("  Original nmode is:       4\n  Selected nmode is:       4\n"), std::string::npos) << log;
}

// A value too wide for its column is written by kvx in the column's width
// with fewer decimals or in exponent form (the texts below are gfortran's, as
// tests/lib/rt/fortran/narrower_forms.f90 prints them): the reading takes it
// as the number it is. The HCN singlet and triplet (NWChem, tests/data/qc/
// straight_bent_nwchem), whose triplet stretch has a lambda of 11183 cm-1,
// are read whole, with NWChem's printed frequencies.
TEST(CorvaneModes, AValueWrittenNarrowerThanItsColumnIsReadAsTheNumberItIs) {
  {
    const std::string rigid = "   1   0    A    0.00     0.00000   0.00000    0.00000    0.00    A    0.00     "
                              "0.00000   0.00000    0.00000    0.00    1    1   1.0000\n";
    std::string text = "BEGIN_BASIC_INFO\n   3  # num of atoms \n   9  # num of modes \nEND_BASIC_INFO\n\n"
                       "  BEGIN_OUTPUT_1\n" + std::string(136, '=') + "\n header\n" + std::string(136, '-') + "\n";
    for (int i = 1; i <= 6; ++i) {
      std::string row = rigid;
      row.replace(0, 4, std::string(3, ' ') + std::to_string(i));
      text += row;
    }
    text += "   7   1    A 10000.0 1000000.000 -1000.000 10000.0000 12000.0    A 1656.20    42.30327   3.67484"
            "    6.75224 11183.1    7    7   1.0000\n"
            "   8   2    A 391362. -123456.123   0.33008    0.05448 1.0E+06    A  430.03     7.45689   0.33008"
            "    0.05448 -1.E+06    8    8   1.0000\n"
            "   9   3    A  626.97 -1.2345E+09   0.84728    0.35894  225.05    A  1000.0 1.0000E+100   0.84728"
            "    0.35894  225.05    9    9   1.0000\n";
    text += std::string(136, '-') + "\n  END_OUTPUT_1\n";
    Reading r;
    r.read_text(text);
    const corvane::VibData& vib = r.run.vib;
    ASSERT_EQ(vib.nmode, 3);
    EXPECT_EQ(vib.freq(1, 1), 10000.0 / cm);
    EXPECT_EQ(vib.d(1, 1), 1000000.0);
    EXPECT_EQ(vib.d(1, 2), 42.30327);
    EXPECT_EQ(vib.freq(2, 1), 391362.0 / cm);
    EXPECT_EQ(vib.d(2, 1), -123456.123);
    EXPECT_EQ(vib.d(3, 1), -1.2345e9);
    EXPECT_EQ(vib.freq(3, 2), 1000.0 / cm);
    EXPECT_EQ(vib.d(3, 2), 1.0e100);
  }

  test_support::ScratchDir dir;
  const std::string data = std::string(KVX_QC_DATA) + "/straight_bent_nwchem/hcn_t1/";
  for (const char* name : {"hcn_s0.out", "hcn_t1.out"}) dir.write(name, corvane_test::read_file(data + name));
  dir.write("kvx.inp", "&kvx\n  ffreq = 'hcn_s0.out', 'hcn_t1.out'\n/\n");
  const auto run = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  ASSERT_TRUE(test_support::exited_with(run, 0));
  EXPECT_NE(dir.read("kvx.cart.dat").find(" 11183.1    8    8"), std::string::npos) << "the wide lambda";
  for (const char* file : {"kvx.cart.dat", "kvx.dint.dat"}) {
    SCOPED_TRACE(file);
    Reading reading;
    reading.read(dir.file(file));
    const corvane::VibData& vib = reading.run.vib;
    ASSERT_EQ(vib.nmode, 3);
    const auto rows = printed_vibrations(dir.file(file));
    ASSERT_EQ(rows.size(), 3u);
    for (int i = 1; i <= 3; ++i) {
      const auto& w = rows[static_cast<std::size_t>(i - 1)];
      EXPECT_EQ(vib.d(i, 1), std::stod(w[4])) << i;
      EXPECT_EQ(vib.d(i, 2), std::stod(w[10])) << i;
      // The Huang-Rhys factors formed again from freq and D, to the printed
      // digits of both.
      EXPECT_NEAR(vib.s(i, 2), std::stod(w[12]), 5e-6 + 2e-5 * std::stod(w[12])) << i;
    }
    const double printed[3][2] = {{766.49, 1032.56}, {2213.74, 1656.20}, {3481.01, 2858.15}};
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(vib.freq(i, 1) * cm, printed[i - 1][0], 0.006) << i;
      EXPECT_NEAR(vib.freq(i, 2) * cm, printed[i - 1][1], 0.006) << i;
    }
  }
}

// A mode table whose rows are those of an n-atom molecule with the given
// number of rigid rows (m = 0) before its vibrations: each vibration i at
// 1000 + i cm-1 in state 1 and 900 + i in state 2, displaced 0.5 and -0.5.
std::string table_of(int natom, int rigid) {
  const int n3 = 3 * natom;
  const rt::Format row("(2i4,2(a5,f8.2,f12.5,f10.5,f11.5,f8.2),2i5,f9.4)");
  const rt::Format count("(i4,a)");
  std::string text = "BEGIN_BASIC_INFO\n" + rt::format_to_string(count, natom, "  # num of atoms ") + "\n" +
                     rt::format_to_string(count, n3, "  # num of modes ") +
                     "\nEND_BASIC_INFO\n\n  BEGIN_OUTPUT_1\n" + std::string(136, '=') + "\n header\n" +
                     std::string(136, '-') + "\n";
  for (int i = 1; i <= n3; ++i) {
    const bool vibration = i > rigid;
    text += rt::format_to_string(row, i, vibration ? i - rigid : 0, "A", vibration ? 1000.0 + i : 0.0,
                                 vibration ? 0.5 : 0.0, 0.0, 0.0, 0.0, "A", vibration ? 900.0 + i : 0.0,
                                 vibration ? -0.5 : 0.0, 0.0, 0.0, 0.0, i, i, 1.0) +
            "\n";
  }
  return text + std::string(136, '-') + "\n  END_OUTPUT_1\n";
}

TEST(CorvaneModes, FiveRigidRowsLeaveTheSixthToTheVibrations) {
  const struct {
    const char* says;
    int natom, rigid, nmode;
  } cases[] = {
      {"a diatomic: one vibration, row 6", 2, 5, 1},
      {"a linear triatomic: 3N - 5 = 4", 3, 5, 4},
      {"a bent triatomic: 3N - 6 = 3", 3, 6, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    Reading r;
    r.read_text(table_of(c.natom, c.rigid));
    ASSERT_EQ(r.run.vib.nmode, c.nmode);
    EXPECT_EQ(r.run.cal.cal_nmode, c.nmode);
    for (int i = 1; i <= c.nmode; ++i) {
      EXPECT_EQ(r.run.vib.idx_g(i), c.rigid + i);
      EXPECT_EQ(r.run.vib.freq(i, 1), (1000.0 + c.rigid + i) / cm);
      EXPECT_EQ(r.run.vib.freq(i, 2), (900.0 + c.rigid + i) / cm);
      EXPECT_EQ(r.run.vib.d(i, 1), 0.5);
    }
  }
  // Rows that fit neither count: m = 1 on row 5, m = 2 on row 6, and after
  // a linear row 6 a row 7 numbered as the seventh of six rigid rows.
  const struct {
    const char* says;
    std::string from, to;
    const char* message;
  } damaged[] = {
      {"m = 1 on row 5", "   5   0", "   5   1", "row 5 of the mode table of 9 rows (n = 5, m = 0) should stand here"},
      {"m = 2 on row 6", "   6   1", "   6   2", "row 6 of the mode table of 9 rows (n = 6, m = 0) should stand here"},
      {"row 7 as the first vibration", "   7   2", "   7   1",
       "row 7 of the mode table of 9 rows (n = 7, m = 2) should stand here"},
  };
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.says);
    Reading r;
    std::string text = table_of(3, 5);
    text.replace(text.find(d.from), d.from.size(), d.to);
    const auto [out, status] = test_support::printed_and_status([&] { r.read_text(text); });
    rt::close_all(false);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find(d.message), std::string::npos) << out;
  }
}

TEST(CorvaneModes, TheCartesianProgramsResultFileIsReadAsWell) {
  Reading dat, dus;
  dat.read(std::string(CORVANE_DATA) + "/h2co.kvx.cart.dat");
  dus.read(std::string(CORVANE_DATA) + "/h2co.kvx.dus");
  expect_printed_modes(dus.run.vib, std::string(CORVANE_DATA) + "/h2co.kvx.dus");
  for (int i = 1; i <= 6; ++i)
    for (int s = 1; s <= 2; ++s) {
      EXPECT_EQ(dus.run.vib.freq(i, s), dat.run.vib.freq(i, s));
      EXPECT_EQ(dus.run.vib.d(i, s), dat.run.vib.d(i, s));
    }
  // The zero-point energies are half the sums of the printed frequencies:
  // 5887.6883445 and 5340.1461415 cm-1 in the file's description.
  EXPECT_NEAR(dus.run.vib.zeroe(1) * cm, 5887.6883445, 0.015);
  EXPECT_NEAR(dus.run.vib.zeroe(2) * cm, 5340.1461415, 0.015);
  EXPECT_EQ(dus.run.vib.e00, dus.run.vib.zeroe(2) - dus.run.vib.zeroe(1));
}

TEST(CorvaneModes, TheTableMayStandBeforeTheBasicInformation) {
  const std::vector<ModeRow> modes(6, ModeRow{1200.0, 0.5, 1100.0, -0.4});
  Reading a, b;
  a.read_text(corvane_test::result_file(4, modes));
  b.read_text(corvane_test::result_file(4, modes, true));
  EXPECT_EQ(b.run.vib.natom, 4);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(a.run.vib.d(i, 2), b.run.vib.d(i, 2));
}

// Six modes that meet the thresholds seps = 0.01 and freqeps = 0.05 in
// different ways. s = d^2 freq / 2 with freq in hartree.
std::vector<ModeRow> threshold_modes() {
  const double d_small = std::sqrt(2 * 0.005 / (1000.0 / cm));  // s = 0.005 at 1000 cm-1
  const double d_large = std::sqrt(2 * 0.02 / (1000.0 / cm));   // s = 0.02
  return {
      {1000.0, d_small, 1040.82, d_small},  // s 0.005, feps 0.0200: neither
      {1000.0, d_small, 1105.30, d_small},  // feps 0.05014: frequency change
      {1000.0, d_large, 1000.00, 0.0},      // s(1) 0.02
      {1000.0, 0.0, 1000.00, d_large},      // s(2) 0.02
      {1000.0, 0.0, 1000.00, 0.0},          // nothing
      {900.0, d_large, 1000.00, 0.0},       // s(1) 0.018, feps 0.0526: both
  };
}

TEST(CorvaneModes, TheThresholdsSelectModesByEitherHuangRhysFactorOrByTheFrequencyChange) {
  Reading r;
  r.run.keys.seps = 0.01;
  r.run.keys.freqeps = 0.05;
  r.read_text(corvane_test::result_file(4, threshold_modes()));
  EXPECT_EQ(r.selected(), (std::vector<bool>{false, true, true, true, false, true}));
  EXPECT_EQ(r.run.cal.cal_nmode, 4);
  EXPECT_EQ(r.run.vib.freq(6, 1), 900.0 / cm);
  EXPECT_EQ(r.run.keys.nerr, 0);
  EXPECT_EQ(r.run.cal.freqp, 0.0);  // promode 0 names no mode

  // With the default thresholds of 0 every mode is a candidate.
  Reading all;
  all.read_text(corvane_test::result_file(4, threshold_modes()));
  EXPECT_EQ(all.run.cal.cal_nmode, 6);
}

TEST(CorvaneModes, ThePromotingModeIsLeftOutOnlyForInternalConversion) {
  Reading ic;
  ic.run.keys.promode = 2;
  ic.read_text(corvane_test::result_file(4, threshold_modes()));
  EXPECT_EQ(ic.selected(), (std::vector<bool>{true, false, true, true, true, true}));
  EXPECT_EQ(ic.run.cal.freqp, 1105.30 / cm);

  Reading no_ic;
  no_ic.run.keys.promode = 2;
  no_ic.run.keys.if_cal_ic = false;
  no_ic.read_text(corvane_test::result_file(4, threshold_modes()));
  EXPECT_EQ(no_ic.run.cal.cal_nmode, 6);
  EXPECT_EQ(no_ic.run.cal.freqp, 1105.30 / cm);
}

TEST(CorvaneModes, AVibrationWithAnImaginaryOrZeroFrequencyStopsTheRunNamingStateVibrationAndFrequency) {
  // Whether or not the thresholds would select it: such a mode has no
  // levels, and a spectrum without it would lack a mode of the molecule.
  const struct {
    const char* says;
    int vibration, state;
    double freq;
    const char* shown;
    const char* kind;
  } cases[] = {
      {"a zero frequency of state 1", 2, 1, 0.0, "0.00", "A zero"},
      {"a zero frequency of state 2", 5, 2, 0.0, "0.00", "A zero"},
      {"an imaginary mode of state 1, the first vibration", 1, 1, -825.17, "-825.17", "An imaginary"},
      {"an imaginary mode of state 2 that no threshold selects", 6, 2, -999.0, "-999.00", "An imaginary"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    std::vector<ModeRow> modes(6, ModeRow{1000.0, 0.1, 900.0, 0.1});
    modes[5] = ModeRow{1000.0, 0.0, 1000.0, 0.0};
    (c.state == 1 ? modes[c.vibration - 1].freq1 : modes[c.vibration - 1].freq2) = c.freq;
    Reading r;
    r.run.keys.seps = 0.01;
    r.run.keys.freqeps = 0.05;
    const auto [out, status] = test_support::printed_and_status([&] { r.read_text(corvane_test::result_file(4, modes)); });
    rt::close_all(false);
    EXPECT_EQ(status, 1) << out;
    const int row = c.vibration + 6;
    // Row 1 of the table stands on line 11 of the file.
    const std::string named = "  ERROR : vibration " + std::to_string(c.vibration) + " (row " + std::to_string(row) +
                              ") of state " + std::to_string(c.state) + " has the frequency " + c.shown +
                              " cm-1, line " + std::to_string(row + 10) + " of " + r.dir.file("modes.dat") + ".\n" +
                              "  " + c.kind + " frequency has no vibrational levels: the state is no minimum there.";
    EXPECT_NE(out.find(named), std::string::npos) << out;
  }

  // The rigid rows (m = 0) carry no vibration: whatever frequency stands
  // there is not read, as the sixth row of a straight state paired with a
  // bent one, which holds the frequency of a bend across the bent plane.
  std::string text = corvane_test::result_file(4, std::vector<ModeRow>(6));
  for (const char* rigid : {"   1   0    A    0.00", "   6   0    A    0.00"}) {
    const std::size_t at = text.find(rigid);
    ASSERT_NE(at, std::string::npos);
    text.replace(at + 13, 8, " -325.40");
  }
  const std::string zero_row = "   6   0    A -325.40     0.00000   0.00000    0.00000    0.00    A    0.00";
  ASSERT_NE(text.find(zero_row), std::string::npos) << text;
  Reading rigid;
  rigid.read_text(text);
  EXPECT_EQ(rigid.run.vib.nmode, 6);
  EXPECT_EQ(rigid.run.keys.nerr, 0);
}

// A row of the rigid motions (m = 0) is left out of the spectrum: one that
// carries a displacement, as N2O's bend across the plane of its bent anion
// did on row 6 of a symmetry-blocked result (D 123.25820 at 624.77 cm-1,
// delta 6.57632), would lose it without a word. Such a file stops the run
// (exit 1), naming the file, the row, its line, the state and the
// displacement, once the Huang-Rhys factor delta^2 / 2 that the row's
// printed D and frequency give at the least (delta = D sqrt(freq), each less
// half a unit of its last digit) exceeds half a unit of its fifth decimal.
// Rows of rigid motions as results hold them pass: print noise on a
// straight state's rigid bend (D of 1e-5), a displacement along a rotation
// of two states the Eckart step did not align (no frequency), a rigid row
// of an unprojected Hessian (a fraction of a wavenumber, D of 1). The
// expected figures are numpy's from the printed words.
TEST(CorvaneModes, ARigidRowWithADisplacementStopsTheRunNamingTheFileTheRowAndTheDisplacement) {
  const struct {
    const char* says;
    int row;
    double freq1, d1, freq2, d2;
    int state;          // the state named, 0: the file is read
    const char* shown;  // the displacement as the message quotes it
  } cases[] = {
      {"a straight state's bend with the bent state's displacement on row 6", 6, 624.77, 123.25820, 0.0, 0.0, 1,
       "freq1 = 624.77 cm-1, D1 = 123.25820 (delta 6.5763E+00, Huang-Rhys factor 2.1624E+01)"},
      {"the same in state 2", 6, 0.0, 0.0, 624.77, -123.25820, 2,
       "freq2 = 624.77 cm-1, D2 = -123.25820 (delta 6.5763E+00, Huang-Rhys factor 2.1624E+01)"},
      {"a displaced bend on row 1", 1, 640.20, -97.25675, 0.0, 0.0, 1,
       "freq1 = 640.20 cm-1, D1 = -97.25675 (delta 5.2527E+00, Huang-Rhys factor 1.3795E+01)"},
      {"a Huang-Rhys factor that prints as 0.00001", 6, 624.77, 0.06000, 0.0, 0.0, 1,
       "freq1 = 624.77 cm-1, D1 = 0.06000 (delta 3.2010E-03, Huang-Rhys factor 5.1231E-06)"},
      {"one that prints as 0.00000", 6, 624.77, 0.05900, 0.0, 0.0, 0, ""},
      {"print noise on a straight state's rigid bend", 6, 624.77, 0.00001, 0.0, 0.0, 0, ""},
      {"a rotation the Eckart step left: no frequency", 4, 0.0, 12.34567, 0.0, -12.34567, 0, ""},
      {"a rigid row of an unprojected Hessian", 2, -0.66, -1.00750, 0.88, 0.02938, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    std::string text = corvane_test::result_file(4, std::vector<ModeRow>(6, ModeRow{1000.0, 0.1, 900.0, 0.1}));
    const std::string old_row = rt::format_to_string(corvane_test::result_row_format, c.row, 0, "A", 0.0, 0.0, 0.0,
                                                     0.0, 0.0, "A", 0.0, 0.0, 0.0, 0.0, 0.0, c.row, c.row, 1.0);
    const std::string new_row = rt::format_to_string(corvane_test::result_row_format, c.row, 0, "A", c.freq1, c.d1,
                                                     0.0, 0.0, 0.0, "A", c.freq2, c.d2, 0.0, 0.0, 0.0, c.row, c.row, 1.0);
    const std::size_t at = text.find(old_row);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, old_row.size(), new_row);
    Reading r;
    const auto [out, status] = test_support::printed_and_status([&] { r.read_text(text); });
    rt::close_all(false);
    if (c.state == 0) {
      EXPECT_EQ(status, -1) << out;
      EXPECT_EQ(r.run.vib.nmode, 6);
      continue;
    }
    EXPECT_EQ(status, 1) << out;
    // Row 1 of the table stands on line 11 of the file.
    const std::string named = "  ERROR : row " + std::to_string(c.row) + " of the mode table of " +
                              r.dir.file("modes.dat") + " (line " + std::to_string(c.row + 10) +
                              ") is a row of the rigid motions (m = 0), yet state " + std::to_string(c.state) +
                              " has a displacement on it: " + c.shown + ".\n";
    EXPECT_NE(out.find(named), std::string::npos) << out;
  }
}

TEST(CorvaneModes, AZeroFrequencyScaleDropsEveryModeWithAnErrorLine) {
  Reading zero;
  zero.run.keys.freqscale = 0.0;
  zero.read_text(corvane_test::result_file(4, std::vector<ModeRow>(6)));
  EXPECT_EQ(zero.run.cal.cal_nmode, 0);
  EXPECT_EQ(zero.run.keys.nerr, 6);
  EXPECT_EQ(zero.log().find("  ERROR : The frequency of mode      1 is     0.00 cm-1\n"), 0u) << zero.log();
}

TEST(CorvaneModes, FrequencyScaleAndTheMeansOfBothStates) {
  const std::vector<ModeRow> modes = {{1000.0, 2.0, 1200.0, -1.0}, {1500.0, 0.0, 1500.0, 0.0}, {800, 1, 900, 1},
                                      {800, 1, 900, 1}, {800, 1, 900, 1}, {800, 1, 900, 1}};
  Reading scaled;
  scaled.run.keys.freqscale = 0.97;
  scaled.read_text(corvane_test::result_file(4, modes));
  EXPECT_EQ(scaled.run.vib.freq(1, 1), 1000.0 / cm * 0.97);
  EXPECT_EQ(scaled.run.vib.freq(1, 2), 1200.0 / cm * 0.97);
  Reading plain;
  plain.read_text(corvane_test::result_file(4, modes));
  EXPECT_NEAR(scaled.run.vib.s(1, 1), plain.run.vib.s(1, 1) * 0.97, 1e-15);
  EXPECT_NEAR(scaled.run.vib.zeroe(1), plain.run.vib.zeroe(1) * 0.97, 1e-15);
  EXPECT_NEAR(scaled.run.vib.e00, plain.run.vib.e00 * 0.97, 1e-15);

  Reading same;
  same.run.keys.freqsame = true;
  same.run.keys.dsame = true;
  same.read_text(corvane_test::result_file(4, modes));
  EXPECT_DOUBLE_EQ(same.run.vib.freq(1, 1), 1100.0 / cm);
  EXPECT_EQ(same.run.vib.freq(1, 2), same.run.vib.freq(1, 1));
  // D 2 and -1: one displacement of size 1.5 with state 1's sign.
  EXPECT_EQ(same.run.vib.d(1, 1), 1.5);
  EXPECT_EQ(same.run.vib.d(1, 2), 1.5);
  EXPECT_EQ(same.run.vib.frho(1), 1.0);
  EXPECT_EQ(same.run.vib.feps(1), 0.0);
  EXPECT_EQ(same.run.vib.avd(1), 1.5);
  // Huang-Rhys factor and reorganization energy from the mean values.
  EXPECT_DOUBLE_EQ(same.run.vib.s(1, 1), 2.25 * (1100.0 / cm) / 2);
  EXPECT_DOUBLE_EQ(same.run.vib.lam(1, 2), 2.25 * (1100.0 / cm) / 2 * (1100.0 / cm));
}

// With dsame a mode's two displacements enter as two sizes of one
// displacement: kvx.cart.dat gives state 2's the other sign, and two
// eigensolvers' phases may give either. Where the signs agree, or one is 0,
// the result is the plain mean to the bit, so no earlier result moves.
TEST(CorvaneModes, DsameTakesTheMeanSizeOfBothDisplacementsWithStateOnesSign) {
  const struct {
    double d1, d2, same;
  } cases[] = {
      {25.61718, -25.61718, 25.61718},  // a pure shift as kvx.cart.dat writes it
      {-25.61718, 25.61718, -25.61718},
      {25.61718, 25.61718, 25.61718},   // the same shift as kvx.dint.dat writes it
      {2.0, -1.0, 1.5},
      {-1.0, 3.0, -2.0},
      {1.0, 3.0, 2.0},
      {-1.0, -3.0, -2.0},
      {0.0, -4.0, -2.0},                // state 1 gives no sign: state 2's
      {3.0, 0.0, 1.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.d1) + ", " + std::to_string(c.d2));
    EXPECT_EQ(corvane::same_displacement(c.d1, c.d2), c.same);
    // The size alone counts: either sign of either state gives one size.
    EXPECT_EQ(std::fabs(corvane::same_displacement(-c.d1, c.d2)), std::fabs(c.same));
    EXPECT_EQ(std::fabs(corvane::same_displacement(c.d1, -c.d2)), std::fabs(c.same));
  }
  // Signs that agree: the plain mean to the last bit, signed zeros too.
  for (const auto& [a, b] : {std::pair{0.1, 0.7}, std::pair{-0.1, -0.7}, std::pair{1e-300, 3e-300},
                             std::pair{-0.0, 0.0}, std::pair{0.0, -0.0}, std::pair{-0.0, -0.0}}) {
    const double plain = (a + b) / 2.0, same = corvane::same_displacement(a, b);
    EXPECT_EQ(std::signbit(same), std::signbit(plain)) << a << " " << b;
    EXPECT_EQ(same, plain) << a << " " << b;
  }

  // A mode shifted by D = 25.61718 (1000 cm-1 in both states) as
  // kvx.cart.dat gives it, D2 = -D1: with dsame both states keep the shift,
  // S = D^2 omega / 2 in atomic units, as without it.
  const double d = 25.61718, w = 1000.0 / cm;
  std::vector<ModeRow> modes(6, ModeRow{800, 1, 900, 1});
  modes[0] = {1000.0, d, 1000.0, -d};
  Reading plain, same;
  same.run.keys.dsame = true;
  plain.read_text(corvane_test::result_file(4, modes));
  same.read_text(corvane_test::result_file(4, modes));
  for (int k = 1; k <= 2; ++k) {
    EXPECT_EQ(same.run.vib.d(1, k), d);
    EXPECT_NEAR(same.run.vib.s(1, k), d * d * w / 2.0, 1e-12);
    EXPECT_EQ(same.run.vib.s(1, k), plain.run.vib.s(1, k));
  }
}

TEST(CorvaneModes, TheSelectedModesAreCopiedInTheirOriginalOrderWithTheirSums) {
  Reading r;
  r.run.keys.ead = 0.1;
  r.read_text(corvane_test::result_file(4, threshold_modes()));
  // Of the six modes, modes 2 and 5 are selected.
  for (int i = 1; i <= 6; ++i) r.run.vib.iscal(i) = i == 2 || i == 5;
  r.run.cal.cal_nmode = 2;
  corvane::allocate_before_cal_dush(r.run);
  corvane::get_cal_dush(r.run.keys, r.run.vib, r.run.cal);
  const auto& c = r.run.cal;
  const auto& v = r.run.vib;
  EXPECT_EQ(c.sorder(1), 2);
  EXPECT_EQ(c.sorder(2), 5);
  for (int s = 1; s <= 2; ++s) {
    EXPECT_EQ(c.cal_freq(1, s), v.freq(2, s));
    EXPECT_EQ(c.cal_freq(2, s), v.freq(5, s));
    EXPECT_EQ(c.cal_d(1, s), v.d(2, s));
    EXPECT_EQ(c.cal_s(1, s), v.s(2, s));
    EXPECT_EQ(c.cal_zeroe(s), v.freq(2, s) / 2 + v.freq(5, s) / 2);
    EXPECT_EQ(c.cal_st(s), v.s(2, s) + v.s(5, s));
    EXPECT_EQ(c.cal_lamt(s), v.lam(2, s) + v.lam(5, s));
  }
  EXPECT_EQ(c.cal_feps(1), v.feps(2));
  EXPECT_EQ(c.cal_idx_g(2), 11);
  EXPECT_EQ(c.cal_zeroeg, c.cal_zeroe(2) - c.cal_zeroe(1));
  EXPECT_EQ(c.cal_e00, c.cal_zeroeg + 0.1);
}

TEST(CorvaneModes, WithEveryModeSelectedTheSumsEqualThoseOverAllModesToTheLastBit) {
  Reading r;
  r.run.keys.ead = 0.07;
  r.read(std::string(CORVANE_DATA) + "/h2co.kvx.cart.dat");
  corvane::allocate_before_cal_dush(r.run);
  corvane::get_cal_dush(r.run.keys, r.run.vib, r.run.cal);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(r.run.cal.sorder(k), k);
  for (int s = 1; s <= 2; ++s) {
    EXPECT_EQ(r.run.cal.cal_zeroe(s), r.run.vib.zeroe(s));
    EXPECT_EQ(r.run.cal.cal_st(s), r.run.vib.st(s));
    EXPECT_EQ(r.run.cal.cal_lamt(s), r.run.vib.lamt(s));
  }
  EXPECT_EQ(r.run.cal.cal_e00, r.run.vib.e00);
}

TEST(CorvaneModes, NoSelectedModeLeavesTheSumsAtZeroAndTheZeroZeroEnergyAtEad) {
  Reading r;
  r.run.keys.ead = 0.05;
  r.read_text(corvane_test::result_file(4, std::vector<ModeRow>(6)));
  for (int i = 1; i <= 6; ++i) r.run.vib.iscal(i) = false;
  r.run.cal.cal_nmode = 0;
  corvane::allocate_before_cal_dush(r.run);
  corvane::get_cal_dush(r.run.keys, r.run.vib, r.run.cal);
  EXPECT_EQ(r.run.cal.cal_zeroeg, 0.0);
  EXPECT_EQ(r.run.cal.cal_e00, 0.05);
  EXPECT_EQ(r.run.fc.jpoints.extent(1), 1);  // row 0 only
}

TEST(CorvaneModes, AFileThatCannotBeReadIsARunTimeError) {
  const std::vector<ModeRow> modes(6);
  std::string no_table = corvane_test::result_file(4, modes);
  no_table.replace(no_table.find("BEGIN_OUTPUT_1"), 14, "BEGIN_OUTPUT_2");
  std::string short_table = corvane_test::result_file(4, std::vector<ModeRow>(5));
  short_table = short_table.substr(0, short_table.find(std::string(136, '-'), short_table.find("   6   0")));
  std::string no_basic = corvane_test::result_file(4, modes);
  no_basic.replace(0, 16, "BEGIN_BASIC_DATA");

  struct Case {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"no table", no_table, "no line BEGIN_OUTPUT_1"},
      {"five rows for six modes", short_table, "end of file"},
  };
  for (const Case& c : cases) {
    Reading r;
    const std::string text = test_support::runtime_error_text([&] { r.read_text(c.text); });
    EXPECT_NE(text.find(c.message), std::string::npos) << c.what << ": " << text;
    rt::close_all(false);
  }
  // A file without the basic information is no result file at all: its
  // data cannot serve, which is a refusal of the data (exit 1).
  Reading other;
  const std::string refusal = test_support::termination_text(rt::exit_data_error, [&] { other.read_text(no_basic); });
  EXPECT_NE(refusal.find("no line BEGIN_BASIC_INFO"), std::string::npos) << refusal;
  rt::close_all(false);
  Reading missing;
  EXPECT_NE(test_support::runtime_error_text([&] { missing.read(missing.dir.file("absent.dat")); }).find("absent.dat"),
            std::string::npos);
  Reading unnamed;
  EXPECT_NE(test_support::runtime_error_text([&] {
              corvane::read_atom(corvane::result_unit, unnamed.run.keys.dsfile, unnamed.run.vib.natom);
            }).find("dsfile"),
            std::string::npos);
}

// The lines of a text and the text of lines.
std::vector<std::string> lines(const std::string& text) { return corvane_test::lines_of(text); }
std::string text_of(const std::vector<std::string>& lines) {
  std::string t;
  for (const std::string& l : lines) t += l + "\n";
  return t;
}

// The text with line `after` (counted from 1) followed by extra.
std::string insert_after(const std::string& text, std::size_t after, const std::string& extra) {
  std::vector<std::string> l = lines(text);
  l.insert(l.begin() + static_cast<std::ptrdiff_t>(after), extra);
  return text_of(l);
}

// The number (from 1) of the first line that begins with start.
std::size_t line_starting(const std::string& text, const std::string& start) {
  const std::vector<std::string> l = lines(text);
  for (std::size_t i = 0; i < l.size(); ++i)
    if (l[i].rfind(start, 0) == 0) return i + 1;
  ADD_FAILURE() << "no line starts with " << start;
  return 0;
}

// The text with the first occurrence of from replaced by to.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(CorvaneModes, ADamagedResultFileStopsTheRunWithTheFileAndTheLine) {
  const std::string dat = corvane_test::read_file(std::string(CORVANE_DATA) + "/h2co.kvx.cart.dat");
  const std::string dus = corvane_test::read_file(std::string(CORVANE_DATA) + "/h2co.kvx.dus");
  const std::string row9 = "   9   3    A 1563.10     6.08570   0.51358";
  const std::size_t heading = line_starting(dat, "   n   m sym1");
  const std::size_t row9_line = line_starting(dat, row9);
  struct Case {
    const char* what;
    std::string text;
    std::size_t line;      // the line the message names
    const char* message;   // what it says of it
  } cases[] = {
      {"kvx.dus with a blank line after line 29", insert_after(dus, 29, ""), 30,
       "row 2 of the mode table of 12 rows (n = 2, m = 0) should stand here\n  The line is blank."},
      {"kvx.cart.dat with a line below the mode table's heading", insert_after(dat, heading, "  an extra line"),
       heading + 2, "row 1 of the mode table of 12 rows (n = 1, m = 0) should stand here\n  The line reads: \"-----"},
      {"3 atoms over a 12-row table", replaced(dat, "   4  # num of atoms", "   3  # num of atoms"), 3,
       "the mode count 12 is not 3 times the atom count 3 of line 2"},
      {"3 atoms and 9 modes over a 12-row table",
       replaced(replaced(dat, "   4  # num of atoms", "   3  # num of atoms"), "  12  # num of modes", "   9  # num of modes"),
       row9_line + 1, "the mode table goes on after its 9 rows (3 times the atom count 3 of the basic information)"},
      {"a duplicated row", insert_after(dat, row9_line, lines(dat)[row9_line - 1]), row9_line + 1,
       "row 10 of the mode table of 12 rows (n = 10, m = 4) should stand here\n  The line reads: \"   9   3"},
      {"NaN for a frequency", replaced(dat, "   9   3    A 1563.10", "   9   3    A     NaN"), row9_line,
       "freq1 of row 9 is \"NaN\", not a finite number"},
      {"Infinity for a displacement", replaced(dat, "   9   3    A 1563.10     6.08570", "   9   3    A 1563.10    Infinity"),
       row9_line, "D1 of row 9 is \"Infinity\", not a finite number"},
      {"asterisks for a displacement", replaced(dat, "    -5.89074  -0.44877", "   *********  -0.44877"), row9_line,
       "D2 of row 9 is \"*********\", not a finite number"},
      {"a row cut short", replaced(dat, "    -5.89074  -0.44877    0.10070  128.26    9    9   0.9590", ""), row9_line,
       "row 9 holds 10 values, not the 16 of a row"},
      {"a row without its state-2 label", replaced(dat, "  206.15    A 1273.76", "  206.15      1273.76"), row9_line,
       "e of row 9 is \"0.9590\", not an integer"},
      {"a row without its mode number m", replaced(dat, "   9   3    A 1563.10", "   9        A 1563.10"), row9_line,
       "row 9 of the mode table of 12 rows (n = 9, m = 3) should stand here"},
      {"a mode count that is no number", replaced(dat, "  12  # num of modes", "  twelve  # num of modes"), 3,
       "the mode count of the basic information should stand here"},
      {"a blank line before the atom count", replaced(dat, "BEGIN_BASIC_INFO\n", "BEGIN_BASIC_INFO\n\n"), 2,
       "the atom count of the basic information should stand here\n  The line is blank."},
      {"an atom count that leaves no vibration",
       replaced(replaced(dat, "   4  # num of atoms", "   2  # num of atoms"), "  12  # num of modes", "   6  # num of modes"),
       2, "the atom count 2 leaves no vibration (3 natom - 6 = 0)"},
  };
  for (const Case& c : cases) {
    Reading r;
    const auto [out, status] = test_support::printed_and_status([&] { r.read_text(c.text); });
    rt::close_all(false);
    EXPECT_EQ(status, 1) << c.what << "\n" << out;
    const std::string where = "  ERROR : line " + std::to_string(c.line) + " of " + r.dir.file("modes.dat") + ": ";
    EXPECT_NE(out.find(where + c.message), std::string::npos) << c.what << "\n" << out;
    EXPECT_NE(out.find("  The result file is damaged: write it again with kvx or kvx_cart.\n"), std::string::npos)
        << c.what;
  }
}

// A row of the rigid motions takes no part in the spectrum, yet its check of
// displacements needs its numbers: a NaN or an Infinity in any of them, or a
// field it lost, is refused with its line as on a vibration's row, never
// passed over.
TEST(CorvaneModes, ADamagedRigidRowStopsTheRunWithItsLine) {
  const std::string dat = corvane_test::read_file(std::string(CORVANE_DATA) + "/h2co.kvx.cart.dat");
  // Row n of the table (a rigid row, n = 1 to 6) with the text from replaced
  // by to, and its line.
  const auto rigid_row = [&](int n, const std::string& from, const std::string& to) {
    const std::size_t line = line_starting(dat, "   " + std::to_string(n) + "   0    A");
    std::vector<std::string> l = lines(dat);
    l[line - 1] = replaced(l[line - 1], from, to);
    return std::pair<std::string, std::size_t>(text_of(l), line);
  };
  struct Case {
    const char* what;
    std::pair<std::string, std::size_t> damaged;
    std::string message;
  } cases[] = {
      {"NaN for freq1", rigid_row(1, "A   -0.00    -0.00000", "A     NaN    -0.00000"),
       "freq1 of row 1 is \"NaN\", not a finite number"},
      {"NaN for D2", rigid_row(6, "0.00     0.00000   0.00000    0.00000    0.00    6",
                               "0.00         NaN   0.00000    0.00000    0.00    6"),
       "D2 of row 6 is \"NaN\", not a finite number"},
      {"Infinity for HR1", rigid_row(3, "-0.00000    0.00000    0.00    A", "-0.00000   Infinity    0.00    A"),
       "HR1 of row 3 is \"Infinity\", not a finite number"},
      {"-Infinity for lam2", rigid_row(4, "0.00000   -0.00    4", "0.00000   -Inf    4"),
       "lam2 of row 4 is \"-Inf\", not a finite number"},
      {"the row cut after D1", rigid_row(2, "  -0.00000    0.00000   -0.00    A   -0.00    -0.00000  -0.00000    0.00000   -0.00    2    2   0.3342", ""),
       "row 2 holds 5 values, not the 16 of a row"},
      {"no state-1 label", rigid_row(3, "   0    A    0.00", "   0         0.00"),
       "lam1 of row 3 is \"A\", not a finite number"},
      {"no mode number e", rigid_row(5, "    5    5  -0.5347", "    5  -0.5347"),
       "e of row 5 is \"-0.5347\", not an integer"},
      {"a NUL inside D1", rigid_row(5, "    0.00     0.00000", std::string("    0.00     0.0") + '\0' + "000"),
       "D1 of row 5 is \"0.0\\x00000\", not a finite number"},
  };
  for (const Case& c : cases) {
    Reading r;
    const auto [out, status] = test_support::printed_and_status([&] { r.read_text(c.damaged.first); });
    rt::close_all(false);
    EXPECT_EQ(status, 1) << c.what << "\n" << out;
    const std::string where =
        "  ERROR : line " + std::to_string(c.damaged.second) + " of " + r.dir.file("modes.dat") + ": ";
    EXPECT_NE(out.find(where + c.message), std::string::npos) << c.what << "\n" << out;
    EXPECT_EQ(out.find('\0'), std::string::npos) << c.what;
  }
}

TEST(CorvaneModes, TheOlderLayoutAndTheWidenedFieldsOfALargeMoleculeAreRead) {
  // The older layout of the analysis program: state-2 modes in another
  // order, labels of up to three letters.
  // Its first vibration is imaginary in state 2 (-460.90 cm-1), which stops
  // the run; read with that frequency real, the layout is read whole.
  const std::string older = std::string(CORVANE_DATA) + "/../../kvx/data/other_result_layouts/older.dint.dat";
  Reading imaginary;
  const auto [out, status] = test_support::printed_and_status([&] { imaginary.read(older); });
  rt::close_all(false);
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("  ERROR : vibration 1 (row 7) of state 2 has the frequency -460.90 cm-1, line 35 of " + older),
            std::string::npos)
      << out;
  std::string real = corvane_test::read_file(older);
  ASSERT_NE(real.find("-460.90"), std::string::npos);
  real.replace(real.find("-460.90"), 7, " 460.90");
  Reading r;
  r.read_text(real);
  const auto printed = printed_vibrations(r.dir.file("modes.dat"));
  ASSERT_EQ(r.run.vib.nmode, 6);
  ASSERT_EQ(printed.size(), 6u);
  for (int i = 1; i <= 6; ++i) {
    const auto& w = printed[static_cast<std::size_t>(i - 1)];
    EXPECT_EQ(r.run.vib.freq(i, 1), std::fabs(std::stod(w[3])) / cm) << i;
    EXPECT_EQ(r.run.vib.d(i, 1), std::stod(w[4])) << i;
    EXPECT_EQ(r.run.vib.freq(i, 2), std::fabs(std::stod(w[9])) / cm) << i;
    EXPECT_EQ(r.run.vib.d(i, 2), std::stod(w[10])) << i;
    EXPECT_EQ(r.run.vib.idx_g(i), std::stoi(w[14])) << i;
    EXPECT_EQ(r.run.vib.idx_e(i), std::stoi(w[15])) << i;
  }

  // 340 atoms: the vibrations are numbered up to 1014, which takes m's field
  // to 5 columns so that it keeps its blank before it.
  const int natom = 340, n3 = 3 * natom;
  const rt::Format row("(i4,i5,2(a5,f8.2,f12.5,f10.5,f11.5,f8.2),2i5,f9.4)");
  std::string text = "BEGIN_BASIC_INFO\n 340  # num of atoms \n1020  # num of modes \nEND_BASIC_INFO\n\n"
                     "  BEGIN_OUTPUT_1\n" + std::string(137, '=') + "\n header\n" + std::string(137, '-') + "\n";
  for (int i = 1; i <= n3; ++i) {
    const bool vibration = i > 6;
    text += rt::format_to_string(row, i, vibration ? i - 6 : 0, "A", vibration ? 100.0 + i : 0.0, 0.001 * i, 0.0,
                                 0.0, 0.0, "B", vibration ? 90.0 + i : 0.0, -0.002 * i, 0.0, 0.0, 0.0, i, n3 + 1 - i, 1.0) +
            "\n";
  }
  text += std::string(137, '-') + "\n  END_OUTPUT_1\n";
  Reading large;
  large.read_text(text);
  ASSERT_EQ(large.run.vib.nmode, 1014);
  EXPECT_EQ(large.run.vib.freq(1014, 1), 1120.0 / cm);
  EXPECT_EQ(large.run.vib.freq(1014, 2), 1110.0 / cm);
  EXPECT_EQ(large.run.vib.d(1014, 1), 1.02);
  EXPECT_EQ(large.run.vib.d(1014, 2), -2.04);
  EXPECT_EQ(large.run.vib.idx_g(1014), 1020);
  EXPECT_EQ(large.run.vib.idx_e(1014), 1);
}

}  // namespace
}  // namespace modes_test

// The report's geometry and frequency blocks, against text written by hand
// from their record layouts: (i4,a8,2x,f15.7,2x,3f15.7) per atom and
// (10f11.2) for the frequencies, lengths in bohr times 0.529177249 and
// frequencies in hartree times 219474.6307 (the products worked out
// separately).
#include "kvx/output/report_geometry.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kvx/reading/state_allocation.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"

namespace report_geometry_test {
namespace {

// Eighty underscores open each expected block. A block has no closing line, so two blocks written
// to one file follow each other directly.
const std::string rule(80, '_');

// What the writers put into a fresh report file.
std::string report_of(const std::function<void(int)>& write) {
  test_support::ScratchDir dir;
  const int unit = rt::get_free_fid();
  rt::open_write(unit, dir.file("kvx.out"), rt::WriteMode::replace);
  try {
    write(unit);
  } catch (...) {
    // The unit is closed on the error path too, and the exception then goes on with its type
    // unchanged: the index-error test catches rt::Termination outside this function.
    rt::close(unit);
    throw;
  }
  rt::close(unit);
  return dir.read("kvx.out");
}

// Fills atom i, counted from 1, with its coordinates in bohr. Only x0, the geometry as read, is
// set here; print_coord shows x, which a test has to fill for itself.
void set_atom(file_class::states& st, int i, const char* symbol, double mass, double x, double y, double z) {
  st.symbol(i) = symbol;
  st.mass(i) = mass;
  st.x0(1, i) = x;
  st.x0(2, i) = y;
  st.x0(3, i) = z;
}

// Two atoms in state 1; state 2 has a third, which the atom loop (state 1's
// count) leaves out.
parameters::Run geometry_run() {
  parameters::Run run;
  file_class::states& s1 = run.state(1);
  s1.natom = 2;
  // The counts stand before kvx_allocate, which is given nothing but the state and so has only
  // these to size the arrays by.
  s1.n3 = 6;
  file_class::kvx_allocate(s1);
  // Symbols are two characters wide, padded with a blank. The report shifts them right, so that
  // "C" and "Cl" both end in column 12.
  set_atom(s1, 1, "C ", 12.0, 1.0, -1.5, 0.0);
  set_atom(s1, 2, "Cl", 34.968852682, 2.0, 0.5, -100.0);
  file_class::states& s2 = run.state(2);
  s2.natom = 3;
  s2.n3 = 9;
  file_class::kvx_allocate(s2);
  set_atom(s2, 1, "H ", 1.0, 0.0, 0.0, 0.0);
  set_atom(s2, 2, "O ", 2.0, 0.0, 0.0, 0.0);
  set_atom(s2, 3, "N ", 3.0, 0.0, 0.0, 0.0);
  // State 2 has x0 all zero, so the lengths other than zero in its expected text can come only
  // from x: 3.25 bohr prints as 1.7198261 angstrom.
  s2.x(1, 1) = 3.25;
  s2.x(2, 1) = -1e-9;  // rounds to zero and keeps its sign
  s2.x(3, 2) = -1.5;
  run.natom = 2;
  run.n3 = 6;
  return run;
}

const std::string header =
    "   n  symbol             mass                x              y              z\n";

TEST(ReportGeometry, TheGeometryAsReadInAngstromUnderItsTitle) {
  const parameters::Run run = geometry_run();
  const std::string text = report_of([&](int unit) {
    kvx::print_coord_origin(run, unit, 1, "Original Coordinate (Angstrom) for state 1");
  });
  // Only the lengths are converted, the masses are printed as they stand: -1.5 bohr becomes
  // -0.7937659, while 12.0 stays 12.0000000.
  EXPECT_EQ(text, rule + "\n" +
                      "  Mol  1    Original Coordinate (Angstrom) for state 1\n" + header +
                      "   1       C       12.0000000        0.5291772     -0.7937659      0.0000000\n"
                      "   2      Cl       34.9688527        1.0583545      0.2645886    -52.9177249\n");
}

TEST(ReportGeometry, TheCurrentGeometryWithInnerBlanksOfTheTitleKeptAndTrailingOnesDropped) {
  const parameters::Run run = geometry_run();
  const std::string text = report_of([&](int unit) {
    kvx::print_coord(run, unit, 2, "Eckart   Coordinate (Angstrom) for state 2     ");
  });
  EXPECT_EQ(text, rule + "\n" +
                      "  Mol  2    Eckart   Coordinate (Angstrom) for state 2\n" + header +
                      "   1       H        1.0000000        1.7198261     -0.0000000      0.0000000\n"
                      "   2       O        2.0000000        0.0000000      0.0000000     -0.7937659\n");
}

// 3N = 21: freq0 with an imaginary mode, a tiny negative value and the
// vibrations 0.001 k hartree; freq = 0.0001 i hartree.
parameters::Run frequency_run() {
  parameters::Run run;
  // Both states get the same values, so the blocks of the two differ in their "Mol" line alone.
  for (int s = 1; s <= 2; ++s) {
    file_class::states& st = run.state(s);
    st.natom = 7;
    st.n3 = 21;
    file_class::kvx_allocate(st);
    // In wavenumbers these round to -109.74, -0.00, 0.00, 0.00, 0.22 and 0.44: the sign of a tiny
    // negative value stays.
    const double low[6] = {-0.0005, -1e-9, 0.0, 0.0, 1e-6, 2e-6};
    for (int i = 1; i <= 6; ++i) st.freq0(i) = low[i - 1];
    for (int k = 1; k <= 15; ++k) st.freq0(6 + k) = 0.001 * k;
    // A series unlike that of freq0, so a writer that took the wrong array would show: freq runs
    // from 21.95 to 460.90, the vibrations in freq0 from 219.47 to 3292.12.
    for (int i = 1; i <= 21; ++i) st.freq(i) = 0.0001 * i;
  }
  run.natom = 7;
  run.n3 = 21;
  return run;
}

TEST(ReportGeometry, OriginalFrequenciesTenToALineInWavenumbers) {
  const parameters::Run run = frequency_run();
  const std::string text = report_of([&](int unit) { kvx::print_freq0(run, unit, 1); });
  EXPECT_EQ(text, rule + "\n" +
                      "  Original freq\n"
                      "  Mol  1    Frequency (cm^-1)\n"
                      "    -109.74      -0.00       0.00       0.00       0.22       0.44     219.47     438.95"
                      "     658.42     877.90\n"
                      "    1097.37    1316.85    1536.32    1755.80    1975.27    2194.75    2414.22    2633.70"
                      "    2853.17    3072.64\n"
                      "    3292.12\n");
}

TEST(ReportGeometry, ProjectedFrequenciesOfEachStateInCallOrder) {
  const parameters::Run run = frequency_run();
  const std::string text = report_of([&](int unit) {
    kvx::print_freq(run, unit, 1);
    kvx::print_freq(run, unit, 2);
  });
  const std::string values =
      "      21.95      43.89      65.84      87.79     109.74     131.68     153.63     175.58     197.53     219.47\n"
      "     241.42     263.37     285.32     307.26     329.21     351.16     373.11     395.05     417.00     438.95\n"
      "     460.90\n";
  EXPECT_EQ(text, rule + "\n  Projected freq\n  Mol  1    Frequency (cm^-1)\n" + values + rule +
                      "\n  Projected freq\n  Mol  2    Frequency (cm^-1)\n" + values);
}

// Thirty is a multiple of ten, the case where a line break after every tenth value and another at
// the end would leave an empty fourth line.
TEST(ReportGeometry, ThirtyFrequenciesFillThreeLinesAndNoMore) {
  parameters::Run run;
  file_class::states& st = run.state(1);
  st.natom = 10;
  st.n3 = 30;
  // Nothing assigns freq after this, so the expected zeros rest on the allocation filling the
  // array with them.
  file_class::kvx_allocate(st);
  run.natom = 10;
  const std::string text = report_of([&](int unit) { kvx::print_freq(run, unit, 1); });
  const std::string zeros = "       0.00       0.00       0.00       0.00       0.00       0.00       0.00"
                            "       0.00       0.00       0.00\n";
  EXPECT_EQ(text, rule + "\n  Projected freq\n  Mol  1    Frequency (cm^-1)\n" + zeros + zeros + zeros);
}

TEST(ReportGeometry, AStateNumberOtherThanOneOrTwoIsAnIndexError) {
  const parameters::Run run = geometry_run();
  // The nearest values outside the valid range 1 to 2, one on each side.
  for (const int istate : {0, 3}) {
    try {
      report_of([&](int unit) { kvx::print_coord(run, unit, istate, "x"); });
      // The checks stand in the handler, so without this line a call that returned normally would
      // pass unnoticed.
      ADD_FAILURE() << istate << ": no error";
    } catch (const rt::Termination& t) {
      EXPECT_EQ(t.status(), 2);
      // The message has to name the array whose index was out of range.
      EXPECT_NE(t.message().find("'state'"), std::string::npos) << t.message();
    }
  }
}

}  // namespace
}  // namespace report_geometry_test

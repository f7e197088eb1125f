// The report's point-group section, against text written by hand from its
// record layouts: "Point group:",2X,A; (A6,2X,2A20) for the header and
// (A6,2X,2F20.2) per vibration, frequencies in hartree times 219474.6307;
// the file summary with (2X,10I10), (2X,10A10) and (2X,10F10.5) lines; and
// its guard on frequencies that the symmetry moved.
#include "kvx/output/report_point_group.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <tuple>

#include "kvx/reading/state_allocation.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"
#include "state_fixtures.hpp"

namespace report_point_group_test {
namespace {

// The fixtures divide by it, so that the tests can give frequencies in cm-1; the writer multiplies
// them back, and two decimals hide the rounding of the round trip.
constexpr double h = 219474.6307;  // cm-1 per hartree
// Eighty dashes. A complete table has three such lines: above and below the column header, and
// after the last row. A run that stops at a row lacks the third.
const std::string rule(80, '-');

// What the writer puts into a fresh report, and how it ended (-1: returned).
struct Written {
  std::string report;
  std::string out;
  int status = -1;
};

Written written(const std::function<void(int)>& write) {
  test_support::ScratchDir dir;
  const int unit = rt::get_free_fid();
  rt::open_write(unit, dir.file("kvx.out"), rt::WriteMode::replace);
  Written w;
  // The console text and the status come back whether the writer returned or stopped, so the unit
  // is closed either way and the rows written before a stop can still be read from the report.
  std::tie(w.out, w.status) = kvx_test::printed_and_status([&] { write(unit); });
  rt::close(unit);
  w.report = dir.read("kvx.out");
  return w;
}

// Water as the point-group step leaves it: three vibrations (cm-1 given).
file_class::states water(const double (&nosymm)[3], const double (&symm)[3]) {
  file_class::states st;
  st.natom = 3;
  st.n3 = 9;
  file_class::kvx_allocate(st);
  const int nat[3] = {8, 1, 1};
  const char* symbol[3] = {"O ", "H ", "H "};
  const double mass[3] = {15.99491462, 1.007825037, 1.007825037};
  for (int a = 1; a <= 3; ++a) {
    st.nat(a) = nat[a - 1];
    st.symbol(a) = symbol[a - 1];
    st.mass(a) = mass[a - 1];
  }
  // The group name fills its six characters here; shorter names and the species below are padded
  // with blanks to that width.
  st.new_pgrp = "C2V(y)";
  const char* irrep[3] = {"A1    ", "B1    ", "A1    "};
  // A bent molecule has six rigid motions, modes 1 to 6, so its three vibrations are modes 7 to 9
  // and take elements 0 to 2 of the arrays given.
  for (int i = 7; i <= 9; ++i) {
    st.irrep(i) = irrep[i - 7];
    // freq1 is what the nosymm column shows, the modes of the whole Hessian; freq is the symm_diag
    // column, from its symmetry blocks. The writer compares the two row by row.
    st.freq1(i) = nosymm[i - 7] / h;
    st.freq(i) = symm[i - 7] / h;
  }
  // Both texts are padded to the field's length, yet the summary shows them without the padding,
  // right-justified in 20 columns.
  st.ffreq_type = rt::fit("nwchem", file_class::file_type_len);
  st.ffreq_version = rt::fit("7.0.2", file_class::file_type_len);
  return st;
}

// Each report on water opens with this, the stopped one too, since a stop comes from a row and so
// after the header.
const std::string water_head =
    "Point group:  C2V(y)\n" + rule + "\n" + " irrep                nosymm           symm_diag\n" + rule + "\n";

// Follows the table when the writer gets to its end, with or without the warning. Masses are
// rounded to five decimals: 1.007825037 shows as 1.00783.
const std::string water_summary =
    "\n"
    "  file type          :              nwchem\n"
    "  file version       :               7.0.2\n"
    "\n"
    "  Number of atoms    :                   3\n"
    "\n"
    "  Atomic number      :\n"
    "           8         1         1\n"
    "\n"
    "  Atomic symbol      :\n"
    "           O         H         H\n"
    "\n"
    "  Atomic masses      :\n"
    "    15.99491   1.00783   1.00783\n";

TEST(PrintPointGroup, FrequenciesThatAgreeGiveTheTableAndTheFileSummary) {
  const file_class::states st = water({1595.27, 3657.05, 3755.93}, {1595.27, 3657.05, 3755.93});
  const Written w = written([&](int unit) { kvx::print_point_group(st, 1, false, unit); });
  // A normal return with nothing on the console: the table and the summary go to the report alone.
  EXPECT_EQ(w.status, -1);
  EXPECT_EQ(w.out, "");
  EXPECT_EQ(w.report, water_head +
                          "    A1               1595.27             1595.27\n"
                          "    B1               3657.05             3657.05\n"
                          "    A1               3755.93             3755.93\n" +
                          rule + "\n" + water_summary);
}

TEST(PrintPointGroup, AVibrationMovedBy1cm1AddsTheWarningAfterTheTable) {
  // Only the second vibration moves, from 3657.05 to 3658.05. That is more than 0.01 cm-1, which
  // brings the warning, but not more than 5 cm-1, which would stop the run.
  const file_class::states st = water({1595.27, 3657.05, 3755.93}, {1595.27, 3658.05, 3755.93});
  const Written w = written([&](int unit) { kvx::print_point_group(st, 1, false, unit); });
  EXPECT_EQ(w.status, -1);
  // The warning belongs to the report; the console stays empty and the run goes on.
  EXPECT_EQ(w.out, "");
  EXPECT_EQ(w.report, water_head +
                          "    A1               1595.27             1595.27\n"
                          "    B1               3657.05             3658.05\n"
                          "    A1               3755.93             3755.93\n" +
                          rule + "\n" + "\n" + "Warning: frequences are changed after finding symmetry!\n" +
                          water_summary);
}

// The stop names the state, its file and group, the vibration and both
// frequencies, and what runs instead.
TEST(PrintPointGroup, AVibrationMovedBy6cm1StopsWithExit1AfterItsRowNamingTheStateAndTheRemedy) {
  // A move of 6 cm-1 in the second vibration, past the limit of 5.00 that the message quotes.
  file_class::states st = water({1595.27, 3657.05, 3755.93}, {1595.27, 3663.05, 3755.93});
  // Padded to the field's own length; the message has to give the name without the blanks.
  st.ffreq = rt::fit("h2o_t1.out", st.ffreq.size());
  // Quoted in the message as the tolerance in bohr; the limit that the vibration breaks is the one
  // in cm-1.
  st.symm_tol = 0.01;
  const Written w = written([&](int unit) { kvx::print_point_group(st, 2, false, unit); });
  EXPECT_EQ(w.status, rt::exit_data_error);
  // Mode 8 is called vibration 2 because the six rigid motions are not counted. The row at fault
  // is on the console as well as in the report.
  EXPECT_EQ(w.out,
            " Symmetric diagonalization are not same as diagonalization\n"
            "    B1               3657.05             3663.05\n"
            "State 2 (h2o_t1.out), point group C2V(y): vibration 2 (mode 8) is 3657.05 cm-1 from the whole Hessian "
            "and 3663.05 cm-1 from its symmetry blocks, more than 5.00 cm-1 apart.\n"
            "The geometry has the symmetry of C2V(y) within symm_tol = 0.01 bohr, but its Hessian has not: its "
            "blocks do not give the state's modes.\n"
            "enforce_symm = .true. makes the geometry and the Hessian exactly symmetric in C2V(y) before the modes are "
            "blocked; without point_group the modes are not labelled by species.\n"
            " Stop!\n");
  // The report ends with the row at fault: the third vibration, the closing line and the summary
  // are not written.
  EXPECT_EQ(w.report, water_head +
                          "    A1               1595.27             1595.27\n"
                          "    B1               3657.05             3663.05\n");
}

// With enforce_symm given, the stop says that it ran and offers the run
// without point_group alone.
TEST(PrintPointGroup, AVibrationMovedAfterEnforceSymmStopsWithoutOfferingItAgain) {
  file_class::states st = water({1595.27, 3657.05, 3755.93}, {1595.27, 3663.05, 3755.93});
  st.ffreq = rt::fit("h2o_t1.out", st.ffreq.size());
  st.symm_tol = 0.05;
  // The third argument says that enforce_symm was given. The frequencies are those of the test
  // before, so the changed advice comes from this flag.
  const Written w = written([&](int unit) { kvx::print_point_group(st, 1, true, unit); });
  EXPECT_EQ(w.status, rt::exit_data_error);
  EXPECT_EQ(w.out,
            " Symmetric diagonalization are not same as diagonalization\n"
            "    B1               3657.05             3663.05\n"
            "State 1 (h2o_t1.out), point group C2V(y): vibration 2 (mode 8) is 3657.05 cm-1 from the whole Hessian "
            "and 3663.05 cm-1 from its symmetry blocks, more than 5.00 cm-1 apart.\n"
            "enforce_symm made the geometry and the Hessian symmetric in C2V(y) (symm_tol = 0.05 bohr), yet the "
            "blocks do not give the state's modes.\n"
            "Without point_group the run goes on, the modes not labelled by species.\n"
            " Stop!\n");
}

// The double d with d * 219474.6307 equal to target exactly.
double hartree_for_exactly(double target) {
  // The quotient is rounded, so its product with h can miss the target by a little. The loops step
  // to the neighbouring doubles, up until the product is no longer below the target, then down
  // until it is no longer above. Stepping towards 1.0 goes up only while d is below 1, which holds
  // for targets below 219474.6307.
  double d = target / h;
  while (d * h < target) d = std::nextafter(d, 1.0);
  while (d * h > target) d = std::nextafter(d, 0.0);
  // Where no double gives the target, the search ends just below it. This check then fails the
  // test that called, but d is still returned.
  EXPECT_EQ(d * h, target) << "no double lands on " << target;
  return d;
}

// Both limits are exclusive: a move has to be larger than 0.01 cm-1 to warn and larger than 5 cm-1
// to stop.
TEST(PrintPointGroup, MovesOfExactly5AndExactly001cm1NeitherWarnNorStop) {
  file_class::states st = water({0, 0, 0}, {0, 0, 0});
  const double five = hartree_for_exactly(5.0);
  const double cent = hartree_for_exactly(0.01);
  st.freq1(7) = five;  // moved from d to 2d: by d exactly
  // Doubling is exact in binary, so twice the value converts to exactly 10 cm-1. The move is 5
  // cm-1 to the last bit whether the difference is taken before or after the conversion.
  st.freq(7) = 2 * five;
  st.freq1(8) = cent;
  // The same on the lower limit: 0.01 has no exact binary form, so the move equals the double
  // nearest to it.
  st.freq(8) = 2 * cent;
  const Written w = written([&](int unit) { kvx::print_point_group(st, 1, false, unit); });
  EXPECT_EQ(w.status, -1);
  EXPECT_EQ(w.out, "");
  EXPECT_EQ(w.report, water_head +
                          "    A1                  5.00               10.00\n"
                          "    B1                  0.01                0.02\n"
                          "    A1                  0.00                0.00\n" +
                          rule + "\n" + water_summary);
}

TEST(PrintPointGroup, ADiatomicHasAHeaderAndNoRows) {
  file_class::states st;
  st.natom = 2;
  // Rows begin with mode 7 and this molecule's last mode is 6, so the closing line follows
  // directly on the one under the column header.
  st.n3 = 6;
  file_class::kvx_allocate(st);
  st.nat(1) = 7;
  st.nat(2) = 7;
  st.symbol(1) = "N ";
  st.symbol(2) = "N ";
  st.mass(1) = 14.003074008;
  st.mass(2) = 14.003074008;
  // A name shorter than six characters is printed with its blanks, hence the three before the line
  // end in the expected text; the name in the water tests is too long to show this.
  st.new_pgrp = "D2H   ";
  st.ffreq_type = rt::fit("gaussian", file_class::file_type_len);
  st.ffreq_version = rt::fit("g16", file_class::file_type_len);
  const Written w = written([&](int unit) { kvx::print_point_group(st, 1, false, unit); });
  EXPECT_EQ(w.report, "Point group:  D2H   \n" + rule + "\n" + " irrep                nosymm           symm_diag\n" +
                          rule + "\n" + rule + "\n" +
                          "\n"
                          "  file type          :            gaussian\n"
                          "  file version       :                 g16\n"
                          "\n"
                          "  Number of atoms    :                   2\n"
                          "\n"
                          "  Atomic number      :\n"
                          "           7         7\n"
                          "\n"
                          "  Atomic symbol      :\n"
                          "           N         N\n"
                          "\n"
                          "  Atomic masses      :\n"
                          "    14.00307  14.00307\n");
}

TEST(PrintPointGroup, ElevenAtomsTakeTwoLinesAndALongFileTypeIsCutAt20) {
  file_class::states st;
  // One atom more than a line holds, so each of the three lists runs on to a second line with a
  // single entry.
  st.natom = 11;
  st.n3 = 33;
  file_class::kvx_allocate(st);
  for (int a = 1; a <= 11; ++a) {
    // The eleventh atom differs from the ten before it, so the second lines (17, Cl, 34.96885)
    // show that it is this atom which is carried over.
    st.nat(a) = a <= 10 ? 6 : 17;
    st.symbol(a) = a <= 10 ? "C " : "Cl";
    st.mass(a) = a <= 10 ? 12.0 : 34.968852682;
  }
  st.new_pgrp = "C1    ";
  // The first 20 characters are kept, "a type name longer t", and fill the column so that no blank
  // is left after the colon.
  st.ffreq_type = rt::fit("a type name longer than twenty", file_class::file_type_len);
  st.ffreq_version = rt::fit("1", file_class::file_type_len);
  const Written w = written([&](int unit) { kvx::print_point_group(st, 1, false, unit); });
  // The comparison starts at the summary, which leaves out the 27 rows of the table (33 modes less
  // 6); one of them is looked for at the end.
  const std::size_t at = w.report.find("  file type");
  // Ends the test here when the summary is absent, since substr would throw on npos, and shows the
  // report instead.
  ASSERT_NE(at, std::string::npos) << w.report;
  EXPECT_EQ(w.report.substr(at),
            "  file type          :a type name longer t\n"
            "  file version       :                   1\n"
            "\n"
            "  Number of atoms    :                  11\n"
            "\n"
            "  Atomic number      :\n"
            "           6         6         6         6         6         6         6         6         6         6\n"
            "          17\n"
            "\n"
            "  Atomic symbol      :\n"
            "           C         C         C         C         C         C         C         C         C         C\n"
            "          Cl\n"
            "\n"
            "  Atomic masses      :\n"
            "    12.00000  12.00000  12.00000  12.00000  12.00000  12.00000  12.00000  12.00000  12.00000  12.00000\n"
            "    34.96885\n");
  // Each of the 27 vibrations of the table is a row of the single species.
  EXPECT_NE(w.report.find("     A" + std::string(18, ' ') + "0.00" + std::string(16, ' ') + "0.00\n"),
            std::string::npos);
}

}  // namespace
}  // namespace report_point_group_test

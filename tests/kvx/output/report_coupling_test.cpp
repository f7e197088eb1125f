// The report's coupling section, against text written from its record table.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "coupling_fixtures.hpp"
#include "file/line_search.hpp"
#include "kvx/output/report_coupling.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"
#include "text_files.hpp"

namespace {

// The frequencies below are stored in hartree, and this factor carries round wavenumbers there, so
// that the printed column comes back to values such as 1000.0000.
constexpr double cm_per_hartree = 219474.6307;

// Water reported as state 2, every quantity with its own simple values so
// that a swapped pair of columns or tables shows.
file_class::states reported_water() {
  file_class::states st = kvx_test::water_state("water_nacme.out");
  // Type and version are printed flush right in 20 columns: the 12 characters of this name follow
  // eight blanks after the colon.
  st.fnacm_type = rt::fit("GAUSSIAN LOG", file_class::file_type_len);
  st.fnacm_version = rt::fit("G09RevD.01", file_class::file_type_len);
  // One energy gives three printed numbers: 0.25 hartree is 6.802849 eV and, times 219474.6307,
  // 54868.66 cm-1.
  st.e_vert = 0.25;
  for (int i = 1; i <= 3; ++i) {
    // One row for each table in the order of the assignments below, one column for x, y and z. A
    // factor i makes the atoms differ: 0.125 * i prints as 0.125, 0.250 and 0.375 down the first
    // column.
    const double f[4][3] = {
        {0.125 * i, -0.5, 1.0}, {-0.125 * i, 0.5, 2.0}, {0.0625 * i, 0.0, -0.75}, {0.0, 0.0625 * i, -1.25}};
    const double q[2][3] = {{0.001 * i, 0.002, 0.003}, {0.004, 0.005 * i, -0.006}};
    for (int k = 1; k <= 3; ++k) {
      // The component is the first index and the atom the second. Fields ending in 0 fill the left
      // half of a printed row, before rotation, their partners the right half.
      st.tranele0(k, i) = f[0][k - 1];
      st.tranele(k, i) = f[1][k - 1];
      st.nacme_x0(k, i) = f[2][k - 1];
      st.nacme_x(k, i) = f[3][k - 1];
      st.nacme_xq0(k, i) = q[0][k - 1];
      st.nacme_xq(k, i) = q[1][k - 1];
    }
  }
  // The norms are set by hand and do not follow from the tables: nacme_x0 above has a norm near
  // 1.32, not 1.5. The expected text therefore holds only if the report prints the stored norms.
  st.nacme_x_norm0 = 1.5;
  st.nacme_x_norm = 2.5;
  st.nacme_xq_norm0 = 0.01;
  st.nacme_xq_norm = 0.02;
  st.nacme_q_norm0 = 0.75;
  st.nacme_q_norm = 1.25;
  const double wavenumber[9] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1000.0, -250.0, 3000.5};
  // The 9s mark modes 1 to 6, which the first test expects to be left out. A list that started too
  // early would show them.
  const double q0[9] = {-9, -9, -9, -9, -9, -9, 0.000123456, -0.5, 0.25};
  const double q[9] = {9, 9, 9, 9, 9, 9, 0.1, 0.2, -0.3};
  for (int m = 1; m <= 9; ++m) {
    // The signed wavenumber is kept, so mode 8 must print as -250.0000.
    st.freq(m) = wavenumber[m - 1] / cm_per_hartree;
    st.nacme_q0(m) = q0[m - 1];
    st.nacme_q(m) = q[m - 1];
  }
  return st;
}

// Returns the section as text by way of a real file. The unit has to be closed before the file is
// read back, or buffered records could be absent.
std::string report_of(const file_class::states& st, int istate, int natom) {
  test_support::ScratchDir dir;
  int unit = 0;
  lib::get_free_fid(unit);
  rt::open_write(unit, dir.file("kvx.out"), rt::WriteMode::replace);
  kvx::print_nacm(st, istate, unit, natom);
  rt::close(unit);
  return dir.read("kvx.out");
}

using test_support::lines_of;

TEST(PrintNacm, WritesTheSectionRecordByRecord) {
  // The whole section is compared as one string, so blank lines, rules and column widths count
  // too. In the mode table n is m - 6, which numbers modes 7 to 9 as 1 to 3.
  const std::string expected =
      "________________________________________________________________________________\n"
      "  Information of NACME\n"
      "________________________________________________________________________________\n"
      "\n"
      "  NACME file 2       :  water_nacme.out\n"
      "  NACME file type    :        GAUSSIAN LOG\n"
      "  NACME file version :          G09RevD.01\n"
      "  Excited energy =    0.250000 au =    6.802849 eV =   54868.66 cm-1\n"
      "\n"
      "========= Transition Elecric Field (atomic unit) ======\n"
      "==============================before rotation==================================after rotation==========\n"
      "\n"
      "    1  O        0.125000      -0.500000       1.000000          -0.125000       0.500000       2.000000\n"
      "    2  H        0.250000      -0.500000       1.000000          -0.250000       0.500000       2.000000\n"
      "    3  H        0.375000      -0.500000       1.000000          -0.375000       0.500000       2.000000\n"
      "\n"
      "================================================================================\n"
      "\n"
      "========= NACME(x) before scaling (atomic unit) =======\n"
      "    <\\psi_f | d \\psi_i / dR >  \n"
      "=== <\\psi_f | dV/dR | \\psi_i> / \\Delta_E  \n"
      "==============================before rotation==================================after rotation==========\n"
      "\n"
      "    1  O        0.062500       0.000000      -0.750000           0.000000       0.062500      -1.250000\n"
      "    2  H        0.125000       0.000000      -0.750000           0.000000       0.125000      -1.250000\n"
      "    3  H        0.187500       0.000000      -0.750000           0.000000       0.187500      -1.250000\n"
      "\n"
      "  ----------------------------------------------------\n"
      "    norm of NACME(x) is        1.500000 au       2.500000 au\n"
      "======================================================\n"
      "\n"
      "========= NACME(q) before scaling (atomic unit) =======\n"
      "==================== q = sqrt(m) x  ===================\n"
      "==============================before rotation==================================after rotation==========\n"
      "\n"
      "    1  O        0.001000       0.002000       0.003000           0.004000       0.005000      -0.006000\n"
      "    2  H        0.002000       0.002000       0.003000           0.004000       0.010000      -0.006000\n"
      "    3  H        0.003000       0.002000       0.003000           0.004000       0.015000      -0.006000\n"
      "\n"
      "________________________________________________________________________________\n"
      "    norm of NACME(q) is        0.010000 au       0.020000 au\n"
      "================================================================================\n"
      "\n"
      "================ NACME(Q) (atomic unit) ===============\n"
      "==============================before rotation==================================after rotation==========\n"
      "\n"
      "    m    n     freq(cm-1)    nacme_L(au)\n"
      "\n"
      "    7    1      1000.0000    0.000123456        0.100000000\n"
      "    8    2      -250.0000   -0.500000000        0.200000000\n"
      "    9    3      3000.5000    0.250000000       -0.300000000\n"
      "\n"
      "________________________________________________________________________________\n"
      "    norm of NACME(Q) is        0.750000 au       1.250000 au\n"
      "================================================================================\n"
      "\n"
      "________________________________________________________________________________\n";
  // State number 2 appears in the "NACME file 2" label, and the atom count 3 gives three rows in
  // each table by atom.
  EXPECT_EQ(report_of(reported_water(), 2, 3), expected);
}

TEST(PrintNacm, StartModeOneListsEveryModeAndLongNamesAreKeptOrCut) {
  file_class::states st = reported_water();
  // Listing from mode 1 adds six rows to the 57 lines of the section above.
  st.start_mode = 1;
  // 163 characters, far wider than the 20 columns of the type field.
  const std::string long_name = "/data/" + std::string(150, 'c') + "/s1.log";
  st.fnacm = rt::fit(long_name, file_class::file_name_len);
  st.fnacm_type = rt::fit("LONGER TYPE THAN TWENTY", file_class::file_type_len);
  const std::vector<std::string> lines = lines_of(report_of(st, 1, 3));
  // The name is written at its own length, the type cut to 20 characters.
  EXPECT_EQ(lines.at(4), "  NACME file 1       :  " + long_name);
  EXPECT_EQ(lines.at(5), "  NACME file type    :LONGER TYPE THAN TWE");
  // Modes 1 to 9, n from -5; then the rest of the section as before.
  EXPECT_EQ(lines.size(), 57u + 6u);
  // Index 48 is where mode 7 stood in the shorter list. Mode 1 now takes it, with n = 1 - 6 = -5
  // and the marker values -9 and 9, and mode 7 moves six lines down to index 54.
  EXPECT_EQ(lines.at(48), "    1   -5         0.0000   -9.000000000        9.000000000");
  EXPECT_EQ(lines.at(54), "    7    1      1000.0000    0.000123456        0.100000000");
}

}  // namespace

// The coupling file kvx.cart.nac: its records against hand-computed values,
// and the couplings over all 3N modes of the state they belong to, in the
// rows of the two-state mode table.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "coupling_fixtures.hpp"
#include "kvx/relation/get_nacme_n3.hpp"
#include "kvx/parameters.hpp"
#include "kvx/output/write_nacme.hpp"
#include "rt/array.hpp"
#include "scratch_dir.hpp"
#include "text_files.hpp"
#include "state_fixtures.hpp"

namespace nacme_file_test {
namespace {

using kvx_test::printed_and_status;
using test_support::lines_of;

// Records 3 to 30, after the mode count, for a gap of 0.25 hartree.
const char* const header_after_count =
    "\n"
    " Energy Difference at present geometry:\n"
    "\n"
    "   0.2500000000 a.u. =    6.8028490425 eV =  54868.65767500 cm-1\n"
    "\n"
    " Derivative Coupling before scaling and after scaling\n"
    "\n"
    " STEP 1:  Read nacm from output file.\n"
    R"(          nacm_x = < \Psi_b | \frac{ \parital H }{ \partial x_{i \alpha} | \Psi_a > / ( E_a - E_b )  (au))" "\n"
    "\n"
    " STEP 2:  Transform the coordinates form x to q.\n"
    R"(          nacm_q = < \Psi_b | \frac{ \parital H }{ \partial q_{i \alpha} | \Psi_a > / ( E_a - E_b )  (au))" "\n"
    R"(          where q_{i \alpha} = \sqrt(m_i) * x_{i \alpha})" "\n"
    "\n"
    " STEP 3:  Transform the coordinates form q to normal mode coordinates Q.\n"
    R"(          nacm_q = < \Psi_b | \frac{ \parital H }{ \partial Q_j | \Psi_a > / ( E_a - E_b )  (au))" "\n"
    "\n"
    R"( STEP 4:  Transform the normal mode coordinates Q to dimensionless coordinates Q^\prime.)" "\n"
    R"(          nacm_q = < \Psi_b | \frac{ \parital H }{ \partial Q^\prime_j | \Psi_a > / ( E_a - E_b )  (au))" "\n"
    R"(          where Q^\prime = Q * SQRT(w),    and w is the corresponding frequency.)" "\n"
    "\n"
    R"(     nacm_before(  au):   < \Psi_b | d/dQ \Psi_a >                                (  au))" "\n"
    R"(     nacm_before(   1):   < \Psi_b | d/dQ \Psi_a >  / SQRT(w/hbar)                (   1))" "\n"
    R"(     nacm_after (  au):   < \Psi_b | d/dQ \Psi_a > * ( E_a - E_b ) / SQRT(w/hbar) (  au))" "\n"
    R"(     nacm_after (cm-1):   < \Psi_b | d/dQ \Psi_a > * ( E_a - E_b ) / SQRT(w/hbar) (cm-1))" "\n"
    "\n"
    "     m     n irrep  freq(cm-1)   nacm_before(au)    nacm_before(1)    nacm_after(au)  nacm_after(cm-1)"
    "    nacm_after(eV)    nacm_lin(cm-1)   nacm_jpca(cm-1)    nacm_jpca(s-1)\n"
    "\n";

// Twelve modes (four atoms) with a gap of 0.25 hartree: mode 7 at 0.01
// hartree with coupling 0.002, mode 8 imaginary (-0.04) with 0.004, every
// other mode at 0.02 i without coupling.
struct TwelveModes {
  rt::Array<double, 1> freq{"freq", 12};
  rt::Array<std::string, 1> irrep{"irrep", 12};
  rt::Array<double, 1> nacme{"nacme", 12};
  TwelveModes() {
    for (int i = 1; i <= 12; ++i) {
      freq(i) = 0.02 * i;
      // Labels are padded to six characters, and the file right-aligns them in a six-column field,
      // as in row 7.
      irrep(i) = "A     ";
      nacme(i) = 0.0;
    }
    freq(7) = 0.01;
    nacme(7) = 0.002;
    // The minus sign marks the mode as imaginary. The size is chosen so that 0.004 / sqrt(0.04) =
    // 0.02 equals 0.002 / sqrt(0.01) of mode 7, and the two rows share the columns that do not
    // depend on the frequency alone.
    freq(8) = -0.04;
    nacme(8) = 0.004;
    irrep(10) = "B2    ";
  }
};

// By hand, with E = 0.25 and w, g of the row: g / sqrt|w| = 0.02 for modes 7
// and 8, a = E g / sqrt|w| = 0.005 hartree (1097.37 cm-1, 0.136057 eV);
// mode 7: a w / E / sqrt(2) = 1.41421e-4 hartree = 31.0384 cm-1, and
// w (a / E)^2 = 4e-6 hartree = 0.877899 cm-1 = 1.65365e11 s-1; mode 8 four
// times both, with w's sign removed.
const char* const row7 =
    "     7     1     A     2194.75      0.0020000000      0.0200000000      0.0050000000           1097.37"
    "          0.136057       31.03839993        0.87789852    1.65365493E+11";
// The frequency column keeps the sign, -0.04 hartree being -8778.99 cm-1, while the columns
// derived from it use the magnitude and stay positive.
const char* const row8 =
    "     8     2     A    -8778.99      0.0040000000      0.0200000000      0.0050000000           1097.37"
    "          0.136057      124.15359973        3.51159409    6.61461973E+11";
// A mode without coupling still gets its row, with zeros in the derived columns. Its own label,
// B2, shows that labels follow their modes.
const char* const row10 =
    "    10     4    B2    43894.93      0.0000000000      0.0000000000      0.0000000000              0.00"
    "          0.000000        0.00000000        0.00000000    0.00000000E+00";

TEST(WriteNacme, AllModesFromStartMode1WithTheDerivedColumnsComputedByHand) {
  test_support::ScratchDir dir;
  const TwelveModes t;
  kvx::write_nacme(dir.file("kvx.cart.nac"), 12, 0.25, t.freq, t.irrep, t.nacme, 1);
  const std::string text = dir.read("kvx.cart.nac");
  // The 17 characters are the empty first record with its newline and the 15-column count record
  // with its newline. The fixed header text is compared from there on.
  EXPECT_EQ(text.substr(0, 17), "\n    N3:      12\n");
  EXPECT_EQ(text.substr(17, std::string(header_after_count).size()), header_after_count);

  const std::vector<std::string> lines = lines_of(text);
  // Thirty header records, one row per mode and the closing " End". Counted from 0, the row of
  // mode i is therefore lines[29 + i], which puts mode 7 at lines[36].
  ASSERT_EQ(lines.size(), 30u + 12u + 1u);
  for (int i = 1; i <= 12; ++i) {
    SCOPED_TRACE("mode " + std::to_string(i));
    const std::string& row = lines[29 + i];
    EXPECT_EQ(std::stoi(row.substr(0, 6)), i);
    // n is m - 6 whatever the start mode, so the first vibration, mode 7, has n = 1.
    EXPECT_EQ(std::stoi(row.substr(6, 6)), i - 6) << "n runs from -5 over the translations and rotations";
  }
  EXPECT_EQ(lines[36], row7);
  EXPECT_EQ(lines[37], row8);
  EXPECT_EQ(lines[39], row10);
  EXPECT_EQ(lines.back(), " End");
}

TEST(WriteNacme, StartMode7ListsTheVibrationsUnderN3Minus6) {
  test_support::ScratchDir dir;
  const TwelveModes t;
  kvx::write_nacme(dir.file("kvx.cart.nac"), 12, 0.25, t.freq, t.irrep, t.nacme, 7);
  const std::vector<std::string> lines = lines_of(dir.read("kvx.cart.nac"));
  ASSERT_EQ(lines.size(), 30u + 6u + 1u);
  EXPECT_EQ(lines[1], "  N3-6:       6");
  // The header has the same 30 records as with start mode 1, so the first row is again at index
  // 30. It now belongs to mode 7 and has the same text, since m and n do not depend on where the
  // list begins.
  EXPECT_EQ(lines[30], row7);
  EXPECT_EQ(lines[31], row8);
}

// A coupling along a mode of zero frequency has no dimensionless form
// (g / sqrt|w| is infinite): the run stops before the file is opened, and an
// earlier file stays.
TEST(WriteNacme, ACouplingAlongAZeroFrequencyStopsBeforeTheFile) {
  test_support::ScratchDir dir;
  TwelveModes t;
  t.freq(9) = 0.0;
  // The coupling must not be zero here: 0.001 / sqrt(0) is infinite, and that is what the message
  // reports. Mode 9 lies within the range listed from start mode 7.
  t.nacme(9) = 0.001;
  dir.write("kvx.cart.nac", "earlier\n");
  const auto [out, status] = printed_and_status(
      [&] { kvx::write_nacme(dir.file("kvx.cart.nac"), 12, 0.25, t.freq, t.irrep, t.nacme, 7); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "Error! " + dir.file("kvx.cart.nac") +
                     ": nacm_before(1) of mode 9 is Infinity, which cannot be written as a number in its f18.10 "
                     "field.\nIt comes from the mode's frequency 0.00000000E+00 cm-1, its coupling 1.00000000E-03 and "
                     "the energy difference 2.50000000E-01 hartree.\nStop!\n");
  // The earlier content proves that the values are checked before the file is opened, since
  // opening it for writing would have emptied it.
  EXPECT_EQ(dir.read("kvx.cart.nac"), "earlier\n");
}

TEST(WriteNacme, AnotherStartModeExits1WithoutAFile) {
  test_support::ScratchDir dir;
  const TwelveModes t;
  const auto [out, status] = printed_and_status(
      [&] { kvx::write_nacme(dir.file("kvx.cart.nac"), 12, 0.25, t.freq, t.irrep, t.nacme, 3); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, " start_mode is wrong! Exit!\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("kvx.cart.nac")));
}

// A state of four atoms with orthonormal modes, coupling g_m = 0.001 m along
// its mode m (g_m with cm the identity: nacme_x = sqtmass g), frequency
// 0.01 m hartree, gap e_vert.
file_class::states coupled_state(double e_vert, bool identity_modes) {
  file_class::states st = kvx_test::empty_state(4, "h2co.log", "nacme.out");
  st.ifnac = true;
  st.e_vert = e_vert;
  st.cm = kvx_test::orthonormal_modes(12);
  for (int a = 1; a <= 4; ++a) {
    st.massau(a) = 1822.88853 * (a == 1 ? 12.0 : a == 2 ? 15.99491 : 1.007825);
    // The root of an atom's mass is repeated for its x, y and z, at the places 3(a - 1) + k of the
    // list of twelve coordinates.
    for (int k = 1; k <= 3; ++k) st.sqtmass(3 * (a - 1) + k) = std::sqrt(st.massau(a));
  }
  for (int m = 1; m <= 12; ++m) {
    st.freq(m) = 0.01 * m;
    st.irrep(m) = m % 2 ? "A1    " : "B2    ";
    // order(row, 1) names the mode of state 1 that a row shows. Here each row shows the mode of
    // its own number, and a test that needs another pairing exchanges entries afterwards.
    st.order(m, 1) = m;
    // With the identity in place of the orthonormal modes, mode m is coordinate m alone, so the
    // projection can be read off coordinate by coordinate.
    if (identity_modes)
      for (int j = 1; j <= 12; ++j) st.cm(j, m) = j == m ? 1.0 : 0.0;
  }
  for (int a = 1; a <= 4; ++a)
    for (int k = 1; k <= 3; ++k) {
      const int j = 3 * (a - 1) + k;
      // Division by the root mass leaves 0.001 j, the coupling expected for mode j. With the
      // orthonormal modes the coupling stays zero, and the test fills in its own.
      st.nacme_x(k, a) = identity_modes ? st.sqtmass(j) * 0.001 * j : 0.0;
    }
  return st;
}

// The coupling column (nacm_before(au)) and the frequency of each row.
struct Row {
  double freq_cm;
  double coupling;
};
// Reads the rows between the 30 header records and the closing " End", which the bound i + 1
// leaves out. The labels and both numbers end at column 18, so the frequency takes the next 12
// columns and the coupling the 18 after those.
std::vector<Row> table_rows(const std::string& text) {
  std::vector<Row> rows;
  const std::vector<std::string> lines = lines_of(text);
  for (std::size_t i = 30; i + 1 < lines.size(); ++i)
    rows.push_back({std::stod(lines[i].substr(18, 12)), std::stod(lines[i].substr(30, 18))});
  return rows;
}

TEST(GetNacmeN3, RowsFollowThePairingAndCoverAllModes) {
  test_support::ScratchDir dir;
  // The base name is given without a directory, so the file goes to the current one, which must be
  // the scratch directory.
  kvx_test::InDirectory in(dir.path());
  parameters::Run run;
  run.state(1) = coupled_state(0.2, true);
  run.state(1).start_mode = 7;  // the report's first mode, not the file's
  // Pairing: rows 7 and 8 exchange their modes.
  run.state(1).order(7, 1) = 8;
  // Swapping two entries keeps the pairing a permutation, so the file still shows twelve different
  // modes.
  run.state(1).order(8, 1) = 7;
  kvx::get_nacme_n3(run.state, "kvx.cart", 1);

  // nacme_q is numbered by mode and stays untouched by the pairing, which takes effect when the
  // rows are written.
  for (int m = 1; m <= 12; ++m) EXPECT_NEAR(run.state(1).nacme_q(m), 0.001 * m, 1e-15);
  const std::vector<Row> rows = table_rows(dir.read("kvx.cart.nac"));
  ASSERT_EQ(rows.size(), 12u);
  for (int i = 1; i <= 12; ++i) {
    const int mode = i == 7 ? 8 : i == 8 ? 7 : i;
    // The tolerances follow the printed digits: two decimals for the frequency in cm-1 and ten for
    // the coupling.
    EXPECT_NEAR(rows[i - 1].freq_cm, 0.01 * mode * 219474.6307, 0.005) << "row " << i;
    EXPECT_NEAR(rows[i - 1].coupling, 0.001 * mode, 1e-10) << "row " << i;
  }
  const std::vector<std::string> lines = lines_of(dir.read("kvx.cart.nac"));
  EXPECT_EQ(lines[36].substr(12, 6), "    B2") << "row 7 carries mode 8's label";
}

TEST(GetNacmeN3, ACouplingAlongOneModeCouplesThatModeAlone) {
  parameters::Run run;
  run.state(2) = coupled_state(0.2, false);
  // A reference into run, not a copy: the coupling set through it reaches get_nacme_n3, and the
  // results are read back through it.
  file_class::states& st = run.state(2);
  for (int a = 1; a <= 4; ++a)
    for (int k = 1; k <= 3; ++k) {
      const int j = 3 * (a - 1) + k;
      // A vector along mode 9, weighted by the root masses. Dividing by them leaves 0.03 times
      // column 9 of cm, and since the columns are orthonormal, the projection gives 0.03 for mode
      // 9 and zero for the others.
      st.nacme_x(k, a) = 0.03 * st.sqtmass(j) * st.cm(j, 9);
    }
  test_support::ScratchDir dir;
  kvx::get_nacme_n3(run.state, dir.file("kvx.cart"), 2);
  for (int m = 1; m <= 12; ++m) EXPECT_NEAR(st.nacme_q(m), m == 9 ? 0.03 : 0.0, 1e-15) << "mode " << m;
  for (int a = 1; a <= 4; ++a)
    for (int k = 1; k <= 3; ++k) {
      // Exact equality is meant: the expected value repeats the same single division. The next
      // check covers the copy of it in one list, x, y and z of atom 1 first.
      EXPECT_EQ(st.nacme_xq(k, a), st.nacme_x(k, a) / st.sqtmass(3 * (a - 1) + k));
      EXPECT_EQ(st.nacme_xq_n3(3 * (a - 1) + k), st.nacme_xq(k, a));
    }
  EXPECT_TRUE(std::filesystem::exists(dir.file("kvx.cart.nac"))) << "state 2 holds the couplings";
}

TEST(GetNacmeN3, WhenBothStatesHoldCouplingsTheFileIsTheChosenStates) {
  for (int chosen : {1, 2}) {
    SCOPED_TRACE("proj_nacme = " + std::to_string(chosen));
    test_support::ScratchDir dir;
    parameters::Run run;
    // The two gaps differ, so the energy printed in the header tells whose couplings were written.
    run.state(1) = coupled_state(0.25, true);
    run.state(2) = coupled_state(0.5, true);
    kvx::get_nacme_n3(run.state, dir.file("kvx.cart"), chosen);
    const std::vector<std::string> lines = lines_of(dir.read("kvx.cart.nac"));
    ASSERT_GT(lines.size(), 5u);
    EXPECT_EQ(lines[5].substr(0, 15), chosen == 1 ? "   0.2500000000" : "   0.5000000000");
    EXPECT_NEAR(run.state(1).nacme_q(12), 0.012, 1e-15) << "both states are projected";
    EXPECT_NEAR(run.state(2).nacme_q(12), 0.012, 1e-15);
  }
}

TEST(GetNacmeN3, WithoutMatchingCouplingsNothingIsWritten) {
  test_support::ScratchDir dir;
  parameters::Run run;
  run.state(1) = coupled_state(0.25, true);
  run.state(1).ifnac = false;
  // A value that the projection would replace by 0.003, so it shows whether the state was passed
  // over.
  run.state(1).nacme_q(3) = 7.0;
  kvx::get_nacme_n3(run.state, dir.file("kvx.cart"), 1);
  EXPECT_FALSE(std::filesystem::exists(dir.file("kvx.cart.nac")));
  EXPECT_EQ(run.state(1).nacme_q(3), 7.0) << "the members keep their content";
}

TEST(GetNacmeN3, ALongBaseNameIsCutTo200Characters) {
  test_support::ScratchDir dir;
  kvx_test::InDirectory in(dir.path());
  parameters::Run run;
  run.state(1) = coupled_state(0.25, true);
  // 197 characters and ".nac" make 201, one too many, and the cut takes the last letter of the
  // extension. A name relative to the current directory keeps the path of the scratch directory
  // out of that count.
  kvx::get_nacme_n3(run.state, std::string(197, 'a'), 1);
  EXPECT_TRUE(std::filesystem::exists(std::string(197, 'a') + ".na"));
}

}  // namespace
}  // namespace nacme_file_test

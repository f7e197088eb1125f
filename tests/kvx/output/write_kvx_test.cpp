// The result-file family (kvx.cart.dat and its companions) on hand-built
// state pairs: byte for byte against what gfortran writes from the record
// layouts, record by record against text written out by hand, and read back
// by the spectrum program's rules and by the unformatted record rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "kvx/output/write_kvx.hpp"
#include "result_file_fixtures.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"
#include "state_fixtures.hpp"
#include "termination.hpp"

namespace write_kvx_test {
namespace {

using kvx_test::cm1_per_hartree;
using kvx_test::lines_of;
using kvx_test::Pair;

std::string reference(const std::string& ext) {
  return kvx_test::read_file(std::string(KVX_RESULT_REFERENCE_DIR) + "/reference.cart." + ext);
}

input_data::InputData all_companions() {
  input_data::InputData keys = kvx_test::default_keys();
  keys.if_output_bin = true;
  keys.if_rrs = true;
  keys.if_cal_reorg = true;
  return keys;
}

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

TEST(WriteKvx, WritesTheWholeFamilyAsGfortranWritesItsRecords) {
  // data/result_files/make_reference.f90 writes every record of the five
  // files with gfortran from the record layouts, for the same pair: a
  // non-identity pairing in both states, an imaginary mode, point-group
  // labels, the energy block and both companion keys.
  test_support::ScratchDir dir;
  kvx::write_kvx(kvx_test::reference_pair(), dir.file("kvx.cart"), "cart", all_companions());
  for (const char* ext : {"dat", "abs", "bin", "rrs1", "rrs2"})
    EXPECT_EQ(dir.read(std::string("kvx.cart.") + ext), reference(ext)) << "kvx.cart." << ext;
  EXPECT_EQ(kvx_test::file_names(dir.path()), (std::vector<std::string>{"kvx.cart.abs", "kvx.cart.bin", "kvx.cart.dat",
                                                         "kvx.cart.rrs1", "kvx.cart.rrs2"}));
  EXPECT_EQ(rt::get_free_fid(), 100) << "every unit is closed";
}

TEST(WriteKvx, RecordsMatchTheLayoutWrittenOutByHand) {
  test_support::ScratchDir dir;
  kvx::write_kvx(kvx_test::reference_pair(), dir.file("kvx.cart"), "cart", kvx_test::default_keys());
  const std::vector<std::string> l = lines_of(dir.read("kvx.cart.dat"));
  ASSERT_GT(l.size(), 60u);

  const std::vector<std::string> head = {
      "BEGIN_BASIC_INFO",
      "   4  # num of atoms ",
      "  12  # num of modes ",
      "END_BASIC_INFO",
      "",
      "BEGIN_DATA_1",
      "  BEGIN_DESCRIPTION_1",
      "",
      // Each picture record is one blank and the picture text.
      blanks(17) + "2" + blanks(9) + "2",
      blanks(18) + "2" + blanks(7) + "2",
      blanks(19) + "2" + blanks(5) + "2",
      blanks(15) + "D2" + blanks(2) + "|2" + blanks(3) + "2",
      blanks(19) + "|" + blanks(1) + "222",
      blanks(19) + "|" + blanks(2) + "|",
      blanks(19) + "|" + blanks(2) + "|",
      blanks(14) + "1" + blanks(4) + "|" + blanks(2) + "|" + blanks(1) + "1",
      blanks(15) + "1" + blanks(3) + "|" + blanks(2) + "|1",
      blanks(16) + "1" + blanks(2) + "|" + blanks(2) + "1",
      blanks(17) + "1" + blanks(1) + "|" + blanks(1) + "1" + blanks(2) + "D1",
      blanks(18) + "111",
      "",
      "    Q1 = S(1 <- 2) Q2 + D2",
      "    Q1 = S2        Q2 + D2",
      "    Q2 = S(2 <- 1) Q1 + D1",
      "    Q2 = S1        Q1 + D1",
      "    n              : index of mode, from 1 to 3n",
      "    m              : index of mode, from 1 to 3n-6",
      "    sym            : irreducible representation",
      "    freq   (cm-1 ) : frequency",
      "    D      (a.u. ) : displacement of mode",
      "    delta  ( 1   ) : dimensionless projection, delta = D * SQRT(freq)",
      "    HR     ( 1   ) : Huang-Rhys factor, HR = 0.5 * delta^2 ",
      "    lam    (cm-1 ) : reorganization energy, lam = HR * \\hbar * freq",
      // freqt = 0.0555 and 0.0476 hartree; half of each, times 219474.6307.
      "    ZPE1 (Ground ) :    6090.4210019 cm-1",
      "    ZPE2 (Excited) :    5223.4962107 cm-1",
      "    ZPE2 - ZPE1    :    -866.9247913 cm-1",
      "  END_DESCRIPTION_1",
      "  BEGIN_OUTPUT_1",
      std::string(136, '='),
      "   n   m sym1   freq1         D1     delta1        HR1    lam1 sym2   freq2         D2     delta2        HR2"
      "    lam2    g    e   S(g,e)",
      std::string(136, '-'),
  };
  for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(l[i], head[i]) << "record " << i + 1;
  EXPECT_EQ(l[39].size(), 135u);

  // Row 7 pairs state-1 mode 7 (0.0055 hartree, D 0.185, label B1) with
  // state-2 mode 7 (-0.0021 hartree, D -0.6125, label Ag), S 0.8. By hand:
  // delta = D sqrt|freq|, HR = delta^2 / 2, lam = HR freq.
  const std::string& row = l[41 + 6];
  ASSERT_EQ(row.size(), 135u);
  struct Field {
    std::size_t column;  // first column, counted from 1
    std::string text;
  };
  const std::vector<Field> fields = {
      {1, "   7"},          {5, "   1"},         {9, "   B1"},   {14, " 1207.11"},
      {22, "     0.18500"}, {34, "   0.01372"},  {44, "    0.00009"}, {55, "    0.11"},
      {63, "   Ag"},        {68, " -460.90"},    {76, "    -0.61250"}, {88, "  -0.02807"},
      {98, "    0.00039"},  {109, "   -0.18"},   {117, "    7"},  {122, "    7"},
      {127, "   0.8000"},
  };
  for (const Field& f : fields) EXPECT_EQ(row.substr(f.column - 1, f.text.size()), f.text) << "column " << f.column;

  // The rows of the six external modes carry m = 0 and are written too.
  EXPECT_EQ(l[41].substr(0, 13), "   1   0   A1");
  EXPECT_EQ(l[41 + 11].substr(0, 13), "  12   6   B2");
  EXPECT_EQ(l[41 + 12], std::string(136, '-'));

  // The two Duschinsky blocks: the same deviation (1 - 0.86 / 6 = 85.67 %)
  // and the same test lines, from S(g,e) in pairing order.
  for (int p = 1; p <= 2; ++p) {
    const std::string ps = std::to_string(p);
    const int at = kvx_test::line_index(l, "BEGIN_DUSH_" + ps + "     Delta DUSH =   85.67 %");
    ASSERT_GE(at, 0) << "block " << p;
    EXPECT_EQ(l[at + 1], "  BEGIN_DUSH_INFORMATION" + ps);
    EXPECT_EQ(l[at + 2], p == 1 ? "  Qg = S(g,e) Qe + Dg" : "  Qe = S(e,g) Qg + De");
    EXPECT_EQ(l[at + 3], "  END_DUSH_INFORMATION" + ps);
    EXPECT_EQ(l[at + 4], "  BEGIN_DUSH_DATA_" + ps);
    EXPECT_EQ(l[at + 5], std::string(136, '-'));
    EXPECT_EQ(l[at + 6], "  MODE       1");
    EXPECT_EQ(l[at + 7], " 1.000000E+00  0.000000E+00  0.000000E+00  0.000000E+00  0.000000E+00  0.000000E+00"
                         "  0.000000E+00  0.000000E+00  0.000000E+00  0.000000E+00");
    EXPECT_EQ(l[at + 8], " 0.000000E+00  0.000000E+00");
    const int test = kvx_test::line_index(l, "  END_DUSH_DATA_" + ps) + 1;
    ASSERT_GT(test, at);
    // Columns 10 and 11 of S(g,e) hold (0.99, -0.05) and (0.06, 0.97):
    // |0.9826 - 1|, |0.9445 - 1| and 0.99 * 0.06 - 0.05 * 0.97 = 0.0109 exceed
    // 0.001; every other element of the orthonormal part passes.
    const std::vector<std::string> test_lines = {
        "  BEGIN_DUSH_ORTH_TEST EPS =     0.100000E-02",
        "    10    10     0.982600",
        "    10    11     0.010900",
        "    11    10     0.010900",
        "    11    11     0.944500",
        "  END_DUSH_ORTH_TEST",
        "END_DUSH_" + ps,
    };
    for (std::size_t k = 0; k < test_lines.size(); ++k) EXPECT_EQ(l[test + k], test_lines[k]) << "block " << p;
  }
  EXPECT_EQ(l.back(), "END_DUSH_2");
}

TEST(WriteKvx, PairingOrderPermutesBothSheetsAsTheStatesPairTheirModes) {
  // Mode j1(i) of state 1 goes with mode j2(i) of state 2. Sheet 1 row i is
  // S1(j1(i), j2(:)); sheet 2 row i is S2(j2(i), j1(:)). Elements that name
  // their own indices (S1 = j + k/100, S2 = -(j + k/100)) show every move.
  Pair pair = kvx_test::result_pair(4);
  const int j1[13] = {0, 1, 2, 3, 4, 5, 6, 12, 11, 10, 9, 8, 7};
  const int j2[13] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 7};
  for (int i = 1; i <= 12; ++i) {
    pair(1).order(i, 1) = j1[i];
    pair(2).order(i, 1) = j2[i];
    for (int k = 1; k <= 12; ++k) {
      pair(1).s(i, k) = i + k / 100.0;
      pair(2).s(i, k) = -(i + k / 100.0);
    }
  }
  test_support::ScratchDir dir;
  kvx::write_kvx(pair, dir.file("kvx.cart"), "cart", kvx_test::default_keys());
  const std::vector<std::string> l = lines_of(dir.read("kvx.cart.dat"));
  const std::vector<std::string> a = lines_of(dir.read("kvx.cart.abs"));
  for (int p = 1; p <= 2; ++p) {
    const int at = kvx_test::line_index(l, "  BEGIN_DUSH_DATA_" + std::to_string(p));
    ASSERT_GE(at, 0);
    for (int i = 1; i <= 12; ++i) {
      const int mode = at + 2 + 3 * (i - 1);
      ASSERT_EQ(l[mode], "  MODE  " + std::string(i >= 10 ? 4 : 5, ' ') + std::to_string(i));
      std::istringstream values(l[mode + 1] + " " + l[mode + 2]);
      std::istringstream abs_values(a[static_cast<std::size_t>((p - 1) * 13 + i)]);
      for (int j = 1; j <= 12; ++j) {
        const double expected = p == 1 ? j1[i] + j2[j] / 100.0 : -(j2[i] + j1[j] / 100.0);
        double v = 0.0, av = 0.0;
        values >> v;
        abs_values >> av;
        EXPECT_NEAR(v, expected, 1e-6) << "sheet " << p << " row " << i << " column " << j;
        EXPECT_NEAR(av, std::fabs(expected), 5e-6) << ".abs sheet " << p << " row " << i << " column " << j;
      }
    }
  }
  // The row of the table names both modes and shows S1(j1, j2).
  const std::string& row8 = l[41 + 7];
  EXPECT_EQ(row8.substr(116, 19), "   11    9  11.0900");
}

TEST(WriteKvx, EnergyBlockStandsBetweenTheRulesOnlyWithFourPointEnergies) {
  const std::string rule(136, '-');
  for (const bool with_energies : {false, true})
    for (const int print_level : {0, 3}) {
      input_data::InputData keys = kvx_test::default_keys();
      keys.if_cal_reorg = with_energies;
      keys.print_level = print_level;
      test_support::ScratchDir dir;
      kvx::write_kvx(kvx_test::reference_pair(), dir.file("kvx.cart"), "cart", keys);
      const std::vector<std::string> l = lines_of(dir.read("kvx.cart.dat"));
      const int total = 41 + 12 + 1;
      const std::string label = print_level == 0 ? "  Total reorganization energy      (cm-1):"
                                                 : "  Total reorganization energy (NM) (cm-1):";
      // lamt of the pair, summed by hand over the modes, in cm-1.
      EXPECT_EQ(l[total], label + "          143.991124        101.501507");
      EXPECT_EQ(l[total + 1], rule);
      std::vector<std::string> after;
      if (with_energies) {
        // qe_reorg = 0.01 hartree in both states; the adiabatic energy
        // (-114.21 + 114.5) hartree; the dipoles times 2.541580252938.
        after = {
            "  energy (state 1)                   (au):         -114.500000       -114.200000",
            "  energy (state 2)                   (au):         -114.490000       -114.210000",
            rule,
            "  Total reorganization energy (QM) (cm-1):         2194.746307       2194.746307",
            "  Adiabatic energy                 (cm-1):        63647.642903",
            rule,
            "  Transition dipole moment (1) (Debye) (x, y, z, norm)",
            "          0.254158         -0.508316          0.762474            0.950972",
            "  Transition dipole moment (2) (Debgy) (x, y, z, norm)",
            "          0.000000          1.270790         -0.635395            1.420787",
        };
      }
      after.insert(after.end(), {rule, "  END_OUTPUT_1", "END_DATA_1", ""});
      for (std::size_t k = 0; k < after.size(); ++k)
        EXPECT_EQ(l[total + 2 + k], after[k]) << "energies " << with_energies << ", record " << k;
    }
}

// The 8-atom pair: 24 modes, so that matrix rows run over several records.
Pair eight_atom_pair() {
  Pair pair = kvx_test::result_pair(8);
  for (int p = 1; p <= 2; ++p) {
    file_class::states& st = pair(p);
    for (int i = 1; i <= 24; ++i) {
      st.freq(i) = i <= 6 ? 0.0 : 0.0005 * i + 0.0001 * p;
      st.d(i) = (p == 1 ? 0.05 : -0.04) * (i - 12);
      for (int k = 1; k <= 24; ++k) st.s(i, k) = (i == k ? 0.9 : 0.0) + 0.001 * p * ((i + k) % 5);
    }
    kvx_test::derive_displacements(st);
  }
  pair(1).order(13, 1) = 14;
  pair(1).order(14, 1) = 13;
  return pair;
}

TEST(WriteKvx, EightAtomsSplitMatrixRowsAndKeepTheBinaryRecordCount) {
  test_support::ScratchDir dir;
  const Pair pair = eight_atom_pair();
  kvx::write_kvx(pair, dir.file("kvx.cart"), "cart", all_companions());

  // Each matrix row of a Duschinsky block: its MODE record, then 10, 10 and
  // 4 values.
  const std::vector<std::string> l = lines_of(dir.read("kvx.cart.dat"));
  for (int p = 1; p <= 2; ++p) {
    const int at = kvx_test::line_index(l, "  BEGIN_DUSH_DATA_" + std::to_string(p)) + 2;
    for (int i = 1; i <= 24; ++i) {
      const int rec = at + 4 * (i - 1);
      EXPECT_EQ(l[rec].substr(0, 8), "  MODE  ");
      EXPECT_EQ(l[rec + 1].size(), 139u);
      EXPECT_EQ(l[rec + 2].size(), 139u);
      EXPECT_EQ(l[rec + 3].size(), 55u);
    }
    EXPECT_EQ(l[at + 96], std::string(136, '-'));
  }

  // .abs: two headers and 2 x 24 rows of 24 x (2X, F9.5) = 264 characters.
  const std::vector<std::string> a = lines_of(dir.read("kvx.cart.abs"));
  ASSERT_EQ(a.size(), 50u);
  EXPECT_EQ(a[0], "#DUSH1 Qg = S(g,e) Qe + Dg");
  EXPECT_EQ(a[25], "#DUSH2 Qe = S(e,g) Qg + De");
  for (std::size_t k : {1u, 24u, 26u, 49u}) EXPECT_EQ(a[k].size(), 264u);

  // .bin by the record rule: n3, then 10 records per row, then each sheet's
  // 24 x 24 elements row by row: 1 + 240 + 1152 = 1393 records.
  const std::vector<std::string> b = kvx_test::unformatted_records(dir.file("kvx.cart.bin"));
  ASSERT_EQ(b.size(), 1393u);
  EXPECT_EQ(kvx_test::as_integer(b[0]), 24);
  for (int i = 1; i <= 24; ++i) {
    const std::size_t r = 1 + 10 * static_cast<std::size_t>(i - 1);
    const int j1 = pair(1).order(i, 1), j2 = pair(2).order(i, 1);
    EXPECT_EQ(kvx_test::as_real(b[r]), pair(1).freq(j1) * cm1_per_hartree) << "row " << i;
    EXPECT_EQ(kvx_test::as_real(b[r + 1]), pair(1).d(j1));
    EXPECT_EQ(kvx_test::as_real(b[r + 2]), pair(1).hr(j1));
    EXPECT_EQ(kvx_test::as_real(b[r + 3]), pair(1).lam(j1) * cm1_per_hartree);
    EXPECT_EQ(kvx_test::as_real(b[r + 4]), pair(2).freq(j2) * cm1_per_hartree);
    EXPECT_EQ(kvx_test::as_real(b[r + 5]), pair(2).d(j2));
    EXPECT_EQ(kvx_test::as_real(b[r + 6]), pair(2).hr(j2));
    EXPECT_EQ(kvx_test::as_real(b[r + 7]), pair(2).lam(j2) * cm1_per_hartree);
    EXPECT_EQ(kvx_test::as_integer(b[r + 8]), j1);
    EXPECT_EQ(kvx_test::as_integer(b[r + 9]), j2);
  }
  // Sheet 1 row 13 is S1(14, :) (state 1 pairs its mode 14 there); sheet 2
  // column 13 is S2(:, 14).
  EXPECT_EQ(kvx_test::as_real(b[241 + 12 * 24 + 0]), pair(1).s(14, 1));
  EXPECT_EQ(kvx_test::as_real(b[241 + 12 * 24 + 13]), pair(1).s(14, 14));
  EXPECT_EQ(kvx_test::as_real(b[241 + 576 + 0 * 24 + 12]), pair(2).s(1, 14));

  // .rrs1: two records for each of rows 1-6, one for rows 7-24, then 24 rows
  // of S(e,g) in 5, 5, 5, 5 and 4 values. .rrs2: one record for each of rows
  // 7-24, then rows 7-24 of S(e,g) over columns 7-24 in 5, 5, 5 and 3 values.
  const std::vector<std::string> r1 = lines_of(dir.read("kvx.cart.rrs1"));
  const std::vector<std::string> r2 = lines_of(dir.read("kvx.cart.rrs2"));
  ASSERT_EQ(r1.size(), 12u + 18u + 24u * 5u);
  ASSERT_EQ(r2.size(), 18u + 18u * 4u);
  for (std::size_t k = 0; k < 30; ++k) EXPECT_EQ(r1[k].size(), 42u);
  for (std::size_t k = 30; k < r1.size(); ++k) EXPECT_EQ(r1[k].size(), (k - 30) % 5 == 4 ? 68u : 85u) << k;
  for (std::size_t k = 18; k < r2.size(); ++k) EXPECT_EQ(r2[k].size(), (k - 18) % 4 == 3 ? 51u : 85u) << k;
  // Row 7: freq1, freq2 and the Cartesian d0 of state 2, then (row 7 being a
  // vibration) its displacement record in .rrs2.
  // By hand: 0.0036 and 0.0037 hartree; d0 = 0.2 sqrt(0.0037).
  EXPECT_EQ(r1[12], "    790.108671    812.056134      0.012166");
  EXPECT_EQ(r2[0], "    790.108671    812.056134      0.012166");
  // S(e,g) row 1: S2(1, 1) = 0.9 + 0.002 * 2, S2(1, 2) = 0.002 * 3.
  EXPECT_EQ(r1[30].substr(0, 34), "   0.90400000D+00   0.60000000D-02");
}

TEST(WriteKvx, TheSpectrumProgramReadsBackEveryVibration) {
  struct Case {
    const char* name;
    Pair pair;
  };
  std::vector<Case> cases;
  cases.push_back({"4 atoms", kvx_test::reference_pair()});
  cases.push_back({"8 atoms", eight_atom_pair()});
  for (const Case& c : cases) {
    test_support::ScratchDir dir;
    kvx::write_kvx(c.pair, dir.file("kvx.cart"), "cart", all_companions());
    int natom = 0;
    const std::vector<kvx_test::ReadRow> rows = kvx_test::read_like_the_spectrum_program(dir.file("kvx.cart.dat"), &natom);
    EXPECT_EQ(natom, c.pair(1).natom) << c.name;
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.pair(1).n3 - 6)) << c.name;
    for (int i = 7; i <= c.pair(1).n3; ++i) {
      const kvx_test::ReadRow& r = rows[static_cast<std::size_t>(i - 7)];
      const int j1 = c.pair(1).order(i, 1), j2 = c.pair(2).order(i, 1);
      EXPECT_EQ(r.g, j1) << c.name << " row " << i;
      EXPECT_EQ(r.e, j2) << c.name << " row " << i;
      EXPECT_NEAR(r.freq[0], c.pair(1).freq(j1) * cm1_per_hartree, 0.005) << c.name << " row " << i;
      EXPECT_NEAR(r.freq[1], c.pair(2).freq(j2) * cm1_per_hartree, 0.005) << c.name << " row " << i;
      EXPECT_NEAR(r.d[0], c.pair(1).d(j1), 0.5e-5) << c.name << " row " << i;
      EXPECT_NEAR(r.d[1], c.pair(2).d(j2), 0.5e-5) << c.name << " row " << i;
    }
  }
}

TEST(WriteKvx, ChoosesTheDisplacementSetAndMatricesByKind) {
  // Cartesian d = 1, internal d_c = 2; s = 0.1, s_o = 0.2, s_c = 0.3 on the
  // diagonal of both states. The zero-point energies and the first .rrs1
  // record (Cartesian d0 of state 2) are the same in every kind.
  Pair pair = kvx_test::result_pair(3);
  for (int p = 1; p <= 2; ++p)
    for (int i = 1; i <= 9; ++i) {
      file_class::states& st = pair(p);
      st.freq(i) = 0.01;
      st.d(i) = 1.0;
      st.d0(i) = 0.1;
      st.d_c(i) = 2.0;
      st.d0_c(i) = 0.2;
      st.s(i, i) = 0.1;
      st.s_o(i, i) = 0.2;
      st.s_c(i, i) = 0.3;
      st.freqt = 0.03;
    }
  struct Case {
    const char* kind;
    const char* d;      // D1 as written
    const char* sge;    // S(g,e) as written
    const char* delta2; // the second .rrs1 record's delta: sqrt(0.01) * D
  };
  const Case cases[] = {
      {"cart", "     1.00000", "   0.1000", "      0.100000"},
      {"dint", "     2.00000", "   0.1000", "      0.200000"},
      {"diso", "     2.00000", "   0.2000", "      0.200000"},
      {"disc  ", "     2.00000", "   0.3000", "      0.200000"},
  };
  input_data::InputData keys = kvx_test::default_keys();
  keys.if_rrs = true;
  for (const Case& c : cases) {
    test_support::ScratchDir dir;
    kvx::write_kvx(pair, dir.file("kvx.x"), c.kind, keys);
    const std::vector<std::string> l = lines_of(dir.read("kvx.x.dat"));
    const std::string& row = l[41 + 6];
    EXPECT_EQ(row.substr(21, 12), c.d) << c.kind;
    EXPECT_EQ(row.substr(126, 9), c.sge) << c.kind;
    EXPECT_EQ(l[33], "    ZPE1 (Ground ) :    3292.1194605 cm-1") << c.kind;
    const std::vector<std::string> r1 = lines_of(dir.read("kvx.x.rrs1"));
    EXPECT_EQ(r1[0], "   2194.746307   2194.746307      0.100000") << c.kind;
    EXPECT_EQ(r1[1].substr(28), c.delta2) << c.kind;
  }
  EXPECT_EQ(test_support::termination_status([&] {
              test_support::ScratchDir dir;
              kvx::write_kvx(pair, dir.file("kvx.x"), "CART", keys);
            }),
            rt::exit_runtime_error);
}

TEST(WriteKvx, TheOrthogonalityHeaderWritesTheToleranceAsG16Point6) {
  // From 0.1 to below 10^6 G editing writes the fixed-point form with four
  // trailing blanks; outside it the exponent form. The lines are gfortran's
  // for write(*,"('  BEGIN_DUSH_ORTH_TEST EPS = ',g16.6)") eps.
  const std::vector<std::pair<double, std::string>> rows = {
      {0.5, "  BEGIN_DUSH_ORTH_TEST EPS =     0.500000    "},
      {0.1, "  BEGIN_DUSH_ORTH_TEST EPS =     0.100000    "},
      {999999.0, "  BEGIN_DUSH_ORTH_TEST EPS =      999999.    "},
      {0.0, "  BEGIN_DUSH_ORTH_TEST EPS =      0.00000    "},
      {1.0e6, "  BEGIN_DUSH_ORTH_TEST EPS =     0.100000E+07"},
  };
  for (const auto& [eps, header] : rows) {
    test_support::ScratchDir dir;
    input_data::InputData keys = kvx_test::default_keys();
    keys.eps_test_orth = eps;
    kvx::write_kvx(kvx_test::reference_pair(), dir.file("kvx.cart"), "cart", keys);
    const std::vector<std::string> l = lines_of(dir.read("kvx.cart.dat"));
    EXPECT_EQ(std::count(l.begin(), l.end(), header), 2) << eps;
  }
}

TEST(WriteKvx, ShowsNoDuschinskyChangeWithoutAVibration) {
  // Two atoms: n3 = 6, no mode from 7 on, so the deviation's sum over the
  // vibrations is 0/0; both blocks show 0.00.
  test_support::ScratchDir dir;
  Pair pair = kvx_test::result_pair(2);
  kvx::write_kvx(pair, dir.file("kvx.cart"), "cart", kvx_test::default_keys());
  const std::vector<std::string> l = lines_of(dir.read("kvx.cart.dat"));
  EXPECT_GE(kvx_test::line_index(l, "BEGIN_DUSH_1     Delta DUSH =    0.00 %"), 0);
  EXPECT_GE(kvx_test::line_index(l, "BEGIN_DUSH_2     Delta DUSH =    0.00 %"), 0);
  EXPECT_TRUE(kvx_test::read_like_the_spectrum_program(dir.file("kvx.cart.dat")).empty());
}

TEST(WriteKvx, ReplacesAnEarlierFamilyWhole) {
  test_support::ScratchDir dir;
  dir.write("kvx.cart.dat", std::string(20000, 'x') + "\n");
  dir.write("kvx.cart.abs", "old\n");
  input_data::InputData keys = kvx_test::default_keys();
  keys.if_cal_reorg = true;
  kvx::write_kvx(kvx_test::reference_pair(), dir.file("kvx.cart"), "cart", keys);
  EXPECT_EQ(dir.read("kvx.cart.dat"), reference("dat"));
  EXPECT_EQ(dir.read("kvx.cart.abs"), reference("abs"));
  EXPECT_EQ(kvx_test::file_names(dir.path()), (std::vector<std::string>{"kvx.cart.abs", "kvx.cart.dat"}));
}

TEST(WriteKvx, AFamilyThatCannotBeCompletedLeavesTheEarlierFamilyWhole) {
  // The ".abs" of this run cannot take its place (a directory stands
  // there), so the new ".dat", complete by then, must not replace the old
  // one either: the family changes as one or not at all.
  test_support::ScratchDir dir;
  dir.write("kvx.cart.dat", "an earlier result\n");
  dir.write("kvx.cart.bin", "an earlier binary\n");
  std::filesystem::create_directory(dir.file("kvx.cart.abs"));
  input_data::InputData keys = kvx_test::default_keys();
  keys.if_output_bin = true;
  const auto [printed, status] = kvx_test::printed_and_status(
      [&] { kvx::write_kvx(kvx_test::reference_pair(), dir.file("kvx.cart"), "cart", keys); });
  EXPECT_EQ(status, 2);
  EXPECT_EQ(dir.read("kvx.cart.dat"), "an earlier result\n");
  EXPECT_EQ(dir.read("kvx.cart.bin"), "an earlier binary\n");
  EXPECT_EQ(kvx_test::file_names(dir.path()),
            (std::vector<std::string>{"kvx.cart.abs", "kvx.cart.bin", "kvx.cart.dat"}));
  EXPECT_EQ(rt::get_free_fid(), 100);
}

// --- Rows the spectrum program could not split --------------------------------

struct OverflowCase {
  const char* sentence;
  std::function<void(Pair&)> change;
  bool stops;
  const char* field;  // named in the message when the run stops on the row
  // The message, when the run stops on a number that would not read back
  // rather than on a row the spectrum program could not split.
  const char* unreadable = nullptr;
  // The text of the field (named by field) in the row of a file written with
  // a value too wide for its column; empty when the value fits.
  const char* written = "";
  // The row of the mode table that the case changes.
  int row = 7;
};

// The columns of field name in a row of the mode table: its first (from 0)
// and its width.
std::pair<std::size_t, std::size_t> columns_of(const std::string& name) {
  const std::vector<std::pair<std::string, std::size_t>> layout = {
      {"n", 4},     {"m", 4},      {"sym1", 5},  {"freq1", 8},  {"D1", 12},   {"delta1", 10},
      {"HR1", 11},  {"lam1", 8},   {"sym2", 5},  {"freq2", 8},  {"D2", 12},   {"delta2", 10},
      {"HR2", 11},  {"lam2", 8},   {"g", 5},     {"e", 5},      {"S(g,e)", 9}};
  std::size_t at = 0;
  for (const auto& [n, w] : layout) {
    if (n == name) return {at, w};
    at += w;
  }
  return {std::string::npos, 0};
}

TEST(WriteKvx, WritesAValueTooWideForItsColumnNarrowerAndStopsOnWhatCannotBeRead) {
  // A number that fills its column, or overflows it, would join the field
  // before it or be asterisks; it keeps its columns with fewer decimals, or
  // in exponent form, and the spectrum program reads the row (the texts are
  // what gfortran writes in the narrower descriptor named). A label that
  // does not read as one word, and a number no form holds, still stop the
  // run before a file is written.
  const double c = cm1_per_hartree;
  const std::vector<OverflowCase> cases = {
      {"a frequency of 9999.99 cm-1 keeps its blank", [c](Pair& p) { p(1).freq(7) = 9999.99 / c; }, false, "freq1",
       nullptr, ""},
      {"a frequency of 10000 cm-1 fills F8.2: F8.1", [c](Pair& p) { p(1).freq(7) = 10000.0 / c; }, false, "freq1",
       nullptr, " 10000.0"},
      {"a frequency of -999.99 cm-1 keeps its blank", [c](Pair& p) { p(2).freq(7) = -999.99 / c; }, false, "freq2",
       nullptr, ""},
      {"a frequency of -1000 cm-1 fills F8.2: F8.1", [c](Pair& p) { p(2).freq(7) = -1000.0 / c; }, false, "freq2",
       nullptr, " -1000.0"},
      {"a frequency that rounds up to 10000.00 fills F8.2: F8.1",
       [c](Pair& p) { p(1).freq(7) = 9999.996 / c; }, false, "freq1", nullptr, " 10000.0"},
      {"lam of 12000 cm-1 fills F8.2: F8.1", [c](Pair& p) { p(1).lam(7) = 12000.0 / c; }, false, "lam1", nullptr,
       " 12000.0"},
      {"lam of 2e6 cm-1: ES7.1", [c](Pair& p) { p(2).lam(7) = 2.0e6 / c; }, false, "lam2", nullptr, " 2.0E+06"},
      {"HR of 10000 fills F11.5: F11.4", [](Pair& p) { p(2).hr(7) = 10000.0; }, false, "HR2", nullptr,
       " 10000.0000"},
      {"D of 10^6 overflows F12.5: F12.3", [](Pair& p) { p(1).d(7) = 1.0e6; }, false, "D1", nullptr, " 1000000.000"},
      {"delta of -1000 fills F10.5: F10.3", [](Pair& p) { p(2).d0(7) = -1000.0; }, false, "delta2", nullptr,
       " -1000.000"},
      {"a five-letter label fills A5", [](Pair& p) { p(1).irrep(7) = "Abcde "; }, true, "sym1"},
      {"a blank label leaves no word", [](Pair& p) { p(2).irrep(7) = "      "; }, true, "sym2"},
      {"a label of two words splits", [](Pair& p) { p(2).irrep(7) = "A 1   "; }, true, "sym2"},
      {"lam of 1e100 cm-1 has no two-digit exponent", [c](Pair& p) { p(1).lam(7) = 1.0e100 / c; }, true, "lam1"},
      // S(g,e) is not read, but a full column would join the e before it;
      // Delta DUSH, its deviation from the unit matrix, would then need more
      // than F7.2.
      {"S(g,e) of -1000 overflows F9.4, and Delta DUSH F7.2", [](Pair& p) { p(1).s(7, 7) = -1000.0; }, true, "",
       "Delta DUSH (%) is -1.66500000E+04, which cannot be written as a number in its f7.2 field."},
      {"S(g,e) of -9.9999 keeps its blank", [](Pair& p) { p(1).s(7, 7) = -9.9999; }, false, "S(g,e)", nullptr, ""},
      {"S(g,e) of -99.9999 makes Delta DUSH -1650 %", [](Pair& p) { p(1).s(7, 7) = -99.9999; }, true, "",
       "Delta DUSH (%) is -1.64999833E+03, which cannot be written as a number in its f7.2 field."},
      // The rows of the rigid motions (1 to 6) alike: every value in its
      // column with a blank before it (a transition state's imaginary mode
      // beside its label),
      {"a transition state's mode 1 at -1500 cm-1 fills F8.2 beside its label: F8.1",
       [c](Pair& p) { p(2).freq(1) = -1500.0 / c; }, false, "freq2", nullptr, " -1500.0", 1},
      {"an external mode of 10000 cm-1 in row 6: F8.1", [c](Pair& p) { p(1).freq(6) = 10000.0 / c; }, false, "freq1",
       nullptr, " 10000.0", 6},
      {"D of 10^6 in row 5 overflows F12.5: F12.3", [](Pair& p) { p(2).d(5) = 1.0e6; }, false, "D2", nullptr,
       " 1000000.000", 5},
      // and a label that leaves no word, or a number that no form holds,
      // stops the run there too.
      {"a blank label in row 3", [](Pair& p) { p(1).irrep(3) = "      "; }, true, "sym1", nullptr, "", 3},
      {"D of 1e120 in row 5", [](Pair& p) { p(2).d(5) = 1.0e120; }, true, "D2", nullptr, "", 5},
  };
  for (const OverflowCase& k : cases) {
    test_support::ScratchDir dir;
    dir.write("kvx.cart.dat", "an earlier result\n");
    Pair pair = kvx_test::result_pair(4);
    for (int p = 1; p <= 2; ++p)
      for (int i = 7; i <= 12; ++i) pair(p).freq(i) = 0.005;
    Pair plain = pair;
    k.change(pair);
    const auto [printed, status] =
        kvx_test::printed_and_status([&] { kvx::write_kvx(pair, dir.file("kvx.cart"), "cart", all_companions()); });
    if (!k.stops) {
      EXPECT_EQ(status, -1) << k.sentence << "\n" << printed;
      EXPECT_EQ(kvx_test::read_like_the_spectrum_program(dir.file("kvx.cart.dat")).size(), 6u) << k.sentence;
      if (*k.written == '\0') continue;
      // Only the field of the wide value differs from the file of the
      // plain pair.
      const std::vector<std::string> lines = lines_of(dir.read("kvx.cart.dat"));
      test_support::ScratchDir plain_dir;
      kvx::write_kvx(plain, plain_dir.file("kvx.cart"), "cart", all_companions());
      const std::vector<std::string> plain_lines = lines_of(plain_dir.read("kvx.cart.dat"));
      // Row r stands r + 3 lines after the table's first line (two rules
      // and the column header before row 1).
      const std::size_t at = static_cast<std::size_t>(kvx_test::line_index(lines, "  BEGIN_OUTPUT_1") + 3 + k.row);
      const auto [first, width] = columns_of(k.field);
      ASSERT_NE(first, std::string::npos) << k.sentence;
      EXPECT_EQ(lines[at].substr(first, width), k.written) << k.sentence;
      std::string row = lines[at];
      row.replace(first, width, plain_lines[at].substr(first, width));
      EXPECT_EQ(row, plain_lines[at]) << k.sentence;
      continue;
    }
    EXPECT_EQ(status, rt::exit_data_error) << k.sentence;
    const std::string message =
        k.unreadable != nullptr
            ? dir.file("kvx.cart.dat") + ": " + k.unreadable
            : "row " + std::to_string(k.row) + " of the mode table (mode " + std::to_string(k.row) + " of state 1, mode " +
                  std::to_string(k.row) + " of state 2): " + std::string(k.field) + " = ";
    EXPECT_NE(printed.find(message), std::string::npos) << k.sentence << "\n" << printed;
    EXPECT_EQ(dir.read("kvx.cart.dat"), "an earlier result\n") << k.sentence;
    EXPECT_EQ(kvx_test::file_names(dir.path()), std::vector<std::string>{"kvx.cart.dat"}) << k.sentence;
    EXPECT_EQ(rt::get_free_fid(), 100) << k.sentence;
  }
}

TEST(WriteKvx, IntegerFieldsWidenOnlyWhereAValueWouldLoseItsBlank) {
  struct Case {
    int natom, n3;
    kvx::ResultFieldWidths expected;  // n, m, ge, atoms, modes, mode_header, orth
  };
  const Case cases[] = {
      {4, 12, {4, 4, 5, 4, 4, 6, 6}},
      // 335 atoms: m = 999 and n = 1005 still fit I4 (n needs no blank).
      {335, 1005, {4, 4, 5, 4, 4, 6, 6}},
      // 336 atoms: m reaches 1000.
      {336, 1008, {4, 5, 5, 4, 4, 6, 6}},
      {3333, 9999, {4, 5, 5, 4, 4, 6, 6}},
      // n3 = 10002: n, the mode count and g, e (10002 in I5) widen; m = 9996.
      {3334, 10002, {5, 5, 6, 4, 5, 6, 6}},
      {10000, 30000, {5, 6, 6, 5, 5, 6, 6}},
      // The index pair of the orthogonality test from 100000 on (m = 99996
      // in 6), the MODE number (after its blanks) from 1000000 on.
      {33334, 100002, {6, 6, 7, 5, 6, 6, 7}},
      {333334, 1000002, {7, 7, 8, 6, 7, 7, 8}},
  };
  for (const Case& c : cases) {
    const kvx::ResultFieldWidths w = kvx::result_field_widths(c.natom, c.n3);
    const kvx::ResultFieldWidths& e = c.expected;
    EXPECT_EQ((std::vector<int>{w.n, w.m, w.ge, w.atoms, w.modes, w.mode_header, w.orth}),
              (std::vector<int>{e.n, e.m, e.ge, e.atoms, e.modes, e.mode_header, e.orth}))
        << c.natom << " atoms";
  }
}

TEST(WriteKvx, MoreThan335AtomsWidenTheVibrationNumberAndReadBack) {
  // 335 atoms keep the standard layout; at 336 the vibration number 1000
  // gets a column of 5 and the header follows it.
  const std::string standard_header =
      "   n   m sym1   freq1         D1     delta1        HR1    lam1 sym2   freq2         D2     delta2        HR2"
      "    lam2    g    e   S(g,e)";
  struct Case {
    int natom;
    std::string header;
    std::string last_row_start;
  };
  const Case cases[] = {
      {335, standard_header, "1005 999    A"},
      {336, "   n    m" + standard_header.substr(8), "1008 1002    A"},
  };
  for (const Case& c : cases) {
    test_support::ScratchDir dir;
    const Pair pair = kvx_test::lean_result_pair(c.natom);
    kvx::write_kvx(pair, dir.file("kvx.cart"), "cart", kvx_test::default_keys());
    const std::vector<std::string> l = lines_of(dir.read("kvx.cart.dat"));
    const int at = kvx_test::line_index(l, "  BEGIN_OUTPUT_1");
    ASSERT_GE(at, 0) << c.natom;
    EXPECT_EQ(l[static_cast<std::size_t>(at + 2)], c.header) << c.natom;
    const std::string& last = l[static_cast<std::size_t>(at + 3 + 3 * c.natom)];
    EXPECT_EQ(last.substr(0, c.last_row_start.size()), c.last_row_start) << c.natom;
    int natom = 0;
    const std::vector<kvx_test::ReadRow> rows = kvx_test::read_like_the_spectrum_program(dir.file("kvx.cart.dat"), &natom);
    EXPECT_EQ(natom, c.natom);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(3 * c.natom - 6));
    for (std::size_t k = 0; k < rows.size(); ++k) {
      ASSERT_EQ(rows[k].g, static_cast<int>(k) + 7) << c.natom << " atoms, row " << k + 7;
      ASSERT_EQ(rows[k].e, static_cast<int>(k) + 7) << c.natom << " atoms, row " << k + 7;
    }
  }
}

// A result file written by a whole run (the benchmark's 800-atom pair, say),
// named in KVX_READBACK_FILE, read back by the spectrum program's rules:
// 3N - 6 rows, each pairing a vibration of state 1 with one of state 2, every
// mode named once. Skipped when the variable is not set.
TEST(WriteKvx, AResultFileNamedInTheEnvironmentReadsBack) {
  const char* path = std::getenv("KVX_READBACK_FILE");
  if (path == nullptr) GTEST_SKIP() << "KVX_READBACK_FILE not set";
  int natom = 0;
  const std::vector<kvx_test::ReadRow> rows = kvx_test::read_like_the_spectrum_program(path, &natom);
  ASSERT_GT(natom, 2);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(3 * natom - 6));
  std::vector<int> seen_g(static_cast<std::size_t>(3 * natom + 1), 0), seen_e = seen_g;
  for (const kvx_test::ReadRow& r : rows) {
    ASSERT_TRUE(r.g >= 1 && r.g <= 3 * natom && r.e >= 1 && r.e <= 3 * natom) << r.g << " " << r.e;
    ++seen_g[static_cast<std::size_t>(r.g)];
    ++seen_e[static_cast<std::size_t>(r.e)];
    EXPECT_GT(r.freq[0], 0.0);
    EXPECT_GT(r.freq[1], 0.0);
  }
  EXPECT_EQ(std::count(seen_g.begin(), seen_g.end(), 1), 3 * natom - 6);
  EXPECT_EQ(std::count(seen_e.begin(), seen_e.end(), 1), 3 * natom - 6);
  std::printf("%s: %d atoms, %zu vibration rows read back\n", path, natom, rows.size());
}

}  // namespace
}  // namespace write_kvx_test

// The two result writers of other layouts, which no step of a run calls:
// the older layout (internal-coordinate set, matrices chosen by dushin_int
// and dint_type) and the block layout of the mode-block reduction, with its
// signed-matrix file. Byte for byte against what gfortran writes from the
// record layouts (data/other_result_layouts), and the block file of the real
// formaldehyde pair read back by the spectrum program's rules.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "block_fixtures.hpp"
#include "kvx/relation/block_reduction.hpp"
#include "kvx/output/write_kvx_block.hpp"
#include "kvx/output/write_kvx_int.hpp"
#include "math/dush_block_table.hpp"
#include "result_file_fixtures.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"
#include "termination.hpp"

namespace other_layouts_test {
namespace {

using kvx_test::lines_of;
using kvx_test::Pair;

std::string reference(const std::string& name) {
  return kvx_test::read_file(std::string(KVX_OTHER_LAYOUTS_DIR) + "/" + name);
}

// ---------------------------------------------------------------------------
// The older layout.

// The pair of older_layout in data/other_result_layouts/make_reference.f90:
// the result writer's 4-atom pair with an internal-coordinate set, and s_o
// of state 2 not the transpose of state 1's. s_c holds 0.5 at (7, 7) in
// both states, s at (7, 7) 0.8.
Pair older_pair() {
  Pair pair = kvx_test::reference_pair();
  file_class::states& g = pair(1);
  file_class::states& e = pair(2);
  for (int i = 1; i <= 12; ++i) {
    g.d_c(i) = g.d(i) * 0.5 + 0.01 * i;
    e.d_c(i) = e.d(i) * (-0.75) + 0.02;
  }
  for (file_class::states* st : {&g, &e}) {
    st->lamt_c = 0.0;
    for (int i = 1; i <= 12; ++i) {
      st->d0_c(i) = st->d_c(i) * std::sqrt(std::fabs(st->freq(i)));
      st->hr_c(i) = 0.5 * st->d0_c(i) * st->d0_c(i);
      st->lam_c(i) = st->hr_c(i) * st->freq(i);
      st->lamt_c = st->lamt_c + st->lam_c(i);
    }
  }
  g.s_o(7, 7) = 0.6;
  g.s_o(7, 8) = 0.8;
  g.s_o(8, 7) = -0.8;
  g.s_o(8, 8) = 0.6;
  g.s_o(9, 10) = 0.02;
  e.s_o(10, 10) = 0.9;
  e.s_o(10, 12) = 0.3;
  e.s_o(12, 10) = -0.3;
  e.s_o(12, 12) = 0.9;
  e.s_o(7, 9) = -0.125;
  g.s_c(7, 7) = 0.5;
  e.s_c(7, 7) = 0.5;
  return pair;
}

input_data::InputData older_keys() {
  input_data::InputData keys = kvx_test::default_keys();
  keys.dushin_int = true;
  keys.dint_type = 1;
  keys.if_rrs = true;
  keys.if_output_bin = true;  // the older layout has no unformatted copy
  keys.if_cal_reorg = true;   // nor an energy block
  return keys;
}

TEST(WriteKvxInt, WritesTheOlderLayoutAsGfortranWritesItsRecords) {
  test_support::ScratchDir dir;
  kvx::write_kvx_int(older_pair(), dir.file("kvx.dint"), "dint", older_keys());
  for (const char* ext : {"dat", "abs", "rrs1", "rrs2"})
    EXPECT_EQ(dir.read(std::string("kvx.dint.") + ext), reference(std::string("older.dint.") + ext)) << ext;
  EXPECT_EQ(kvx_test::file_names(dir.path()),
            (std::vector<std::string>{"kvx.dint.abs", "kvx.dint.dat", "kvx.dint.rrs1", "kvx.dint.rrs2"}));
  EXPECT_EQ(rt::get_free_fid(), 100) << "every unit is closed";
}

TEST(WriteKvxInt, TheTypeArgumentChangesNothing) {
  for (const char* wtype : {"cart", "diso", "", "anything"}) {
    test_support::ScratchDir dir;
    kvx::write_kvx_int(older_pair(), dir.file("kvx.dint"), wtype, older_keys());
    EXPECT_EQ(dir.read("kvx.dint.dat"), reference("older.dint.dat")) << wtype;
  }
}

TEST(WriteKvxInt, DushinIntAndDintTypeChooseTheMatrixPair) {
  struct Case {
    const char* says;
    bool dushin_int;
    int dint_type;
    const char* sge7;  // S(g,e) of row 7: element (7, 7) of the chosen S1
  } cases[] = {
      {"without dushin_int: s", false, 1, "   0.8000"},
      {"dint_type 1: s_o", true, 1, "   0.6000"},
      {"dint_type 2: s_c", true, 2, "   0.5000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    test_support::ScratchDir dir;
    input_data::InputData keys = older_keys();
    keys.dushin_int = c.dushin_int;
    keys.dint_type = c.dint_type;
    kvx::write_kvx_int(older_pair(), dir.file("kvx.dint"), "dint", keys);
    const std::vector<std::string> l = lines_of(dir.read("kvx.dint.dat"));
    const int row7 = kvx_test::line_index(l, "  BEGIN_OUTPUT_1") + 10;
    EXPECT_EQ(l[static_cast<std::size_t>(row7)].substr(126), c.sge7);
  }
}

TEST(WriteKvxInt, WithATransposedSecondMatrixBothDushinskyBlocksAreTheSame) {
  // s of state 2 is the transpose of state 1's; sheet 2 takes its row from
  // state 1's pairing and its column from state 2's, so it repeats sheet 1.
  test_support::ScratchDir dir;
  input_data::InputData keys = older_keys();
  keys.dushin_int = false;
  kvx::write_kvx_int(older_pair(), dir.file("kvx.dint"), "dint", keys);
  const std::vector<std::string> l = lines_of(dir.read("kvx.dint.dat"));
  const auto block = [&](int p) {
    const int from = kvx_test::line_index(l, "  BEGIN_DUSH_DATA_" + std::to_string(p));
    const int to = kvx_test::line_index(l, "  END_DUSH_DATA_" + std::to_string(p));
    return std::vector<std::string>(l.begin() + from + 1, l.begin() + to);
  };
  EXPECT_EQ(block(1), block(2));
  const std::vector<std::string> a = lines_of(dir.read("kvx.dint.abs"));
  ASSERT_EQ(a.size(), 26u);
  for (std::size_t i = 1; i <= 12; ++i) EXPECT_EQ(a[i], a[i + 13]) << "row " << i;
}

TEST(WriteKvxInt, AnUnknownDintTypeStopsBeforeAnyFile) {
  test_support::ScratchDir dir;
  input_data::InputData keys = older_keys();
  keys.dint_type = 3;
  const auto [printed, status] =
      kvx_test::printed_and_status([&] { kvx::write_kvx_int(older_pair(), dir.file("kvx.dint"), "dint", keys); });
  EXPECT_EQ(status, 1);
  EXPECT_NE(printed.find("dint_type"), std::string::npos) << printed;
  EXPECT_TRUE(kvx_test::file_names(dir.path()).empty());
}

TEST(WriteKvxInt, WithoutIfRrsOnlyTheResultAndAbsoluteFiles) {
  test_support::ScratchDir dir;
  input_data::InputData keys = older_keys();
  keys.if_rrs = false;
  kvx::write_kvx_int(older_pair(), dir.file("kvx.dint"), "dint", keys);
  EXPECT_EQ(kvx_test::file_names(dir.path()), (std::vector<std::string>{"kvx.dint.abs", "kvx.dint.dat"}));
  EXPECT_EQ(dir.read("kvx.dint.dat"), reference("older.dint.dat"));
}

TEST(WriteKvxInt, AValueTooWideForItsColumnIsWrittenNarrowerAndARowThatCannotBeReadStopsBeforeAnyFile) {
  {
    // 10000 cm-1 fills F8.2: F8.1 leaves the blank before it.
    test_support::ScratchDir dir;
    Pair pair = older_pair();
    pair(1).freq(10) = 10000.0 / kvx_test::cm1_per_hartree;
    const auto [printed, status] =
        kvx_test::printed_and_status([&] { kvx::write_kvx_int(pair, dir.file("kvx.dint"), "dint", older_keys()); });
    EXPECT_EQ(status, -1) << printed;
    const std::vector<kvx_test::ReadRow> rows = kvx_test::read_like_the_spectrum_program(dir.file("kvx.dint.dat"));
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[3].freq[0], 10000.0);
  }
  // A label of two words splits its row.
  test_support::ScratchDir dir;
  Pair pair = older_pair();
  pair(1).irrep(10) = "A 1   ";
  const auto [printed, status] =
      kvx_test::printed_and_status([&] { kvx::write_kvx_int(pair, dir.file("kvx.dint"), "dint", older_keys()); });
  EXPECT_EQ(status, 1);
  EXPECT_NE(printed.find("sym1"), std::string::npos) << printed;
  EXPECT_TRUE(kvx_test::file_names(dir.path()).empty());
}

// ---------------------------------------------------------------------------
// The block layout.

// The block basis of block_layout in that generator: 8 kept rows of a 3-atom
// pair (full rows 1, 2, 4 to 9), two blank labels, S1 rows that are not
// orthonormal within 0.01 in three places, one of them exactly 0.01.
newdushin::Data block_basis() {
  constexpr int m = 8;
  constexpr double c = 219474.6307;
  newdushin::Data nd;
  nd.modify_n3 = m;
  newdushin::allocatenewdushindata(nd, 9);
  for (int i = 1; i <= m; ++i) {
    nd.new_n(i) = i <= 2 ? i : i + 1;
    nd.new_m(i) = i > 6 ? nd.new_n(i) - 6 : 0;
    nd.new_g(i) = nd.new_n(i);
    nd.new_e(i) = nd.new_n(i);
    nd.new_symm(i, 1) = i % 2 == 1 ? "A1  " : "B2  ";
    nd.new_symm(i, 2) = i % 2 == 1 ? "Bg  " : "Au  ";
    nd.new_freq(i, 1) = i <= 6 ? 10.0 * i : 1000.0 + 250.25 * (i - 6);
    nd.new_freq(i, 2) = i <= 6 ? -5.0 * i : 950.5 + 300.0 * (i - 6);
    nd.new_d(i, 1) = (i - 4.5) * 0.75;
    nd.new_d(i, 2) = -(i * i) * 0.05;
  }
  nd.new_e(7) = 9;
  nd.new_e(8) = 8;
  nd.new_symm(3, 2) = "    ";
  nd.new_symm(5, 1) = "    ";
  nd.new_freq(7, 2) = -210.5;
  for (int p = 1; p <= 2; ++p) {
    nd.new_lamt(p) = 0.0;
    nd.new_e00(p) = 0.0;
    for (int i = 1; i <= m; ++i) {
      nd.new_freq_au(i, p) = nd.new_freq(i, p) / c;
      nd.new_delta(i, p) = nd.new_d(i, p) * std::sqrt(std::fabs(nd.new_freq_au(i, p)));
      nd.new_hr(i, p) = 0.5 * nd.new_delta(i, p) * nd.new_delta(i, p);
      nd.new_lam(i, p) = nd.new_hr(i, p) * nd.new_freq(i, p);
      if (i > 6) {
        nd.new_e00(p) = nd.new_e00(p) + nd.new_freq(i, p);
        nd.new_lamt(p) = nd.new_lamt(p) + nd.new_lam(i, p);
      }
    }
    nd.new_e00(p) = nd.new_e00(p) * 0.5;
  }
  nd.new_e00(3) = nd.new_e00(2) - nd.new_e00(1);

  for (int i = 1; i <= m; ++i) nd.new_dush(i, i, 1) = 1.0;
  nd.new_dush(7, 7, 1) = 0.8;
  nd.new_dush(7, 8, 1) = 0.6;
  nd.new_dush(8, 7, 1) = -0.6;
  nd.new_dush(8, 8, 1) = 0.8;
  nd.new_dush(2, 5, 1) = 0.05;
  nd.new_dush(4, 4, 1) = 0.98;
  nd.new_dush(1, 6, 1) = 0.01;
  for (int i = 1; i <= m; ++i)
    for (int j = 1; j <= m; ++j) nd.new_dush(i, j, 2) = nd.new_dush(j, i, 1);
  nd.new_dush(3, 8, 2) = -0.5;
  for (int i = 1; i <= m; ++i) nd.new_sge(i) = nd.new_dush(i, i, 1);
  return nd;
}

input_data::InputData block_keys(const char* dush_block_diag) {
  input_data::InputData keys = kvx_test::default_keys();
  keys.dush_block_diag = rt::fit(dush_block_diag, input_data::dush_block_diag_len);
  keys.if_rrs = true;
  return keys;
}

TEST(WriteKvxBlock, WritesTheBlockLayoutAsGfortranWritesItsRecords) {
  test_support::ScratchDir dir;
  newdushin::Data nd = block_basis();
  kvx::write_kvx_block(nd, dir.file("kvx.block"), block_keys("set diag"), 3);
  for (const char* ext : {"dat", "mth", "abs", "rrs1", "rrs2"})
    EXPECT_EQ(dir.read(std::string("kvx.block_diag.") + ext), reference(std::string("block_diag.") + ext)) << ext;
  EXPECT_EQ(kvx_test::file_names(dir.path()),
            (std::vector<std::string>{"kvx.block_diag.abs", "kvx.block_diag.dat", "kvx.block_diag.mth",
                                      "kvx.block_diag.rrs1", "kvx.block_diag.rrs2"}));
  // The blank labels are "A" in the module afterwards, and only those.
  EXPECT_EQ(nd.new_symm(3, 2), "A   ");
  EXPECT_EQ(nd.new_symm(5, 1), "A   ");
  EXPECT_EQ(nd.new_symm(5, 2), "Bg  ");
  EXPECT_EQ(rt::get_free_fid(), 100) << "every unit is closed";
}

TEST(WriteKvxBlock, TheSuffixFollowsDushBlockDiag) {
  struct Case {
    const char* dush_block_diag;
    const char* dat;
  } cases[] = {
      {"normal mode", "kvx.block_norm.dat"},
      {"set diag", "kvx.block_diag.dat"},
      // Neither value, in letter case only: the reduction applied no block,
      // and the names carry no suffix.
      {"Normal Mode", "kvx.block.dat"},
      {"", "kvx.block.dat"},
  };
  for (const Case& c : cases) {
    test_support::ScratchDir dir;
    input_data::InputData keys = block_keys(c.dush_block_diag);
    keys.if_rrs = false;
    newdushin::Data nd = block_basis();
    kvx::write_kvx_block(nd, dir.file("kvx.block"), keys, 3);
    const std::string stem = std::string(c.dat).substr(0, std::string(c.dat).size() - 4);
    EXPECT_EQ(kvx_test::file_names(dir.path()),
              (std::vector<std::string>{stem + ".abs", stem + ".dat", stem + ".mth"}))
        << c.dush_block_diag;
    EXPECT_EQ(dir.read(c.dat), reference("block_diag.dat")) << c.dush_block_diag;
  }
}

TEST(WriteKvxBlock, WithoutVibrationsTheDeviationReadsZero) {
  // Six kept rows: no row from 7 on, so the deviation's mean has no term.
  newdushin::Data nd;
  nd.modify_n3 = 6;
  newdushin::allocatenewdushindata(nd, 6);
  for (int i = 1; i <= 6; ++i) {
    nd.new_n(i) = i;
    nd.new_dush(i, i, 1) = nd.new_dush(i, i, 2) = 1.0;
  }
  test_support::ScratchDir dir;
  kvx::write_kvx_block(nd, dir.file("kvx.block"), block_keys("normal mode"), 2);
  const std::vector<std::string> l = lines_of(dir.read("kvx.block_norm.dat"));
  for (int p = 1; p <= 2; ++p)
    EXPECT_GE(kvx_test::line_index(l, "BEGIN_DUSH_" + std::to_string(p) + "     Delta DUSH =    0.00 %"), 0);
}

TEST(WriteKvxBlock, TheRealPairWithEveryModeKeptReadsBackLikeItsResultFile) {
  // The formaldehyde pair through the reduction with nothing selected: the
  // block file carries the atom count and all 3N rows, so the spectrum
  // program's reader takes the vibrations from it as from kvx.cart.dat.
  const Pair pair = kvx_test::formaldehyde_results();
  const int n3 = pair(1).n3;
  input_data::InputData keys = kvx_test::default_keys();
  input_data::m_dush_block = 0;
  input_data::mdus_block.fill(0);
  newdushin::Data nd;
  newdushin::allocate_modify_ord(nd, n3);
  kvx::get_modify_ord(nd, keys, n3);
  newdushin::allocatenewdushindata(nd, n3);
  kvx_test::PairInput::of(pair).run(nd, keys);
  kvx::get_new_dush(nd);

  test_support::ScratchDir dir;
  kvx::write_kvx_block(nd, dir.file("kvx.block"), keys, pair(1).natom);
  int atoms = 0;
  const std::vector<kvx_test::ReadRow> rows =
      kvx_test::read_like_the_spectrum_program(dir.file("kvx.block_norm.dat"), &atoms);
  EXPECT_EQ(atoms, 4);
  ASSERT_EQ(rows.size(), 6u);
  for (int i = 7; i <= n3; ++i) {
    const kvx_test::ReadRow& r = rows[static_cast<std::size_t>(i - 7)];
    for (int p = 1; p <= 2; ++p) {
      EXPECT_NEAR(r.freq[p - 1], pair(p).freq(i) * kvx_test::cm1_per_hartree, 0.006) << "mode " << i;
      EXPECT_NEAR(r.d[p - 1], pair(p).d(i), 6e-6) << "mode " << i;
    }
    EXPECT_EQ(r.g, i);
    EXPECT_EQ(r.e, i);
  }
  // NWChem's projected frequencies, as printed.
  for (int k = 0; k < 6; ++k) {
    EXPECT_NEAR(rows[static_cast<std::size_t>(k)].freq[0], kvx_test::s0_projected[k], 0.05);
    EXPECT_NEAR(rows[static_cast<std::size_t>(k)].freq[1], kvx_test::d0_projected[k], 0.05);
  }
}

TEST(ConstructFc, RebuildsASymmetricMatrixFromItsEigenpairsExactlySymmetric) {
  for (int n : {1, 5, 12}) {
    const kvx_test::Matrix a = kvx_test::random_symmetric(n, 31u + static_cast<unsigned>(n));
    const auto [w, v] = test_support::lapack_eigen(a);
    rt::Array<double, 1> eigval("eigval", n);
    for (int k = 1; k <= n; ++k) eigval(k) = w[static_cast<std::size_t>(k - 1)];
    kvx_test::Matrix fc("fc", n, n);
    fc.fill(99.0);
    kvx::construct_fc(n, fc, v, eigval);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        EXPECT_NEAR(fc(i, j), a(i, j), 1e-13) << n << ": " << i << "," << j;
        EXPECT_EQ(fc(i, j), fc(j, i));
      }
  }
}

}  // namespace
}  // namespace other_layouts_test

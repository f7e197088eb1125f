// The internal-coordinate treatment in a run of the program on the NWChem
// formaldehyde pair (neutral S0 and cation D0).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "process.hpp"
#include "scratch_dir.hpp"
#include "state_fixtures.hpp"

namespace int_coord_program_test {
namespace {

// A pair of NWChem frequency outputs: folder under tests/data/qc, state 1's
// and state 2's file.
struct RealPair {
  const char* what;
  const char* folder;
  const char* state1;
  const char* state2;
};

void PrintTo(const RealPair& p, std::ostream* os) { *os << p.what; }

const RealPair formaldehyde = {"formaldehyde and its cation", "h2co_nwchem", "h2co_s0.out", "h2co_cation.out"};

// Runs kvx on the pair with the extra keys in the group.
test_support::ProcessResult run_pair(const test_support::ScratchDir& dir, const RealPair& pair,
                                     const std::string& extra_keys) {
  for (const char* f : {pair.state1, pair.state2})
    kvx_test::copy_into(dir, std::string(KVX_QC_DATA) + "/" + pair.folder + "/" + f, f);
  dir.write("kvx.inp", std::string("&kvx\n  ffreq = '") + pair.state1 + "', '" + pair.state2 + "'\n" + extra_keys +
                           "/\n");
  return test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
}

test_support::ProcessResult run_example(const test_support::ScratchDir& dir, const std::string& extra_keys) {
  return run_pair(dir, formaldehyde, extra_keys);
}

// Positions of each occurrence of text in report.
std::vector<std::size_t> occurrences(const std::string& report, const std::string& text) {
  std::vector<std::size_t> at;
  for (std::size_t p = report.find(text); p != std::string::npos; p = report.find(text, p + 1)) at.push_back(p);
  return at;
}

TEST(KvxIntCoords, ReportsBothStatesSetsTheirGBlocksAndTheComparisonInRunOrder) {
  // Formaldehyde: C bonded to O and both H, so three stretches, three bends
  // and, with one atom carrying all branching, the improper O-C-H-H; six
  // internal motions (3N - 6).
  test_support::ScratchDir dir;
  const auto r = run_example(dir, "");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, kvx_test::formaldehyde_pairing_warning);
  const std::string report = dir.read("kvx.out");
  const auto listings = occurrences(report, "  ! The information of internal coordinates\n"
                                            "  nber bond                    =         3\n"
                                            "  nber proper bend             =         3\n"
                                            "  nber linear bend             =         0\n"
                                            "  nber proper torsion          =         0\n"
                                            "  nber improper torsion        =         1\n"
                                            "  nber improper torsion linear =         0\n"
                                            "  nber tot redundant int       =         7\n");
  const auto g_blocks = occurrences(report, "  3N-6                               =          6\n"
                                            "  nber non-redundant internal coords =          6\n");
  const auto comparison = occurrences(report, "Large changes in internal coords:\n");
  ASSERT_EQ(listings.size(), 2u) << report;
  ASSERT_EQ(g_blocks.size(), 2u);
  ASSERT_EQ(comparison.size(), 1u);
  EXPECT_LT(listings[1], g_blocks[0]);
  EXPECT_LT(g_blocks[1], comparison[0]);
  EXPECT_LT(report.find("Projected freq"), listings[0]);
  EXPECT_NE(report.find("    5      5  57.2958", comparison[0]), std::string::npos) << "the improper's row";
}

TEST(KvxIntCoords, SetCartSkipsTheWholeTreatment) {
  test_support::ScratchDir dir;
  const auto r = run_example(dir, "  set_cart = t\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = dir.read("kvx.out");
  EXPECT_EQ(report.find("internal coordinates"), std::string::npos);
  EXPECT_EQ(report.find("G cut"), std::string::npos);
  EXPECT_EQ(report.find("Large changes"), std::string::npos);
}

// The lines of a file.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

std::vector<std::string> words_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The total reorganization energies of both states in a result file (cm-1).
std::array<double, 2> totals(const std::string& text) {
  const std::size_t at = text.find("Total reorganization energy      (cm-1):");
  std::istringstream in(text.substr(at + 41, 60));
  double l1 = 0, l2 = 0;
  in >> l1 >> l2;
  return {l1, l2};
}

class KvxIntCoordFiles : public testing::TestWithParam<RealPair> {};

TEST_P(KvxIntCoordFiles, WritesAllFourResultFilesThatAgreeWithTheCartesianOneWhereTheyMust) {
  // The internal files differ from kvx.cart.dat only in the displacement
  // columns D, delta, HR and lam of the mode rows and in the total
  // reorganization energy; kvx.dint.dat keeps the Cartesian Duschinsky
  // blocks, kvx.diso.dat and kvx.disc.dat have their own (and with them the
  // diagonal element S(g,e) of each mode row). A mode that the
  // molecule's symmetry keeps from moving (D printed 0.00000) is still in
  // the internal treatment, and the other way round.
  const RealPair& pair = GetParam();
  test_support::ScratchDir dir;
  const auto r = run_pair(dir, pair, "  dushin_int = t\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Nothing on standard output but the three lines of the warning on rows
  // that pair modes of little overlap (formaldehyde's and naphthalene's
  // modes cross).
  EXPECT_TRUE(r.out.empty() || (r.out.starts_with("Warning! ") && lines_of(r.out).size() == 3u)) << r.out;
  const auto cart = lines_of(dir.read("kvx.cart.dat"));
  const auto dint = lines_of(dir.read("kvx.dint.dat"));
  const auto diso = lines_of(dir.read("kvx.diso.dat"));
  const auto disc = lines_of(dir.read("kvx.disc.dat"));
  for (const char* companion : {"kvx.dint.abs", "kvx.diso.abs", "kvx.disc.abs"})
    EXPECT_TRUE(std::filesystem::exists(dir.file(companion))) << companion;
  ASSERT_EQ(cart.size(), dint.size());
  int rows = 0, moving = 0;
  for (std::size_t k = 0; k < cart.size(); ++k) {
    const auto c = words_of(cart[k]);
    const auto d = words_of(dint[k]);
    if (c.size() == 17 && d.size() == 17 && cart[k].find("freq1") == std::string::npos) {
      ++rows;
      for (int w : {0, 1, 2, 3, 8, 9, 14, 15, 16}) EXPECT_EQ(c[w], d[w]) << "line " << k + 1 << ", word " << w + 1;
      for (int w : {4, 10}) {
        const bool still = std::stod(c[w]) == 0.0;
        EXPECT_EQ(still, std::stod(d[w]) == 0.0) << "line " << k + 1 << ", word " << w + 1;
        moving += !still;
      }
    } else if (cart[k].find("Total reorganization energy") == std::string::npos) {
      EXPECT_EQ(cart[k], dint[k]) << "line " << k + 1;
    }
  }
  EXPECT_GT(rows, 0);
  EXPECT_GT(moving, 0);
  // Up to the Duschinsky blocks the three internal files are one, but for
  // the diagonal Duschinsky element closing each mode row.
  for (const auto* other : {&diso, &disc})
    for (std::size_t k = 0; k < dint.size() && dint[k].rfind("BEGIN_DUSH_1", 0) != 0; ++k) {
      auto a = words_of((*other)[k]), b = words_of(dint[k]);
      if (a.size() == 17 && b.size() == 17) {
        a.pop_back();
        b.pop_back();
        EXPECT_EQ(a, b) << "line " << k + 1;
      } else {
        EXPECT_EQ((*other)[k], dint[k]) << "line " << k + 1;
      }
    }
}

INSTANTIATE_TEST_SUITE_P(NWChemPairs, KvxIntCoordFiles,
                         testing::Values(formaldehyde,
                                         RealPair{"water and its cation", "h2o_nwchem", "h2o_s0.out", "h2o_cation.out"},
                                         RealPair{"naphthalene and its cation", "naph_nwchem", "naph_s0.out",
                                                  "naph_cation.out"}),
                         [](const testing::TestParamInfo<RealPair>& info) {
                           return std::string(info.param.folder);
                         });

TEST(KvxIntCoords, ListsTheBondChangesNWChemsGeometriesShow) {
  // NWChem's optimised geometries: O-H 0.96874 A in the neutral water and
  // 1.01291 A in the cation (sqrt(0.76155392^2 + 0.59873523^2) and
  // sqrt(0.82782201^2 + 0.58369015^2)); the bend opens from 103.65 to 109.63
  // degrees (0.10427 rad).
  test_support::ScratchDir dir;
  const auto r = run_pair(dir, {"water", "h2o_nwchem", "h2o_s0.out", "h2o_cation.out"}, "");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = dir.read("kvx.out");
  EXPECT_NE(report.find("Large changes in internal coords:\n"
                        " zd    1 1    O  1    H  2                   0.969   1.013   0.044\n"
                        " zd    2 1    O  1    H  3                   0.969   1.013   0.044\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("    3      3  57.2958"), std::string::npos);
  const std::size_t bend = report.find("    3      3  57.2958");
  EXPECT_NEAR(std::stod(report.substr(bend + 30, 9)), 0.10427, 1e-5);
}

// The numbers of two result files agree up to their signs: the same words,
// and where a word is a number, the same magnitude to the precision printed
// (one unit of the last printed digit; 1e-6 for the exponent forms, whose
// smallest entries are rounding noise; integers exactly).
void expect_same_up_to_signs(const std::string& a, const std::string& b, const std::string& what) {
  const std::vector<std::string> la = lines_of(a), lb = lines_of(b);
  ASSERT_EQ(la.size(), lb.size()) << what;
  int differing = 0;
  for (std::size_t k = 0; k < la.size() && differing < 10; ++k) {
    const std::vector<std::string> wa = words_of(la[k]), wb = words_of(lb[k]);
    ASSERT_EQ(wa.size(), wb.size()) << what << ", line " << k + 1;
    for (std::size_t w = 0; w < wa.size(); ++w) {
      char* end = nullptr;
      const double x = std::strtod(wa[w].c_str(), &end);
      if (*end != '\0' || wa[w].find_first_of("0123456789") == std::string::npos) {
        if (wa[w] != wb[w]) ++differing;
        EXPECT_EQ(wa[w], wb[w]) << what << ", line " << k + 1;
        continue;
      }
      const double y = std::stod(wb[w]);
      const std::size_t point = wa[w].find('.');
      const bool exponent = wa[w].find_first_of("Ee") != std::string::npos;
      double tolerance = 0.0;  // integers agree exactly
      if (exponent)
        tolerance = 1e-6 + 2e-6 * std::fabs(x);
      else if (point != std::string::npos)
        tolerance = 1.01 * std::pow(10.0, -static_cast<double>(wa[w].size() - point - 1));
      if (std::fabs(std::fabs(x) - std::fabs(y)) > tolerance) ++differing;
      EXPECT_NEAR(std::fabs(x), std::fabs(y), tolerance)
          << what << ", line " << k + 1 << ": " << wa[w] << " / " << wb[w];
    }
  }
}

TEST(KvxIntCoords, TheEckartStepBeforeOrAfterTheSetUpOrNoneGivesTheSameInternalResultsUpToSigns) {
  // set_eckart_order forces each of the four candidate turns of state 1 (a
  // half turn about a principal axis, or none), so that it really moves:
  // with eckart_rot 1 after its internal coordinates are formed (they are
  // formed again in the new frame), with eckart_rot 2 before. The
  // internal-coordinate results do not depend on the frame, so kvx.diso.dat
  // and kvx.disc.dat (their own Duschinsky matrices and displacements) are
  // those of a run without the Eckart step, up to the signs of the modes.
  // (On these planar molecules a half turn about a principal axis only
  // changes signs; CheckIntCoord.State1TurnedAfterItsInternalCoordinates...
  // turns molecules without symmetry.)
  for (const RealPair& pair : {formaldehyde, RealPair{"water", "h2o_nwchem", "h2o_s0.out", "h2o_cation.out"}}) {
    SCOPED_TRACE(pair.what);
    test_support::ScratchDir reference;
    const auto r0 = run_pair(reference, pair, "  dushin_int = t\n  eckart_rot = 0\n");
    ASSERT_EQ(r0.status, 0) << r0.out << r0.err;
    for (int place : {1, 2})
      for (int order = 1; order <= 4; ++order) {
        const std::string what =
            std::string(pair.what) + ", eckart_rot " + std::to_string(place) + ", candidate " + std::to_string(order);
        test_support::ScratchDir dir;
        const auto r = run_pair(dir, pair,
                                "  dushin_int = t\n  eckart_rot = " + std::to_string(place) +
                                    "\n  set_eckart_order = " + std::to_string(order) + "\n");
        ASSERT_EQ(r.status, 0) << what << r.out << r.err;
        for (const char* file : {"kvx.diso.dat", "kvx.disc.dat"})
          expect_same_up_to_signs(reference.read(file), dir.read(file), what + ", " + file);
      }
  }
}

// Molecules with a straight chain, as NWChem pairs (tests/data/qc/
// linear_nwchem: state 1 SCF, state 2 B3LYP, the chain straight in both).
// Each straight triple bends in two planes, so the default run keeps 3N-5
// coordinates for a linear molecule and 3N-6 otherwise, writes every result
// file, and lists as many linear bends in the count as in the table. The
// displacement is as well described by the internal coordinates as by the
// Cartesian ones: the reorganization energies agree to 3 %.
TEST(KvxIntCoords, MoleculesWithAStraightChainRunByDefaultWithAllTheirInternalMotions) {
  const struct {
    const char* what;
    const char* stem;
    int internal;      // 3N-5 or 3N-6
    int linear_rows;   // two per straight triple
  } cases[] = {
      {"hydrogen cyanide", "hcn", 4, 2}, {"carbon dioxide", "co2", 4, 2}, {"acetylene", "c2h2", 7, 4},
      {"propyne", "propyne", 15, 4},     {"acetonitrile", "mecn", 12, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string s1 = std::string(c.stem) + "_scf.out", s2 = std::string(c.stem) + "_dft.out";
    test_support::ScratchDir dir;
    const auto r = run_pair(dir, {c.what, "linear_nwchem", s1.c_str(), s2.c_str()}, "");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out;
    for (const char* file : {"kvx.cart.dat", "kvx.cart.abs", "kvx.dint.dat", "kvx.dint.abs"})
      EXPECT_TRUE(std::filesystem::exists(dir.file(file))) << file;

    const std::string report = dir.read("kvx.out");
    char line[96];
    std::snprintf(line, sizeof line, "  nber non-redundant internal coords = %10d\n", c.internal);
    EXPECT_EQ(occurrences(report, line).size(), 2u) << report;
    std::snprintf(line, sizeof line, "  nber linear bend             =%10d\n", c.linear_rows);
    const auto counts = occurrences(report, line);
    ASSERT_EQ(counts.size(), 2u) << report;
    for (std::size_t at : counts) {
      const std::size_t table = report.find("  2. linear angle\n", at);
      const std::size_t next = report.find("  3. normal angle\n", table);
      ASSERT_NE(next, std::string::npos);
      const std::string rows = report.substr(table, next - table);
      EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n') - 1, c.linear_rows) << rows;
    }

    const auto [c1, c2] = totals(dir.read("kvx.cart.dat"));
    const auto [i1, i2] = totals(dir.read("kvx.dint.dat"));
    EXPECT_GT(c1, 100.0);
    EXPECT_GT(c2, 100.0);
    EXPECT_NEAR(i1, c1, 0.03 * c1);
    EXPECT_NEAR(i2, c2, 0.03 * c2);
  }
}

// The rows of the mode table of a result file: the 17 words of each row.
std::vector<std::vector<std::string>> mode_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  const std::vector<std::string> lines = lines_of(text);
  std::size_t k = 0;
  while (k < lines.size() && lines[k] != "  BEGIN_OUTPUT_1") ++k;
  for (k += 4; k < lines.size(); ++k) {
    const std::vector<std::string> w = words_of(lines[k]);
    if (w.size() != 17) break;
    rows.push_back(w);
  }
  return rows;
}

// A ZPE record of the description, in cm-1.
double zero_point_energy(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  return at == std::string::npos ? -1.0 : std::stod(text.substr(at + label.size(), 15));
}

// HCN, straight (B3LYP) and bent by 10 degrees at C by hand (the HF file,
// tests/data/qc/hcn_bent_nwchem). Both states carry the same four
// coordinates, the bend's two components among them, so the default run
// writes its files; the bend's change is the 10 degrees of the fixture. Bent
// in one state, the pair keeps six rigid rows and 3N-6 vibrations.
TEST(KvxIntCoords, AMoleculeStraightInOneStateAndBentInTheOtherRunsByDefault) {
  test_support::ScratchDir dir;
  const auto r = run_pair(dir, {"HCN straight and bent", "hcn_bent_nwchem", "hcn_b3.out", "hcn_bent10.out"}, "");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out;
  for (const char* file : {"kvx.cart.dat", "kvx.cart.abs", "kvx.dint.dat", "kvx.dint.abs"})
    EXPECT_TRUE(std::filesystem::exists(dir.file(file))) << file;
  const std::string report = dir.read("kvx.out");
  EXPECT_EQ(occurrences(report, "  nber linear bend             =         2\n"
                                "  nber proper torsion          =         0\n").size(),
            2u)
      << report;
  EXPECT_EQ(occurrences(report, "  nber tot redundant int       =         4\n").size(), 2u);
  // The first component takes the whole bend: atan(0.18389548 / 1.04292310)
  // = 0.174533 rad; the second none.
  const std::size_t first = report.find("    3      2  57.2958");
  const std::size_t second = report.find("    4      2  57.2958");
  ASSERT_NE(first, std::string::npos) << report;
  ASSERT_NE(second, std::string::npos) << report;
  EXPECT_NEAR(std::fabs(std::stod(report.substr(first + 30, 9))), 0.174533, 1e-5);
  EXPECT_NEAR(std::stod(report.substr(second + 30, 9)), 0.0, 1e-5);

  const auto rows = mode_rows(dir.read("kvx.cart.dat"));
  ASSERT_EQ(rows.size(), 9u);
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i][1], std::to_string(i < 6 ? 0 : i - 5)) << i + 1;
  // NWChem's bend of the straight state, 766.49 cm-1, twice: row 6 stays a
  // rigid row of the pair, row 7 is vibration 1.
  EXPECT_EQ(rows[5][3], "766.49");
  EXPECT_EQ(rows[6][3], "766.49");

  // With the Eckart step after the set-up (eckart_rot 1), state 1's set is
  // formed again in its turned frame, from both geometries as before: the
  // bent state as state 1 keeps its linear bend.
  test_support::ScratchDir late;
  const RealPair reversed = {"HCN bent and straight", "hcn_bent_nwchem", "hcn_bent10.out", "hcn_b3.out"};
  const auto turned = run_pair(late, reversed, "  eckart_rot = 1\n");
  ASSERT_EQ(turned.status, 0) << turned.out << turned.err;
  EXPECT_TRUE(std::filesystem::exists(late.file("kvx.dint.dat")));
}

// Whether a word of a mode row reads as one whole number, as the spectrum
// program's free-form read takes it.
bool whole_number(const std::string& word, double& value) {
  char* end = nullptr;
  value = std::strtod(word.c_str(), &end);
  return end != word.c_str() && *end == '\0';
}

// Real pairs whose unit is straight in one state and bent in the other, each
// state at its own minimum (tests/data/qc/straight_bent_nwchem; NWChem's
// printed frequencies from its README): HCN, acetylene, cyanoacetylene and
// acetonitrile singlets and triplets, carbon dioxide and its anion, propynal
// and its cation. Each completes by default in either order, and
// Cartesian-only. The G matrix of each state keeps as many coordinates as
// the state has internal motions: 3N-5 for a straight molecule, 3N-6 for a
// bent one (propynal nearly straight in one state, bent the other way in the
// other). Every row of every result file reads back as numbers, lambdas of
// more than 10000 cm-1, too wide for F8.2, among them, as freq x HR of its
// row.
TEST(KvxIntCoords, RealPairsStraightInOneStateAndBentInTheOtherComplete) {
  struct State {
    const char* file;
    int non_redundant;
    std::vector<double> freq;  // the vibrations' rows, 7 on
  };
  const struct {
    const char* what;
    const char* folder;
    State one, two;
  } cases[] = {
      {"HCN singlet and triplet", "hcn_t1", {"hcn_s0.out", 4, {766.49, 2213.74, 3481.01}},
       {"hcn_t1.out", 3, {1032.56, 1656.20, 2858.15}}},
      {"acetylene singlet and triplet", "c2h2_t1",
       {"c2h2_s0.out", 7, {535.06, 775.30, 775.30, 2088.08, 3441.57, 3541.73}},
       {"c2h2_t1.out", 6, {831.62, 854.39, 1147.24, 1425.70, 3052.09, 3066.80}}},
      {"cyanoacetylene singlet and triplet", "hc3n_t1",
       {"hc3n_s0.out", 10, {260.08, 573.48, 573.48, 651.31, 651.31, 910.73, 2186.64, 2385.02, 3489.21}},
       {"hc3n_t1.out", 9, {178.18, 338.29, 490.95, 650.64, 922.27, 996.83, 1744.49, 2061.86, 3115.60}}},
      {"acetonitrile singlet and triplet", "mecn_t1",
       {"mecn_s0.out", 12,
        {387.17, 387.17, 935.69, 1076.87, 1076.87, 1439.18, 1501.45, 1501.45, 2380.40, 3066.75, 3140.04, 3140.04}},
       {"mecn_t1.out", 12,
        {232.95, 418.75, 921.09, 937.21, 1006.37, 1377.32, 1450.00, 1466.04, 1677.25, 2973.39, 3082.82, 3119.59}}},
      {"carbon dioxide and its anion", "co2_anion", {"co2_s0.out", 4, {640.03, 1371.96, 2436.16}},
       {"co2_anion.out", 3, {732.83, 1344.07, 1706.10}}},
      {"propynal and its cation", "propynal_cation",
       {"propynal_s0.out", 12,
        {216.55, 293.28, 626.97, 643.26, 693.30, 967.34, 1013.14, 1435.15, 1777.07, 2215.05, 2967.19, 3487.11}},
       {"propynal_cation.out", 12,
        {104.00, 283.83, 430.03, 720.17, 787.05, 949.88, 975.74, 1233.76, 1505.49, 2183.42, 3057.13, 3409.59}}},
  };
  for (const auto& c : cases) {
    for (int order = 1; order <= 2; ++order) {
      const State& s1 = order == 1 ? c.one : c.two;
      const State& s2 = order == 1 ? c.two : c.one;
      for (const char* keys : {"", "  set_cart = t\n"}) {
        if (order == 2 && *keys) continue;
        SCOPED_TRACE(std::string(c.what) + (order == 1 ? "" : ", in the other order") +
                     (*keys ? ", set_cart" : ", by default"));
        test_support::ScratchDir dir;
        const std::string folder = std::string("straight_bent_nwchem/") + c.folder;
        const auto r = run_pair(dir, {c.what, folder.c_str(), s1.file, s2.file}, keys);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out;
        std::vector<const char*> files = {"kvx.cart.dat"};
        if (!*keys) {
          files.push_back("kvx.dint.dat");
          const std::string report = dir.read("kvx.out");
          std::vector<int> kept;
          const std::string label = "  nber non-redundant internal coords = ";
          for (std::size_t at : occurrences(report, label))
            kept.push_back(std::stoi(report.substr(at + label.size(), 12)));
          EXPECT_EQ(kept, (std::vector<int>{s1.non_redundant, s2.non_redundant})) << report;
        }
        for (const char* file : files) {
          SCOPED_TRACE(file);
          const auto rows = mode_rows(dir.read(file));
          ASSERT_EQ(rows.size(), 6 + s1.freq.size());
          for (std::size_t i = 6; i < rows.size(); ++i) {
            std::array<double, 17> v{};
            for (std::size_t w : {0, 1, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16})
              EXPECT_TRUE(whole_number(rows[i][w], v[w])) << "row " << i + 1 << ": '" << rows[i][w] << "'";
            EXPECT_NEAR(v[3], s1.freq[i - 6], 0.011) << "row " << i + 1;
            EXPECT_NEAR(v[9], s2.freq[i - 6], 0.011) << "row " << i + 1;
            // lam = freq x HR, to the printed digits of all three (lam's
            // fewer where it is too wide for two).
            for (std::size_t f : {3, 9}) {
              const std::string& lam = rows[i][f + 4];
              const std::size_t decimals = lam.find('.') == std::string::npos ? 0 : lam.size() - lam.find('.') - 1;
              const double tolerance = 0.5 * std::pow(10.0, -static_cast<double>(decimals)) +
                                       0.005 * std::fabs(v[f + 3]) + 0.5e-5 * std::fabs(v[f]) + 1e-9;
              EXPECT_NEAR(v[f + 4], v[f] * v[f + 3], tolerance) << "row " << i + 1 << ", word " << f + 5;
            }
          }
        }
      }
    }
  }
  // HCN's triplet's first stretch: lam2 11183.08 cm-1 in the Cartesian file.
  test_support::ScratchDir dir;
  const auto r = run_pair(dir, {"hcn", "straight_bent_nwchem/hcn_t1", "hcn_s0.out", "hcn_t1.out"}, "");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto rows = mode_rows(dir.read("kvx.cart.dat"));
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[7][13], "11183.1");
}

// The vibrational rows (7 on) of two mode tables agree where both print the
// same number to a unit of the last printed digit (rounding that lands
// either side of it); the rigid rows carry rounding noise.
void expect_same_mode_rows(const std::vector<std::vector<std::string>>& got,
                           const std::vector<std::vector<std::string>>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 6; i < got.size(); ++i)
    for (std::size_t w : {3, 4, 5, 6, 7, 9, 10, 11, 12, 13}) {
      double g = 0.0, v = 0.0;
      ASSERT_TRUE(whole_number(got[i][w], g) && whole_number(want[i][w], v)) << "row " << i + 1;
      const std::string& printed = want[i][w];
      const std::size_t point = printed.find('.');
      const double unit =
          point == std::string::npos ? 1.0 : std::pow(10.0, -static_cast<double>(printed.size() - point - 1));
      EXPECT_NEAR(g, v, 1.01 * unit) << "row " << i + 1 << ", word " << w + 1;
    }
}

// N-methylacetonitrilium, CH3-C#N(+)-CH3, straight, against its neutral
// radical bent at N (NWChem, tests/data/qc/split_straight_nwchem), each
// written with the hydrogens of either methyl group numbered from any one of
// them (make_numberings.py there: nine numberings). The linear bends of the
// chain take the plane in which it bends at N, whichever hydrogen is
// numbered first: the internal-coordinate results are one, row by row and
// in total, as the Cartesian ones are (before, the plane went through the
// lowest-numbered hydrogen, and the totals ran from 19,165 to 28,303 and
// from 30,798 to 69,989 cm-1 over the nine).
TEST(KvxIntCoords, AMethylGroupsNumberingGivesOneInternalCoordinateResult) {
  std::vector<std::vector<std::string>> first[2];
  for (int t1 = 0; t1 < 3; ++t1)
    for (int t2 = 0; t2 < 3; ++t2) {
      const std::string tag = "_h" + std::to_string(t1) + std::to_string(t2) + ".out";
      SCOPED_TRACE("numbering" + tag);
      test_support::ScratchDir dir;
      const std::string one = "dmcn_cation" + tag, two = "dmcn_radical" + tag;
      const auto r = run_pair(dir, {"N-methylacetonitrilium", "split_straight_nwchem", one.c_str(), two.c_str()}, "");
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      const char* files[2] = {"kvx.cart.dat", "kvx.dint.dat"};
      for (int f = 0; f < 2; ++f) {
        SCOPED_TRACE(files[f]);
        const auto rows = mode_rows(dir.read(files[f]));
        ASSERT_EQ(rows.size(), 30u);
        if (first[f].empty()) {
          first[f] = rows;
          continue;
        }
        expect_same_mode_rows(rows, first[f]);
      }
    }
}

// Propynal S0 against T1 (tests/data/qc/near_straight_nwchem/propynal_t1,
// NWChem B3LYP/6-31G*), both planar, numbered C1 (the carbonyl carbon), O2,
// H3, C4, C5, H6: the unit C1-C4-C5 is 1.9 degrees short of straight in S0
// and bends 0.5 degrees to the other side in T1. No proper torsion runs
// through it (before, O-C1-C4-C5 and H-C1-C4-C5 went from 180 to 0 degrees,
// and kvx.dint.dat gave 64,003 and 10,313 cm-1 where kvx.cart.dat gives
// 5,233 and 3,349); the internal totals agree with the Cartesian ones as
// closely as those of ordinary molecules do, formaldehyde's and water's
// against their cations; the pair with the numbers of the unit's ends C1
// and C5 exchanged (the files ending in _ends, make_pairs.py there) writes
// the same kvx.dint.dat. The torsion O-C1-C4-C5 added by hand is built and
// warned of, with its two values from NWChem's planar geometries.
TEST(KvxIntCoords, ANearlyStraightUnitBentToOppositeSidesGivesTheCartesianTotalsInEitherNumbering) {
  // The largest relative disagreement of the two files' totals over the
  // ordinary pairs.
  double ordinary = 0.0;
  for (const RealPair& pair : {formaldehyde, RealPair{"water", "h2o_nwchem", "h2o_s0.out", "h2o_cation.out"}}) {
    SCOPED_TRACE(pair.what);
    test_support::ScratchDir dir;
    const auto r = run_pair(dir, pair, "");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::array<double, 2> tc = totals(dir.read("kvx.cart.dat")), ti = totals(dir.read("kvx.dint.dat"));
    for (std::size_t p = 0; p < 2; ++p) ordinary = std::max(ordinary, std::fabs(ti[p] - tc[p]) / tc[p]);
  }
  ASSERT_GT(ordinary, 0.0);
  ASSERT_LT(ordinary, 0.03);

  const char* folder = "near_straight_nwchem/propynal_t1";
  std::vector<std::vector<std::string>> first_rows;
  std::array<double, 2> first_totals{};
  for (const auto& [state1, state2] : {std::pair{"propynal_s0.out", "propynal_t1.out"},
                                       std::pair{"propynal_s0_ends.out", "propynal_t1_ends.out"}}) {
    SCOPED_TRACE(state1);
    test_support::ScratchDir dir;
    const auto r = run_pair(dir, {"propynal", folder, state1, state2}, "");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Only the warning on rows that pair modes of little overlap (the
    // modes of the two states cross), none on an internal coordinate.
    EXPECT_EQ(r.out.find("Warning! Internal coordinate"), std::string::npos) << r.out;
    const std::string report = dir.read("kvx.out");
    EXPECT_EQ(occurrences(report, "  nber proper torsion          =         0\n").size(), 2u) << report;
    EXPECT_EQ(occurrences(report, "  nber non-redundant internal coords =         12\n").size(), 2u) << report;
    const std::array<double, 2> tc = totals(dir.read("kvx.cart.dat")), ti = totals(dir.read("kvx.dint.dat"));
    for (std::size_t p = 0; p < 2; ++p) {
      EXPECT_GT(tc[p], 1000.0);
      EXPECT_LE(std::fabs(ti[p] - tc[p]) / tc[p], ordinary) << "state " << p + 1 << ": " << ti[p] << ", " << tc[p];
    }
    const auto rows = mode_rows(dir.read("kvx.dint.dat"));
    if (first_rows.empty()) {
      first_rows = rows;
      first_totals = ti;
      continue;
    }
    expect_same_mode_rows(rows, first_rows);
    for (std::size_t p = 0; p < 2; ++p) EXPECT_NEAR(ti[p], first_totals[p], 0.011) << "state " << p + 1;
  }

  test_support::ScratchDir dir;
  const auto r = run_pair(dir, {"propynal", folder, "propynal_s0.out", "propynal_t1.out"},
                          "  if_add_int_coord = t\n  def_add_int_coord(1:4,1) = 2, 1, 4, 5\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string warning =
      "Warning! Internal coordinate 10 (proper torsion 2-1-4-5) is 180.00 degrees in state 1 and 0.00 degrees in "
      "state 2: it changes by 180.00 degrees, more than a quarter turn.\n"
      "The harmonic picture does not hold along such a coordinate: the displacements and reorganization energies "
      "of kvx.dint.dat describe this pair poorly there.\n";
  EXPECT_TRUE(r.out.ends_with(warning)) << r.out;
  // In the report, after the list of large bond-length changes.
  const std::string report = dir.read("kvx.out");
  const auto at = occurrences(report, warning);
  ASSERT_EQ(at.size(), 1u) << report;
  EXPECT_LT(report.find("Large changes in internal coords:\n"), at[0]);
  EXPECT_GT(report.find("print xd and zd\n"), at[0]);
}

// Polyynes with a methyl group at each end (tests/data/qc/polyyne_nwchem,
// NWChem B3LYP/6-31G): the carbons between the methyl carbons are straight,
// two or three triple bonds in a row, and the nine torsions H-C...C-H about
// the whole chain hold the methyl groups' turn against each other. The
// default run keeps 3N-6 coordinates (2,4-hexadiyne against itself stopped
// with 29 where 30 are needed), and its internal-coordinate results are
// those of the Cartesian run: the same Cartesian file, and reorganization
// energies that agree to 3 %, in total and row by row.
TEST(KvxIntCoords, PolyynesWithGroupsAtBothEndsRunByDefaultWithTheTorsionsAboutTheirChain) {
  const struct {
    const char* what;
    const char* state1;
    const char* state2;
    int non_redundant;  // 3N-6
  } cases[] = {
      {"2,4-hexadiyne against itself", "hexadiyne_s0.out", "hexadiyne_s0.out", 30},
      {"2,4-hexadiyne and its triplet dication", "hexadiyne_s0.out", "hexadiyne_dication.out", 30},
      {"the dication and 2,4-hexadiyne", "hexadiyne_dication.out", "hexadiyne_s0.out", 30},
      {"2,4,6-octatriyne against itself", "octatriyne_s0.out", "octatriyne_s0.out", 36},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RealPair pair = {c.what, "polyyne_nwchem", c.state1, c.state2};
    test_support::ScratchDir cartesian;
    const auto rc = run_pair(cartesian, pair, "  set_cart = .true.\n");
    ASSERT_EQ(rc.status, 0) << rc.out << rc.err;
    test_support::ScratchDir dir;
    const auto r = run_pair(dir, pair, "");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out;

    const std::string report = dir.read("kvx.out");
    char line[96];
    std::snprintf(line, sizeof line, "  nber non-redundant internal coords = %10d\n", c.non_redundant);
    EXPECT_EQ(occurrences(report, line).size(), 2u) << report;
    EXPECT_EQ(occurrences(report, "  nber improper torsion linear =         9\n").size(), 2u) << report;

    EXPECT_EQ(dir.read("kvx.cart.dat"), cartesian.read("kvx.cart.dat"));
    const std::string cart = cartesian.read("kvx.cart.dat"), dint = dir.read("kvx.dint.dat");
    const std::array<double, 2> tc = totals(cart), ti = totals(dint);
    const auto rows_c = mode_rows(cart), rows_i = mode_rows(dint);
    ASSERT_EQ(rows_c.size(), rows_i.size());
    for (std::size_t p = 0; p < 2; ++p) {
      EXPECT_NEAR(ti[p], tc[p], 0.03 * tc[p]) << "state " << p + 1;
      const std::size_t lam = p == 0 ? 7 : 13;
      for (std::size_t i = 0; i < rows_c.size(); ++i)
        EXPECT_NEAR(std::stod(rows_i[i][lam]), std::stod(rows_c[i][lam]), 0.03 * tc[p] + 0.005)
            << "state " << p + 1 << ", row " << i + 1;
    }
  }
}

// Molecules linear in both states (tests/data/qc/linear_nwchem) have five
// rigid motions: row 6 of the result file is vibration 1, so that 3N-5
// rows carry a vibration number, and the zero-point energies are half the
// sums of all NWChem's frequencies, both components of each bend counted.
// Propyne, not linear, keeps six rigid rows.
TEST(KvxIntCoords, AMoleculeLinearInBothStatesHasItsLowestBendAsAVibrationInTheResultFile) {
  const struct {
    const char* what;
    const char* stem;
    std::size_t rigid;
    std::vector<double> freq1, freq2;  // NWChem's projected frequencies, the README's table
  } cases[] = {
      {"hydrogen cyanide", "hcn", 5, {989.77, 989.77, 2394.80, 3691.27}, {900.23, 900.23, 2175.53, 3497.24}},
      {"carbon dioxide", "co2", 5, {659.03, 659.03, 1427.59, 2463.44}, {581.71, 581.71, 1295.18, 2339.55}},
      {"acetylene",
       "c2h2",
       5,
       {902.38, 902.38, 918.39, 918.39, 2233.90, 3596.15, 3719.37},
       {715.23, 715.23, 791.76, 791.76, 2091.43, 3435.96, 3547.08}},
      {"propyne",
       "propyne",
       6,
       {418.99, 418.99, 910.24, 910.24, 954.86, 1205.18, 1205.18, 1587.34, 1657.13, 1657.13, 2408.71, 3202.61,
        3262.84, 3262.84, 3664.53},
       {352.04, 352.04, 719.16, 719.16, 924.61, 1105.40, 1105.40, 1473.10, 1551.04, 1551.04, 2252.04, 3044.71,
        3101.13, 3101.13, 3499.15}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string s1 = std::string(c.stem) + "_scf.out", s2 = std::string(c.stem) + "_dft.out";
    test_support::ScratchDir dir;
    const auto r = run_pair(dir, {c.what, "linear_nwchem", s1.c_str(), s2.c_str()}, "  if_rrs = t\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const char* file : {"kvx.cart.dat", "kvx.dint.dat"}) {
      SCOPED_TRACE(file);
      const std::string text = dir.read(file);
      const auto rows = mode_rows(text);
      const std::size_t vibrations = c.freq1.size(), rigid = c.rigid;
      ASSERT_EQ(rows.size(), rigid + vibrations);
      for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][1], std::to_string(i < rigid ? 0 : i + 1 - rigid)) << "row " << i + 1;
        if (i < rigid) continue;
        EXPECT_NEAR(std::stod(rows[i][3]), c.freq1[i - rigid], 0.011) << "row " << i + 1;
        EXPECT_NEAR(std::stod(rows[i][9]), c.freq2[i - rigid], 0.011) << "row " << i + 1;
      }
      double zpe1 = 0.0, zpe2 = 0.0;
      for (double f : c.freq1) zpe1 += f / 2.0;
      for (double f : c.freq2) zpe2 += f / 2.0;
      const double tolerance = 0.006 * static_cast<double>(vibrations);
      EXPECT_NEAR(zero_point_energy(text, "    ZPE1 (Ground ) : "), zpe1, tolerance);
      EXPECT_NEAR(zero_point_energy(text, "    ZPE2 (Excited) : "), zpe2, tolerance);
    }
    // The resonance-Raman file of the vibrations begins with the record of
    // the first vibration.
    const auto rrs2 = lines_of(dir.read("kvx.cart.rrs2"));
    ASSERT_FALSE(rrs2.empty());
    EXPECT_NEAR(std::stod(words_of(rrs2[0])[0]), c.freq1[0], 0.011);
  }
}

// When the internal-coordinate step ends the run, the console says why and
// how to go on, as the report does: acetylene without its bend 1-2-3 keeps
// five coordinates where 3N-5 = 7 are needed, a missing coordinate rather
// than a small eigenvalue, so the way on is a Cartesian-only run.
TEST(KvxIntCoords, AFailedCountIsToldOnTheConsoleAndInTheReport) {
  test_support::ScratchDir dir;
  const auto r = run_pair(dir, {"acetylene", "linear_nwchem", "c2h2_scf.out", "c2h2_dft.out"},
                          "  if_del_int_coord = t\n  def_del_int_coord(1:4,1) = 1, 2, 3, 0\n");
  EXPECT_EQ(r.status, 1);
  const std::string message =
      "Error! The internal coordinates of the state read from c2h2_scf.out give 5 non-redundant coordinates (G "
      "eigenvalues above gcut = 1.0E-08) where 3N-6 = 6 (3N-5 = 7 for a linear molecule) are needed.\n"
      "Set set_cart = .true. for a Cartesian-only run, or check_gmatrix_stop = .false. to go on with this set. "
      "Stop!\n";
  EXPECT_EQ(r.out, message);
  EXPECT_TRUE(dir.read("kvx.out").ends_with("  check_gmatrix_stop = f\n" + message));
}

}  // namespace
}  // namespace int_coord_program_test

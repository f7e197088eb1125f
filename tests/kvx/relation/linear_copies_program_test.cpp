// Linear molecules however real files hold them: N2O and FCN straight in
// their ground states against the bent anion and triplet (NWChem 7.0.2,
// tests/data/qc/linear_copies_nwchem), and copies of the straight state made
// by make_copies.py there: atom 1 moved across the axis by 1e-9 to 1e-3
// angstrom (print noise), the state turned rigidly about random axes and
// written to 8 decimals, the noisy state turned, and the bend pair split by
// 0.4, 2 and 5 per cent, and by 10 per cent along a direction oblique to the
// file's axes, with copies of the state and of the anion turned. Every run
// ends with status 0, every Eckart candidate it lists is a rotation, and the
// total reorganization energies are those of an independent numpy
// computation (reference.py there: the mass-weighted least-squares rotation,
// for a straight state the turn about its axis of its least 1/2 dq^T H dq,
// and 1/2 dq^T H dq of each state's re-projected Hessian), the copies within
// print noise of the clean pair. The CS2 cation, whose bends NWChem splits
// (334.11 and 383.70 cm-1), against its bent anion, both turned about random
// axes (tests/data/qc/split_bends_nwchem), gives one pair of totals in every
// orientation and order.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "process.hpp"
#include "scratch_dir.hpp"
#include "state_fixtures.hpp"
#include "text_files.hpp"

namespace {

const std::string data = std::string(KVX_TEST_DATA) + "/qc/linear_copies_nwchem/";

// The clean pair's totals (the numpy computation, and reference.py).
constexpr double n2o_clean[2] = {14449.770990, 31006.536713};
constexpr double fcn_clean[2] = {17819.798159, 52957.807686};

struct Copy {
  const char* what;
  const char* straight;  // the straight state's file
  const char* bent;      // its partner
  double reference[2];   // reference.py: straight state, bent state (cm-1)
  bool print_noise;      // within print noise of the clean pair: equal to it to 1e-4
  bool split;            // a bend pair split by its Hessian
};

const Copy copies[] = {
    {"N2O, clean", "n2o_s0.out", "n2o_an.out", {14449.770964, 31006.536685}, true, false},
    {"atom 1 1e-9 angstrom off the axis", "n2o_s0_off1e-9.out", "n2o_an.out", {14449.770964, 31006.536685}, true,
     false},
    {"1e-8 angstrom off", "n2o_s0_off1e-8.out", "n2o_an.out", {14449.770796, 31006.536016}, true, false},
    {"1e-7 angstrom off (the issue's file)", "n2o_s0_off1e-7.out", "n2o_an.out", {14449.769216, 31006.529994}, true,
     false},
    {"1e-6 angstrom off", "n2o_s0_off1e-6.out", "n2o_an.out", {14449.753419, 31006.469774}, true, false},
    {"1e-5 angstrom off", "n2o_s0_off1e-5.out", "n2o_an.out", {14449.595453, 31005.867577}, true, false},
    // The atom's own move changes the displacement to first order: 1.2e-4
    // and 1.2e-3 of lambda (at 1e-3 angstrom the molecule is bent by the
    // linear decision, its moment ratio 2.4e-7).
    {"1e-4 angstrom off", "n2o_s0_off1e-4.out", "n2o_an.out", {14448.016236, 30999.845713}, false, false},
    {"1e-3 angstrom off", "n2o_s0_off1e-3.out", "n2o_an.out", {14432.268132, 30939.636987}, false, false},
    {"turned about a random axis, 8 decimals", "n2o_s0_turned1.out", "n2o_an.out", {14449.771122, 31006.536531}, true,
     false},
    {"turned about another axis", "n2o_s0_turned2.out", "n2o_an.out", {14449.770643, 31006.535683}, true, false},
    {"turned about a third axis", "n2o_s0_turned3.out", "n2o_an.out", {14449.770996, 31006.535663}, true, false},
    {"1e-7 off and turned", "n2o_s0_off1e-7_turned1.out", "n2o_an.out", {14449.769623, 31006.530193}, true, false},
    {"1e-7 off and turned about another axis", "n2o_s0_off1e-7_turned2.out", "n2o_an.out",
     {14449.769564, 31006.530472}, true, false},
    {"bends split by 0.4 per cent (the issue's file)", "n2o_s0_bends_split_0.4pct.out", "n2o_an.out",
     {14449.770964, 31006.536685}, true, true},
    {"bends split by 2 per cent", "n2o_s0_split2pct.out", "n2o_an.out", {14449.770964, 31006.536685}, true, true},
    {"bends split by 5 per cent", "n2o_s0_split5pct.out", "n2o_an.out", {14449.770964, 31006.536685}, true, true},
    // The curvature along a direction at 35 degrees to the file's x axis
    // times 1.10; the states turned about random axes: the bent anion bends
    // along the softer component, the clean pair's, however the files stand.
    {"bends split by 10 per cent along an oblique direction", "n2o_s0_split10pct_oblique.out", "n2o_an.out",
     {14449.770965, 31006.536685}, true, true},
    {"the oblique split against the anion turned", "n2o_s0_split10pct_oblique.out", "n2o_an_turned1.out",
     {14449.770835, 31006.535399}, true, true},
    {"the oblique split turned", "n2o_s0_split10pct_oblique_turned1.out", "n2o_an.out", {14449.770837, 31006.536761},
     true, true},
    {"the oblique split turned, the anion turned", "n2o_s0_split10pct_oblique_turned1.out", "n2o_an_turned1.out",
     {14449.770707, 31006.535475}, true, true},
    {"the oblique split turned otherwise, the anion too", "n2o_s0_split10pct_oblique_turned2.out",
     "n2o_an_turned2.out", {14449.770400, 31006.536847}, true, true},
    {"the oblique split turned otherwise, the anion turned", "n2o_s0_split10pct_oblique_turned2.out",
     "n2o_an_turned1.out", {14449.770447, 31006.534909}, true, true},
    {"FCN against its bent triplet", "fcn_s0.out", "fcn_t1.out", {17819.798143, 52957.807668}, true, false},
    {"FCN turned", "fcn_s0_turned.out", "fcn_t1.out", {17819.798008, 52957.806641}, true, false},
};

std::vector<std::string> words_in(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The two totals of the mode table.
std::array<double, 2> table_totals(const std::string& text) {
  const std::string label = "  Total reorganization energy      (cm-1):";
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return {std::nan(""), std::nan("")};
  const std::vector<std::string> w = words_in(text.substr(at + label.size(), 40));
  return {std::stod(w.at(0)), std::stod(w.at(1))};
}

// The words of row r (1-based) of the mode table.
std::vector<std::string> mode_row_words(const std::string& text, int r) {
  const std::vector<std::string> lines = test_support::lines_of(text);
  std::size_t k = 0;
  while (k < lines.size() && lines[k] != "  BEGIN_OUTPUT_1") ++k;
  return words_in(lines.at(k + 3 + static_cast<std::size_t>(r)));
}

// The Eckart candidates that kvx.out lists (3F15.7 per row).
std::vector<std::array<double, 9>> listed_candidates(const std::string& report) {
  std::vector<std::array<double, 9>> found;
  const std::vector<std::string> lines = test_support::lines_of(report);
  for (std::size_t k = 0; k + 3 < lines.size(); ++k) {
    if (lines[k].rfind("Eckart rotation", 0) != 0) continue;
    std::array<double, 9> m{};
    for (int i = 0; i < 3; ++i) {
      const std::vector<std::string> w = words_in(lines[k + 1 + static_cast<std::size_t>(i)]);
      for (int j = 0; j < 3; ++j) m[static_cast<std::size_t>(3 * i + j)] = std::stod(w.at(static_cast<std::size_t>(j)));
    }
    found.push_back(m);
  }
  return found;
}

// Orthonormal with determinant +1 to the seven decimals of the report.
void expect_rotation(const std::array<double, 9>& m, const std::string& what) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += m[static_cast<std::size_t>(3 * i + k)] * m[static_cast<std::size_t>(3 * j + k)];
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-6) << what << " row " << i << " . row " << j;
    }
  const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                     m[2] * (m[3] * m[7] - m[4] * m[6]);
  EXPECT_NEAR(det, 1.0, 1e-6) << what;
}

TEST(LinearCopies, EveryCopyRunsWithRotationsAndTheReorganizationEnergiesOfTheReference) {
  for (const Copy& c : copies) {
    for (const int straight : {1, 2}) {
      for (const bool cartesian : {true, false}) {
        SCOPED_TRACE(std::string(c.what) + ", straight state " + std::to_string(straight) +
                     (cartesian ? ", set_cart" : ", internal coordinates"));
        test_support::ScratchDir dir;
        const std::string a = straight == 1 ? c.straight : c.bent, b = straight == 1 ? c.bent : c.straight;
        kvx_test::copy_into(dir, data + a, "s1_" + a);
        kvx_test::copy_into(dir, data + b, "s2_" + b);
        dir.write("kvx.inp", "&kvx\n  ffreq = 's1_" + a + "', 's2_" + b + "'\n" +
                                 (cartesian ? "  set_cart = .true.\n" : "") + "/\n");
        const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::vector<std::array<double, 9>> found = listed_candidates(dir.read("kvx.out"));
        ASSERT_EQ(found.size(), 4u);
        for (std::size_t k = 0; k < found.size(); ++k) expect_rotation(found[k], "candidate " + std::to_string(k + 1));

        const std::string text = dir.read("kvx.cart.dat");
        const std::array<double, 2> t = table_totals(text);
        const int s = straight - 1, bent = 1 - s;
        for (int p = 0; p < 2; ++p) {
          const double ref = c.reference[p == s ? 0 : 1];
          EXPECT_NEAR(t[static_cast<std::size_t>(p)], ref, 1e-6 * ref) << "state " << p + 1;
          if (c.print_noise) {
            const double clean = (std::string(c.straight).rfind("fcn", 0) == 0 ? fcn_clean : n2o_clean)[p == s ? 0 : 1];
            EXPECT_NEAR(t[static_cast<std::size_t>(p)], clean, 1e-4 * clean) << "state " << p + 1 << " (clean pair)";
          }
        }
        if (c.split) {
          // Row 6 is the straight state's component across the bent plane,
          // with no displacement; row 7 carries the whole bend (N2O's D of
          // 123.2582 and lambda of 13510.0 cm-1 in the clean pair).
          const std::vector<std::string> row6 = mode_row_words(text, 6), row7 = mode_row_words(text, 7);
          const std::size_t f = 3 + 6 * static_cast<std::size_t>(s);
          EXPECT_EQ(row6.at(1), "0");
          EXPECT_GT(std::stod(row6.at(f)), 600.0);
          EXPECT_NEAR(std::stod(row6.at(f + 1)), 0.0, 1e-5);
          EXPECT_NEAR(std::stod(row6.at(f + 4)), 0.0, 0.005);
          EXPECT_EQ(row7.at(1), "1");
          EXPECT_NEAR(std::fabs(std::stod(row7.at(f + 1))), 123.2582, 1e-3);
          EXPECT_NEAR(std::stod(row7.at(f + 4)), 13510.0, 0.1);
          EXPECT_GT(std::fabs(std::stod(row7.at(3 + 6 * static_cast<std::size_t>(bent)))), 600.0);
        }
      }
    }
  }
}

const std::string split_data = std::string(KVX_TEST_DATA) + "/qc/split_bends_nwchem/";

// The straight state's lines of the Eckart block: the least and the most
// of its reorganization energy over the free turn.
std::array<double, 2> split_range(const std::string& report) {
  const std::size_t at = report.find("\n  least");
  if (at == std::string::npos) return {std::nan(""), std::nan("")};
  const std::vector<std::string> w = words_in(report.substr(at, report.find('\n', at + 1) - at));
  return {std::stod(w.at(1)), std::stod(w.at(4))};
}

TEST(LinearCopies, AStraightStateWithSplitBendsGivesOnePairOfTotalsInEveryOrientationAndOrder) {
  // CS2+ (UKS) is straight with its bend pair split by the Hessian: NWChem
  // printed 334.11 and 383.70 cm-1. Every turn of the bent anion about the
  // cation's axis fits the Eckart condition alike; the least reorganization
  // energy of the cation is taken, the anion bending along the cation's
  // softer bend, whatever the files' axes. reference.py: the same least on
  // each pair of copies (numpy, a scan of the turn refined by scipy).
  const struct {
    const char* straight;
    const char* bent;
    double reference[2];  // straight state, bent state (cm-1)
  } pairs[] = {
      {"cs2_cation.out", "cs2_anion.out", {4795.596431, 11665.996840}},
      {"cs2_cation.out", "cs2_anion_turned1.out", {4795.596367, 11665.996585}},
      {"cs2_cation.out", "cs2_anion_turned2.out", {4795.596512, 11665.997268}},
      {"cs2_cation_turned1.out", "cs2_anion.out", {4795.596428, 11665.997070}},
      {"cs2_cation_turned1.out", "cs2_anion_turned2.out", {4795.596509, 11665.997497}},
      {"cs2_cation_turned2.out", "cs2_anion.out", {4795.596431, 11665.996882}},
      {"cs2_cation_turned2.out", "cs2_anion_turned1.out", {4795.596367, 11665.996627}},
      {"cs2_cation_turned3.out", "cs2_anion_turned1.out", {4795.596364, 11665.996831}},
      {"cs2_cation_turned3.out", "cs2_anion_turned2.out", {4795.596509, 11665.997514}},
  };
  // The unturned pair; every copy is it written to 8 decimals.
  const double one[2] = {4795.596431, 11665.996840};
  std::vector<double> internal_totals[2];
  for (const auto& c : pairs) {
    for (const int straight : {1, 2}) {
      for (const bool cartesian : {true, false}) {
        SCOPED_TRACE(std::string(c.straight) + " with " + c.bent + ", straight state " + std::to_string(straight) +
                     (cartesian ? ", set_cart" : ", internal coordinates"));
        test_support::ScratchDir dir;
        const std::string a = straight == 1 ? c.straight : c.bent, b = straight == 1 ? c.bent : c.straight;
        kvx_test::copy_into(dir, split_data + a, "s1_" + a);
        kvx_test::copy_into(dir, split_data + b, "s2_" + b);
        dir.write("kvx.inp", "&kvx\n  ffreq = 's1_" + a + "', 's2_" + b + "'\n" +
                                 (cartesian ? "  set_cart = .true.\n" : "") + "/\n");
        const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string report = dir.read("kvx.out");
        EXPECT_NE(report.find("Straight state " + std::to_string(straight) + " has split bends"), std::string::npos);
        // Half the squared curvatures' ratio apart: (334.11 / 383.70)^2.
        const std::array<double, 2> range = split_range(report);
        EXPECT_NEAR(range[0], one[0], 0.01);
        EXPECT_NEAR(range[0] / range[1], (334.11 * 334.11) / (383.70 * 383.70), 2e-4);

        const std::string text = dir.read("kvx.cart.dat");
        const std::array<double, 2> t = table_totals(text);
        const int s = straight - 1;
        for (int p = 0; p < 2; ++p) {
          const double ref = c.reference[p == s ? 0 : 1];
          EXPECT_NEAR(t[static_cast<std::size_t>(p)], ref, 1e-6 * ref) << "state " << p + 1;
          const double first = one[p == s ? 0 : 1];
          EXPECT_NEAR(t[static_cast<std::size_t>(p)], first, 1e-6 * first) << "state " << p + 1 << " (unturned pair)";
        }
        // Row 6 is the component across the bent plane, the stiffer one, with
        // no displacement; row 7 the softer one, with the whole bend.
        const std::vector<std::string> row6 = mode_row_words(text, 6), row7 = mode_row_words(text, 7);
        const std::size_t f = 3 + 6 * static_cast<std::size_t>(s);
        EXPECT_NEAR(std::stod(row6.at(f)), 383.70, 0.011);
        EXPECT_NEAR(std::stod(row6.at(f + 1)), 0.0, 1e-5);
        EXPECT_NEAR(std::stod(row7.at(f)), 334.11, 0.011);
        if (!cartesian) {
          const std::array<double, 2> ti = table_totals(dir.read("kvx.dint.dat"));
          internal_totals[0].push_back(ti[static_cast<std::size_t>(s)]);
          internal_totals[1].push_back(ti[static_cast<std::size_t>(1 - s)]);
        }
      }
    }
  }
  // The internal-coordinate totals, too, are one pair.
  for (const std::vector<double>& v : internal_totals)
    for (double x : v) EXPECT_NEAR(x, v.front(), 1e-6 * v.front());
}

}  // namespace

namespace {

// Every row of the mode table with m = 0 and its largest |delta| and |lam|
// over both states.
struct RigidRows {
  double delta = 0.0;
  double lam = 0.0;
};
RigidRows rigid_rows(const std::string& text) {
  RigidRows most;
  const std::vector<std::string> lines = test_support::lines_of(text);
  std::size_t k = 0;
  while (k < lines.size() && lines[k] != "  BEGIN_OUTPUT_1") ++k;
  for (k += 4; k < lines.size() && lines[k].rfind("---", 0) != 0; ++k) {
    const std::vector<std::string> w = words_in(lines[k]);
    if (w.size() < 14 || w[1] != "0") continue;
    for (const std::size_t f : {5, 11}) most.delta = std::fmax(most.delta, std::fabs(std::stod(w[f])));
    for (const std::size_t f : {7, 13}) most.lam = std::fmax(most.lam, std::fabs(std::stod(w[f])));
  }
  return most;
}

// The options that lay a straight state's modes by symmetry or make its
// Hessian symmetric, each run beside the plain one.
const struct {
  const char* says;
  const char* keys;
} symmetry_options[] = {
    {"no options", ""},
    {"point_group", "  point_group = .true.\n"},
    {"enforce_symm", "  enforce_symm = .true.\n"},
    {"point_group and enforce_symm", "  point_group = .true.\n  enforce_symm = .true.\n"},
    {"point_group, the Eckart step after the modes", "  point_group = .true.\n  eckart_rot = 1\n"},
};

}  // namespace

TEST(LinearCopies, SymmetryOptionsLeaveEveryDisplacementOnAVibrationAndTheReorganizationEnergiesAsTheyAre) {
  // A straight state against its bent partner, its bend pair split (CS2+,
  // CO2+, N2O+ and OCS+, NWChem's Renner-Teller Hessians; N2O with 10 per
  // cent along a direction oblique to the file's axes) or degenerate (N2O; atom 1 1e-8 angstrom off
  // the axis), the files turned about random axes: with point_group the
  // straight state's species are laid along the plane the bent state bends
  // in (or the Eckart step after the modes turns the bent state onto the
  // plane of a species), with enforce_symm its Hessian is made symmetric in
  // the axes of its split. In both orders and every option the rows of the rigid motions (m
  // = 0) carry no displacement (delta and lam print as zero), row 6 holds
  // the straight state's component across the bent plane, and each state's
  // total is that of the independent numpy computation (reference.py) to
  // the print of the lam column (0.005 cm-1; the symmetrised geometry moves
  // by the rounding of the file).
  // The oblique split's stiffer bend: 624.77 cm-1 times the square root of
  // 1.10.
  const double stiffer = 624.77 * std::sqrt(1.10);
  const struct {
    const char* straight;  // under tests/data/qc
    const char* bent;
    double reference[2];  // straight state, bent state (cm-1)
    double across;        // the straight state's frequency on row 6 (cm-1)
  } pairs[] = {
      {"split_bends_nwchem/cs2_cation.out", "split_bends_nwchem/cs2_anion.out", {4795.596431, 11665.996840}, 383.70},
      {"split_bends_nwchem/cs2_cation_turned1.out", "split_bends_nwchem/cs2_anion_turned2.out",
       {4795.596509, 11665.997497}, 383.70},
      {"split_bends_nwchem/cs2_cation_turned3.out", "split_bends_nwchem/cs2_anion_turned1.out",
       {4795.596364, 11665.996831}, 383.70},
      // CO2+, N2O+ and OCS+ (NWChem, UKS in C2v or D2h), their bends split
      // by 17 to 20 per cent: 458.36 / 551.92, 438.79 / 529.70 and 387.48 /
      // 434.13 cm-1.
      {"split_straight_nwchem/co2_cation.out", "straight_bent_nwchem/co2_anion/co2_anion.out",
       {7328.860751, 34435.141287}, 551.92},
      {"split_straight_nwchem/co2_cation_turned1.out", "straight_bent_nwchem/co2_anion/co2_anion.out",
       {7328.860665, 34435.141506}, 551.92},
      {"split_straight_nwchem/co2_cation_turned2.out", "straight_bent_nwchem/co2_anion/co2_anion.out",
       {7328.860649, 34435.141547}, 551.92},
      {"split_straight_nwchem/n2o_cation_turned2.out", "linear_copies_nwchem/n2o_an_turned1.out",
       {7687.903961, 29616.649160}, 529.70},
      {"split_straight_nwchem/ocs_cation_turned2.out", "split_straight_nwchem/ocs_anion.out",
       {9402.040921, 31886.173985}, 434.13},
      {"linear_copies_nwchem/n2o_s0_split10pct_oblique.out", "linear_copies_nwchem/n2o_an.out",
       {14449.770965, 31006.536685}, stiffer},
      {"linear_copies_nwchem/n2o_s0_split10pct_oblique_turned2.out", "linear_copies_nwchem/n2o_an_turned1.out",
       {14449.770447, 31006.534909}, stiffer},
      {"linear_copies_nwchem/n2o_s0.out", "linear_copies_nwchem/n2o_an.out", {14449.770964, 31006.536685}, 624.77},
      {"linear_copies_nwchem/n2o_s0_off1e-8.out", "linear_copies_nwchem/n2o_an.out", {14449.770796, 31006.536016},
       624.77},
      {"linear_copies_nwchem/n2o_s0_turned2.out", "linear_copies_nwchem/n2o_an_turned1.out",
       {14449.770643, 31006.535683}, 624.77},
  };
  for (const auto& c : pairs)
    for (const auto& option : symmetry_options)
      for (const int straight : {1, 2}) {
        SCOPED_TRACE(std::string(c.straight) + " with " + c.bent + ", " + option.says + ", straight state " +
                     std::to_string(straight));
        test_support::ScratchDir dir;
        const std::string folder = std::string(KVX_TEST_DATA) + "/qc/";
        const std::string a = straight == 1 ? c.straight : c.bent, b = straight == 1 ? c.bent : c.straight;
        kvx_test::copy_into(dir, folder + a, "s1.out");
        kvx_test::copy_into(dir, folder + b, "s2.out");
        dir.write("kvx.inp", "&kvx\n  ffreq = 's1.out', 's2.out'\n  set_cart = .true.\n" + std::string(option.keys) +
                                 "/\n");
        const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string text = dir.read("kvx.cart.dat");
        const RigidRows rigid = rigid_rows(text);
        EXPECT_EQ(rigid.delta, 0.0);
        EXPECT_EQ(rigid.lam, 0.0);
        const std::array<double, 2> t = table_totals(text);
        const int s = straight - 1;
        for (int p = 0; p < 2; ++p)
          EXPECT_NEAR(t[static_cast<std::size_t>(p)], c.reference[p == s ? 0 : 1], 0.005) << "state " << p + 1;
        const std::vector<std::string> row6 = mode_row_words(text, 6);
        EXPECT_NEAR(std::stod(row6.at(3 + 6 * static_cast<std::size_t>(s))), c.across, 0.011);
      }
}

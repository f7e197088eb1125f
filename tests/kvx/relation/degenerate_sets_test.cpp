// The vibrations of a state in ascending order and the basis of a
// degenerate set chosen from the other state, on hand-built modes: unit
// vectors e_k of mass-weighted space, a set given in a basis turned by an
// arbitrary angle, and partner modes whose overlaps with it fix the turn
// that makes their Duschinsky block diagonal.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "duschinsky_fixtures.hpp"
#include "kvx/relation/degenerate_sets.hpp"
#include "kvx/relation/duschinsky.hpp"

namespace degenerate_sets_test {
namespace {

using kvx_test::Pair;

constexpr double cm_per_hartree = 219474.6307;

std::vector<double> e(int n3, int k) {
  std::vector<double> v(static_cast<std::size_t>(n3), 0.0);
  v[static_cast<std::size_t>(k - 1)] = 1.0;
  return v;
}

std::vector<double> combination(double a, const std::vector<double>& u, double b, const std::vector<double>& v) {
  std::vector<double> w(u.size());
  for (std::size_t k = 0; k < u.size(); ++k) w[k] = a * u[k] + b * v[k];
  return w;
}

// Modes 1 to 6 the unit vectors e1..e6 at zero frequency (rigid), mode
// 6 + i the column vibrations[i] at frequencies[i] cm-1.
void set_modes(file_class::states& st, const std::vector<std::vector<double>>& vibrations,
               const std::vector<double>& frequencies) {
  const int n3 = st.n3;
  st.cm.fill(0.0);
  for (int i = 1; i <= 6; ++i) {
    st.cm(i, i) = 1.0;
    st.freq(i) = 0.0;
  }
  for (std::size_t i = 0; i < vibrations.size(); ++i) {
    const int m = 7 + static_cast<int>(i);
    for (int k = 1; k <= n3; ++k) st.cm(k, m) = vibrations[i][static_cast<std::size_t>(k - 1)];
    st.freq(m) = frequencies[i] / cm_per_hartree;
  }
}

std::vector<double> column(const file_class::states& st, int m) {
  std::vector<double> v(static_cast<std::size_t>(st.n3));
  for (int k = 1; k <= st.n3; ++k) v[static_cast<std::size_t>(k - 1)] = st.cm(k, m);
  return v;
}

double dot(const std::vector<double>& u, const std::vector<double>& v) {
  double s = 0.0;
  for (std::size_t k = 0; k < u.size(); ++k) s += u[k] * v[k];
  return s;
}

void expect_column(const file_class::states& st, int m, const std::vector<double>& expected, const std::string& what) {
  const std::vector<double> v = column(st, m);
  // To the smallest turn the sets are given (smallest_set_turn).
  for (std::size_t k = 0; k < v.size(); ++k) EXPECT_NEAR(v[k], expected[k], 1e-8) << what << ", mode " << m;
}

TEST(SortVibrations, PutsTheVibrationsInAscendingOrderWithTheirModesAndLabelsAndLeavesTheRigidModes) {
  file_class::states st = kvx_test::allocated_state(3);
  set_modes(st, {e(9, 7), e(9, 8), e(9, 9)}, {737.78, 525.96, 692.13});
  st.irrep(1) = "T     ";
  st.irrep(7) = "B2g   ";
  st.irrep(8) = "B3u   ";
  st.irrep(9) = "Ag    ";
  file_class::sort_vibrations(st, 7);
  const double ascending[3] = {525.96, 692.13, 737.78};
  const int was[3] = {8, 9, 7};
  const char* label[3] = {"B3u   ", "Ag    ", "B2g   "};
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(st.freq(7 + i) * cm_per_hartree, ascending[i]);
    expect_column(st, 7 + i, e(9, was[i]), "sorted");
    EXPECT_EQ(st.irrep(7 + i), label[i]);
  }
  for (int m = 1; m <= 6; ++m) expect_column(st, m, e(9, m), "rigid");
  EXPECT_EQ(st.irrep(1), "T     ");
}

TEST(DegenerateSets, RunsOfFrequenciesEachWithinAHundredthOfAWavenumberOfTheNext) {
  const struct {
    std::vector<double> frequencies;  // modes 7 on, cm-1
    std::vector<std::vector<int>> sets;
  } cases[] = {
      {{387.1695, 387.1701, 935.69, 1076.8662, 1076.8678}, {{7, 8}, {10, 11}}},
      // A chain: each within 0.01 of the one before, the ends 0.012 apart.
      {{500.0, 500.005, 500.012, 600.0}, {{7, 8, 9}}},
      // Just over a hundredth apart: two modes.
      {{600.0, 600.011, 700.0}, {}},
      // The triple of a spherical top, exactly equal.
      {{1412.698, 1412.698, 1412.698}, {{7, 8, 9}}},
  };
  for (const auto& c : cases) {
    file_class::states st = kvx_test::allocated_state(4);
    std::vector<std::vector<double>> modes;
    for (std::size_t i = 0; i < c.frequencies.size(); ++i) modes.push_back(e(12, 7 + static_cast<int>(i)));
    set_modes(st, modes, c.frequencies);
    for (int m = 7 + static_cast<int>(c.frequencies.size()); m <= 12; ++m) st.freq(m) = (5000.0 + m) / cm_per_hartree;
    EXPECT_EQ(file_class::degenerate_sets(st, 7), c.sets) << c.frequencies[0];
  }
}

// State 1's pair (modes 7, 8 at 500 cm-1) given turned by phi within its
// span of e7 and e8; state 2's modes 7 and 8 are e8 and e7. The block is
// diagonal only where state 1's mode 7 is e8 and mode 8 is e7, whatever phi
// the eigensolver left: the pair follows the partner.
TEST(OrientDegenerateSets, APairTurnedByAnyAngleFollowsTheOtherStatesModesOfItsRows) {
  for (double phi : {0.0, 0.3, 1.2, 2.9, -0.7, 1.5707}) {
    Pair p = kvx_test::allocated_pair(3);
    const double c = std::cos(phi), s = std::sin(phi);
    set_modes(p(1), {combination(c, e(9, 7), s, e(9, 8)), combination(-s, e(9, 7), c, e(9, 8)), e(9, 9)},
              {500.0, 500.0, 800.0});
    set_modes(p(2), {e(9, 8), e(9, 7), e(9, 9)}, {300.0, 600.0, 900.0});
    file_class::orient_degenerate_sets(p);
    const std::string what = "phi " + std::to_string(phi);
    expect_column(p(1), 7, e(9, 8), what);
    expect_column(p(1), 8, e(9, 7), what);
    expect_column(p(1), 9, e(9, 9), what);
    EXPECT_DOUBLE_EQ(p(1).freq(7) * cm_per_hartree, 500.0);
    expect_column(p(2), 7, e(9, 8), what);
  }
}

// A partner whose modes 7 and 8 mix e7, e8 and e9: the turn of the pair
// that makes the block most diagonal, found here by a scan over the angle,
// is the one taken, and it is the same for every basis the pair comes in.
TEST(OrientDegenerateSets, TheTurnMakesTheBlockAsDiagonalAsAScanOverTheAngleFinds) {
  // An orthonormal partner: columns of a turn of e7, e8, e9.
  const double a = 0.4, b = 1.1;
  const std::vector<double> q1 = combination(std::cos(a), e(9, 7), std::sin(a), e(9, 9));
  const std::vector<double> q3 = combination(-std::sin(a), e(9, 7), std::cos(a), e(9, 9));
  const std::vector<double> p7 = combination(std::cos(b), q1, std::sin(b), e(9, 8));
  const std::vector<double> p8 = combination(-std::sin(b), q1, std::cos(b), e(9, 8));
  // The scan: members cos t e7 + sin t e8 and -sin t e7 + cos t e8.
  double best = -1.0;
  for (int step = 0; step < 400000; ++step) {
    const double t = step * 3.141592653589793 / 400000;
    const std::vector<double> m7 = combination(std::cos(t), e(9, 7), std::sin(t), e(9, 8));
    const std::vector<double> m8 = combination(-std::sin(t), e(9, 7), std::cos(t), e(9, 8));
    best = std::max(best, dot(m7, p7) * dot(m7, p7) + dot(m8, p8) * dot(m8, p8));
  }
  std::vector<std::vector<double>> first;
  for (double phi : {0.0, 0.8, 2.2}) {
    Pair p = kvx_test::allocated_pair(3);
    const double c = std::cos(phi), s = std::sin(phi);
    set_modes(p(1), {combination(c, e(9, 7), s, e(9, 8)), combination(-s, e(9, 7), c, e(9, 8)), e(9, 9)},
              {500.0, 500.0, 800.0});
    set_modes(p(2), {p7, p8, q3}, {450.0, 550.0, 900.0});
    file_class::orient_degenerate_sets(p);
    const std::vector<double> m7 = column(p(1), 7), m8 = column(p(1), 8);
    EXPECT_NEAR(dot(m7, p7) * dot(m7, p7) + dot(m8, p8) * dot(m8, p8), best, 1e-9) << phi;
    if (first.empty()) {
      first = {m7, m8};
    } else {
      expect_column(p(1), 7, first[0], "phi " + std::to_string(phi));
      expect_column(p(1), 8, first[1], "phi " + std::to_string(phi));
    }
  }
}

// A set of three (a spherical top's triple) in a random basis against a
// partner that is a signed permutation of it: the block becomes the
// identity.
TEST(OrientDegenerateSets, ATripleInAnyBasisTakesTheOtherStatesModes) {
  const std::vector<std::vector<double>> partner = {e(9, 9), combination(-1.0, e(9, 7), 0.0, e(9, 7)), e(9, 8)};
  for (const auto& angles : std::vector<std::array<double, 3>>{{0.7, 1.9, -2.3}, {-0.2, 0.5, 2.8}, {2.0, 2.5, 0.1}}) {
    const kvx_test::M3 r = kvx_test::turning(angles[0], angles[1], angles[2]);
    std::vector<std::vector<double>> set(3, std::vector<double>(9, 0.0));
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) set[static_cast<std::size_t>(i)][static_cast<std::size_t>(6 + k)] = r[k][i];
    Pair p = kvx_test::allocated_pair(3);
    set_modes(p(1), set, {1412.698, 1412.698, 1412.698});
    set_modes(p(2), partner, {931.62, 1088.05, 1323.69});
    file_class::orient_degenerate_sets(p);
    expect_column(p(1), 7, e(9, 9), "triple");
    expect_column(p(1), 8, e(9, 7), "triple");
    expect_column(p(1), 9, e(9, 8), "triple");
  }
}

// Partner modes that do not overlap the set tell its members nothing: the
// set keeps the eigensolver's basis, bit for bit.
TEST(OrientDegenerateSets, ASetThatNoPartnerModeOverlapsKeepsItsBasis) {
  Pair p = kvx_test::allocated_pair(4);
  const std::vector<double> m7 = combination(0.6, e(12, 7), 0.8, e(12, 8));
  const std::vector<double> m8 = combination(-0.8, e(12, 7), 0.6, e(12, 8));
  set_modes(p(1), {m7, m8, e(12, 9), e(12, 10), e(12, 11), e(12, 12)}, {500.0, 500.0, 600, 700, 800, 900});
  set_modes(p(2), {e(12, 9), e(12, 10), e(12, 7), e(12, 8), e(12, 11), e(12, 12)}, {450, 550, 650, 750, 850, 950});
  file_class::orient_degenerate_sets(p);
  for (int k = 1; k <= 12; ++k) {
    EXPECT_EQ(p(1).cm(k, 7), m7[static_cast<std::size_t>(k - 1)]);
    EXPECT_EQ(p(1).cm(k, 8), m8[static_cast<std::size_t>(k - 1)]);
  }
}

// Members of two symmetry species (an E pair blocked as A' and A'') are
// never mixed: against partners turned 30 degrees off them, the pair only
// exchanges its places, labels and all, and each mode stays pure.
TEST(OrientDegenerateSets, MembersOfTwoSpeciesExchangePlacesButAreNotMixed) {
  for (double tilt : {0.0, 0.5236}) {
    Pair p = kvx_test::allocated_pair(3);
    set_modes(p(1), {e(9, 7), e(9, 8), e(9, 9)}, {500.0, 500.0, 800.0});
    p(1).irrep(7) = "A'    ";
    p(1).irrep(8) = "A\"    ";
    const double c = std::cos(tilt), s = std::sin(tilt);
    set_modes(p(2), {combination(c, e(9, 8), s, e(9, 7)), combination(-s, e(9, 8), c, e(9, 7)), e(9, 9)},
              {300.0, 600.0, 900.0});
    file_class::orient_degenerate_sets(p);
    const std::string what = "tilt " + std::to_string(tilt);
    expect_column(p(1), 7, e(9, 8), what);
    expect_column(p(1), 8, e(9, 7), what);
    EXPECT_EQ(p(1).irrep(7), "A\"    ") << what;
    EXPECT_EQ(p(1).irrep(8), "A'    ") << what;
  }
}

// Paired by overlap (sort_mode 1 to 3), the set's partners are the other
// state's vibrations that lie most in its span, here modes 8 and 9 (e8 and
// e7) rather than the modes of its rows, 7 and 8 (e9 and e8).
TEST(OrientDegenerateSets, PairedByOverlapTheSetFollowsTheModesThatLieInItsSpan) {
  for (const int sort_mode : {0, 1, 3}) {
    Pair p = kvx_test::allocated_pair(3);
    const std::vector<double> m7 = combination(0.6, e(9, 7), 0.8, e(9, 8));
    const std::vector<double> m8 = combination(-0.8, e(9, 7), 0.6, e(9, 8));
    set_modes(p(1), {m7, m8, e(9, 9)}, {500.0, 500.0, 800.0});
    set_modes(p(2), {e(9, 9), e(9, 8), e(9, 7)}, {300.0, 600.0, 900.0});
    p(1).pairing.sort_mode = sort_mode;
    file_class::orient_degenerate_sets(p);
    const std::string what = "sort_mode " + std::to_string(sort_mode);
    // sort_mode 0: member 7 meets e9, which it does not overlap, and member
    // 8 meets e8.
    expect_column(p(1), 7, sort_mode == 0 ? e(9, 7) : e(9, 8), what);
    expect_column(p(1), 8, sort_mode == 0 ? e(9, 8) : e(9, 7), what);
  }
}

// A pair split by rounding (500.000 and 500.008 cm-1), given turned by phi,
// is turned onto its partner, and the displacement of state 2's minimum
// (along e7, e8 and e9: atom 3 moved) is then shared among the turned rows.
// The set's reorganization energy stays what the members as given hold,
// 1/2 sum_i omega_i^2 u_i^2 with u_i the displacement along member i
// (worked out here from phi by hand); with each turned row at its own
// frequency it would move by about 1e-5 of the set's part. A pair of one
// frequency needs no record.
TEST(OrientDegenerateSets, ATurnedSetKeepsItsReorganizationEnergy) {
  const double a = 3.0, b = -4.0, c9 = 0.5;  // the displacement along e7, e8, e9
  for (const double split : {0.008, 0.0}) {
    for (double phi : {0.3, 1.2, -0.7}) {
      Pair p = kvx_test::allocated_pair(3);
      const double c = std::cos(phi), s = std::sin(phi);
      const double w7 = 500.0, w8 = 500.0 + split, w9 = 800.0;
      set_modes(p(1), {combination(c, e(9, 7), s, e(9, 8)), combination(-s, e(9, 7), c, e(9, 8)), e(9, 9)},
                {w7, w8, w9});
      set_modes(p(2), {e(9, 8), e(9, 7), e(9, 9)}, {300.0, 600.0, 900.0});
      p(1).x.fill(0.0);
      p(2).x.fill(0.0);
      p(2).x(1, 3) = a;
      p(2).x(2, 3) = b;
      p(2).x(3, 3) = c9;
      file_class::orient_degenerate_sets(p);
      file_class::get_kvx(p, false);
      const double u7 = c * a + s * b, u8 = -s * a + c * b;
      const double by_hand = 0.5 * (std::pow(w7 / cm_per_hartree, 2) * u7 * u7 +
                                    std::pow(w8 / cm_per_hartree, 2) * u8 * u8 +
                                    std::pow(w9 / cm_per_hartree, 2) * c9 * c9);
      const std::string what = "split " + std::to_string(split) + ", phi " + std::to_string(phi);
      EXPECT_NEAR(p(1).lamt / by_hand, 1.0, 1e-12) << what;
      // The rows: e8 then e7, each at the frequency of its row.
      expect_column(p(1), 7, e(9, 8), what);
      EXPECT_DOUBLE_EQ(p(1).freq(8) * cm_per_hartree, w8) << what;
      const double own = 0.5 * (std::pow(w7 / cm_per_hartree, 2) * b * b + std::pow(w8 / cm_per_hartree, 2) * a * a +
                                std::pow(w9 / cm_per_hartree, 2) * c9 * c9);
      if (split > 0.0) {
        EXPECT_GT(std::fabs(own / by_hand - 1.0), 1e-6) << what << ": the case would not show the fault";
        EXPECT_EQ(p(1).turned_sets.size(), 1u) << what;
      } else {
        EXPECT_TRUE(p(1).turned_sets.empty()) << what;
      }
    }
  }
}

}  // namespace
}  // namespace degenerate_sets_test

// The internal-coordinate Duschinsky relation of two states: the matrices
// s_o and s_c, the displacements, Huang-Rhys factors and reorganization
// energies, their signs, and the reorganization energy spread over the
// internal coordinates in proj_reorg.dat.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "int_duschinsky_fixtures.hpp"
#include "kvx/internal/check_int_coord.hpp"
#include "kvx/relation/duschinsky.hpp"
#include "kvx/relation/eckart.hpp"
#include "kvx/internal/proj_reorg_ene.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"
#include "state_fixtures.hpp"

namespace int_duschinsky_test {
namespace {

using kvx_test::Molecule;
using kvx_test::StatePair;

// Runs the analysis in dir (proj_reorg.dat lands there); returns what it
// printed on standard output and its exit status (-1 when it returned).
std::pair<std::string, int> analyse(StatePair& pair, const input_data::InputData& keys,
                                    const test_support::ScratchDir& dir) {
  kvx_test::InDirectory here(dir.path());
  const int unit = rt::get_free_fid();
  rt::open_write(unit, dir.file("report"), rt::WriteMode::replace);
  auto result = kvx_test::printed_and_status([&] { kvx::check_int_coord(pair, keys, unit); });
  rt::close(unit);
  return result;
}

std::vector<double> random_direction(std::size_t atoms, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> d(3 * atoms);
  for (double& x : d) x = u(gen);
  return d;
}

// The keys of a run that writes kvx.diso and kvx.disc, whose Duschinsky
// matrices s_o and s_c the analysis forms only then.
input_data::InputData keys_with_both_matrices() {
  input_data::InputData keys = kvx_test::default_keys();
  keys.dushin_int = true;
  return keys;
}

double column_length(const rt::Array<double, 2>& s, int i, int n3) {
  double sum = 0.0;
  for (int j = 1; j <= n3; ++j) sum += s(j, i) * s(j, i);
  return std::sqrt(sum);
}

TEST(CheckIntCoord, IdenticalStatesGiveNoDisplacementAndTransposedMatrices) {
  for (const Molecule& m : {kvx_test::water, kvx_test::ammonia, kvx_test::ethane()}) {
    StatePair pair = kvx_test::analysed_pair(m, m);
    test_support::ScratchDir dir;
    ASSERT_EQ(analyse(pair, keys_with_both_matrices(), dir).second, -1);
    const int n3 = pair(1).n3;
    SCOPED_TRACE(std::to_string(pair(1).natom) + " atoms");
    for (int p = 1; p <= 2; ++p) {
      const file_class::states& st = pair(p);
      for (int i = 1; i <= n3; ++i) {
        EXPECT_EQ(st.d_c(i), 0.0);
        EXPECT_EQ(st.d0_c(i), 0.0);
        EXPECT_EQ(st.hr_c(i), 0.0);
        EXPECT_EQ(st.lam_c(i), 0.0);
      }
      EXPECT_EQ(st.lamt_c, 0.0);
      for (int i = 7; i <= n3; ++i) EXPECT_NEAR(column_length(st.s_c, i, n3), 1.0, 1e-12) << "state " << p;
      // The translations and rotations have no internal-coordinate part:
      // their columns are not blown up to length 1.
      for (int i = 1; i <= 6; ++i) EXPECT_LT(column_length(st.s_c, i, n3), 1e-8) << "state " << p;
    }
    for (int i = 1; i <= n3; ++i)
      for (int j = 1; j <= n3; ++j) EXPECT_NEAR(pair(2).s_o(i, j), pair(1).s_o(j, i), 1e-12);
    // Each vibration meets itself.
    for (int i = 7; i <= n3; ++i) EXPECT_NEAR(std::fabs(pair(1).s_o(i, i)), 1.0, 1e-10);
  }
}

// The largest relative differences, over the vibrations that move, between
// the internal-coordinate and the Cartesian results of a pair whose state 2
// is state 1 displaced by eps (each state with its own force field).
struct Limits {
  double displacement, huang_rhys, duschinsky, duschinsky_c;
};

Limits differences_at(const Molecule& m, const std::vector<double>& direction, double eps) {
  StatePair pair = kvx_test::analysed_pair(m, kvx_test::displaced(m, direction, eps));
  test_support::ScratchDir dir;
  EXPECT_EQ(analyse(pair, keys_with_both_matrices(), dir).second, -1);
  const int n3 = pair(1).n3;
  Limits worst{0, 0, 0, 0};
  for (int p = 1; p <= 2; ++p) {
    const file_class::states& st = pair(p);
    double largest = 0.0;
    for (int i = 7; i <= n3; ++i) largest = std::fmax(largest, std::fabs(st.d(i)));
    for (int i = 7; i <= n3; ++i) {
      if (std::fabs(st.d(i)) < 0.1 * largest) continue;
      // State 2's internal displacement carries state 1's sign.
      worst.displacement = std::fmax(worst.displacement, std::fabs(std::fabs(st.d_c(i)) / std::fabs(st.d(i)) - 1.0));
      worst.huang_rhys = std::fmax(worst.huang_rhys, std::fabs(st.hr_c(i) / st.hr(i) - 1.0));
    }
    for (int i = 7; i <= n3; ++i)
      for (int j = 7; j <= n3; ++j)
      {
        worst.duschinsky = std::fmax(worst.duschinsky, std::fabs(st.s_o(i, j) - st.s(i, j)) / eps);
        worst.duschinsky_c = std::fmax(worst.duschinsky_c, std::fabs(st.s_c(i, j) - st.s(i, j)) / eps);
      }
  }
  return worst;
}

TEST(CheckIntCoord, SmallDisplacementsGiveTheCartesianResultsToFirstOrder) {
  // Scaling the displacement by eps: D_c / D and HR_c / HR approach 1 with
  // errors of order eps, and s_c (both states' modes in state 1's
  // coordinates) approaches S, s_c - S divided by eps staying the same.
  // s_o approaches S only where the two states' non-redundant coordinates
  // are the same combinations in the limit: the combinations are G's
  // eigenvectors, so they are not where G has equal eigenvalues or an
  // eigenvector two components of equal size (symmetry-equivalent
  // coordinates: ammonia, ethane, disulfane), and s_o then compares modes
  // written in two different bases. Both scales of a case must give one
  // coordinate set: ammonia's hydrogens, alike in state 1, stay alike in
  // both states (each out of the plane of the other two) only while the
  // displacement moves their bond lengths by less than the prints'
  // rounding, so it is scaled from 5e-5.
  const struct {
    Molecule molecule;
    bool same_combinations;
    double coarse = 1e-3;
  } cases[] = {
      {kvx_test::water, true},
      {kvx_test::displaced(kvx_test::ammonia, random_direction(4, 21), 0.05), true},
      {kvx_test::ammonia, false, 5e-5},
      {kvx_test::ethane(), false},
      {kvx_test::disulfane, false},
  };
  for (const auto& c : cases) {
    const Molecule& m = c.molecule;
    const std::vector<double> direction = random_direction(m.size(), 11);
    const Limits coarse = differences_at(m, direction, c.coarse);
    const Limits fine = differences_at(m, direction, c.coarse / 10.0);
    SCOPED_TRACE(std::to_string(m.size()) + " atoms" + (c.same_combinations ? "" : ", other bases"));
    EXPECT_LT(coarse.displacement, 0.05);
    EXPECT_LT(coarse.huang_rhys, 0.1);
    for (auto [a, b] :
         {std::pair{coarse.displacement, fine.displacement}, std::pair{coarse.huang_rhys, fine.huang_rhys}}) {
      EXPECT_GT(a / b, 5.0);
      EXPECT_LT(a / b, 20.0);
    }
    EXPECT_LT(coarse.duschinsky_c, 10.0);
    EXPECT_NEAR(fine.duschinsky_c / coarse.duschinsky_c, 1.0, 0.1);
    if (c.same_combinations) {
      EXPECT_LT(coarse.duschinsky, 10.0);
      EXPECT_NEAR(fine.duschinsky / coarse.duschinsky, 1.0, 0.1);
    } else {
      EXPECT_GT(fine.duschinsky, 1000.0) << "the bases differ: s_o does not approach S";
    }
  }
}

TEST(MatchSignsToState1, State2TakesState1sSignModeByMode) {
  const struct {
    double d1, d2, want;
  } rows[] = {{0.30, -0.28, 0.28},   {-0.30, 0.28, -0.28},  {0.30, 0.28, 0.28},   {0.0, -0.28, -0.28},
              {0.30, 0.0, 0.0},      {-6.8e-11, 0.66, 0.66}, {6.8e-11, -0.66, -0.66}, {4.9e-6, -0.5, -0.5},
              {-5.1e-6, 0.5, -0.5},  {-6.8e-11, 3e-12, -3e-12}};
  // A state 1 displacement that prints as zero (below 5e-6: the rounding of
  // a planar state's out-of-plane mode) leaves state 2 its own sign where
  // state 2's does not print as zero.
  constexpr int n = static_cast<int>(std::size(rows));
  rt::Array<double, 1> d1("d1", n), d2("d2", n);
  for (int i = 1; i <= n; ++i) {
    d1(i) = rows[i - 1].d1;
    d2(i) = rows[i - 1].d2;
  }
  kvx::match_signs_to_state1(n, d1, d2);
  for (int i = 1; i <= n; ++i) EXPECT_EQ(d2(i), rows[i - 1].want) << "row " << i;
}

TEST(MatchSignsToState1, State2TakesTheSignOfState1sModeOnTheSameRowOfTheResultFiles) {
  // Rows pair state 1's modes 1, 2, 3 with state 2's modes 2, 3, 1: each of
  // state 2's takes the sign of its row's partner, not of its own number's.
  rt::Array<double, 1> d1("d1", 3), d2("d2", 3);
  const double one[] = {0.5, -0.4, 0.0}, two[] = {0.7, 0.6, 0.2};
  const auto fill = [&] {
    for (int i = 1; i <= 3; ++i) d1(i) = one[i - 1], d2(i) = two[i - 1];
  };
  fill();
  kvx::match_signs_to_state1(3, d1, d2, {1, 2, 3}, {2, 3, 1});
  EXPECT_EQ(d2(1), 0.7) << "its row's partner, state 1's mode 3, is zero";
  EXPECT_EQ(d2(2), 0.6);
  EXPECT_EQ(d2(3), -0.2);
  // A pairing that is no permutation pairs mode i with mode i.
  fill();
  kvx::match_signs_to_state1(3, d1, d2, {1, 1, 3}, {2, 3, 1});
  EXPECT_EQ(d2(1), 0.7);
  EXPECT_EQ(d2(2), -0.6);
  EXPECT_EQ(d2(3), 0.2);
}

TEST(CheckIntCoord, CartesianSignsGoToTheDisplacementsButNotToTheHuangRhysFactors) {
  const Molecule m = kvx_test::ethane();
  const Molecule moved = kvx_test::displaced(m, random_direction(m.size(), 5), 0.02);
  input_data::InputData keys = kvx_test::default_keys();
  StatePair plain = kvx_test::analysed_pair(m, moved, keys);
  test_support::ScratchDir dir;
  analyse(plain, keys, dir);
  keys.d_sign_same_to_cart = true;
  StatePair signed_pair = kvx_test::analysed_pair(m, moved, keys);
  analyse(signed_pair, keys, dir);
  int negative = 0;
  for (int p = 1; p <= 2; ++p)
    for (int i = 1; i <= signed_pair(p).n3; ++i) {
      const file_class::states& a = plain(p);
      const file_class::states& b = signed_pair(p);
      const double sign = b.d_sign_cart(i);
      negative += sign < 0.0;
      EXPECT_EQ(b.d_c(i), sign * std::fabs(a.d_c(i)));
      EXPECT_EQ(b.d0_c(i), sign * std::fabs(a.d0_c(i)));
      EXPECT_EQ(b.hr_c(i), a.hr_c(i));
      EXPECT_GE(b.hr_c(i), 0.0);
      EXPECT_EQ(b.lam_c(i), a.lam_c(i));
    }
  EXPECT_GT(negative, 0) << "the fixture must have negative Cartesian displacements";
}

TEST(CheckIntCoord, AModeWithoutInternalComponentsOrWithoutANumberIsReported) {
  const Molecule moved = kvx_test::displaced(kvx_test::water, random_direction(3, 2), 0.01);
  // With kvx.disc written (dushin_int) and without, where s_c is not
  // formed: the run is told alike.
  for (const bool written : {true, false}) {
    SCOPED_TRACE("a vibration of state 2 with no component: its column of state 1's s_c stays zero");
    StatePair pair = kvx_test::analysed_pair(kvx_test::water, moved);
    for (int k = 1; k <= 9; ++k) pair(2).cm(k, 8) = 0.0;
    test_support::ScratchDir dir;
    const auto [printed, status] = analyse(pair, written ? keys_with_both_matrices() : kvx_test::default_keys(), dir);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(printed, " Warning! Mode     8 of state 2 has no component in the internal coordinates of state 1; its "
                       "column of the internal-coordinate Duschinsky matrix is left as formed.\n");
    if (written)
      for (int j = 1; j <= 9; ++j) EXPECT_EQ(pair(1).s_c(j, 8), 0.0);
    else
      EXPECT_FALSE(pair(1).s_c.allocated() || pair(1).s_o.allocated() || pair(2).s_c.allocated());
    for (int i = 1; i <= 9; ++i) EXPECT_TRUE(std::isfinite(pair(1).d_c(i)) && std::isfinite(pair(2).d_c(i)));
  }
  {
    SCOPED_TRACE("an imaginary vibration keeps finite results, its reorganization energy negative");
    StatePair pair = kvx_test::analysed_pair(kvx_test::water, moved);
    pair(2).freq(7) = -pair(2).freq(7);
    file_class::get_kvx(pair, false);
    test_support::ScratchDir dir;
    EXPECT_EQ(analyse(pair, kvx_test::default_keys(), dir).second, -1);
    EXPECT_LT(pair(2).lam_c(7), 0.0);
    EXPECT_TRUE(std::isfinite(pair(2).d_c(7)));
  }
  {
    SCOPED_TRACE("a result that is no number ends the run naming the mode");
    StatePair pair = kvx_test::analysed_pair(kvx_test::water, moved);
    pair(2).zptlen(8) = std::numeric_limits<double>::quiet_NaN();
    test_support::ScratchDir dir;
    const auto [printed, status] = analyse(pair, kvx_test::default_keys(), dir);
    EXPECT_EQ(status, rt::exit_data_error);
    EXPECT_EQ(printed.rfind("Error! The internal-coordinate results of mode     8 of state 2 (", 0), 0u) << printed;
  }
}

// Carbon dioxide on the x axis with four coordinates of its own, each
// evaluated from the geometry: the two stretches and the bending of O-C-O
// along y and along z; B rows by central differences.
file_class::states straight_state(const Molecule& m) {
  file_class::states st = kvx_test::molecule_state(m);
  const kvx_test::P3 e = {-1, 0, 0}, py = {0, 1, 0}, pz = {0, 0, 1};
  const std::vector<kvx_test::Coordinate> coordinates = {
      {1, {1, 2, 0, 0}}, {1, {2, 3, 0, 0}}, {2, {1, 2, 3, 0}, e, py}, {2, {1, 2, 3, 0}, e, pz}};
  const kvx_test::Geometry g = kvx_test::angstrom_positions(st);
  const double h = 1e-6;
  st.nr = 0;
  for (const kvx_test::Coordinate& c : coordinates) {
    const int r = ++st.nr;
    st.iztype(r) = c.type;
    for (int p = 1; p <= 4; ++p) st.intdef(p, r) = c.atoms[p - 1];
    st.scales(r) = c.type == 1 ? 1.0 : 57.29577951308232;
    st.z(r) = c.value(g);
    for (int a = 1; a <= 3; ++a)
      for (int k = 1; k <= 3; ++k) {
        kvx_test::Geometry plus = g, minus = g;
        plus[a - 1][k - 1] += h;
        minus[a - 1][k - 1] -= h;
        st.br(3 * (a - 1) + k, r) = (c.value(plus) - c.value(minus)) / (2.0 * h);
      }
  }
  return st;
}

TEST(CheckIntCoord, AStraightMoleculeUsesAllItsNonRedundantCoordinates) {
  // 3N - 5 = 4 non-redundant coordinates; with one of them left out some
  // vibration would lose its displacement.
  const Molecule bent =
      kvx_test::displaced(kvx_test::carbon_dioxide, {0.3, 0.1, 0.2, -0.2, -0.4, -0.3, 0.1, 0.3, 0.5}, 1e-3);
  StatePair pair = kvx_test::analysed_pair(straight_state(kvx_test::carbon_dioxide), straight_state(bent));
  ASSERT_EQ(pair(1).nv, 4);
  test_support::ScratchDir dir;
  ASSERT_EQ(analyse(pair, kvx_test::default_keys(), dir).second, -1);
  // The four vibrations are modes 6 to 9 here (the program takes modes 1 to
  // 6 as rigid, but d_c does not depend on the zero-point length).
  for (int p = 1; p <= 2; ++p)
    for (int i = 6; i <= 9; ++i)
      EXPECT_NEAR(std::fabs(pair(p).d_c(i)), std::fabs(pair(p).d(i)), 0.01 * std::fabs(pair(p).d(i)) + 1e-9)
          << "state " << p << ", mode " << i;
}

TEST(CheckIntCoord, AStraightTripleBentInBothPlanesKeepsItsDisplacementInInternalCoordinates) {
  // Carbon dioxide straight in state 1 and, in state 2, its carbon moved off
  // the axis along y and z together (a bend of half a degree, well within
  // the straight range) and the bonds stretched: the set's own two bending
  // components, with their signed values, carry the bend, so every
  // vibration's displacement in internal coordinates is its Cartesian one,
  // to first order in the displacement.
  Molecule bent = kvx_test::carbon_dioxide;
  bent[1].y = 0.004;
  bent[1].z = -0.003;
  bent[0].x = -1.163;
  bent[2].x = 1.166;
  StatePair pair = kvx_test::analysed_pair(kvx_test::carbon_dioxide, bent);
  ASSERT_EQ(pair(2).nl, 2);
  ASSERT_EQ(pair(1).nv, 4);
  test_support::ScratchDir dir;
  ASSERT_EQ(analyse(pair, kvx_test::default_keys(), dir).second, -1);
  double bending = 0.0;
  for (int p = 1; p <= 2; ++p)
    for (int i = 6; i <= 9; ++i) {
      EXPECT_NEAR(std::fabs(pair(p).d_c(i)), std::fabs(pair(p).d(i)), 0.01 * std::fabs(pair(p).d(i)) + 1e-4)
          << "state " << p << ", mode " << i;
      if (p == 1 && i <= 7) bending += pair(p).d(i) * pair(p).d(i);
    }
  EXPECT_GT(std::sqrt(bending), 0.03) << "the bend moves the bending pair";
}

TEST(CheckIntCoord, ASetSmallerThan3NMinus6WithTheCountCheckOffStaysWithinItsCoordinates) {
  // Straight H-C-C-H without its triple 1-2-3 has five coordinates for
  // 3N - 6 = 6; with check_gmatrix_stop false the run goes on over the five
  // it has.
  input_data::InputData keys = kvx_test::default_keys();
  keys.check_gmatrix_stop = false;
  keys.proj_reorg = true;
  keys = kvx_test::keys_deleting({1, 2, 3, 0}, keys);
  const Molecule longer = {{1, -1.70, 0.0, 0.0}, {6, -0.62, 0.0, 0.0}, {6, 0.62, 0.0, 0.0}, {1, 1.70, 0.0, 0.0}};
  StatePair pair = kvx_test::analysed_pair(kvx_test::acetylene, longer, keys);
  ASSERT_EQ(pair(1).nr, 5);
  ASSERT_EQ(pair(1).nv, 5);
  test_support::ScratchDir dir;
  const auto [printed, status] = analyse(pair, keys, dir);
  EXPECT_EQ(status, -1) << printed;
  for (int p = 1; p <= 2; ++p)
    for (int i = 1; i <= 12; ++i) EXPECT_TRUE(std::isfinite(pair(p).d_c(i))) << "state " << p << ", mode " << i;
}

// The internal-coordinate results of the pair after state 1 is turned by
// turn: when its internal coordinates are formed already (the Eckart step
// with eckart_rot 1) or, with turn_first, before they are formed.
StatePair analysed_after_turn(const Molecule& m1, const Molecule& m2, const kvx_test::Turn& turn, bool turn_first,
                              const test_support::ScratchDir& dir) {
  input_data::InputData keys = keys_with_both_matrices();
  keys.eckart_rot = 1;  // the turn after the coordinates and modes are formed
  StatePair pair = kvx_test::analysed_pair(turn_first ? kvx_test::turned(m1, turn) : m1, m2);
  if (!turn_first) {
    math::Mat3 rot;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) rot(i, j) = turn[i - 1][j - 1];
    kvx::turn_state_1(pair(1), rot, keys);
  }
  EXPECT_EQ(analyse(pair, keys, dir).second, -1);
  return pair;
}

TEST(CheckIntCoord, State1TurnedAfterItsInternalCoordinatesGivesTheResultsOfTheUnturnedPair) {
  // The internal-coordinate results do not depend on state 1's frame: turned
  // after its coordinates were formed (they are formed again in the new
  // frame), turned before, or not turned, the pair gives the same
  // displacements, energies and Duschinsky matrices, up to the signs of
  // modes. The turns are no symmetry operations of these molecules.
  const double c = std::cos(0.7), s = std::sin(0.7);
  const kvx_test::Turn turns[] = {{{{c, -s, 0.0}, {s, c, 0.0}, {0.0, 0.0, 1.0}}},
                                  {{{1.0, 0.0, 0.0}, {0.0, -1.0, 0.0}, {0.0, 0.0, -1.0}}}};
  const Molecule ammonia = kvx_test::displaced(kvx_test::ammonia, random_direction(4, 21), 0.05);
  for (const Molecule& m : {ammonia, kvx_test::disulfane}) {
    const Molecule moved = kvx_test::displaced(m, random_direction(m.size(), 5), 0.02);
    test_support::ScratchDir dir;
    StatePair still = kvx_test::analysed_pair(m, moved);
    ASSERT_EQ(analyse(still, keys_with_both_matrices(), dir).second, -1);
    const int n3 = still(1).n3;
    for (const kvx_test::Turn& turn : turns)
      for (bool turn_first : {false, true}) {
        SCOPED_TRACE(std::to_string(m.size()) + " atoms, turned " + (turn_first ? "before" : "after") +
                     " the set-up by the turn " + std::to_string(turn[0][0]));
        const StatePair moved_pair = analysed_after_turn(m, moved, turn, turn_first, dir);
        for (int p = 1; p <= 2; ++p) {
          const file_class::states& a = still(p);
          const file_class::states& b = moved_pair(p);
          EXPECT_NEAR(a.lamt_c, b.lamt_c, 1e-12 + 1e-9 * std::fabs(a.lamt_c)) << "state " << p;
          for (int i = 7; i <= n3; ++i) {
            EXPECT_NEAR(std::fabs(a.d_c(i)), std::fabs(b.d_c(i)), 1e-9) << "state " << p << ", mode " << i;
            EXPECT_NEAR(a.hr_c(i), b.hr_c(i), 1e-9) << "state " << p << ", mode " << i;
            for (int j = 7; j <= n3; ++j) {
              EXPECT_NEAR(std::fabs(a.s_o(i, j)), std::fabs(b.s_o(i, j)), 1e-9) << "state " << p;
              EXPECT_NEAR(std::fabs(a.s_c(i, j)), std::fabs(b.s_c(i, j)), 1e-9) << "state " << p;
            }
          }
        }
      }
  }
}

// --- proj_reorg.dat ----------------------------------------------------------

const std::string rule(132, '-');

std::string expected_head(const std::vector<std::string>& atom_lines) {
  std::string s = "\n";
  for (const std::string& l : atom_lines) s += l + "\n";
  s += "\nzd(i) = z2(i) - z1(i)      (Angstrom) \n\n" + rule +
       "\nInternal coordinate type\n1: bond stretch\n2: linear bend\n3: normal bend\n4: proper dihedral angle\n"
       "5: improper dihedral angle\n6: proper torsion angle\n" +
       rule +
       "\n     n  type   |         int-def |       zd |   Reorganization energy 1 (cm-1) |   Reorganization energy 2 "
       "(cm-1) || Total (cm-1)\n"
       "               |                 |          |       diag   non-diag        sum |       diag   non-diag       "
       " sum ||\n" +
       rule + "\n";
  return s;
}

TEST(ProjReorgEne, ATwoAtomMoleculeHasNoVibrationFromMode7On) {
  // Every energy is 0.0000; the zd column still shows the bond's change.
  const Molecule n2 = {{7, 0.0, 0.0, 0.0}, {7, 1.10, 0.0, 0.0}}, n2_long = {{7, 0.0, 0.0, 0.0}, {7, 1.12, 0.0, 0.0}};
  input_data::InputData keys = kvx_test::default_keys();
  keys.proj_reorg = true;
  StatePair pair = kvx_test::analysed_pair(n2, n2_long, keys);
  test_support::ScratchDir dir;
  ASSERT_EQ(analyse(pair, keys, dir).second, -1);
  const std::string sums =
      "  sum:         |                 |          |     0.0000     0.0000     0.0000 |     0.0000     0.0000     "
      "0.0000 ||       0.0000\n";
  EXPECT_EQ(dir.read("proj_reorg.dat"),
            expected_head({"   1      N ", "   2      N "}) + sums + rule +
                "\n     1     1   |   1   2   0   0 |   0.0200 |     0.0000     0.0000     0.0000 |     0.0000     "
                "0.0000     0.0000 ||       0.0000\n" +
                rule + "\n" + sums);
}

// The atoms of a definition keep a blank before each of them however many
// atoms the molecule has: up to 999 atoms the file is as above, from 1000 on
// the four columns widen, and the heading's, the sums' and the rows' bars
// stay one above the other.
TEST(ProjReorgEne, AtomNumbersFrom1000OnStayWordsOfTheirOwnUnderAWiderHeading) {
  struct Case {
    int natom;
    std::array<int, 4> atoms;
    const char* definition;  // the row between its first two bars
    const char* atom_line;   // the atom list's line of the last atom
  } cases[] = {
      {999, {998, 999, 997, 0}, " 998 999 997   0", " 999      C "},
      {1100, {1007, 1008, 0, 0}, " 1007 1008    0    0", "1100      C "},
      {12000, {11999, 12000, 5, 0}, " 11999 12000     5     0", "12000      C "},
  };
  for (const Case& c : cases) {
    const kvx::ProjReorgRecords r = kvx::proj_reorg_records(c.natom);
    const std::string row = rt::format_to_string(r.row, 7, 3, c.atoms[0], c.atoms[1], c.atoms[2], c.atoms[3], 0.5,
                                                 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 21.0);
    EXPECT_EQ(row.substr(0, 16), "     7     3   |") << c.natom;
    EXPECT_EQ(row.substr(16, row.find('|', 16) - 16), std::string(c.definition) + " ") << c.natom;
    std::istringstream words(row.substr(16, row.find('|', 16) - 16));
    for (const int atom : c.atoms) {
      int word = -1;
      words >> word;
      EXPECT_EQ(word, atom) << c.natom << ": " << row;
    }
    EXPECT_EQ(rt::format_to_string(r.atom_line, c.natom, "      C "), c.atom_line);
    const std::string heading = rt::format_to_string(r.heading, "n", "type", "int-def", "zd", "1", "2", "t");
    const std::string sub = rt::format_to_string(r.sub_heading, "diag", "non-diag", "sum", "diag", "non-diag", "sum");
    const std::string sums = rt::format_to_string(r.sum_line, "sum:", 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 21.0);
    for (const std::string* line : {&heading, &sub, &sums})
      for (std::size_t at = row.find('|'), k = 0; at != std::string::npos; at = row.find('|', at + 1), ++k)
        EXPECT_EQ(line->size() > at ? (*line)[at] : ' ', '|') << c.natom << ", bar " << k << ":\n" << *line << "\n" << row;
  }
}

// Signed zeros are rounding noise of an exactly zero part: " -0.0000" reads
// as "  0.0000".
std::string without_negative_zeros(std::string text) {
  for (std::size_t at = text.find(" -0.0000"); at != std::string::npos; at = text.find(" -0.0000", at))
    text.replace(at, 8, "  0.0000");
  return text;
}

TEST(ProjReorgEne, WaterInItsValenceForceFieldGivesEachCoordinateHalfItsForceConstantTimesItsChangeSquared) {
  // Water's three coordinates are non-redundant and its Hessian is
  // sum_r k_r b_r b_r^T (k = 0.5 hartree per squared angstrom for the
  // stretches, 0.1 hartree per squared radian for the bend), so both
  // states' force constants over the coordinates are 219474.6307 k on the
  // diagonal and zero elsewhere. O-H 0.96 -> 1.00 and 0.96 -> 0.98 angstrom,
  // H-O-H 104.5 -> 110 degrees (0.0959931 rad):
  //   0.5 x 0.04^2 / 2 x 219474.6307 = 87.78985, 0.5 x 0.02^2 / 2 x ... =
  //   21.94746, 0.1 x 0.0959931^2 / 2 x ... = 101.11939; sum 210.85671.
  const double deg = 3.141592653589793 / 180.0;
  auto water_with = [deg](double r1, double r2, double angle) {
    return Molecule{
        {8, 0.0, 0.0, 0.0}, {1, r1, 0.0, 0.0}, {1, r2 * std::cos(angle * deg), r2 * std::sin(angle * deg), 0.0}};
  };
  input_data::InputData keys = kvx_test::default_keys();
  keys.proj_reorg = true;
  StatePair pair = kvx_test::analysed_pair(water_with(0.96, 0.96, 104.5), water_with(1.00, 0.98, 110.0), keys);
  test_support::ScratchDir dir;
  ASSERT_EQ(analyse(pair, keys, dir).second, -1);
  const std::string sums =
      "  sum:         |                 |          |   210.8567     0.0000   210.8567 |   210.8567     0.0000   "
      "210.8567 ||     421.7134\n";
  EXPECT_EQ(without_negative_zeros(dir.read("proj_reorg.dat")),
            expected_head({"   1      O ", "   2      H ", "   3      H "}) + sums + rule +
                "\n     1     3   |   2   1   3   0 |   0.0960 |   101.1194     0.0000   101.1194 |   101.1194     "
                "0.0000   101.1194 ||     202.2388\n"
                "     2     1   |   1   2   0   0 |   0.0400 |    87.7899     0.0000    87.7899 |    87.7899     "
                "0.0000    87.7899 ||     175.5797\n"
                "     3     1   |   1   3   0   0 |   0.0200 |    21.9475     0.0000    21.9475 |    21.9475     "
                "0.0000    21.9475 ||      43.8949\n" +
                rule + "\n" + sums);
}

// The numbers of a proj_reorg.dat line after its last "|" separators.
std::vector<double> numbers_of(const std::string& line) {
  std::string cleaned = line;
  for (char& c : cleaned)
    if (c == '|') c = ' ';
  std::istringstream in(cleaned);
  std::vector<double> values;
  std::string word;
  while (in >> word) {
    try {
      values.push_back(std::stod(word));
    } catch (...) {
    }
  }
  return values;
}

TEST(ProjReorgEne, EachStatesSumIsItsReorganizationEnergyAndTheRowsAddUpToIt) {
  const Molecule m = kvx_test::ethane();
  const Molecule moved = kvx_test::displaced(m, random_direction(m.size(), 9), 0.02);
  input_data::InputData keys = kvx_test::default_keys();
  keys.proj_reorg = true;
  test_support::ScratchDir dir;
  StatePair pair = kvx_test::analysed_pair(m, moved, keys);
  ASSERT_EQ(analyse(pair, keys, dir).second, -1);
  std::istringstream in(dir.read("proj_reorg.dat"));
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::vector<std::vector<double>> sum_lines, rows;
  for (const std::string& l : lines) {
    if (l.rfind("  sum:", 0) == 0)
      sum_lines.push_back(numbers_of(l));
    else if (numbers_of(l).size() == 14)
      rows.push_back(numbers_of(l));
  }
  ASSERT_EQ(sum_lines.size(), 2u);
  EXPECT_EQ(sum_lines[0], sum_lines[1]);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(pair(1).nr));
  const std::vector<double>& s = sum_lines[0];  // diag, non-diag, sum (state 1), the same (state 2), total
  // Modes 1 to 6 add nothing to the file and next to nothing to lamt_c.
  EXPECT_NEAR(s[2], 219474.6307 * pair(1).lamt_c, 1e-4 + 1e-6 * s[2]);
  EXPECT_NEAR(s[5], 219474.6307 * pair(2).lamt_c, 1e-4 + 1e-6 * s[5]);
  EXPECT_NEAR(s[6], s[2] + s[5], 1e-4);
  EXPECT_GT(s[2], 1.0);
  // Row: n, type, four atoms, zd, six energies, total.
  std::array<double, 7> column{};
  double previous = std::numeric_limits<double>::infinity();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    ASSERT_EQ(rows[r].size(), 14u);
    EXPECT_EQ(rows[r][0], static_cast<double>(r + 1));
    for (int c = 0; c < 7; ++c) column[c] += rows[r][7 + c];
    EXPECT_LE(rows[r][13], previous) << "descending totals";
    previous = rows[r][13];
  }
  for (int c = 0; c < 7; ++c) EXPECT_NEAR(column[c], s[c], 1e-4 * static_cast<double>(rows.size()));

  // order_int_for 2: the coordinates' own order.
  keys.order_int_for = 2;
  StatePair again = kvx_test::analysed_pair(m, moved, keys);
  analyse(again, keys, dir);
  std::istringstream own(dir.read("proj_reorg.dat"));
  int k = 0;
  for (std::string l; std::getline(own, l);)
    if (l.rfind("  sum:", 0) != 0 && numbers_of(l).size() == 14) {
      ++k;
      const std::vector<double> v = numbers_of(l);
      EXPECT_EQ(v[1], again(1).iztype(k));
      EXPECT_EQ(v[2], again(1).intdef(1, k));
    }
  EXPECT_EQ(k, again(1).nr);
}

TEST(ProjReorgEne, WithoutTheKeyNoFileIsWrittenAndAnOldOneIsKept) {
  const Molecule moved = kvx_test::displaced(kvx_test::water, random_direction(3, 4), 0.01);
  StatePair pair = kvx_test::analysed_pair(kvx_test::water, moved);
  test_support::ScratchDir dir;
  dir.write("proj_reorg.dat", "an earlier run's file\n");
  analyse(pair, kvx_test::default_keys(), dir);
  EXPECT_EQ(dir.read("proj_reorg.dat"), "an earlier run's file\n");
}

}  // namespace
}  // namespace int_duschinsky_test

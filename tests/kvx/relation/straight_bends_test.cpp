// The straight state's degenerate bends turned towards the bent state's
// bending plane, on hand-built modes of acetylene: two bend pairs given at
// 45 degrees to the plane, a bent partner whose rotation about the axis is
// the cis bend across the plane.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kvx/reading/state_allocation.hpp"
#include "kvx/states.hpp"
#include "kvx/relation/straight_bends.hpp"
#include "rt/array.hpp"
#include "rt/text.hpp"

namespace {

// H C C H along z (bohr), masses in electron masses.
constexpr double z_h = 3.14, z_c = 1.14;
const double mass[4] = {1837.0, 21874.0, 21874.0, 1837.0};
const double along_axis[4] = {-z_h, -z_c, z_c, z_h};

// The mass-weighted bend patterns across the axis, unit length: trans
// (H and C of one end against the other end; no turn about the centre
// fixes the carbons' share) and cis (both H one way, both C the other; no
// translation fixes it).
std::vector<double> trans_bend() {
  const double b = -mass[0] * z_h / (mass[1] * z_c);
  return {std::sqrt(mass[0]), std::sqrt(mass[1]) * b, -std::sqrt(mass[2]) * b, -std::sqrt(mass[3])};
}
std::vector<double> cis_bend() {
  const double b = -mass[0] / mass[1];
  return {std::sqrt(mass[0]), std::sqrt(mass[1]) * b, std::sqrt(mass[2]) * b, std::sqrt(mass[3])};
}

std::vector<double> unit(std::vector<double> v) {
  double s = 0;
  for (double x : v) s += x * x;
  for (double& x : v) x /= std::sqrt(s);
  return v;
}

// A 12-vector moving atom a by pattern[a] along the direction (dx, dy, 0).
std::vector<double> across(const std::vector<double>& pattern, double dx, double dy) {
  std::vector<double> v(12, 0.0);
  const std::vector<double> p = unit(pattern);
  for (int a = 0; a < 4; ++a) {
    v[3 * a] = p[a] * dx;
    v[3 * a + 1] = p[a] * dy;
  }
  return v;
}

void set_column(file_class::states& st, int i, const std::vector<double>& v) {
  for (int k = 1; k <= 12; ++k) st.cm(k, i) = v[static_cast<std::size_t>(k - 1)];
}

file_class::states acetylene(bool straight) {
  file_class::states st;
  st.natom = 4;
  st.n3 = 12;
  file_class::kvx_allocate(st);
  st.linear = straight;
  for (int a = 1; a <= 4; ++a) {
    st.massau(a) = mass[a - 1];
    st.x(3, a) = along_axis[a - 1];
  }
  return st;
}

// The straight state: translations and rotations as modes 1 to 5, then the
// trans pair (600 cm-1) and the cis pair (700 cm-1), each at 45 degrees to
// the x-z plane, and three stretches along z.
file_class::states straight_acetylene() {
  file_class::states st = acetylene(true);
  const double r = std::sqrt(0.5);
  set_column(st, 6, across(trans_bend(), r, r));
  set_column(st, 7, across(trans_bend(), -r, r));
  set_column(st, 8, across(cis_bend(), r, r));
  set_column(st, 9, across(cis_bend(), -r, r));
  for (int i = 10; i <= 12; ++i) st.cm(3 * (i - 9), i) = 1.0;
  const double cm1 = 1.0 / 219474.6307;
  const double freq[12] = {0, 0, 0, 0, 0, 600 * cm1, 600 * cm1, 700 * cm1, 700 * cm1, 2000 * cm1, 3400 * cm1,
                           3500 * cm1};
  for (int i = 1; i <= 12; ++i) st.freq(i) = freq[i - 1];
  return st;
}

// Both H atoms bent towards +x (cis), 0.3 bohr.
file_class::states cis_bent_acetylene() {
  file_class::states st = acetylene(false);
  st.x(1, 1) = 0.3;
  st.x(1, 4) = 0.3;
  return st;
}

void expect_column(const file_class::states& st, int i, const std::vector<double>& v, const std::string& what) {
  for (int k = 1; k <= 12; ++k) EXPECT_NEAR(st.cm(k, i), v[static_cast<std::size_t>(k - 1)], 1e-12) << what << " " << k;
}

// Modes 6 to 9 of st: the cis bend across the plane (along y) first, then
// the trans bend (in the plane first where `trans_in_plane_first`), the cis
// bend in the plane (along x) last, with their frequencies (700, 600, 600,
// 700 cm-1).
void expect_bends_after_orientation(const file_class::states& st, bool trans_in_plane_first) {
  const double trans_first = trans_in_plane_first ? 1.0 : 0.0;
  expect_column(st, 6, across(cis_bend(), 0, 1), "mode 6, cis across");
  expect_column(st, 7, across(trans_bend(), trans_first, 1.0 - trans_first), "mode 7, trans");
  expect_column(st, 8, across(trans_bend(), 1.0 - trans_first, trans_first), "mode 8, trans");
  expect_column(st, 9, across(cis_bend(), 1, 0), "mode 9, cis in the plane");
  const double cm1 = 1.0 / 219474.6307;
  const double freq[4] = {700 * cm1, 600 * cm1, 600 * cm1, 700 * cm1};
  for (int i = 6; i <= 9; ++i) EXPECT_EQ(st.freq(i), freq[i - 6]) << i;
}

// Each pair is turned so that its first mode moves the atoms across the
// plane (along y) and its second in it (along x), both with their first
// largest element (an H atom's) positive; the cis bend across the plane,
// the bent state's rotation about its axis, moves to mode 6 ahead of the
// trans pair, the modes between moving up with their frequencies. The
// stretches and the bent state stay as they were. So whichever state is the
// straight one.
TEST(OrientStraightBends, TurnsEachPairTowardsThePlaneAndPutsTheBentStatesAxialRotationFirst) {
  for (int straight_state = 1; straight_state <= 2; ++straight_state) {
    SCOPED_TRACE("straight state " + std::to_string(straight_state));
    rt::Array<file_class::states, 1> pair("states", 2);
    pair(straight_state) = straight_acetylene();
    pair(3 - straight_state) = cis_bent_acetylene();
    const file_class::states bent_before = pair(3 - straight_state);
    file_class::orient_straight_bends(pair);
    const file_class::states& st = pair(straight_state);
    expect_bends_after_orientation(st, false);
    for (int i = 10; i <= 12; ++i)
      for (int k = 1; k <= 12; ++k) EXPECT_EQ(st.cm(k, i), k == 3 * (i - 9) ? 1.0 : 0.0);
    const file_class::states& bent = pair(3 - straight_state);
    for (int i = 1; i <= 12; ++i)
      for (int k = 1; k <= 12; ++k) EXPECT_EQ(bent.cm(k, i), bent_before.cm(k, i));
  }
}

// Nothing changes when both states are straight or both bent, nor when the
// partner, though not called linear, lies on the axis (no plane).
TEST(OrientStraightBends, LeavesPairsAloneThatItHasNoPlaneOrNoFreedomFor) {
  const auto unchanged = [](rt::Array<file_class::states, 1>& pair, const char* what) {
    const file_class::states before = pair(1);
    file_class::orient_straight_bends(pair);
    for (int i = 1; i <= 12; ++i) {
      EXPECT_EQ(pair(1).freq(i), before.freq(i)) << what;
      for (int k = 1; k <= 12; ++k) EXPECT_EQ(pair(1).cm(k, i), before.cm(k, i)) << what;
    }
  };
  rt::Array<file_class::states, 1> pair("states", 2);
  pair(1) = straight_acetylene();
  pair(2) = straight_acetylene();
  unchanged(pair, "both straight");

  pair(1) = cis_bent_acetylene();
  pair(2) = cis_bent_acetylene();
  unchanged(pair, "both bent");

  pair(1) = straight_acetylene();
  pair(2) = straight_acetylene();
  pair(2).linear = false;
  unchanged(pair, "partner on the axis");
}

// Symmetry-blocked modes of the straight state, each bend component a
// species of its own and laid along the bent state's plane (x) and across
// it (y), as blocking lays them: no pair is turned (that would mix
// species), and the cis component across the plane, the bent state's
// rotation about the axis, still goes to mode 6 with its frequency and
// label, ir_idx following every mode that moves. The bent state's modes
// stay as they were.
TEST(OrientStraightBends, SymmetryBlockedBendsKeepTheirSpeciesAndTheComponentAcrossThePlaneGoesFirst) {
  for (int straight_state = 1; straight_state <= 2; ++straight_state) {
    SCOPED_TRACE("straight state " + std::to_string(straight_state));
    rt::Array<file_class::states, 1> pair("states", 2);
    file_class::states st = straight_acetylene();
    set_column(st, 6, across(trans_bend(), 1, 0));
    set_column(st, 7, across(trans_bend(), 0, 1));
    set_column(st, 8, across(cis_bend(), 1, 0));
    set_column(st, 9, across(cis_bend(), 0, 1));
    const char* label[12] = {"Ag", "B1u", "B2u", "B3g", "B2g", "B3g", "B2g", "B3u", "B2u", "Ag", "B1u", "Ag"};
    for (int i = 1; i <= 12; ++i) st.irrep(i) = rt::fit(label[i - 1], file_class::irrep_len);
    // Basis rows r of an irrep with the modes they gave, one row per mode.
    for (int i = 1; i <= 12; ++i) st.ir_idx(i, 1) = i;
    pair(straight_state) = st;
    pair(3 - straight_state) = cis_bent_acetylene();
    const file_class::states bent_before = pair(3 - straight_state);
    file_class::orient_straight_bends(pair);
    const file_class::states& out = pair(straight_state);
    expect_bends_after_orientation(out, true);
    const char* moved[4] = {"B2u", "B3g", "B2g", "B3u"};
    for (int i = 6; i <= 9; ++i) EXPECT_EQ(rt::trim(out.irrep(i)), moved[i - 6]) << i;
    // Each basis row still names the mode its eigenpair gave.
    const int new_number[12] = {1, 2, 3, 4, 5, 7, 8, 9, 6, 10, 11, 12};
    for (int r = 1; r <= 12; ++r) EXPECT_EQ(out.ir_idx(r, 1), new_number[r - 1]) << r;
    const file_class::states& bent = pair(3 - straight_state);
    for (int i = 1; i <= 12; ++i)
      for (int k = 1; k <= 12; ++k) EXPECT_EQ(bent.cm(k, i), bent_before.cm(k, i));
  }
}

}  // namespace

// The comparison of the two states' internal coordinates: the checks that
// they define the same set, the changes zd with angles wrapped, the list of
// large bond-length changes and the table of changes beside their linear
// estimates.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "int_coord_fixtures.hpp"
#include "int_duschinsky_fixtures.hpp"
#include "kvx/internal/check_int_coord.hpp"
#include "kvx/reading/state_allocation.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"
#include "state_fixtures.hpp"

namespace check_int_coord_test {
namespace {

using kvx_test::Molecule;
constexpr double degree = 3.141592653589793 / 180.0;

// The report check_int_coord writes, what it printed on standard output and
// how it ended.
struct Outcome {
  std::string report;
  std::string printed;
  int status = -1;
};

Outcome compare(rt::Array<file_class::states, 1>& pair) {
  test_support::ScratchDir dir;
  const int unit = rt::get_free_fid();
  rt::open_write(unit, dir.file("report"), rt::WriteMode::replace);
  Outcome o;
  const auto [printed, status] =
      kvx_test::printed_and_status([&] { kvx::check_int_coord(pair, kvx_test::default_keys(), unit); });
  rt::close(unit);
  o.report = dir.read("report");
  o.printed = printed;
  o.status = status;
  return o;
}

rt::Array<file_class::states, 1> pair_of(file_class::states a, file_class::states b) {
  rt::Array<file_class::states, 1> pair("state", 2);
  pair(1) = std::move(a);
  pair(2) = std::move(b);
  return pair;
}

// A hand-made state of carbon (1) and chlorine (2) whose coordinates are
// written in directly: each row's type, atoms, value, scale and B row.
struct Row {
  int type;
  std::array<int, 4> atoms;
  double z;
  std::array<double, 6> b;
};

file_class::states hand_state(const std::vector<Row>& rows, double chlorine_x) {
  file_class::states st;
  st.natom = 2;
  st.n3 = 6;
  file_class::kvx_allocate(st);
  st.symbol(1) = "C ";
  st.symbol(2) = "Cl";
  st.x(1, 2) = chlorine_x;
  for (const Row& r : rows) {
    const int i = ++st.nr;
    st.iztype(i) = r.type;
    st.z(i) = r.z;
    st.scales(i) = r.type == 1 ? 1.0 : 57.29577951308232;
    for (int p = 1; p <= 4; ++p) st.intdef(p, i) = r.atoms[p - 1];
    for (int k = 1; k <= 6; ++k) st.br(k, i) = r.b[k - 1];
  }
  // What the later half reads: no non-redundant coordinate, the rigid-mode
  // zero-point lengths of six modes, unit masses.
  file_class::int_allocate(st);
  st.nv = 0;
  st.zptlen.fill(10.0);
  st.sqtmass.fill(1.0);
  return st;
}

TEST(CheckIntCoord, ListsLargeBondChangesAndSetsEachChangeBesideItsLinearEstimate) {
  // State 2 moves the chlorine 0.1 bohr along x. Row 1: the C-Cl stretch
  // shortens by 0.02 A (listed, negative); row 2: a stretch that changes by
  // exactly 0.01 A (0.02 - 0.01 is exact; not listed); row 3: a torsion from
  // 179 to -179 degrees, a change of +2 degrees, never listed.
  // xd of row 1 by hand: B (-1, 0, 0, 1, 0, 0) on (0, 0, 0, 0.1, 0, 0) bohr is
  // 0.1 bohr = 0.0529177249 A; |xd - zd| = 0.0529177 - 0.02 = 0.0329177.
  const std::array<double, 6> stretch_b = {-1, 0, 0, 1, 0, 0}, zero_b = {}, torsion_b = {0, 0, 0, 0, 0.5, 0};
  auto pair = pair_of(hand_state({{1, {1, 2, 0, 0}, 1.70, stretch_b},
                                  {1, {1, 2, 0, 0}, 0.01, zero_b},
                                  {4, {2, 1, 2, 1}, 179.0 * degree, torsion_b}},
                                 3.0),
                      hand_state({{1, {1, 2, 0, 0}, 1.68, stretch_b},
                                  {1, {1, 2, 0, 0}, 0.02, zero_b},
                                  {4, {2, 1, 2, 1}, -179.0 * degree, torsion_b}},
                                 3.1));
  const Outcome o = compare(pair);
  EXPECT_EQ(o.status, -1);
  EXPECT_EQ(o.printed, "");
  EXPECT_EQ(o.report,
            "Large changes in internal coords:\n"
            " zd    1 1    C  1   Cl  2                   1.700   1.680  -0.020\n" +
                std::string(80, '-') +
                "\n"
                "print xd and zd\n"
                "   nr iztype    scale       xd       zd  |xd-zd|\n"
                "    1      1   1.0000  0.05292 -0.02000  0.03292       1     2     0     0       1     2     0     0\n"
                "    2      1   1.0000  0.00000  0.01000  0.01000       1     2     0     0       1     2     0     0\n"
                "    3      4  57.2958  0.00000  0.03491  0.03491       2     1     2     1       2     1     2     1\n");
  EXPECT_NEAR(pair(1).zd(3), 2.0 * degree, 1e-13);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(pair(2).zd(i), -pair(1).zd(i));
}

TEST(CheckIntCoord, WrapsAngularChangesIntoMinusPiToPiAndLeavesStretchesAlone) {
  const double pi = 3.141592653589793;
  const struct {
    const char* says;
    int type;
    double z1, z2, zd;
  } cases[] = {
      {"179 to -179 degrees is +2 degrees", 4, 179.0 * degree, -179.0 * degree, 2.0 * degree},
      {"-179 to 179 degrees is -2 degrees", 4, -179.0 * degree, 179.0 * degree, -2.0 * degree},
      {"a change of exactly pi stays pi", 4, 0.0, pi, pi},
      {"a change of exactly -pi stays -pi", 5, pi / 2.0, -pi / 2.0, -pi},
      {"a stretch of 7 angstrom is not wrapped", 1, 1.0, 8.0, 7.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    auto pair = pair_of(hand_state({{c.type, {1, 2, 1, 2}, c.z1, {}}}, 3.0), hand_state({{c.type, {1, 2, 1, 2}, c.z2, {}}}, 3.0));
    compare(pair);
    EXPECT_NEAR(pair(1).zd(1), c.zd, 1e-14);
    EXPECT_EQ(pair(2).zd(1), -pair(1).zd(1));
  }
}

TEST(CheckIntCoord, WarnsOfEachAngleThatChangesByMoreThanAQuarterTurnNamingItAndBothValues) {
  // Changes after wrapping into [-pi, pi], against 90 degrees: the torsion
  // from 180 to 0 degrees (a torsion through a unit that bends to opposite
  // sides in the two states), one a little past and one a little short of a
  // quarter turn, exactly a quarter turn to rounding either way (never
  // warned, in whatever numbering) and the least change printed above it,
  // one across the +-180 seam, an improper turned over, a
  // linear bend's component, and a stretch that never counts.
  const struct {
    const char* says;
    int type;
    std::array<int, 4> atoms;
    double z1, z2;  // degrees (angstrom for the stretch)
    const char* warning;
  } cases[] = {
      {"a torsion from 180 to 0 degrees", 4, {2, 1, 2, 1}, 180.0, 0.0,
       "Warning! Internal coordinate 1 (proper torsion 2-1-2-1) is 180.00 degrees in state 1 and 0.00 degrees in "
       "state 2: it changes by 180.00 degrees, more than a quarter turn.\n"},
      {"90.5 degrees", 4, {2, 1, 2, 1}, 10.0, 100.5,
       "Warning! Internal coordinate 1 (proper torsion 2-1-2-1) is 10.00 degrees in state 1 and 100.50 degrees in "
       "state 2: it changes by 90.50 degrees, more than a quarter turn.\n"},
      {"89.5 degrees", 4, {2, 1, 2, 1}, 10.0, 99.5, ""},
      {"90 degrees and a rounding more (as one numbering of the atoms gives it)", 4, {2, 1, 2, 1}, 10.0,
       100.0 + 1e-10, ""},
      {"90 degrees and a rounding less", 4, {2, 1, 2, 1}, 10.0, 100.0 - 1e-10, ""},
      {"-90 degrees and a rounding more", 5, {2, 1, 2, 1}, 45.0, -45.0 - 1e-10, ""},
      {"90.01 degrees, the least change the warning prints above 90.00", 4, {2, 1, 2, 1}, 10.0, 100.01,
       "Warning! Internal coordinate 1 (proper torsion 2-1-2-1) is 10.00 degrees in state 1 and 100.01 degrees in "
       "state 2: it changes by 90.01 degrees, more than a quarter turn.\n"},
      {"170 to -170 degrees, a change of 20", 6, {2, 1, 2, 1}, 170.0, -170.0, ""},
      {"an improper from 80 to -80 degrees", 5, {2, 1, 2, 1}, 80.0, -80.0,
       "Warning! Internal coordinate 1 (improper torsion 2-1-2-1) is 80.00 degrees in state 1 and -80.00 degrees "
       "in state 2: it changes by 160.00 degrees, more than a quarter turn.\n"},
      {"a linear bend's component from 170 to 275 degrees", 2, {1, 2, 1, 0}, 170.0, 275.0,
       "Warning! Internal coordinate 1 (linear bend 1-2-1) is 170.00 degrees in state 1 and 275.00 degrees in "
       "state 2: it changes by 105.00 degrees, more than a quarter turn.\n"},
      {"a stretch from 1 to 2.6 angstrom (listed as a large change)", 1, {1, 2, 0, 0}, 1.0, 2.6, ""},
  };
  const std::string closing =
      "The harmonic picture does not hold along such a coordinate: the displacements and reorganization energies "
      "of kvx.dint.dat describe this pair poorly there.\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const double unit = c.type == 1 ? 1.0 : degree;
    auto pair = pair_of(hand_state({{c.type, c.atoms, c.z1 * unit, {}}}, 3.0),
                        hand_state({{c.type, c.atoms, c.z2 * unit, {}}}, 3.0));
    const Outcome o = compare(pair);
    EXPECT_EQ(o.status, -1);
    const std::string warning = *c.warning ? c.warning + closing : "";
    EXPECT_EQ(o.printed, warning);
    // In the report, after the list of large bond-length changes.
    const std::string before_table = o.report.substr(0, o.report.find(std::string(80, '-')));
    EXPECT_TRUE(before_table.starts_with("Large changes in internal coords:\n")) << before_table;
    EXPECT_TRUE(before_table.ends_with(warning)) << before_table;
    EXPECT_EQ(before_table.find("Warning"), warning.empty() ? std::string::npos : before_table.find(warning));
  }
}

TEST(CheckIntCoord, StatesWithDifferentDefinitionsEndTheRunNamingTheFirstDifference) {
  const std::array<double, 6> b{};
  const std::vector<Row> rows = {{1, {1, 2, 0, 0}, 1.0, b}, {1, {1, 2, 0, 0}, 1.0, b}, {3, {2, 1, 2, 0}, 1.0, b},
                                 {1, {1, 2, 0, 0}, 1.0, b}, {4, {1, 2, 1, 2}, 1.0, b}};
  std::vector<Row> changed = rows;
  changed[4].atoms = {2, 1, 2, 1};
  changed[2].atoms = {2, 1, 1, 0};
  std::vector<Row> longer = rows;
  longer.push_back({1, {1, 2, 0, 0}, 1.0, b});
  std::vector<Row> changed_and_longer = longer;
  changed_and_longer[4].atoms = {2, 1, 2, 1};

  const struct {
    const char* says;
    std::vector<Row> state2;
    std::string printed;
  } cases[] = {
      {"two differing coordinates: the first is named",
       changed,
       "Changed internal coordinate     3\n"
       "     2     1     2     0         2     1     1     0\n"
       "Error: Definitions of internal coordinates are changed!\n"},
      {"more coordinates in state 2 after the same ones",
       longer,
       "Error: numbers of internal coordinates are not same:     5     6\n"},
      {"a differing coordinate wins over the counts",
       changed_and_longer,
       "Changed internal coordinate     5\n"
       "     1     2     1     2         2     1     2     1\n"
       "Error: Definitions of internal coordinates are changed!\n"},
  };
  // After the lines that name the difference: why, and the way on. The
  // report holds the same lines.
  const std::string why_and_way_on =
      "The bonds of the state read from s1.log and of the state read from s2.log differ, so their internal "
      "coordinates are not one set.\n"
      "Give both states the same bonds with def_add_int_coord or def_del_int_coord, or set set_cart = .true. for a "
      "Cartesian-only run. Stop!\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    auto pair = pair_of(hand_state(rows, 3.0), hand_state(c.state2, 3.1));
    pair(1).ffreq = rt::fit("s1.log", file_class::file_name_len);
    pair(2).ffreq = rt::fit("s2.log", file_class::file_name_len);
    pair(1).zd.fill(5.0);
    const Outcome o = compare(pair);
    EXPECT_EQ(o.status, rt::exit_data_error);
    EXPECT_EQ(o.printed, c.printed + why_and_way_on);
    EXPECT_EQ(o.report, c.printed + why_and_way_on);
    EXPECT_EQ(pair(1).zd(1), 5.0) << "nothing is changed";
  }
}

TEST(CheckIntCoord, TheLinearEstimateApproachesTheChangeQuadratically) {
  // State 2 is state 1 displaced by eps times a fixed random vector: every
  // change minus its estimate from state 1's B rows shrinks as eps^2.
  for (const Molecule& m : {kvx_test::water, kvx_test::ethane(), kvx_test::ammonia, kvx_test::disulfane}) {
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> direction(3 * m.size());
    for (double& d : direction) d = u(gen);
    double previous = 0.0;
    for (double eps : {1e-2, 1e-3, 1e-4}) {
      Molecule moved = m;
      for (std::size_t a = 0; a < m.size(); ++a) {
        moved[a].x += eps * direction[3 * a];
        moved[a].y += eps * direction[3 * a + 1];
        moved[a].z += eps * direction[3 * a + 2];
      }
      auto pair = kvx_test::analysed_pair(m, moved);
      ASSERT_EQ(compare(pair).status, -1);
      const file_class::states& st1 = pair(1);
      double worst = 0.0;
      for (int i = 1; i <= st1.nr; ++i) {
        double xd = 0.0;
        for (int a = 1; a <= st1.natom; ++a)
          for (int c = 1; c <= 3; ++c) xd += (pair(2).x(c, a) - st1.x(c, a)) * st1.br(3 * (a - 1) + c, i);
        worst = std::fmax(worst, std::fabs(xd * constants::bohr_to_angstrom - st1.zd(i)));
      }
      if (previous > 0.0) {
        EXPECT_GT(previous / worst, 50.0) << "eps " << eps;
        EXPECT_LT(previous / worst, 200.0) << "eps " << eps;
      }
      previous = worst;
    }
  }
}

}  // namespace
}  // namespace check_int_coord_test

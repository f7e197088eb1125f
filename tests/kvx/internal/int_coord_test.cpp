// The redundant internal coordinates of a state: which rows each molecule
// gets and in what order, their values and B rows against the geometric
// definitions, the user's corrections, and the stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "geometry/constants.hpp"
#include "int_coord_fixtures.hpp"
#include "kvx/reading/check.hpp"
#include "kvx/internal/int_coord.hpp"
#include "kvx/reading/state_allocation.hpp"
#include "rt/stop.hpp"
#include "state_fixtures.hpp"
#include "turned_copy.hpp"

namespace int_coord_test {
namespace {

using kvx_test::Molecule;
using Row = std::array<int, 5>;  // type, then the four atoms

std::vector<Row> rows_of(const file_class::states& st) {
  std::vector<Row> rows;
  for (int r = 1; r <= st.nr; ++r) {
    const auto a = kvx_test::row_atoms(st, r);
    rows.push_back({st.iztype(r), a[0], a[1], a[2], a[3]});
  }
  return rows;
}

struct Counts {
  int nb, nl, na, nt, nit, nlt, nlin, nr;
};

void expect_counts(const file_class::states& st, const Counts& c) {
  EXPECT_EQ(st.nb, c.nb);
  EXPECT_EQ(st.nl, c.nl);
  EXPECT_EQ(st.na, c.na);
  EXPECT_EQ(st.nt, c.nt);
  EXPECT_EQ(st.nit, c.nit);
  EXPECT_EQ(st.nlt, c.nlt);
  EXPECT_EQ(st.nlin, c.nlin);
  EXPECT_EQ(st.nr, c.nr);
  EXPECT_EQ(st.nv, st.n3 - 6);
}

struct SetCase {
  const char* says;
  Molecule molecule;
  Counts counts;
  std::vector<Row> rows;  // the whole list, when given
};

TEST(GetIntCoord, GivesEachMoleculeItsRowsInWalkOrder) {
  const SetCase cases[] = {
      {"water: two stretches and the bend 2-1-3, built once",
       kvx_test::water,
       {2, 0, 1, 0, 0, 0, 0, 3},
       {{1, 1, 2, 0, 0}, {1, 1, 3, 0, 0}, {3, 2, 1, 3, 0}}},
      {"carbon dioxide: the straight triple is one linear bend of two rows",
       kvx_test::carbon_dioxide,
       {2, 2, 0, 0, 0, 0, 1, 4},
       {{1, 1, 2, 0, 0}, {1, 2, 3, 0, 0}, {2, 1, 2, 3, 0}, {2, 1, 2, 3, 0}}},
      {"straight H-C-C-H: two linear bends of two rows each in one chain",
       kvx_test::acetylene,
       {3, 4, 0, 0, 0, 0, 1, 7},
       {{1, 1, 2, 0, 0},
        {1, 2, 3, 0, 0},
        {1, 3, 4, 0, 0},
        {2, 1, 2, 3, 0},
        {2, 1, 2, 3, 0},
        {2, 2, 3, 4, 0},
        {2, 2, 3, 4, 0}}},
      {"ammonia: three bends; its three alike hydrogens each out of the plane of the other two, no proper "
       "torsion",
       kvx_test::ammonia,
       {3, 0, 3, 0, 3, 0, 0, 9},
       {{1, 1, 2, 0, 0}, {1, 1, 3, 0, 0}, {1, 1, 4, 0, 0}, {3, 2, 1, 3, 0}, {5, 2, 1, 3, 4}, {3, 2, 1, 4, 0},
        {5, 3, 1, 2, 4}, {3, 3, 1, 4, 0}, {5, 4, 1, 2, 3}}},
      {"methane: six bends; in each set of three alike hydrogens each out of the plane of the other two, "
       "each improper after its triple's bend",
       kvx_test::methane,
       {4, 0, 6, 0, 12, 0, 0, 22},
       {{1, 1, 2, 0, 0}, {1, 1, 3, 0, 0}, {1, 1, 4, 0, 0}, {1, 1, 5, 0, 0}, {3, 2, 1, 3, 0}, {5, 2, 1, 3, 4},
        {5, 2, 1, 3, 5}, {3, 2, 1, 4, 0}, {5, 2, 1, 4, 5}, {3, 2, 1, 5, 0}, {5, 3, 1, 2, 4}, {5, 3, 1, 2, 5},
        {3, 3, 1, 4, 0}, {5, 3, 1, 4, 5}, {3, 3, 1, 5, 0}, {5, 4, 1, 2, 3}, {5, 4, 1, 2, 5}, {5, 4, 1, 3, 5},
        {3, 4, 1, 5, 0}, {5, 5, 1, 2, 3}, {5, 5, 1, 2, 4}, {5, 5, 1, 3, 4}}},
      {"square planar: cis bends only; of a set with a trans pair, each of the pair out of the plane of the "
       "other two, none against a straight plane",
       kvx_test::xenon_tetrafluoride,
       {4, 0, 4, 0, 8, 0, 0, 16},
       {{1, 1, 2, 0, 0}, {1, 1, 3, 0, 0}, {1, 1, 4, 0, 0}, {1, 1, 5, 0, 0}, {3, 2, 1, 3, 0}, {5, 2, 1, 3, 4},
        {5, 2, 1, 4, 5}, {3, 2, 1, 5, 0}, {5, 3, 1, 2, 5}, {3, 3, 1, 4, 0}, {5, 3, 1, 4, 5}, {5, 4, 1, 2, 3},
        {5, 4, 1, 2, 5}, {3, 4, 1, 5, 0}, {5, 5, 1, 2, 3}, {5, 5, 1, 3, 4}}},
      {"octahedral: the twelve cis bends, no trans bend; of the twelve sets with a trans pair, each of the "
       "pair out of the plane of the other two (no improper where the bond is perpendicular to the plane)",
       kvx_test::sulfur_hexafluoride,
       {6, 0, 12, 0, 24, 0, 0, 42},
       {}},
      {"ethane: nine proper torsions H-C1-C2-H about the central bond only",
       kvx_test::ethane(),
       {7, 0, 12, 9, 0, 0, 0, 28},
       {}},
      {"dimethylacetylene: one chain 1-2-4 and nine torsions H-C1...C4-H after the walk",
       kvx_test::dimethylacetylene(),
       {9, 4, 12, 0, 0, 9, 1, 34},
       {}},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.says);
    const file_class::states st = kvx_test::int_coord_state(c.molecule);
    expect_counts(st, c.counts);
    if (!c.rows.empty()) {
      EXPECT_EQ(rows_of(st), c.rows);
    }
  }
  // Every bend of the octahedral centre is a right angle (no trans pair),
  // and each of its impropers lies in its plane.
  const file_class::states octahedral = kvx_test::int_coord_state(kvx_test::sulfur_hexafluoride);
  for (int r = 7; r <= octahedral.nr; ++r)
    EXPECT_NEAR(octahedral.z(r), octahedral.iztype(r) == 3 ? 3.141592653589793 / 2.0 : 0.0, 1e-12);
}

TEST(GetIntCoord, NamesTheChainsAndTheTorsionsAboutThem) {
  const file_class::states chain = kvx_test::int_coord_state(kvx_test::acetylene);
  EXPECT_EQ((std::array<int, 3>{chain.linbon(1, 1), chain.linbon(2, 1), chain.linbon(3, 1)}),
            (std::array<int, 3>{1, 2, 4}));

  const file_class::states st = kvx_test::int_coord_state(kvx_test::dimethylacetylene());
  EXPECT_EQ((std::array<int, 3>{st.linbon(1, 1), st.linbon(2, 1), st.linbon(3, 1)}), (std::array<int, 3>{1, 2, 4}));
  std::vector<Row> torsions;
  for (const Row& r : rows_of(st))
    if (r[0] == 6) torsions.push_back(r);
  std::vector<Row> want;
  for (int i = 5; i <= 7; ++i)
    for (int l = 8; l <= 10; ++l) want.push_back({6, i, 1, 4, l});
  EXPECT_EQ(torsions, want);
  // They close the list.
  EXPECT_EQ(rows_of(st).back(), want.back());

  const file_class::states ethane = kvx_test::int_coord_state(kvx_test::ethane());
  std::vector<Row> proper, want_proper;
  for (const Row& r : rows_of(ethane))
    if (r[0] == 4) proper.push_back(r);
  for (int i = 3; i <= 5; ++i)
    for (int l = 6; l <= 8; ++l) want_proper.push_back({4, i, 1, 2, l});
  EXPECT_EQ(proper, want_proper);
}

TEST(GetIntCoord, AChainOfAnyNumberOfStraightUnitsJoinsTheGroupsAtItsTwoEndsByTorsions) {
  // CH3-(C#C)n-CH3: every carbon between the two methyl carbons is straight,
  // so the line is one chain from methyl carbon to methyl carbon, however
  // the walk meets its straight triples (the atom numbers decide that), and
  // its torsions are the nine H-C...C-H of the two methyl groups. So with a
  // nitrogen in the chain (a nitrile whose nitrogen carries a group).
  const struct {
    const char* says;
    int units;
    std::vector<int> order;  // chain atoms by new number, empty: along the line
    int nitrogen = 0;        // the chain atom made a nitrogen, 0 for none
  } cases[] = {
      {"2,4-hexadiyne numbered along the line", 2, {}},
      {"2,4-hexadiyne numbered from the middle out", 2, {3, 4, 2, 5, 1, 6, 7, 8, 9, 10, 11, 12}},
      {"2,4-hexadiyne numbered from its far end", 2, {6, 5, 4, 3, 2, 1, 10, 11, 12, 7, 8, 9}},
      {"2,4,6-octatriyne numbered along the line", 3, {}},
      {"2,4,6-octatriyne, the middle triple bond numbered first", 3, {4, 5, 1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
      {"twelve triple bonds: more straight units than the ten chains a state may hold", 12, {}},
      {"eleven triple bonds, every other carbon of the line numbered first: met in twelve pieces before they join",
       11,
       {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 25, 26, 27, 28, 29, 30}},
      {"a cyanopolyyne methylated at its nitrogen, CH3-C#C-C#N-CH3", 2, {}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    kvx_test::Molecule m = kvx_test::methyl_polyyne(c.units, c.order);
    if (c.nitrogen > 0) m[static_cast<std::size_t>(c.nitrogen - 1)].nat = 7;
    const int carbons = 2 * c.units + 2;
    // Where the chain numbering's atom a now stands.
    const auto number_of = [&](int a) {
      if (c.order.empty()) return a;
      for (std::size_t p = 0; p < c.order.size(); ++p)
        if (c.order[p] == a) return static_cast<int>(p) + 1;
      return 0;
    };
    const file_class::states st = kvx_test::int_coord_state(m);
    EXPECT_EQ(st.nlin, 1);
    const std::array<int, 2> ends = {std::min(st.linbon(1, 1), st.linbon(3, 1)),
                                     std::max(st.linbon(1, 1), st.linbon(3, 1))};
    EXPECT_EQ(ends, (std::array<int, 2>{std::min(number_of(1), number_of(carbons)),
                                        std::max(number_of(1), number_of(carbons))}));
    EXPECT_EQ(st.nl, 2 * 2 * c.units);  // two rows for each straight carbon
    EXPECT_EQ(st.nlt, 9);
    EXPECT_EQ(st.nit, 0);
    // Each torsion joins a hydrogen of one methyl group, through the chain's
    // ends, to one of the other's.
    for (const Row& r : rows_of(st)) {
      if (r[0] != 6) continue;
      EXPECT_EQ(m[static_cast<std::size_t>(r[1] - 1)].nat, 1);
      EXPECT_EQ(m[static_cast<std::size_t>(r[4] - 1)].nat, 1);
      EXPECT_EQ(r[2], st.linbon(1, 1));
      EXPECT_EQ(r[3], st.linbon(3, 1));
    }
  }
}

TEST(GetIntCoord, ValuesMatchTheGeometricDefinitions) {
  // Stretches in angstrom, angles in radians; torsions signed as IUPAC does,
  // impropers positive on the side of (k - j) x (l - j).
  const Molecule molecules[] = {kvx_test::water,   kvx_test::carbon_dioxide,     kvx_test::acetylene,
                                kvx_test::ammonia, kvx_test::methane,            kvx_test::xenon_tetrafluoride,
                                kvx_test::ethane(), kvx_test::dimethylacetylene(), kvx_test::disulfane};
  for (const Molecule& m : molecules) {
    const file_class::states st = kvx_test::int_coord_state(m);
    const kvx_test::Geometry g = kvx_test::angstrom_positions(st);
    for (int r = 1; r <= st.nr; ++r) {
      SCOPED_TRACE("row " + std::to_string(r) + " of a molecule of " + std::to_string(st.natom) + " atoms");
      const kvx_test::Coordinate c = kvx_test::coordinate_of(st, r);
      // acos, which the set uses, gives angles near 0 and pi only to about
      // the square root of the rounding error.
      const double tolerance = std::fabs(std::sin(st.z(r))) < 1e-3 ? 1e-7 : 1e-12;
      EXPECT_NEAR(st.z(r), c.value(g) + (c.type == 2 ? 3.141592653589793 : 0.0), tolerance);
      EXPECT_EQ(st.scales(r), c.type == 1 ? 1.0 : 57.29577951308232);
    }
  }
  // Disulfane's torsion is a right angle by construction.
  const file_class::states disulfane = kvx_test::int_coord_state(kvx_test::disulfane);
  ASSERT_EQ(disulfane.nt, 1);
  ASSERT_EQ(disulfane.iztype(5), 4);
  EXPECT_NEAR(std::fabs(disulfane.z(5)), 3.141592653589793 / 2.0, 1e-12);
}

TEST(GetIntCoord, EveryBRowIsTheDerivativeOfItsCoordinate) {
  // Central differences of the coordinate from its geometric definition,
  // step 1e-5 angstrom; rows sum to zero over the atoms (translations) and
  // vanish on the three infinitesimal rotations omega x x.
  const Molecule molecules[] = {kvx_test::water,   kvx_test::carbon_dioxide,     kvx_test::acetylene,
                                kvx_test::ammonia, kvx_test::methane,            kvx_test::xenon_tetrafluoride,
                                kvx_test::sulfur_hexafluoride, kvx_test::ethane(), kvx_test::dimethylacetylene(),
                                kvx_test::disulfane};
  const double h = 1e-5;
  for (const Molecule& m : molecules) {
    const file_class::states st = kvx_test::int_coord_state(m);
    const kvx_test::Geometry g0 = kvx_test::angstrom_positions(st);
    for (int r = 1; r <= st.nr; ++r) {
      SCOPED_TRACE("row " + std::to_string(r) + " (type " + std::to_string(st.iztype(r)) + ") of a molecule of " +
                   std::to_string(st.natom) + " atoms");
      const kvx_test::Coordinate c = kvx_test::coordinate_of(st, r);
      std::array<double, 3> translation{}, rotation{};
      for (int a = 1; a <= st.natom; ++a)
        for (int k = 1; k <= 3; ++k) {
          kvx_test::Geometry plus = g0, minus = g0;
          plus[a - 1][k - 1] += h;
          minus[a - 1][k - 1] -= h;
          const double fd = kvx_test::value_difference(c.type, c.value(plus), c.value(minus)) / (2.0 * h);
          const double b = st.br(3 * (a - 1) + k, r);
          EXPECT_NEAR(b, fd, 1e-6 * std::fmax(1.0, std::fabs(fd))) << "atom " << a << " component " << k;
          translation[k - 1] += b;
        }
      for (int axis = 0; axis < 3; ++axis) {
        kvx_test::P3 omega{};
        omega[axis] = 1.0;
        for (int a = 1; a <= st.natom; ++a) {
          const kvx_test::P3 v = kvx_test::crossp(omega, g0[a - 1]);
          for (int k = 1; k <= 3; ++k) rotation[axis] += st.br(3 * (a - 1) + k, r) * v[k - 1];
        }
      }
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(translation[k], 0.0, 1e-12);
        EXPECT_NEAR(rotation[k], 0.0, 1e-12);
      }
    }
  }
}

// The unit part of d perpendicular to the unit vector u.
kvx_test::P3 across(const kvx_test::P3& d, const kvx_test::P3& u) {
  const double along = kvx_test::dotp(d, u);
  const kvx_test::P3 p = {d[0] - along * u[0], d[1] - along * u[1], d[2] - along * u[2]};
  const double n = kvx_test::norm(p);
  return {p[0] / n, p[1] / n, p[2] / n};
}

kvx_test::P3 unit(const kvx_test::P3& a) {
  const double n = kvx_test::norm(a);
  return {a[0] / n, a[1] / n, a[2] / n};
}

// Whether atom m stands off the line of the bond j-i at g: the angle i-j-m
// more than 0.05 rad from 0 and from 180 degrees.
bool off_the_line(const kvx_test::Geometry& g, int i, int j, int m) {
  const double angle = kvx_test::angle_between(kvx_test::sub(g[i - 1], g[j - 1]), kvx_test::sub(g[m - 1], g[j - 1]));
  return angle > 0.05 && angle < 3.141592653589793 - 0.05;
}

// Where the first bending plane of a linear bend row (i, j, k, m) lies,
// beside the bond j-i: through the reference atom m as it stands, when it
// stands off the line of the bond (turns); otherwise along a direction fixed
// in the frame: (1, 1, 0)/sqrt(2) without a reference atom, else the
// direction towards m, across the bond, in the partner's geometry.
struct Planes {
  bool turns = false;
  kvx_test::P3 fixed{};
};

Planes planes_of(const kvx_test::Geometry& g, const kvx_test::Geometry& partner, const std::array<int, 4>& atoms) {
  const int i = atoms[0], j = atoms[1], m = atoms[3];
  if (m == 0) return {false, {std::sqrt(0.5), std::sqrt(0.5), 0.0}};
  if (off_the_line(g, i, j, m)) return {true, {}};
  return {false, across(kvx_test::sub(partner[m - 1], partner[j - 1]), unit(kvx_test::sub(partner[i - 1], partner[j - 1])))};
}

// The two components of the linear bend (i, j, k, m) at the geometry g: with
// u and v the unit vectors from j to i and to k, e the part perpendicular to
// u of the direction from j to m (planes that turn) or of the fixed
// direction, and f = u x e, the angles pi + atan2(v.e, -v.u) and
// pi + atan2(v.f, -v.u).
std::array<double, 2> linear_components(const kvx_test::Geometry& g, const std::array<int, 4>& atoms,
                                        const Planes& planes) {
  using namespace kvx_test;
  const P3 u = unit(sub(g[atoms[0] - 1], g[atoms[1] - 1]));
  const P3 v = unit(sub(g[atoms[2] - 1], g[atoms[1] - 1]));
  const P3 e = across(planes.turns ? sub(g[atoms[3] - 1], g[atoms[1] - 1]) : planes.fixed, u);
  const P3 f = crossp(u, e);
  const double pi = 3.141592653589793;
  return {pi + std::atan2(dotp(v, e), -dotp(v, u)), pi + std::atan2(dotp(v, f), -dotp(v, u))};
}

// Whether the triple i-j-k of atoms is straight within 0.05 rad but not
// exactly.
bool straight_within(const kvx_test::Geometry& g, const std::array<int, 4>& atoms) {
  const double angle = kvx_test::angle_between(kvx_test::sub(g[atoms[0] - 1], g[atoms[1] - 1]),
                                               kvx_test::sub(g[atoms[2] - 1], g[atoms[1] - 1]));
  const double short_of_straight = 3.141592653589793 - angle;
  return short_of_straight > 1e-9 && short_of_straight < 0.05;
}

// Which component (0 or 1) of its linear bend row r is: the second of the
// two rows of a triple is the second.
int component_of(const file_class::states& st, int r) {
  return r > 1 && st.iztype(r - 1) == 2 && kvx_test::row_atoms(st, r - 1) == kvx_test::row_atoms(st, r) ? 1 : 0;
}

// The molecule with atom a (from 1) moved to the position p (angstrom).
Molecule moved_atom(Molecule m, int a, double x, double y, double z) {
  m[static_cast<std::size_t>(a - 1)].x = x;
  m[static_cast<std::size_t>(a - 1)].y = y;
  m[static_cast<std::size_t>(a - 1)].z = z;
  return m;
}

// The state of molecule m with its set chosen from m and its partner's
// geometry.
file_class::states paired_state(const Molecule& m, const Molecule& partner) {
  const input_data::InputData keys = kvx_test::default_keys();
  file_class::states st = kvx_test::molecule_state(m, keys);
  const file_class::states other = kvx_test::molecule_state(partner, keys);
  file_class::get_int_coord(st, other, keys);
  return st;
}

const double deg = 3.141592653589793 / 180.0;

// H-C-N along z (C-H 1.07, C-N 1.15 angstrom), and bent at C by the angle a
// (degrees), H moved in the plane of z and (1, 1, 0).
const Molecule hcn = {{1, 0.0, 0.0, -1.07}, {6, 0.0, 0.0, 0.0}, {7, 0.0, 0.0, 1.15}};
Molecule bent_hcn(double angle) {
  const double s = 1.07 * std::sin(angle * deg) * std::sqrt(0.5);
  return moved_atom(hcn, 1, s, s, -1.07 * std::cos(angle * deg));
}

// Straight H-C-C-H bent trans by 10 degrees at each C.
Molecule trans_acetylene() {
  Molecule trans = kvx_test::acetylene;
  trans[0] = {1, -0.60 - 1.06 * std::cos(10 * deg), 1.06 * std::sin(10 * deg), 0.0};
  trans[3] = {1, 0.60 + 1.06 * std::cos(10 * deg), -1.06 * std::sin(10 * deg), 0.0};
  return trans;
}

// 2-butyne's chain (dimethylacetylene) with its C-C-C at C2 bent by 8
// degrees: C1 and its hydrogens turned about C2 in the y-z plane.
Molecule bent_butyne() {
  Molecule bent = kvx_test::dimethylacetylene();
  for (int a : {1, 5, 6, 7}) {
    kvx_test::Atom& at = bent[static_cast<std::size_t>(a - 1)];
    const double z = at.z + 0.60, y = at.y;
    at.y = y * std::cos(8 * deg) - z * std::sin(8 * deg);
    at.z = y * std::sin(8 * deg) + z * std::cos(8 * deg) - 0.60;
  }
  return bent;
}

// Propynal H1-C2-C3-C4(-O5)-H6 and its cation at their minima, as NWChem
// 7.0.2 printed them (B3LYP/6-31G*, the project's propynal_cation pair):
// H-C-C 178.8 and 177.4 degrees, C-C-C 178.1 and 176.4 degrees, on opposite
// sides.
const Molecule propynal = {{1, 0.41660308, 2.88559454, 0.0},   {6, 0.17500640, 1.84567439, 0.0},
                           {6, -0.07505605, 0.66188351, 0.0},  {6, -0.42204304, -0.74439564, 0.0},
                           {8, 0.39452584, -1.64391863, 0.0},  {1, -1.51057553, -0.94975765, 0.0}};
const Molecule propynal_cation = {{1, 0.50577268, 2.85651171, 0.0},  {6, 0.21857867, 1.81837418, 0.0},
                                  {6, -0.16018626, 0.65872653, 0.0}, {6, -0.51033726, -0.69758688, 0.0},
                                  {8, 0.45946012, -1.47586263, 0.0}, {1, -1.53482726, -1.10508241, 0.0}};

// The rows (type 2) of a set: (i, j, k, m) per linear bend, once per triple.
std::vector<std::array<int, 4>> linear_bends(const file_class::states& st) {
  std::vector<std::array<int, 4>> bends;
  for (int r = 1; r <= st.nr; ++r)
    if (st.iztype(r) == 2 && component_of(st, r) == 0) bends.push_back(kvx_test::row_atoms(st, r));
  return bends;
}

TEST(GetIntCoord, APairStraightInOneStateAndBentInTheOtherHasOneSetOfCoordinates) {
  // Built alone, a bent state (sine above that of 0.05 rad) has a valence
  // bend instead of the two rows, and the states' sets differ in count;
  // built as a pair, both have the two rows, bending in planes through the
  // bond from the centre to the heavier end (the farther one of two alike),
  // which the row names first, with the same reference atom:
  // the nearest atom off the line of the bond j-i in both states (fewest
  // bonds from j, then the heavier), else in one of them, the triple's own
  // third atom last; where the unit bends in one state only, among the
  // atoms in the plane it bends in. The B rows are the derivatives of the
  // components at either geometry.
  const struct {
    const char* says;
    Molecule straight, bent;
    int alone;  // rows of the bent state built alone
    std::vector<std::array<int, 4>> bends;
  } cases[] = {
      {"HCN straight and bent by 10 degrees: its own plane", hcn, bent_hcn(10.0), 3, {{3, 2, 1, 1}}},
      {"a nitrile at 178 degrees and at 177 degrees", bent_hcn(2.0), bent_hcn(3.0), 3, {{3, 2, 1, 1}}},
      {"acetylene straight and trans-bent: the other H", kvx_test::acetylene, trans_acetylene(), 6,
       {{3, 2, 1, 4}, {2, 3, 4, 1}}},
      // C-C-C at C3 stays straight in both: any planes serve, (1, 1, 0)'s.
      // The chain bends at C2 in the y-z plane, where no methyl H stands.
      // C4 lies on the chain's line beyond C3, where its plane is the bend's
      // own: the planes pass through C1's hydrogen nearest the plane the
      // chain bends in, H7 at 255 degrees about the chain (15 degrees off).
      {"2-butyne straight and bent at one C-C-C: the hydrogen nearest the plane of the bent chain",
       kvx_test::dimethylacetylene(), bent_butyne(), 0, {{1, 2, 3, 7}, {2, 3, 4, 0}}},
      {"propynal and its cation: the O", propynal, propynal_cation, 0, {{3, 2, 1, 5}, {4, 3, 2, 5}}},
  };
  const double h = 1e-5;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const file_class::states a = paired_state(c.straight, c.bent);
    const file_class::states b = paired_state(c.bent, c.straight);
    EXPECT_EQ(rows_of(a), rows_of(b));
    EXPECT_EQ(linear_bends(a), c.bends);
    EXPECT_EQ(a.nl, 2 * static_cast<int>(c.bends.size()));
    EXPECT_EQ(a.nlin, b.nlin);
    if (c.alone > 0) {
      EXPECT_EQ(kvx_test::int_coord_state(c.bent).nr, c.alone) << "the bent state alone";
    }
    for (const auto& [st, other] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
      const kvx_test::Geometry g0 = kvx_test::angstrom_positions(*st);
      const kvx_test::Geometry partner = kvx_test::angstrom_positions(*other);
      for (int r = 1; r <= st->nr; ++r) {
        if (st->iztype(r) != 2) continue;
        const auto atoms = kvx_test::row_atoms(*st, r);
        const std::size_t component = static_cast<std::size_t>(component_of(*st, r));
        const Planes planes = planes_of(g0, partner, atoms);
        EXPECT_NEAR(st->z(r), linear_components(g0, atoms, planes)[component], 1e-12) << "row " << r;
        for (int at = 1; at <= st->natom; ++at)
          for (int k = 1; k <= 3; ++k) {
            kvx_test::Geometry plus = g0, minus = g0;
            plus[at - 1][k - 1] += h;
            minus[at - 1][k - 1] -= h;
            const double fd =
                (linear_components(plus, atoms, planes)[component] - linear_components(minus, atoms, planes)[component]) /
                (2.0 * h);
            // Only a triple bent along (1, 1, 0) and straight in its own
            // geometry (within 0.05 rad) keeps the B row of the straight
            // chain, exact at 180 degrees and off by about the sine of its
            // angle short of 180 degrees.
            const bool chain_row = atoms[3] == 0 && straight_within(g0, atoms);
            const double tolerance = (chain_row ? 0.04 : 1e-6) * std::fmax(1.0, std::fabs(fd));
            EXPECT_NEAR(st->br(3 * (at - 1) + k, r), fd, tolerance) << "row " << r << ", atom " << at << ", " << k;
          }
      }
    }
  }
  // The bend of the bent HCN lies wholly in the first component, in both
  // states: the straight one takes the bent one's plane.
  const file_class::states bent = paired_state(bent_hcn(10.0), hcn);
  EXPECT_NEAR(bent.z(3), 3.141592653589793 + 10.0 * deg, 1e-12);
  EXPECT_NEAR(bent.z(4), 3.141592653589793, 1e-12);
  const file_class::states straight = paired_state(hcn, bent_hcn(10.0));
  const double s = std::sqrt(0.5);
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(straight.br(k, 3), (k < 3 ? s : 0.0) / 1.07, 1e-12) << k;
}

// CH3-C#N-CH3 straight (the N-methylacetonitrilium ion's chain) and bent at
// N by 127 degrees in the x-z plane, where no hydrogen stands (the methyl
// groups at 15, 135, 255 and 75, 195, 315 degrees about the chain), the
// far methyl group carried along: chain atoms 1 to 4, hydrogens 5 to 10.
Molecule straight_dimethyl_nitrilium() {
  Molecule m = {{6, 0, 0, -2.60}, {6, 0, 0, -1.15}, {7, 0, 0, 0}, {6, 0, 0, 1.45}};
  const double r = 1.03, deg = 3.141592653589793 / 180.0;
  for (int a = 0; a < 3; ++a) m.push_back({1, r * std::cos((120.0 * a + 15.0) * deg), r * std::sin((120.0 * a + 15.0) * deg), -2.97});
  for (int a = 0; a < 3; ++a) m.push_back({1, r * std::cos((120.0 * a + 75.0) * deg), r * std::sin((120.0 * a + 75.0) * deg), 1.82});
  return m;
}
Molecule bent_dimethyl_nitrilium() {
  Molecule m = straight_dimethyl_nitrilium();
  // The N-CH3 group turned about the y axis through N by 53 degrees.
  const double c = std::cos(53.0 * deg), s = std::sin(53.0 * deg);
  for (int a : {4, 8, 9, 10}) {
    kvx_test::Atom& at = m[static_cast<std::size_t>(a - 1)];
    const double x = at.x, z = at.z;
    at.x = c * x + s * z;
    at.z = -s * x + c * z;
  }
  return m;
}

TEST(GetIntCoord, AMethylGroupsNumberingLeavesTheLinearBendsPlanesOnOneHydrogen) {
  // The chain C1-C2-N3 is straight in both states, C2-N3-C4 in the first
  // only: the unit bends at N in the second. C1 lies on the chain's line
  // beyond C2, where its plane is the bend's own: the bend at N takes its
  // planes in both states from the hydrogen of C4 nearest the plane it
  // bends in (H9, at 195 degrees about the chain before the turn, 15
  // degrees off), whichever hydrogen of each methyl group is numbered first
  // (the three turns of each group's numbers, nine in all). The same atoms
  // give every row, and every row the same value.
  const Molecule straight = straight_dimethyl_nitrilium(), bent = bent_dimethyl_nitrilium();
  // A row by the atoms it joins (as in the first numbering) and its place
  // among the rows of those atoms, with its value in each state.
  using Key = std::pair<std::array<int, 5>, int>;
  std::map<Key, std::array<double, 2>> first;
  for (int turn1 = 0; turn1 < 3; ++turn1)
    for (int turn2 = 0; turn2 < 3; ++turn2) {
      SCOPED_TRACE("hydrogens turned by " + std::to_string(turn1) + " and " + std::to_string(turn2));
      // number_of[a - 1]: the number the atom a of the first numbering gets.
      std::array<int, 10> number_of = {1, 2, 3, 4, 0, 0, 0, 0, 0, 0};
      for (int h = 0; h < 3; ++h) {
        number_of[static_cast<std::size_t>(4 + h)] = 5 + (h + turn1) % 3;
        number_of[static_cast<std::size_t>(7 + h)] = 8 + (h + turn2) % 3;
      }
      Molecule one(10), two(10);
      for (int a = 1; a <= 10; ++a) {
        one[static_cast<std::size_t>(number_of[static_cast<std::size_t>(a - 1)] - 1)] = straight[static_cast<std::size_t>(a - 1)];
        two[static_cast<std::size_t>(number_of[static_cast<std::size_t>(a - 1)] - 1)] = bent[static_cast<std::size_t>(a - 1)];
      }
      const file_class::states sets[2] = {paired_state(one, two), paired_state(two, one)};
      ASSERT_EQ(rows_of(sets[0]), rows_of(sets[1]));
      std::map<Key, std::array<double, 2>> found;
      for (int r = 1; r <= sets[0].nr; ++r) {
        std::array<int, 5> atoms{sets[0].iztype(r), 0, 0, 0, 0};
        const auto numbers = kvx_test::row_atoms(sets[0], r);
        for (int p = 0; p < 4; ++p)
          for (int a = 1; a <= 10 && numbers[static_cast<std::size_t>(p)] != 0; ++a)
            if (number_of[static_cast<std::size_t>(a - 1)] == numbers[static_cast<std::size_t>(p)]) atoms[static_cast<std::size_t>(p + 1)] = a;
        // A bend read from either end, a torsion from either end, is the
        // same coordinate.
        if (atoms[0] == 3 && atoms[1] > atoms[3]) std::swap(atoms[1], atoms[3]);
        if ((atoms[0] == 4 || atoms[0] == 6) && atoms[1] > atoms[4]) {
          std::swap(atoms[1], atoms[4]);
          std::swap(atoms[2], atoms[3]);
        }
        int place = 0;
        while (found.count({atoms, place}) != 0) ++place;
        found[{atoms, place}] = {sets[0].z(r), sets[1].z(r)};
        if (atoms[0] == 2 && atoms[4] != 0) {
          EXPECT_EQ(atoms[4], 9) << "the bend at N through C4's hydrogen nearest its plane, row " << r;
        }
      }
      if (first.empty()) {
        first = found;
        continue;
      }
      ASSERT_EQ(found.size(), first.size());
      for (const auto& [key, values] : first) {
        ASSERT_EQ(found.count(key), 1u) << key.first[0] << ": " << key.first[1] << "-" << key.first[2] << "-"
                                        << key.first[3] << "-" << key.first[4];
        for (int s = 0; s < 2; ++s) EXPECT_NEAR(found[key][static_cast<std::size_t>(s)], values[static_cast<std::size_t>(s)], 1e-12);
      }
    }
}

TEST(GetIntCoord, AChainWithABareEndGivesTheGroupAtItsOtherEndItsOutOfPlaneAngle) {
  // H-C#C-CHO: the chain H1...C4 has no atom off its axis at H1, so no
  // torsion about it can hold the CHO group's bending out of its plane; the
  // out-of-plane angle at C4 does. The chain's own atoms are no torsion
  // atoms even where the chain is straight only within 0.05 rad (propynal
  // and its cation at their minima), where a dihedral over C2, just off the
  // axis H1-C4, would flip by pi between the states.
  Molecule straight = propynal;
  for (int a = 1; a <= 4; ++a) {
    // The chain laid on the line through C4 along C4 -> H1.
    kvx_test::Atom& at = straight[static_cast<std::size_t>(a - 1)];
    const double along[] = {3.79, 2.73, 1.52, 0.0};
    const kvx_test::P3 axis = unit({propynal[0].x - propynal[3].x, propynal[0].y - propynal[3].y, 0.0});
    at.x = propynal[3].x + along[a - 1] * axis[0];
    at.y = propynal[3].y + along[a - 1] * axis[1];
  }
  const struct {
    const char* says;
    file_class::states st;
  } cases[] = {
      {"straight H-C#C-CHO alone", kvx_test::int_coord_state(straight)},
      {"propynal paired with its cation", paired_state(propynal, propynal_cation)},
      {"the cation paired with propynal", paired_state(propynal_cation, propynal)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    EXPECT_EQ(c.st.nlin, 1);
    EXPECT_EQ(c.st.nlt, 0) << "no torsion about the chain";
    EXPECT_EQ(c.st.nit, 1);
    EXPECT_EQ(rows_of(c.st).back(), (Row{5, 3, 4, 5, 6}));
    EXPECT_EQ(c.st.nr, 13);  // five stretches, two linear bends of two rows, three bends, the angle
  }
  // A chain whose ends both carry atoms off its axis has its torsions, and
  // no out-of-plane angle: 2-butyne (two methyl ends).
  const file_class::states butyne = kvx_test::int_coord_state(kvx_test::dimethylacetylene());
  EXPECT_EQ(butyne.nlt, 9);
  EXPECT_EQ(butyne.nit, 0);
}

// Acetonitrile N1-C2-C3(H4, H5, H6), straight along z as NWChem 7.0.2 gives
// its singlet (B3LYP/6-31G*, the project's mecn_t1 pair), and bent at C2 by
// 57.3 degrees (N-C-C 122.7 degrees, as in the triplet) in the plane of z
// and H4, the C-N bond stretched to 1.25 angstrom.
const Molecule acetonitrile = {{7, 0.0, 0.0, 1.44487394},         {6, 0.0, 0.0, 0.28461508},
                               {6, 0.0, 0.0, -1.17678995},        {1, 0.72578130, 0.72578130, -1.55696030},
                               {1, -0.99143569, 0.26565439, -1.55696030}, {1, 0.26565439, -0.99143569, -1.55696030}};
Molecule bent_acetonitrile() {
  Molecule m = acetonitrile;
  const double a = 57.3 * deg, r = 1.25;
  m[0] = {7, r * std::sin(a) * std::sqrt(0.5), r * std::sin(a) * std::sqrt(0.5), 0.28461508 + r * std::cos(a)};
  return m;
}

// The molecule with atom a (from 1) numbered number_of[a - 1].
Molecule renumbered(const Molecule& m, const std::vector<int>& number_of) {
  Molecule out(m.size());
  for (std::size_t a = 0; a < m.size(); ++a) out[static_cast<std::size_t>(number_of[a] - 1)] = m[a];
  return out;
}

TEST(GetIntCoord, ANearlyStraightUnitGivesOneSetInEveryNumbering) {
  // Propynal against its cation: the unit C-C#C is 1.9 and 3.6 degrees
  // short of straight, to opposite sides. No proper torsion runs through it
  // (O=C-C#C and H-C-C#C would go from 180 to 0 degrees); the group at the
  // chain's end has its out-of-plane angle, the chain's bond against the
  // plane of its other two. Acetonitrile straight against bent at C2 in
  // the plane of a hydrogen: the linear bend's planes pass through its
  // bond to the N, the heavier end, whichever end carries the lower number.
  // In every numbering the same atoms give every row, with the same value
  // and B row (an improper torsion whose plane atoms swap their order
  // changes its sign).
  struct Case {
    const char* says;
    Molecule one, two;
    std::vector<std::vector<int>> numberings;  // number_of per atom of the first numbering
    int nt, nit;
    std::vector<std::array<int, 4>> bends;  // in the first numbering
  };
  const Case cases[] = {
      {"propynal and its cation",
       propynal,
       propynal_cation,
       {{1, 2, 3, 4, 5, 6}, {6, 5, 4, 1, 2, 3}, {1, 4, 3, 2, 5, 6}, {6, 5, 4, 3, 2, 1}, {3, 1, 6, 2, 4, 5}},
       0,
       1,
       {{3, 2, 1, 5}, {4, 3, 2, 5}}},
      {"acetonitrile straight and bent",
       acetonitrile,
       bent_acetonitrile(),
       {{1, 2, 3, 4, 5, 6}, {3, 2, 1, 4, 5, 6}, {6, 5, 4, 3, 2, 1}, {4, 6, 5, 1, 2, 3}},
       0,
       0,
       {{1, 2, 3, 4}}},
  };
  using Key = std::pair<std::array<int, 5>, int>;
  struct Found {
    std::array<double, 2> z;
    std::array<std::vector<double>, 2> b;  // by atom of the first numbering
  };
  for (const Case& c : cases) {
    std::map<Key, Found> first;
    for (const std::vector<int>& number_of : c.numberings) {
      SCOPED_TRACE(std::string(c.says) + ", numbering " + std::to_string(number_of[0]) + std::to_string(number_of[1]) +
                   std::to_string(number_of[2]) + "...");
      const std::size_t n = c.one.size();
      const Molecule one = renumbered(c.one, number_of), two = renumbered(c.two, number_of);
      const file_class::states sets[2] = {paired_state(one, two), paired_state(two, one)};
      ASSERT_EQ(rows_of(sets[0]), rows_of(sets[1]));
      EXPECT_EQ(sets[0].nt, c.nt) << "no torsion through the straight unit";
      EXPECT_EQ(sets[0].nit, c.nit);
      EXPECT_EQ(sets[0].nlin, 1);
      std::vector<int> atom_of(n + 1);
      for (std::size_t a = 0; a < n; ++a) atom_of[static_cast<std::size_t>(number_of[a])] = static_cast<int>(a + 1);
      std::map<Key, Found> found;
      std::vector<std::array<int, 4>> bends;
      for (int r = 1; r <= sets[0].nr; ++r) {
        const auto numbers = kvx_test::row_atoms(sets[0], r);
        std::array<int, 5> atoms{sets[0].iztype(r), 0, 0, 0, 0};
        for (std::size_t p = 0; p < 4; ++p) atoms[p + 1] = atom_of[static_cast<std::size_t>(numbers[p])];
        double sign = 1.0;
        // A bend or a torsion read from either end is the same coordinate;
        // an improper's plane atoms in the other order, its negative. A
        // linear bend must name the same atoms in the same order.
        if (atoms[0] == 1 && atoms[1] > atoms[2]) std::swap(atoms[1], atoms[2]);
        if (atoms[0] == 3 && atoms[1] > atoms[3]) std::swap(atoms[1], atoms[3]);
        if ((atoms[0] == 4 || atoms[0] == 6) && atoms[2] > atoms[3]) {
          std::swap(atoms[1], atoms[4]);
          std::swap(atoms[2], atoms[3]);
        }
        if (atoms[0] == 5 && atoms[3] > atoms[4]) {
          std::swap(atoms[3], atoms[4]);
          sign = -1.0;
        }
        if (atoms[0] == 2 && component_of(sets[0], r) == 0) bends.push_back({atoms[1], atoms[2], atoms[3], atoms[4]});
        int place = 0;
        while (found.count({atoms, place}) != 0) ++place;
        Found f;
        for (int s = 0; s < 2; ++s) {
          f.z[static_cast<std::size_t>(s)] = sign * sets[s].z(r);
          std::vector<double>& b = f.b[static_cast<std::size_t>(s)];
          b.assign(3 * n, 0.0);
          for (std::size_t a = 0; a < n; ++a)
            for (int k = 0; k < 3; ++k)
              b[3 * a + static_cast<std::size_t>(k)] = sign * sets[s].br(3 * (number_of[a] - 1) + k + 1, r);
        }
        found[{atoms, place}] = f;
      }
      std::sort(bends.begin(), bends.end());
      EXPECT_EQ(bends, c.bends);
      if (first.empty()) {
        first = found;
        continue;
      }
      ASSERT_EQ(found.size(), first.size());
      for (const auto& [key, want] : first) {
        ASSERT_EQ(found.count(key), 1u) << key.first[0] << ": " << key.first[1] << "-" << key.first[2] << "-"
                                        << key.first[3] << "-" << key.first[4];
        const Found& got = found[key];
        for (std::size_t s = 0; s < 2; ++s) {
          EXPECT_NEAR(got.z[s], want.z[s], 1e-12) << key.first[0] << " " << key.first[1] << key.first[2] << key.first[3];
          for (std::size_t k = 0; k < 3 * n; ++k) EXPECT_NEAR(got.b[s][k], want.b[s][k], 1e-10) << k;
        }
      }
    }
  }
}

// Formyl fluoride C1, O2, F3, H4 at its S0 (planar) and T1 (pyramidal at C)
// minima, as NWChem 7.0.2 printed them (tests/data/qc/hfco_nwchem).
const Molecule hfco_s0 = {{6, -0.38526420, 0.16870525, 0.0},
                          {8, 0.30264875, 1.15358214, 0.0},
                          {9, 0.13604914, -1.10371522, 0.0},
                          {1, -1.47477393, 0.10955847, 0.0}};
const Molecule hfco_t1 = {{6, -0.48771269, 0.05061056, -0.14228333},
                          {8, 0.26637276, 1.20127423, 0.04091156},
                          {9, 0.22295466, -1.12383472, 0.01864059},
                          {1, -1.41049346, 0.10545576, 0.45210706}};

TEST(GetIntCoord, TheMoleculeChoosesTheBondOutOfThePlaneAndTheAnglesSignInEveryNumbering) {
  // Of three unlike ligands the lightest stands out of the plane of the
  // other two, the heavier of those first: HFCO's H against the plane of
  // C, F and O, in all 24 numberings one row with one value in each state.
  // The sign of the angle is the molecule's: H on the side of
  // (F - C) x (O - C) in T1 (by hand, +45.92 degrees from the printed
  // positions).
  std::vector<int> number_of = {1, 2, 3, 4};
  int numberings = 0;
  do {
    SCOPED_TRACE("numbering " + std::to_string(number_of[0]) + std::to_string(number_of[1]) +
                 std::to_string(number_of[2]) + std::to_string(number_of[3]));
    const Molecule one = renumbered(hfco_s0, number_of), two = renumbered(hfco_t1, number_of);
    const file_class::states sets[2] = {paired_state(one, two), paired_state(two, one)};
    ASSERT_EQ(rows_of(sets[0]), rows_of(sets[1]));
    ASSERT_EQ(sets[0].nit, 1);
    for (int r = 1; r <= sets[0].nr; ++r) {
      if (sets[0].iztype(r) != 5) continue;
      const auto atoms = kvx_test::row_atoms(sets[0], r);
      EXPECT_EQ(atoms[0], number_of[3]) << "H out of the plane";
      EXPECT_EQ(atoms[1], number_of[0]);
      EXPECT_EQ(atoms[2], number_of[2]) << "F, the heavier, first of the plane";
      EXPECT_EQ(atoms[3], number_of[1]);
      EXPECT_NEAR(sets[0].z(r), 0.0, 1e-12);
      EXPECT_NEAR(sets[1].z(r) * 180.0 / 3.141592653589793, 45.92, 0.01);
    }
    ++numberings;
  } while (std::next_permutation(number_of.begin(), number_of.end()));
  EXPECT_EQ(numberings, 24);
}

// The B row of a coordinate at atom a (from 1).
kvx_test::P3 b_at(const file_class::states& st, int r, int a) {
  return {st.br(3 * a - 2, r), st.br(3 * a - 1, r), st.br(3 * a, r)};
}

kvx_test::P3 times(const kvx_test::Turn& t, const kvx_test::P3& v) {
  return {t[0][0] * v[0] + t[0][1] * v[1] + t[0][2] * v[2], t[1][0] * v[0] + t[1][1] * v[1] + t[1][2] * v[2],
          t[2][0] * v[0] + t[2][1] * v[1] + t[2][2] * v[2]};
}

// The molecule turned by t and moved by shift (angstrom).
Molecule turned_and_shifted(const Molecule& m, const kvx_test::Turn& t, const kvx_test::P3& shift) {
  Molecule out = kvx_test::turned(m, t);
  for (kvx_test::Atom& a : out) {
    a.x += shift[0];
    a.y += shift[1];
    a.z += shift[2];
  }
  return out;
}

// The length of what is left of the row v (3N) once its parts along the rows
// p and q are taken away.
double outside_of(const std::vector<double>& v, std::vector<double> p, std::vector<double> q) {
  const auto dot = [](const std::vector<double>& x, const std::vector<double>& y) {
    double s = 0.0;
    for (std::size_t n = 0; n < x.size(); ++n) s += x[n] * y[n];
    return s;
  };
  const auto take = [&](std::vector<double>& x, const std::vector<double>& unit_y) {
    const double c = dot(x, unit_y);
    for (std::size_t n = 0; n < x.size(); ++n) x[n] -= c * unit_y[n];
  };
  const auto normalise = [&](std::vector<double>& x) {
    const double n = std::sqrt(dot(x, x));
    for (double& e : x) e /= n;
  };
  normalise(p);
  take(q, p);
  normalise(q);
  std::vector<double> rest = v;
  take(rest, p);
  take(rest, q);
  return std::sqrt(dot(rest, rest));
}

TEST(GetIntCoord, EveryCoordinateOfEitherStateIsUnchangedByARigidTurnAndShift) {
  // Each pair is built as a run builds it (each state's set chosen with the
  // other's geometry), then again with one state turned (angles no multiples
  // of 90 degrees) and moved. The sets keep their rows, every value stays,
  // and every B row turns with the state it belongs to (and stays where the
  // other state turned): the coordinates are functions of the molecule
  // alone. A linear bend straight to rounding in its state whose planes are
  // fixed in the frame ((1, 1, 0), or the other state's bent plane) is the
  // same pair of coordinates in any two perpendicular planes: its two rows
  // need not turn, but they vanish on rigid motions and span the turned
  // pair.
  const struct {
    const char* says;
    Molecule one, two;
  } cases[] = {
      {"propynal and its cation, nearly straight in both and bent the other way", propynal, propynal_cation},
      {"HCN straight and bent by 10 degrees", hcn, bent_hcn(10.0)},
      {"acetylene straight and trans-bent", kvx_test::acetylene, trans_acetylene()},
      {"2-butyne straight and bent at one C-C-C", kvx_test::dimethylacetylene(), bent_butyne()},
      {"ethane with itself: stretches, bends and torsions", kvx_test::ethane(), kvx_test::ethane()},
  };
  const kvx_test::Turn turn = kvx_test::turning();
  const kvx_test::P3 shift = {3.1, -1.7, 0.4};
  for (const auto& c : cases) {
    for (int which = 1; which <= 2; ++which) {
      SCOPED_TRACE(std::string(c.says) + ", state " + std::to_string(which) + " turned");
      const Molecule one = which == 1 ? turned_and_shifted(c.one, turn, shift) : c.one;
      const Molecule two = which == 2 ? turned_and_shifted(c.two, turn, shift) : c.two;
      const file_class::states before[2] = {paired_state(c.one, c.two), paired_state(c.two, c.one)};
      const file_class::states after[2] = {paired_state(one, two), paired_state(two, one)};
      for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE("state " + std::to_string(s + 1));
        const file_class::states& st = before[s];
        const file_class::states& moved = after[s];
        ASSERT_EQ(rows_of(moved), rows_of(st));
        const bool turned = s + 1 == which;
        const kvx_test::Geometry g = kvx_test::angstrom_positions(st);
        const kvx_test::Geometry gm = kvx_test::angstrom_positions(moved);
        const kvx_test::Geometry partner = kvx_test::angstrom_positions(before[1 - s]);
        for (int r = 1; r <= st.nr; ++r) {
          SCOPED_TRACE("row " + std::to_string(r) + " (type " + std::to_string(st.iztype(r)) + ")");
          // Angles near 0 or pi come from acos to about the square root of
          // the rounding error; torsions of pi may come out as -pi.
          const double tolerance = std::fabs(std::sin(st.z(r))) < 1e-3 ? 1e-7 : 1e-10;
          EXPECT_NEAR(kvx_test::value_difference(st.iztype(r), moved.z(r), st.z(r)), 0.0, tolerance);
          const auto atoms = kvx_test::row_atoms(st, r);
          const bool fixed_planes = st.iztype(r) == 2 && !planes_of(g, partner, atoms).turns;
          if (!fixed_planes) {
            for (int a = 1; a <= st.natom; ++a) {
              const kvx_test::P3 want = turned ? times(turn, b_at(st, r, a)) : b_at(st, r, a);
              const kvx_test::P3 got = b_at(moved, r, a);
              for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-10 * std::fmax(1.0, std::fabs(want[k]))) << a;
            }
            continue;
          }
          // Straight to rounding: the rows of the straight chain.
          ASSERT_LT(std::sin(kvx_test::angle_between(kvx_test::sub(g[atoms[0] - 1], g[atoms[1] - 1]),
                                                     kvx_test::sub(g[atoms[2] - 1], g[atoms[1] - 1]))),
                    1e-7);
          kvx_test::P3 translation{}, rotation{};
          std::vector<double> want(static_cast<std::size_t>(st.n3)), p(want.size()), q(want.size());
          const int first = r - component_of(st, r);
          for (int a = 1; a <= st.natom; ++a) {
            const kvx_test::P3 b = b_at(moved, r, a);
            const kvx_test::P3 w = turned ? times(turn, b_at(st, r, a)) : b_at(st, r, a);
            for (int k = 0; k < 3; ++k) {
              translation[k] += b[k];
              const std::size_t n = static_cast<std::size_t>(3 * (a - 1) + k);
              want[n] = w[k];
              p[n] = moved.br(3 * (a - 1) + k + 1, first);
              q[n] = moved.br(3 * (a - 1) + k + 1, first + 1);
            }
            for (int axis = 0; axis < 3; ++axis) {
              kvx_test::P3 omega{};
              omega[axis] = 1.0;
              const kvx_test::P3 v = kvx_test::crossp(omega, gm[a - 1]);
              rotation[axis] += kvx_test::dotp(b, v);
            }
          }
          for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(translation[k], 0.0, 1e-12);
            EXPECT_NEAR(rotation[k], 0.0, 1e-10);
          }
          EXPECT_LT(outside_of(want, p, q), 1e-10);
        }
      }
    }
  }
}

// Keys with added entries in text form (code and four atoms) and deleted
// entries as numbers, switched on and typed by the input check as in a run.
struct Entry {
  const char* code;
  std::array<int, 4> atoms;
};

input_data::InputData keys_with(const std::vector<Entry>& added, const std::vector<std::array<int, 4>>& deleted,
                                int natom) {
  input_data::InputData keys = kvx_test::default_keys();
  for (std::size_t e = 0; e < added.size(); ++e) {
    const int col = static_cast<int>(e) + 1;
    keys.def_add_int_coord_c(1, col) = rt::fit(added[e].code, input_data::int_coord_text_len);
    for (int p = 1; p <= 4; ++p) keys.def_add_int_coord(p, col) = added[e].atoms[p - 1];
  }
  for (std::size_t e = 0; e < deleted.size(); ++e)
    for (int p = 1; p <= 4; ++p) keys.def_del_int_coord(p, static_cast<int>(e) + 1) = deleted[e][p - 1];
  keys.n_add_int_coord = static_cast<int>(added.size());
  keys.n_del_int_coord = static_cast<int>(deleted.size());
  keys.if_add_int_coord = !added.empty();
  keys.if_del_int_coord = !deleted.empty();
  kvx::check(keys, natom);
  return keys;
}

bool has_row(const file_class::states& st, const Row& row) {
  for (const Row& r : rows_of(st))
    if (r == row) return true;
  return false;
}

int count_type(const file_class::states& st, int type) {
  int n = 0;
  for (int r = 1; r <= st.nr; ++r) n += st.iztype(r) == type;
  return n;
}

TEST(GetIntCoord, TakesTheUsersAdditionsAndDeletions) {
  // Water reordered as H1-O2-H3, so that the bend is 1-2-3.
  const Molecule hoh = {kvx_test::water[1], kvx_test::water[0], kvx_test::water[2]};
  {
    SCOPED_TRACE("a deleted bend takes no row, whichever end the entry names first");
    const file_class::states st = kvx_test::int_coord_state(kvx_test::water, keys_with({}, {{2, 1, 3, 0}}, 3));
    EXPECT_EQ(st.nr, 2);
    const file_class::states reversed = kvx_test::int_coord_state(kvx_test::water, keys_with({}, {{3, 1, 2, 0}}, 3));
    EXPECT_EQ(reversed.nr, 2);
  }
  {
    SCOPED_TRACE("code a written from either end gives the one bend of the walk");
    for (const std::array<int, 4> atoms : {std::array<int, 4>{3, 1, 2, 0}, std::array<int, 4>{2, 1, 3, 0}}) {
      const file_class::states st = kvx_test::int_coord_state(kvx_test::water, keys_with({{"a", atoms}}, {}, 3));
      EXPECT_EQ(rows_of(st), (std::vector<Row>{{1, 1, 2, 0, 0}, {1, 1, 3, 0, 0}, {3, 2, 1, 3, 0}})) << atoms[0];
    }
  }
  {
    SCOPED_TRACE("code l makes a bent triple linear, with its chain; L and ' l' do nothing");
    // Its planes pass through its own third atom, the only atom off the
    // line of the bond 2-1.
    const file_class::states st = kvx_test::int_coord_state(hoh, keys_with({{"l", {1, 2, 3, 0}}}, {}, 3));
    EXPECT_EQ(rows_of(st), (std::vector<Row>{{1, 1, 2, 0, 0}, {1, 2, 3, 0, 0}, {2, 1, 2, 3, 3}, {2, 1, 2, 3, 3}}));
    EXPECT_EQ(st.nlin, 1);
    EXPECT_EQ(st.nl, 2);
    // The bend of about 104.5 degrees seen in two perpendicular planes
    // through the bond 2-1: the tangents of the two projected bends (each
    // value minus pi) add up in squares to the tangent of the bend itself.
    const kvx_test::Geometry g = kvx_test::angstrom_positions(st);
    const double bend = kvx_test::angle_between(kvx_test::sub(g[0], g[1]), kvx_test::sub(g[2], g[1]));
    const double t3 = std::tan(st.z(3) - 3.141592653589793), t4 = std::tan(st.z(4) - 3.141592653589793);
    EXPECT_NEAR(t3 * t3 + t4 * t4, std::tan(bend) * std::tan(bend), 1e-9);
    const file_class::states backward = kvx_test::int_coord_state(hoh, keys_with({{"l", {3, 2, 1, 0}}}, {}, 3));
    EXPECT_EQ(rows_of(backward), rows_of(st)) << "l 3 2 1";
    for (const char* code : {"L", " l"}) {
      const file_class::states other = kvx_test::int_coord_state(hoh, keys_with({{code, {1, 2, 3, 0}}}, {}, 3));
      EXPECT_EQ(rows_of(other).back(), (Row{3, 1, 2, 3, 0})) << "code '" << code << "'";
    }
  }
  {
    SCOPED_TRACE("an added torsion whose third atom is not bonded to the second: its triple and the torsion");
    const file_class::states st =
        kvx_test::int_coord_state(kvx_test::disulfane, keys_with({{"d", {1, 2, 4, 3}}}, {}, 4));
    EXPECT_TRUE(has_row(st, {3, 1, 2, 4, 0}));
    EXPECT_TRUE(has_row(st, {4, 1, 2, 4, 3}));
    EXPECT_EQ(st.nt, 2);
  }
  {
    SCOPED_TRACE("a deleted torsion removes every torsion starting with its triple, not the reversed bend");
    const file_class::states st = kvx_test::int_coord_state(kvx_test::ethane(), keys_with({}, {{3, 1, 2, 6}}, 8));
    EXPECT_EQ(st.nt, 6);
    EXPECT_FALSE(has_row(st, {4, 3, 1, 2, 7}));
    EXPECT_TRUE(has_row(st, {3, 2, 1, 3, 0}));
  }
  {
    SCOPED_TRACE("an added bend over a missing bond runs from the bonded end, whichever end it names first");
    const file_class::states st = kvx_test::int_coord_state(kvx_test::ethane(), keys_with({{"", {3, 1, 6, 0}}}, {}, 8));
    EXPECT_TRUE(has_row(st, {3, 3, 1, 6, 0}));
    EXPECT_EQ(count_type(st, 3), 13);
    const file_class::states reversed =
        kvx_test::int_coord_state(kvx_test::ethane(), keys_with({{"", {6, 1, 3, 0}}}, {}, 8));
    EXPECT_EQ(rows_of(reversed), rows_of(st));
  }
  {
    SCOPED_TRACE("a torsion added or deleted means the same written from either end");
    const file_class::states added = kvx_test::int_coord_state(kvx_test::ethane(), keys_with({{"d", {3, 1, 2, 6}}}, {}, 8));
    const file_class::states backward =
        kvx_test::int_coord_state(kvx_test::ethane(), keys_with({{"d", {6, 2, 1, 3}}}, {}, 8));
    EXPECT_EQ(rows_of(backward), rows_of(added));
    EXPECT_EQ(added.nt, 9);
    const file_class::states deleted = kvx_test::int_coord_state(kvx_test::ethane(), keys_with({}, {{6, 2, 1, 3}}, 8));
    EXPECT_EQ(rows_of(deleted), rows_of(kvx_test::int_coord_state(kvx_test::ethane(), keys_with({}, {{3, 1, 2, 6}}, 8))));
  }
  {
    SCOPED_TRACE("a bond both added and deleted is absent: additions come first");
    const file_class::states st =
        kvx_test::int_coord_state(kvx_test::water, keys_with({{"", {2, 3, 0, 0}}}, {{2, 3, 0, 0}}, 3));
    EXPECT_EQ(st.nb, 2);
    const file_class::states added = kvx_test::int_coord_state(kvx_test::water, keys_with({{"", {2, 3, 0, 0}}}, {}, 3));
    EXPECT_EQ(added.nb, 3);
  }
}

// What a step printed and how it ended.
struct Ending {
  std::string printed;
  int status;
  std::string text;
};

template <class F>
Ending ending_of(F&& f) {
  Ending e{"", -1, ""};
  testing::internal::CaptureStdout();
  try {
    f();
  } catch (const rt::Termination& t) {
    e.status = t.status();
    e.text = t.text();
  }
  rt::flush(rt::stdout_unit);
  e.printed = testing::internal::GetCapturedStdout();
  return e;
}

TEST(GetIntCoord, StopsOnAnAtomWithoutBondsNamingIt) {
  // A helium atom far from the water, and a water whose bond O-H3 is deleted.
  Molecule with_helium = kvx_test::water;
  with_helium.push_back({2, 8.0, 0.0, 0.0});
  file_class::states st = kvx_test::molecule_state(with_helium);
  st.br(1, 1) = 7.0;
  Ending e = ending_of([&] { file_class::get_int_coord(st, kvx_test::default_keys()); });
  // The way on follows the stop's own line.
  EXPECT_EQ(e.printed,
            "Atom          4\n"
            "Error! Atom 4 of the state read from molecule.log has no bond, so no internal coordinate holds it.\n"
            "Add its bond with def_add_int_coord, or set set_cart = .true. for a Cartesian-only run.\n");
  EXPECT_EQ(e.status, rt::exit_data_error);
  EXPECT_EQ(e.text, "unconnected atom in bmatred");
  EXPECT_EQ(st.br(1, 1), 7.0) << "nothing is changed before the stop";

  const input_data::InputData keys = keys_with({}, {{1, 3, 0, 0}}, 3);
  file_class::states cut = kvx_test::molecule_state(kvx_test::water, keys);
  e = ending_of([&] { file_class::get_int_coord(cut, keys); });
  EXPECT_EQ(e.printed.substr(0, 16), "Atom          3\n");
  EXPECT_EQ(e.status, rt::exit_data_error);
}

// natom atoms on a spiral, every pair bonded: natom (natom - 1) / 2 stretches.
file_class::states all_bonded(int natom) {
  Molecule m;
  for (int a = 0; a < natom; ++a) m.push_back({6, std::cos(0.7 * a) * (1.0 + 0.01 * a), std::sin(0.7 * a), 0.3 * a});
  file_class::states st = kvx_test::molecule_state(m);
  for (int i = 1; i <= natom; ++i) {
    st.bond_num(i) = natom - 1;
    for (int j = 1; j <= natom; ++j) st.bond(i, j) = i != j;
  }
  return st;
}

TEST(GetIntCoord, GrowsPastTheFirst6000RowsKeepingEveryRow) {
  // 111 atoms, every pair bonded: the 6105 stretches outgrow the arrays
  // created for 6000 rows.
  file_class::states stretches = all_bonded(111);
  ASSERT_EQ(stretches.z.size(), 6000) << "created for 6000 rows";
  kvx::get_int_stretch(stretches);
  EXPECT_EQ(stretches.nr, 6105);
  ASSERT_GE(stretches.z.size(), 6105);
  EXPECT_EQ(stretches.br.extent(1), 333);
  EXPECT_EQ(stretches.br.extent(2), stretches.z.size());
  for (int r : {1, 5999, 6000, 6001, 6105}) {
    // Row r is the stretch of the r-th pair (i, j), i < j, in rising order.
    int i = 1, first_of_i = 1;
    while (first_of_i + (111 - i) <= r) first_of_i += 111 - i++;
    const int j = i + 1 + (r - first_of_i);
    SCOPED_TRACE("row " + std::to_string(r));
    EXPECT_EQ(kvx_test::row_atoms(stretches, r), (std::array<int, 4>{i, j, 0, 0}));
    const double d = std::sqrt(std::pow(stretches.x(1, i) - stretches.x(1, j), 2) +
                               std::pow(stretches.x(2, i) - stretches.x(2, j), 2) +
                               std::pow(stretches.x(3, i) - stretches.x(3, j), 2)) * constants::bohr_to_angstrom;
    EXPECT_NEAR(stretches.z(r), d, 1e-12);
    EXPECT_NEAR(stretches.br(3 * i - 2, r), (stretches.x(1, i) - stretches.x(1, j)) * constants::bohr_to_angstrom / d, 1e-12);
    EXPECT_NEAR(stretches.br(3 * j - 2, r), -stretches.br(3 * i - 2, r), 1e-15);
  }

  // The bends and torsions that follow 5990 rows of a set cross row 6000 as
  // they do the first rows: ethane's after its 7 stretches.
  const file_class::states ethane = kvx_test::int_coord_state(kvx_test::ethane());
  file_class::states late = kvx_test::molecule_state(kvx_test::ethane());
  late.nr = 5990;
  for (int r = 1; r <= 5990; ++r) late.iztype(r) = 1;  // rows of an earlier set
  kvx::get_int_angle(late, kvx_test::default_keys());
  ASSERT_EQ(late.nr, 5990 + ethane.nr - ethane.nb);
  ASSERT_GT(late.nr, 6000);
  EXPECT_EQ(late.iztype(5990), 1) << "the rows before are kept";
  for (int k = 1; k <= ethane.nr - ethane.nb; ++k) {
    const int r = 5990 + k, q = ethane.nb + k;
    EXPECT_EQ(late.iztype(r), ethane.iztype(q)) << r;
    EXPECT_EQ(kvx_test::row_atoms(late, r), kvx_test::row_atoms(ethane, q)) << r;
    EXPECT_EQ(late.z(r), ethane.z(q)) << r;
    for (int c = 1; c <= late.n3; ++c) EXPECT_EQ(late.br(c, r), ethane.br(c, q)) << r;
  }
}

TEST(GetIntCoord, StopsAtTheEleventhChain) {
  // Eleven carbon dioxide molecules, each its own straight chain.
  Molecule chains;
  for (int u = 0; u < 11; ++u)
    for (const kvx_test::Atom& a : kvx_test::carbon_dioxide) chains.push_back({a.nat, a.x, a.y + 5.0 * u, a.z});
  file_class::states eleven = kvx_test::molecule_state(chains);
  const Ending e = ending_of([&] { file_class::get_int_coord(eleven, kvx_test::default_keys()); });
  EXPECT_EQ(e.status, rt::exit_data_error);
  EXPECT_EQ(e.text, "too many linear bends in bmatred");
  EXPECT_EQ(e.printed,
            "Error! The state read from molecule.log has more than 10 straight chains of atoms, the most its internal "
            "coordinates hold.\nSet set_cart = .true. for a Cartesian-only run.\n");
  chains.resize(30);
  EXPECT_EQ(kvx_test::int_coord_state(chains).nlin, 10) << "ten chains are allowed";
}

TEST(GetIntCoord, StopsOnACoordinateWithoutADefinedValueNamingIt) {
  struct Case {
    const char* says;
    Molecule molecule;
    std::vector<Entry> added;
    std::string message;
  };
  const double s = std::sqrt(0.5) * 1.16;
  const Case cases[] = {
      {"two bonded atoms at one position",
       {{8, 0, 0, 0}, {1, 0, 0, 0}, {1, 0.0, 0.7572, -0.5865}},
       {},
       "Error! Internal coordinate 1 (bond stretch 1-2) of the state read from molecule.log is undefined: atoms 1 "
       "and 2 are at the same position.\n"},
      {"a straight triple along the bending reference direction",
       {{8, -s, -s, 0}, {6, 0, 0, 0}, {8, s, s, 0}},
       {},
       "Error! Internal coordinate 3 (linear bend 1-2-3) of the state read from molecule.log is undefined: the bond "
       "2-1 lies along the bending reference direction (1, 1, 0).\n"},
      {"a bend forced on a straight triple",
       kvx_test::carbon_dioxide,
       {{"a", {1, 2, 3, 0}}},
       "Error! Internal coordinate 3 (valence bend 1-2-3) of the state read from molecule.log is undefined: its "
       "bonds are collinear.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    const input_data::InputData keys = keys_with(c.added, {}, static_cast<int>(c.molecule.size()));
    file_class::states st = kvx_test::molecule_state(c.molecule, keys);
    const Ending e = ending_of([&] { file_class::get_int_coord(st, keys); });
    EXPECT_EQ(e.status, rt::exit_data_error);
    EXPECT_EQ(e.printed, c.message +
                             "Correct the geometry, remove the coordinate with def_del_int_coord, or set set_cart = "
                             ".true. for a Cartesian-only run. Stop!\n");
  }
}

TEST(GetIntCoord, AStraightTripleWhoseCosineRoundsBeyondMinusOneIsStillALinearBend) {
  // These positions make the dot product of the two unit bond vectors
  // -1.0000000000000002 in double precision.
  const Molecule m = {{8, -0.64, -0.5, 0.74}, {6, 0.0, 0.0, 0.0}, {8, 0.5312, 0.415, -0.6142}};
  file_class::states st = kvx_test::molecule_state(m);
  const std::vector<math::Vec3> xa = kvx::angstrom_geometry(st);
  math::Vec3 r1, r3;
  double d1 = 0, d3 = 0;
  kvx::get_r_d(xa[0], xa[1], r1, d1);
  kvx::get_r_d(xa[2], xa[1], r3, d3);
  ASSERT_LT(kvx::v3::dot(r1, r3), -1.0) << "the fixture must show the rounding";
  file_class::get_int_coord(st, kvx_test::default_keys());
  ASSERT_EQ(st.nl, 2);
  for (int r = 3; r <= 4; ++r) {
    EXPECT_NEAR(st.z(r), 3.141592653589793, 1e-15);
    for (int k = 1; k <= 9; ++k) EXPECT_TRUE(std::isfinite(st.br(k, r)));
  }
}

}  // namespace
}  // namespace int_coord_test

// The point-group search on hand-built molecules, real molecules and the
// tolerance rules.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geometry/frames.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"
#include "symmetry/get_array.hpp"
#include "symmetry/point_group.hpp"
#include "symmetry/symmetry1.hpp"
#include "symmetry_fixtures.hpp"

namespace {

using symmetry_test::Molecule;
using symmetry_test::search;

constexpr double h_mass = 1.00782504;
constexpr double d_mass = 2.01410178;

// Water in the yz plane with its twofold axis along z (bohr).
Molecule water_yz() {
  return {{8, 15.99491, {0.0, 0.0, 0.1243}}, {1, h_mass, {0.0, 1.4305, -0.9864}}, {1, h_mass, {0.0, -1.4305, -0.9864}}};
}

// The same molecule turned a quarter about y: (x, y, z) -> (z, y, -x), so
// that its axis lies along x and the molecule in the xy plane.
Molecule turned_about_y(Molecule m) {
  for (auto& a : m) a.r = {a.r[2], a.r[1], -a.r[0]};
  return m;
}

std::array<bool, 3> mirrors(const symmetry_test::Search& s) { return {s.mirror(1), s.mirror(2), s.mirror(3)}; }

using test_support::termination_status;

TEST(PointGroupSearch, AtomAtTheOriginHasEveryOperation) {
  const auto s = search(Molecule{{6, 12.0, {0, 0, 0}}});
  EXPECT_EQ(s.pgrp, "D2H   ");
  EXPECT_EQ(s.nr, 8);
  const char* labels[] = {"Ag ", "B1g", "B2g", "B3g", "Au ", "B1u", "B2u", "B3u"};
  for (int ir = 1; ir <= 8; ++ir) EXPECT_EQ(s.ir_name(ir), labels[ir - 1]);
  EXPECT_EQ(mirrors(s), (std::array<bool, 3>{true, true, true}));
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(s.id3(1, k, 1), 1);
    EXPECT_EQ(s.id3(2, k, 1), k);
    EXPECT_EQ(s.id3(3, k, 1), 1);
  }
  for (int k = 1; k <= 8; ++k) EXPECT_TRUE(symmetry1::run_state.op[static_cast<std::size_t>(k - 1)]);
  EXPECT_EQ(symmetry1::run_state.nop, 8);
  EXPECT_EQ(symmetry1::run_state.npg, 16);
  EXPECT_EQ(symmetry1::run_state.nr, 8);
}

TEST(PointGroupSearch, AtomOnTheZAxisGivesC2vZ) {
  const auto s = search(Molecule{{6, 12.0, {0, 0, 1}}});
  EXPECT_EQ(s.pgrp, "C2V(z)");
  EXPECT_EQ(s.nr, 4);
  EXPECT_EQ(s.ir_name(5), "   ");
  EXPECT_EQ(mirrors(s), (std::array<bool, 3>{true, true, false}));
}

TEST(PointGroupSearch, WaterGivesC2vAlongTheAxisItIsGivenIn) {
  const auto s = search(water_yz());
  EXPECT_EQ(s.pgrp, "C2V(z)");
  // Hand reduction of the 3N representation: characters 9, -1, 1, 3 under
  // E, C2z, Sxz, Syz give 3 A1 + 1 A2 + 2 B1 + 3 B2.
  const int counts[] = {3, 1, 2, 3};
  for (int ir = 1; ir <= 4; ++ir) EXPECT_EQ(s.count(ir), counts[ir - 1]) << s.ir_name(ir);
  EXPECT_EQ(mirrors(s), (std::array<bool, 3>{true, true, false}));

  // The search never turns the molecule: the same water with its axis
  // along x is C2V(x).
  const auto t = search(turned_about_y(water_yz()));
  EXPECT_EQ(t.pgrp, "C2V(x)");
  EXPECT_EQ(mirrors(t), (std::array<bool, 3>{false, true, true}));
}

TEST(PointGroupSearch, IsotopeBreaksTheMirrorThatExchangesIt) {
  Molecule m = water_yz();
  m[1].mass = d_mass;
  const auto s = search(m);
  EXPECT_EQ(s.pgrp, "CS(x) ");  // only the molecular plane is left
  EXPECT_EQ(mirrors(s), (std::array<bool, 3>{true, false, false}));
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(s.id3(1, k, 3), 3);  // no longer an image of atom 2
}

TEST(PointGroupSearch, ImageExactlyAtTheToleranceMatches) {
  // Binary fractions, so that the distance of the Sxy image is exactly tol.
  const double tol = 0.0625;
  const auto at_tol = search(Molecule{{1, h_mass, {0, 0, 0.5}}, {1, h_mass, {0, 0, -0.4375}}}, tol);
  EXPECT_EQ(at_tol.pgrp, "D2H   ");
  const auto beyond = search(Molecule{{1, h_mass, {0, 0, 0.5}}, {1, h_mass, {0, 0, -0.4375 + std::ldexp(1.0, -20)}}}, tol);
  EXPECT_EQ(beyond.pgrp, "C2V(z)");
}

TEST(PointGroupSearch, OperationsThatFormNoGroupAreReportedAsC1) {
  // E, C2z, Sxy and Sxz match within tol, the inversion does not.
  const double ex = 0.008, dz = 0.004;
  const Molecule m = {{1, h_mass, {0, 1.0, dz}}, {1, h_mass, {ex, -1.0, dz}}};
  const auto s = search(m);
  EXPECT_EQ(s.pgrp, "C1    ");
  EXPECT_EQ(s.nr, 1);
  EXPECT_EQ(s.ir_name(1), "A  ");
  EXPECT_EQ(s.ir_name(2), "   ");
  EXPECT_EQ(symmetry1::run_state.nop, 4);
  EXPECT_FALSE(symmetry1::run_state.op[symmetry1::op_i - 1]);
  EXPECT_EQ(mirrors(s), (std::array<bool, 3>{false, true, true}));
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) EXPECT_EQ(s.c(i, j), i == j ? 1.0 : 0.0);
  EXPECT_EQ(s.ir_lw(1), 1);
  EXPECT_EQ(s.ir_hi(1), 6);
  // The pair table as the scan of registered pairs builds it.
  const rt::Array<int, 5> scanned = symmetry_test::id9_by_scan(m, 0.01);
  for (rt::index_t e = 0; e < scanned.size(); ++e) EXPECT_EQ(s.id9.data()[e], scanned.data()[e]);
  EXPECT_EQ(s.id9(5, 1, 2, 1, 1), 1);   // pair (1, 2) is its own representative
  EXPECT_EQ(s.id9(1, 1, 1, 1, 2), 1);   // pair (2, 1) comes from (1, 2) under C2z
  EXPECT_EQ(s.id9(3, 1, 1, 1, 2), 2);
  // Atom 2 is still the image of atom 1, under C2z, the first operation that
  // carries it there.
  const int sign[] = {-1, -1, 1};
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(s.id3(1, k, 2), 1);
    EXPECT_EQ(s.id3(2, k, 2), k);
    EXPECT_EQ(s.id3(3, k, 2), sign[k - 1]);
  }
}

TEST(PointGroupSearch, LowestAtomOfAClassIsItsRepresentative) {
  const double a = 0.8, b = 1.1, c = -1.0;
  const Molecule m = {{6, 12.0, {0, 0, 0}},  {8, 15.99491, {0, 0, 2.3}}, {1, h_mass, {a, b, c}},
                      {7, 14.00307, {0, 0, -2.5}}, {1, h_mass, {-a, -b, c}}, {1, h_mass, {a, -b, c}},
                      {9, 18.99840, {0, 0, -5.0}}, {1, h_mass, {-a, b, c}}};
  const auto s = search(m);
  ASSERT_EQ(s.pgrp, "C2V(z)");
  // Atom 5 comes from 3 by C2z, 6 by Sxz, 8 by Syz: the first operation in
  // table order that carries atom 3 there.
  const struct {
    int atom;
    std::array<int, 3> sign;
  } rows[] = {{3, {1, 1, 1}}, {5, {-1, -1, 1}}, {6, {1, -1, 1}}, {8, {-1, 1, 1}}};
  for (const auto& row : rows)
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(s.id3(1, k, row.atom), 3) << row.atom;
      EXPECT_EQ(s.id3(2, k, row.atom), k);
      EXPECT_EQ(s.id3(3, k, row.atom), row.sign[static_cast<std::size_t>(k - 1)]) << row.atom << " " << k;
    }
  for (int atom : {1, 2, 4, 7})
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(s.id3(1, k, atom), atom);
  // The pair (6, 8) comes from the representative pair (3, 5) under Sxz.
  for (int k = 1; k <= 3; ++k)
    for (int l = 1; l <= 3; ++l) {
      const int sk[] = {1, -1, 1};
      EXPECT_EQ(s.id9(1, l, 8, k, 6), 3);
      EXPECT_EQ(s.id9(2, l, 8, k, 6), k);
      EXPECT_EQ(s.id9(3, l, 8, k, 6), 5);
      EXPECT_EQ(s.id9(4, l, 8, k, 6), l);
      EXPECT_EQ(s.id9(5, l, 8, k, 6), sk[k - 1] * sk[l - 1]);
    }
}

TEST(PointGroupSearch, AnEmptyHessianTableAsksForNoHessianImages) {
  // The same molecule searched with a full id9 and with one of no
  // elements: the group, the basis and id3 do not depend on it.
  const double a = 0.8, b = 1.1, c = -1.0;
  const Molecule m = {{6, 12.0, {0, 0, 0}}, {1, h_mass, {a, b, c}}, {1, h_mass, {-a, -b, c}},
                      {1, h_mass, {a, -b, c}}, {1, h_mass, {-a, b, c}}};
  const int n = static_cast<int>(m.size());
  const auto full = search(m);
  symmetry_test::Search s(n);
  symmetry_test::AtomArrays atoms(m);
  rt::Array<int, 5> none("id9", 0, 0, 0, 0, 0);
  lib::point_group1(n, atoms.x, atoms.nat, atoms.mass, s.c, s.nr, s.ir_lw, s.ir_hi, s.ir_name, s.pgrp, s.mirror,
                    s.id3, none, 0.01);
  EXPECT_EQ(s.pgrp, full.pgrp);
  EXPECT_EQ(s.nr, full.nr);
  for (int j = 1; j <= 3 * n; ++j)
    for (int i = 1; i <= 3 * n; ++i) EXPECT_EQ(s.c(i, j), full.c(i, j));
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= 3; ++k)
      for (int r = 1; r <= 3; ++r) EXPECT_EQ(s.id3(r, k, i), full.id3(r, k, i));
  EXPECT_EQ(full.id9(1, 2, 1, 3, 1), 1);  // the full table was made: (1, 1) is its own pair
}

TEST(PointGroupSearch, RejectsAnOperationWhoseImagesAreNoPermutation) {
  // Three hydrogens on the x axis, at least 0.1 apart, with a tolerance of
  // 0.0625: under x -> -x atom 1 would be its own image and the image of
  // atom 2, and atom 2 also that of atom 3. Such an operation must not
  // count, or symmetrisation would copy atoms onto one another.
  const double tol = 0.0625;
  const Molecule m = {{1, h_mass, {1.0 / 32, 0, 0}}, {1, h_mass, {-3.0 / 32, 0, 0}}, {1, h_mass, {5.0 / 32, 0, 0}}};
  const auto s = search(m, tol);
  EXPECT_EQ(s.pgrp, "C2V(x)");
  for (int k : {symmetry1::op_c2z, symmetry1::op_c2y, symmetry1::op_i, symmetry1::op_syz})
    EXPECT_FALSE(symmetry1::run_state.op[static_cast<std::size_t>(k - 1)]) << symmetry1::op_name(k);
  for (int i = 1; i <= 3; ++i)
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(s.id3(1, k, i), i);

  // Symmetrisation then keeps the three atoms apart.
  rt::Array<double, 2> x = symmetry_test::coordinates(m);
  int info = -9;
  lib::get_array3(3, s.id3, x, tol, info);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(x(1, i), m[static_cast<std::size_t>(i - 1)].r[0]);
}

// A tolerance wider than the distances between atoms lets every operation
// pair atoms that are no images of one another: the images then form no
// group, and the projections give more vectors than there are coordinates.
// The search stops with a message instead of writing past its basis.
TEST(PointGroupSearch, ATolerancePastTheAtomDistancesStopsWithAMessage) {
  // Formaldehyde in its principal frame (bohr), C2v(z) at the usual tolerance.
  const Molecule h2co = {{6, 12.0, {0, 0, -1.0039}},
                         {8, 15.99491, {0, 0, 1.2827}},
                         {1, h_mass, {0, 1.7764, -2.1188}},
                         {1, h_mass, {0, -1.7764, -2.1188}}};
  EXPECT_EQ(search(h2co).pgrp, "C2V(z)");
  for (double tol : {1000.0, 1.0e6, HUGE_VAL}) {
    testing::internal::CaptureStdout();
    const int status = termination_status([&] { search(h2co, tol); });
    rt::flush(rt::stdout_unit);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1) << tol;
    EXPECT_NE(printed.find("more symmetry-adapted vectors than the 12 coordinates"), std::string::npos) << printed;
  }
}

TEST(PointGroupSearch, ImageTablesOfARejectedOperationAreEmpty) {
  const Molecule m = {{1, h_mass, {1.0 / 32, 0, 0}}, {1, h_mass, {-3.0 / 32, 0, 0}}, {1, h_mass, {5.0 / 32, 0, 0}}};
  const auto [jreln, jreln3] = symmetry_test::atom_images(m, 0.0625);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(jreln(i, symmetry1::op_syz), 0);
    EXPECT_EQ(jreln(i, symmetry1::op_sxy), i);
    EXPECT_EQ(jreln(i, symmetry1::op_e), i);
  }
  for (int r = 1; r <= 9; ++r) EXPECT_EQ(jreln3(r, symmetry1::op_syz), 0);
  // Under C2x = diag(1, -1, -1) coordinate x keeps its sign, y and z turn.
  EXPECT_EQ(jreln3(4, symmetry1::op_c2x), 4);
  EXPECT_EQ(jreln3(5, symmetry1::op_c2x), -5);
  EXPECT_EQ(jreln3(6, symmetry1::op_c2x), -6);
}

TEST(PointGroupSearch, CoordinateImagesCarrySignAndPartner) {
  // Atom 2 = C2z image of atom 1 in a C2(z) molecule.
  const Molecule m = {{1, h_mass, {0.5, 0.7, 0.3}}, {1, h_mass, {-0.5, -0.7, 0.3}}};
  const auto [jreln, jreln3] = symmetry_test::atom_images(m, 0.01);
  EXPECT_EQ(symmetry1::run_state.npg, 6);
  EXPECT_EQ(jreln(1, 2), 2);
  EXPECT_EQ(jreln(2, 2), 1);
  const int expected[] = {-4, -5, 6, -1, -2, 3};
  for (int r = 1; r <= 6; ++r) EXPECT_EQ(jreln3(r, 2), expected[r - 1]) << r;
  for (int k = 3; k <= 8; ++k) EXPECT_EQ(jreln(1, k), 0);
}

TEST(PointGroupSearch, AtomsCloserThanATenthAreRejected) {
  struct Case {
    double separation;
    int info;
  };
  for (const Case& t : {Case{0.09, -1}, Case{0.1, 0}, Case{0.5, 0}}) {
    // Atom 3 at the origin, atom 2 at the given distance from it.
    rt::Array<double, 2> x("x", 3, 3);
    x(3, 1) = 5.0;
    x(3, 2) = t.separation;
    int info = 7;
    lib::check_x(3, x, info);
    EXPECT_EQ(info, t.info) << t.separation;
  }
  rt::Array<double, 2> x("x", 3, 2);
  x(1, 2) = std::nan("");
  int info = 0;
  lib::check_x(2, x, info);
  EXPECT_EQ(info, -1) << "a coordinate that is not a number";
}

TEST(PointGroupSearch, CloseAtomsStopWithTheErrorLines) {
  testing::internal::CaptureStdout();
  const int status = termination_status([] { search(Molecule{{1, h_mass, {0, 0, 0}}, {1, h_mass, {0, 0, 0.09}}}); });
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, rt::exit_data_error);
  EXPECT_EQ(out, "\n Error! Wrong coordinate in subroutine point_group1\n\n");
}

TEST(PointGroupSearch, NegativeToleranceStopsTheSearch) {
  EXPECT_EQ(termination_status([] { search(Molecule{{1, h_mass, {0, 0, 0}}}, -0.01); }), rt::exit_data_error);
}

TEST(PointGroupSearch, EthyleneIsD2h) {
  // C=C along z in the yz plane (bohr).
  const Molecule m = {{6, 12.0, {0, 0, 1.2651}},       {6, 12.0, {0, 0, -1.2651}},
                      {1, h_mass, {0, 1.7473, 2.3286}}, {1, h_mass, {0, -1.7473, 2.3286}},
                      {1, h_mass, {0, 1.7473, -2.3286}}, {1, h_mass, {0, -1.7473, -2.3286}}};
  const auto s = search(m);
  EXPECT_EQ(s.pgrp, "D2H   ");
  EXPECT_EQ(s.nr, 8);
  // Hand reduction: characters of the 3N representation under E, C2z, C2y,
  // C2x, I, Sxy, Sxz, Syz are 18, -2, 0, 0, 0, 0, 2, 6.
  const int counts[] = {3, 1, 2, 3, 1, 3, 3, 2};
  for (int ir = 1; ir <= 8; ++ir) EXPECT_EQ(s.count(ir), counts[ir - 1]) << s.ir_name(ir);
}

TEST(PointGroupSearch, FormaldehydeFromNwchemIsC2vInBothStates) {
  for (const char* file : {"h2co_s0.out", "h2co_cation.out"}) {
    SCOPED_TRACE(file);
    const Molecule m = symmetry_test::read_nwchem_geometry(std::string(KVX_TEST_DATA) + "/qc/h2co_nwchem/" + file);
    ASSERT_EQ(m.size(), 4u);
    // As NWChem wrote it: the molecule in the yz plane, C=O along z.
    EXPECT_EQ(search(m).pgrp, "C2V(z)");

    // As the analysis program searches it, in the principal-axis frame:
    // C=O (the smallest moment) along x, the molecule in the xy plane.
    rt::Array<double, 2> x = symmetry_test::coordinates(m);
    rt::Array<double, 1> mass("mass", 4);
    for (int i = 1; i <= 4; ++i) mass(i) = m[static_cast<std::size_t>(i - 1)].mass;
    lib::inertm(4, mass, x);
    Molecule framed = m;
    for (int i = 1; i <= 4; ++i)
      for (int c = 1; c <= 3; ++c) framed[static_cast<std::size_t>(i - 1)].r[static_cast<std::size_t>(c - 1)] = x(c, i);
    const auto s = search(framed);
    EXPECT_EQ(s.pgrp, "C2V(x)");
    // Formaldehyde's 12 coordinates: 4 A1, 1 A2, 4 B1 (in plane), 3 B2.
    const int counts[] = {4, 1, 4, 3};
    for (int ir = 1; ir <= 4; ++ir) EXPECT_EQ(s.count(ir), counts[ir - 1]) << s.ir_name(ir);
  }
}

}  // namespace

namespace {

struct OrientationCase {
  const char* what;
  Molecule before;
  const char* group;
  std::vector<std::array<double, 3>> after;  // worked out by hand
  const char* group_after;
};

TEST(StandardOrientation, TurnsTheUniqueAxisOntoZAndPlanarMoleculesIntoYz) {
  const double o = 0.1243, hy = 1.4305, hz = -0.9864;
  const OrientationCase cases[] = {
      {"C2V(y) water in the xy plane: C4x, then C4z",
       {{8, 15.99491, {0, o, 0}}, {1, h_mass, {hy, hz, 0}}, {1, h_mass, {-hy, hz, 0}}},
       "C2V(y)",
       {{0, 0, o}, {0, hy, hz}, {0, -hy, hz}},
       "C2V(z)"},
      {"C2V(z) water in the xz plane: C4z",
       {{8, 15.99491, {0, 0, o}}, {1, h_mass, {hy, 0, hz}}, {1, h_mass, {-hy, 0, hz}}},
       "C2V(z)",
       {{0, 0, o}, {0, hy, hz}, {0, -hy, hz}},
       "C2V(z)"},
      {"C2(x): C4y",
       {{1, h_mass, {0.5, 0.7, 0.3}}, {1, h_mass, {0.5, -0.7, -0.3}}},
       "C2(x) ",
       {{0.3, 0.7, -0.5}, {-0.3, -0.7, -0.5}},
       "C2(z) "},
      {"D2H on the x axis: C4z and C4y, ending on y",
       {{6, 12.0, {0, 0, 0}}, {8, 15.99491, {2.2, 0, 0}}, {8, 15.99491, {-2.2, 0, 0}}},
       "D2H   ",
       {{0, 0, 0}, {0, 2.2, 0}, {0, -2.2, 0}},
       "D2H   "},
      {"C2H(z): not turned",
       {{1, h_mass, {0.5, 0.7, 0.3}}, {1, h_mass, {-0.5, -0.7, 0.3}}, {1, h_mass, {-0.5, -0.7, -0.3}},
        {1, h_mass, {0.5, 0.7, -0.3}}},
       "C2H(z)",
       {{0.5, 0.7, 0.3}, {-0.5, -0.7, 0.3}, {-0.5, -0.7, -0.3}, {0.5, 0.7, -0.3}},
       "C2H(z)"},
  };
  for (const OrientationCase& t : cases) {
    SCOPED_TRACE(t.what);
    ASSERT_EQ(search(t.before).pgrp, t.group);
    const int npg = symmetry1::run_state.npg;
    rt::Array<double, 2> x = symmetry_test::coordinates(t.before);
    const int n = static_cast<int>(t.before.size());
    lib::std_orient1(n, x);
    EXPECT_EQ(symmetry1::run_state.npg, npg);
    Molecule turned = t.before;
    for (int i = 1; i <= n; ++i)
      for (int c = 1; c <= 3; ++c) {
        EXPECT_EQ(x(c, i), t.after[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(c - 1)]) << i << " " << c;
        turned[static_cast<std::size_t>(i - 1)].r[static_cast<std::size_t>(c - 1)] = x(c, i);
      }
    EXPECT_EQ(search(turned).pgrp, t.group_after);
  }
}

}  // namespace

namespace {

// A rhombus of four like atoms about a heavier centre in the xy plane, its
// diagonals 2a and 2a(1 + e) along x and y (bohr): D2h, its moments about x
// and y a fraction of about e apart; turned by angle (radians) about z.
symmetry_test::Molecule rhombus(double e, double angle) {
  const double a = 2.5, c = std::cos(angle), s = std::sin(angle);
  symmetry_test::Molecule m = {{6, 12.0, {0.0, 0.0, 0.0}}};
  for (const std::array<double, 2> p : {std::array<double, 2>{a, 0.0}, {-a, 0.0}, {0.0, a * (1 + e)}, {0.0, -a * (1 + e)}})
    m.push_back({1, h_mass, {c * p[0] - s * p[1], s * p[0] + c * p[1], 0.0}});
  return m;
}

// The order of the group found in the frame f (rows: its axes).
int order_in_frame(const symmetry_test::Molecule& m, const math::Mat3& f) {
  symmetry_test::Molecule turned = m;
  for (auto& at : turned) {
    std::array<double, 3> r{};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) r[static_cast<std::size_t>(i - 1)] += f(i, j) * at.r[static_cast<std::size_t>(j - 1)];
    at.r = r;
  }
  return symmetry_test::search(turned).nr;
}

TEST(SymmetryFrame, FindsTheElementsOfANearlySymmetricTopThatItsAxesMiss) {
  // Half a degree off moves the outer atoms by 0.02 bohr, twice symm_tol:
  // only the plane of the molecule (with the half turn about its normal and
  // the inversion) is found there. The frame of the largest group is the
  // one turned back by half a degree.
  const double half_degree = 0.5 * 3.141592653589793 / 180.0;
  const struct {
    const char* says;
    double e, angle;
    int before, after;  // group orders in the given frame and in the one returned
  } cases[] = {
      {"diagonals 1e-4 apart, turned half a degree", 1e-4, half_degree, 4, 8},
      {"diagonals 1e-4 apart, turned back", 1e-4, -half_degree, 4, 8},
      {"diagonals 1e-2 apart, turned half a degree", 1e-2, half_degree, 4, 8},
      {"diagonals 1e-4 apart, on the axes", 1e-4, 0.0, 8, 8},
      {"a square turned half a degree (a top)", 0.0, half_degree, 4, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const symmetry_test::Molecule m = rhombus(c.e, c.angle);
    const symmetry_test::AtomArrays a(m);
    const math::Mat3 f = lib::symmetry_frame(static_cast<int>(m.size()), a.x, a.nat, a.mass, 0.01);
    math::Mat3 unit;
    for (int i = 1; i <= 3; ++i) unit(i, i) = 1.0;
    EXPECT_EQ(symmetry_test::search(m).nr, c.before);
    EXPECT_EQ(order_in_frame(m, f), c.after);
    if (c.before == c.after) {
      EXPECT_EQ(f, unit) << "a frame that finds the largest group stays";
    } else {
      // The turn back about z.
      EXPECT_NEAR(f(1, 1), std::cos(c.angle), 1e-12);
      EXPECT_NEAR(f(1, 2), std::sin(c.angle), 1e-12);
      EXPECT_NEAR(f(3, 3), 1.0, 1e-15);
    }
  }
}

TEST(SymmetryFrame, LeavesTheFrameWhereNoOtherFindsALargerGroup) {
  math::Mat3 unit;
  for (int i = 1; i <= 3; ++i) unit(i, i) = 1.0;
  const struct {
    const char* says;
    symmetry_test::Molecule m;
  } cases[] = {
      {"water on its axes: C2v, the largest group of its D2h subgroups", water_yz()},
      {"diagonals 30 per cent apart, on their axes", rhombus(0.3, 0.0)},
      {"four unlike atoms", {{6, 12.0, {0.1, 0.2, 0.3}},
                             {7, 14.0, {2.0, 0.1, -0.2}},
                             {8, 16.0, {-0.3, 2.2, 0.4}},
                             {9, 19.0, {0.5, -0.4, 2.1}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const symmetry_test::AtomArrays a(c.m);
    EXPECT_EQ(lib::symmetry_frame(static_cast<int>(c.m.size()), a.x, a.nat, a.mass, 0.01), unit);
  }
}

// A proper rotation by three angles about z, y and z, no coordinate axis
// kept, and positions turned by it.
using Turn = std::array<std::array<double, 3>, 3>;
Turn some_turn() {
  const double a = 0.7, b = 1.9, c = -2.3;
  const Turn z1 = {{{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}}};
  const Turn y = {{{std::cos(b), 0, std::sin(b)}, {0, 1, 0}, {-std::sin(b), 0, std::cos(b)}}};
  const Turn z2 = {{{std::cos(c), -std::sin(c), 0}, {std::sin(c), std::cos(c), 0}, {0, 0, 1}}};
  Turn r{}, t{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) t[i][j] += y[i][k] * z1[k][j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i][j] += z2[i][k] * t[k][j];
  return r;
}
std::array<double, 3> turned(const std::array<double, 3>& p, const Turn& r) {
  std::array<double, 3> q{};
  for (int i = 0; i < 3; ++i) q[i] = r[i][0] * p[0] + r[i][1] * p[1] + r[i][2] * p[2];
  return q;
}
symmetry_test::Molecule turned(symmetry_test::Molecule m, const Turn& r) {
  for (auto& a : m) a.r = turned(a.r, r);
  return m;
}

// A symmetric top's turn about its axis, found wherever the molecule stands:
// ammonia and a methyl group's threefold axis through atoms, benzene's
// sixfold axis through no atom, a square's fourfold one; water and a
// straight molecule have none. Each atom goes onto an atom of its element,
// the turn taking the hydrogens round in one cycle.
TEST(TopTurn, FindsTheAxisOfThreeToSixfoldTurnsAndWhereEachAtomGoes) {
  const double c = std::cos(2.0 * 3.141592653589793 / 3.0), s = std::sin(2.0 * 3.141592653589793 / 3.0);
  const symmetry_test::Molecule ammonia = {{7, 14.00307, {0.0, 0.0, 0.13}},
                                           {1, h_mass, {1.77, 0.0, -0.6}},
                                           {1, h_mass, {1.77 * c, 1.77 * s, -0.6}},
                                           {1, h_mass, {1.77 * c, -1.77 * s, -0.6}}};
  symmetry_test::Molecule benzene;
  for (int k = 0; k < 6; ++k) {
    const double a = k * 3.141592653589793 / 3.0;
    benzene.push_back({6, 12.0, {2.64 * std::cos(a), 2.64 * std::sin(a), 0.0}});
  }
  for (int k = 0; k < 6; ++k) {
    const double a = k * 3.141592653589793 / 3.0;
    benzene.push_back({1, h_mass, {4.69 * std::cos(a), 4.69 * std::sin(a), 0.0}});
  }
  const symmetry_test::Molecule square = {{54, 131.904, {0, 0, 0}}, {9, 18.998, {3.6, 0, 0}},
                                          {9, 18.998, {0, 3.6, 0}},  {9, 18.998, {-3.6, 0, 0}},
                                          {9, 18.998, {0, -3.6, 0}}};
  const symmetry_test::Molecule straight = {{1, h_mass, {0, 0, -3.0}}, {6, 12.0, {0, 0, -1.0}}, {7, 14.003, {0, 0, 1.2}}};
  const Turn r = some_turn();
  const struct {
    const char* says;
    symmetry_test::Molecule m;
    int fold;
    std::array<double, 3> axis;  // along which the axis lies, either way
  } cases[] = {
      {"ammonia", ammonia, 3, {0, 0, 1}},
      {"ammonia turned", turned(ammonia, r), 3, turned({0, 0, 1}, r)},
      {"benzene", benzene, 6, {0, 0, 1}},
      {"benzene turned", turned(benzene, r), 6, turned({0, 0, 1}, r)},
      {"a square of four like atoms about a fifth", square, 4, {0, 0, 1}},
      {"water", water_yz(), 0, {0, 0, 0}},
      {"HCN, straight", straight, 0, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const symmetry_test::AtomArrays a(c.m);
    const lib::TopTurn top = lib::top_turn(static_cast<int>(c.m.size()), a.x, a.nat, a.mass, 0.01);
    ASSERT_EQ(top.fold, c.fold);
    if (c.fold == 0) {
      EXPECT_TRUE(top.image.empty());
      continue;
    }
    EXPECT_NEAR(std::fabs(top.axis[0] * c.axis[0] + top.axis[1] * c.axis[1] + top.axis[2] * c.axis[2]), 1.0, 1e-9);
    ASSERT_EQ(top.image.size(), c.m.size());
    std::vector<int> hydrogens_reached;
    for (std::size_t i = 0; i < c.m.size(); ++i) {
      const int j = top.image[i];
      EXPECT_EQ(c.m[static_cast<std::size_t>(j)].nat, c.m[i].nat) << "atom " << i + 1;
      if (c.m[i].nat == 1) hydrogens_reached.push_back(j);
    }
    // Following the images from the first hydrogen reaches every hydrogen.
    if (!hydrogens_reached.empty()) {
      std::size_t first = 0;
      while (c.m[first].nat != 1) ++first;
      std::vector<bool> seen(c.m.size(), false);
      int at = static_cast<int>(first), count = 0;
      while (!seen[static_cast<std::size_t>(at)]) {
        seen[static_cast<std::size_t>(at)] = true;
        ++count;
        at = top.image[static_cast<std::size_t>(at)];
      }
      EXPECT_EQ(count, static_cast<int>(hydrogens_reached.size()));
    }
  }
}

}  // namespace

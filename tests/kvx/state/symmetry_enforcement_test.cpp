// The point group of a state and its enforcement: the group data found in
// every run, the state made exactly symmetric only on request, and the
// mirror-plane clean-up, on hand-built molecules with a model Hessian and on
// the real NWChem formaldehyde pair.
#include "kvx/state/symmetry_enforcement.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kvx/state/inertial_frame.hpp"
#include "kvx/state/normal_modes.hpp"
#include "point_group_fixtures.hpp"
#include "rt/array.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "scratch_dir.hpp"
#include "state_fixtures.hpp"

namespace {

using kvx_test::max_difference;
using kvx_test::model_state;
using kvx_test::printed_and_status;

std::vector<std::string> labels(const file_class::states& st) {
  std::vector<std::string> v;
  for (int i = 1; i <= st.nrep; ++i) v.push_back(std::string(rt::trim(st.ir_name(i))));
  return v;
}

TEST(EnforceSymm, FindsTheGroupOfEachHandBuiltMolecule) {
  struct Row {
    const char* what;
    kvx_test::ModelMolecule m;
    const char* pgrp;
    std::vector<std::string> ir_names;
    bool mirror[3];
  };
  const std::vector<Row> rows = {
      {"water in the xy plane, twofold axis y",
       kvx_test::framed_water(),
       "C2V(y)",
       {"A1", "A2", "B1", "B2"},
       {true, false, true}},
      {"ethylene in the yz plane",
       kvx_test::ethylene(),
       "D2H   ",
       {"Ag", "B1g", "B2g", "B3g", "Au", "B1u", "B2u", "B3u"},
       {true, true, true}},
      {"dinitrogen along z",
       kvx_test::dinitrogen(),
       "D2H   ",
       {"Ag", "B1g", "B2g", "B3g", "Au", "B1u", "B2u", "B3u"},
       {true, true, true}},
      {"hydrogen peroxide", kvx_test::peroxide(), "C2(z) ", {"A", "B"}, {false, false, false}},
      {"four atoms without symmetry", kvx_test::skewed(), "C1    ", {"A"}, {false, false, false}},
  };
  for (const Row& r : rows) {
    file_class::states st = model_state(r.m);
    const auto [out, status] = printed_and_status([&] { file_class::get_enforce_symm(st, false); });
    EXPECT_EQ(status, -1) << r.what;
    EXPECT_EQ(out, "") << r.what;
    EXPECT_EQ(st.new_pgrp, r.pgrp) << r.what;
    EXPECT_EQ(st.nrep, static_cast<int>(r.ir_names.size())) << r.what;
    EXPECT_EQ(labels(st), r.ir_names) << r.what;
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(st.mirror(k), r.mirror[k - 1]) << r.what << ", axis " << k;
    // The basis covers all 3N coordinates and the geometry it belongs to is
    // kept with it.
    int covered = 0;
    for (int i = 1; i <= st.nrep; ++i)
      if (st.nr_lw(i) >= 1) covered += st.nr_hi(i) - st.nr_lw(i) + 1;
    EXPECT_EQ(covered, st.n3) << r.what;
    EXPECT_EQ(max_difference(st.x_pgrp, st.x), 0.0) << r.what;
    // Without enforce_symm nothing reads the Hessian image table: it is not
    // made (45 N^2 numbers).
    int made = 0;
    for (rt::index_t k = 0; k < st.id9.size(); ++k) made += st.id9.data()[k] != 0;
    EXPECT_EQ(made, 0) << r.what;
  }
}

TEST(EnforceSymm, FindsAC2vGroupForBothStatesOfTheRealFormaldehydePair) {
  test_support::ScratchDir dir;
  kvx_test::InDirectory in(dir.path());
  for (const char* file : {"h2co_s0.out", "h2co_cation.out"}) {
    file_class::states st = kvx_test::read_state(kvx_test::nwchem_file(file));
    st.symm_tol = 0.01;
    file_class::get_inertial(st);
    const rt::Array<double, 2> x = st.x, fc = st.fc, fcm = st.fcm;
    file_class::get_enforce_symm(st, false);
    EXPECT_EQ(st.new_pgrp.substr(0, 4), "C2V(") << file << ": " << st.new_pgrp;
    EXPECT_EQ(st.nrep, 4) << file;
    EXPECT_EQ(labels(st), (std::vector<std::string>{"A1", "A2", "B1", "B2"})) << file;
    EXPECT_EQ(max_difference(st.x, x), 0.0) << file;
    EXPECT_EQ(max_difference(st.fc, fc), 0.0) << file;
    EXPECT_EQ(max_difference(st.fcm, fcm), 0.0) << file;
  }
}

// Water a little off its symmetry (every image within 0.01 bohr), with a
// Hessian whose two hydrogens differ and whose oxygen couples x with z, and
// coupling data accepted for the state.
file_class::states perturbed_water() {
  file_class::states st = model_state(kvx_test::framed_water());
  st.x(2, 2) += 0.002;
  st.x(1, 3) -= 0.003;
  // The coupling file's geometry has the in-plane part of the distortion:
  // the state's own geometry leaves the plane as well.
  st.x_nac = st.x;
  st.x(3, 1) = 0.003;
  st.x(3, 2) = -0.002;
  st.fc(4, 4) += 0.003;
  st.fc(1, 3) += 0.004;
  st.fc(3, 1) += 0.004;
  int info = 0;
  lib::fc_to_fcm(st.n3, st.sqtmass, st.fc, st.fcm, 1, info);
  st.ifnac = true;
  // A coupling vector that is odd under the mirror x -> -x, which swaps the
  // hydrogens: they move alike along x and oppositely along y (a little off).
  st.nacme_x(1, 2) = 0.10;
  st.nacme_x(1, 3) = 0.103;
  st.nacme_x(2, 2) = 0.02;
  st.nacme_x(2, 3) = -0.02;
  return st;
}

TEST(EnforceSymm, WithoutEnforcementOnlyTheGroupDataChange) {
  file_class::states st = perturbed_water();
  const file_class::states before = st;
  const auto [out, status] = printed_and_status([&] { file_class::get_enforce_symm(st, false); });
  EXPECT_EQ(status, -1);
  EXPECT_EQ(out, "") << "no mirror clean-up, no averaging";
  EXPECT_EQ(st.new_pgrp, "C2V(y)");
  EXPECT_EQ(max_difference(st.x, before.x), 0.0);
  EXPECT_EQ(max_difference(st.fc, before.fc), 0.0);
  EXPECT_EQ(max_difference(st.fcm, before.fcm), 0.0);
  EXPECT_EQ(max_difference(st.x_nac, before.x_nac), 0.0);
  EXPECT_EQ(max_difference(st.nacme_x, before.nacme_x), 0.0);
}

TEST(EnforceSymm, EnforcementMakesTheStateExactlySymmetricAndAgainChangesNothing) {
  file_class::states st = perturbed_water();
  const auto [out, status] = printed_and_status([&] { file_class::get_enforce_symm(st, true); });
  EXPECT_EQ(status, -1) << out;
  EXPECT_EQ(out, "") << "every deviation is within symm_tol";
  // Still the principal-axis frame of a water in the xy plane: every z is 0,
  // the oxygen on the y axis, the hydrogens mirror images through x -> -x.
  for (int a = 1; a <= 3; ++a) EXPECT_LT(std::fabs(st.x(3, a)), 1e-12) << a;
  EXPECT_LT(std::fabs(st.x(1, 1)), 1e-12);
  EXPECT_NEAR(st.x(1, 2), -st.x(1, 3), 1e-12);
  EXPECT_NEAR(st.x(2, 2), st.x(2, 3), 1e-12);
  // The Hessian: the hydrogens' blocks are images of each other, and the
  // oxygen's small x-z coupling, forbidden by both mirrors, is gone.
  EXPECT_NEAR(st.fc(4, 4), st.fc(7, 7), 1e-12);
  EXPECT_NEAR(st.fc(4, 5), -st.fc(7, 8), 1e-12);
  EXPECT_NEAR(st.fc(4, 4), kvx_test::model_state(kvx_test::framed_water()).fc(4, 4) + 0.003, 2e-4);
  EXPECT_LT(std::fabs(st.fc(1, 3)), 1e-12);
  EXPECT_LT(std::fabs(st.fc(3, 1)), 1e-12);
  // fcm and fc describe the same Hessian.
  for (int j = 1; j <= st.n3; ++j)
    for (int i = 1; i <= st.n3; ++i)
      EXPECT_NEAR(st.fcm(i, j) * st.sqtmass(i) * st.sqtmass(j), st.fc(i, j), 1e-12) << i << "," << j;
  // The coupling data: geometry as the state's, vector odd under x -> -x.
  EXPECT_NEAR(st.nacme_x(1, 2), st.nacme_x(1, 3), 1e-12);
  EXPECT_NEAR(st.nacme_x(2, 2), -st.nacme_x(2, 3), 1e-12);
  EXPECT_LT(max_difference(st.x_nac, st.x), 1e-12);

  const file_class::states once = st;
  const auto [out2, status2] = printed_and_status([&] { file_class::get_enforce_symm(st, true); });
  EXPECT_EQ(status2, -1) << out2;
  EXPECT_EQ(out2, "");
  EXPECT_EQ(st.new_pgrp, once.new_pgrp);
  EXPECT_LT(max_difference(st.x, once.x), 1e-12);
  EXPECT_LT(max_difference(st.fc, once.fc), 1e-12);
  EXPECT_LT(max_difference(st.fcm, once.fcm), 1e-12);
  EXPECT_LT(max_difference(st.nacme_x, once.nacme_x), 1e-12);
}

// A planar XY3 with one bond longer (C2v, its twofold axis along x, the
// mirror planes xy and xz), centred: a nearly symmetric top, whose in-plane
// moments differ by 0.3 per cent. (Boron and oxygen: the model states know
// the symbols up to oxygen.)
kvx_test::ModelMolecule stretched_trifluoride() {
  constexpr double m_b = 11.0093053, r = 2.48, c = -0.5, s = 0.8660254037844386;
  kvx_test::ModelMolecule m = {{5, m_b, {0.0, 0.0, 0.0}},
                               {8, kvx_test::m_o, {r + 0.02, 0.0, 0.0}},
                               {8, kvx_test::m_o, {r * c, r * s, 0.0}},
                               {8, kvx_test::m_o, {r * c, -r * s, 0.0}}};
  double shift = 0.0, total = 0.0;
  for (const auto& a : m) {
    shift += a.mass * a.r[0];
    total += a.mass;
  }
  for (auto& a : m) a.r[0] -= shift / total;
  return m;
}

std::vector<double> distances(const file_class::states& st) {
  std::vector<double> d;
  for (int a = 1; a <= st.natom; ++a)
    for (int b = a + 1; b <= st.natom; ++b) {
      double r2 = 0.0;
      for (int k = 1; k <= 3; ++k) r2 += (st.x(k, a) - st.x(k, b)) * (st.x(k, a) - st.x(k, b));
      d.push_back(std::sqrt(r2));
    }
  return d;
}

// A frame that stands off the symmetry elements (here turned by 2e-4 rad
// about the axis across the plane, as the eigensolver may leave the axes of
// nearly equal moments) still finds the group within symm_tol. The
// symmetrisation copies each atom from its class's representative through
// the operations along the axes, so it must run in a frame turned onto the
// elements: then the symmetric geometry is the molecule itself, every
// distance and the spectrum of the Hessian kept; in the frame as it stood,
// the copies would move the atoms by 1e-3 bohr.
TEST(EnforceSymm, AStateWhoseFrameStandsOffItsSymmetryElementsIsSymmetrisedOnThem) {
  const file_class::states exact = model_state(stretched_trifluoride());
  file_class::states st = exact;
  kvx_test::turn_state(st, kvx_test::turn({0.0, 0.0, 1.0}, 2e-4));
  const auto [out, status] = printed_and_status([&] { file_class::get_enforce_symm(st, true); });
  EXPECT_EQ(status, -1) << out;
  EXPECT_EQ(out, "");
  EXPECT_EQ(st.new_pgrp, "C2V(x)");
  const std::vector<double> d = distances(st), d0 = distances(exact);
  for (std::size_t k = 0; k < d.size(); ++k) EXPECT_NEAR(d[k], d0[k], 1e-10) << "distance " << k;
  rt::Array<double, 1> f("f", exact.n3), f0("f0", exact.n3);
  rt::Array<double, 2> v("v", exact.n3, exact.n3);
  file_class::diagonalise_frequencies(exact.n3, st.fcm, f, v);
  file_class::diagonalise_frequencies(exact.n3, exact.fcm, f0, v);
  for (int i = 1; i <= exact.n3; ++i) EXPECT_NEAR(f(i), f0(i), 1e-10) << "mode " << i;
}

TEST(EnforceSymm, CouplingDataNotAcceptedForTheStateStayAsRead) {
  file_class::states st = perturbed_water();
  st.ifnac = false;
  const rt::Array<double, 2> x_nac = st.x_nac, nacme_x = st.nacme_x;
  const auto [out, status] = printed_and_status([&] { file_class::get_enforce_symm(st, true); });
  EXPECT_EQ(status, -1) << out;
  EXPECT_EQ(max_difference(st.x_nac, x_nac), 0.0);
  EXPECT_EQ(max_difference(st.nacme_x, nacme_x), 0.0);
}

TEST(EnforceSymm, AC1StateIsNotTouchedEvenOnRequest) {
  file_class::states st = model_state(kvx_test::skewed());
  const file_class::states before = st;
  const auto [out, status] = printed_and_status([&] { file_class::get_enforce_symm(st, true); });
  EXPECT_EQ(status, -1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(st.new_pgrp, "C1    ");
  EXPECT_EQ(max_difference(st.x, before.x), 0.0);
  EXPECT_EQ(max_difference(st.fc, before.fc), 0.0);
  EXPECT_EQ(max_difference(st.fcm, before.fcm), 0.0);
}

TEST(EnforceSymm, AForbiddenCouplingAboveTheToleranceIsReportedAndKept) {
  // The oxygen's x-z coupling of 0.02 is forbidden by both mirrors of water
  // in the xy plane (x -> -x and z -> -z), so each mirror reports both of
  // its elements; the averaging keeps it, the oxygen being its own image.
  file_class::states st = model_state(kvx_test::framed_water());
  st.fc(1, 3) += 0.02;
  st.fc(3, 1) += 0.02;
  int info = 0;
  lib::fc_to_fcm(st.n3, st.sqtmass, st.fc, st.fcm, 1, info);
  const auto [out, status] = printed_and_status([&] { file_class::get_enforce_symm(st, true); });
  EXPECT_EQ(status, -1) << out;
  const std::string line13 = "Set mirror fc(     1 ,     3 ) =       0.0200000 > tol(      0.0100000 )\n";
  const std::string line31 = "Set mirror fc(     3 ,     1 ) =       0.0200000 > tol(      0.0100000 )\n";
  EXPECT_EQ(out, line13 + line31 + line13 + line31);
  EXPECT_NEAR(st.fc(1, 3), 0.02, 1e-9);
  EXPECT_NEAR(st.fc(3, 1), 0.02, 1e-9);
}

// --- set_mirror --------------------------------------------------------------

struct MirrorCase {
  rt::Array<double, 2> x{"x", 3, 3};
  rt::Array<double, 2> fc{"fc", 9, 9};
  rt::Array<bool, 1> mirror{"mirror", 3};
};

// Atoms 1 and 2 near the plane z = 0 (z = 0.004 and -0.002), atom 3 far
// from it; a Hessian with every element 0.004 except the ones named.
MirrorCase near_plane_z() {
  MirrorCase c;
  const double x[3][3] = {{0.0, 0.0, 0.004}, {1.5, 0.3, -0.002}, {0.2, 1.1, 0.5}};
  for (int a = 1; a <= 3; ++a)
    for (int k = 1; k <= 3; ++k) c.x(k, a) = x[a - 1][k - 1];
  c.fc.fill(0.004);
  c.fc(2, 6) = 0.03;  // y of atom 1 against z of atom 2: forbidden, too large
  c.fc(6, 2) = 0.03;
  c.fc(4, 3) = 0.01;  // x of atom 2 against z of atom 1: exactly the tolerance
  c.mirror(3) = true;
  return c;
}

TEST(SetMirror, InPlaneAgainstOutOfPlaneCouplingsOfAtomsInThePlaneAreZeroedOrReported) {
  MirrorCase c = near_plane_z();
  const MirrorCase before = c;
  const auto [out, status] = printed_and_status([&] { kvx::set_mirror(3, c.x, c.fc, c.mirror, 0.01); });
  EXPECT_EQ(status, -1);
  EXPECT_EQ(out,
            "Set mirror fc(     2 ,     6 ) =       0.0300000 > tol(      0.0100000 )\n"
            "Set mirror fc(     6 ,     2 ) =       0.0300000 > tol(      0.0100000 )\n");
  // Coordinates: the two atoms near the plane are put on it.
  EXPECT_EQ(c.x(3, 1), 0.0);
  EXPECT_EQ(c.x(3, 2), 0.0);
  EXPECT_EQ(c.x(3, 3), 0.5);
  for (int a = 1; a <= 3; ++a)
    for (int k = 1; k <= 2; ++k) EXPECT_EQ(c.x(k, a), before.x(k, a));
  // Hessian: rows and columns 1..6 belong to the atoms in the plane.
  auto forbidden = [](int r, int s) {
    const bool rz = (r - 1) % 3 == 2, sz = (s - 1) % 3 == 2;
    return r <= 6 && s <= 6 && rz != sz;
  };
  for (int s = 1; s <= 9; ++s)
    for (int r = 1; r <= 9; ++r) {
      const bool reported = (r == 2 && s == 6) || (r == 6 && s == 2);
      const double expected = forbidden(r, s) && !reported ? 0.0 : before.fc(r, s);
      EXPECT_EQ(c.fc(r, s), expected) << r << "," << s;
    }
}

TEST(SetMirror, ChangesNothingWithoutAMirrorOrWithATolerance0OrBelow) {
  struct Row {
    const char* what;
    bool mirror;
    double tol;
  };
  for (const Row& r : std::vector<Row>{{"no mirror", false, 0.01}, {"tol 0", true, 0.0}, {"tol -1", true, -1.0}}) {
    MirrorCase c = near_plane_z();
    c.mirror(3) = r.mirror;
    const MirrorCase before = c;
    const auto [out, status] = printed_and_status([&] { kvx::set_mirror(3, c.x, c.fc, c.mirror, r.tol); });
    EXPECT_EQ(out, "") << r.what;
    EXPECT_EQ(max_difference(c.x, before.x), 0.0) << r.what;
    EXPECT_EQ(max_difference(c.fc, before.fc), 0.0) << r.what;
  }
}

TEST(SetMirror, TheMirrorThatReversesXTestsXAgainstTheOtherComponents) {
  MirrorCase c;
  const double x[3][3] = {{0.003, 0.0, 0.0}, {-0.001, 1.4, 0.2}, {2.0, 0.0, 0.0}};
  for (int a = 1; a <= 3; ++a)
    for (int k = 1; k <= 3; ++k) c.x(k, a) = x[a - 1][k - 1];
  c.fc.fill(0.005);
  c.mirror(1) = true;
  const auto [out, status] = printed_and_status([&] { kvx::set_mirror(3, c.x, c.fc, c.mirror, 0.01); });
  EXPECT_EQ(out, "");
  EXPECT_EQ(c.x(1, 1), 0.0);
  EXPECT_EQ(c.x(1, 2), 0.0);
  EXPECT_EQ(c.x(1, 3), 2.0);
  EXPECT_EQ(c.fc(2, 4), 0.0);    // y of atom 1 against x of atom 2
  EXPECT_EQ(c.fc(4, 3), 0.0);    // x of atom 2 against z of atom 1
  EXPECT_EQ(c.fc(1, 1), 0.005);  // x against x is allowed
  EXPECT_EQ(c.fc(2, 6), 0.005);  // y against z is allowed
  EXPECT_EQ(c.fc(7, 2), 0.005);  // atom 3 lies off the plane
}

}  // namespace

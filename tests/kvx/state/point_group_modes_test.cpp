// Symmetry-blocked normal modes: per-irrep diagonalisation of hand-built
// molecules whose model Hessian every symmetry of the geometry leaves
// unchanged, so that the blocked modes must be the plain ones sorted by
// species; the species counts are worked out by hand from the character
// tables. Also: a Hessian that couples species, ties between species, and a
// state turned rigidly after its group was found, as the Eckart rotation
// turns state 1.
#include "kvx/state/point_group_modes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "kvx/state/inertial_frame.hpp"
#include "kvx/state/normal_modes.hpp"
#include "kvx/state/symmetry_enforcement.hpp"
#include "math/index_sort.hpp"
#include "point_group_fixtures.hpp"
#include "rt/array.hpp"
#include "rt/text.hpp"
#include "scratch_dir.hpp"
#include "state_fixtures.hpp"

namespace {

using kvx_test::max_difference;
using kvx_test::model_state;

double largest_magnitude(const rt::Array<double, 2>& a) {
  double m = 0.0;
  for (const double v : a) m = std::fmax(m, std::fabs(v));
  return m;
}

// The state with its group found (nothing enforced) and its plain modes.
file_class::states with_plain_modes(const kvx_test::ModelMolecule& m) {
  file_class::states st = model_state(m);
  file_class::get_enforce_symm(st, false);
  file_class::get_freq(st);
  return st;
}

std::map<std::string, int> modes_per_label(const file_class::states& st) {
  std::map<std::string, int> count;
  for (int p = 1; p <= st.n3; ++p) ++count[std::string(rt::trim(st.irrep(p)))];
  return count;
}

// Everything the blocked modes of a state whose Hessian has the full
// symmetry of its group must satisfy, with plain the state before the call.
void expect_blocked_modes_of_a_symmetric_hessian(const file_class::states& st, const file_class::states& plain,
                                                 const std::string& what) {
  const int n3 = st.n3;
  // Counts: every coordinate in one species, each mode labelled by the
  // species whose block it came from.
  int total = 0;
  for (int i = 1; i <= st.nrep; ++i) total += st.ns(i);
  EXPECT_EQ(total, n3) << what;
  const std::map<std::string, int> per_label = modes_per_label(st);
  for (int i = 1; i <= st.nrep; ++i) {
    const std::string name(rt::trim(st.ir_name(i)));
    EXPECT_EQ(per_label.count(name) ? per_label.at(name) : 0, st.ns(i)) << what << ", " << name;
    if (st.ns(i) == 0) continue;
    for (int r = st.nr_lw(i); r <= st.nr_hi(i); ++r)
      EXPECT_EQ(st.irrep(st.ir_idx(r, i)), rt::fit(st.ir_name(i), 6)) << what << ", row " << r;
  }
  // Frequencies: ascending, and those of the plain diagonalisation.
  for (int p = 1; p <= n3; ++p) {
    if (p > 1) {
      EXPECT_LE(st.freq(p - 1), st.freq(p)) << what;
    }
    EXPECT_NEAR(st.freq(p), plain.freq(p), 1e-9 * std::fabs(plain.freq(n3))) << what << ", mode " << p;
  }
  // Modes: orthonormal, each inside its own species' basis vectors, with
  // its largest element positive.
  for (int p = 1; p <= n3; ++p) {
    for (int q = 1; q <= n3; ++q) {
      double dot = 0.0;
      for (int r = 1; r <= n3; ++r) dot += st.cm(r, p) * st.cm(r, q);
      EXPECT_NEAR(dot, p == q ? 1.0 : 0.0, 1e-12) << what << ", modes " << p << " " << q;
    }
    int species = 0;
    for (int i = 1; i <= st.nrep; ++i)
      if (st.irrep(p) == rt::fit(st.ir_name(i), 6)) species = i;
    ASSERT_GT(species, 0) << what << ", mode " << p;
    double inside = 0.0;
    for (int r = st.nr_lw(species); r <= st.nr_hi(species); ++r) {
      double dot = 0.0;
      for (int k = 1; k <= n3; ++k) dot += st.trans_symm(k, r) * st.cm(k, p);
      inside += dot * dot;
    }
    EXPECT_NEAR(inside, 1.0, 1e-12) << what << ", mode " << p;
    double big = 0.0;
    for (int r = 1; r <= n3; ++r)
      if (std::fabs(st.cm(r, p)) > std::fabs(big)) big = st.cm(r, p);
    EXPECT_GT(big, 0.0) << what << ", mode " << p;
  }
  // Hessians: nothing to drop, and fc is fcm unweighted.
  EXPECT_LT(max_difference(st.fcm, plain.fcm), 1e-12 * largest_magnitude(plain.fcm)) << what;
  for (int j = 1; j <= n3; ++j)
    for (int i = 1; i <= n3; ++i) EXPECT_NEAR(st.fc(i, j), st.sqtmass(i) * st.fcm(i, j) * st.sqtmass(j), 1e-14) << what;
}

TEST(PointGroupModes, SymmetricMoleculesGiveTheirSpeciesCountsAndThePlainFrequencies) {
  struct Row {
    const char* what;
    kvx_test::ModelMolecule m;
    std::map<std::string, int> ns;  // from the characters of the 3N coordinates
  };
  const std::vector<Row> rows = {
      {"water (C2v)", kvx_test::framed_water(), {{"A1", 3}, {"A2", 1}, {"B1", 3}, {"B2", 2}}},
      {"ethylene (D2h)",
       kvx_test::ethylene(),
       {{"Ag", 3}, {"B1g", 1}, {"B2g", 2}, {"B3g", 3}, {"Au", 1}, {"B1u", 3}, {"B2u", 3}, {"B3u", 2}}},
      {"dinitrogen (D2h, B1g and Au empty)",
       kvx_test::dinitrogen(),
       {{"Ag", 1}, {"B1g", 0}, {"B2g", 1}, {"B3g", 1}, {"Au", 0}, {"B1u", 1}, {"B2u", 1}, {"B3u", 1}}},
      {"hydrogen peroxide (C2)", kvx_test::peroxide(), {{"A", 6}, {"B", 6}}},
      {"no symmetry (C1)", kvx_test::skewed(), {{"A", 12}}},
  };
  for (const Row& r : rows) {
    file_class::states st = with_plain_modes(r.m);
    const file_class::states plain = st;
    file_class::get_point_group(st);
    std::map<std::string, int> ns;
    for (int i = 1; i <= st.nrep; ++i) ns[std::string(rt::trim(st.ir_name(i)))] = st.ns(i);
    EXPECT_EQ(ns, r.ns) << r.what;
    expect_blocked_modes_of_a_symmetric_hessian(st, plain, r.what);
  }
}

TEST(PointGroupModes, CouplingsBetweenSpeciesAreDroppedFromTheHessian) {
  file_class::states st = with_plain_modes(kvx_test::framed_water());
  const rt::Array<double, 2> symmetric = st.fcm;
  // Couple the first A1 basis vector with the first B2 one.
  const int p = st.nr_lw(1), q = st.nr_lw(4);
  const double eps = 0.1 * largest_magnitude(symmetric);
  for (int j = 1; j <= st.n3; ++j)
    for (int i = 1; i <= st.n3; ++i)
      st.fcm(i, j) += eps * (st.trans_symm(i, p) * st.trans_symm(j, q) + st.trans_symm(i, q) * st.trans_symm(j, p));
  file_class::get_freq(st);
  const file_class::states coupled = st;
  const file_class::states reference = with_plain_modes(kvx_test::framed_water());

  file_class::get_point_group(st);
  EXPECT_LT(max_difference(st.fcm, symmetric), 1e-12 * largest_magnitude(symmetric));
  double moved = 0.0;
  for (int m = 1; m <= st.n3; ++m) {
    EXPECT_NEAR(st.freq(m), reference.freq(m), 1e-9 * std::fabs(reference.freq(st.n3))) << m;
    moved = std::fmax(moved, std::fabs(st.freq(m) - coupled.freq(m)));
  }
  EXPECT_GT(moved, 1e-3 * std::fabs(reference.freq(st.n3))) << "the coupled Hessian's own modes differ";
}

struct Species {
  const char* name;
  int first, last;
};

// A state of natom atoms whose symmetry basis is the coordinates themselves,
// split into the given species ranges, with every sqtmass equal and a
// diagonal mass-weighted Hessian: each block's eigenvalues are exactly its
// diagonal.
template <std::size_t N>
file_class::states on_coordinate_basis(int natom, double sqtmass, const std::vector<Species>& species,
                                       const double (&diagonal)[N]) {
  file_class::states st;
  st.natom = natom;
  st.n3 = 3 * natom;
  file_class::kvx_allocate(st);
  // The symmetry step forms the basis where the blocked modes need it.
  st.trans_symm.allocate(st.n3, st.n3);
  st.sqtmass.fill(sqtmass);
  st.nrep = static_cast<int>(species.size());
  for (int i = 1; i <= st.nrep; ++i) {
    st.ir_name(i) = species[i - 1].name;
    st.nr_lw(i) = species[i - 1].first;
    st.nr_hi(i) = species[i - 1].last;
  }
  for (int r = 1; r <= st.n3; ++r) {
    st.trans_symm(r, r) = 1.0;
    st.fcm(r, r) = diagonal[r - 1];
  }
  return st;
}

TEST(PointGroupModes, EqualEigenvaluesOfDifferentSpeciesFollowDorderAndNegativeOnesComeFirst) {
  // Nine coordinates, the basis the coordinates themselves, two species of
  // four and five, a diagonal Hessian: the block eigenvalues are exactly the
  // diagonal, each block sorted, with ties inside and across the blocks.
  const double diagonal[9] = {0.25, 0.0625, 0.0625, -0.015625, 0.0625, 0.25, 0.00390625, -0.015625, 1.0};
  file_class::states st = on_coordinate_basis(3, 1.0, {{"A' ", 1, 4}, {"A\" ", 5, 9}}, diagonal);

  file_class::get_point_group(st);

  // The eigenvalue list as the blocks leave it, and its order by dorder.
  const double listed[9] = {-0.015625, 0.0625, 0.0625, 0.25, -0.015625, 0.00390625, 0.0625, 0.25, 1.0};
  rt::Array<double, 1> list("list", 9);
  for (int r = 1; r <= 9; ++r) list(r) = listed[r - 1];
  rt::Array<int, 1> idx("idx", 9);
  lib::dorder(9, list, idx, 1);
  for (int m = 1; m <= 9; ++m) {
    const double e = list(idx(m));
    EXPECT_EQ(st.freq(m), std::copysign(std::sqrt(std::fabs(e)), e)) << m;
    EXPECT_EQ(st.irrep(m), idx(m) <= 4 ? "A'    " : "A\"    ") << m;
    EXPECT_EQ(st.ir_idx(idx(m), idx(m) <= 4 ? 1 : 2), m) << m;
  }
  EXPECT_EQ(st.freq(1), -0.125);
  EXPECT_EQ(st.freq(2), -0.125);
  EXPECT_EQ(st.ns(1), 4);
  EXPECT_EQ(st.ns(2), 5);
  for (int j = 1; j <= 9; ++j)
    for (int i = 1; i <= 9; ++i) EXPECT_EQ(st.fcm(i, j), i == j ? diagonal[i - 1] : 0.0);
}

TEST(PointGroupModes, AnEmptySpeciesRangeGivesNoModeAndReadsNoRowZero) {
  // A group whose second species has no vector at all: the range (0, 0)
  // that the search reports for it.
  const double diagonal[3] = {0.25, 0.0625, 0.015625};
  file_class::states st = on_coordinate_basis(1, 2.0, {{"Ag ", 1, 2}, {"B1g", 0, 0}, {"B1u", 3, 3}}, diagonal);
  file_class::get_point_group(st);
  EXPECT_EQ(st.ns(1), 2);
  EXPECT_EQ(st.ns(2), 0);
  EXPECT_EQ(st.ns(3), 1);
  EXPECT_EQ(st.irrep(1), "B1u   ");
  EXPECT_EQ(st.irrep(2), "Ag    ");
  EXPECT_EQ(st.irrep(3), "Ag    ");
  EXPECT_EQ(st.freq(1), 0.125);
  EXPECT_EQ(st.freq(2), 0.25);
  EXPECT_EQ(st.freq(3), 0.5);
  EXPECT_EQ(st.fc(1, 1), 1.0);  // 2 * 0.25 * 2
}

// --- The basis in the frame of the Hessian ----------------------------------

TEST(PointGroupModes, TheBlockingFollowsARigidTurnOfTheStateAfterItsGroupWasFound) {
  // The Eckart rotation turns state 1 (geometry and Hessians) after its
  // group was found. The blocked modes must still be the plain modes of the
  // turned Hessian, whatever the turn: proper or with a reflection, for a
  // molecule that is not planar, planar or linear.
  struct Row {
    const char* what;
    kvx_test::ModelMolecule m;
    math::Mat3 turn;
  };
  const math::Mat3 turn = kvx_test::turn({1.0, 2.0, 3.0}, 0.7);
  const std::vector<Row> rows = {
      {"water turned", kvx_test::framed_water(), turn},
      {"water turned and reflected", kvx_test::framed_water(), kvx_test::turn_and_reflect(turn)},
      {"hydrogen peroxide turned", kvx_test::peroxide(), kvx_test::turn({-0.3, 1.0, 0.2}, 2.1)},
      {"hydrogen peroxide turned and reflected", kvx_test::peroxide(),
       kvx_test::turn_and_reflect(kvx_test::turn({-0.3, 1.0, 0.2}, 2.1))},
      {"ethylene turned", kvx_test::ethylene(), kvx_test::turn({0.0, 1.0, 1.0}, 0.4)},
      {"dinitrogen turned", kvx_test::dinitrogen(), kvx_test::turn({1.0, 0.0, 0.3}, 1.1)},
  };
  for (const Row& r : rows) {
    file_class::states st = model_state(r.m);
    file_class::get_enforce_symm(st, false);
    file_class::states unturned = st;
    file_class::get_point_group(unturned);

    kvx_test::turn_state(st, r.turn);
    file_class::get_freq(st);
    const file_class::states plain = st;
    file_class::get_point_group(st);
    for (int p = 1; p <= st.n3; ++p)
      EXPECT_NEAR(st.freq(p), plain.freq(p), 1e-9 * std::fabs(plain.freq(st.n3))) << r.what << ", mode " << p;
    EXPECT_LT(max_difference(st.fcm, plain.fcm), 1e-12 * largest_magnitude(plain.fcm)) << r.what;
    // Modes of equal frequency (the model's free x and y motions of
    // dinitrogen) may trade places, so the labels are compared as counts.
    EXPECT_EQ(modes_per_label(st), modes_per_label(unturned)) << r.what;
    for (int i = 1; i <= st.nrep; ++i) EXPECT_EQ(st.ns(i), unturned.ns(i)) << r.what;

    // The basis as found, used in the turned frame, would cut real
    // couplings: the fault this guards against.
    file_class::states stale = plain;
    stale.x_pgrp = stale.x;
    file_class::get_point_group(stale);
    EXPECT_GT(max_difference(stale.fcm, plain.fcm), 1e-6 * largest_magnitude(plain.fcm)) << r.what;
  }
}

TEST(PointGroupModes, TheFrameFitRecoversATurnOrReflection) {
  const kvx_test::ModelMolecule peroxide = kvx_test::peroxide();
  rt::Array<double, 1> w("w", 4);
  rt::Array<double, 2> ref("ref", 3, 4), x("x", 3, 4);
  for (int a = 1; a <= 4; ++a) {
    w(a) = peroxide[a - 1].mass;
    for (int k = 1; k <= 3; ++k) ref(k, a) = peroxide[a - 1].r[k - 1];
  }
  const math::Mat3 proper = kvx_test::turn({0.2, -1.0, 0.5}, 2.5);
  for (const math::Mat3& r : {proper, kvx_test::turn_and_reflect(proper)}) {
    for (int a = 1; a <= 4; ++a)
      for (int i = 1; i <= 3; ++i)
        x(i, a) = r(i, 1) * ref(1, a) + r(i, 2) * ref(2, a) + r(i, 3) * ref(3, a) + 0.5 * i;  // and moved
    const math::Mat3 q = kvx::frame_fit(4, w, ref, x);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_NEAR(q(i, j), r(i, j), 1e-12) << i << "," << j;
  }
}

TEST(PointGroupModes, TheFrameFitOfPlanarLinearAndSingleAtomGeometriesCarriesTheAtomsOnto) {
  const math::Mat3 r = kvx_test::turn({1.0, 1.0, -2.0}, 1.9);
  for (const kvx_test::ModelMolecule& m :
       {kvx_test::framed_water(), kvx_test::dinitrogen(), kvx_test::ModelMolecule{{8, kvx_test::m_o, {0.3, 0.0, 0.0}}}}) {
    const int n = static_cast<int>(m.size());
    rt::Array<double, 1> w("w", n);
    rt::Array<double, 2> ref("ref", 3, n), x("x", 3, n);
    for (int a = 1; a <= n; ++a) {
      w(a) = m[a - 1].mass;
      for (int k = 1; k <= 3; ++k) ref(k, a) = m[a - 1].r[k - 1];
      for (int i = 1; i <= 3; ++i)
        x(i, a) = r(i, 1) * m[a - 1].r[0] + r(i, 2) * m[a - 1].r[1] + r(i, 3) * m[a - 1].r[2];
    }
    const math::Mat3 q = kvx::frame_fit(n, w, ref, x);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) {
        double qtq = 0.0;
        for (int k = 1; k <= 3; ++k) qtq += q(k, i) * q(k, j);
        EXPECT_NEAR(qtq, i == j ? 1.0 : 0.0, 1e-12) << n << " atoms";
      }
    // Both geometries are centred (a single atom about itself), so Q must
    // carry each atom onto its turned place.
    if (n == 1) continue;
    for (int a = 1; a <= n; ++a)
      for (int i = 1; i <= 3; ++i)
        EXPECT_NEAR(q(i, 1) * ref(1, a) + q(i, 2) * ref(2, a) + q(i, 3) * ref(3, a), x(i, a), 1e-12) << n << " atoms";
  }
}

}  // namespace

namespace {

TEST(PointGroupModes, BlockedFrequenciesOfTheRealFormaldehydePairAreThePlainOnesWithin001cm1) {
  // Each state as the run builds it up to the blocked modes, with and
  // without the symmetry enforced.
  test_support::ScratchDir dir;
  kvx_test::InDirectory in(dir.path());
  for (const char* file : {"h2co_s0.out", "h2co_cation.out"}) {
    for (const bool enforce : {false, true}) {
      file_class::states st = kvx_test::read_state(kvx_test::nwchem_file(file));
      st.symm_tol = 0.01;
      file_class::get_inertial(st);
      file_class::get_enforce_symm(st, enforce);
      file_class::get_proj_hessian(st, 1);
      file_class::get_freq(st);
      const file_class::states plain = st;
      file_class::get_point_group(st);
      int total = 0;
      for (int i = 1; i <= st.nrep; ++i) total += st.ns(i);
      EXPECT_EQ(total, 12) << file;
      for (int p = 7; p <= 12; ++p)
        EXPECT_LT(std::fabs(kvx_test::wavenumber(st.freq(p) - plain.freq(p))), 0.01)
            << file << (enforce ? ", enforced" : "") << ", mode " << p;
    }
  }
}

}  // namespace

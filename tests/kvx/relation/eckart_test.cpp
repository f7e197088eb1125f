// The Eckart alignment of the two states: the candidates and their
// deviations, the choice by key or by the smallest deviation, the mirror
// step, the report block, and what turning state 1 does to its data.
// Yardsticks: hand-worked geometries on the axes, a mass-weighted Kabsch
// rotation from LAPACK's singular value decomposition, and the Eckart
// condition sum_a m_a (x1_a x x2_a) = 0.
#include "kvx/relation/eckart.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "duschinsky_fixtures.hpp"
#include "geometry/frames.hpp"
#include "geometry/mass_weighting.hpp"
#include "result_file_fixtures.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"
#include "turned_copy.hpp"

namespace eckart_test {
namespace {

using kvx_test::M3;

math::Mat3 mat3(const M3& r) {
  math::Mat3 m;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m(i, j) = r[i - 1][j - 1];
  return m;
}

double largest_difference(const math::Mat3& a, const math::Mat3& b) {
  double d = 0.0;
  for (std::size_t e = 0; e < 9; ++e) d = std::max(d, std::fabs(a.m[e] - b.m[e]));
  return d;
}

// A molecule of five atoms of different masses, not planar, with three
// distinct moments, centred on its mass-weighted centre (bohr, amu).
struct Molecule {
  std::vector<double> mass = {12.0, 15.99491, 1.00782503, 14.00307, 2.01410};
  rt::Array<double, 2> x{"x", 3, 5};
  Molecule() {
    const double p[5][3] = {{0.1, -0.2, 0.3}, {2.3, 0.1, -0.4}, {-1.1, 1.7, 0.2}, {-0.6, -1.9, 1.1}, {0.4, 0.6, -2.2}};
    double total = 0.0, centre[3] = {0, 0, 0};
    for (int a = 0; a < 5; ++a) {
      total += mass[a];
      for (int k = 0; k < 3; ++k) centre[k] += mass[a] * p[a][k];
    }
    for (int a = 0; a < 5; ++a)
      for (int k = 0; k < 3; ++k) x(k + 1, a + 1) = p[a][k] - centre[k] / total;
  }
  rt::Array<double, 1> masses() const {
    rt::Array<double, 1> m("mass", 5);
    for (int a = 1; a <= 5; ++a) m(a) = mass[static_cast<std::size_t>(a - 1)];
    return m;
  }
};

rt::Array<double, 2> turned(const rt::Array<double, 2>& x, const M3& r) {
  rt::Array<double, 2> y = x;
  for (rt::index_t a = 1; a <= x.extent(2); ++a)
    for (int i = 0; i < 3; ++i) y(i + 1, a) = r[i][0] * x(1, a) + r[i][1] * x(2, a) + r[i][2] * x(3, a);
  return y;
}

TEST(EckartCandidates, IdenticalGeometriesGiveTheIdentityFirstWithDeviationZero) {
  const Molecule m;
  const lib::EckartCandidates t = kvx::get_eckart_rot(5, m.x, m.x, m.masses());
  EXPECT_LT(largest_difference(t[0], mat3({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}})), 1e-12);
  EXPECT_LT(kvx::get_rot_x(5, t[0], m.x, m.x), 1e-12);
}

TEST(EckartCandidates, ARotatedCopyHasItsRotationAmongTheFourWithDeviationZero) {
  const Molecule m;
  for (const M3& r : {kvx_test::turning(), kvx_test::turning(2.9, 0.4, 1.3), kvx_test::turning(-1.0, 2.2, -0.3)}) {
    const rt::Array<double, 2> x2 = turned(m.x, r);
    const lib::EckartCandidates t = kvx::get_eckart_rot(5, m.x, x2, m.masses());
    int found = 0;
    for (const math::Mat3& c : t)
      if (largest_difference(c, mat3(r)) < 1e-10) {
        ++found;
        EXPECT_LT(kvx::get_rot_x(5, c, m.x, x2), 1e-10);
      }
    EXPECT_EQ(found, 1);
  }
}

TEST(GetRotX, IsTheRootMeanSquareDeviationPerComponentInAngstrom) {
  rt::Array<double, 2> x1("x1", 3, 2), x2("x2", 3, 2);
  for (int a = 1; a <= 2; ++a)
    for (int k = 1; k <= 3; ++k) {
      x1(k, a) = k - a;
      x2(k, a) = k - a + 1.0;  // 1 bohr apart in every component
    }
  const math::Mat3 identity = mat3({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
  EXPECT_DOUBLE_EQ(kvx::get_rot_x(2, identity, x1, x2), 0.529177249);
  // A reflection is measured like any matrix: x -> -x moves (1, 0, -1) and
  // (0, -1, -2) by 2 and 0 in x: sqrt(4 / 6) bohr.
  rt::Array<double, 2> y = x1;
  const math::Mat3 yz = mat3({{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
  EXPECT_DOUBLE_EQ(kvx::get_rot_x(2, yz, x1, y), std::sqrt(4.0 / 6.0) * 0.529177249);
  EXPECT_EQ(x1(1, 1), 0.0) << "the arguments are not changed";
}

// --- The step on a pair of states -------------------------------------------

// Two allocated states holding the molecule's geometries; their Hessians
// and modes are set so that turning them can be followed.
kvx_test::Pair pair_of(const Molecule& m, const rt::Array<double, 2>& x2) {
  kvx_test::Pair p = kvx_test::allocated_pair(5);
  for (int s = 1; s <= 2; ++s) {
    file_class::states& st = p(s);
    for (int a = 1; a <= 5; ++a) {
      st.mass(a) = m.mass[static_cast<std::size_t>(a - 1)];
      for (int k = 1; k <= 3; ++k) st.sqtmass(3 * (a - 1) + k) = std::sqrt(st.mass(a) * 1822.88853);
    }
    st.x = s == 1 ? m.x : x2;
  }
  return p;
}

struct EckartRun {
  std::string report;
  kvx_test::Pair pair;
};

EckartRun run_eckart(kvx_test::Pair pair, const input_data::InputData& keys) {
  parameters::Run run;
  run.state = pair;
  run.natom = run.state(1).natom;
  run.n3 = run.state(1).n3;
  test_support::ScratchDir dir;
  const int fout = 140;
  rt::open_write(fout, dir.file("report"), rt::WriteMode::replace);
  kvx::do_eckart(run, keys, fout);
  rt::close(fout);
  return {dir.read("report"), run.state};
}

// The rotation R that minimises sum_a m_a |R x1_a - x2_a|^2 among proper
// rotations, from the singular value decomposition of the cross moment
// A = sum_a m_a x1_a x2_a^T = U S V^T: R = V diag(1, 1, det(V U^T)) U^T.
math::Mat3 kabsch(const rt::Array<double, 2>& x1, const rt::Array<double, 2>& x2, const std::vector<double>& mass) {
  rt::Array<double, 2> a("a", 3, 3);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      for (std::size_t k = 0; k < mass.size(); ++k)
        a(i, j) += mass[k] * x1(i, static_cast<int>(k) + 1) * x2(j, static_cast<int>(k) + 1);
  const auto [u, s, vt] = test_support::lapack_svd(a);
  rt::Array<double, 2> v("v", 3, 3);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) v(i, j) = vt(j, i);
  const auto det3 = [](const rt::Array<double, 2>& m) {
    return m(1, 1) * (m(2, 2) * m(3, 3) - m(2, 3) * m(3, 2)) - m(1, 2) * (m(2, 1) * m(3, 3) - m(2, 3) * m(3, 1)) +
           m(1, 3) * (m(2, 1) * m(3, 2) - m(2, 2) * m(3, 1));
  };
  const double d = det3(u) * det3(v) < 0.0 ? -1.0 : 1.0;
  math::Mat3 r;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      r(i, j) = v(i, 1) * u(j, 1) + v(i, 2) * u(j, 2) + d * v(i, 3) * u(j, 3);
  return r;
}

TEST(DoEckart, TurnsState1ByTheMassWeightedKabschRotationIntoTheEckartFrame) {
  const Molecule m;
  // State 2: the molecule turned and distorted, then centred again.
  rt::Array<double, 2> x2 = turned(m.x, kvx_test::turning(1.2, -0.8, 2.6));
  const double noise[5][3] = {{0.05, -0.02, 0.01}, {-0.03, 0.04, 0.02}, {0.02, 0.01, -0.06}, {0.0, -0.03, 0.03},
                              {0.04, 0.02, -0.01}};
  double total = 0.0, centre[3] = {0, 0, 0};
  for (int a = 1; a <= 5; ++a) {
    total += m.mass[static_cast<std::size_t>(a - 1)];
    for (int k = 1; k <= 3; ++k) {
      x2(k, a) += noise[a - 1][k - 1];
      centre[k - 1] += m.mass[static_cast<std::size_t>(a - 1)] * x2(k, a);
    }
  }
  for (int a = 1; a <= 5; ++a)
    for (int k = 1; k <= 3; ++k) x2(k, a) -= centre[k - 1] / total;

  for (const bool mirror : {false, true}) {
    input_data::InputData keys = kvx_test::default_keys();
    keys.eckart_mirror = mirror;
    const EckartRun r = run_eckart(pair_of(m, x2), keys);
    const math::Mat3 expected = kabsch(m.x, x2, m.mass);
    const rt::Array<double, 2>& x1 = r.pair(1).x;
    double cross[3] = {0, 0, 0}, centre1[3] = {0, 0, 0}, scale = 0.0;
    for (int a = 1; a <= 5; ++a) {
      const double w = m.mass[static_cast<std::size_t>(a - 1)];
      for (int i = 1; i <= 3; ++i) {
        double want = 0.0;
        for (int k = 1; k <= 3; ++k) want += expected(i, k) * m.x(k, a);
        EXPECT_NEAR(x1(i, a), want, 1e-10) << "mirror " << mirror << ", atom " << a;
        centre1[i - 1] += w * x1(i, a);
        scale += w * x1(i, a) * x1(i, a);
      }
      cross[0] += w * (x1(2, a) * x2(3, a) - x1(3, a) * x2(2, a));
      cross[1] += w * (x1(3, a) * x2(1, a) - x1(1, a) * x2(3, a));
      cross[2] += w * (x1(1, a) * x2(2, a) - x1(2, a) * x2(1, a));
    }
    for (int k = 0; k < 3; ++k) {
      EXPECT_LT(std::fabs(cross[k]), 1e-12 * scale) << "the Eckart condition, component " << k + 1;
      EXPECT_LT(std::fabs(centre1[k]), 1e-12 * total) << "the centres of mass coincide";
    }
    EXPECT_EQ(r.pair(2).x.view().data()[0], x2(1, 1)) << "state 2 never moves";
  }
}

// Six atoms on the axes (1, 2 and 3 bohr from the centre) and the same
// molecule as state 2: the candidates are diag(1,1,1), diag(-1,-1,1),
// diag(1,-1,-1) and diag(-1,1,-1); a candidate that reverses axes p and q
// moves the two atoms on each of them by twice their distance, so its
// deviation is sqrt(8 (p^2 + q^2) / 18) bohr.
rt::Array<double, 2> on_the_axes() {
  rt::Array<double, 2> x("x", 3, 6);
  for (int k = 1; k <= 3; ++k) {
    x(k, 2 * k - 1) = k;
    x(k, 2 * k) = -k;
  }
  return x;
}

kvx_test::Pair axes_pair() {
  kvx_test::Pair p = kvx_test::allocated_pair(6);
  for (int s = 1; s <= 2; ++s) {
    p(s).x = on_the_axes();
    p(s).mass.fill(2.0);
    p(s).sqtmass.fill(std::sqrt(2.0 * 1822.88853));
  }
  return p;
}

const std::string rule = std::string(80, '_');

std::string candidate_block(int j, const char* deviation, const char* d1, const char* d2, const char* d3) {
  const std::string zero = "      0.0000000";
  return rule + "\nEckart rotation   " + std::to_string(j) + "  Delta x = " + deviation + "\n" + d1 + zero + zero +
         "\n" + zero + d2 + zero + "\n" + zero + zero + d3 + "\n";
}

TEST(DoEckart, TheReportBlockListsEveryCandidateAndTheChoice) {
  const char* plus = "      1.0000000";
  const char* minus = "     -1.0000000";
  const std::string candidates = candidate_block(1, "     0.0000000", plus, plus, plus) +
                                 candidate_block(2, "     0.7888509", minus, minus, plus) +
                                 candidate_block(3, "     1.2719838", plus, minus, minus) +
                                 candidate_block(4, "     1.1156036", minus, plus, minus);
  // Automatic: candidate 1 fits exactly and the identity wins the mirror
  // step, named without its trailing blank.
  input_data::InputData keys = kvx_test::default_keys();
  EXPECT_EQ(run_eckart(axes_pair(), keys).report,
            rule + "\nDo Eckart rotation\n\nSet Eckart rotation matrix automatically\n"
                   "The index of Eckart matrix order = 1\n" +
                candidates + rule + "\nSelect rotation   1\nSet mirror operation to E\n");
  // Manual: candidate 3 although candidate 1 fits better. After it the
  // inversion fits best (x alone reversed: sqrt(8 / 18) bohr, against
  // 0.7055697 for "xy", 1.0583545 for "zx", 1.2719838 for "E " and 1.32 for
  // "yz"), so state 1 ends reflected through the yz plane.
  keys.set_eckart_order = 3;
  const EckartRun manual = run_eckart(axes_pair(), keys);
  EXPECT_EQ(manual.report, rule + "\nDo Eckart rotation\n\nSet Eckart rotation matrix manually\n"
                                  "The index of Eckart matrix order = 3\n" +
                               candidates + rule + "\nSelect rotation   3\nSet mirror operation to I\n");
  EXPECT_EQ(manual.pair(1).x(1, 1), -1.0);
  EXPECT_EQ(manual.pair(1).x(2, 3), 2.0);
  // Without the mirror step the line is missing and candidate 3 stays.
  keys.eckart_mirror = false;
  const EckartRun plain = run_eckart(axes_pair(), keys);
  EXPECT_TRUE(plain.report.ends_with(rule + "\nSelect rotation   3\n"));
  EXPECT_EQ(plain.pair(1).x(2, 3), -2.0);
  EXPECT_EQ(plain.pair(1).x(1, 1), 1.0);
  // Keys outside 1..4 choose automatically.
  for (int order : {0, -1, 5}) {
    keys.set_eckart_order = order;
    EXPECT_NE(run_eckart(axes_pair(), keys).report.find("automatically\nThe index of Eckart matrix order = 1\n"),
              std::string::npos)
        << order;
  }
}

TEST(DoEckart, AMirrorImageIsReflectedOntoItsPartner) {
  // Both in their principal-axis frames, state 2 the mirror image of state 1
  // through the yz plane: candidate 1 is then the identity, and the "yz"
  // trial fits with deviation 0.
  Molecule m;
  lib::inertm(5, m.masses(), m.x);
  rt::Array<double, 2> x2 = m.x;
  for (int a = 1; a <= 5; ++a) x2(1, a) = -x2(1, a);
  input_data::InputData keys = kvx_test::default_keys();
  keys.set_eckart_order = 1;
  const EckartRun r = run_eckart(pair_of(m, x2), keys);
  EXPECT_NE(r.report.find("Set mirror operation to yz\n"), std::string::npos) << r.report;
  for (int a = 1; a <= 5; ++a)
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(r.pair(1).x(k, a), x2(k, a), 1e-12);
}

TEST(DoEckart, ADeviationOfAMillionAngstromIsWrittenInExponentForm) {
  kvx_test::Pair p = axes_pair();
  for (int k = 1; k <= 3; ++k) {
    p(2).x(k, 2 * k - 1) = 3.0e6 * k;
    p(2).x(k, 2 * k) = -3.0e6 * k;
  }
  const std::string report = run_eckart(p, kvx_test::default_keys()).report;
  // Candidate 1: each atom moved by (3e6 - 1) k bohr along its axis:
  // sqrt(2 (3e6 - 1)^2 (1 + 4 + 9) / 18) bohr = 1.9757...e6 angstrom.
  const double expected = std::sqrt(2.0 * 14.0 / 18.0) * (3.0e6 - 1.0) * 0.529177249;
  std::ostringstream text;
  text.precision(7);
  text << std::scientific << expected;
  std::string mantissa = text.str().substr(0, 9);  // "1.9799...": seven decimals
  EXPECT_NE(report.find("Eckart rotation   1  Delta x =      " + mantissa + "E+06\n"), std::string::npos)
      << report;
}

// What turning does to state 1: everything that lives in its frame, and
// nothing else.
TEST(TurnState1, TurnsGeometryHessiansModesAndTheCouplingAndDipoleDataOfState1) {
  const Molecule m;
  kvx_test::Pair p = pair_of(m, m.x);
  file_class::states& st = p(1);
  const kvx_test::Matrix h = kvx_test::random_symmetric(15, 3);
  kvx_test::set_hessian_and_modes(st, h);
  st.fc.fill(99.0);  // stale: the turned fc comes from fcm
  for (int a = 1; a <= 5; ++a)
    for (int k = 1; k <= 3; ++k) {
      st.nacme_x(k, a) = 0.1 * k - 0.05 * a;
      for (int j = 1; j <= 3; ++j) st.tdipd_x(k, j, a) = 0.01 * (k + 3 * j) - 0.02 * a;
    }
  for (int k = 1; k <= 3; ++k) st.dip0(k) = 0.3 * k;
  const file_class::states before = st;

  const M3 r = kvx_test::turning(0.3, 1.1, -0.6);
  const math::Mat3 rot = mat3(r);
  input_data::InputData keys = kvx_test::default_keys();
  keys.do_nacme = keys.do_tdipd = true;
  keys.proj_nacme = keys.proj_tdipd = 1;
  keys.eckart_rot = 1;  // the modes are formed before the turn
  kvx::turn_state_1(st, rot, keys);

  // Positions and per-atom vectors: v' = R v. Hessian blocks: R F R^T, in
  // both fc and fcm. Modes: each atom's 3-vector turned. Dipole
  // derivatives: R T R^T per atom, both indices turned.
  for (int a = 1; a <= 5; ++a)
    for (int i = 1; i <= 3; ++i) {
      double x = 0, n = 0;
      for (int k = 1; k <= 3; ++k) {
        x += r[i - 1][k - 1] * before.x(k, a);
        n += r[i - 1][k - 1] * before.nacme_x(k, a);
      }
      EXPECT_NEAR(st.x(i, a), x, 1e-13);
      EXPECT_NEAR(st.nacme_x(i, a), n, 1e-13);
      for (int j = 1; j <= 3; ++j) {
        double t = 0;
        for (int k = 1; k <= 3; ++k)
          for (int l = 1; l <= 3; ++l) t += r[i - 1][k - 1] * before.tdipd_x(k, l, a) * r[j - 1][l - 1];
        EXPECT_NEAR(st.tdipd_x(i, j, a), t, 1e-13) << "tdipd_x(" << i << "," << j << "," << a << ")";
      }
    }
  for (int i = 1; i <= 3; ++i) {
    double d = 0;
    for (int k = 1; k <= 3; ++k) d += r[i - 1][k - 1] * before.dip0(k);
    EXPECT_NEAR(st.dip0(i), d, 1e-13);
  }
  for (int a = 0; a < 5; ++a)
    for (int b = 0; b < 5; ++b)
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
          double f = 0;
          for (int k = 1; k <= 3; ++k)
            for (int l = 1; l <= 3; ++l) f += r[i - 1][k - 1] * h(3 * a + k, 3 * b + l) * r[j - 1][l - 1];
          EXPECT_NEAR(st.fcm(3 * a + i, 3 * b + j), f, 1e-12);
          EXPECT_NEAR(st.fc(3 * a + i, 3 * b + j), f * st.sqtmass(3 * a + i) * st.sqtmass(3 * b + j), 1e-6);
        }
  for (int mode = 1; mode <= 15; ++mode)
    for (int a = 0; a < 5; ++a)
      for (int i = 1; i <= 3; ++i) {
        double c = 0;
        for (int k = 1; k <= 3; ++k) c += r[i - 1][k - 1] * before.cm(3 * a + k, mode);
        EXPECT_NEAR(st.cm(3 * a + i, mode), c, 1e-13);
      }
  // The frequencies and the as-read geometry stay.
  EXPECT_EQ(st.freq(7), before.freq(7));
  EXPECT_EQ(st.x0(1, 1), before.x0(1, 1));

  // Coupling and dipole data that belong to state 2 are not state 1's to
  // turn.
  file_class::states other = before;
  keys.proj_nacme = keys.proj_tdipd = 2;
  kvx::turn_state_1(other, rot, keys);
  EXPECT_EQ(other.nacme_x(1, 1), before.nacme_x(1, 1));
  EXPECT_EQ(other.tdipd_x(1, 2, 3), before.tdipd_x(1, 2, 3));
  EXPECT_EQ(other.dip0(2), before.dip0(2));

  // With eckart_rot 2 the turn comes before the modes are formed: there are
  // none to turn, whatever cm holds.
  file_class::states early = before;
  keys.eckart_rot = 2;
  kvx::turn_state_1(early, rot, keys);
  for (int mode = 1; mode <= 15; ++mode)
    for (int k = 1; k <= 15; ++k) EXPECT_EQ(early.cm(k, mode), before.cm(k, mode));
  EXPECT_NEAR(early.x(1, 1), st.x(1, 1), 1e-15) << "the geometry turns all the same";
}

}  // namespace
}  // namespace eckart_test

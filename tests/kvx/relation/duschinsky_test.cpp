// The Duschinsky results of a state pair on constructed states: a hand-worked
// rotation of two modes, the two-state relations on general modes, the
// reorganization energy against the Hessian's quadratic form, a pure shift
// along one mode, recomputation at every call, and the orthonormality test.
#include "kvx/relation/duschinsky.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "duschinsky_fixtures.hpp"
#include "process.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"
#include "state_fixtures.hpp"

namespace {

using kvx_test::Matrix;
using kvx_test::Pair;

constexpr double tight = 1e-15;

// Three atoms (nine modes). State 1's modes are the unit vectors; state 2's
// turn modes 7 and 8 by the angle with cos 0.6 and sin 0.8. Atom 3 (sqtmass
// 2) sits 0.3 bohr further along x and 0.1 bohr less along y in state 2, so
// Delta(7) = 0.6 and Delta(8) = -0.2. Mode 8 of state 2 is imaginary.
Pair hand_rotation_pair() {
  Pair p = kvx_test::allocated_pair(3);
  for (int i = 1; i <= 2; ++i) {
    p(i).cm = kvx_test::identity(9);
    p(i).sqtmass(7) = p(i).sqtmass(8) = p(i).sqtmass(9) = 2.0;
    for (int k = 1; k <= 3; ++k)
      for (int a = 1; a <= 3; ++a) p(i).x(k, a) = 0.1 * k + a;
  }
  p(2).cm(7, 7) = 0.6, p(2).cm(8, 7) = 0.8;
  p(2).cm(7, 8) = -0.8, p(2).cm(8, 8) = 0.6;
  p(2).x(1, 3) += 0.3;
  p(2).x(2, 3) -= 0.1;
  // State 2's own masses play no part: the displacement is weighted with
  // state 1's.
  p(2).sqtmass(7) = p(2).sqtmass(8) = 3.0;
  const double f1[9] = {-1e-6, 1e-6, 2e-6, 3e-6, 4e-6, 5e-6, 0.01, 0.04, 0.02};
  const double f2[9] = {1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 0.0025, -0.0016, 0.03};
  for (int i = 1; i <= 9; ++i) {
    p(1).freq(i) = f1[i - 1];
    p(2).freq(i) = f2[i - 1];
  }
  return p;
}

TEST(GetKvx, HandWorkedRotationOfTwoModesGivesEveryResult) {
  Pair p = hand_rotation_pair();
  file_class::get_kvx(p);
  const file_class::states& s1 = p(1);
  const file_class::states& s2 = p(2);

  // s of state 1 is C2 itself (C1 = I); state 2's is its transpose.
  EXPECT_NEAR(s1.s(7, 7), 0.6, tight);
  EXPECT_NEAR(s1.s(8, 7), 0.8, tight);
  EXPECT_NEAR(s1.s(7, 8), -0.8, tight);
  EXPECT_NEAR(s2.s(7, 8), 0.8, tight);
  EXPECT_NEAR(s2.s(8, 7), -0.8, tight);
  EXPECT_EQ(s1.s(9, 9), 1.0);
  EXPECT_EQ(s1.s(1, 9), 0.0);

  // d1 = Delta; d2 = -C2^T Delta = (-(0.36 - 0.16), -(-0.48 - 0.12)).
  EXPECT_NEAR(s1.d(7), 0.6, tight);
  EXPECT_NEAR(s1.d(8), -0.2, tight);
  EXPECT_NEAR(s2.d(7), -0.2, tight);
  EXPECT_NEAR(s2.d(8), 0.6, tight);
  // d0 = d sqrt|f|, hr = d0^2 / 2, lam = hr f with the sign of f.
  struct Row {
    const file_class::states* st;
    int mode;
    double d0, hr, lam;
  };
  const Row rows[] = {
      {&s1, 7, 0.06, 0.0018, 1.8e-5},  {&s1, 8, -0.04, 0.0008, 3.2e-5},
      {&s2, 7, -0.01, 5e-5, 1.25e-7},  {&s2, 8, 0.024, 2.88e-4, -4.608e-7},  // imaginary: lam < 0
  };
  for (const Row& r : rows) {
    EXPECT_NEAR(r.st->d0(r.mode), r.d0, 1e-15) << "mode " << r.mode;
    EXPECT_NEAR(r.st->hr(r.mode), r.hr, 1e-16) << "mode " << r.mode;
    EXPECT_NEAR(r.st->lam(r.mode), r.lam, 1e-19) << "mode " << r.mode;
  }
  for (int i : {1, 2, 3, 4, 5, 6, 9}) {
    EXPECT_EQ(s1.d(i), 0.0);
    EXPECT_EQ(s2.hr(i), 0.0);
  }
  EXPECT_NEAR(s1.lamt, 1.8e-5 + 3.2e-5, 1e-19);
  EXPECT_NEAR(s2.lamt, 1.25e-7 - 4.608e-7, 1e-19);
  EXPECT_NEAR(s1.freqt, 0.07, 1e-16);    // modes 7 to 9 only
  EXPECT_NEAR(s2.freqt, 0.0341, 1e-16);  // |f| of the imaginary mode

  const double d_sign1[9] = {1, 1, 1, 1, 1, 1, 1, -1, 1};
  const double d_sign2[9] = {1, 1, 1, 1, 1, 1, -1, 1, 1};
  for (int i = 1; i <= 9; ++i) {
    EXPECT_EQ(s1.d_sign_cart(i), d_sign1[i - 1]) << i;
    EXPECT_EQ(s2.d_sign_cart(i), d_sign2[i - 1]) << i;
  }

  // zptlen = 0.529177249 sqrt(1/|f|) from mode 7 on, 10 before.
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(s1.zptlen(i), 10.0);
  EXPECT_NEAR(s1.zptlen(7), 5.29177249, 1e-14);
  EXPECT_NEAR(s1.zptlen(8), 2.645886245, 1e-14);
  EXPECT_NEAR(s2.zptlen(7), 10.58354498, 1e-14);

  for (const file_class::states* st : {&s1, &s2})
    for (int i = 1; i <= 9; ++i) {
      EXPECT_EQ(st->order(i, 1), i);
      EXPECT_EQ(st->order(i, 2), i);
    }
}

TEST(GetKvx, ImaginaryVibrationGetsAFiniteZeroPointLengthFromItsMagnitude) {
  Pair p = hand_rotation_pair();
  file_class::get_kvx(p);
  // Mode 8 of state 2 has frequency -0.0016: 0.529177249 * sqrt(625).
  EXPECT_TRUE(std::isfinite(p(2).zptlen(8)));
  EXPECT_NEAR(p(2).zptlen(8), 13.229431225, 1e-13);
}

TEST(GetKvx, ZeroFrequencyVibrationKeepsThePlaceholderLengthWithAWarning) {
  Pair p = hand_rotation_pair();
  p(1).freq(9) = 0.0;
  p(2).freq(7) = -0.0;
  const auto [out, status] = kvx_test::printed_and_status([&] { file_class::get_kvx(p); });
  EXPECT_EQ(status, -1);
  EXPECT_EQ(out,
            " Warning! Mode     9 of state 1 has a zero frequency; its zero-point length is left at 10.0\n"
            " Warning! Mode     7 of state 2 has a zero frequency; its zero-point length is left at 10.0\n");
  EXPECT_EQ(p(1).zptlen(9), 10.0);
  EXPECT_EQ(p(2).zptlen(7), 10.0);
  for (const file_class::states* st : {&p(1), &p(2)})
    for (int i = 1; i <= 9; ++i) EXPECT_TRUE(std::isfinite(st->zptlen(i))) << i;

  // The recomputations of the fix-ups do not repeat it.
  const auto [quiet, status2] = kvx_test::printed_and_status([&] { file_class::get_kvx(p, false); });
  EXPECT_EQ(quiet, "");
  EXPECT_EQ(status2, -1);
}

// Five atoms with unit-free random geometries, masses and Hessians; mode 8
// of state 2 made imaginary by a negative eigenvalue.
Pair general_pair(unsigned seed) {
  const int natom = 5, n3 = 15;
  Pair p = kvx_test::allocated_pair(natom);
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int a = 1; a <= natom; ++a) {
    const double sqm = std::sqrt(1822.88853 * (1.0 + 15.0 * (u(gen) + 1.0)));
    for (int k = 1; k <= 3; ++k) {
      p(1).x(k, a) = 2.0 * u(gen);
      p(2).x(k, a) = p(1).x(k, a) + 0.1 * u(gen);
      p(1).sqtmass(3 * (a - 1) + k) = p(2).sqtmass(3 * (a - 1) + k) = sqm;
    }
  }
  for (int i = 1; i <= 2; ++i) {
    Matrix h = kvx_test::random_symmetric(n3, seed + static_cast<unsigned>(i));
    for (int k = 1; k <= n3; ++k) h(k, k) += i == 2 ? 0.5 : 3.0;  // state 2 gets negative eigenvalues
    for (int a = 1; a <= n3; ++a)
      for (int b = 1; b <= n3; ++b) h(a, b) *= 1e-4;
    kvx_test::set_hessian_and_modes(p(i), h);
  }
  return p;
}

TEST(GetKvx, DuschinskyMatricesAreOrthogonalTransposesAndMapOneStatesCoordinatesOntoTheOthers) {
  for (unsigned seed : {1u, 2u, 3u}) {
    Pair p = general_pair(seed);
    file_class::get_kvx(p);
    const file_class::states& s1 = p(1);
    const file_class::states& s2 = p(2);
    const int n3 = s1.n3;
    EXPECT_LT(kvx_test::orthonormality_error(s1.s), 1e-10);
    EXPECT_LT(kvx_test::orthonormality_error(s2.s), 1e-10);
    for (int i = 1; i <= n3; ++i) {
      double s2d1 = 0.0;
      for (int j = 1; j <= n3; ++j) {
        EXPECT_EQ(s2.s(i, j), s1.s(j, i));
        s2d1 += s2.s(i, j) * s1.d(j);
      }
      EXPECT_NEAR(s2.d(i), -s2d1, 1e-10) << "d(2) = -s(2) d(1), mode " << i;
    }

    // Q1 = s(1) Q2 + d(1) for any geometry x, with Q = C^T M^(1/2) (x - x_state).
    std::mt19937 gen(seed + 100);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> q1(n3, 0.0), q2(n3, 0.0);
    std::vector<double> dx1(n3), dx2(n3);
    for (int a = 1; a <= s1.natom; ++a)
      for (int k = 1; k <= 3; ++k) {
        const int ak = 3 * (a - 1) + k;
        const double x = s1.x(k, a) + 0.2 * u(gen);
        dx1[ak - 1] = s1.sqtmass(ak) * (x - s1.x(k, a));
        dx2[ak - 1] = s1.sqtmass(ak) * (x - s2.x(k, a));
      }
    for (int i = 1; i <= n3; ++i)
      for (int k = 1; k <= n3; ++k) {
        q1[i - 1] += s1.cm(k, i) * dx1[k - 1];
        q2[i - 1] += s2.cm(k, i) * dx2[k - 1];
      }
    for (int i = 1; i <= n3; ++i) {
      double rhs1 = s1.d(i), rhs2 = s2.d(i);
      for (int j = 1; j <= n3; ++j) {
        rhs1 += s1.s(i, j) * q2[j - 1];
        rhs2 += s2.s(i, j) * q1[j - 1];
      }
      EXPECT_NEAR(q1[i - 1], rhs1, 1e-9) << "Q1 = s(1) Q2 + d(1), mode " << i;
      EXPECT_NEAR(q2[i - 1], rhs2, 1e-9) << "Q2 = s(2) Q1 + d(2), mode " << i;
    }
  }
}

TEST(GetKvx, TotalReorganizationEnergyIsHalfTheHessiansQuadraticFormOfTheDisplacement) {
  for (unsigned seed : {4u, 5u, 6u}) {
    Pair p = general_pair(seed);
    ASSERT_LT(p(2).freq(1), 0.0);  // an imaginary mode takes part
    file_class::get_kvx(p);
    const std::vector<double> delta = kvx_test::mass_weighted_difference(p);
    for (int i = 1; i <= 2; ++i) {
      const double expected = kvx_test::half_quadratic_form(p(i).fcm, delta);
      EXPECT_NEAR(p(i).lamt, expected, 1e-8 * std::fabs(expected)) << "state " << i << ", seed " << seed;
    }
  }
}

TEST(GetKvx, IdenticalGeometriesGiveNoDisplacementHuangRhysFactorOrReorganizationEnergy) {
  Pair p = general_pair(7);
  p(2).x = p(1).x;
  file_class::get_kvx(p);
  for (int st = 1; st <= 2; ++st) {
    for (int i = 1; i <= p(st).n3; ++i) {
      EXPECT_EQ(p(st).d(i), 0.0);
      EXPECT_EQ(p(st).d0(i), 0.0);
      EXPECT_EQ(p(st).hr(i), 0.0);
      EXPECT_EQ(p(st).lam(i), 0.0);
      EXPECT_EQ(p(st).d_sign_cart(i), 1.0);
    }
    EXPECT_EQ(p(st).lamt, 0.0);
  }
}

TEST(GetKvx, ShiftAlongOneModeOfACommonHessianIsThatModesDisplacementAlone) {
  const int k = 10;
  const double delta = 0.37;
  Pair p = general_pair(8);
  // One Hessian for both states, state 1's, and state 2 at
  // x1 + delta M^(-1/2) C1(:, k).
  p(2).fcm = p(1).fcm;
  p(2).cm = p(1).cm;
  p(2).freq = p(1).freq;
  for (int a = 1; a <= p(1).natom; ++a)
    for (int c = 1; c <= 3; ++c) {
      const int ac = 3 * (a - 1) + c;
      p(2).x(c, a) = p(1).x(c, a) + delta * p(1).cm(ac, k) / p(1).sqtmass(ac);
    }
  file_class::get_kvx(p);
  const double omega = p(1).freq(k);
  ASSERT_GT(omega, 0.0);
  for (int st = 1; st <= 2; ++st) {
    EXPECT_LT(kvx_test::orthonormality_error(p(st).s), 1e-12);
    for (int i = 1; i <= p(st).n3; ++i) EXPECT_NEAR(std::fabs(p(st).s(i, i)), 1.0, 1e-12);
    for (int i = 1; i <= p(st).n3; ++i) {
      const double sign = st == 1 ? 1.0 : -1.0;
      EXPECT_NEAR(p(st).d(i), i == k ? sign * delta : 0.0, 1e-12) << "state " << st << ", mode " << i;
      if (i == k)
        EXPECT_NEAR(p(st).hr(i), 0.5 * omega * delta * delta, 1e-12 * omega) << "state " << st;
      else
        EXPECT_LT(p(st).hr(i), 1e-24) << "state " << st << ", mode " << i;
    }
    EXPECT_NEAR(p(st).lamt, 0.5 * omega * omega * delta * delta, 1e-12 * omega * omega);
  }
}

TEST(GetKvx, RecomputesEveryResultFromScratchAtEachCall) {
  Pair p = general_pair(9);
  file_class::get_kvx(p);
  const Pair first = p;
  // Leftovers of an earlier call must not show.
  for (int st = 1; st <= 2; ++st) {
    p(st).s.fill(99.0);
    for (auto* a : {&p(st).d, &p(st).d0, &p(st).hr, &p(st).lam, &p(st).d_sign_cart, &p(st).zptlen}) a->fill(99.0);
    p(st).order.fill(0);
    p(st).lamt = p(st).freqt = 99.0;
  }
  file_class::get_kvx(p);
  for (int st = 1; st <= 2; ++st) {
    const file_class::states& a = first(st);
    const file_class::states& b = p(st);
    for (int i = 1; i <= a.n3; ++i) {
      for (int j = 1; j <= a.n3; ++j) EXPECT_EQ(b.s(i, j), a.s(i, j));
      EXPECT_EQ(b.d(i), a.d(i));
      EXPECT_EQ(b.d0(i), a.d0(i));
      EXPECT_EQ(b.hr(i), a.hr(i));
      EXPECT_EQ(b.lam(i), a.lam(i));
      EXPECT_EQ(b.d_sign_cart(i), a.d_sign_cart(i));
      EXPECT_EQ(b.zptlen(i), a.zptlen(i));
      EXPECT_EQ(b.order(i, 1), i);
      EXPECT_EQ(b.order(i, 2), i);
    }
    EXPECT_EQ(b.lamt, a.lamt);
    EXPECT_EQ(b.freqt, a.freqt);
  }

  // Reversing mode m of state 2 and calling again flips exactly what depends
  // on its sign.
  const int m = 11;
  for (int k = 1; k <= p(2).n3; ++k) p(2).cm(k, m) = -p(2).cm(k, m);
  file_class::get_kvx(p);
  for (int i = 1; i <= p(1).n3; ++i) {
    EXPECT_EQ(p(1).s(i, m), -first(1).s(i, m));
    EXPECT_EQ(p(2).s(m, i), -first(2).s(m, i));
    EXPECT_EQ(p(1).d(i), first(1).d(i));
    for (int st = 1; st <= 2; ++st) {
      EXPECT_EQ(p(st).hr(i), first(st).hr(i));
      EXPECT_EQ(p(st).lam(i), first(st).lam(i));
      EXPECT_EQ(p(st).zptlen(i), first(st).zptlen(i));
    }
  }
  EXPECT_EQ(p(2).d(m), -first(2).d(m));
  EXPECT_EQ(p(2).d0(m), -first(2).d0(m));
  EXPECT_EQ(p(2).d_sign_cart(m), -first(2).d_sign_cart(m));
  for (int st = 1; st <= 2; ++st) {
    EXPECT_EQ(p(st).lamt, first(st).lamt);
    EXPECT_EQ(p(st).freqt, first(st).freqt);
  }
}

TEST(GetKvx, DiatomicKeepsEveryPlaceholderLengthAndHasNoVibrationSum) {
  Pair p = kvx_test::allocated_pair(2);
  for (int i = 1; i <= 2; ++i) {
    p(i).cm = kvx_test::identity(6);
    for (int m = 1; m <= 6; ++m) p(i).freq(m) = 0.001 * m;
  }
  p(2).x(3, 2) = 0.5;  // atom 2 moves along z: mode 6
  file_class::get_kvx(p);
  for (int st = 1; st <= 2; ++st) {
    for (int m = 1; m <= 6; ++m) EXPECT_EQ(p(st).zptlen(m), 10.0);
    EXPECT_EQ(p(st).freqt, 0.0);
    // lamt counts modes 1 to 6 all the same: 1/2 (0.5)^2 * 0.006^2.
    EXPECT_NEAR(p(st).lamt, 0.5 * 0.25 * 0.006 * 0.006, 1e-20);
  }
}

TEST(GetKvx, ModeMatrixThatIsNotOrthonormalStopsTheRunAfterTheZeroPointLengths) {
  // State 1's mode 2 is stretched: one line for it, then the stop; state 2
  // (also broken) is not tested.
  Pair p = hand_rotation_pair();
  p(1).cm(2, 2) = 1.5;
  p(2).cm(1, 1) = 2.0;
  int status = -1;
  std::string text;
  testing::internal::CaptureStdout();
  try {
    file_class::get_kvx(p);
  } catch (const rt::Termination& t) {
    status = t.status();
    text = t.text();
  }
  rt::flush(rt::stdout_unit);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "  c * c  (   2,   2 ) =       0.225000E+01\n");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(text, " Test fc: fc matrix is not orthogonal! Largest deviation of c^T c from the identity: 1.2500E+00 at "
                  "row 2, column 2 (the squared length of mode 2 less 1); rounding leaves at most 1.9984E-14 (10 n "
                  "eps, n = 9). Stop!");
  EXPECT_NEAR(p(2).zptlen(7), 10.58354498, 1e-14);  // replaced before the test
  EXPECT_EQ(p(1).s(1, 1), 0.0);                      // nothing after it
}

// test_fc as the user sees it, through the probe program. A 3 x 3 matrix may
// stand off orthonormality by the rounding of its size, 10 n eps =
// 6.6613e-15.
struct TestFcCase {
  const char* what;
  std::vector<double> matrix;  // 3 x 3, column by column
  int status;
  const char* out;
  const char* named;  // the largest deviation and where, as the stop names it
};

TEST(TestFc, PassesWithinTheRoundingOfItsSizeAndOtherwisePrintsTheDiagonalLinesAndNamesTheLargestDeviation) {
  const double near = std::sqrt(1.0 + 5e-15), small = std::sqrt(1.0 - 2e-14);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<TestFcCase> cases = {
      {"the identity passes", {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0, "passed\n", ""},
      {"a reflection with permuted axes passes", {0, -1, 0, 1, 0, 0, 0, 0, 1}, 0, "passed\n", ""},
      {"deviations within 10 n eps pass", {1, 5e-15, 0, 0, 1, 0, 0, 0, near}, 0, "passed\n", ""},
      {"a diagonal element of 1.5625 fails with its line", {1, 0, 0, 0, 1, 0, 0, 0, 1.25}, 1,
       "  c * c  (   3,   3 ) =       0.156250E+01\n",
       "5.6250E-01 at row 3, column 3 (the squared length of mode 3 less 1)"},
      {"a diagonal element 1 - 2e-14 fails with its line", {small, 0, 0, 0, 1, 0, 0, 0, 1}, 1,
       "  c * c  (   1,   1 ) =       0.100000E+01\n", "E-14 at row 1, column 1 (the squared length of mode 1 less 1)"},
      {"an off-diagonal element 2e-14 fails without a line", {1, 2e-14, 0, 0, 1, 0, 0, 0, 1}, 1, "",
       "2.0000E-14 at row 1, column 2 (the overlap of modes 1 and 2)"},
      {"an off-diagonal element -2e-14 fails without a line", {1, 0, 0, 0, 1, 0, -2e-14, 0, 1}, 1, "",
       "-2.0000E-14 at row 1, column 3 (the overlap of modes 1 and 3)"},
      {"every failing diagonal element has its line, in order; the largest is named", {1.1, 0, 0, 0, 1, 0, 0, 0, 0.9},
       1, "  c * c  (   1,   1 ) =       0.121000E+01\n  c * c  (   3,   3 ) =       0.810000E+00\n",
       "2.1000E-01 at row 1, column 1 (the squared length of mode 1 less 1)"},
      {"a mode that is not a number fails, named first", {1, 0, 0, 0, nan, 0, 0, 0, 1}, 1,
       "  c * c  (   2,   2 ) =                NaN\n", "NaN at row 1, column 2 (the overlap of modes 1 and 2)"},
  };
  const std::string stop = "STOP  Test fc: fc matrix is not orthogonal! Largest deviation of c^T c from the identity: ";
  for (const TestFcCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"3"};
    for (double v : c.matrix) {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.17g", v);
      args.emplace_back(buf);
    }
    const test_support::ProcessResult r = test_support::run_process(TEST_FC_PROBE, args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    if (c.status == 0) {
      EXPECT_EQ(r.err, "");
      continue;
    }
    EXPECT_EQ(r.err.rfind(stop, 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("; rounding leaves at most 6.6613E-15 (10 n eps, n = 3). Stop!\n"), std::string::npos)
        << r.err;
  }
}

// The mode set of a large molecule carries rounding of the order of n eps in
// c^T c (0.6 to 0.9 n eps measured at 3,000 to 6,000 modes), above an
// absolute 1e-12 from about 4,500 modes on. Here 700 orthonormal columns
// computed in floating point (the DCT-II basis) pass, also with an overlap
// of 1.3e-12 put between two of them (8.4 n eps, within the rounding of the
// size); a loss of 1e-9, or a mode that is not a number, stops the run
// naming the deviation and where it stands.
TEST(TestFc, ALargeModeSetPassesWithinTheRoundingOfItsSizeAndARealLossStopsNamingIt) {
  constexpr int n = 700;
  const double pi = std::acos(-1.0);
  rt::Array<double, 2> basis("c", n, n);
  for (int k = 1; k <= n; ++k)
    for (int j = 1; j <= n; ++j)
      basis(j, k) = k == 1 ? std::sqrt(1.0 / n) : std::sqrt(2.0 / n) * std::cos(pi * (j - 0.5) * (k - 1) / n);
  const auto with_overlap = [&](double delta) {
    rt::Array<double, 2> c = basis;
    for (int j = 1; j <= n; ++j) c(j, 423) += delta * basis(j, 17);
    return c;
  };
  const auto ending = [](const rt::Array<double, 2>& c) {
    std::string text = "passed";
    testing::internal::CaptureStdout();
    try {
      kvx::test_fc(n, c);
    } catch (const rt::Termination& t) {
      text = t.text();
    }
    rt::flush(rt::stdout_unit);
    return std::pair{text, testing::internal::GetCapturedStdout()};
  };
  EXPECT_EQ(ending(basis).first, "passed");
  EXPECT_EQ(ending(with_overlap(1.3e-12)).first, "passed");

  const auto [lost, lost_lines] = ending(with_overlap(1e-9));
  EXPECT_EQ(lost, " Test fc: fc matrix is not orthogonal! Largest deviation of c^T c from the identity: 1.0000E-09 at "
                  "row 17, column 423 (the overlap of modes 17 and 423); rounding leaves at most 1.5543E-12 (10 n "
                  "eps, n = 700). Stop!");
  EXPECT_EQ(lost_lines, "");

  rt::Array<double, 2> not_a_number = basis;
  not_a_number(5, 7) = std::numeric_limits<double>::quiet_NaN();
  const auto [nan, nan_lines] = ending(not_a_number);
  EXPECT_NE(nan.find("identity: NaN at row 1, column 7 (the overlap of modes 1 and 7)"), std::string::npos) << nan;
  EXPECT_EQ(nan_lines, "  c * c  (   7,   7 ) =                NaN\n");
}

}  // namespace

// The Duschinsky results, the shared Hessian and the fix-ups on the real
// NWChem formaldehyde pair (S0 and the cation D0), each state read, framed
// and diagonalised by the run's own steps.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "duschinsky_fixtures.hpp"
#include "kvx/relation/duschinsky.hpp"
#include "kvx/state/inertial_frame.hpp"
#include "kvx/relation/mode_fixups.hpp"
#include "kvx/state/normal_modes.hpp"
#include "process.hpp"
#include "scratch_dir.hpp"
#include "state_fixtures.hpp"

namespace {

using kvx_test::Pair;

// The pair is prepared once for the whole suite, because reading and diagonalising both states is
// the same work for every test. The tests change their pair, so each takes a copy through pair()
// and leaves pair_ as it was.
class FormaldehydePair : public testing::Test {
protected:
  static void SetUpTestSuite() {
    pair_ = std::make_unique<Pair>("state", 2);
    const char* files[2] = {"h2co_s0.out", "h2co_cation.out"};
    for (int i = 1; i <= 2; ++i) {
      // The pair counts its states from 1, the file array from 0.
      file_class::states& st = (*pair_)(i);
      st = kvx_test::read_state(kvx_test::nwchem_file(files[i - 1]));
      file_class::get_inertial(st);
      file_class::get_proj_hessian(st, 1);
      file_class::get_freq(st);
    }
  }
  static void TearDownTestSuite() { pair_.reset(); }

  // A fresh copy of the prepared pair for each test.
  Pair pair() const { return *pair_; }

  static std::unique_ptr<Pair> pair_;
};

// Empty until SetUpTestSuite fills it, so pair() may be called only from within a running test of
// the suite.
std::unique_ptr<Pair> FormaldehydePair::pair_;

TEST_F(FormaldehydePair, DuschinskyMatricesAreOrthogonalTransposesAndTheDisplacementsAgree) {
  Pair p = pair();
  file_class::get_kvx(p);
  const file_class::states& s1 = p(1);
  const file_class::states& s2 = p(2);
  ASSERT_EQ(s1.n3, 12);
  EXPECT_LT(kvx_test::orthonormality_error(s1.s), 1e-10);
  EXPECT_LT(kvx_test::orthonormality_error(s2.s), 1e-10);
  double largest_d = 0.0;
  for (int i = 1; i <= 12; ++i) largest_d = std::max(largest_d, std::fabs(s1.d(i)));
  // With no displacement the relation below would hold trivially and its tolerance, scaled by
  // largest_d, would be zero.
  ASSERT_GT(largest_d, 1.0);  // the cation's geometry differs
  for (int i = 1; i <= 12; ++i) {
    double s2d1 = 0.0;
    for (int j = 1; j <= 12; ++j) {
      EXPECT_EQ(s2.s(i, j), s1.s(j, i));
      s2d1 += s2.s(i, j) * s1.d(j);
    }
    // Q1 = s(1) Q2 + d(1) solved for Q2 gives Q2 = s(2) Q1 - s(2) d(1), as s(2) is the inverse of
    // s(1); hence d(2) = -s(2) d(1).
    EXPECT_NEAR(s2.d(i), -s2d1, 1e-10 * largest_d) << "mode " << i;
  }
}

TEST_F(FormaldehydePair, TotalReorganizationEnergyIsHalfEachProjectedHessiansQuadraticForm) {
  Pair p = pair();
  file_class::get_kvx(p);
  const std::vector<double> delta = kvx_test::mass_weighted_difference(p);
  for (int i = 1; i <= 2; ++i) {
    // The sign of delta cancels in a quadratic form, so one difference vector serves both states,
    // each with its own Hessian.
    const double expected = kvx_test::half_quadratic_form(p(i).fcm, delta);
    ASSERT_GT(expected, 0.0);
    EXPECT_NEAR(p(i).lamt, expected, 1e-8 * expected) << "state " << i;
  }
}

TEST_F(FormaldehydePair, FrequencySumsAndZeroPointLengthsFollowNWChemsFrequencies) {
  Pair p = pair();
  file_class::get_kvx(p);
  const double* printed[2] = {kvx_test::s0_projected, kvx_test::d0_projected};
  for (int st = 1; st <= 2; ++st) {
    double sum = 0.0;
    for (int m = 7; m <= 12; ++m) {
      // The printed tables hold the vibrations alone: mode 7 is entry 0, mode 12 entry 5. A
      // wavenumber of 2194.746307 would be 0.01 hartree and give a length of 5.29177249.
      const double cm1 = printed[st - 1][m - 7];
      sum += cm1;
      // 0.529177249 / sqrt(omega), omega in hartree.
      const double expected = 0.529177249 / std::sqrt(cm1 / 219474.6307);
      EXPECT_NEAR(p(st).zptlen(m), expected, 1e-5 * expected) << "state " << st << ", mode " << m;
    }
    // The six rigid motions keep the assigned placeholder, so the comparison can be exact.
    for (int m = 1; m <= 6; ++m) EXPECT_EQ(p(st).zptlen(m), 10.0);
    EXPECT_NEAR(kvx_test::wavenumber(p(st).freqt), sum, 0.1) << "state " << st;
  }
}

TEST_F(FormaldehydePair, SharedHessianGivesTheIdentityDuschinskyMatrix) {
  for (int same_hessian : {1, 2}) {
    Pair p = pair();
    // This must come before get_kvx, which works out s and d from the modes the states hold at the
    // call.
    file_class::use_same_hessian(p, same_hessian);
    file_class::get_kvx(p);
    for (int st = 1; st <= 2; ++st)
      for (int i = 1; i <= 12; ++i)
        for (int j = 1; j <= 12; ++j)
          EXPECT_NEAR(p(st).s(i, j), i == j ? 1.0 : 0.0, 1e-12) << same_hessian << " " << i << "," << j;
    // Both displacements project the same geometry difference onto the same modes, with opposite
    // signs.
    for (int i = 1; i <= 12; ++i) EXPECT_EQ(p(2).d(i), -p(1).d(i));
  }
}

TEST_F(FormaldehydePair, FixUpsLeaveNonNegativeMatchedElementsAndProperRotations) {
  Pair p = pair();
  file_class::get_kvx(p);
  file_class::set_positive_diag(p, true);
  // Checked before set_proper_rotation runs, so the test claims nothing about these signs
  // afterwards.
  for (int i = 1; i <= 12; ++i) EXPECT_GE(p(1).s(i, i), 0.0) << "mode " << i;

  file_class::set_proper_rotation(p, true);
  for (int st = 1; st <= 2; ++st) {
    // An orthonormal matrix has determinant 1 or -1; the value 1 rules out a reflection.
    EXPECT_NEAR(kvx_test::determinant(p(st).cm), 1.0, 1e-10) << "state " << st;
    EXPECT_LT(kvx_test::orthonormality_error(p(st).s), 1e-10);
  }
}

// The program runs the shared Hessian, the Duschinsky step and the fix-ups
// on the real pair without a stop, also with every one of them switched on.
TEST(KvxProgramTwoStateSteps, RunToTheEndOnTheRealPairWithTheSharedHessianAndBothFixUps) {
  const char* settings[] = {
      "positive_diag = T, proper_rotation = T",
      "same_hessian = 2, positive_diag = T, proper_rotation = T",
  };
  for (const char* keys : settings) {
    test_support::ScratchDir dir;
    kvx_test::copy_into(dir, kvx_test::nwchem_file("h2co_s0.out"), "h2co_s0.out");
    kvx_test::copy_into(dir, kvx_test::nwchem_file("h2co_cation.out"), "h2co_cation.out");
    // The file names are relative, so the program must run in the scratch directory that holds the
    // copies.
    dir.write("kvx.inp", std::string("&kvx\n  ffreq = 'h2co_s0.out', 'h2co_cation.out'\n  ") + keys + "\n/\n");
    const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
    EXPECT_EQ(r.status, 0) << keys << "\n" << r.out << r.err;
    // The orthonormality test prints such a line for each mode whose squared length is off. A bad
    // overlap between two modes prints none, but its stop shows in the exit status.
    EXPECT_EQ(r.out.find("c * c"), std::string::npos) << keys;
    EXPECT_EQ(r.err, "") << keys;
  }
}

}  // namespace


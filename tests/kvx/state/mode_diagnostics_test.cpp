// The mode diagnostics that no run calls: what each writes on its unit for
// hand-made modes and overlap matrices.
#include "kvx/state/mode_diagnostics.hpp"

#include <gtest/gtest.h>

#include <string>

#include "duschinsky_fixtures.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"

namespace {

using kvx_test::Matrix;

// What f writes on a unit opened on a scratch file, and how it ended (-1:
// it returned).
template <class F>
std::pair<std::string, int> written_on_unit(F&& f) {
  test_support::ScratchDir dir;
  const int unit = rt::get_free_fid();
  rt::open_write(unit, dir.file("dbg"), rt::WriteMode::replace);
  int status = -1;
  try {
    f(unit);
  } catch (const rt::Termination& t) {
    status = t.status();
  }
  rt::close(unit);
  return {dir.read("dbg"), status};
}

// Nine modes, the first six of them the unit vectors that span the rigid
// motions here.
Matrix rigid_vectors() {
  Matrix l("l", 9, 6);
  for (int i = 1; i <= 6; ++i) l(i, i) = 1.0;
  return l;
}

TEST(TestOrthLnmode, WritesNothingForModesThatSeparateFromTheRigidMotionsEvenWhenReversed) {
  Matrix c = kvx_test::identity(9);
  kvx_test::negate_column(c, 3);
  kvx_test::negate_column(c, 8);
  const auto [text, status] =
      written_on_unit([&](int unit) { kvx::test_orth_lnmode(unit, 9, rigid_vectors(), c, 1e-3); });
  EXPECT_EQ(text, "");
  EXPECT_EQ(status, -1);
}

TEST(TestOrthLnmode, ListsTheRigidModeOutsideTheSpanAndTheVibrationInsideIt) {
  // Mode 1 = 0.8 e1 + 0.6 e7, mode 7 = -0.6 e1 + 0.8 e7.
  Matrix c = kvx_test::identity(9);
  c(1, 1) = 0.8, c(7, 1) = 0.6;
  c(1, 7) = -0.6, c(7, 7) = 0.8;
  const auto [text, status] =
      written_on_unit([&](int unit) { kvx::test_orth_lnmode(unit, 9, rigid_vectors(), c, 1e-3); });
  EXPECT_EQ(text,
            "\n"
            "  Begin testing normal mode\n"
            "     1            0.6400000\n"
            "     7     1     -0.6000000\n"
            "  End   testing normal mode\n"
            "\n");
  EXPECT_EQ(status, -1);
}

TEST(TestOrth, WritesNothingForOrthonormalColumnsEvenWhenReversed) {
  Matrix a("a", 3, 2);
  a(1, 1) = -1.0;
  a(2, 2) = 1.0;
  const auto [text, status] = written_on_unit([&](int unit) { kvx::test_orth(unit, 3, 2, a, 1e-3); });
  EXPECT_EQ(text, "");
}

TEST(TestOrth, ListsEveryElementOfATransposeAOutsideTheTolerance) {
  // Columns (1, 0, 0) and (0.1, 1, 0): a^T a = [1 0.1; 0.1 1.01].
  Matrix a("a", 3, 2);
  a(1, 1) = 1.0;
  a(1, 2) = 0.1, a(2, 2) = 1.0;
  const auto [text, status] = written_on_unit([&](int unit) { kvx::test_orth(unit, 3, 2, a, 1e-3); });
  EXPECT_EQ(text,
            "\n"
            "  Begin testing orthogonality\n"
            "     1     2      0.1000000\n"
            "     2     1      0.1000000\n"
            "     2     2      1.0100000\n"
            "  End   testing orthogonality\n"
            "\n");
  // A looser tolerance lets the same matrix pass.
  EXPECT_EQ(written_on_unit([&](int unit) { kvx::test_orth(unit, 3, 2, a, 0.2); }).first, "");
}

TEST(Tunemode, PairsByLargestMagnitudeWithinRigidAndVibrationalBlocksPrintsThePairsAndStops) {
  Matrix k("kvx_brask", 8, 8);
  k(1, 2) = 0.9, k(2, 1) = -0.9;  // a tie: the first in row order wins
  k(3, 3) = 0.5;
  k(4, 5) = 0.7, k(5, 4) = 0.6;
  // Row and column 6 hold nothing: the step that is left with them pairs them.
  k(7, 1) = 5.0, k(1, 8) = -4.0;  // across the blocks: never paired
  k(7, 7) = 0.2, k(7, 8) = 0.3, k(8, 7) = 0.4, k(8, 8) = 0.1;
  rt::Array<double, 1> d("d_brask", 8), omgg("omgg_brask", 8), omge("omge_brask", 8);
  for (int i = 1; i <= 8; ++i) d(i) = 0.1 * i, omgg(i) = 0.01 * i, omge(i) = -0.02 * i;
  Matrix k_tune("kvx_tune", 8, 8);
  rt::Array<double, 1> d_tune("d_tune", 8), omgg_tune("omgg_tune", 8), omge_tune("omge_tune", 8);

  const auto [text, status] = written_on_unit([&](int unit) {
    kvx::tunemode(8, 8, k, k_tune, d, d_tune, omgg, omgg_tune, omge, omge_tune, unit);
  });
  const std::string rule(80, '-');
  EXPECT_EQ(text, rule + "\n" +
                      "         1         1         2          0.90000000\n"
                      "         2         2         1         -0.90000000\n"
                      "         3         4         5          0.70000000\n"
                      "         4         5         4          0.60000000\n"
                      "         5         3         3          0.50000000\n"
                      "         6         6         6          0.00000000\n"
                      "         7         8         7          0.40000000\n"
                      "         8         7         8          0.30000000\n" +
                      rule + "\n");
  EXPECT_EQ(status, 0);
  for (int i = 1; i <= 8; ++i) {
    for (int j = 1; j <= 8; ++j) EXPECT_EQ(k_tune(i, j), k(i, j));
    EXPECT_EQ(d_tune(i), d(i));
    EXPECT_EQ(omgg_tune(i), omgg(i));
    EXPECT_EQ(omge_tune(i), omge(i));
  }
}

}  // namespace

// The shared Hessian and the two sign fix-ups on constructed pairs: what
// each copies or reverses, and that the Duschinsky results describe the
// modes they leave.
#include "kvx/relation/mode_fixups.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "duschinsky_fixtures.hpp"
#include "kvx/relation/duschinsky.hpp"

namespace {

using kvx_test::Matrix;
using kvx_test::Pair;

// Four atoms (twelve modes) with different Hessians, masses and geometries.
Pair constructed_pair(unsigned seed) {
  const int natom = 4, n3 = 12;
  Pair p = kvx_test::allocated_pair(natom);
  for (int st = 1; st <= 2; ++st) {
    Matrix h = kvx_test::random_symmetric(n3, seed + 10 * static_cast<unsigned>(st));
    for (int k = 1; k <= n3; ++k) h(k, k) += 4.0;
    kvx_test::set_hessian_and_modes(p(st), h);
    for (int a = 1; a <= n3; ++a)
      for (int b = 1; b <= n3; ++b) p(st).fc(a, b) = 10.0 * st + h(a, b);  // any Cartesian form will do
    // No step forms c; a pair that holds one has it copied along.
    p(st).c.allocate(n3, n3);
    for (int a = 1; a <= n3; ++a)
      for (int b = 1; b <= n3; ++b) p(st).c(a, b) = p(st).cm(a, b) / (1.0 + st);
    for (int a = 1; a <= natom; ++a)
      for (int k = 1; k <= 3; ++k) {
        p(st).x(k, a) = a + 0.3 * k + (st == 2 ? 0.05 * (a - k) : 0.0);
        p(st).sqtmass(3 * (a - 1) + k) = std::sqrt(1822.88853 * (1.0 + a));
      }
  }
  return p;
}

bool same(const Matrix& a, const Matrix& b) {
  if (a.size() != b.size()) return false;
  for (rt::index_t i = 0; i < a.size(); ++i)
    if (a.data()[i] != b.data()[i]) return false;
  return true;
}

// Columns of a that are the negatives of those of b; any other difference
// is a failure.
std::vector<int> reversed_columns(const Matrix& a, const Matrix& b) {
  std::vector<int> reversed;
  for (int j = 1; j <= a.extent(2); ++j) {
    bool equal = true, negated = true;
    for (int i = 1; i <= a.extent(1); ++i) {
      equal = equal && a(i, j) == b(i, j);
      negated = negated && a(i, j) == -b(i, j);
    }
    if (negated && !equal) reversed.push_back(j);
    EXPECT_TRUE(equal || negated) << "column " << j << " changed otherwise";
  }
  return reversed;
}

// A sentinel in a result that the fix-ups do not read shows whether
// get_kvx ran.
void mark_results(Pair& p) {
  p(1).lamt = 42.0;
  p(2).lamt = 42.0;
}

TEST(UseSameHessian, OneOrTwoCopiesThatStatesHessiansAndModesIntoTheOtherAndNothingElse) {
  for (int same_hessian : {1, 2}) {
    Pair p = constructed_pair(1);
    const Pair before = p;
    file_class::use_same_hessian(p, same_hessian);
    const int from = same_hessian, to = 3 - same_hessian;
    for (auto member : {&file_class::states::fcm, &file_class::states::fc, &file_class::states::cm,
                        &file_class::states::c}) {
      EXPECT_TRUE(same(p(to).*member, before(from).*member)) << same_hessian;
      EXPECT_TRUE(same(p(from).*member, before(from).*member)) << same_hessian;
    }
    for (int i = 1; i <= 12; ++i) EXPECT_EQ(p(to).freq(i), before(to).freq(i));
    EXPECT_TRUE(same(p(to).x, before(to).x));
    for (int i = 1; i <= 12; ++i) EXPECT_EQ(p(to).sqtmass(i), before(to).sqtmass(i));

    // One set of modes: s = I; d(2) exactly -d(1); d0 with each state's own
    // frequencies.
    file_class::get_kvx(p);
    for (int st = 1; st <= 2; ++st) {
      for (int i = 1; i <= 12; ++i)
        for (int j = 1; j <= 12; ++j) EXPECT_NEAR(p(st).s(i, j), i == j ? 1.0 : 0.0, 1e-13);
    }
    for (int i = 1; i <= 12; ++i) {
      EXPECT_EQ(p(2).d(i), -p(1).d(i));
      EXPECT_EQ(p(2).d0(i), p(2).d(i) * std::sqrt(std::fabs(before(2).freq(i))));
    }
  }
}

TEST(UseSameHessian, AnyOtherValueChangesNothing) {
  for (int same_hessian : {0, 3, -1}) {
    Pair p = constructed_pair(2);
    const Pair before = p;
    file_class::use_same_hessian(p, same_hessian);
    for (int st = 1; st <= 2; ++st)
      for (auto member : {&file_class::states::fcm, &file_class::states::fc, &file_class::states::cm,
                          &file_class::states::c})
        EXPECT_TRUE(same(p(st).*member, before(st).*member)) << same_hessian;
  }
}

TEST(SetPositiveDiag, LeavesNoNegativeMatchedElementByRephasingAndReversingStateTwosModes) {
  int total_reversed = 0;
  for (unsigned seed : {4u, 5u, 6u, 7u}) {
    Pair p = constructed_pair(seed);
    // Scramble the phases so that there is something to fix.
    for (int j : {2, 5, 7, 8, 11}) kvx_test::negate_column(p(2).cm, j);
    for (int j : {1, 8, 9}) kvx_test::negate_column(p(1).cm, j);
    const Pair before = p;
    file_class::get_kvx(p);
    file_class::set_positive_diag(p, true);

    const file_class::states& s1 = p(1);
    const file_class::states& s2 = p(2);
    for (int i = 1; i <= 12; ++i) {
      EXPECT_GE(s1.s(i, i), 0.0) << "seed " << seed << ", mode " << i;
      for (int j = 1; j <= 12; ++j) EXPECT_EQ(s2.s(j, i), s1.s(i, j));
    }
    EXPECT_LT(kvx_test::orthonormality_error(s1.s), 1e-12);

    // Both states' modes rephased (the first element of largest magnitude
    // of every column positive); then exactly the state-2 modes whose
    // rephased overlap with their state-1 partner is negative reversed.
    auto rephased = [](Matrix c) {
      for (int j = 1; j <= c.extent(2); ++j) {
        double largest = 0.0, deciding = 0.0;
        for (int i = 1; i <= c.extent(1); ++i)
          if (std::fabs(c(i, j)) > largest) largest = std::fabs(c(i, j)), deciding = c(i, j);
        if (deciding < 0.0) kvx_test::negate_column(c, j);
      }
      return c;
    };
    const Matrix rephased1 = rephased(before(1).cm);
    const Matrix rephased2 = rephased(before(2).cm);
    std::vector<int> expected;
    for (int j = 1; j <= 12; ++j) {
      double overlap = 0.0;
      for (int k = 1; k <= 12; ++k) overlap += rephased1(k, j) * rephased2(k, j);
      if (overlap < 0.0) expected.push_back(j);
    }
    EXPECT_TRUE(same(s1.cm, rephased1)) << "seed " << seed;
    EXPECT_EQ(reversed_columns(s2.cm, rephased2), expected) << "seed " << seed;
    total_reversed += static_cast<int>(expected.size());

    // Only cm moves; the results are those of the final modes.
    for (int st = 1; st <= 2; ++st) EXPECT_TRUE(same(p(st).c, before(st).c));
    Pair again = p;
    file_class::get_kvx(again);
    for (int st = 1; st <= 2; ++st) {
      EXPECT_TRUE(same(again(st).s, p(st).s));
      for (int i = 1; i <= 12; ++i) EXPECT_EQ(again(st).d(i), p(st).d(i));
    }
  }
  EXPECT_GT(total_reversed, 0) << "the cases reverse some modes";
}

TEST(SetPositiveDiag, ReversesNoModeWhenTheRephasedElementsAreAlreadyNonNegative) {
  // Same modes in both states: after rephasing s = I.
  Pair p = constructed_pair(8);
  p(2).cm = p(1).cm;
  kvx_test::negate_column(p(2).cm, 9);
  file_class::get_kvx(p);
  file_class::set_positive_diag(p, true);
  EXPECT_TRUE(same(p(2).cm, p(1).cm));
  for (int i = 1; i <= 12; ++i) EXPECT_NEAR(p(1).s(i, i), 1.0, 1e-13);
}

TEST(SetPositiveDiag, ReversesOnlyANegativeMatchedModeAndLeavesAZeroOneAlone) {
  // State 1: the unit vectors. State 2: modes 7 and 8 swapped (matched
  // elements exactly 0), mode 9 reversed (rephased back), and modes 10, 11
  // turned so that mode 10's rephased overlap is -0.6 and mode 11's +0.6.
  Pair p = constructed_pair(14);
  p(1).cm = kvx_test::identity(12);
  Matrix c2 = kvx_test::identity(12);
  c2(7, 7) = 0.0, c2(8, 7) = 1.0;
  c2(7, 8) = 1.0, c2(8, 8) = 0.0;
  c2(9, 9) = -1.0;
  c2(10, 10) = -0.6, c2(11, 10) = 0.8;
  c2(10, 11) = 0.8, c2(11, 11) = 0.6;
  p(2).cm = c2;
  file_class::get_kvx(p);
  file_class::set_positive_diag(p, true);

  Matrix expected = c2;
  kvx_test::negate_column(expected, 9);   // the standard phase
  kvx_test::negate_column(expected, 10);  // the negative matched element
  EXPECT_TRUE(same(p(2).cm, expected));
  EXPECT_TRUE(same(p(1).cm, kvx_test::identity(12)));
  EXPECT_EQ(p(1).s(7, 7), 0.0);
  EXPECT_EQ(p(1).s(9, 9), 1.0);
  EXPECT_EQ(p(1).s(10, 10), 0.6);
  EXPECT_EQ(p(1).s(11, 11), 0.6);
}

// Modes of a pair from the unit vectors: state 2's modes 7, 8 and 9 reversed
// (determinant -1), so that the matched elements s(7,7), s(8,8), s(9,9) are
// -1, a tie for the smallest.
Pair sign_matrix_pair() {
  Pair p = constructed_pair(9);
  for (int st = 1; st <= 2; ++st) p(st).cm = kvx_test::identity(12);
  for (int j : {7, 8, 9}) kvx_test::negate_column(p(2).cm, j);
  return p;
}

TEST(ModeFixups, EachSwitchedOffChangesNothingAndDoesNotRecompute) {
  using FixUp = void (*)(Pair&, bool);
  const FixUp fix_ups[] = {file_class::set_positive_diag, file_class::set_proper_rotation};
  for (FixUp fix_up : fix_ups) {
    // Modes that either fix-up would change when switched on.
    Pair p = sign_matrix_pair();
    file_class::get_kvx(p);
    mark_results(p);
    const Pair before = p;
    fix_up(p, false);
    for (int st = 1; st <= 2; ++st) {
      EXPECT_TRUE(same(p(st).cm, before(st).cm));
      EXPECT_EQ(p(st).lamt, 42.0);
    }
  }
}

TEST(SetProperRotation, ReversesTheFirstOfTiedSmallestMatchedModesOfTheStateWithDeterminantMinusOne) {
  Pair p = sign_matrix_pair();
  file_class::get_kvx(p);
  const Pair before = p;
  file_class::set_proper_rotation(p, true);
  EXPECT_TRUE(reversed_columns(p(1).cm, before(1).cm).empty());
  EXPECT_EQ(reversed_columns(p(2).cm, before(2).cm), std::vector<int>{7});
  EXPECT_EQ(p(1).s(7, 7), 1.0);
  EXPECT_EQ(p(1).s(8, 8), -1.0);
  EXPECT_EQ(kvx_test::determinant(p(2).cm), 1.0);
}

TEST(SetProperRotation, MakesBothModeMatricesProperRotationsAndRecomputes) {
  struct Case {
    const char* what;
    bool flip1, flip2;  // give that state determinant -1
  };
  const Case cases[] = {
      {"both proper: nothing reversed", false, false},
      {"state 2 improper: one mode of state 2", false, true},
      {"state 1 improper: one mode of state 1", true, false},
      {"both improper: the chosen pair in both, its element keeps its sign", true, true},
  };
  for (const Case& c : cases) {
    Pair p = constructed_pair(10);
    for (int st = 1; st <= 2; ++st) {
      const bool flip = st == 1 ? c.flip1 : c.flip2;
      if ((kvx_test::determinant(p(st).cm) < 0.0) != flip) kvx_test::negate_column(p(st).cm, 12);
    }
    file_class::get_kvx(p);
    // The pair the fix-up is to choose: the smallest matched element.
    const Pair fresh = p;
    int chosen = 1;
    for (int i = 2; i <= 12; ++i)
      if (fresh(1).s(i, i) < fresh(1).s(chosen, chosen)) chosen = i;
    mark_results(p);
    const Pair before = p;

    file_class::set_proper_rotation(p, true);
    EXPECT_NE(p(1).lamt, 42.0) << c.what << ": recomputed";
    const std::vector<int> expected1 = c.flip1 ? std::vector<int>{chosen} : std::vector<int>{};
    const std::vector<int> expected2 = c.flip2 ? std::vector<int>{chosen} : std::vector<int>{};
    EXPECT_EQ(reversed_columns(p(1).cm, before(1).cm), expected1) << c.what;
    EXPECT_EQ(reversed_columns(p(2).cm, before(2).cm), expected2) << c.what;
    for (int st = 1; st <= 2; ++st) {
      EXPECT_NEAR(kvx_test::determinant(p(st).cm), 1.0, 1e-12) << c.what;
      EXPECT_TRUE(same(p(st).c, before(st).c));
    }
    const double sign = (c.flip1 != c.flip2) ? -1.0 : 1.0;
    EXPECT_EQ(p(1).s(chosen, chosen), sign * fresh(1).s(chosen, chosen)) << c.what;
    EXPECT_LT(kvx_test::orthonormality_error(p(1).s), 1e-12);
  }
}

TEST(ModeFixups, PositiveDiagThenProperRotationLeaveOrthogonalResultsAndProperRotations) {
  for (unsigned seed : {11u, 12u, 13u}) {
    Pair p = constructed_pair(seed);
    kvx_test::negate_column(p(2).cm, 4);
    file_class::use_same_hessian(p, 0);
    file_class::get_kvx(p);
    file_class::set_positive_diag(p, true);
    file_class::set_proper_rotation(p, true);
    for (int st = 1; st <= 2; ++st) {
      EXPECT_NEAR(kvx_test::determinant(p(st).cm), 1.0, 1e-12) << "seed " << seed;
      EXPECT_LT(kvx_test::orthonormality_error(p(st).s), 1e-12);
    }
    // At most the one chosen element may have gone negative again.
    int negative = 0;
    for (int i = 1; i <= 12; ++i) negative += p(1).s(i, i) < 0.0;
    EXPECT_LE(negative, 1) << "seed " << seed;
  }
}

}  // namespace

// The operation and group tables of the module symmetry1, checked against
// the D2h tables written out by hand, and the properties that make them
// character tables.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "symmetry/point_group.hpp"
#include "symmetry/symmetry1.hpp"
#include "symmetry_fixtures.hpp"

namespace {

using symmetry_test::group_table;

// One operation as worked out by hand: k is its one-based number in the module, and rows holds the
// matrix row by row, so element (i, j) is rows[i - 1][j - 1] and the image of axis j is read down
// column j.
struct OperationRow {
  int k;
  const char* name;
  std::array<std::array<double, 3>, 3> rows;
};

TEST(Symmetry1Tables, OperationsAreTheEightOfD2h) {
  // Operations 1 to 8 are diagonal with entries of 1 or -1, which is why a group can be checked on
  // diagonals alone; the quarter turns 9 to 11 are not diagonal and belong to none of the sixteen
  // groups.
  const OperationRow table[] = {
      {1, "E  ", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
      {2, "C2z", {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}},
      {3, "C2y", {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}},
      {4, "C2x", {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}},
      {5, "I  ", {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}},
      {6, "Sxy", {{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}},
      {7, "Sxz", {{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}},
      {8, "Syz", {{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
      {9, "C4z", {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}},
      {10, "C4y", {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}}},
      {11, "C4x", {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}}},
  };
  for (const OperationRow& row : table) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(symmetry1::op_name(row.k), row.name);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) {
        // Both overloads, by element and by whole matrix, must agree with the same row. Exact
        // comparison is sound because the entries are 0, 1 or -1.
        EXPECT_EQ(symmetry1::symm_op(i, j, row.k), row.rows[i - 1][j - 1]);
        EXPECT_EQ(symmetry1::symm_op(row.k)(i, j), row.rows[i - 1][j - 1]);
      }
  }
}

TEST(Symmetry1Tables, QuarterTurnsCarryTheNamedAxes) {
  // C4z carries x onto y, C4y z onto x, C4x y onto z.
  const math::Mat3& c4z = symmetry1::symm_op(symmetry1::op_c4z);
  const math::Mat3& c4y = symmetry1::symm_op(symmetry1::op_c4y);
  const math::Mat3& c4x = symmetry1::symm_op(symmetry1::op_c4x);
  EXPECT_EQ(c4z(2, 1), 1.0);  // column 1 (image of x) has its 1 in row 2 (y)
  // Column 3 (image of z) has its 1 in row 1 (x). A transposed matrix, the turn the other way,
  // would have -1 here, so these checks fix the sense of rotation.
  EXPECT_EQ(c4y(1, 3), 1.0);
  EXPECT_EQ(c4x(3, 2), 1.0);
}

TEST(Symmetry1Tables, GroupsAreTheSixteenSubgroupsOfD2h) {
  for (const auto& g : group_table()) {
    SCOPED_TRACE(g.name);
    const int n = static_cast<int>(g.ops.size());
    EXPECT_EQ(symmetry1::pg_name(g.npg), rt::fit(g.name, 6));
    EXPECT_EQ(symmetry1::pg_name(g.npg).size(), 6u);
    // These groups are commutative, so there are as many representations as operations, and n
    // bounds both indices below.
    EXPECT_EQ(symmetry1::nrep(g.npg), n);
    // The loop runs to 8, the largest order, so that the unused slots are checked too: for a group
    // of order 2, slots 3 to 8 must read 0. The condition also keeps g.ops from being read past
    // its end.
    for (int ig = 1; ig <= 8; ++ig)
      EXPECT_EQ(symmetry1::ir_op(ig, g.npg), ig <= n ? g.ops[ig - 1] : 0) << "ig " << ig;
    for (int ir = 1; ir <= 8; ++ir) {
      EXPECT_EQ(symmetry1::ir_name(ir, g.npg), ir <= n ? rt::fit(g.labels[ir - 1], 3) : "   ") << "ir " << ir;
      // The accessor takes the operation first and the representation second, while the
      // hand-written characters are indexed the other way round.
      for (int ig = 1; ig <= 8; ++ig)
        EXPECT_EQ(symmetry1::ir_table(ig, ir, g.npg), ir <= n && ig <= n ? g.characters[ir - 1][ig - 1] : 0)
            << "ig " << ig << " ir " << ir;
    }
  }
}

TEST(Symmetry1Tables, DoublePrimeLabelIsAFollowedByOneDoubleQuote) {
  // Groups 3, 4 and 5 hold the identity and one mirror each: Sxy, Sxz and Syz. Two apostrophes
  // would also fill the three characters, so a length check could not tell them from the double
  // quote.
  for (int g : {3, 4, 5}) {
    EXPECT_EQ(symmetry1::ir_name(1, g), "A' ");
    EXPECT_EQ(symmetry1::ir_name(2, g), std::string("A") + '"' + ' ');
  }
}

TEST(Symmetry1Tables, EveryGroupIsACharacterTable) {
  for (int g = 1; g <= symmetry1::n_groups; ++g) {
    SCOPED_TRACE(symmetry1::pg_name(g));
    const int n = symmetry1::nrep(g);
    // The identity first, the operations distinct.
    EXPECT_EQ(symmetry1::ir_op(1, g), 1);
    // A set drops repeats, so its size equals n only if no operation is listed twice.
    std::set<int> ops;
    for (int ig = 1; ig <= n; ++ig) ops.insert(symmetry1::ir_op(ig, g));
    EXPECT_EQ(static_cast<int>(ops.size()), n);
    // The totally symmetric representation first; different representations
    // orthogonal.
    for (int ig = 1; ig <= n; ++ig) EXPECT_EQ(symmetry1::ir_table(ig, 1, g), 1);
    for (int ir = 1; ir <= n; ++ir)
      for (int jr = 1; jr <= n; ++jr) {
        // With characters of 1 and -1 a row times itself sums to n. In a group of order 2 the rows
        // (1, 1) and (1, -1) give 1 - 1 = 0.
        int sum = 0;
        for (int ig = 1; ig <= n; ++ig) sum += symmetry1::ir_table(ig, ir, g) * symmetry1::ir_table(ig, jr, g);
        EXPECT_EQ(sum, ir == jr ? n : 0) << ir << " " << jr;
      }
    // Each representation respects products: the operations are diagonal,
    // so the product of two is the one whose diagonal is the product of
    // theirs, and its character must be the product of their characters.
    for (int ir = 1; ir <= n; ++ir)
      for (int a = 1; a <= n; ++a)
        for (int b = 1; b <= n; ++b) {
          const auto da = symmetry_test::operation_diagonal(symmetry1::ir_op(a, g));
          const auto db = symmetry_test::operation_diagonal(symmetry1::ir_op(b, g));
          // This is a position within the group, not an operation number, and 0 means not found.
          // For example C2z (-1, -1, 1) times Sxz (1, -1, 1) gives (-1, 1, 1), which is Syz.
          int product = 0;
          for (int ig = 1; ig <= n; ++ig) {
            const auto d = symmetry_test::operation_diagonal(symmetry1::ir_op(ig, g));
            if (d[0] == da[0] * db[0] && d[1] == da[1] * db[1] && d[2] == da[2] * db[2]) product = ig;
          }
          // ASSERT leaves the test at once, so the table is not read with index 0 below.
          ASSERT_GT(product, 0) << "the operations are closed under products";
          EXPECT_EQ(symmetry1::ir_table(product, ir, g), symmetry1::ir_table(a, ir, g) * symmetry1::ir_table(b, ir, g));
        }
  }
}

TEST(Symmetry1Tables, IndexOutsideATableIsARunTimeError) {
  const auto status = [](auto f) { return test_support::termination_status(f); };
  // The indices tried lie just outside their ranges: 12 after eleven operations, 0 before the
  // first group, 9 after eight operations and 17 after sixteen groups.
  EXPECT_EQ(status([] { symmetry1::symm_op(12); }), rt::exit_runtime_error);
  EXPECT_EQ(status([] { symmetry1::pg_name(0); }), rt::exit_runtime_error);
  EXPECT_EQ(status([] { symmetry1::ir_table(9, 1, 16); }), rt::exit_runtime_error);
  EXPECT_EQ(status([] { symmetry1::ir_name(1, 17); }), rt::exit_runtime_error);
}

TEST(Symmetry1Tables, RunStateResetsToNoSearch) {
  // Every field first gets a value that differs from its reset state, so a field that reset()
  // skipped would show.
  symmetry1::run_state.op.fill(true);
  symmetry1::run_state.nop = 8;
  symmetry1::run_state.npg = 16;
  symmetry1::run_state.nr = 8;
  symmetry1::run_state.reset();
  for (bool b : symmetry1::run_state.op) EXPECT_FALSE(b);
  EXPECT_EQ(symmetry1::run_state.nop, 0);
  EXPECT_EQ(symmetry1::run_state.npg, 0);
  EXPECT_EQ(symmetry1::run_state.nr, 0);
}

// A set of one-based operation numbers taken to hold, and the group number expected for it.
struct GroupDecision {
  std::vector<int> ops;
  int npg;
};

TEST(Symmetry1Tables, GroupDecisionFollowsTheFirstMatchingRow) {
  const GroupDecision cases[] = {
      {{1}, 1},
      {{1, 2, 3, 4, 5, 6, 7, 8}, 16},
      {{1, 5}, 2},
      {{1, 6}, 3},
      {{1, 7}, 4},
      {{1, 8}, 5},
      {{1, 2}, 6},
      {{1, 3}, 7},
      {{1, 4}, 8},
      {{1, 2, 3, 4}, 9},
      {{1, 2, 7, 8}, 10},
      {{1, 3, 6, 8}, 11},
      {{1, 4, 6, 7}, 12},
      {{1, 2, 5, 6}, 13},
      {{1, 3, 5, 7}, 14},
      {{1, 4, 5, 8}, 15},
      // Sets that are no group are reported as C1.
      {{}, 1},
      {{2, 5}, 1},
      {{1, 2, 6}, 1},
      {{1, 2, 5, 7}, 1},
      {{1, 2, 3, 4, 5}, 1},
      {{1, 2, 3, 4, 5, 6, 7}, 1},
  };
  for (const GroupDecision& t : cases) {
    std::array<bool, 8> op{};
    for (int k : t.ops) op[static_cast<std::size_t>(k - 1)] = true;
    // No group has the number -1, so a call that left npg unset would fail the comparison.
    int npg = -1;
    lib::search_pg(static_cast<int>(t.ops.size()), op, npg);
    EXPECT_EQ(npg, t.npg) << "set of " << t.ops.size();
  }
}

}  // namespace

// The bonds of a state with the user's added and deleted bonds, and the
// lookup of the user's added and deleted internal coordinates.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "coupling_fixtures.hpp"
#include "kvx/internal/bond_info.hpp"
#include "kvx/reading/check.hpp"
#include "kvx/reading/input_data.hpp"
#include "kvx/internal/user_int_coord.hpp"
#include "state_fixtures.hpp"

namespace {

using Entry = std::array<int, 4>;

// The input with these added and deleted entries, switched on when given,
// and typed by the input check as in a run.
input_data::InputData keys_with(const std::vector<Entry>& added, const std::vector<Entry>& deleted,
                                bool add_switch = true) {
  input_data::InputData keys;
  input_data::init(keys);
  // Entry e of the list, counted from 0, becomes column e + 1 of the 1-based array, its four atoms
  // in rows 1 to 4. The first entry {2, 3, 0, 0} gives def(1, 1) = 2, def(2, 1) = 3 and zeros
  // below, the zeros marking a tuple of two atoms, a bond.
  auto fill = [](rt::Array<int, 2>& def, const std::vector<Entry>& entries) {
    for (std::size_t e = 0; e < entries.size(); ++e)
      for (int p = 0; p < 4; ++p) def(p + 1, static_cast<int>(e) + 1) = entries[e][p];
  };
  fill(keys.def_add_int_coord, added);
  fill(keys.def_del_int_coord, deleted);
  keys.n_add_int_coord = static_cast<int>(added.size());
  keys.n_del_int_coord = static_cast<int>(deleted.size());
  // The count is set whatever add_switch says, so a case can hold a listed entry with its switch
  // off and show that the switch decides.
  keys.if_add_int_coord = add_switch && !added.empty();
  keys.if_del_int_coord = !deleted.empty();
  // Comes last, because the check can type only entries that already stand in the lists.
  kvx::check(keys, 3);
  return keys;
}

struct BondCase {
  const char* says;
  std::vector<Entry> added;
  std::vector<Entry> deleted;
  bool add_switch;
  // Expected bonds as 1-based atom pairs, each given once and in either order.
  std::vector<std::pair<int, int>> bonds;
  // Expected number of bonds of atoms 1 to 3. With 1-2 and 1-3 bonded this is {2, 1, 1}; deleting
  // 1-2 leaves {1, 0, 1}.
  std::array<int, 3> bond_num;
};

// Deletion has the last word over addition, and the order of the two atoms does not matter: 2-3
// added and 3-2 deleted leaves the pair unbonded.
TEST(GetBondInfo, FindsTheBondsInAngstromThenAddsAndDeletesTheUsersBonds) {
  // Water's O-H bonds are 1.81 bohr = 0.96 angstrom, the H...H distance 1.49
  // angstrom: bonded only when the geometry is taken in angstrom.
  const BondCase cases[] = {
      {"the distance rules alone: two O-H bonds", {}, {}, true, {{1, 2}, {1, 3}}, {2, 1, 1}},
      {"an added H-H bond, beyond the distance rules", {{2, 3, 0, 0}}, {}, true, {{1, 2}, {1, 3}, {2, 3}}, {2, 2, 2}},
      {"a deleted O-H bond", {}, {{2, 1, 0, 0}}, true, {{1, 3}}, {1, 0, 1}},
      {"a pair both added and deleted ends unbonded", {{2, 3, 0, 0}}, {{3, 2, 0, 0}}, true, {{1, 2}, {1, 3}},
       {2, 1, 1}},
      {"added bonds are ignored while if_add_int_coord is false", {{2, 3, 0, 0}}, {}, false, {{1, 2}, {1, 3}},
       {2, 1, 1}},
      {"an added bend is no bond", {{2, 1, 3, 0}}, {}, true, {{1, 2}, {1, 3}}, {2, 1, 1}},
  };
  for (const BondCase& c : cases) {
    SCOPED_TRACE(c.says);
    const input_data::InputData keys = keys_with(c.added, c.deleted, c.add_switch);
    // A new state for each case, so that no bond set by an earlier case carries over.
    file_class::states st = kvx_test::water_state("unused");
    file_class::get_bond_info(st, keys);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(st.bond_num(i), c.bond_num[i - 1]) << "atom " << i;
      for (int j = 1; j <= 3; ++j) {
        bool want = false;
        // Matches the pair both ways round, so bond(i, j) and bond(j, i) must both be set and the
        // diagonal must stay false.
        for (const auto& [a, b] : c.bonds) want = want || (a == i && b == j) || (a == j && b == i);
        EXPECT_EQ(st.bond(i, j), want) << "atoms " << i << ", " << j;
      }
    }
  }
}

TEST(DefInt, AnswersAddedDeletedOrNeitherForAnOrderedTuple) {
  // add: bond 1-2, bend 3-1-2, torsion 1-2-3-4; delete: the same bond 1-2,
  // torsion 5-6-7-8.
  input_data::InputData keys;
  input_data::init(keys);
  const Entry added[] = {{1, 2, 0, 0}, {3, 1, 2, 0}, {1, 2, 3, 4}};
  const Entry deleted[] = {{1, 2, 0, 0}, {5, 6, 7, 8}};
  for (int e = 1; e <= 3; ++e)
    for (int p = 1; p <= 4; ++p) keys.def_add_int_coord(p, e) = added[e - 1][p - 1];
  for (int e = 1; e <= 2; ++e)
    for (int p = 1; p <= 4; ++p) keys.def_del_int_coord(p, e) = deleted[e - 1][p - 1];
  // Set by hand because the counts, not the contents of the arrays, tell the lookup how many
  // entries to visit.
  keys.n_add_int_coord = 3;
  keys.n_del_int_coord = 2;
  // The switches are off and the types unset: def_int consults neither.
  struct Row {
    const char* says;
    // 'b' asks for a bond, 'a' for a bend and 'd' for a torsion; the tuple is padded with zeros to
    // four atoms.
    char type;
    Entry tuple;
    // 1 for added, -1 for deleted, 0 for neither.
    int answer;
  };
  const Row rows[] = {
      {"a bond in both lists counts as added", 'b', {1, 2, 0, 0}, 1},
      {"no reversed order is tried", 'b', {2, 1, 0, 0}, 0},
      {"the added bend in its own order", 'a', {3, 1, 2, 0}, 1},
      {"the added bend reversed is not it", 'a', {2, 1, 3, 0}, 0},
      {"the first three atoms of an added torsion answer a bend query", 'a', {1, 2, 3, 0}, 1},
      {"the first three atoms of a deleted torsion answer a bend query", 'a', {5, 6, 7, 0}, -1},
      {"the added torsion", 'd', {1, 2, 3, 4}, 1},
      {"the deleted torsion", 'd', {5, 6, 7, 8}, -1},
      {"a bond entry, its third atom 0, never answers a bend query", 'a', {1, 2, 5, 0}, 0},
      {"a tuple in neither list", 'd', {4, 3, 2, 1}, 0},
  };
  for (const Row& r : rows)
    EXPECT_EQ(kvx::def_int(keys, r.type, r.tuple[0], r.tuple[1], r.tuple[2], r.tuple[3]), r.answer) << r.says;
}

// The type letter matters only when an entry is compared, so with both counts 0 even 'x' gives the
// plain answer 0.
TEST(DefInt, AnUnknownTypeStopsOnceAnEntryIsVisitedAndNeverWithEmptyLists) {
  input_data::InputData keys;
  input_data::init(keys);
  EXPECT_EQ(kvx::def_int(keys, 'x', 1, 2, 3, 4), 0);
  // One counted entry is enough to reach the type test, even though no atoms were written into it.
  keys.n_del_int_coord = 1;
  // The call is expected to end the run, so it goes through the helper that captures both the
  // printed text and the exit status.
  const auto [printed, status] = kvx_test::printed_and_status([&] { kvx::def_int(keys, 'x', 1, 2, 3, 4); });
  EXPECT_EQ(status, rt::exit_data_error);
  EXPECT_EQ(printed, " int_type should be 'b', 'a' or 'd'!\n STOP!\n");
}

}  // namespace

// The checks ruvolt makes on files.out before it reads any output.
#include <gtest/gtest.h>

#include "numfreq_test_support.hpp"
#include "rt/text.hpp"
#include "tools/numfreq/ruvolt.hpp"

namespace numfreq {
namespace {

// The list tessim writes for natom atoms with the step dx.
std::vector<std::string> tessim_list(int natom, double dx) {
  // Index 0 holds the reference; after it the side changes fastest, then the axis, then the atom.
  // The first name of atom a along axis ix has index 6(a - 1) + 2(ix - 1) + 1 and its partner the
  // next one: atom 2, axis 3 gives 11 and 12.
  std::vector<std::string> names{"coord-0"};
  std::string fname(200, ' ');
  for (int a = 1; a <= natom; ++a)
    for (int ix = 1; ix <= 3; ++ix)
      for (const double s : {-1.0, 1.0}) {
        // The side follows the sign of dx: with dx = -0.05 the first pass, s = -1, gives +0.05, so
        // the plus name is listed first. The buffer is reused, and trim takes off its padding
        // before the name is kept.
        number_filename_x(fname, name_prefix, a, ix, s * dx, step_width, step_decimals);
        names.emplace_back(rt::trim(fname));
      }
  return names;
}

TEST(PlanScan, TakesEachCoordinatesTwoStepsFromTheNames) {
  const Scan scan = plan_scan(tessim_list(2, 0.02));
  EXPECT_EQ(scan.natom, 2);
  // 1 + 6 * 2 names. Any other size ends the test here, before index 12 is used.
  ASSERT_EQ(scan.names.size(), 13u);
  // Coordinates count from 1 through the atoms, 3 * 2 = 6. The comparison is exact: the step taken
  // from a name's three decimals has to be the same double as the literal 0.02.
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(scan.step_minus(i), -0.02);
    EXPECT_EQ(scan.step_plus(i), 0.02);
  }
  EXPECT_EQ(scan.displacement[12].atom, 2);
  EXPECT_EQ(scan.displacement[12].axis, 3);
  EXPECT_TRUE(scan.displacement[12].plus);
}

TEST(PlanScan, AScanWithANegativeStepHasTheSameSidesInTheOtherOrder) {
  const Scan scan = plan_scan(tessim_list(1, -0.05));
  EXPECT_EQ(scan.names[1], "coord-001-x+000.050");
  EXPECT_TRUE(scan.displacement[1].plus);
  // The side goes by the sign of the step and not by its place in the list: entry 1 is the plus
  // name here, yet step_minus still gives -0.05.
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(scan.step_minus(i), -0.05);
    EXPECT_EQ(scan.step_plus(i), 0.05);
  }
}

// A molecule of 1200 atoms: atoms from 1000 on carry four-digit numbers in
// their names, and the list is planned as for a small one.
TEST(PlanScan, AtomsFrom1000OnArePlannedLikeTheOthers) {
  const Scan scan = plan_scan(tessim_list(1200, 0.02));
  EXPECT_EQ(scan.natom, 1200);
  // 1 + 6 * 1200 names. Atom 999 ends at index 6 * 998 + 6 = 5994, so index 5995 is the first name
  // with a four-digit atom number.
  ASSERT_EQ(scan.names.size(), 7201u);
  EXPECT_EQ(scan.names[5994], "coord-999-z+000.020");
  EXPECT_EQ(scan.names[5995], "coord-1000-x-000.020");
  EXPECT_EQ(scan.names.back(), "coord-1200-z+000.020");
  for (int i = 1; i <= 3600; ++i) {
    EXPECT_EQ(scan.step_minus(i), -0.02);
    EXPECT_EQ(scan.step_plus(i), 0.02);
  }
  EXPECT_EQ(scan.displacement[7200].atom, 1200);
  EXPECT_EQ(scan.displacement[7200].axis, 3);
  EXPECT_TRUE(scan.displacement[7200].plus);
}

// One list that plan_scan has to turn down. The text in says goes into the failure output;
// message_part has to occur somewhere in what is printed.
struct Refusal {
  const char* says;
  std::vector<std::string> names;
  const char* message_part;
};

class RefusesList : public testing::TestWithParam<Refusal> {};

TEST_P(RefusesList, WithAMessageNamingTheEntryAndStatus1) {
  const Refusal& c = GetParam();
  const numfreq_test::Ending end = numfreq_test::ending_of([&] { plan_scan(c.names); });
  EXPECT_EQ(end.status, 1) << c.says;
  EXPECT_NE(end.printed.find(c.message_part), std::string::npos) << c.says << "\n" << end.printed;
}

// The entry counts from 1, as in the messages, and must lie within the list, since it is used
// unchecked. The list is taken by value, so calls can be nested to change two entries.
std::vector<std::string> with(std::vector<std::string> names, std::size_t entry, std::string name) {
  names[entry - 1] = std::move(name);
  return names;
}

std::vector<std::string> plus(std::vector<std::string> names, std::initializer_list<const char*> more) {
  names.insert(names.end(), more.begin(), more.end());
  return names;
}

// The list must not be empty: pop_back on an empty vector is undefined.
std::vector<std::string> without_last(std::vector<std::string> names) {
  names.pop_back();
  return names;
}

// The seven names for one atom are 1 the reference, 2 and 3 x, 4 and 5 y, 6 and 7 z, minus before
// plus. The expected messages fit an atom count of size / 6 rounded down, so 6, 7, 8 and 11 names
// stand for one atom. With 11 names the repeated side at entry 8 is reported although entry 9
// names atom 2. The test names hold the row's index, so a row inserted in the middle renumbers the
// later ones.
INSTANTIATE_TEST_SUITE_P(
    PlanScan, RefusesList,
    testing::Values(
        Refusal{"a first entry that is not coord-0", with(tessim_list(1, 0.02), 1, "coord-1"),
                "entry 1 of files.out, 'coord-1', is not the reference name coord-0"},
        Refusal{"a name outside the codec, which could point anywhere",
                with(tessim_list(1, 0.02), 3, "../gs-for"),
                "entry 3 of files.out, '../gs-for', is not a displaced-geometry name"},
        Refusal{"a name with a three-character step field", with(tessim_list(1, 0.02), 2, "coord-001-x-00.020"),
                "entry 2 of files.out, 'coord-001-x-00.020', is not a displaced-geometry name"},
        Refusal{"an atom beyond the list's atom count", with(tessim_list(1, 0.02), 7, "coord-002-z+000.020"),
                "entry 7 of files.out, 'coord-002-z+000.020', names atom 2, but a list of 7 names covers 1 atoms"},
        Refusal{"atom 000", with(tessim_list(1, 0.02), 2, "coord-000-x-000.020"),
                "entry 2 of files.out, 'coord-000-x-000.020', names atom 0"},
        Refusal{"a count of 6N + 2: the spare name lies beyond the N atoms",
                plus(tessim_list(1, 0.02), {"coord-002-x-000.020"}),
                "entry 8 of files.out, 'coord-002-x-000.020', names atom 2, but a list of 8 names covers 1 atoms"},
        Refusal{"a count of 6N + 5 still gives N atoms",
                plus(tessim_list(1, 0.02), {"coord-001-x-000.010", "coord-002-x-000.020", "coord-002-x+000.020",
                                            "coord-002-y-000.020"}),
                "Entries 2 and 8 of files.out both hold the negative step of atom 1 along x"},
        Refusal{"one side listed twice", with(tessim_list(1, 0.02), 3, "coord-001-x-000.010"),
                "Entries 2 and 3 of files.out both hold the negative step of atom 1 along x"},
        Refusal{"a count of 6N: one side is missing", without_last(tessim_list(1, 0.02)),
                "entry 6 of files.out, 'coord-001-z-000.020', has no partner with the positive step of atom 1 "
                "along z"},
        Refusal{"two zero steps",
                with(with(tessim_list(1, 0.02), 2, "coord-001-x-000.000"), 3, "coord-001-x+000.000"),
                "Entries 2 and 3 of files.out give atom 1 along x two zero steps"}),
    [](const testing::TestParamInfo<Refusal>& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace numfreq

// The collector's stop for a missing block or file.
#include "tools/numfreq/error.hpp"

#include <gtest/gtest.h>

#include "numfreq_test_support.hpp"

namespace numfreq {
namespace {

TEST(Error, AMissingWordNamesTheWordAndTheFileAndEndsWithStatus1) {
  // Both arguments are padded with trailing blanks, and the expected message quotes them without
  // the padding, so trimming is checked along with the wording.
  const numfreq_test::Ending end =
      numfreq_test::ending_of([] { error(1, "coord-001-x-000.020     ", "cartesian nonadiabatic coupling matrix elements  "); });
  EXPECT_EQ(end.status, 1);
  EXPECT_EQ(end.printed,
            " Can not find 'cartesian nonadiabatic coupling matrix elements' in the file 'coord-001-x-000.020'.\n"
            " Stop\n");
}

TEST(Error, AFileThatCannotBeOpenedKeepsLeadingBlanksOfItsName) {
  // Type 2 reports the file name alone, so the word passed here must not show up; only the name's
  // two trailing blanks are cut.
  const numfreq_test::Ending end = numfreq_test::ending_of([] { error(2, "  PES-0/x.log  ", "unused"); });
  EXPECT_EQ(end.status, 1);
  EXPECT_EQ(end.printed, " Can not open '  PES-0/x.log'\n Stop\n");
}

TEST(Error, AnyOtherTypeReturnsAndPrintsNothing) {
  // 0 and 3 sit just outside the two types that stop the program; status -1 means error() returned
  // to its caller.
  for (const int ntype : {0, 3, -1}) {
    const numfreq_test::Ending end = numfreq_test::ending_of([&] { error(ntype, "file", "word"); });
    EXPECT_EQ(end.status, -1) << ntype;
    EXPECT_EQ(end.printed, "") << ntype;
  }
}

}  // namespace
}  // namespace numfreq

// Routines that end the run: what they print and the exit status a script
// sees.
#include <gtest/gtest.h>

#include "process.hpp"
#include "scratch_dir.hpp"

using test_support::run_process;
using test_support::ScratchDir;

TEST(MathExit, DotProductOfDifferentShapesPrintsTwoLinesAndExitsOne) {
  ScratchDir dir;
  const auto r = run_process(MATH_PROBE, {"dot_product2"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, " Error! Dimensions are not the same for dot_product2!\n Stop\n");
}

TEST(MathExit, IndexSortWithAFullStackPrintsItsLinesAndExitsOne) {
  ScratchDir dir;
  const auto r = run_process(MATH_PROBE, {"index-stack"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, " NSTACK too small in indexx\n Stop\n");
}

// The run's workspace: large work arrays whose blocks go back to it and serve
// the next array, never showing an array what a previous one left.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "rt/array.hpp"
#include "rt/workspace.hpp"

namespace {

// 1024 x 1024 doubles: 8 MiB, above the size from which arrays are lent.
constexpr int big = 1024;

void scribble(rt::Array<double, 2>& a) {
  for (double& x : a) x = 7.5;
}

TEST(Workspace, AnArrayGivenBackServesTheNextOneThatFitsFromTheSameBlock) {
  rt::Workspace work;
  const double* first = nullptr;
  {
    rt::Array<double, 2> a = work.zeros("a", big, big);
    first = a.data();
  }
  rt::Array<double, 2> b = work.for_overwrite("b", big, big / 2);
  EXPECT_EQ(b.data(), first);
  EXPECT_EQ(work.block_count(), 1u);
  EXPECT_EQ(b.extent(1), big);
  EXPECT_EQ(b.extent(2), big / 2);
}

TEST(Workspace, ZerosFromAReusedBlockAreZerosWhateverTheLastArrayLeft) {
  rt::Workspace work;
  {
    rt::Array<double, 2> a = work.zeros("a", big, big);
    scribble(a);
  }
  rt::Array<double, 2> b = work.zeros("b", big, big);
  for (const double x : b) ASSERT_EQ(x, 0.0);
  EXPECT_FALSE(std::signbit(b(big, big)));
}

TEST(Workspace, ArraysInUseAtOneTimeHaveBlocksOfTheirOwn) {
  rt::Workspace work;
  rt::Array<double, 2> a = work.zeros("a", big, big);
  rt::Array<double, 2> b = work.zeros("b", big, big);
  scribble(a);
  for (const double x : b) ASSERT_EQ(x, 0.0);
  EXPECT_NE(a.data(), b.data());
  EXPECT_EQ(work.block_count(), 2u);
}

// The free blocks go back to the system when none fits the next array, and
// when the workspace is trimmed; the lent ones stay with their arrays.
TEST(Workspace, GivesBackItsFreeBlocksWhenNoneFitsAndWhenTrimmed) {
  rt::Workspace work;
  { rt::Array<double, 2> a = work.zeros("a", big, big); }
  rt::Array<double, 2> b = work.zeros("b", big, 2 * big);
  EXPECT_EQ(work.block_count(), 1u);
  EXPECT_EQ(b.size(), 2 * big * big);
  { rt::Array<double, 2> c = work.zeros("c", big, big); }
  EXPECT_EQ(work.block_count(), 2u);
  work.trim();
  EXPECT_EQ(work.block_count(), 1u);
  b(big, 2 * big) = 1.0;
  EXPECT_EQ(b(big, 2 * big), 1.0);
}

// A free block more than twice an array's size is not lent to it: its idle
// rest would stay resident while the array lives.
TEST(Workspace, ABlockMoreThanTwiceTheArraysSizeIsNotLentToIt) {
  rt::Workspace work;
  const double* large = nullptr;
  {
    rt::Array<double, 2> a = work.zeros("a", big, 3 * big);
    large = a.data();
  }
  rt::Array<double, 2> b = work.zeros("b", big, big);
  EXPECT_NE(b.data(), large);
  EXPECT_EQ(work.block_count(), 1u);
}

TEST(Workspace, TheSmallestFreeBlockThatFitsIsTaken) {
  rt::Workspace work;
  const double* small_block = nullptr;
  {
    rt::Array<double, 2> a = work.zeros("a", big, 2 * big);
    rt::Array<double, 2> b = work.zeros("b", big, big);
    small_block = b.data();
  }
  rt::Array<double, 2> c = work.zeros("c", big, big);
  EXPECT_EQ(c.data(), small_block);
}

TEST(Workspace, SmallArraysAreOrdinaryArraysOfZeros) {
  rt::Workspace work;
  rt::Array<double, 2> a = work.for_overwrite("a", 10, 10);
  for (const double x : a) ASSERT_EQ(x, 0.0);
  EXPECT_EQ(work.block_count(), 0u);
}

TEST(Workspace, ALentArrayIsCheckedAndNamedAsAnyOther) {
  rt::Workspace work;
  rt::Array<double, 2> a = work.zeros("projector", big, big);
  EXPECT_EQ(a.name(), "projector");
  EXPECT_EQ(a.ubound(1), big);
  EXPECT_TRUE(a.allocated());
}

// An array may outlive its workspace (a step's result kept by the caller):
// it stays usable, and its block is freed with it (the sanitizer build's
// leak check sees one that is not).
TEST(Workspace, AnArrayThatOutlivesItsWorkspaceKeepsItsElements) {
  rt::Array<double, 2> kept;
  {
    rt::Workspace work;
    { rt::Array<double, 2> spare = work.zeros("spare", big, big); }
    kept = work.zeros("kept", big, big);
    kept(big, big) = 2.5;
  }
  EXPECT_EQ(kept(big, big), 2.5);
  EXPECT_EQ(kept(1, 1), 0.0);
}

// A moved workspace keeps lending the blocks it had.
TEST(Workspace, AMovedWorkspaceKeepsItsBlocks) {
  rt::Workspace first;
  const double* block = nullptr;
  {
    rt::Array<double, 2> a = first.zeros("a", big, big);
    block = a.data();
  }
  rt::Workspace second = std::move(first);
  EXPECT_EQ(second.block_count(), 1u);
  rt::Array<double, 2> b = second.for_overwrite("b", big, big);
  EXPECT_EQ(b.data(), block);
}

#ifndef NDEBUG
// With assertions on, an array for overwriting shows NaN wherever a step
// reads before it writes, so that such a step shows in its results.
TEST(Workspace, AnArrayForOverwritingHoldsNaNsUntilWrittenInABuildWithAssertions) {
  rt::Workspace work;
  { rt::Array<double, 2> a = work.zeros("a", big, big); }
  rt::Array<double, 2> b = work.for_overwrite("b", big, big);
  EXPECT_TRUE(std::isnan(b(1, 1)));
  EXPECT_TRUE(std::isnan(b(big, big)));
}
#endif

// An assignment between arrays of the same size overwrites the target's
// storage; one of another size takes storage of its own.
TEST(ArrayAssignment, IntoAnArrayOfTheSameSizeKeepsItsStorage) {
  rt::Array<double, 2> a("a", 3, 4), b("b", 4, 3);
  for (int j = 1; j <= 4; ++j)
    for (int i = 1; i <= 3; ++i) a(i, j) = 10 * i + j;
  const double* storage = b.data();
  b = a;
  EXPECT_EQ(b.data(), storage);
  EXPECT_EQ(b.extent(1), 3);
  EXPECT_EQ(b.extent(2), 4);
  EXPECT_EQ(b(3, 4), 34.0);
  EXPECT_EQ(b.name(), "b");

  rt::Array<double, 2> c("c", 2, 2);
  c = a;
  EXPECT_EQ(c.size(), 12);
  EXPECT_EQ(c(2, 3), 23.0);
  a(1, 1) = -1.0;
  EXPECT_EQ(b(1, 1), 11.0);
  EXPECT_EQ(c(1, 1), 11.0);
}

}  // namespace

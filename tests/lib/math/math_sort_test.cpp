// Applying an index vector: position i receives the old entry indx(i).
#include <gtest/gtest.h>

#include <complex>
#include <string>
#include <vector>

#include "math/index_sort.hpp"
#include "math/math.hpp"
#include "rt/array.hpp"
#include "rt/stop.hpp"

namespace {

using Ints = rt::Array<int, 1>;

// Applies index vectors in place to lists, matrix columns and three-row columns of several element
// types, and compares the result with entries worked out by hand. ints() and reals() build the
// 1-based arguments, and values() copies a result out for comparison as a whole. One test feeds
// the output of lib::dorder to math::sort_array_d, the way the two are meant to fit together, and
// the last one covers the averaging done by math::symm_matrix.
Ints ints(std::initializer_list<int> v) {
  Ints a("indx", static_cast<int>(v.size()));
  std::copy(v.begin(), v.end(), a.begin());
  return a;
}

rt::Array<double, 1> reals(std::initializer_list<double> v) {
  rt::Array<double, 1> a("a", static_cast<int>(v.size()));
  std::copy(v.begin(), v.end(), a.begin());
  return a;
}

std::vector<double> values(const rt::Array<double, 1>& a) { return {a.begin(), a.end()}; }

TEST(SortArrayD, PositionIReceivesTheOldEntryIndxI) {
  struct Row {
    std::initializer_list<int> indx;
    std::vector<double> expected;
  };
  // The first row tells the two readings of an index vector apart: taking old entry indx(i) gives
  // 30 10 20, while sending entry i to position indx(i) would give 20 30 10.
  const Row rows[] = {
      {{3, 1, 2}, {30, 10, 20}},
      {{1, 1, 1}, {10, 10, 10}},  // a repeated index copies, the others are lost
      {{1, 2, 3}, {10, 20, 30}},
  };
  for (const Row& r : rows) {
    // The sort overwrites its array, so each row starts from a new one.
    auto a = reals({10, 20, 30});
    math::sort_array_d(3, a, ints(r.indx));
    EXPECT_EQ(values(a), r.expected);
  }
}

TEST(SortArrayD, TheOrderOfAnIndexSortSortsTheValues) {
  // The ties, -3 and 0.5, may be picked in either order without changing the result, since the
  // tied values are identical.
  auto a = reals({0.5, -3, 7, 0.5, 2, -3, 1, 9, 0});
  Ints indx("indx", 9);
  lib::dorder(9, a, indx, 1);
  math::sort_array_d(9, a, indx);
  EXPECT_EQ(values(a), (std::vector<double>{-3, -3, 0, 0.5, 0.5, 1, 2, 7, 9}));
}

TEST(SortMatrix, MovesWholeColumnsAndKeepsRowOrder) {
  rt::Array<double, 2> m("a", 2, 2);
  m(1, 1) = 1, m(2, 1) = 2, m(1, 2) = 3, m(2, 2) = 4;
  math::sort_matrix_d(2, m, ints({2, 1}));
  EXPECT_EQ(m(1, 1), 3);
  EXPECT_EQ(m(2, 1), 4);
  EXPECT_EQ(m(1, 2), 1);
  EXPECT_EQ(m(2, 2), 2);

  rt::Array<std::complex<double>, 2> z("a", 2, 2);
  z(1, 1) = {1, 1}, z(2, 1) = {2, 2}, z(1, 2) = {3, -3}, z(2, 2) = {4, -4};
  // Column 2 is named twice, so it fills both columns and the old column 1 is lost. The imaginary
  // parts differ in sign from the real ones, so a mix-up of the two would show.
  math::sort_matrix_z(2, z, ints({2, 2}));
  EXPECT_EQ(z(1, 1), std::complex<double>(3, -3));
  EXPECT_EQ(z(2, 1), std::complex<double>(4, -4));
  EXPECT_EQ(z(1, 2), std::complex<double>(3, -3));
}

TEST(SortArrays, IntegersComplexTextsAndThreeRowColumns) {
  Ints i = ints({7, 8, 9});
  math::sort_array_i(3, i, ints({2, 3, 1}));
  EXPECT_EQ(std::vector<int>(i.begin(), i.end()), (std::vector<int>{8, 9, 7}));

  rt::Array<std::complex<double>, 1> z("a", 2);
  z(1) = {1, 2}, z(2) = {3, 4};
  math::sort_array_z(2, z, ints({2, 1}));
  EXPECT_EQ(z(1), std::complex<double>(3, 4));  // real and imaginary part move as one
  EXPECT_EQ(z(2), std::complex<double>(1, 2));

  rt::Array<std::string, 1> labels("a", 3);
  labels(1) = "A1    ", labels(2) = "B2u   ", labels(3) = "Ag    ";
  math::sort_array_a(3, labels, ints({3, 1, 2}));
  EXPECT_EQ(labels(1), "Ag    ");  // whole, trailing blanks included
  EXPECT_EQ(labels(2), "A1    ");
  EXPECT_EQ(labels(3), "B2u   ");

  rt::Array<double, 2> d3("a", 3, 2);
  // Column 1 holds 1 2 3 and column 2 holds 10 20 30, so after the swap each row shows whether its
  // entry came from the same row of the other column.
  for (int k = 1; k <= 3; ++k) d3(k, 1) = k, d3(k, 2) = 10 * k;
  math::sort_array_d3(2, d3, ints({2, 1}));
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(d3(k, 1), 10 * k);
    EXPECT_EQ(d3(k, 2), k);
  }

  rt::Array<std::string, 2> a3("a", 3, 2);
  for (int k = 1; k <= 3; ++k) a3(k, 1) = "x" + std::to_string(k), a3(k, 2) = "y" + std::to_string(k);
  math::sort_array_a3(2, a3, ints({2, 2}));
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(a3(k, 1), "y" + std::to_string(k));
}

TEST(SortArrays, NothingMovesForAnEmptyList) {
  auto a = reals({1, 2});
  // The index vector would swap the two entries if the count of 0 were ignored.
  math::sort_array_d(0, a, ints({2, 1}));
  rt::Array<double, 2> m("a", 2, 2);
  m(1, 2) = 5;
  math::sort_matrix_d(0, m, ints({2, 1}));
  EXPECT_EQ(values(a), (std::vector<double>{1, 2}));
  EXPECT_EQ(m(1, 2), 5);
}

TEST(SortArrays, AnIndexOutsideOneToNIsAnIndexError) {
  auto a = reals({1, 2, 3});
  try {
    // Position 3 exists in the array, so a check against the array's own bounds would let it
    // through; the limit is n.
    math::sort_array_d(2, a, ints({1, 3}));  // 3 lies beyond n = 2
    FAIL() << "no error";
  } catch (const rt::Termination& t) {
    EXPECT_EQ(t.status(), rt::exit_runtime_error);
    EXPECT_NE(t.text().find("3"), std::string::npos);
  }
}

TEST(SymmMatrix, AveragesEachPairAndKeepsTheDiagonal) {
  rt::Array<double, 2> a("a", 2, 2);
  // The pair 2 and 4 averages to 3, which a double holds exactly, so the checks can ask for
  // equality.
  a(1, 1) = 1, a(1, 2) = 2, a(2, 1) = 4, a(2, 2) = 7;
  math::symm_matrix(2, a);
  EXPECT_EQ(a(1, 2), 3.0);
  EXPECT_EQ(a(2, 1), 3.0);
  EXPECT_EQ(a(1, 1), 1.0);
  EXPECT_EQ(a(2, 2), 7.0);
}

}  // namespace

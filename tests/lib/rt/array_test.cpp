// Checked arrays: bounds messages, views of the same storage, creation and copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "process.hpp"
#include "rt/array.hpp"

using test_support::run_process;

namespace {

struct BoundsCase {
  const char* which;
  const char* message;
};

void PrintTo(const BoundsCase& c, std::ostream* os) { *os << c.which; }

class OutOfBounds : public ::testing::TestWithParam<BoundsCase> {};

// The program ends with status 2 and a message that names the array, the
// dimension, the index and the bounds.
TEST_P(OutOfBounds, EndsTheProgramWithStatus2) {
  const auto r = run_process(RT_PROBE, {"bounds", GetParam().which});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, std::string("Error: ") + GetParam().message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Ranks, OutOfBounds,
    ::testing::Values(
        BoundsCase{"rank1", "index 4 of dimension 1 of array 'x' is outside the bounds 1:3"},
        BoundsCase{"rank2", "index 7 of dimension 2 of array 'fc' is outside the bounds 1:6"},
        BoundsCase{"rank3", "index 0 of dimension 1 of array 'id3' is outside the bounds 1:3"},
        BoundsCase{"rank4", "index 3 of dimension 3 of array 'a' is outside the bounds 1:2"},
        BoundsCase{"rank5", "index 3 of dimension 5 of array 'id9' is outside the bounds 1:2"},
        BoundsCase{"lower0", "index -1 of dimension 1 of array 'w' is outside the bounds 0:10"},
        BoundsCase{"lowerm1", "index 2 of dimension 1 of array 'g' is outside the bounds -1:1"},
        BoundsCase{"view", "index 4 of dimension 1 of array 'x' is outside the bounds 1:3"},
        BoundsCase{"absent", "array 'x' is not allocated"},
        BoundsCase{"twice", "array 'x' is already allocated"}),
    [](const auto& info) { return std::string(info.param.which); });

TEST(Array, ColumnMajorWithLowerBounds) {
  rt::Array<int, 3> a("a", rt::Bounds{0, 1}, 3, rt::Bounds{-1, 0});
  EXPECT_EQ(a.size(), 12);
  EXPECT_EQ(a.lbound(1), 0);
  EXPECT_EQ(a.ubound(3), 0);
  std::iota(a.begin(), a.end(), 0);
  // The first index runs fastest.
  EXPECT_EQ(a(1, 1, -1), 1);
  EXPECT_EQ(a(0, 2, -1), 2);
  EXPECT_EQ(a(0, 1, 0), 6);
  EXPECT_EQ(a(1, 3, 0), 11);
  EXPECT_EQ(&a(1, 3, 0), a.data() + 11);
}

TEST(Array, NewElementsAreZero) {
  rt::Array<double, 2> fc("fc", 4, 4);
  for (double v : fc) EXPECT_EQ(v, 0.0);
  rt::Array<bool, 1> flags("flags", 3);
  EXPECT_FALSE(flags(3));
}

TEST(Array, AbsentDiffersFromZeroExtent) {
  rt::Array<double, 1> absent("absent");
  rt::Array<double, 1> empty("empty", 0);
  EXPECT_FALSE(absent.allocated());
  EXPECT_TRUE(empty.allocated());
  EXPECT_EQ(empty.size(), 0);
  EXPECT_EQ(empty.ubound(1), 0);
  empty.deallocate();
  EXPECT_FALSE(empty.allocated());
  empty.allocate(2);  // may be created again once freed
  EXPECT_EQ(empty.size(), 2);
}

TEST(Array, CreatingTwiceOrFreeingAnAbsentArrayIsARunTimeError) {
  rt::Array<double, 2> a("a", 2, 2);
  try {
    a.allocate(3, 3);
    FAIL();
  } catch (const rt::Termination& t) {
    EXPECT_EQ(t.status(), 2);
    EXPECT_EQ(t.text(), "array 'a' is already allocated");
  }
  rt::Array<double, 1> b("b");
  EXPECT_THROW(b.deallocate(), rt::Termination);
  b.release();  // freeing if present is always safe
}

// The anonymous memory this process holds now (RssAnon), in bytes.
std::int64_t anonymous_resident_bytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  std::int64_t kib = 0;
  while (status >> key) {
    if (key == "RssAnon:" && status >> kib) return kib * 1024;
    status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return -1;
}

// An array whose every element is written holds no more memory than
// storage_bytes says: a large array (4 MiB and more) whole 2 MiB pages, a
// smaller one its bytes. Under AddressSanitizer the arrays come from its
// allocator, whose shadow memory comes on top.
TEST(Array, AWrittenArrayHoldsNoMoreMemoryThanItsStorageBytes) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator and shadow memory";
#endif
  struct Row {
    const char* sentence;
    std::int64_t elements;   // of 8 bytes
    std::int64_t expected;   // storage bytes, by hand
  };
  const std::vector<Row> rows = {
      {"a megabyte: its bytes", 125000, 1000000},
      {"4 MiB: two whole pages", 524288, 4194304},
      {"5 MB: three pages", 625000, 6291456},
      {"9 MiB and 8 bytes: five pages", 1179649, 10485760},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(rt::detail::storage_bytes(static_cast<std::size_t>(row.elements) * 8), row.expected) << row.sentence;
    const std::int64_t before = anonymous_resident_bytes();
    {
      rt::Array<double, 1> a("a", row.elements);
      std::fill(a.begin(), a.end(), 1.0);
      const std::int64_t held = anonymous_resident_bytes() - before;
      // A large array is fresh pages from the system; a small one may take
      // heap memory that is held already.
      if (row.expected != row.elements * 8) {
        EXPECT_GE(held, row.elements * 8) << row.sentence;
      }
      EXPECT_LE(held, row.expected + (256 << 10)) << row.sentence;
    }
  }
}

TEST(Array, CopiesAreDeep) {
  rt::Array<double, 2> a("a", 2, 3);
  a(2, 3) = 5.0;
  rt::Array<double, 2> b = a;
  b(2, 3) = 7.0;
  EXPECT_EQ(a(2, 3), 5.0);
  EXPECT_NE(a.data(), b.data());

  rt::Array<double, 2> c("c");
  c = a;
  a(1, 1) = 3.0;
  EXPECT_EQ(c(1, 1), 0.0);
  EXPECT_EQ(c(2, 3), 5.0);
  EXPECT_EQ(c.name(), "c");

  rt::Array<double, 2> moved = std::move(c);
  EXPECT_EQ(moved(2, 3), 5.0);
  EXPECT_FALSE(c.allocated());  // NOLINT: a moved-from array is absent
}

TEST(View, AVectorOf3NSeenAs3ByN) {
  rt::Array<double, 1> x("x", 12);
  std::iota(x.begin(), x.end(), 1.0);
  auto xyz = x.reshape<2>(3, 4);
  // Component k of atom i is element 3(i-1)+k of the 3N vector.
  for (int i = 1; i <= 4; ++i)
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(xyz(k, i), x(3 * (i - 1) + k));
  xyz(2, 3) = -1.0;
  EXPECT_EQ(x(8), -1.0);

  rt::Array<double, 2> m("m", 3, 4);
  auto flat = m.reshape<1>(12);
  flat(12) = 9.0;
  EXPECT_EQ(m(3, 4), 9.0);
  EXPECT_THROW(m.reshape<1>(13), rt::Termination);
}

TEST(View, SubBlockWithLeadingDimension) {
  rt::Array<double, 2> m("m", 6, 6);
  std::iota(m.begin(), m.end(), 0.0);
  // The 3x3 block of atom 2 (rows and columns 4..6).
  auto block = m.view().block(4, 4, 3, 3);
  EXPECT_EQ(block(1, 1), m(4, 4));
  EXPECT_EQ(block(3, 2), m(6, 5));
  block(2, 3) = -5.0;
  EXPECT_EQ(m(5, 6), -5.0);
  EXPECT_FALSE(block.contiguous());
  EXPECT_THROW(block(4, 1), rt::Termination);

  // The same block handed over as pointer + leading dimension.
  auto same = rt::matrix_view(&m(4, 4), 3, 3, 6, "m");
  EXPECT_EQ(&same(3, 3), &m(6, 6));

  auto col = m.view().column(2);
  EXPECT_EQ(col(6), m(6, 2));
  EXPECT_TRUE(col.contiguous());
}

TEST(View, FillVisitsEveryElementOfABlock) {
  rt::Array<int, 2> m("m", 4, 4);
  m.view().block(2, 2, 2, 3).fill(1);
  int total = 0;
  for (int v : m) total += v;
  EXPECT_EQ(total, 6);
  EXPECT_EQ(m(2, 2), 1);
  EXPECT_EQ(m(3, 4), 1);
  EXPECT_EQ(m(4, 4), 0);
}

}  // namespace

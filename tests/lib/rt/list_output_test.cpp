// List-directed output against gfortran's write(*,*): the generated table in
// data/output_list_directed.txt, then the C++ interface and writing on a unit.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "output_table.hpp"
#include "rt/list_output.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"

namespace {

const output_table::Table& table() {
  static const auto t = output_table::load(std::string(KVX_TEST_DATA_DIR) + "/output_list_directed.txt");
  return t;
}

class ListGfortran : public ::testing::TestWithParam<std::string> {};

TEST_P(ListGfortran, WritesWhatGfortranWrites) {
  int cases = 0;
  for (const auto& c : table().cases) {
    if (c.section != GetParam()) continue;
    ++cases;
    ASSERT_EQ(c.format, "*") << "line " << c.line;
    std::string out;
    rt::list_items(out, c.items);
    // A list-directed write is always exactly one record.
    EXPECT_EQ(out + "\n", c.expected) << "output_list_directed.txt:" << c.line << "  " << c.item_text;
  }
  EXPECT_GT(cases, 0);
}

INSTANTIATE_TEST_SUITE_P(ListDirected, ListGfortran, ::testing::ValuesIn(table().sections()),
                         [](const auto& info) { return output_table::test_name(info.param); });

TEST(ListOutput, VariadicItemsAndArrays) {
  const std::vector<double> x{1.0, -0.5};
  const std::array<int, 2> n{3, -4};
  const std::vector<std::string> words{"ab", "cd"};
  // Text after text has no separator, whether the items are separate
  // arguments or elements of one array.
  EXPECT_EQ(rt::list_to_string("x =", x, "n =", n, words, "!"),
            " x =   1.0000000000000000      -0.50000000000000000      n =           3          -4 abcd!");
  EXPECT_EQ(rt::list_to_string(std::int64_t{7}, 7, 1.5f, true),
            "                    7           7   1.50000000     T");
  EXPECT_EQ(rt::list_to_string(), "");
  EXPECT_EQ(rt::list_to_string(std::vector<int>{}), "");
  EXPECT_EQ(rt::list_to_string(std::numeric_limits<long>::min()), " -9223372036854775808");
}

TEST(ListOutput, WriteListEndsTheRecordOnTheUnit) {
  test_support::ScratchDir dir;
  const int unit = rt::get_free_fid();
  rt::open_write(unit, dir.file("list.txt"), rt::WriteMode::replace);
  rt::write_list(unit, "step", 2, 0.25);
  rt::write_list(unit);
  rt::write_list(unit, 'c');
  rt::close(unit);
  EXPECT_EQ(dir.read("list.txt"), " step           2  0.25000000000000000     \n\n c\n");
}

}  // namespace

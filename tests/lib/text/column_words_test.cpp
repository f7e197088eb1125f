// Which field of a fixed-column record would not read back when another
// program splits the record on blanks.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>

#include "text/column_words.hpp"

namespace {

TEST(FirstUnreadableField, EachFieldMustBeOneWordWithABlankBeforeIt) {
  // Fields are numbered from 0 and take columns 1 to 4, 5 to 9 and 10 to 17.
  const std::array<std::size_t, 3> widths = {4, 5, 8};
  struct Case {
    const char* what;
    const char* record;
    // -1 means that every field reads back.
    int field;
  };
  // Where two fields touch, the later one is reported: 10000.00 fills its eight columns, no blank
  // parts it from b2u, and the answer is 2. The first field has nothing before it, so 9999 may
  // fill its four columns.
  const Case cases[] = {
      {"numbers right-aligned with room to spare", "   7  a1  1595.00", -1},
      {"a label keeps the blanks after it", "   7  A     12.50", -1},
      {"the first field may fill its columns", "9999  A     12.50", -1},
      {"a number that fills its field runs into the one before", "   7  b2u10000.00", 2},
      {"a label that fills its field runs into the one before", "   7a1b2u  1595.00", 1},
      {"asterisks of a number too wide", "   7  a1  ********", 2},
      {"asterisks in the first field", "****  a1  1595.00", 0},
      {"two words in one field", "   7 a b  1595.00", 1},
      {"an empty field", "   7       1595.00", 1},
      {"a record that ends early", "   7  a1", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(lib::first_unreadable_field(c.record, widths), c.field) << c.what;
}

}  // namespace

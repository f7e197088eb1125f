// Fixed-length text: values padded with blanks to their declared length.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

#include "rt/text.hpp"

namespace {

TEST(Text, FitCutsOrPads) {
  EXPECT_EQ(rt::fit("closed", 5), "close");
  EXPECT_EQ(rt::fit("ab", 5), "ab   ");
  EXPECT_EQ(rt::fit("", 3), "   ");
  EXPECT_EQ(rt::fit("abc", 0), "");
}

TEST(Text, TrimAndAdjustKeepTheLength) {
  EXPECT_EQ(rt::trim("  a b  "), "  a b");
  EXPECT_EQ(rt::len_trim("   "), 0u);
  EXPECT_EQ(rt::adjustl("  ab "), "ab   ");
  EXPECT_EQ(rt::adjustr("  ab "), "   ab");
  EXPECT_EQ(rt::adjustl(""), "");
  // A tab is an ordinary character, not a blank.
  EXPECT_EQ(rt::trim("a\t"), "a\t");
  EXPECT_EQ(rt::adjustl("\tx"), "\tx");
}

TEST(Text, ComparisonPadsTheShorterSide) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"abc", "abc   ", true},
      {"abc   ", "abc", true},
      {"", "   ", true},
      {"abc", "abcd", false},
      {"abc", " abc", false},
      {"abc\t", "abc", false},
  };
  for (const Case& c : cases) EXPECT_EQ(rt::same_text(c.a, c.b), c.same) << c.a << "|" << c.b;
}

TEST(Text, CaseChangesOnlyLetters) {
  EXPECT_EQ(rt::to_lower("ONIOM(B3LYP:UFF) 1,2-X"), "oniom(b3lyp:uff) 1,2-x");
  EXPECT_EQ(rt::to_upper("ab_Z9"), "AB_Z9");
}

TEST(Text, ToLowerIntoReplacesWhatTheBufferHeld) {
  std::string out = "a much longer earlier content";
  rt::to_lower_into("Ab C", out);
  EXPECT_EQ(out, "ab c");
}

TEST(Text, ContainsFindsAWordAnywhere) {
  const std::string padded = " Frequencies --  1595.00" + std::string(200, ' ');
  struct Case {
    std::string text;
    std::string_view word;
    bool found;
  };
  const Case cases[] = {
      {padded, " Frequencies --", true},
      {padded, "1595.00 ", true},  // blanks of the padding belong to the line
      {padded, " Frequencies ---", false},
      {std::string(300, ' ') + "x", "  x", true},
      {std::string(300, ' '), " x", false},
      {"abc", "", true},
      {"", "", true},
      {"", "a", false},
      {"ab", "abc", false},
      {"ABC", "abc", false},  // case counts
  };
  for (const Case& c : cases) EXPECT_EQ(rt::contains(c.text, c.word), c.found) << "'" << c.word << "'";
}

TEST(Text, ExpandTabsPutsEachTabAtTheNextMultipleOfEightColumns) {
  struct Case {
    std::string_view text;
    std::size_t first_column;
    std::string_view shown;
  };
  const Case cases[] = {
      {"\tdx", 0, "        dx"},
      {"ab\tc", 0, "ab      c"},
      {"abcdefgh\tx", 0, "abcdefgh        x"},  // a tab at a stop goes to the next one
      {"a\t\tb", 0, "a               b"},
      {"\tx", 5, "   x"},  // a piece of a line that begins in column 6
      {"no tabs", 3, "no tabs"},
  };
  for (const Case& c : cases) EXPECT_EQ(rt::expand_tabs(c.text, c.first_column), c.shown) << c.text;
}

// Texts all of line ends (every counter lane full for its longest run),
// of none, of bytes of every value, and pieces that start and end at every
// offset around the blocks of 16 and 32 and the 255 blocks between sums: counted
// byte by byte here.
TEST(Text, LineEndsCountsEveryLineEndAtAnyLengthAndOffset) {
  const auto by_byte = [](std::string_view t) {
    std::size_t n = 0;
    for (const char c : t) n += c == '\n' ? 1 : 0;
    return n;
  };
  EXPECT_EQ(rt::line_ends(""), 0u);
  EXPECT_EQ(rt::line_ends(std::string(20000, '\n')), 20000u);
  EXPECT_EQ(rt::line_ends(std::string(20000, 'x')), 0u);
  std::string every_byte;
  for (int k = 0; k < 4096; ++k) every_byte.push_back(static_cast<char>(k % 256));
  EXPECT_EQ(rt::line_ends(every_byte), 16u);

  std::mt19937 random(7);
  std::string text(3 * 255 * 32 + 100, ' ');
  for (char& c : text) c = random() % 5 == 0 ? '\n' : static_cast<char>('a' + random() % 26);
  const std::string_view view(text);
  for (const std::size_t from : {0, 1, 7, 31, 32, 33})
    for (const std::size_t length : {0, 1, 31, 32, 33, 255 * 32 - 1, 255 * 32, 255 * 32 + 1, 2 * 255 * 32 + 65}) {
      const std::string_view piece = view.substr(from, length);
      EXPECT_EQ(rt::line_ends(piece), by_byte(piece)) << "from " << from << ", length " << length;
    }
  EXPECT_EQ(rt::line_ends(view), by_byte(view));
}

}  // namespace

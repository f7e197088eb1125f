// The modules string and string_utility.
#include "text/string.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/array.hpp"
#include "rt/stop.hpp"
#include "text/string_utility.hpp"

namespace {

TEST(StringModule, LenNumberCountsTheDecimalFormWithItsSign) {
  // The smallest int is written as a difference because 2147483648 does not fit an int before the
  // minus sign applies. Its ten digits and the sign make 11.
  const std::vector<std::pair<int, int>> cases = {
      {0, 1}, {7, 1}, {-45, 3}, {2147483647, 10}, {-2147483647 - 1, 11}, {100, 3}};
  for (const auto& [i, len] : cases) EXPECT_EQ(string::len_number(i), len) << i;
}

TEST(StringModule, NumberOfLspaceCountsLeadingBlanks) {
  EXPECT_EQ(string::number_of_lspace("   ab "), 3);
  EXPECT_EQ(string::number_of_lspace("ab"), 0);
  // Blanks count only when something follows them, so five blanks alone give 0, not 5.
  EXPECT_EQ(string::number_of_lspace("     "), 0);
  EXPECT_EQ(string::number_of_lspace(""), 0);
}

TEST(StringModule, NumberOfCharsCountsOccurrencesThatDoNotOverlap) {
  struct Case {
    std::string words, a;
    int count;
  };
  // The search goes on behind each match: in "aaaaa   " the pairs at positions 1 and 3 count and
  // the fifth a is left over.
  const std::vector<Case> cases = {
      {"abcabc", "bc", 2},
      {"aaaa", "aa", 2},  // not 3
      {"aaaaa   ", "aa", 2},
      {"ab  ", "b ", 1},  // the window may take in trailing blanks
      {"a", "ab", 0},     // the text is shorter than a
      {"    ", " ", 0},   // a blank text holds nothing
      {"a,b,,c", ",", 3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(string::number_of_chars(c.words, c.a), c.count) << "'" << c.a << "' in '" << c.words << "'";
}

TEST(StringModule, NumberOfWordsIsTheSharedWordCount) {
  // A tab does not part words, so bb, the tab and c are one word.
  EXPECT_EQ(string::number_of_words(" a  bb\tc "), 2);
  EXPECT_EQ(string::number_of_words("  "), 0);
}

TEST(StringModule, CaseChangesKeepTheLengthAndTouchOnlyLetters) {
  struct Case {
    std::string input, lower, upper, upper_first;
  };
  // A leading blank is the first character, so strupcasefirst leaves " abc" alone. The é is no
  // ASCII letter and has to come through unchanged.
  const std::vector<Case> cases = {
      {"abc def", "abc def", "ABC DEF", "Abc def"},
      {" abc", " abc", " ABC", " abc"},
      {"Mg2+ é", "mg2+ é", "MG2+ é", "Mg2+ é"},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(string::strlowcase(c.input), c.lower);
    EXPECT_EQ(string_utility::strlowcase(c.input), c.lower);
    EXPECT_EQ(string::strupcase(c.input), c.upper);
    EXPECT_EQ(string_utility::strupcase(c.input), c.upper);
    EXPECT_EQ(string::strupcasefirst(c.input), c.upper_first);
  }
}

TEST(StringModule, Tab2spaceWidensEveryTabToNBlanks) {
  // The result has n times the input's length: 3 characters and n = 4 make 12, of which the text
  // takes 6 and padding the other 6.
  EXPECT_EQ(string::tab2space("a\tb", 4), std::string("a    b") + std::string(6, ' '));
  EXPECT_EQ(string::tab2space("\t\t", 1), "  ");
  EXPECT_EQ(string::tab2space("ab ", 2), "ab    ");
}

TEST(StringModule, SubstrReplacesEveryOccurrenceWithinTheTrimmedText) {
  struct Case {
    std::string c, a, b, result;
  };
  // The result is as long as the input times the replacement: 5 characters and "::" make 10, so
  // the 7 of "a::b::c" are followed by 3 blanks. In "aaa" the first two letters become b and the
  // third stays.
  const std::vector<Case> cases = {
      {"a.b.c", ".", "::", "a::b::c   "},
      {"x--y  ", "--", "-", "x-y   "},
      {"ab ", "b ", "X", "ab "},  // the trailing blank is not part of the text
      {"aaa", "aa", "b", "ba "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(string::substr(c.c, c.a, c.b), c.result) << "'" << c.a << "' -> '" << c.b << "' in '" << c.c << "'";
}

TEST(StringModule, LastWordIsTheWordAfterTheLastBlank) {
  // The word moves to the front and the length stays 14, hence ten blanks after beta.
  EXPECT_EQ(string::last_word("  alpha beta  "), "beta          ");
  EXPECT_EQ(string::last_word("alpha"), "alpha");
  EXPECT_EQ(string::last_word("   alpha"), "alpha   ");
  EXPECT_EQ(string::last_word("    "), "    ");
}

TEST(StringModule, GetListNumberCountsTheIndicesOfTheList) {
  // A range counts both its ends, so "2, 9-12" gives 1 + 4 = 5. A falling range such as "5-3" is
  // empty, and so is the gap between two commas.
  const std::vector<std::pair<std::string, int>> cases = {
      {"2, 9-12", 5}, {"5-3", 0}, {"7-7", 1}, {"1,3-5", 4}, {"1 2 3", 3}, {"4,,6", 2}, {"  10-19  ", 10},
  };
  for (const auto& [list, n] : cases) {
    // Starts at a value no row expects, so a count left unset cannot pass for the 0 of "5-3".
    int count = -1;
    string::get_list_number(list, count);
    EXPECT_EQ(count, n) << "'" << list << "'";
  }
}

TEST(StringModule, GetListElementsExpandsRangesInListOrder) {
  struct Case {
    std::string list;
    std::vector<int> indices;
  };
  const std::vector<Case> cases = {
      {"1,3-5", {1, 3, 4, 5}},
      {"2, 9-12", {2, 9, 10, 11, 12}},
      {"8 5-3 2", {8, 2}},
      {"7-7", {7}},
  };
  for (const auto& c : cases) {
    // Two more entries than the list fills: they keep what they held.
    const int n = static_cast<int>(c.indices.size()) + 2;
    rt::Array<int, 1> idx("idx", n);
    // No list holds -9, so an entry written past the end of the list would show.
    idx.fill(-9);
    string::get_list_elements(c.list, n, idx.view());
    std::vector<int> expected = c.indices;
    expected.push_back(-9);
    expected.push_back(-9);
    EXPECT_EQ(std::vector<int>(idx.begin(), idx.end()), expected) << "'" << c.list << "'";
  }
}

TEST(StringModule, GetListElementsStopsOnMoreIndicesThanRoom) {
  rt::Array<int, 1> idx("idx", 3);
  // Caught by hand rather than with EXPECT_THROW, because the status and the text of the stop are
  // checked as well.
  try {
    string::get_list_elements("1,3-5", 3, idx.view());
    FAIL() << "no stop";
  } catch (const rt::Termination& t) {
    EXPECT_EQ(t.status(), rt::exit_runtime_error);
    EXPECT_NE(t.text().find("idx"), std::string::npos) << t.text();
  }
  // The list expands to four indices and there is room for three; the third, 4, is already stored
  // when the stop comes.
  EXPECT_EQ(idx(3), 4);
}

TEST(StringModule, ListWordsThatAreNotIntegersAreReadErrors) {
  for (const std::string list : {"3-", "a-b", "1,x"}) {
    rt::Array<int, 1> idx("idx", 10);
    try {
      string::get_list_elements(list, 10, idx.view());
      FAIL() << "no stop for '" << list << "'";
    } catch (const rt::Termination& t) {
      EXPECT_EQ(t.status(), rt::exit_runtime_error) << list;
    }
  }
  int n = 0;
  // Counting has to read both ends of a range, so a missing end stops it even though no array is
  // filled.
  EXPECT_THROW(string::get_list_number("2,3-", n), rt::Termination);
}

}  // namespace

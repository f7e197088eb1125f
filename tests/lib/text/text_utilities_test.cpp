// The free text routines: each table row reads "routine on input gives
// result", with the text lengths the caller declared.
#include "text/text_utilities.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/text.hpp"

namespace {

struct InPlaceCase {
  std::string input;
  std::string expected;  // at the input's length
};

TEST(TextUtilities, LowercaseChangesOnlyCapitalLetters) {
  const std::vector<InPlaceCase> cases = {
      {"ABC xyZ", "abc xyz"},
      {"C2H5OH  ", "c2h5oh  "},
      {"Ä-1,.;:?[Z]", "Ä-1,.;:?[z]"},  // bytes above 127 and punctuation stay
      {"", ""},
  };
  for (const auto& c : cases) {
    // The routine overwrites its argument, so it gets a copy and the message can still show the
    // input.
    std::string s = c.input;
    lib::lowercase(s);
    EXPECT_EQ(s, c.expected) << "input '" << c.input << "'";
  }
}

TEST(TextUtilities, DelSpaceRemovesEveryBlankAndKeepsTheLength) {
  const std::vector<InPlaceCase> cases = {
      {" a b  c ", "abc     "},
      {"    ", "    "},
      {"a\tb c", "a\tbc "},  // a tab is not a blank
  };
  for (const auto& c : cases) {
    std::string s = c.input;
    lib::del_space(s);
    EXPECT_EQ(s, c.expected) << "input '" << c.input << "'";
  }
}

TEST(TextUtilities, StrDeleteRemovesEveryOccurrenceWithoutRegardToCase) {
  struct Case {
    std::string string;
    std::string word;
    std::string expected;
  };
  // Blanks at the end make up for what is removed: "Rev B.01," has 9 characters, loses 4 and gains
  // 4 blanks.
  const std::vector<Case> cases = {
      {"5.0,      ", ",", "5.0       "},
      {"aXbxc", "x", "abc  "},
      {",,  ", ",", "    "},
      {"xaby", "ab", "xy  "},
      {"ab    ", "abc", "ab    "},      // the string is shorter than the word
      {"a b c", "  ", "a b c"},          // a blank word removes nothing
      {"Rev B.01,", "b.01 ", "Rev ,    "},  // the word is trimmed first
      {"aaa", "aa", "a  "},               // occurrences do not overlap
  };
  for (const auto& c : cases) {
    std::string s = c.string;
    lib::str_delete(s, c.word);
    EXPECT_EQ(s, c.expected) << "removing '" << c.word << "' from '" << c.string << "'";
  }
}

TEST(TextUtilities, StrReplaceFollowsTheRestartingSearch) {
  struct Case {
    std::string original_str, replaced_str, original_word;
    std::size_t result_length;
    std::string expected;
    int info;
  };
  // In the "abb" row the first replacement leaves "ab", which holds the pattern again, so a second
  // one leaves "a". In these rows info is 0 when text follows the last replacement, and a position
  // when the replacement closes the text.
  const std::vector<Case> cases = {
      {",", " ", "1,3-5", 5, "1 3-5", 0},
      {",", " ", "1,3-5,", 6, "1 3-5 ", 6},  // the last replacement reached the end
      {"ab", "a", "abb", 3, "a  ", 1},       // the search starts again at position 1
      {"o", "0", "foo", 2, "f0", 2},         // the result is cut at its own length
      {"-", " ", "9-12", 10, "9 12      ", 0},
  };
  for (const auto& c : cases) {
    // Filled with a character no row expects, so a position the routine leaves unwritten cannot
    // pass for a padding blank.
    std::string result(c.result_length, '#');
    int info = 99;
    lib::str_replace(c.original_str, c.replaced_str, c.original_word, result, info);
    EXPECT_EQ(result, c.expected) << "'" << c.original_str << "' -> '" << c.replaced_str << "' in '"
                                  << c.original_word << "'";
    EXPECT_EQ(info, c.info) << "in '" << c.original_word << "'";
  }
}

TEST(TextUtilities, StrReplaceRefusesEmptyPatternsAndABlankText) {
  // An empty replacement is refused as well, so this routine cannot delete a pattern; a single
  // blank, as in the table above, is a valid replacement.
  for (const auto& [pattern, replacement, text] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {"", "x", "abc"}, {"a", "", "abc"}, {"a", "x", "   "}}) {
    std::string result = "unchanged";
    int info = 0;
    lib::str_replace(pattern, replacement, text, result, info);
    EXPECT_EQ(info, -1);
    EXPECT_EQ(result, "unchanged");
  }
}

TEST(TextUtilities, StrReplaceWorksInPlace) {
  std::string s = "a-b-c";
  int info = 0;
  // The same string is text and result, so the routine must not clear the result before it has
  // read the text.
  lib::str_replace("-", " ", s, s, info);
  EXPECT_EQ(s, "a b c");
}

TEST(TextUtilities, StrReplaceEndsWhenTheReplacementHoldsThePattern) {
  // Each of the three a's becomes two, so 6 characters grow to 9 and three blanks fill the 12. A
  // search that went back into the inserted text would find the pattern again without end.
  std::string result(12, ' ');
  int info = 0;
  lib::str_replace("a", "aa", "banana", result, info);
  EXPECT_EQ(result, "baanaanaa   ");
  EXPECT_EQ(info, 8);

  // The smallest case of the same rule: the comma is doubled once. Since the 2 follows it, info is
  // 0 here and not a position.
  std::string grown(8, ' ');
  lib::str_replace(",", ",,", "1,2", grown, info);
  EXPECT_EQ(grown, "1,,2    ");
  EXPECT_EQ(info, 0);
}

TEST(TextUtilities, IsNumberAndIsLetterLeftAdjustTheirArgument) {
  struct Case {
    std::string a;
    bool number;
    bool letter;
    std::string adjusted;
  };
  // Leading blanks move to the end and the length stays, so " 007 " becomes "007  ". Only an
  // unbroken run of digits is a number: a sign, a decimal point or an inner blank makes the answer
  // false. Text without any character but blanks is neither number nor letter.
  const std::vector<Case> cases = {
      {"  42", true, false, "42  "},
      {"4 2", false, false, "4 2"},
      {"-1", false, false, "-1"},
      {"3.0", false, false, "3.0"},
      {"    ", false, false, "    "},
      {"", false, false, ""},
      {"Cl", false, true, "Cl"},
      {"C1", false, false, "C1"},
      {" 007 ", true, false, "007  "},
      {"\t1", false, false, "\t1"},  // a tab is not skipped
  };
  for (const auto& c : cases) {
    std::string n = c.a;
    EXPECT_EQ(lib::is_number(n), c.number) << "is_number('" << c.a << "')";
    EXPECT_EQ(n, c.adjusted);
    // A fresh copy, because is_number has already adjusted n; given that one, is_letter would have
    // nothing left to adjust and its own shift would go untested.
    std::string l = c.a;
    EXPECT_EQ(lib::is_letter(l), c.letter) << "is_letter('" << c.a << "')";
    EXPECT_EQ(l, c.adjusted);
  }
}

TEST(TextUtilities, NumberOfWordsCountsRunsOfNonBlanks) {
  // Several blanks in a row part two words just as one does, and blanks at either end add none.
  const std::vector<std::pair<std::string, int>> cases = {
      {" a  bb\tc ", 2},  // the tab joins bb and c
      {"", 0},
      {"     ", 0},
      {"one", 1},
      {"1.0 2.0  3.0   4.0", 4},
  };
  for (const auto& [text, words] : cases) EXPECT_EQ(lib::number_of_words(text), words) << "'" << text << "'";
}

}  // namespace

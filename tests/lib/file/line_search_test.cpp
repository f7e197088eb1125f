// The line searches, all on one small output-like file. Each case says where
// the search starts, what it returns, what the caller's buffer then holds and
// which line the caller's next read returns: the readers count lines from
// these positions.
#include "file/line_search.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"

namespace {

// Line k of the fixture is fixture_lines[k - 1]. The last line has no line
// end.
const std::vector<std::string> fixture_lines = {
    "Title line of an ONIOM job",                                            // 1
    "NUMERICAL FREQUENCY from column 1",                                     // 2
    " NUMERICAL FREQUENCY",                                                  // 3
    "",                                                                      // 4
    " ---------------------------------------------",                        // 5
    " Center     Atomic      Atomic             Coordinates (Angstroms)",     // 6
    " Number     Number       Type             X           Y           Z",   // 7
    "      1          6           0        0.000000    0.000000    0.529000",  // 8
    "      2          8           0        0.000000    0.000000   -0.680000",  // 9
    " Excited State   1:      Singlet-A1     4.0000 eV",                     // 10
    " SCF Done:  E(RB3LYP) =  -114.500",                                     // 11
    " Excited State   2:      Singlet-B2     5.0000 eV",                     // 12
    " SCF Done:  E(RB3LYP) =  -114.400",                                     // 13
    " Total Energy =  -114.300",                                             // 14
    "1,2 is a first word with a comma",                                      // 15
    " SCF Done:  E(RB3LYP) =  -114.200",                                     // 16
};
// This must equal the number of entries in fixture_lines. The cases also name lines by number, so
// a line put in before the end shifts their expectations.
constexpr int last_line = 16;

std::string fixture_text() {
  std::string text;
  for (std::size_t k = 0; k < fixture_lines.size(); ++k) {
    // The line end is written before each line but the first, which leaves the last one
    // unterminated.
    if (k > 0) text += '\n';
    text += fixture_lines[k];
  }
  return text;
}

// Line numbers start at 1, so 0 is free to mean "no line" in both next_line and buffer_line.
constexpr int end_of_file = 0;
constexpr int buffer_as_before = 0;
// No line of the test files holds this text, so a buffer that still shows it was not written by
// the search.
const std::string before = "held before the search";

using Search = std::function<bool(int fid, std::string& line)>;

// One search with its expected outcome. The line numbers refer to the vector of lines handed to
// check_case, which must match the file that is open on the unit.
struct Case {
  const char* what;
  int lines_read_first;  // the search starts before line lines_read_first + 1
  Search search;
  bool found;
  int buffer_line;       // the fixture line the buffer holds, or buffer_as_before
  int next_line;         // the line the next read returns, or end_of_file
  // The searches see a line only as far as the buffer reaches, so this length is part of a case
  // and can decide whether it matches.
  std::size_t buffer_length = 200;
  std::string buffer_text = {};  // when set: the buffer's exact content instead
};

// Runs one case on the file open on fid, whose lines are lines, from a fresh
// start of the file.
void check_case(int fid, const std::vector<std::string>& lines, const Case& c) {
  SCOPED_TRACE(c.what);
  // Starting each case from the top lets all of them share one open unit, and no case depends on
  // where the one before stopped.
  rt::rewind(fid);
  std::string skipped;
  // Reading k lines puts the unit before line k + 1. With k = last_line it stands behind the last
  // line, but no read has failed yet.
  for (int k = 0; k < c.lines_read_first; ++k) ASSERT_TRUE(rt::read_record(fid, skipped));
  // The buffer starts out at exactly the length of the case: a length of 12 gives "held before ".
  std::string line = rt::fit(before, c.buffer_length);
  EXPECT_EQ(c.search(fid, line), c.found);
  // The order of these branches matters. An exact text overrides buffer_line, and the value 0 has
  // to be caught before the last branch, which takes buffer_line - 1 as an index.
  if (!c.buffer_text.empty())
    EXPECT_EQ(line, rt::fit(c.buffer_text, c.buffer_length));
  else if (c.buffer_line == buffer_as_before)
    EXPECT_EQ(line, rt::fit(before, c.buffer_length));
  else
    EXPECT_EQ(line, rt::fit(lines[c.buffer_line - 1], c.buffer_length));
  // The caller's buffer acts as a string of fixed length: a search may replace its content but not
  // its size.
  EXPECT_EQ(line.size(), c.buffer_length);
  std::string next;
  if (c.next_line == end_of_file) {
    // A further read must fail when the search has used up the file.
    EXPECT_FALSE(rt::read_record(fid, next)) << "next read returned '" << next << "'";
  } else {
    // This has to be a fatal check, because after a failed read the comparison below would judge a
    // line that was never read.
    ASSERT_TRUE(rt::read_record(fid, next));
    EXPECT_EQ(next, lines[c.next_line - 1]);
  }
}

// Google Test builds a new fixture object for every test, so each one gets its own directory, file
// and unit. The unit is closed at the end even if a fatal check cut the test short, which keeps
// unit 100 free for GetFreeFid when the tests share a process.
class LineSearch : public ::testing::Test {
protected:
  void SetUp() override {
    path_ = dir_.write("fixture.log", fixture_text());
    fid_ = rt::get_free_fid();
    rt::open_read(fid_, path_);
  }
  void TearDown() override { rt::close(fid_); }

  void check(const Case& c) { check_case(fid_, fixture_lines, c); }

  test_support::ScratchDir dir_;
  std::string path_;
  int fid_ = 0;
};

TEST_F(LineSearch, ForwardSearchesStopRightAfterTheMatchingLine) {
  const std::vector<Case> cases = {
      {"search_word takes columns 2 to 20, not a match from column 1", 0,
       [](int fid, std::string& l) { return lib::search_word(fid, 2, 20, "NUMERICAL FREQUENCY", l); }, true, 3, 4},
      {"search_word with an empty column range matches a blank word", 0,
       [](int fid, std::string& l) { return lib::search_word(fid, 5, 4, "   ", l); }, true, 1, 2},
      {"search_word compares the shorter side padded with blanks", 9,
       [](int fid, std::string& l) { return lib::search_word(fid, 1, 9, " Excited", l); }, true, 10, 11},
      {"search_word_free finds text anywhere", 0,
       [](int fid, std::string& l) { return lib::search_word_free(fid, "SCF Done", l); }, true, 11, 12},
      {"search_word_free starts at the current position", 11,
       [](int fid, std::string& l) { return lib::search_word_free(fid, "SCF Done", l); }, true, 13, 14},
      {"search_word_free compares letters as they are", 0,
       [](int fid, std::string& l) { return lib::search_word_free(fid, "oniom", l); }, false, last_line, end_of_file},
      {"search_word_free_ignorecase keeps the line in its own case", 0,
       [](int fid, std::string& l) { return lib::search_word_free_ignorecase(fid, "oniom", l); }, true, 1, 2},
      {"search_word_free_ignorecase lowers the word as well", 2,
       [](int fid, std::string& l) { return lib::search_word_free_ignorecase(fid, "EXCITED state", l); }, true, 10,
       11},
      {"search_word_del_space ignores the blanks between the words", 0,
       [](int fid, std::string& l) { return lib::search_word_del_space(fid, "Center Atomic Atomic Coordinates", l); },
       true, 6, 7},
      {"search_word_del_space with a blank word matches the next line", 3,
       [](int fid, std::string& l) { return lib::search_word_del_space(fid, "    ", l); }, true, 4, 5},
      {"search_word_first_letter passes over a blank line and a rule", 3,
       [](int fid, std::string& l) { return lib::search_word_first_letter(fid, l); }, true, 6, 7},
      {"search_word_first_number passes over headers to an unsigned integer", 3,
       [](int fid, std::string& l) { return lib::search_word_first_number(fid, l); }, true, 8, 9},
      {"search_word_first_number takes '1,2' as the word '1'", 13,
       [](int fid, std::string& l) { return lib::search_word_first_number(fid, l); }, true, 15, 16},
      {"search_word_first_letter on the last line", 15,
       [](int fid, std::string& l) { return lib::search_word_first_letter(fid, l); }, true, 16, end_of_file},
      {"a forward search matching the last line", 0,
       [](int fid, std::string& l) { return lib::search_word_free(fid, "-114.200", l); }, true, last_line,
       end_of_file},
      {"a failed forward search leaves the last line in the buffer", 3,
       [](int fid, std::string& l) { return lib::search_word_free(fid, "no such text", l); }, false, last_line,
       end_of_file},
      {"a failed search_word_first_number reads to the end", 15,
       [](int fid, std::string& l) { return lib::search_word_first_number(fid, l); }, false, last_line, end_of_file},
      {"a search from the end reads nothing and keeps the buffer", last_line,
       [](int fid, std::string& l) { return lib::search_word_free(fid, "SCF", l); }, false, buffer_as_before,
       end_of_file},
      {"lines longer than the buffer are cut", 0,
       [](int fid, std::string& l) { return lib::search_word_free(fid, "Center", l); }, true, 6, 7, 12},
      {"text past the buffer's length is not seen", 0,
       [](int fid, std::string& l) { return lib::search_word_free(fid, "Angstroms", l); }, false, last_line,
       end_of_file, 40},
  };
  // The failed searches here show the other outcome: the last line read stays in the buffer,
  // unless the search began at the end and read nothing.
  for (const Case& c : cases) check(c);
}

TEST_F(LineSearch, LastOccurrenceSearchesRewindAndTakeTheLastMatch) {
  // A failed search_word_last_del_space leaves the last line in the buffer without its blanks,
  // here "SCFDone:E(RB3LYP)=-114.200". No fixture line has that form, so the case passes it as
  // buffer_text.
  std::string last_without_blanks = fixture_lines[last_line - 1];
  last_without_blanks.erase(std::remove(last_without_blanks.begin(), last_without_blanks.end(), ' '),
                            last_without_blanks.end());
  const std::vector<Case> cases = {
      {"search_word_free_last from the middle of the file", 12,
       [](int fid, std::string& l) { return lib::search_word_free_last(fid, "SCF Done", l); }, true, last_line,
       end_of_file},
      {"search_word_free_last stops right after the last match", 14,
       [](int fid, std::string& l) { return lib::search_word_free_last(fid, "Excited State", l); }, true, 12, 13},
      {"search_word_free_last without a match ends at the last line", 5,
       [](int fid, std::string& l) { return lib::search_word_free_last(fid, "absent", l); }, false, last_line,
       end_of_file},
      {"search_word_last_del_space keeps the blanks of the line", 0,
       [](int fid, std::string& l) { return lib::search_word_last_del_space(fid, "ExcitedState 2", l); }, true, 12,
       13},
      {"search_word_last_del_space without a match rewinds", 7,
       [](int fid, std::string& l) { return lib::search_word_last_del_space(fid, "absent", l); }, false, 0, 1, 200,
       last_without_blanks},
      {"search_word_last_del_space with a blank word takes the last line", 0,
       [](int fid, std::string& l) { return lib::search_word_last_del_space(fid, " ", l); }, true, last_line,
       end_of_file},
  };
  for (const Case& c : cases) check(c);
}

// Lines are compared cut or padded with blanks to the buffer's length, as
// read; the file's own bytes around them (the text past the cut, a CR before
// the line end, the next line) are no part of them.
TEST(LineSearchByBufferLength, PaddingCountsAndWhatIsCutOffDoesNot) {
  const std::vector<std::string> lines = {
      "abc",                        // 1
      "abcX tail",                  // 2
      "xxxxxxxxx Center Atomic",    // 3
      "Center Atomic",              // 4
      "Oniom (ONIOM)",              // 5
      "crlf line",                  // 6: written with CR LF
      "last",                       // 7
  };
  test_support::ScratchDir dir;
  const int fid = rt::get_free_fid();
  rt::open_read(fid, dir.write("padding.log", "abc\nabcX tail\nxxxxxxxxx Center Atomic\nCenter Atomic\n"
                                              "Oniom (ONIOM)\ncrlf line\r\nlast\n"));
  using lib::search_word, lib::search_word_free, lib::search_word_free_ignorecase, lib::search_word_del_space;
  const std::vector<Case> cases = {
      {"a word ending in blanks matches a short line in its padding", 0,
       [](int fid, std::string& l) { return search_word_free(fid, "abc  ", l); }, true, 1, 2},
      {"a word ending in a blank needs the padding to hold the blank", 0,
       [](int fid, std::string& l) { return search_word_free(fid, "abc ", l); }, false, 7, end_of_file, 3},
      {"one blank of padding is enough for one trailing blank", 0,
       [](int fid, std::string& l) { return search_word_free(fid, "abc ", l); }, true, 1, 2, 4},
      {"two blanks need two blanks of padding", 0,
       [](int fid, std::string& l) { return search_word_free(fid, "  ", l); }, false, 7, end_of_file, 4},
      {"two blanks in the padding of a short line", 0,
       [](int fid, std::string& l) { return search_word_free(fid, "  ", l); }, true, 1, 2, 5},
      {"a word past the cut is passed over for a later line", 0,
       [](int fid, std::string& l) { return search_word_free(fid, "Center", l); }, true, 4, 5, 10},
      {"the CR before a line end is not part of the line", 0,
       [](int fid, std::string& l) { return search_word_free(fid, "line\r", l); }, false, 7, end_of_file},
      {"a blank in the padding stands where the file holds the CR", 0,
       [](int fid, std::string& l) { return search_word_free(fid, "line ", l); }, true, 6, 7},
      {"blank-free: the words must stand within the buffer's length", 0,
       [](int fid, std::string& l) { return search_word_del_space(fid, "Cen ter", l); }, true, 4, 5, 10},
      {"blank-free: a match after other text on the line", 0,
       [](int fid, std::string& l) { return search_word_del_space(fid, "CenterAtomic", l); }, true, 3, 4},
      {"blank-free: text is not joined across a line end", 0,
       [](int fid, std::string& l) { return search_word_del_space(fid, "tailxxx", l); }, false, 7, end_of_file},
      {"case-blind: a word ending in blanks matches in the padding", 0,
       [](int fid, std::string& l) { return search_word_free_ignorecase(fid, "oniom)  ", l); }, true, 5, 6},
      {"case-blind: a word that begins with no letter", 0,
       [](int fid, std::string& l) { return search_word_free_ignorecase(fid, "(oniom", l); }, true, 5, 6},
      {"case-blind: the first letter in the other case", 2,
       [](int fid, std::string& l) { return search_word_free_ignorecase(fid, "ONIOM (", l); }, true, 5, 6},
      {"columns past the end of a line are blanks", 0,
       [](int fid, std::string& l) { return search_word(fid, 4, 5, "  ", l); }, true, 1, 2},
      {"columns against a longer word that ends in blanks", 0,
       [](int fid, std::string& l) { return search_word(fid, 2, 3, "bc     ", l); }, true, 1, 2},
      {"columns: the word elsewhere on a line is no match", 0,
       [](int fid, std::string& l) { return search_word(fid, 1, 6, "Center", l); }, true, 4, 5},
      {"columns: the word in the columns after other text", 0,
       [](int fid, std::string& l) { return search_word(fid, 11, 16, "Center", l); }, true, 3, 4},
      {"the last line holding a word that ends in a blank", 0,
       [](int fid, std::string& l) { return lib::search_word_free_last(fid, "line ", l); }, true, 6, 7},
      {"the last line holding a word, not its first line", 0,
       [](int fid, std::string& l) { return lib::search_word_free_last(fid, "abc", l); }, true, 2, 3},
      {"the last blank-free match", 0,
       [](int fid, std::string& l) { return lib::search_word_last_del_space(fid, "Center Atomic", l); }, true, 4, 5},
  };
  // The file differs from the fixture's, so the cases go straight to check_case with their own
  // unit and lines.
  for (const Case& c : cases) check_case(fid, lines, c);
  rt::close(fid);
}

TEST_F(LineSearch, BackwardSearchTestsTheNextLineThenTheLinesAbove) {
  const std::vector<Case> cases = {
      {"from after the total energy up to the nearest excited state", 14,
       [](int fid, std::string& l) { return lib::search_word_back_free(fid, "Excited State", l); }, true, 12, 11},
      {"the line the next read would return is tested first", 11,
       [](int fid, std::string& l) { return lib::search_word_back_free(fid, "Excited State", l); }, true, 12, 11},
      {"a match on line 1 leaves line 1 to be read again", 0,
       [](int fid, std::string& l) { return lib::search_word_back_free(fid, "Title", l); }, true, 1, 1},
      {"a match on line 2 leaves line 1 to be read next", 4,
       [](int fid, std::string& l) { return lib::search_word_back_free(fid, "from column 1", l); }, true, 2, 1},
      {"from the end of the file the first read fails", last_line,
       [](int fid, std::string& l) { return lib::search_word_back_free(fid, "SCF", l); }, false, buffer_as_before,
       last_line},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(LineSearch, BackwardSearchEndsFalseOnceLineOneIsTested) {
  for (int start : {0, 1, 9, last_line - 1}) {
    rt::rewind(fid_);
    std::string skipped;
    for (int k = 0; k < start; ++k) ASSERT_TRUE(rt::read_record(fid_, skipped));
    std::string line = rt::fit(before, 200);
    EXPECT_FALSE(lib::search_word_back_free(fid_, "absent", line)) << "from before line " << start + 1;
    EXPECT_EQ(line, rt::fit(fixture_lines[0], 200));
  }
}

TEST_F(LineSearch, TwoSearchesInARowForAMatchingLastLineGiveTrueThenFalse) {
  std::string line(200, ' ');
  EXPECT_TRUE(lib::search_word_free(fid_, "-114.200", line));
  // The first search has used up the file, so the second reads nothing and the buffer keeps the
  // match. A caller that repeats a search until it fails therefore ends after a match on the last
  // line.
  EXPECT_FALSE(lib::search_word_free(fid_, "-114.200", line));
  EXPECT_EQ(line, rt::fit(fixture_lines[last_line - 1], 200));
}

// A heading searched at its columns is found where it stands with each tab
// read as one blank (a file whose blanks were each turned into a tab) or
// where the line shows it, each tab standing for the blanks up to the next
// multiple of 8 columns (an editor that turned the blanks before a tab stop
// into a tab), whether the unit reads its tabs as written or as blanks. The
// Turbomole heading stands at columns 13 to 26.
TEST(SearchWordInColumns, ATabIsOneBlankOrTheBlanksToItsTabStop) {
  test_support::ScratchDir dir;
  const std::string text =
      "\tATOMIC WEIGHTS in columns 9 to 22\n"  // 1
      "  ATOMIC\tWEIGHTS\n"                    // 2: a tab for the blank
      "\t    ATOMIC WEIGHTS\n"                  // 3: 8 + 4 columns before it
      "after\n";
  const std::string path = dir.write("tabs.out", text);
  for (const rt::Tabs tabs : {rt::Tabs::as_written, rt::Tabs::as_blanks}) {
    SCOPED_TRACE(tabs == rt::Tabs::as_written ? "as written" : "as blanks");
    const int fid = rt::get_free_fid();
    rt::open_read(fid, path, tabs);
    std::string line(80, ' ');
    EXPECT_TRUE(lib::search_word(fid, 13, 26, "ATOMIC WEIGHTS", line));
    EXPECT_EQ(rt::line_position(fid), 3u);
    rt::rewind(fid);
    EXPECT_TRUE(lib::search_word(fid, 9, 22, "ATOMIC WEIGHTS", line));
    EXPECT_EQ(rt::line_position(fid), 1u);
    // A tab inside the heading reads as a blank where the unit reads tabs
    // as blanks; as written, the line does not hold the heading.
    if (tabs == rt::Tabs::as_blanks) {
      EXPECT_TRUE(lib::search_word(fid, 3, 16, "ATOMIC WEIGHTS", line));
      EXPECT_EQ(rt::line_position(fid), 2u);
    }
    rt::rewind(fid);
    EXPECT_FALSE(lib::search_word(fid, 5, 18, "ATOMIC WEIGHTS", line));
    rt::close(fid);
  }
  // These call the column test directly, without a file. In "  12", a tab and two blanks, the
  // words start at column 8 if the tab is one blank and at 11 if it reaches to column 8. Both
  // ranges hold, and the one from column 9, which fits neither reading, does not.
  const struct {
    const char* line;
    int first, last;
    const char* word;
    bool holds;
  } cases[] = {
      {"     frequency  1.0", 6, 14, "frequency", true},
      {"\tfrequency", 9, 17, "frequency", true},
      {"\tfrequency", 2, 10, "frequency", true},
      {"\tfrequency", 3, 11, "frequency", false},
      {"  12\t  reduced mass", 11, 22, "reduced mass", true},
      {"  12\t  reduced mass", 8, 19, "reduced mass", true},
      {"  12\t  reduced mass", 9, 20, "reduced mass", false},
      {"force\t:\tall\tdone", 1, 16, "force : all done", true},
      {"abc\t", 4, 8, "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(lib::columns_show(c.line, c.first, c.last, c.word), c.holds) << c.line;
}

TEST_F(LineSearch, SearchWordOutsideTheBufferIsAnIndexError) {
  std::string line(200, ' ');
  // The buffer has columns 1 to 200, so the first pair begins one column too early and the second
  // ends one too late.
  for (const auto& [i, j] : std::vector<std::pair<int, int>>{{0, 5}, {190, 201}}) {
    try {
      lib::search_word(fid_, i, j, "x", line);
      // This is reached only if the call returns, so a search that accepted the columns fails the
      // test instead of passing unnoticed.
      FAIL() << "no stop for columns " << i << " to " << j;
    } catch (const rt::Termination& t) {
      EXPECT_EQ(t.status(), rt::exit_runtime_error);
    }
  }
}

TEST(FirstWordSearches, TakeTheFirstWordAsTheFreeFormatReaderDoes) {
  test_support::ScratchDir dir;
  const std::vector<std::string> lines = {
      " , Alpha",        // 1: a leading comma: no first word
      " / Beta",         // 2: a leading slash: no first word
      " 1.5 x",          // 3
      " -1",             // 4
      " 1a",             // 5
      " '12' quoted",    // 6: the marks are not part of the word
      " C1 atom",        // 7
      "12/3",            // 8: the slash ends the word
  };
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  const int fid = rt::get_free_fid();
  rt::open_read(fid, dir.write("words", text));
  std::string line(80, ' ');
  EXPECT_TRUE(lib::search_word_first_letter(fid, line));
  EXPECT_EQ(line, rt::fit(lines[6], 80));
  rt::rewind(fid);
  EXPECT_TRUE(lib::search_word_first_number(fid, line));
  EXPECT_EQ(line, rt::fit(lines[5], 80));
  EXPECT_TRUE(lib::search_word_first_number(fid, line));
  EXPECT_EQ(line, rt::fit(lines[7], 80));
  EXPECT_FALSE(lib::search_word_first_letter(fid, line));
  rt::close(fid);
}

TEST(EmptyFile, SearchesFailAndKeepTheBuffer) {
  test_support::ScratchDir dir;
  const int fid = rt::get_free_fid();
  rt::open_read(fid, dir.write("empty", ""));
  std::string line = rt::fit(before, 50);
  EXPECT_FALSE(lib::search_word_free(fid, "x", line));
  EXPECT_EQ(line, rt::fit(before, 50));
  // No line is read here either, so the search for the last match also leaves the buffer alone.
  EXPECT_FALSE(lib::search_word_free_last(fid, "x", line));
  EXPECT_EQ(line, rt::fit(before, 50));
  EXPECT_FALSE(lib::search_word_last_del_space(fid, "x", line));
  // This search behaves differently from the others: even without a line to read it sets the
  // buffer, which then holds blanks only.
  EXPECT_EQ(line, std::string(50, ' '));
  EXPECT_FALSE(lib::search_word_back_free(fid, "x", line));
  EXPECT_EQ(lib::number_of_lines(fid), 0);
  rt::close(fid);
}

TEST(NumberOfLines, CountsFromThePositionToTheEndWithoutRewinding) {
  test_support::ScratchDir dir;
  const int fid = rt::get_free_fid();
  rt::open_read(fid, dir.write("three", "one\n\nthree without a line end"));
  // The empty line counts, and so does the last one without a line end.
  EXPECT_EQ(lib::number_of_lines(fid), 3);
  // The unit stands as after a read that failed at the end of the file.
  EXPECT_TRUE(rt::at_end_of_file(fid));
  // Two steps back are needed: the first only takes back the position behind the end of the file,
  // the second moves before the last line.
  rt::backspace(fid);
  rt::backspace(fid);
  std::string last;
  ASSERT_TRUE(rt::read_record(fid, last));
  EXPECT_EQ(last, "three without a line end");
  // The last line has just been read, so none remains to be counted.
  EXPECT_EQ(lib::number_of_lines(fid), 0);
  rt::rewind(fid);
  std::string line;
  ASSERT_TRUE(rt::read_record(fid, line));
  // One of the three lines was read after the rewind, and only the two behind it count.
  EXPECT_EQ(lib::number_of_lines(fid), 2);
  rt::close(fid);
}

TEST(GetFreeFid, GivesTheSmallestUnitFrom100ThatIsNotOpen) {
  test_support::ScratchDir dir;
  const std::string path = dir.write("f", "x\n");
  int fid = 0;
  lib::get_free_fid(fid);
  // This expects that no unit from 100 on is open when the test begins, so tests that run earlier
  // in the process must have closed theirs.
  EXPECT_EQ(fid, 100);
  lib::get_free_fid(fid);
  EXPECT_EQ(fid, 100) << "a unit is only chosen, not reserved";
  rt::open_read(100, path);
  rt::open_read(101, path);
  lib::get_free_fid(fid);
  // Both 100 and 101 are in use now. Opening the same file on two units at once is allowed here.
  EXPECT_EQ(fid, 102);
  rt::open_read(103, path);
  rt::close(100);
  lib::get_free_fid(fid);
  // The gap at 100 is taken again although 101 and 103 are still open: the search starts at 100
  // each time and does not go on from the last unit given.
  EXPECT_EQ(fid, 100);
  rt::close(101);
  rt::close(103);
}

}  // namespace

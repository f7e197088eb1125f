// Tables read as words and checked row by row: numbers exactly as the C
// library's correctly rounded conversion gives them (so exactly as the
// list-directed read did), and a small Hessian block damaged in every way a
// hand edit or a transfer damages a row, each refused naming the file, the
// damaged line and what is wrong.
#include "rt/labelled_table.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "rt/stop.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"
#include "termination.hpp"

namespace {

using test_support::ScratchDir;

// The value strtod gives the word with its D exponent written as E.
double c_library(std::string word) {
  // strtod knows no D exponent: it would stop at the D and give 6.04379 for "6.04379D+01". The
  // word is taken by value, so the caller's text keeps its D.
  for (char& c : word)
    if (c == 'd' || c == 'D') c = 'e';
  // No end pointer is asked for, so a tail that strtod cannot read goes unnoticed: "1.0-3" would
  // come back as 1.0. Only words in plain decimal form, with an E or D exponent at most, may be
  // compared through this helper.
  return std::strtod(word.c_str(), nullptr);
}

TEST(WordToReal, GivesTheCorrectlyRoundedDoubleOfEveryForm) {
  // Besides ordinary table values the list holds the edges of the double: the smallest normal
  // number, the smallest subnormal one, more digits than a double can hold, and a negative zero.
  const char* const words[] = {"0.756809",        "-0.162442",         "+0.5",           "6.04379D+01",
                               "-1.20587D-08",    "1.0000000000E+00",  "-8.09310d-08",   "12.",
                               ".5",              "-.5",               "1e308",          "2.2250738585072014e-308",
                               "4.9e-324",        "0.1000000000000000055511151231257827",
                               "123456789012345678901234567890", "-0"};
  for (const char* w : words) {
    // 99 is the value of no word in the list, so a conversion that returned true without storing
    // anything would show up.
    double v = 99.0;
    ASSERT_TRUE(rt::word_to_real(w, v)) << w;
    const double expected = c_library(w);
    // The bytes are compared because == takes -0 and 0 for equal, and the sign of "-0" has to
    // survive.
    EXPECT_EQ(std::memcmp(&v, &expected, sizeof v), 0) << w << ": " << v << " vs " << expected;
  }
}

TEST(WordToReal, TakesTheListDirectedFormsBeyondPlainDecimals) {
  // Here the expected values are written out, since strtod does not read the first three forms
  // whole. A sign alone can start the exponent, so "2.5+2" is 2.5 times 10 to the 2, or 250. A
  // number too large for a double is accepted and becomes an infinity of its sign.
  const struct {
    const char* word;
    double value;
  } cases[] = {{"1.0-3", 1.0e-3}, {"2.5+2", 250.0}, {"1.5q2", 150.0}, {"1e400", HUGE_VAL}, {"-1D999", -HUGE_VAL}};
  for (const auto& c : cases) {
    double v = 0;
    ASSERT_TRUE(rt::word_to_real(c.word, v)) << c.word;
    EXPECT_EQ(v, c.value) << c.word;
  }
  double v = 0;
  ASSERT_TRUE(rt::word_to_real("NaN", v));
  // A NaN is unequal even to itself, so EXPECT_EQ could not check it.
  EXPECT_TRUE(std::isnan(v));
  ASSERT_TRUE(rt::word_to_real("-Infinity", v));
  EXPECT_EQ(v, -HUGE_VAL);
}

TEST(WordToReal, RefusesWordsThatAreNoNumber) {
  for (const char* w : {"", "-", ".", "e5", "1.2.3", "0.38a", "1e", "1e+", "--1", "1,5", "Point", "1\x01"}) {
    double v = 7.0;
    EXPECT_FALSE(rt::word_to_real(w, v)) << w;
  }
}

TEST(WordToReal, AgreesWithStrtodOnRandomDecimalsOfEveryLength) {
  // The fixed seed makes every run of one build draw the same words, so a failure can be repeated.
  std::mt19937_64 gen(20240517);
  // The exponents reach past both ends of the double's range, so some words overflow to infinity
  // and others fall among the subnormals or to zero.
  std::uniform_int_distribution<int> digit(0, 9), length(1, 20), exponent(-320, 310), coin(0, 3);
  for (int n = 0; n < 200000; ++n) {
    std::string w;
    if (coin(gen) == 0) w += '-';
    // The remainder gives 0 to 5 digits before the point; 0 is raised to 1 in the loop below, so
    // each word starts with a digit. After the point stand 1 to 20 digits.
    const int before = length(gen) % 6, after = length(gen);
    for (int k = 0; k < std::max(before, 1); ++k) w += static_cast<char>('0' + digit(gen));
    w += '.';
    for (int k = 0; k < after; ++k) w += static_cast<char>('0' + digit(gen));
    if (coin(gen) != 0) {
      // This is a fresh draw from 0 to 3, separate from the one that decided whether there is an
      // exponent, so all four letters occur.
      w += "EeDd"[coin(gen)];
      w += std::to_string(exponent(gen));
    }
    double v = 0;
    ASSERT_TRUE(rt::word_to_real(w, v)) << w;
    const double expected = c_library(w);
    ASSERT_EQ(std::memcmp(&v, &expected, sizeof v), 0) << w;
  }
}

TEST(WordToInteger, ReadsWholeNumbersOnly) {
  int v = 0;
  EXPECT_TRUE(rt::word_to_integer("1935", v));
  EXPECT_EQ(v, 1935);
  EXPECT_TRUE(rt::word_to_integer("+7", v));
  EXPECT_EQ(v, 7);
  EXPECT_TRUE(rt::word_to_integer("-12", v));
  EXPECT_EQ(v, -12);
  // 99999999999 is made of digits only but does not fit a 32-bit int, so it must be refused and
  // not wrapped.
  for (const char* w : {"", "+", "1.0", "7a", "99999999999", "+-1"})
    EXPECT_FALSE(rt::word_to_integer(w, v)) << w;
  // The length is given because a view made from the bare literal would end at the NUL and hold
  // just "1", a good number.
  EXPECT_FALSE(rt::word_to_integer(std::string_view("1\0", 2), v));
}

TEST(SplitWords, SeparatesAtBlanksTabsAndCommas) {
  std::vector<std::string_view> words;
  rt::split_words("  1   N\tX 0.75,-0.16  ", words);
  EXPECT_EQ(words, (std::vector<std::string_view>{"1", "N", "X", "0.75", "-0.16"}));
  // The vector still holds the five words of the line before, so this also shows that a call
  // replaces its contents and does not add to them.
  rt::split_words("   ", words);
  EXPECT_TRUE(words.empty());
}

TEST(Excerpt, ShowsAShortPieceOfALongLineAndWhatDoesNotShow) {
  const std::string long_line = "   " + std::string(1 << 20, '7');
  const std::string e = rt::excerpt(long_line);
  EXPECT_EQ(e, std::string(72, '7') + " ...");
  // The count of 10 carries the text past its NUL. The NUL comes out as the four visible
  // characters \x00, and the blanks at both ends are dropped.
  EXPECT_EQ(rt::excerpt(std::string("  1\0 2.5  ", 10)), "1\\x00 2.5");
}

// A Hessian block of 4 rows, "label values" with the lower triangle, as
// NWChem prints it, between a heading and a closing line.
const std::vector<std::string> block = {
    "heading",
    "    1    6.04379D+01",
    "    2    1.45038D-01  5.88029D+01",
    "    3    1.04947D-07  1.25751D-07  1.31746D+01",
    "    4   -7.00970D+00  1.31537D+00 -8.09310D-08  6.04379D+01",
    "",
    "end"};

std::string text_of(const std::vector<std::string>& lines, const char* end = "\n") {
  std::string t;
  for (const std::string& l : lines) t += l + end;
  return t;
}

// Reads the block of the file at path as a labelled lower triangle; returns
// the values.
std::vector<double> read_block(const std::string& path) {
  const int unit = rt::get_free_fid();
  rt::open_read(unit, path);
  std::string heading;
  rt::read_record(unit, heading);
  rt::LabelledTable table(unit, "the Hessian");
  std::vector<double> values;
  for (int i = 1; i <= 4; ++i) {
    table.next("row " + std::to_string(i));
    // The label is checked before the number of words. With row 2 dropped, row 3 stands in its
    // place with 4 words where 3 belong, and the message should name the wrong row, not a wrong
    // count.
    table.require_label(1, i, "row");
    table.require_words(1 + i, "the row's index and its values up to the diagonal");
    // Word 1 is the label, so column j is word 1 + j. The values are stored row by row: column j
    // of row i lands at index i(i-1)/2 + j - 1.
    for (int j = 1; j <= i; ++j) values.push_back(table.finite(1 + j, "column " + std::to_string(j)));
  }
  // A doubled last row leaves all four rows readable, so it can only be noticed by looking at what
  // follows them.
  table.require_no_row_again(1, 4);
  rt::close(unit);
  return values;
}

TEST(LabelledTable, ReadsTheBlockAsTheListDirectedReadDid) {
  ScratchDir dir;
  const std::vector<double> values = read_block(dir.write("h.out", text_of(block)));
  ASSERT_EQ(values.size(), 10u);
  EXPECT_EQ(values[0], 60.4379);
  // Index 8 is row 4, column 3: 6 values of the rows above, then the third of this row.
  EXPECT_EQ(values[8], -8.09310e-08);
  // CRLF and CR CR LF line ends read alike.
  EXPECT_EQ(read_block(dir.write("crlf.out", text_of(block, "\r\n"))), values);
  EXPECT_EQ(read_block(dir.write("crcrlf.out", text_of(block, "\r\r\n"))), values);
}

TEST(LabelledTable, RefusesEveryDamagedRowNamingTheLineAndWhatIsWrong) {
  // Each damage of the block: the lines, the line named, and what the
  // message says.
  struct Damage {
    const char* what;
    std::vector<std::string> lines;
    int line;
    const char* says;
  };
  // In these helpers n is a line of the file counted from 1, so row i of the block is n = i + 1.
  auto with = [](int n, const std::string& line) {
    std::vector<std::string> l = block;
    l[static_cast<std::size_t>(n - 1)] = line;
    return l;
  };
  auto doubled = [](int n) {
    std::vector<std::string> l = block;
    l.insert(l.begin() + n, block[static_cast<std::size_t>(n - 1)]);
    return l;
  };
  auto dropped = [](int n) {
    std::vector<std::string> l = block;
    // The line after the dropped one moves up into its number, so the fault is reported at n
    // itself.
    l.erase(l.begin() + n - 1);
    return l;
  };
  std::vector<std::string> swapped = block;
  std::swap(swapped[2], swapped[3]);
  // Some counts follow from how words split: a comma separates, so "6,04379D+01" is two words and
  // row 1 has 3 with its label. The row with a NUL gives its length of 33 so that the text does
  // not end at the NUL.
  const Damage damages[] = {
      {"the first row doubled", doubled(2), 3, "the row labelled \"1\" stands where row 2 of the Hessian belongs"},
      {"an inner row doubled", doubled(3), 4, "the row labelled \"2\" stands where row 3"},
      {"the last row doubled", doubled(5), 6, "the row labelled 4 stands after the last row of the Hessian (a row doubled)"},
      {"the first row dropped", dropped(2), 2, "the row labelled \"2\" stands where row 1"},
      {"an inner row dropped", dropped(3), 3, "the row labelled \"3\" stands where row 2"},
      {"the last row dropped", dropped(5), 5, "a blank line stands where row 4 of the Hessian belongs"},
      {"two rows swapped", swapped, 3, "the row labelled \"3\" stands where row 2"},
      {"a blank inside a number", with(4, "    3    1.04947D-07  1.25751D-07  1.3 1746D+01"), 4,
       "row 3 of the Hessian holds 5 words where 4 belong"},
      {"a value blanked", with(3, "    2    1.45038D-01             "), 3, "holds 2 words where 3 belong"},
      {"a decimal comma", with(2, "    1    6,04379D+01"), 2, "holds 3 words where 2 belong"},
      {"a NUL in a row index", with(3, std::string("    2\0   1.45038D-01  5.88029D+01", 33)), 3,
       "the row labelled \"2\\x00\" stands where row 2"},
      {"a value that is no number", with(4, "    3    1.04947D-07  Point  1.31746D+01"), 4,
       "column 2 of row 3 of the Hessian reads \"Point\", which is no number"},
      {"a NaN", with(5, "    4   -7.00970D+00  NaN -8.09310D-08  6.04379D+01"), 5, "reads NaN"},
      {"a blank line put in", with(3, "\n" + block[2]), 3, "a blank line stands where row 2"},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    ScratchDir dir;
    const std::string path = dir.write("h.out", text_of(d.lines));
    const std::string message = test_support::runtime_error_text([&] { read_block(path); });
    EXPECT_NE(message.find("'" + path + "', line " + std::to_string(d.line) + ":"), std::string::npos) << message;
    EXPECT_NE(message.find(d.says), std::string::npos) << message;
    EXPECT_LT(message.size(), 400u) << message;
  }
}

// The label area of a row is the columns the line shows: a row of GAMESS's
// force constants whose blanks an editor turned into tabs (at every eighth
// column) has the same labels in columns 1 to 20, however the unit reads its
// tabs, and its values after them stay out of the labels.
TEST(LabelledTable, TheLabelAreaOfARowWithTabsIsTheColumnsItShows) {
  ScratchDir dir;
  // The tabs in the second row lead to columns 8 and 16, and three blanks put the X in column 20,
  // as in the first row. In the third row the value touches its label, so only the cut after
  // column 20 keeps "Y" from being read as "Y-0.001304".
  const std::vector<std::string> rows = {
      "  1   C            X 0.702985-0.001304 0.000000",
      "  1   C\t\t   X 0.702985-0.001304 0.000000",
      "\t\t   Y-0.001304 0.724005 0.000000",
  };
  const std::vector<std::vector<std::string>> labels = {{"1", "C", "X"}, {"1", "C", "X"}, {"Y"}};
  const std::string path = dir.write("rows.out", text_of(rows));
  for (const rt::Tabs tabs : {rt::Tabs::as_written, rt::Tabs::as_blanks}) {
    const int unit = rt::get_free_fid();
    rt::open_read(unit, path, tabs);
    rt::LabelledTable table(unit, "the force constant matrix");
    for (std::size_t r = 0; r < rows.size(); ++r) {
      table.next_in_columns("row " + std::to_string(r + 1), 1, 20);
      std::vector<std::string> words;
      for (int k = 1; k <= table.words(); ++k) words.emplace_back(table.word(k));
      EXPECT_EQ(words, labels[r]) << rows[r];
    }
    rt::close(unit);
  }
}

TEST(LabelledTable, RefusesAFileThatEndsInsideTheTableOrCutsItsLastWord) {
  ScratchDir dir;
  std::vector<std::string> cut(block.begin(), block.begin() + 3);
  std::string path = dir.write("h.out", text_of(cut));
  std::string message = test_support::runtime_error_text([&] { read_block(path); });
  EXPECT_NE(message.find("the file ends after its line 3, where (line 4) row 3 of the Hessian belongs"), std::string::npos)
      << message;
  // The last row without its line end, cut inside its last number.
  std::string text = text_of(std::vector<std::string>(block.begin(), block.begin() + 5));
  // Three characters go: the line end and the two digits of the exponent, which leaves
  // "6.04379D+".
  path = dir.write("cut.out", text.substr(0, text.size() - 3));
  message = test_support::runtime_error_text([&] { read_block(path); });
  EXPECT_NE(message.find("line 5"), std::string::npos) << message;
}

TEST(LabelledTable, RefusesARowOfATableWithoutLabelsThatRepeatsTheRowAbove) {
  ScratchDir dir;
  const std::string path = dir.write("atoms.out", " C 0.0 0.0 0.0\n H 1.0 0.0 0.0\n H 1.0 0.0 0.0\n");
  const int unit = rt::get_free_fid();
  rt::open_read(unit, path);
  rt::LabelledTable table(unit, "the atoms");
  const std::string message = test_support::runtime_error_text([&] {
    for (int a = 1; a <= 3; ++a) {
      table.next("atom " + std::to_string(a));
      table.require_not_repeated("two atoms at one place");
    }
  });
  rt::close(unit);
  EXPECT_NE(message.find("line 3: atom 3 of the atoms repeats the row above it"), std::string::npos) << message;
}

}  // namespace

// Formatted reads against gfortran's table, then what the table cannot show:
// bad formats, messages, a format used many times, internal files of several
// lines, a last line that the end of its file cuts, blank rows of a table.
#include "rt/fixed_input.hpp"

#include <gtest/gtest.h>

#include "termination.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "input_case_table.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"

namespace fixed_input_test {
namespace {

using input_table::Case;
using input_table::InputFile;

// A FixedReader with its format bound, so that the table runner can call it
// like a list reader.
struct BoundReader {
  rt::FixedReader reader;
  rt::ReadFormat format;
  template <class... Items>
  int read_status(Items&&... items) {
    return reader.read_status(format, std::forward<Items>(items)...);
  }
  template <class... Items>
  void read(Items&&... items) {
    reader.read(format, std::forward<Items>(items)...);
  }
  const std::string& message() const { return reader.message(); }
};

class FixedTable : public testing::TestWithParam<Case> {};

TEST_P(FixedTable, ReadsWhatGfortranReads) {
  input_table::run_case(GetParam(), [](const Case& c, int unit) {
    return BoundReader{c.source == "unit" ? rt::FixedReader(unit) : rt::FixedReader(c.lines.at(0)),
                       rt::ReadFormat(c.format)};
  });
}

INSTANTIATE_TEST_SUITE_P(Gfortran, FixedTable,
                         testing::ValuesIn(input_table::load(INPUT_TABLES_DIR "/fixed_input_cases.txt")),
                         input_table::case_name);

// Rows of the tables the programs read whose numbers fill their fields and
// touch, as a Fortran program writes them ("0.00000010.756809" in two F9.6
// fields of a GAMESS Hessian), one case per reader and table
// (fortran_in/touching_rows.cases, gfortran's reads in
// data/touching_rows.txt). Each row read as a row of a table gives what
// gfortran reads, bit for bit; the same row moved by a column against where
// the read begins (a blank put in, a character lost) stands off its columns
// and is refused, naming the file and the line, where gfortran would read
// other numbers.
class TouchingRows : public testing::TestWithParam<Case> {};

TEST_P(TouchingRows, ReadAsGfortranReadsThemAndRefusedWhenMovedByAColumn) {
  const Case& c = GetParam();
  const int count = std::stoi(c.layout);
  // "from N": the reader looked at the line first and reads it from its
  // character N + 1 on.
  const std::size_t from = c.source.rfind("from ", 0) == 0 ? std::stoul(c.source.substr(5)) : 0;
  const rt::ReadFormat format(c.format);
  const auto read = [&](const std::string& line, std::vector<double>& values) {
    InputFile file(line + "\n");
    rt::FixedReader reader = from == 0 ? rt::FixedReader(file.unit()) : [&] {
      std::string buffer;
      EXPECT_TRUE(rt::read_line(file.unit(), buffer, 200));
      return rt::FixedReader(file.unit(), rt::last_line_in_columns(file.unit()), from);
    }();
    const int status = reader.read_row_status(format, std::span<double>(values));
    return std::pair{status, reader.message() + " [" + file.path() + "]"};
  };
  for (std::size_t l = 0; l < c.lines.size(); ++l) {
    const std::string& line = c.lines[l];
    SCOPED_TRACE("line [" + line + "]");
    ASSERT_EQ(c.statuses.at(l), "ok");
    std::vector<double> values(static_cast<std::size_t>(count), -7.5);
    const auto [status, message] = read(line, values);
    ASSERT_EQ(status, rt::iostat_ok) << message;
    for (int k = 1; k <= count; ++k) {
      const std::string label = std::to_string(l + 1) + "." + std::to_string(k);
      const auto want = std::find_if(c.values.begin(), c.values.end(), [&](const auto& v) { return v.first == label; });
      ASSERT_NE(want, c.values.end()) << label;
      const double expected = std::strtod(want->second.c_str(), nullptr);
      EXPECT_EQ(std::memcmp(&expected, &values[static_cast<std::size_t>(k - 1)], sizeof expected), 0)
          << "number " << k << ": gfortran " << want->second << ", read " << values[static_cast<std::size_t>(k - 1)];
    }
    const std::string moved_right = line.substr(0, from) + " " + line.substr(from);
    const std::string moved_left = line.substr(0, from) + line.substr(from + 1);
    for (const std::string& moved : {moved_right, moved_left}) {
      SCOPED_TRACE("moved: [" + moved + "]");
      const auto [moved_status, moved_message] = read(moved, values);
      EXPECT_EQ(moved_status, rt::iostat_error);
      EXPECT_NE(moved_message.find("line 1"), std::string::npos) << moved_message;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Gfortran, TouchingRows,
                         testing::ValuesIn(input_table::load(INPUT_TABLES_DIR "/touching_rows.txt")),
                         input_table::case_name);

TEST(FixedInput, BadFormatsAreRunTimeErrorsNamingTheFormat) {
  const struct {
    const char* format;
    const char* says;
  } cases[] = {
      {"I5", "starts with '('"},
      {"(I5", "')' is missing"},
      {"(I5))", "after the closing"},
      {"(Q5)", "unknown edit descriptor"},
      {"(I)", "width is missing"},
      {"(I0)", "zero field width"},
      {"(F10)", "'.' and a digit count"},
      {"(3T5)", "no count"},
      {"(P)", "scale factor"},
      {"(-2I5)", "sign"},
      {"(BQ)", "BN or BZ"},
      {"('abc)", "unterminated"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const std::string text = test_support::runtime_error_text([&] { rt::ReadFormat f(c.format); });
    EXPECT_NE(text.find(c.format), std::string::npos) << text;
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
  }
}

TEST(FixedInput, MessagesNameTheFieldTheDescriptorAndTheFile) {
  InputFile file("  1  6.0  3\n");
  int a = 0, b = 0, c = 0;
  const std::string text = test_support::runtime_error_text([&] { rt::read_formatted(file.unit(), "(3I4)", a, b, c); });
  EXPECT_NE(text.find("' 6.0'"), std::string::npos) << text;
  EXPECT_NE(text.find("I4"), std::string::npos) << text;
  EXPECT_NE(text.find("item 2"), std::string::npos) << text;
  EXPECT_NE(text.find(file.path()), std::string::npos) << text;
  EXPECT_NE(text.find("(3I4)"), std::string::npos) << text;
}

TEST(FixedInput, DescriptorMustSuitTheReceiver) {
  // gfortran copies the bytes of an A field into an integer; here it is an
  // error like every other mismatch.
  int n = 0;
  double x = 0;
  std::string s;
  for (const auto& f : std::vector<std::function<void()>>{
           [&] { rt::read_formatted("   12", "(A5)", n); },
           [&] { rt::read_formatted("   12", "(I5)", x); },
           [&] { rt::read_formatted("   12", "(F5.0)", n); },
           [&] { rt::read_formatted("    T", "(L5)", rt::chars(s, 4)); },
       }) {
    const std::string text = test_support::runtime_error_text(f);
    EXPECT_NE(text.find("cannot read item 1"), std::string::npos) << text;
  }
}

TEST(FixedInput, FormatWithoutDataDescriptorCannotFillReceivers) {
  InputFile file("1\n2\n");
  int n = 0;
  const std::string text = test_support::runtime_error_text([&] { rt::read_formatted(file.unit(), "(2X)", n); });
  EXPECT_NE(text.find("no data descriptor"), std::string::npos) << text;
}

TEST(FixedInput, OneFormatServesManyReads) {
  const rt::ReadFormat f("(I3,F6.2)");
  InputFile file("  1  1.25\n  2  2.50\n  3  3.75\n");
  rt::FixedReader reader(file.unit());
  int n = 0;
  double x = 0, sum = 0;
  int count = 0;
  while (reader.read_status(f, n, x) == rt::iostat_ok) {
    sum += x;
    count += n;
  }
  EXPECT_EQ(count, 6);
  EXPECT_EQ(sum, 7.5);
  EXPECT_EQ(f.text(), "(I3,F6.2)");
}

TEST(FixedInput, InternalFileOfSeveralLines) {
  rt::FixedReader reader(std::vector<std::string>{" 10", " 20", " 30"});
  int a = 0, b = 0, c = 0;
  reader.read("(I3/I3)", a, b);
  EXPECT_EQ(a, 10);
  EXPECT_EQ(b, 20);
  // Each read starts at the first line again.
  reader.read("(//I3)", c);
  EXPECT_EQ(c, 30);
  EXPECT_EQ(reader.read_status("(///I3)", c), rt::iostat_end);
  EXPECT_NE(reader.message().find("end of file"), std::string::npos);
}

// A last line without its line end may have been cut anywhere, right after a
// blank too, where the text shows nothing: the fields a read asks for must
// all lie within it, else the file is cut there and the read is refused
// (fields past the end of a line read as blanks, zeros, only where the line
// has its line end). Format (2(F8.4,2X)): the fields end in columns 8 and 18.
TEST(FixedInput, ALastLineWithoutItsLineEndMustHoldEveryFieldTheReadAsksFor) {
  struct Row {
    const char* sentence;
    std::string text;
    int count;                  // values asked for
    std::vector<double> read;   // what the read gives, empty when refused
    std::string says;           // a part of the refusal
  };
  const std::vector<Row> rows = {
      {"a whole last line that only lacks its line end", "  1.0000    2.0000  ", 2, {1.0, 2.0}, ""},
      {"its last field ending the file", "  1.0000    2.0000", 2, {1.0, 2.0}, ""},
      {"a short line that has its line end reads zeros", "  1.0000  \n", 2, {1.0, 0.0}, ""},
      {"cut after a blank, the second field lost", "  1.0000  ", 2, {},
       "line 1: the file ends inside this line, without a line end, after 10 characters, and the fields read from "
       "it reach column 18: the file is cut there"},
      {"cut inside the second field", "  1.0000    2.00", 2, {}, "after 16 characters"},
      {"cut after a blank in the second line of a row", "  1.0000    2.0000  \n  3.0000  ", 4, {},
       "line 2: the file ends inside this line, without a line end, after 10 characters, and the fields read from "
       "it reach column 18"},
      {"a row that runs on past a whole last line", "  1.0000    2.0000  \n  3.0000  ", 3, {1.0, 2.0, 3.0}, ""},
      {"a row that the end of the file stops after a line without its line end", "  1.0000    2.0000  ", 3, {},
       "end of file: '"},
  };
  const rt::ReadFormat format("(2(F8.4,2X))");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sentence);
    InputFile file(row.text);
    std::vector<double> values(static_cast<std::size_t>(row.count), -7.0);
    rt::FixedReader reader(file.unit());
    const int status = reader.read_status(format, std::span<double>(values));
    if (!row.read.empty()) {
      EXPECT_EQ(status, rt::iostat_ok) << reader.message();
      EXPECT_EQ(values, row.read);
      continue;
    }
    EXPECT_NE(status, rt::iostat_ok);
    EXPECT_NE(reader.message().find(row.says), std::string::npos) << reader.message();
    EXPECT_NE(reader.message().find(file.path()), std::string::npos) << reader.message();
    // The stopping form ends the program with it.
    InputFile again(row.text);
    const std::string text = test_support::runtime_error_text(
        [&] { rt::FixedReader(again.unit()).read(format, std::span<double>(values)); });
    EXPECT_NE(text.find(row.says), std::string::npos) << text;
  }
}

// A read of a line from a unit into text, then of fields from the text:
// the reader says how far its fields reached, and the unit's last line is
// checked against that.
TEST(FixedInput, AReadOfALinesTextTellsHowFarItsFieldsReached) {
  InputFile file("  1.0000    2.0000  \n  3.0000  ");
  std::string line;
  const rt::ReadFormat format("(2(F8.4,2X))");
  double a = 0, b = 0;
  ASSERT_TRUE(rt::read_line(file.unit(), line, 80));
  rt::FixedReader first(line);
  first.read(format, a, b);
  EXPECT_EQ(first.columns_read(), 18u);
  rt::require_uncut_last_line(file.unit(), first.columns_read());  // a line that has its line end
  ASSERT_TRUE(rt::read_line(file.unit(), line, 80));
  rt::FixedReader second(line);
  second.read(format, a, b);
  EXPECT_EQ(a, 3.0);
  EXPECT_EQ(b, 0.0);  // from the padding of the text
  const std::string text =
      test_support::runtime_error_text([&] { rt::require_uncut_last_line(file.unit(), second.columns_read()); });
  EXPECT_NE(text.find("line 2: the file ends inside this line, without a line end, after 10 characters"),
            std::string::npos)
      << text;
}

// A row of a table is no blank line: read_row refuses one (a line inserted
// into the table would move every row after it), while read takes it as
// zeros as gfortran does. Blanks that end the file without a line end are
// what a cut left.
TEST(FixedInput, ARowOfATableIsNoBlankLine) {
  const rt::ReadFormat format("(5X,F5.1)");
  {
    InputFile file("row    1.5\n   \nrow    2.5\n");
    double x = 0;
    rt::FixedReader reader(file.unit());
    reader.read_row(format, x);
    EXPECT_EQ(x, 1.5);
    EXPECT_EQ(reader.read_row_status(format, x), rt::iostat_error);
    EXPECT_NE(reader.message().find(file.path() + "', line 2: a blank line stands where a row of numbers must"),
              std::string::npos)
        << reader.message();
    rt::backspace(file.unit());
    reader.read(format, x);
    EXPECT_EQ(x, 0.0);
  }
  {
    InputFile file("row    1.5\n     ");
    double x = 0;
    rt::FixedReader(file.unit()).read_row(format, x);
    const std::string text =
        test_support::runtime_error_text([&] { rt::FixedReader(file.unit()).read_row(format, x); });
    EXPECT_NE(text.find("line 2: the file ends inside this line, without a line end, after 5 characters"),
              std::string::npos)
        << text;
  }
}

// A row of a table read by fixed columns gives its own numbers or none: a
// row that ends before its fields, a field without its number, a number cut
// through by a shifted column are refused, naming the file, the line and
// what is wrong; a tab stands at the columns it shows, and line ends of CRs
// and an LF are line ends. Each case is the second row of a three-row table
// "(5X,2F8.3)", whose whole form is "row2    3.000   4.000".
TEST(FixedInput, ARowOfATableGivesItsOwnNumbersOrNone) {
  struct Row {
    const char* sentence;
    std::string row;                // the second line, its line end included
    std::vector<double> read;       // what the read gives, empty when refused
    std::string says;               // a part of the refusal
    rt::Tabs tabs = rt::Tabs::as_written;
  };
  const std::string whole = "row2    3.000   4.000";
  const std::vector<Row> rows = {
      {"a whole row", whole + "\n", {3.0, 4.0}, ""},
      {"a row with text after its fields", whole + "  (au)\n", {3.0, 4.0}, ""},
      {"a row with CRLF line ends", whole + "\r\n", {3.0, 4.0}, ""},
      {"a row whose CRLF was converted once more", whole + "\r\r\n", {3.0, 4.0}, ""},
      {"a tab for the blanks before the numbers, at its columns", "row2\t3.000   4.000\n", {3.0, 4.0}, ""},
      {"a tab between the numbers, at its columns", "row2    3.000\t4.000\n", {3.0, 4.0}, ""},
      {"tabs at their columns where the unit reads them as blanks", "row2\t3.000\t4.000\n", {3.0, 4.0}, "",
       rt::Tabs::as_blanks},
      {"an interior row that lost its last number, its line end kept", "row2    3.000\n", {},
       "line 2: the row ends after 13 characters, but the fields read from it reach column 21"},
      {"an interior row cut right after a blank", "row2    3.000   \n", {},
       "line 2: the row ends after 16 characters, but the fields read from it reach column 21"},
      {"an interior row cut inside its last number", "row2    3.000   4.0\n", {},
       "line 2: the row ends after 19 characters"},
      {"a field of blanks where a number must stand", "row2    3.000        \n", {},
       "line 2, columns 14 to 21: no number stands in this field"},
      {"a row shifted by a blank put before it", " row2    3.000   4.000\n", {},
       "line 2, columns 6 to 13: the number '3.00' runs on into column 14"},
      {"a row shifted by a character lost", "row2   3.000   4.000\n", {},
       "line 2, columns 6 to 13: the number '3.000' ends before its field does"},
      {"a row whose last field lost its last column", "row2    3.000   4.00\n", {},
       "line 2: the row ends after 20 characters, but the fields read from it reach column 21"},
      {"a tab typed for two blanks, which moves the numbers", "row2\t  3.000   4.000\n", {},
       "line 2, columns 6 to 13: the number '3.0' runs on into column 14"},
      {"a number with a blank typed inside it", "row2    3.0 0   4.000\n", {},
       "line 2, columns 6 to 13: the field '   3.0 0' holds a blank inside its number"},
  };
  const rt::ReadFormat format("(5X,2F8.3)");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sentence);
    test_support::ScratchDir dir;
    const std::string path = dir.write("table.txt", "row1    1.000   2.000\n" + row.row + "row3    5.000   6.000\n");
    const int unit = rt::get_free_fid();
    rt::open_read(unit, path, row.tabs);
    std::vector<double> values(2, -7.0);
    rt::FixedReader reader(unit);
    reader.read_row(format, std::span<double>(values));
    const int status = reader.read_row_status(format, std::span<double>(values));
    if (!row.read.empty()) {
      EXPECT_EQ(status, rt::iostat_ok) << reader.message();
      EXPECT_EQ(values, row.read);
      reader.read_row(format, std::span<double>(values));
      EXPECT_EQ(values, (std::vector<double>{5.0, 6.0}));
    } else {
      EXPECT_EQ(status, rt::iostat_error);
      EXPECT_NE(reader.message().find("'" + path + "', " + row.says), std::string::npos) << reader.message();
      // The same line read by read() as gfortran reads it: no check.
      rt::backspace(unit);
      EXPECT_EQ(rt::FixedReader(unit).read_status(format, std::span<double>(values)), rt::iostat_ok);
    }
    rt::close(unit);
  }
}

// A row that a reader has looked at first (a label found in it, a line cut
// to the reader's buffer) is read from the line the unit read last, whole
// and as its columns show, from the column the reader gives: held to its
// fields like a row read from the unit, named by the file and the line; what
// stands after its fields is told.
TEST(FixedInput, ARowLookedAtFirstIsReadFromItsWholeLine) {
  test_support::ScratchDir dir;
  const std::string path = dir.write("table.txt", "  dx  0.1234567\tend\n  dy  0.7654321\n  dz  0.11\n  dw ");
  const int unit = rt::get_free_fid();
  rt::open_read(unit, path, rt::Tabs::as_blanks);
  const rt::ReadFormat one("(F10.7)");
  std::string buffer;
  double x = 0;
  ASSERT_TRUE(rt::read_line(unit, buffer, 4));
  EXPECT_EQ(buffer, "  dx");
  rt::FixedReader first = rt::FixedReader::of_last_line(unit);
  first.read_row(rt::ReadFormat("(4X,F11.7)"), x);
  EXPECT_EQ(x, 0.1234567);
  EXPECT_EQ(first.text_beyond_fields(), "end");
  ASSERT_TRUE(rt::read_line(unit, buffer, 4));
  rt::FixedReader(unit, rt::last_line_in_columns(unit), 5).read_row(one, x);
  EXPECT_EQ(x, 0.7654321);
  ASSERT_TRUE(rt::read_line(unit, buffer, 4));
  rt::FixedReader third(unit, rt::last_line_in_columns(unit), 5);
  EXPECT_EQ(third.read_row_status(one, x), rt::iostat_error);
  EXPECT_NE(third.message().find("'" + path + "', line 3: the row ends after 10 characters, but the fields read "
                                 "from it reach column 15"),
            std::string::npos)
      << third.message();
  ASSERT_TRUE(rt::read_line(unit, buffer, 4));
  rt::FixedReader fourth(unit, rt::last_line_in_columns(unit), 5);
  EXPECT_EQ(fourth.read_row_status(one, x), rt::iostat_error);
  EXPECT_NE(fourth.message().find("line 4: the file ends inside this line, without a line end, after 5 characters, "
                                  "and the fields read from it reach column 15: the file is cut there"),
            std::string::npos)
      << fourth.message();
  rt::close(unit);
}

}  // namespace
}  // namespace fixed_input_test

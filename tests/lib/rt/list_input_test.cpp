// List-directed reads against gfortran's table, then the behaviour the table
// cannot show: messages, the statement form, views and spans, units.
#include "rt/list_input.hpp"

#include <gtest/gtest.h>

#include "termination.hpp"

#include <span>
#include <string>
#include <vector>

#include "input_case_table.hpp"
#include "rt/array.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"

namespace list_input_test {
namespace {

using input_table::Case;
using input_table::Receivers;
using input_table::InputFile;

class ListTable : public testing::TestWithParam<Case> {};

TEST_P(ListTable, ReadsWhatGfortranReads) {
  input_table::run_case(GetParam(), [](const Case& c, int unit) {
    return c.source == "unit" ? rt::ListReader(unit) : rt::ListReader(c.lines.at(0));
  });
}

INSTANTIATE_TEST_SUITE_P(Gfortran, ListTable,
                         testing::ValuesIn(input_table::load(INPUT_TABLES_DIR "/list_input_cases.txt")),
                         input_table::case_name);

TEST(ListInput, MessagesNameTheFileAndTheItem) {
  InputFile file("1 6.0 3\n");
  int a = 0, b = 0, c = 0;
  const std::string text = test_support::runtime_error_text([&] { rt::read_list(file.unit(), a, b, c); });
  EXPECT_NE(text.find(file.path()), std::string::npos) << text;
  EXPECT_NE(text.find("'6.0'"), std::string::npos) << text;
  EXPECT_NE(text.find("item 2"), std::string::npos) << text;
  EXPECT_NE(text.find("integer"), std::string::npos) << text;

  const std::string eof = test_support::runtime_error_text([&] { rt::read_list("1 2", a, b, c); });
  EXPECT_NE(eof.find("internal text"), std::string::npos) << eof;
  EXPECT_NE(eof.find("end of file"), std::string::npos) << eof;
}

// Values that run out in a last line without its line end (cut after a
// blank, where the text shows nothing) end at the cut, and the message says
// so; the same values in a file that ends with its line end end the file.
TEST(ListInput, ValuesThatRunOutInALastLineWithoutItsLineEndNameTheCut) {
  double a = 0, b = 0, c = 0;
  InputFile cut("x 1.5\nz 0.5 ");
  rt::ListReader reader(cut.unit());
  std::string word;
  reader.read(rt::chars(word, 1), a);
  EXPECT_EQ(reader.read_status(rt::chars(word, 1), b, c), rt::iostat_end);
  EXPECT_NE(reader.message().find("end of file while reading item 3: '" + cut.path() +
                                  "', line 2: the file ends inside this line, without a line end, after 6 "
                                  "characters, and the read needs more than it holds"),
            std::string::npos)
      << reader.message();

  InputFile whole("x 1.5\nz 0.5 \n");
  rt::ListReader(whole.unit()).read(rt::chars(word, 1), a);
  rt::ListReader other(whole.unit());
  EXPECT_EQ(other.read_status(rt::chars(word, 1), b, c), rt::iostat_end);
  EXPECT_EQ(other.message().find("without a line end"), std::string::npos) << other.message();
}

TEST(ListInput, StatusFormKeepsTheMessageAndLeavesTheUnitUsable) {
  InputFile file("x\n5\n");
  rt::ListReader reader(file.unit());
  int n = -1;
  EXPECT_EQ(reader.read_status(n), rt::iostat_error);
  EXPECT_NE(reader.message().find("'x'"), std::string::npos) << reader.message();
  EXPECT_EQ(n, -1);
  EXPECT_EQ(reader.read_status(n), rt::iostat_ok);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(reader.read_status(n), rt::iostat_end);
  EXPECT_EQ(n, 5);
}

TEST(ListInput, StatementWithCountReadFirst) {
  // read(u, *) n, (x(i), i = 1, n): the count decides how many follow.
  InputFile file("3 1.5\n2.5 3.5 9.5\nnext\n");
  rt::ListReader reader(file.unit());
  rt::ListStatement st = reader.statement();
  int n = 0;
  st >> n;
  rt::Array<double, 1> x("x", n);
  st >> x;
  EXPECT_EQ(st.finish(), rt::iostat_ok);
  EXPECT_EQ(x(1), 1.5);
  EXPECT_EQ(x(3), 3.5);
  EXPECT_EQ(file.next(), "[next]");
}

TEST(ListInput, EachReadOfATextStartsAtItsBeginning) {
  rt::ListReader reader("4 5");
  int a = 0, b = 0;
  reader.read(a);
  reader.read(b);
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 4);
}

TEST(ListInput, SuccessiveReadsOfAUnitTakeWholeLines) {
  InputFile file("1 2 3\n4 5 6\n7\n");
  int a = 0, b = 0, c = 0;
  rt::ListReader reader(file.unit());
  reader.read(a);
  reader.read(b, c);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 4);
  EXPECT_EQ(c, 5);
  EXPECT_EQ(file.next(), "[7]");
}

TEST(ListInput, ViewsSpansAndTextArraysFillInStorageOrder) {
  // A row of a matrix is a strided view: only its elements change.
  rt::Array<double, 2> m("m", 3, 3);
  m.fill(0.0);
  rt::read_list("1 2 3", m.view().block(2, 1, 1, 3));
  EXPECT_EQ(m(2, 1), 1.0);
  EXPECT_EQ(m(2, 2), 2.0);
  EXPECT_EQ(m(2, 3), 3.0);
  EXPECT_EQ(m(1, 1), 0.0);
  EXPECT_EQ(m(3, 3), 0.0);

  std::vector<int> v(3, 0);
  rt::read_list("7,8,9", std::span<int>(v));
  EXPECT_EQ(v, (std::vector<int>{7, 8, 9}));

  rt::Array<std::string, 1> names("names", 3);
  rt::read_list("'carbon' H oxygen", rt::chars(names, 4));
  EXPECT_EQ(names(1), "carb");
  EXPECT_EQ(names(2), "H   ");
  EXPECT_EQ(names(3), "oxyg");

  // An empty array takes no value.
  rt::Array<int, 1> none("none", 0);
  int after = 0;
  rt::read_list("5", none, after);
  EXPECT_EQ(after, 5);
}

TEST(ListInput, ReadingIntoAnAbsentArrayIsARunTimeError) {
  rt::Array<double, 1> x("mass_atom");
  const std::string text = test_support::runtime_error_text([&] { rt::read_list("1 2", x); });
  EXPECT_NE(text.find("mass_atom"), std::string::npos) << text;
}

}  // namespace
}  // namespace list_input_test

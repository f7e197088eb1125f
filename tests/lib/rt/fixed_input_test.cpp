// Formatted reads against gfortran's table, then what the table cannot show:
// bad formats, messages, a format used many times, internal files of several
// lines.
#include "rt/fixed_input.hpp"

#include <gtest/gtest.h>

#include "termination.hpp"

#include <functional>
#include <string>
#include <vector>

#include "input_case_table.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"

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

}  // namespace

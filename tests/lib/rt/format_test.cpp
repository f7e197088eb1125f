// Formatted output against gfortran: every case of the generated tables in
// data/ (one descriptor on one value, and whole write statements), then what
// the tables cannot show: tiny values written as zero in the suite's files, rejected formats, run-time errors, the item types
// of the C++ interface and writing on a unit.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "output_table.hpp"
#include "rt/format.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"

namespace {

using output_table::Case;
using output_table::Table;

struct Section {
  const char* file;
  std::string name;
};

void PrintTo(const Section& s, std::ostream* os) { *os << s.file << ": " << s.name; }

const Table& table(const std::string& file) {
  static std::map<std::string, Table> tables;
  auto it = tables.find(file);
  if (it == tables.end()) it = tables.emplace(file, output_table::load(std::string(KVX_TEST_DATA_DIR) + "/" + file)).first;
  return it->second;
}

std::vector<Section> sections(const char* file) {
  std::vector<Section> v;
  for (const auto& name : table(file).sections()) v.push_back({file, name});
  return v;
}

class Gfortran : public ::testing::TestWithParam<Section> {};

// Every case of the section, each failure naming the table line, format
// and items.
TEST_P(Gfortran, WritesWhatGfortranWrites) {
  const Section& s = GetParam();
  int cases = 0;
  for (const Case& c : table(s.file).cases) {
    if (c.section != s.name) continue;
    ++cases;
    const std::string where = std::string(s.file) + ":" + std::to_string(c.line) + "  " + c.format + "  " + c.item_text;
    std::string out;
    bool open = false;
    try {
      open = rt::format_items(out, rt::Format(c.format, rt::Format::TinyValues::gfortran), c.items);
    } catch (const std::exception& e) {
      ADD_FAILURE() << where << "\n  threw " << e.what();
      continue;
    } catch (const rt::Termination& e) {
      ADD_FAILURE() << where << "\n  stopped: " << e.message();
      continue;
    }
    EXPECT_EQ(out, c.expected) << where;
    EXPECT_EQ(open, c.open) << where;
  }
  EXPECT_GT(cases, 0) << "no case in section " << s.name;
}

std::string section_name(const ::testing::TestParamInfo<Section>& info) {
  return output_table::test_name(info.param.name);
}

INSTANTIATE_TEST_SUITE_P(Descriptors, Gfortran, ::testing::ValuesIn(sections("output_descriptors.txt")), section_name);
INSTANTIATE_TEST_SUITE_P(Statements, Gfortran, ::testing::ValuesIn(sections("output_statements.txt")), section_name);

// --- formats the parser must refuse ---

TEST(FormatParse, MalformedFormatsAreProgrammingErrors) {
  const char* bad[] = {
      "(F8)",           // F, E, D need .d
      "(E12)",
      "(G8)",           // so does G, except G0
      "(I)",            // I needs a width
      "(A0)",           // zero width only for I, F, G
      "(E0.3)",
      "(D12.4E3)",      // no exponent width on D
      "(F8.2E2)",       // nor on F
      "(e12.4e)",       // E without its digits
      "(i3",            // unbalanced
      "i3)",
      "('abc)",         // unterminated text
      "(3'ab',i2)",     // no repeat count on text
      "(a,,a)",         // empty item
      "(,a)",
      "(a,)",
      "(T,i2)",         // T, TL, TR need a position of at least 1
      "(i3,tr0,i2)",
      "(i3,0x)",        // counts start at 1
      "(0i3)",
      "(P,E12.4)",      // P needs its factor
      "(+1)",
      "(Q5)",           // unknown descriptors
      "(SP,F8.2)",
      "(5H hello, I3)", // 5H takes " hell", leaving "o"
      "(9H short)",     // H past the end of the format
      "(F8.501)",       // beyond the supported digits
  };
  for (const char* f : bad) EXPECT_THROW(rt::Format{f}, std::logic_error) << f;

  // Groups nest up to max_depth inside the outer parentheses.
  const auto nested = [](int groups) {
    return "(" + std::string(static_cast<std::size_t>(groups), '(') + "i3" +
           std::string(static_cast<std::size_t>(groups), ')') + ")";
  };
  EXPECT_EQ(rt::format_to_string(rt::Format(nested(rt::Format::max_depth)), 5), "  5");
  EXPECT_THROW(rt::Format{nested(rt::Format::max_depth + 1)}, std::logic_error);
}

TEST(FormatParse, SpellingsThatMeanTheSame) {
  const std::vector<double> x{1.5, -2.25, 1e-3, 4.0};
  // Outer parentheses are optional; case and blanks do not matter, blanks
  // not even inside numbers; \ is $.
  const std::pair<const char*, const char*> same[] = {
      {"10(ES13.6,1X)", "(10(ES13.6,1X))"},
      {"(2f8.3)", "(2F8.3)"},
      {"( 2 F 8 . 3 )", "(2F8.3)"},
      {"(F8.3 F8.3)", "(F8.3,F8.3)"},
      {"(1P2E12.4)", "(1P,E12.4,E12.4)"},
      {"(X,F8.3)", "(1X,F8.3)"},
      {"(F8.3,\\)", "(F8.3,$)"},
      {"(2(F8.3/))", "(F8.3,/,F8.3,/)"},
  };
  for (const auto& [a, b] : same) {
    std::string out_a, out_b;
    const bool open_a = rt::format_items(out_a, rt::Format(a), std::array{rt::Item::of(std::span(x))});
    const bool open_b = rt::format_items(out_b, rt::Format(b), std::array{rt::Item::of(std::span(x))});
    EXPECT_EQ(out_a, out_b) << a << " vs " << b;
    EXPECT_EQ(open_a, open_b) << a << " vs " << b;
  }
}

TEST(FormatParse, RepeatBuildsACountedGroup) {
  const auto f = rt::Format::repeat(3, "I3,1X");
  EXPECT_EQ(f.text(), "3(I3,1X)");
  EXPECT_EQ(rt::format_to_string(f, std::vector<int>{1, 2, 3, 4}), "  1   2   3\n  4");
  EXPECT_THROW(rt::Format::repeat(0, "I3"), std::logic_error);
}

// --- run-time errors: what gfortran stops with, exit status 2 ---

std::string stop_message(const rt::Format& f, std::span<const rt::Item> items) {
  try {
    rt::format_items_to_string(f, items);
  } catch (const rt::Termination& t) {
    EXPECT_EQ(t.status(), rt::exit_runtime_error);
    return t.text();
  }
  return "(no error)";
}

TEST(FormatErrors, ItemOfTheWrongTypeStopsTheProgram) {
  const std::string text = "abc";
  struct Mismatch {
    const char* format;
    rt::Item item;
    const char* message;
  };
  const Mismatch cases[] = {
      {"(I5)", rt::Item::of(1.5), "Expected INTEGER for item 2 in formatted transfer, got REAL"},
      {"(I5)", rt::Item::of(2.5f), "Expected INTEGER for item 2 in formatted transfer, got REAL"},
      {"(F8.2)", rt::Item::of(7), "Expected REAL for item 2 in formatted transfer, got INTEGER"},
      {"(ES12.4)", rt::Item::of(true), "Expected REAL for item 2 in formatted transfer, got LOGICAL"},
      {"(A)", rt::Item::of(std::int64_t{7}), "Expected CHARACTER for item 2 in formatted transfer, got INTEGER"},
      {"(L2)", rt::Item::of(std::string_view(text)), "Expected LOGICAL for item 2 in formatted transfer, got CHARACTER"},
  };
  for (const Mismatch& m : cases) {
    // The first item is fine; the count names the second.
    const rt::Format f(std::string("(A,") + (m.format + 1));
    EXPECT_EQ(stop_message(f, std::array{rt::Item::of("ok"), m.item}), m.message) << m.format;
  }
}

TEST(FormatErrors, ItemsLeftWithoutADataDescriptor) {
  EXPECT_EQ(stop_message(rt::Format("('abc')"), std::array{rt::Item::of(1)}),
            "Insufficient data descriptors in format after reversion");
  // The group reverted to holds none either.
  EXPECT_EQ(stop_message(rt::Format("(i3,('x'))"), std::array{rt::Item::of(1), rt::Item::of(2)}),
            "Insufficient data descriptors in format after reversion");
}

TEST(FormatErrors, ExponentFormWithoutSignificantDigits) {
  // E10.0 has no digit to show at scale 0; G10.0 of a real is E10.0.
  for (const char* f : {"(E10.0)", "(G10.0)", "(-4PE12.4)", "(6PE12.4)"})
    EXPECT_EQ(stop_message(rt::Format(f), std::array{rt::Item::of(1.5)}),
              "Scale factor out of range for E or D editing")
        << f;
  // With 1P there is one.
  EXPECT_EQ(rt::format_to_string(rt::Format("(1PE10.0)"), 1.5), "    2.E+00");
}

// --- items of the C++ interface ---

TEST(FormatItems, ArraysStandForTheirElements) {
  const rt::Format f("(3I4)");
  const std::string expected = "   1   2   3\n   4   5";
  const std::vector<int> v{1, 2, 3, 4, 5};
  const std::array<int, 5> a{1, 2, 3, 4, 5};
  const int c[] = {1, 2, 3, 4, 5};
  const std::vector<std::int64_t> v64{1, 2, 3, 4, 5};
  const std::vector<int> none;
  EXPECT_EQ(rt::format_to_string(f, 1, 2, 3, 4, 5), expected);
  EXPECT_EQ(rt::format_to_string(f, v), expected);
  EXPECT_EQ(rt::format_to_string(f, a), expected);
  EXPECT_EQ(rt::format_to_string(f, c), expected);
  EXPECT_EQ(rt::format_to_string(f, std::span<const int>(v.data(), 2), 3, std::span(c + 3, 2)), expected);
  EXPECT_EQ(rt::format_to_string(f, v64), expected);
  // Empty arrays add nothing, wherever they stand.
  EXPECT_EQ(rt::format_to_string(f, none, 1, none, 2, 3, none, 4, 5, none), expected);
}

TEST(FormatItems, EveryScalarType) {
  const std::string s = "str";
  const std::vector<std::string> names{"ab", "cd"};
  const std::array<std::string_view, 2> views{"ef", "gh"};
  const std::array<bool, 2> flags{true, false};
  const rt::Format f("(I3,I12,F6.2,F6.2,L2,A4,A4,A4,A2,4A3,2L2)");
  EXPECT_EQ(rt::format_to_string(f, 7, std::int64_t{-12345678901}, 2.5, 2.5f, true, s, std::string_view("sv"), "lit",
                                 'c', names, views, flags),
            "  7-12345678901  2.50  2.50 T str  sv lit c ab cd ef gh T F");
  // long and long long are both 64-bit integers.
  EXPECT_EQ(rt::format_to_string(rt::Format("(2I21)"), std::numeric_limits<long>::min(),
                                 std::numeric_limits<long long>::max()),
            " -9223372036854775808  9223372036854775807");
}

TEST(FormatItems, SingleRealIsWrittenAsItsOwnKind) {
  // 0.1f is 0.100000001490116... : F and E show the value; G0 and
  // list-directed use 9 digits for it instead of 17.
  EXPECT_EQ(rt::format_to_string(rt::Format("(F12.10)"), 0.1f), "0.1000000015");
  EXPECT_EQ(rt::format_to_string(rt::Format("(G0)"), 0.1f), "0.100000001");
  EXPECT_EQ(rt::format_to_string(rt::Format("(G0)"), static_cast<double>(0.1f)), "0.10000000149011612");
}

// --- internal writes and units ---

TEST(FormatWrite, StringHasRecordsSeparatedByLineEnds) {
  const rt::Format f("(I2)");
  EXPECT_EQ(rt::format_to_string(f, 1, 2), " 1\n 2");
  EXPECT_EQ(rt::format_to_string(f), "");
  std::string out = "kept:";
  EXPECT_FALSE(rt::format_items(out, f, std::array{rt::Item::of(3)}));
  EXPECT_EQ(out, "kept: 3\n");
}

TEST(FormatWrite, UnitGetsTheRecordsAndAnOpenRecordGoesOn) {
  test_support::ScratchDir dir;
  const int unit = rt::get_free_fid();
  rt::open_write(unit, dir.file("out.txt"), rt::WriteMode::replace);
  static const rt::Format row("(i3,2f6.2)");
  static const rt::Format prompt("('value:',$)");
  rt::write(unit, row, 1, std::vector<double>{0.5, 1.5});
  rt::write(unit, prompt);
  rt::write(unit, row, 2, 3.25, -0.5);
  rt::write(unit, row, std::vector<int>{}, 3, 1e3);  // stops at the second F
  rt::close(unit);
  EXPECT_EQ(dir.read("out.txt"), "  1  0.50  1.50\nvalue:  2  3.25 -0.50\n  3******\n");
}

// --- values whose exponent needs three digits ---

// A value below 1e-99 in an exponent field without an exponent width is
// written as gfortran writes a zero of its sign in that field (the expected
// zeros are gfortran's own output for 0.0 and -0.0); rounding decides, an
// explicit exponent width keeps the value, and large exponents stay as
// gfortran writes them.
TEST(FormatTinyValues, ThreeDigitNegativeExponentIsWrittenAsZero) {
  struct Row {
    const char* format;
    double value;
    const char* suite;     // the suite's files
    const char* gfortran;  // gfortran, as the oracle tables hold it
  };
  const Row rows[] = {
      {"(1PE15.9)", 4.530213890e-122, "0.000000000E+00", "4.530213890-122"},
      {"(E15.9)", 4.530213890e-122, "0.000000000E+00", "0.453021389-121"},
      {"(E15.9)", -4.530213890e-122, "-.000000000E+00", "-.453021389-121"},
      {"(ES12.4)", 1e-100, "  0.0000E+00", "  1.0000-100"},
      {"(EN12.3)", 1.5e-101, "   0.000E+00", "  15.000-102"},
      {"(D12.4)", 1e-200, "  0.0000D+00", "  0.1000-199"},
      {"(1PE12.4)", 1e-100, "  0.0000E+00", "  1.0000-100"},
      {"(G12.4)", 1e-120, "  0.0000E+00", "  0.1000-119"},
      {"(E12.4)", 9.99994e-101, "  0.1000E-99", "  0.1000E-99"},  // rounds up into two digits
      {"(E12.4)", 1e-99, "  0.1000E-98", "  0.1000E-98"},
      {"(E12.4E3)", 1e-200, " 0.1000E-199", " 0.1000E-199"},
      {"(E12.4)", 1e200, "  0.1000+201", "  0.1000+201"},
      {"(E12.4)", 0.0, "  0.0000E+00", "  0.0000E+00"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(rt::format_to_string(rt::Format(r.format), r.value), r.suite) << r.format << " " << r.value;
    EXPECT_EQ(rt::format_to_string(rt::Format(r.format, rt::Format::TinyValues::gfortran), r.value), r.gfortran)
        << r.format << " " << r.value;
  }
}

}  // namespace

// --- the plain F and ES fields of the result files ---

// Fw.d and ESw.d of a value that fits its field (the leading zero too) are
// the correctly rounded digits that glibc's printf gives ("%w.df",
// "%w.dE"): the same digits, ties to even on the exact binary value, the
// same sign of zero. Values from every decade the fields show, and the
// binary fractions that fall exactly on a tie of the last digit shown, with
// their neighbours one unit in the last place away, where only the exact
// conversion can decide.
TEST(FormatPlainFields, FixedAndScientificDigitsAreThoseOfTheExactConversion) {
  struct Field {
    const char* format;
    int w, d;
    bool scientific;
  };
  const Field fields[] = {{"(f9.5)", 9, 5, false},   {"(f16.10)", 16, 10, false}, {"(f12.5)", 12, 5, false},
                          {"(f8.2)", 8, 2, false},   {"(f13.6)", 13, 6, false},   {"(es13.6)", 13, 6, true},
                          {"(es15.6)", 15, 6, true}, {"(es16.8)", 16, 8, true}};
  std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.5, 0.25, 1e-300, 5e-324, 123456.78901};
  // Exact binary ties of a last decimal digit: odd multiples of 2^-k.
  for (int k = 1; k <= 60; ++k)
    for (const double odd : {1.0, 3.0, 5.0, 7.0, 11.0, 13.0, 101.0, 12345.0}) {
      const double t = std::ldexp(odd, -k);
      for (const double v : {t, std::nextafter(t, 0.0), std::nextafter(t, 1e300)}) {
        values.push_back(v);
        values.push_back(-v);
      }
    }
  std::uint64_t state = 0x9e3779b97f4a7c15u;
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int i = 0; i < 200000; ++i) {
    const double mantissa = static_cast<double>(next() >> 11) * 0x1p-53;
    const int decade = static_cast<int>(next() % 40) - 25;
    values.push_back((next() & 1 ? -1.0 : 1.0) * mantissa * std::pow(10.0, decade));
  }
  int checked = 0;
  for (const Field& f : fields) {
    const rt::Format format(f.format);
    for (const double v : values) {
      char expected[64];
      if (f.scientific) {
        if (v != 0.0 && (std::fabs(v) >= 1e99 || std::fabs(v) < 1e-99)) continue;
        std::snprintf(expected, sizeof expected, "%*.*E", f.w, f.d, v);
      } else {
        std::snprintf(expected, sizeof expected, "%*.*f", f.w, f.d, v);
        // Too wide for the field with its leading zero: asterisks or no
        // zero, layouts that the gfortran tables hold.
        if (std::strlen(expected) > static_cast<std::size_t>(f.w)) continue;
        if (std::fabs(v) < 1.0 && expected[0] != ' ') continue;
      }
      ASSERT_EQ(rt::format_to_string(format, v), expected) << f.format << " of " << std::hexfloat << v;
      ++checked;
    }
  }
  EXPECT_GT(checked, 1000000);
}

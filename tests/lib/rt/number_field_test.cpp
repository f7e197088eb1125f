// Result fields that must hold a readable number. The boundaries are those
// gfortran 12 writes: f9.5 gives 100.00000 for 99.999996 and asterisks for
// -99.999996; es13.6 gives 1.000000+100 (no exponent letter) for 9.9999996e99
// and -9.999999E+99 for -9.99999949e99; d15.8, g16.6 and en14.4 drop the
// letter for 1e150 and e12.4e3 keeps it (0.1000E+151).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "rt/format.hpp"
#include "rt/number_field.hpp"
#include "termination.hpp"

namespace number_field_test {
namespace {

struct Case {
  const char* edit;
  double value;
  bool holds;
  const char* what;
};

TEST(NumberField, TellsTheValuesAFieldWritesAsReadableNumbers) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const std::vector<Case> cases = {
      {"f9.5", 1.5, true, "a plain value"},
      {"f9.5", 99.999996, true, "a value that rounds to 100.00000, nine columns"},
      {"f9.5", -99.999996, false, "the same negative: ten columns, asterisks"},
      {"f9.5", 999.99999, true, "the widest positive value"},
      {"f9.5", -999.99999, false, "its negative"},
      {"f20.14", 99999.0, true, "a coordinate of 99999 bohr"},
      {"f20.14", -99999.0, false, "its negative"},
      {"f20.14", 1e308, false, "1e308 bohr"},
      {"f15.6", std::nan(""), false, "NaN"},
      {"f15.6", inf, false, "Infinity"},
      {"f15.6", -inf, false, "-Infinity"},
      {"es13.6", 1e-300, true, "a value written as zero"},
      {"es13.6", 9.99999949e99, true, "the largest two-digit exponent"},
      {"es13.6", -9.99999949e99, true, "its negative"},
      {"es13.6", 9.9999996e99, false, "a value that rounds to 1e100"},
      {"es13.6", 1e308, false, "1e308"},
      {"es15.6", std::nan(""), false, "NaN in an E field"},
      {"d15.8", 1e150, false, "a three-digit exponent in D"},
      {"g16.6", 1e150, false, "a three-digit exponent in G"},
      {"g16.6", 12345.0, true, "G in its F form"},
      {"en14.4", 1e150, false, "a three-digit exponent in EN"},
      {"e12.4e3", 1e150, true, "an exponent width that holds three digits"},
  };
  for (const Case& c : cases) EXPECT_EQ(rt::NumberField(c.edit).holds(c.value), c.holds) << c.edit << ": " << c.what;
}

TEST(NumberField, GivesAValueTooWideForItsColumnAFormThatReadsBackInTheSameColumns) {
  // The strings are gfortran 12's, in the descriptor each case names
  // (fortran/narrower_forms.f90 prints them); an ES form follows a blank of
  // its own. Every text is as wide as the field, begins with a blank and
  // holds no asterisks: a reader who splits the line at blanks takes it.
  struct Wide {
    const char* edit;
    double value;
    const char* text;  // empty: no form reads back
    const char* what;
  };
  const std::vector<Wide> cases = {
      {"f8.2", 9999.99, " 9999.99", "a value that fits keeps its form"},
      {"f8.2", 11183.0844, " 11183.1", "a lambda of HCN's triplet: f8.2 fills the column, f8.1 leaves a blank"},
      {"f8.2", 28314.4, " 28314.4", "the largest of the issue's lambdas"},
      {"f8.2", 9999.995, " 10000.0", "a value that rounds up to fill the column"},
      {"f8.2", -1234.567, " -1234.6", "a negative value that fills the column"},
      {"f8.2", -12345.6, " -12346.", "f8.1 all asterisks: f8.0"},
      {"f8.2", 391361.587, " 391362.", "f8.0, the point last"},
      {"f8.2", 999999.6, " 1.0E+06", "f8.0 fills the column: es7.1"},
      {"f8.2", -1.2345e6, " -1.E+06", "es7.1 all asterisks: es7.0"},
      {"f8.2", 9.9e99, " 9.9E+99", "the largest two-digit exponent"},
      {"f8.2", 9.96e99, "", "rounds to 1e100, which has no exponent letter"},
      {"f8.2", std::nan(""), "", "NaN"},
      {"f12.5", -123456.123456, " -123456.123", "a displacement: f12.4 fills the column, f12.3"},
      {"f12.5", -1.2345e9, " -1.2345E+09", "f12.0 fills the column: es11.4"},
      {"es13.6", 1.0, "", "no F field"},
  };
  for (const Wide& c : cases) EXPECT_EQ(rt::NumberField(c.edit).readable_text(c.value), c.text) << c.edit << ": " << c.what;
}

// A readable format writes each F field that would not read back as its own
// word (filled to its first column right after a non-blank character, or
// asterisks) in the narrower form, and every other field as gfortran does:
// the records are those of fortran/narrower_forms.f90, written there with
// the narrower descriptors.
TEST(NumberField, AReadableFormatWritesEachFieldThatWouldNotReadBackInItsNarrowerForm) {
  using W = rt::Format::WideValues;
  const rt::Format sum_line("(a6,8x,' |',16x,' |',9x,' |',3f11.4,' |',3f11.4,' ||',f13.4)", W::readable);
  EXPECT_EQ(rt::format_to_string(sum_line, "  sum:", 37074.2384, -22617.1660, 14457.0724, 1234567.5, -0.5, 1234567.0,
                                 1.0e9),
            "  sum:         |                 |          | 37074.2384 -22617.166 14457.0724 | 1234567.50    -0.5000 "
            "1234567.00 || 1000000000.0")
      << "proj_reorg.dat's sum line";
  const rt::Format all_modes_row("(2X,I10,2I5,2(F9.2,F11.4,F9.4,F9.2,1X),3F11.4)", W::readable);
  EXPECT_EQ(rt::format_to_string(all_modes_row, 2, 8, 7, 1.0e6, -691.1450, 2654.4089, 1.0e6, 1200.0, -0.25, 0.0123,
                                 14.76, 0.125, 1000.0 / 1200.0, 0.2 / 2.2),
            "           2    8    7 1000000.  -691.1450 2654.409 1000000.   1200.00    -0.2500   0.0123    14.76      "
            "0.1250     0.8333     0.0909")
      << "corvane's table of all modes";
  EXPECT_EQ(rt::format_to_string(rt::Format("(2F8.2)", W::readable), 12345.67, 12345.67), "12345.67 12345.7")
      << "a full field that starts its record keeps its form, the one after it does not";
  EXPECT_EQ(rt::format_to_string(rt::Format("(A,F8.2)", W::readable), "x ", 12345.67), "x 12345.67")
      << "a full field after a blank keeps its form";
  EXPECT_EQ(rt::format_to_string(rt::Format("(I3,F8.2)", W::readable), 1, 1.23e7), "  1 1.2E+07")
      << "no F form fits: exponent form after a blank of its own";
  // The same records as gfortran writes them, with the fields joined or
  // asterisks, in a format that is not readable.
  EXPECT_EQ(rt::format_to_string(rt::Format("(2F8.2)"), 12345.67, 12345.67), "12345.6712345.67");
  EXPECT_EQ(rt::format_to_string(rt::Format("(I3,F8.2)"), 1, 1.23e7), "  1********");
}

TEST(NumberField, RefusesADescriptorThatIsNotOneRealField) {
  for (const char* edit : {"i6", "a10", "3x", "f0.3"}) EXPECT_THROW(rt::NumberField{edit}, std::logic_error) << edit;
}

TEST(NumberField, ShowsValuesInMessagesAsNumbersOrTheirNames) {
  EXPECT_EQ(rt::number_text(std::nan("")), "NaN");
  EXPECT_EQ(rt::number_text(std::numeric_limits<double>::infinity()), "Infinity");
  EXPECT_EQ(rt::number_text(-std::numeric_limits<double>::infinity()), "-Infinity");
  EXPECT_EQ(rt::number_text(1e308), "1.00000000E+308");
  EXPECT_EQ(rt::number_text(-0.25), "-2.50000000E-01");
}

TEST(NumberField, AValueThatDoesNotHoldStopsTheRunNamingFileQuantityAndCause) {
  const rt::NumberField field("f15.7");
  int described = 0;
  const auto describe = [&] {
    ++described;
    return std::pair<std::string, std::string>{"the x component of mode 7", "It comes from dip.out."};
  };
  const auto [ok_out, ok_status] =
      test_support::printed_and_status([&] { rt::require_number("kvx.cart.dip", 0.5, field, describe); });
  EXPECT_EQ(ok_status, -1);
  EXPECT_EQ(ok_out, "");
  EXPECT_EQ(described, 0);

  const auto [out, status] =
      test_support::printed_and_status([&] { rt::require_number("kvx.cart.dip", std::nan(""), field, describe); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out,
            "Error! kvx.cart.dip: the x component of mode 7 is NaN, which cannot be written as a number in its f15.7 "
            "field.\nIt comes from dip.out.\nStop!\n");
}

}  // namespace
}  // namespace number_field_test

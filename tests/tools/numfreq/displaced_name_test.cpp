// The names of the displaced geometries, built and decoded, and the list
// that carries them from tessim to ruvolt.
#include "tools/numfreq/displaced_name.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "numfreq_test_support.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "scratch_dir.hpp"

namespace numfreq {
namespace {

// Checks the codec in both directions: building a blank-padded name from prefix, atom, axis and
// signed step, and decoding it back into those fields. The parameterised cases pin single fields
// of the built text, while the DisplacedName tests feed built or hand-written names to the
// decoder. The StepFitsName test ties the range predicate to what the builder really writes at the
// bounds. The FileList tests write and read lists in a scratch directory, including the inputs
// that must end the program.
struct NameCase {
  const char* says;
  const char* pre;
  int iat;
  // Axis number from 1 to 3, written as x, y or z.
  int ix;
  double a;
  // Total width of the step field and, in m, its decimals. With 7 and 3, 0.02 becomes 000.020;
  // with 5 and 2, 0.25 becomes 00.25. The sign stands before the field and takes none of its
  // width.
  int n;
  int m;
  const char* expected;
};

class BuildsName : public testing::TestWithParam<NameCase> {};

TEST_P(BuildsName, FieldByField) {
  const NameCase& c = GetParam();
  // The caller supplies the buffer and its size; the builder fills it in place and pads with
  // blanks, so the length must still be 200 afterwards.
  std::string fname(200, ' ');
  number_filename_x(fname, c.pre, c.iat, c.ix, c.a, c.n, c.m);
  EXPECT_EQ(fname.size(), 200u);
  EXPECT_EQ(rt::trim(fname), c.expected) << c.says;
}

// Only a step above zero gets '+', so 0.0 and -0.0 both take '-'. Three digits is a minimum for
// the atom, which widens from 1000 on, whereas the step field cannot grow: 1000.000 needs eight
// characters and turns into seven asterisks.
INSTANTIATE_TEST_SUITE_P(
    NumberFilenameX, BuildsName,
    testing::Values(
        NameCase{"a negative step is written with '-'", "coord", 1, 1, -0.02, 7, 3, "coord-001-x-000.020"},
        NameCase{"a positive step with '+'", "coord", 1, 1, 0.02, 7, 3, "coord-001-x+000.020"},
        NameCase{"atom 12 moved along z", "coord", 12, 3, 0.01, 7, 3, "coord-012-z+000.010"},
        NameCase{"a step of zero takes '-'", "coord", 1, 1, 0.0, 7, 3, "coord-001-x-000.000"},
        NameCase{"so does a negative zero", "coord", 1, 2, -0.0, 7, 3, "coord-001-y-000.000"},
        NameCase{"the default single-precision step shows as 0.020", "coord", 2, 2,
                 static_cast<double>(0.02f), 7, 3, "coord-002-y+000.020"},
        NameCase{"the prefix loses its leading and trailing blanks", "  coord  ", 3, 1, 0.5, 7, 3,
                 "coord-003-x+000.500"},
        NameCase{"a blank inside the prefix becomes 0 like the field blanks", "co rd", 1, 1, 0.02, 7, 3,
                 "co0rd-001-x+000.020"},
        NameCase{"the largest atom and step that fit", "coord", 999, 3, -999.999, 7, 3, "coord-999-z-999.999"},
        NameCase{"atom 1000 takes four digits", "coord", 1000, 1, 0.02, 7, 3, "coord-1000-x+000.020"},
        NameCase{"atom 123456 takes six", "coord", 123456, 2, -0.02, 7, 3, "coord-123456-y-000.020"},
        NameCase{"a step too wide for seven characters gives asterisks", "coord", 1, 1, 1000.0, 7, 3,
                 "coord-001-x+*******"},
        NameCase{"another field width and decimals", "coord", 7, 2, -0.25, 5, 2, "coord-007-y-00.25"}),
    [](const testing::TestParamInfo<NameCase>& info) { return "case" + std::to_string(info.index); });

// A name longer than the buffer is cut without an error: ten characters keep only "coord-001-",
// which has lost its axis and step. The 19-character name in a buffer of 25 leaves six trailing
// blanks.
TEST(NumberFilenameX, KeepsTheLengthOfItsBuffer) {
  std::string short_buffer(10, ' ');
  number_filename_x(short_buffer, "coord", 1, 1, 0.02, 7, 3);
  EXPECT_EQ(short_buffer, "coord-001-");
  std::string long_buffer(25, ' ');
  number_filename_x(long_buffer, "coord", 1, 1, 0.02, 7, 3);
  EXPECT_EQ(long_buffer, "coord-001-x+000.020      ");
}

// The message has to name the offending axis, so the test looks for "axis 4" in it and not just
// for a failure.
TEST(NumberFilenameX, AnAxisOtherThanOneToThreeIsARunTimeError) {
  std::string fname(200, ' ');
  EXPECT_NE(test_support::runtime_error_text([&] { number_filename_x(fname, "coord", 1, 4, 0.02, 7, 3); })
                .find("axis 4"),
            std::string::npos);
}

TEST(DisplacedName, EveryAtomAxisAndSideDecodesBackToWhatBuiltIt) {
  std::string fname(200, ' ');
  for (int atom = 1; atom <= largest_named_atom; ++atom) {
    for (int axis = 1; axis <= 3; ++axis) {
      for (const double step : {-0.02, 0.02}) {
        number_filename_x(fname, name_prefix, atom, axis, step, step_width, step_decimals);
        // 5 for the prefix, 1 dash, 3 atom digits, 1 dash, 1 axis letter, 1 sign and 7 for the
        // step make 19.
        ASSERT_EQ(rt::len_trim(fname), 19u) << fname;
        // The whole 200-character buffer is passed on, so the decoder has to accept trailing
        // blanks.
        const std::optional<Displacement> d = decode_displaced_name(fname);
        ASSERT_TRUE(d.has_value()) << fname;
        EXPECT_EQ(d->atom, atom);
        EXPECT_EQ(d->axis, axis);
        EXPECT_EQ(d->plus, step > 0.0);
        // Exact comparison on purpose: the text 000.020 must decode to the same double as the
        // literal 0.02, with no rounding error added on the way.
        EXPECT_EQ(d->step, step) << fname;
      }
    }
  }
}

// Atoms from 1000 on, whose numbers take more than three digits, decode
// back as well: the largest molecules a scan is run for and beyond.
TEST(DisplacedName, AtomsFrom1000OnDecodeBackToWhatBuiltThem) {
  std::string fname(200, ' ');
  for (const int atom : {1000, 1001, 2345, 9999, 10000, 99999, 123456789}) {
    number_filename_x(fname, name_prefix, atom, 3, -0.02, step_width, step_decimals);
    // Everything but the atom number takes 16 characters, so atom 1000 gives 20 and atom 123456789
    // gives 25.
    EXPECT_EQ(rt::len_trim(fname), 16u + std::to_string(atom).size()) << fname;
    const std::optional<Displacement> d = decode_displaced_name(fname);
    ASSERT_TRUE(d.has_value()) << fname;
    EXPECT_EQ(d->atom, atom);
    EXPECT_EQ(d->axis, 3);
    EXPECT_FALSE(d->plus);
    EXPECT_EQ(d->step, -0.02) << fname;
  }
}

TEST(DisplacedName, DecodesTheStepOfTheNameNotOfTheScan) {
  // 000.020 is read as the decimal 0.020, whatever step the scan used.
  const std::optional<Displacement> d = decode_displaced_name("coord-042-z-012.345   ");
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->atom, 42);
  EXPECT_EQ(d->axis, 3);
  EXPECT_FALSE(d->plus);
  EXPECT_EQ(d->step, -12.345);
  // The builder writes zero with '-', yet the decoder also takes "+000.000" and reports the sign
  // as it stands in the text. That is why plus is a field of its own: a step of 0.0 could not tell
  // the side.
  const std::optional<Displacement> zero = decode_displaced_name("coord-001-x+000.000");
  ASSERT_TRUE(zero.has_value());
  EXPECT_TRUE(zero->plus);
  EXPECT_EQ(zero->step, 0.0);
}

TEST(DisplacedName, AcceptsNothingButTheCodecsForm) {
  // Each atom number has one valid spelling: at least three digits, with leading zeros only to
  // fill up to three, so 01, 0001 and 01000 fail. Nine digits decode in the test above, ten do
  // not. Case, separators, field widths and the end of the name must match exactly, and a leading
  // blank is refused although trailing ones are allowed.
  for (const char* name : {"coord-0", "", "coord-01-x+000.020", "coord-0001-x+000.020", "coord-0999-x+000.020",
                           "coord-01000-x+000.020", "coord-1234567890-x+000.020", "coord-***-x+000.020",
                           "coord-1000-x+000.0200", "coord-1000-x+00.020", "coord-1000x+000.020",
                           "coord-001-w+000.020", "coord-001-X+000.020", "coord-001-x*000.020",
                           "coord-001-x+00.0200", "coord-001-x+000,020", "coord-001-x+*******",
                           "coord-001-x+000.020.log", "Coord-001-x+000.020", "cOORD-001-x+000.020",
                           " coord-001-x+000.020", "coord_001-x+000.020", "coord-001_x+000.020",
                           "../../etc/passwd", "/tmp/coord-001-x+0", "coord-00a-x+000.020", "coord-001-x+ 00.020"})
    EXPECT_FALSE(decode_displaced_name(name).has_value()) << name;
}

TEST(StepFitsName, FromHalfAThousandthUpToBelow999Point9995) {
  // Below 0.0005 the field rounds to 000.000; from 999.9995 on it needs
  // eight characters.
  const double below = std::nextafter(0.0005, 0.0);
  // The neighbouring doubles just inside and outside the limits show that the lower bound is
  // included and the upper one is not.
  const double top = std::nextafter(999.9995, 0.0);
  for (const double dx : {0.0005, -0.0005, 0.02, -0.02, static_cast<double>(0.02f), top, -top})
    EXPECT_TRUE(step_fits_name(dx)) << dx;
  // Infinity and NaN must be refused too, as neither can be written as a decimal step.
  for (const double dx : {0.0, -0.0, below, -below, 999.9995, -999.9995, 1000.0,
                          std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
    EXPECT_FALSE(step_fits_name(dx)) << dx;

  // The bounds are those of the field itself: the smallest step that fits
  // shows as 000.001, the largest as 999.999, and just outside they do not.
  std::string fname(200, ' ');
  number_filename_x(fname, name_prefix, 1, 1, 0.0005, step_width, step_decimals);
  EXPECT_EQ(rt::trim(fname), "coord-001-x+000.001");
  number_filename_x(fname, name_prefix, 1, 1, below, step_width, step_decimals);
  EXPECT_EQ(rt::trim(fname), "coord-001-x+000.000");
  number_filename_x(fname, name_prefix, 1, 1, top, step_width, step_decimals);
  EXPECT_EQ(rt::trim(fname), "coord-001-x+999.999");
  number_filename_x(fname, name_prefix, 1, 1, 999.9995, step_width, step_decimals);
  EXPECT_EQ(rt::trim(fname), "coord-001-x+*******");
}

TEST(FileList, IsTheCountLineThenOneNamePerLine) {
  test_support::ScratchDir dir;
  // The second name carries trailing blanks, as a name taken from a padded buffer would; they must
  // not reach the list.
  write_file_list(dir.file("files.out"), {"coord-0", "coord-001-x-000.020   ", "coord-001-x+000.020"});
  EXPECT_EQ(dir.read("files.out"), "number of files : 3\ncoord-0\ncoord-001-x-000.020\ncoord-001-x+000.020\n");
}

// The count decides how many names are read: it says 4, so the fifth name is ignored. Spacing in
// the header is free, leading blanks are skipped, and a blank or a comma ends the word, which
// drops "extra words" and the second name on the comma line.
TEST(FileList, ReadsTheCountAndTheFirstWordOfEachLine) {
  test_support::ScratchDir dir;
  dir.write("files.out",
            "number   of files :  4\n"
            "coord-0\n"
            "  coord-001-x-000.020   \n"
            "coord-001-x+000.020 extra words\n"
            "coord-001-y-000.020,coord-001-y+000.020\n"
            "coord-001-y+000.020\n");
  const std::vector<std::string> names = read_file_list(dir.file("files.out"));
  EXPECT_EQ(names, (std::vector<std::string>{"coord-0", "coord-001-x-000.020", "coord-001-x+000.020",
                                             "coord-001-y-000.020"}));
}

TEST(FileList, AListThatCannotBeReadIsARunTimeError) {
  test_support::ScratchDir dir;
  // Nothing has been written to the scratch directory yet, so the list does not exist. Each of the
  // three failures must end with status 2 and not return an empty or partial list.
  EXPECT_EQ(test_support::termination_status([&] { read_file_list(dir.file("files.out")); }), 2)
      << "a missing list";
  dir.write("files.out", "number of files : 3\ncoord-0\ncoord-001-x-000.020\n");
  EXPECT_EQ(test_support::termination_status([&] { read_file_list(dir.file("files.out")); }), 2)
      << "fewer names than the count";
  dir.write("files.out", "number of files : three\ncoord-0\n");
  EXPECT_EQ(test_support::termination_status([&] { read_file_list(dir.file("files.out")); }), 2)
      << "a count that is no number";
}

}  // namespace
}  // namespace numfreq

// The input of the sum-over-states program: the defaults, the block of
// key = value [unit] lines with its conversions, its echo in the log, and the
// lines and values the program refuses. Expected numbers are the unit
// conversions done by hand and rounded to the 15 digits of the E25.15 form
// in which a value with a unit reaches the group (Python's correctly rounded
// '%.14E' gives the digits).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "corvane/input.hpp"
#include "corvane_fixtures.hpp"
#include "exit_status.hpp"
#include "long_paths.hpp"
#include "rt/text.hpp"
#include "termination.hpp"

namespace {

using corvane::InputFile;

InputFile defaults() {
  InputFile keys;
  corvane::VibData vib;
  corvane::FcData fc;
  int iunit = 0;
  corvane::init(keys, vib, fc, iunit);
  return keys;
}

InputFile read_block(const std::vector<std::string>& lines) {
  InputFile keys = defaults();
  std::vector<std::string> block;
  for (const std::string& l : lines) block.push_back(" " + l);
  corvane::read_input(block, keys);
  return keys;
}

TEST(CorvaneInput, DefaultsAreStoredInAtomicUnits) {
  InputFile keys;
  corvane::VibData vib;
  corvane::FcData fc;
  int iunit = 0;
  corvane::init(keys, vib, fc, iunit);
  EXPECT_EQ(iunit, 10);
  EXPECT_EQ(keys.ilog, 20);
  EXPECT_EQ(keys.testpoints, 1000);
  EXPECT_EQ(keys.blocksize, 10000);
  EXPECT_EQ(keys.maxvib, 0);
  EXPECT_EQ(keys.nchar, 136);
  EXPECT_EQ(keys.pmode, -1);
  EXPECT_EQ(keys.fwhm, 50.0 / 219474.6307);
  EXPECT_EQ(keys.fwhm, 2.2781676333400477e-4);
  EXPECT_EQ(keys.dw, 4.556335266680095e-5);
  EXPECT_EQ(keys.gamma, 4.5563352666800954e-4);
  EXPECT_EQ(keys.dipole_emi, 1.0 / 2.541580252938);
  EXPECT_EQ(keys.dipole_abs, 1.0 / 2.541580252938);
  EXPECT_EQ(keys.degauss, 0.0);
  EXPECT_EQ(keys.freqscale, 1.0);
  EXPECT_EQ(keys.wic_eps, 0.01);
  EXPECT_TRUE(keys.debug);
  EXPECT_TRUE(keys.if_cal_ic);
  EXPECT_FALSE(keys.if_cal_isc);
  EXPECT_FALSE(keys.test);
  EXPECT_EQ(rt::trim(keys.flog), "log");
  EXPECT_EQ(keys.flog.size(), rt::file_name_capacity);
  EXPECT_TRUE(rt::is_blank(keys.dsfile));  // dsfile has no default
  EXPECT_EQ(vib.prefix(1), "emi");
  EXPECT_EQ(vib.prefix(3), "ic ");
  EXPECT_EQ(vib.prefix(4), "isc");
  for (int t = 1; t <= 3; ++t) EXPECT_EQ(fc.npoints(t), 0);
}

// One block line and the value it leaves in its key.
struct RealCase {
  const char* line;
  double InputFile::*key;
  double expected;
};

TEST(CorvaneInput, ValuesWithUnitsAreConvertedAndRoundedToFifteenDigits) {
  const RealCase cases[] = {
      {"fwhm = 50 cm-1", &InputFile::fwhm, 2.27816763334005e-4},
      {"FWHM = 100 CM-1", &InputFile::fwhm, 4.55633526668010e-4},
      {"dw = 5 Cm-1", &InputFile::dw, 2.27816763334005e-5},
      {"dipole_emi = 2.0 debye", &InputFile::dipole_emi, 0.786912000000021},
      {"dipole_abs = 2.0 DB", &InputFile::dipole_abs, 0.786912000000021},
      {"ead = 3.1 ev", &InputFile::ead, 0.113922857196783},
      {"Ead = 1.5 eV", &InputFile::ead, 0.0551239631597337},
      {"ead = 0.11", &InputFile::ead, 0.11},             // no unit: as written
      {"ead = 0.25 au", &InputFile::ead, 0.25},          // atomic units
      {"ead = 0.25 a.u.", &InputFile::ead, 0.25},
      {"dipole_emi = 0.5 AU", &InputFile::dipole_emi, 0.5},
      // The usual spellings of the units: hartree and Eh are au, cm^-1 is
      // cm-1, D is debye.
      {"ead = 0.25 hartree", &InputFile::ead, 0.25},
      {"ead = 0.25 Eh", &InputFile::ead, 0.25},
      {"fwhm = 50 cm^-1", &InputFile::fwhm, 2.27816763334005e-4},
      {"dipole_emi = 2.0 D", &InputFile::dipole_emi, 0.786912000000021},
      {"ead = 0.11,", &InputFile::ead, 0.11},            // a separator after the whole value cuts nothing
      {"ead = 3.1, eV", &InputFile::ead, 0.113922857196783},
      {"seps = 1d-2", &InputFile::seps, 0.01},           // a D exponent
      {"degauss = 20 cm-1 # a comment", &InputFile::degauss, 0.911267053336019e-4},
      // Below 1e-99 the value keeps its fifteen digits rather than turning 0.
      {"fwhm = 1e-140 cm-1", &InputFile::fwhm, 4.55633526668010e-146},
      {"degauss = 1e-120 eV", &InputFile::degauss, 3.67493087731558e-122},
  };
  for (const RealCase& c : cases) {
    // Comments are removed when the block is extracted; here the line
    // arrives as the block holds it.
    std::string line = c.line;
    line = line.substr(0, line.find('#'));
    const InputFile keys = read_block({line});
    EXPECT_EQ(keys.*(c.key), c.expected) << c.line;
  }
}

TEST(CorvaneInput, WordsLogicalsIntegersAndRepeatedKeys) {
  const InputFile keys = read_block({"maxvib = 10", "test = .true.", "Print_Time = .TRUE.", "if_cal_ic = .f.",
                                     "dsfile = kvx.cart.dat", "flog = 'my.log'", "blocksize = 77",
                                     "maxvib = 3", "promode = 5"});
  EXPECT_EQ(keys.maxvib, 3);  // the later line wins
  EXPECT_TRUE(keys.test);
  EXPECT_TRUE(keys.print_time);
  EXPECT_FALSE(keys.if_cal_ic);
  EXPECT_EQ(rt::trim(keys.dsfile), "kvx.cart.dat");
  EXPECT_EQ(rt::trim(keys.flog), "my.log");
  EXPECT_EQ(keys.blocksize, 77);
  EXPECT_EQ(keys.promode, 5);

  // A name in apostrophes and a bare one give the same text; a bare name that
  // does not begin with a letter is a name all the same.
  EXPECT_EQ(read_block({"dsfile = 'kvx.cart.dat'"}).dsfile, keys.dsfile);
  EXPECT_EQ(rt::trim(read_block({"dsfile = ./run/kvx.dus"}).dsfile), "./run/kvx.dus");
  EXPECT_EQ(rt::trim(read_block({"dsfile = 1.dat"}).dsfile), "1.dat");

  // A result file in a project folder whose path runs to 300 characters is
  // named whole, bare or in apostrophes, and so is the log.
  const std::string folder = test_support::long_folder(7);
  const std::string deep = folder + "kvx.cart.dat";
  ASSERT_GT(deep.size(), 280u);
  EXPECT_EQ(rt::trim(read_block({"dsfile = " + deep}).dsfile), deep);
  EXPECT_EQ(rt::trim(read_block({"dsfile = '" + deep + "'"}).dsfile), deep);
  EXPECT_EQ(rt::trim(read_block({"flog = " + folder + "log"}).flog), folder + "log");

  // Keys that change nothing are accepted.
  const InputFile quiet = read_block({"eps = 1", "gamma = 3", "debug = .false.", "isorder = .true.",
                                      "issvscale = .true.", "wic_eps = 2", "pmode = 4", "reduce_eps = 1"});
  EXPECT_EQ(quiet.pmode, 4);
  EXPECT_FALSE(quiet.debug);
}

TEST(CorvaneInput, TheBlockIsFoundBetweenItsMarksWithCommentsAndBlankLines) {
  test_support::ScratchDir dir;
  const std::string path = dir.write("case.inp",
                                     "# a comment before the block\n"
                                     "&SPEC_SUMS\n"
                                     "  ! not a start line either:\n"
                                     "&spec_sums extra\n"
                                     "fwhm = 1 cm-1\n"
                                     "\n"
                                     "   &spec_sums   # the start line\n"
                                     "\n"
                                     "# only a comment\n"
                                     "   fwhm  =   400 cm-1   # broad\n"
                                     "maxvib=2!two\n"
                                     "/ is no end line\n"
                                     "   /   \n"
                                     "maxvib = 9\n"
                                     "/\n");
  const std::vector<std::string> block = corvane::extract_input(path, "&spec_sums", "/");
  const std::vector<std::string> expected = {" fwhm  =   400 cm-1", " maxvib=2", " / is no end line"};
  EXPECT_EQ(block, expected);
}

// An input written with CRLF line ends (or CR CR LF) gives the block of its
// LF copy.
TEST(CorvaneInput, AnInputWithCrlfLineEndsGivesTheBlockOfItsLfCopy) {
  test_support::ScratchDir dir;
  const std::string text = "&spec_sums\n  fwhm = 400 cm-1\n  dsfile = kvx.cart.dat\n/\n";
  const std::vector<std::string> lf = corvane::extract_input(dir.write("lf.inp", text), "&spec_sums", "/");
  ASSERT_EQ(lf.size(), 2u);
  for (const char* end : {"\r\n", "\r\r\n"}) {
    std::string copy;
    for (const char c : text) copy += c == '\n' ? std::string(end) : std::string(1, c);
    EXPECT_EQ(corvane::extract_input(dir.write("crlf.inp", copy), "&spec_sums", "/"), lf);
  }
}

// Tabs read at their tab stops (every 8 columns), as an editor shows them:
// an input with tabs after its lines, between its keys and values, or in
// place of the blanks that reach a tab stop, gives the block of its copy
// with blanks, and so the same keys and the same echo.
TEST(CorvaneInput, AnInputWithTabsGivesTheBlockOfItsCopyWithBlanks) {
  test_support::ScratchDir dir;
  const std::string blanks = "&spec_sums\n  dsfile = kvx.cart.dat\n  ead    = 0.39\n  fwhm   = 100 cm-1\n/\n";
  const std::vector<std::string> expected = corvane::extract_input(dir.write("blanks.inp", blanks), "&spec_sums", "/");
  ASSERT_EQ(expected.size(), 3u);
  const std::vector<std::string> tabbed = {
      "&spec_sums\t\n  dsfile = kvx.cart.dat\t\n  ead    = 0.39\t\n  fwhm   = 100 cm-1\t\n/\t\n",
      "&spec_sums\n  dsfile = kvx.cart.dat\n  ead\t = 0.39\n  fwhm\t = 100 cm-1\n/\n",
      "\t&spec_sums\n  dsfile = kvx.cart.dat\n  ead    = 0.39\n  fwhm   = 100\tcm-1\n\t/\n",
  };
  InputFile keys_of_blanks = defaults();
  corvane::read_input(expected, keys_of_blanks);
  for (const std::string& text : tabbed) {
    SCOPED_TRACE(text);
    const std::vector<std::string> block = corvane::extract_input(dir.write("tabs.inp", text), "&spec_sums", "/");
    if (text.find("100\tcm-1") == std::string::npos) {
      EXPECT_EQ(block, expected);
    }
    InputFile keys = defaults();
    corvane::read_input(block, keys);
    EXPECT_EQ(keys.ead, 0.39);
    EXPECT_EQ(keys.fwhm, keys_of_blanks.fwhm);
    EXPECT_EQ(rt::trim(keys.dsfile), "kvx.cart.dat");
  }
}

TEST(CorvaneInput, ABlockWithoutEndRunsToTheEndOfTheFileAndAFileWithoutBlockGivesNone) {
  test_support::ScratchDir dir;
  EXPECT_EQ(corvane::extract_input(dir.write("a.inp", "&spec_sums\nmaxvib = 2\n"), "&spec_sums", "/"),
            std::vector<std::string>{" maxvib = 2"});
  EXPECT_TRUE(corvane::extract_input(dir.write("b.inp", "maxvib = 2\n/\n"), "&spec_sums", "/").empty());
  // An input line is taken up to 400 characters beyond the longest file
  // name.
  const std::string long_value(rt::file_name_capacity + 450, '7');
  const auto block = corvane::extract_input(dir.write("c.inp", "&spec_sums\nx = " + long_value + "\n/\n"), "&spec_sums", "/");
  ASSERT_EQ(block.size(), 1u);
  EXPECT_EQ(block[0].size(), 401u + rt::file_name_capacity);
}

TEST(CorvaneInput, SplittingALine) {
  struct Case {
    const char* line;
    const char* key;
    const char* value;
    const char* unit;
  } cases[] = {
      {" fwhm = 50 cm-1", "fwhm", "50", "cm-1"},
      {" dsfile = kvx.cart.dat", "dsfile", "kvx.cart.dat", ""},
      {" flog = my log", "flog", "my", "log"},
      {" ead=1.5   eV  ", "ead", "1.5", "eV"},
      {" a = b = c", "a", "b", "= c"},
  };
  for (const Case& c : cases) {
    std::string key, value, unit;
    ASSERT_TRUE(corvane::get_vars(c.line, key, value, unit)) << c.line;
    EXPECT_EQ(key, c.key) << c.line;
    EXPECT_EQ(value, c.value) << c.line;
    EXPECT_EQ(unit, c.unit) << c.line;
  }
  std::string key, value, unit;
  EXPECT_FALSE(corvane::get_vars(" maxvib 3", key, value, unit));
}

TEST(CorvaneInput, TheEchoListsTheBlockTheConversionTableAndEveryKeyRead) {
  InputFile keys = defaults();
  const std::vector<std::string> echo =
      corvane::read_input({" dsfile = kvx.cart.dat", " fwhm = 50 cm-1", " Dipole_Emi = 2.0 Debye", " maxvib = 4"}, keys);
  const std::string rule(100, '-');
  const std::vector<std::string> expected = {
      " dsfile = kvx.cart.dat",
      " fwhm = 50 cm-1",
      " Dipole_Emi = 2.0 Debye",
      " maxvib = 4",
      rule,
      "  Unit conversion",
      "",
      "  au2fs   = 0.024188843265",
      "  au2ps   = 0.024188843265 x 10^(-3)",
      "  au2eV   = 27.21139617",
      "  au2cm   = 219474.6307",
      "  au2db   = 2.541580252938",
      rule,
      "  dsfile                         = kvx.cart.dat",
      "  fwhm                           =     0.227816763334005E-03 au =      50.00000000 cm-1",
      "  Dipole_Emi                     =     0.786912000000021E+00 au =       2.00000000 Debye",
      "  maxvib                         = 4",
      rule,
  };
  EXPECT_EQ(echo, expected);
}

// The refusals: the message on standard output and exit status 1.
struct Refusal {
  std::vector<std::string> lines;
  std::vector<std::string> message;  // texts the message must hold
};

TEST(CorvaneInput, UnusableLinesAndValuesEndTheRunWithStatusOneAndAMessageNamingThem) {
  const Refusal cases[] = {
      {{"fwhm = 50 cm^-2"}, {"Error for input parameter:", "fwhm = 50 cm^-2", "unit cm^-2 of the key fwhm is unknown"}},
      {{"flog = my log"}, {"Error for input parameter:", "the key flog is a file name, a single word, and log follows it"}},
      {{" = 5"}, {"Error for input parameter:", "names no key"}},
      {{"fwhm ="}, {"Error for input parameter:", "the key fwhm is given no value"}},
      {{"maxvib 3"}, {"Error for input parameter:", "holds no \"=\""}},
      {{"nokey = 3"}, {"Error for input parameter:\n\n nokey = 3\n  nokey is no key of the input.\n  The keys are: testpoints",
                        " spectra0\n"}},
      {{"test = T"}, {"Error for input parameter:", "  test = 'T", "the value T of the key test is not a logical: write .true. or .false."}},
      {{"maxvib = 10 k"}, {"Error for input parameter:", " maxvib = 10 k\n", "the key maxvib is an integer: it takes no unit, and k is given"}},
      {{"test = 1 eV"}, {"the key test is a logical: it takes no unit, and eV is given"}},
      {{"maxvib = word"}, {"Error for input parameter:", "  maxvib = 'word", "the value word of the key maxvib is not an integer from -2147483648 to 2147483647"}},
      {{"testpoints = 9223372036854775807"},
       {"  testpoints = 9223372036854775807\n /\n",
        "the value 9223372036854775807 of the key testpoints is not an integer from -2147483648 to 2147483647"}},
      {{"blocksize = 9223372036854775808"},
       {"the value 9223372036854775808 of the key blocksize is not an integer from -9223372036854775808 to 9223372036854775807"}},
      {{"maxvib(2) = 3"}, {"  maxvib(2) = 3\n", "the key maxvib is a single value: it takes no subscript such as (2)"}},
      {{"ead(1:2) = 3 eV"}, {"the key ead is a single value: it takes no subscript such as (1:2)"}},
      {{"fwhm = 3.0.1"}, {"the value 3.0.1 of the key fwhm is not a number"}},
      {{"blocksize = 0"}, {"blocksize = 0", "blocksize must be at least 1"}},
      {{"maxvib = -1"}, {"maxvib = -1", "between 0 and 170"}},
      {{"maxvib = 171"}, {"maxvib = 171", "between 0 and 170"}},
      {{"testpoints = 0"}, {"testpoints = 0", "testpoints must be at least 1"}},
      {{"nchar = 0"}, {"nchar must be at least 1"}},
      {{"dw = 0"}, {"dw must be above 0"}},
      {{"dw = -10 cm-1"}, {"dw must be above 0"}},
      {{"fwhm = 0"}, {"fwhm must be above 0 when degauss is 0"}},
      {{"degauss = -1 cm-1"}, {"degauss must not be negative"}},
      {{"nchar = 2000000000"}, {"nchar = 2000000000", "nchar must be at most 10000"}},
      // Widths whose Gaussian underflows: 1e-200 in any unit.
      {{"fwhm = 1e-200", "ead = 3 eV"},
       {"fwhm =  1.000000E-200 hartree", "fwhm is too small for the broadening", "Give at least 7.71E-149 cm-1"}},
      {{"fwhm = 1e-200 cm-1", "ead = 3 eV"}, {"fwhm =  4.556335E-206 hartree", "fwhm is too small"}},
      {{"fwhm = 1e-200 eV", "ead = 3 eV"}, {"fwhm =  3.674931E-202 hartree", "fwhm is too small"}},
      {{"degauss = 1e-200 cm-1", "ead = 3 eV"}, {"degauss =  4.556335E-206 hartree", "degauss is too small", "3.27E-149 cm-1"}},
      // The adiabatic energy: missing, 0, negative or not finite.
      {{"maxvib = 3"}, {"ead =   0.000000E+00 hartree", "ead is not given (or given as 0): the adiabatic energy has no default"}},
      {{"ead = 0 eV"}, {"ead is not given (or given as 0)"}},
      {{"ead = -1 eV"}, {"ead =  -3.674931E-02 hartree", "ead must be above 0"}},
      {{"ead = 1e400"}, {"ead =       Infinity", "ead must be a finite number"}},
      {{"ead = 3 eV", "dipole_emi = 1e400 debye"}, {"dipole_emi must be a finite number"}},
      {{"ead = 3 eV"}, {"  dsfile is not given\n  dsfile names the result file to read"}},
      // The scale of the frequencies: none, negative or beyond any method's,
      // shown with every digit it was given (a value just above the bound
      // does not read as the bound).
      {{"ead = 3 eV", "freqscale = 0"}, {"  freqscale = 0\n  freqscale must lie above 0 and at most 2"}},
      {{"ead = 3 eV", "freqscale = -0.97"}, {"  freqscale = -0.97\n", "freqscale must lie above 0 and at most 2"}},
      {{"ead = 3 eV", "freqscale = 1e5"}, {"  freqscale = 1e+05\n", "freqscale must lie above 0 and at most 2"}},
      {{"ead = 3 eV", "freqscale = 2.01"}, {"  freqscale = 2.01\n", "freqscale must lie above 0 and at most 2"}},
      {{"ead = 3 eV", "freqscale = 2.0000001"}, {"  freqscale = 2.0000001\n", "must lie above 0 and at most 2"}},
  };
  for (const Refusal& c : cases) {
    testing::internal::CaptureStdout();
    const int status = test_support::termination_status([&] {
      InputFile keys = read_block(c.lines);
      corvane::check_input(keys);
    });
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1) << c.lines[0] << "\n" << out;
    for (const std::string& text : c.message) EXPECT_NE(out.find(text), std::string::npos) << c.lines[0] << ": " << text << "\n" << out;
  }
}

// A unit must measure the key's quantity, and a value must be one number:
// each case is refused naming the key, the value and the units the key
// takes, where the earlier reading took it as another number (3.25 debye as
// 34.8 eV, 100 fs as a width of 4134 hartree, 300 K as 300 hartree, 2,74 eV
// as 2 eV).
TEST(CorvaneInput, AUnitOfAnotherQuantityOrANumberCutBySeparatorIsRefusedNamingTheKey) {
  const std::string energy_units =
      "give it in eV, cm-1 (cm^-1) or hartree (Eh, au, a.u.), or without a unit in hartree";
  const std::string dipole_units = "give it in debye (D, db) or au (a.u.), or without a unit in atomic units";
  const Refusal cases[] = {
      {{"ead = 3.25 debye"}, {"ead = 3.25 debye: debye measures a dipole, and ead is an energy: " + energy_units}},
      {{"ead = 2.74 DB"}, {"ead = 2.74 DB: DB measures a dipole, and ead is an energy: " + energy_units}},
      {{"ead = 3.25 fs"}, {"ead = 3.25 fs: fs measures a time, and ead is an energy: " + energy_units}},
      {{"fwhm = 100 fs"}, {"fwhm = 100 fs: fs measures a time, and fwhm is an energy: " + energy_units}},
      {{"fwhm = 300 K"}, {"fwhm = 300 K: K measures a temperature, and fwhm is an energy: " + energy_units}},
      {{"ead = 0.1 k"}, {"ead = 0.1 k: k measures a temperature, and ead is an energy: " + energy_units}},
      {{"dw = 10 ps"}, {"dw = 10 ps: ps measures a time, and dw is an energy: " + energy_units}},
      {{"degauss = 1 db"}, {"degauss = 1 db: db measures a dipole, and degauss is an energy: " + energy_units}},
      {{"gamma = 1 debye"}, {"gamma = 1 debye: debye measures a dipole, and gamma is an energy"}},
      {{"dipole_emi = 2 eV"}, {"dipole_emi = 2 eV: eV measures an energy, and dipole_emi is a dipole: " + dipole_units}},
      {{"dipole_abs = 1 cm-1"}, {"dipole_abs = 1 cm-1: cm-1 measures an energy, and dipole_abs is a dipole"}},
      {{"dipole_abs = 1 K"}, {"dipole_abs = 1 K: K measures a temperature, and dipole_abs is a dipole"}},
      {{"ead = 3 kcal/mol"}, {"ead = 3 kcal/mol: the unit kcal/mol of the key ead is unknown; ead is an energy: " +
                              energy_units}},
      {{"dipole_emi = 1 Cm"}, {"the unit Cm of the key dipole_emi is unknown; dipole_emi is a dipole: " + dipole_units}},
      {{"seps = 0.5 eV"}, {"the key seps is a plain number (no energy or dipole): it takes no unit, and eV is given"}},
      {{"freqscale = 0.97 au"}, {"the key freqscale is a plain number (no energy or dipole): it takes no unit"}},
      // A comma, semicolon or slash inside the value, with a unit or without.
      {{"ead = 2,74 eV"},
       {" ead = 2,74 eV\n", "the value 2,74 of the key ead is not a number: the \",\" in it would end the value, which "
                             "would be read as 2 (a decimal point is written \".\")"}},
      {{"ead = 2,74"}, {"the value 2,74 of the key ead is not a number: the \",\" in it would end the value"}},
      {{"fwhm = 1,5 cm-1"}, {"the value 1,5 of the key fwhm is not a number: the \",\" in it", "read as 1 "}},
      {{"dipole_emi = 1,5 debye"}, {"the value 1,5 of the key dipole_emi is not a number", "read as 1 "}},
      {{"ead = 2;74 eV"}, {"the value 2;74 of the key ead is not a number: the \";\" in it", "read as 2 "}},
      {{"ead = 2/74 eV"}, {"the value 2/74 of the key ead is not a number: the \"/\" in it", "read as 2 "}},
      {{"ead = 2/74"}, {"the value 2/74 of the key ead is not a number: the \"/\" in it", "read as 2 "}},
      {{"maxvib = 2/3"}, {"the value 2/3 of the key maxvib is not an integer: the \"/\" in it would end the value, "
                          "which would be read as 2\n"}},
      {{"ead = 0.1006, maxvib = 2"},
       {"the line holds more than one key = value: write each key = value [unit] on a line of its own"}},
  };
  for (const Refusal& c : cases) {
    testing::internal::CaptureStdout();
    const int status = test_support::termination_status([&] { read_block(c.lines); });
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1) << c.lines[0] << "\n" << out;
    EXPECT_EQ(out.rfind("  Error for input parameter:\n", 0), 0u) << out;
    for (const std::string& text : c.message) EXPECT_NE(out.find(text), std::string::npos) << c.lines[0] << ": " << text << "\n" << out;
  }
}

// An input file whose block has no start line of its own (the whole block
// on one line, as a Fortran namelist may stand, or the mark in capitals) is
// refused naming the line in its place and the layout, rather than run with
// every key at its default and stopped for want of ead.
TEST(CorvaneInput, AnInputWithoutItsStartLineIsRefusedNamingTheLineInItsPlace) {
  struct Case {
    const char* text;
    const char* names;  // the line named, "" for none
  } cases[] = {
      {"&spec_sums dsfile = kvx.cart.dat, ead = 0.1006, maxvib = 2 /\n",
       "  Line 1 reads: \"&spec_sums dsfile = kvx.cart.dat, ead = 0.1006, maxvib = 2 /\"\n"},
      {"# formaldehyde\n&SPEC_SUMS\n dsfile = kvx.cart.dat\n ead = 0.39\n/\n", "  Line 2 reads: \"&SPEC_SUMS\"\n"},
      {"dsfile = kvx.cart.dat\nead = 0.39\n/\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    test_support::ScratchDir dir;
    const std::string path = dir.write("corvane.inp", c.text);
    InputFile keys = defaults();
    testing::internal::CaptureStdout();
    const int status = test_support::termination_status([&] { corvane::readinput(path, keys); });
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1);
    const std::string head = "  Error for input parameter:\n\n  the input file '" + path +
                             "' holds no line &spec_sums, which begins the block of keys, so no key is read.\n";
    const std::string layout =
        "  The block stands on lines of its own: a line &spec_sums (in small letters), one key = value [unit] per "
        "line, and a line / at its end, as in\n    &spec_sums\n      dsfile = kvx.cart.dat\n      ead    = 3.25 eV\n"
        "    /\n";
    EXPECT_EQ(out, head + c.names + layout);
  }
  // A block with its marks but no key is no layout fault: every key keeps
  // its default.
  test_support::ScratchDir dir;
  InputFile keys = defaults();
  EXPECT_EQ(test_support::termination_status(
                [&] { corvane::readinput(dir.write("empty.inp", "&spec_sums\n/\n"), keys); }),
            -1);
}

// A character that does not show (a NUL) is written visibly in the
// message, never as itself.
TEST(CorvaneInput, ANulInAValueIsShownInTheMessage) {
  testing::internal::CaptureStdout();
  const int status = test_support::termination_status([&] { read_block({std::string("ead = 3.1\0 eV", 13)}); });
  std::fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out.find('\0'), std::string::npos);
  EXPECT_NE(out.find("the value 3.1\\x00 of the key ead is not a number, so it cannot carry the unit eV"),
            std::string::npos)
      << out;
}

TEST(CorvaneInput, ARefusedInputWritesNoLog) {
  test_support::ScratchDir dir;
  dir.write("case.inp", corvane_test::input_block({"dsfile = kvx.cart.dat", "maxvib = 200"}));
  const auto r = corvane_test::run_corvane(dir, "case.inp");
  EXPECT_TRUE(test_support::exited_with(r, 1));
  EXPECT_NE(r.out.find("  Error for input parameter:"), std::string::npos) << r.out;
  EXPECT_FALSE(corvane_test::exists(dir, "log"));
}

TEST(CorvaneInput, AWidthGivenAsDegaussNeedsNoFwhm) {
  InputFile keys = read_block({"degauss = 20 cm-1", "fwhm = 0", "ead = 3 eV", "dsfile = kvx.cart.dat"});
  EXPECT_EQ(test_support::termination_status([&] { corvane::check_input(keys); }), -1);
}

TEST(CorvaneInput, AMissingInputFileOrNoneNamedIsARunTimeError) {
  test_support::ScratchDir dir;
  const auto missing = corvane_test::run_corvane(dir, "absent.inp");
  EXPECT_TRUE(test_support::exited_with(missing, 2));
  EXPECT_NE(missing.err.find("absent.inp"), std::string::npos) << missing.err;
  EXPECT_FALSE(corvane_test::exists(dir, "absent.inp"));  // never created

  const auto none = test_support::run_process("/usr/bin/timeout", {"60", CORVANE_PROGRAM}, dir.path());
  EXPECT_TRUE(test_support::exited_with(none, 2));
  EXPECT_NE(none.err.find("no input file"), std::string::npos) << none.err;
}

// ead without a unit is taken in hartree; a value beyond 1 hartree (27 eV)
// is most likely meant in eV, and the run says so, with the value in eV and
// how to give the unit, and goes on. The last ead line counts.
TEST(CorvaneInput, AnAdiabaticEnergyBeyondOneHartreeWithoutAUnitIsWarnedOfInElectronvolts) {
  const std::string warning =
      "  WARNING : ead = 10.72 has no unit, so it is taken in hartree: 291.71 eV, beyond any usual adiabatic "
      "energy.\n  If 10.72 eV is meant, write ead = 10.72 eV (energy units: eV, cm-1, au).\n";
  struct Row {
    std::vector<std::string> lines;
    std::string printed;
  };
  const Row rows[] = {
      {{"ead = 10.72"}, warning},
      {{"ead = 0.39", "ead = 10.72"}, warning},
      {{"ead = 2"}, "  WARNING : ead = 2 has no unit, so it is taken in hartree: 54.42 eV, beyond any usual adiabatic "
                    "energy.\n  If 2 eV is meant, write ead = 2 eV (energy units: eV, cm-1, au).\n"},
      {{"ead = 10.72 eV"}, ""},
      {{"ead = 10.72 au"}, ""},
      {{"ead = 0.393858470698"}, ""},
      {{"ead = 1"}, ""},
      {{"ead = 10.72", "ead = 0.39"}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lines.back());
    testing::internal::CaptureStdout();
    const int status = test_support::termination_status([&] { read_block(row.lines); });
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), row.printed);
    EXPECT_EQ(status, -1);
  }
}

// An adiabatic energy without a unit above 100 hartree (2721 eV) is no
// transition's: refused, naming cm-1 where the number is an electronic
// energy in it (25000 cm-1 = 3.0996 eV by hand: 25000 / 219474.6307 *
// 27.21139617), and asking for eV or cm-1 where even cm-1 leaves it below
// 0.5 eV (500 cm-1 = 0.06 eV). 25000 hartree = 680284.90 eV.
TEST(CorvaneInput, AnAdiabaticEnergyNoTransitionHasWithoutAUnitIsRefusedNamingTheUnitItIsSurelyIn) {
  const Refusal cases[] = {
      {{"ead = 25000"},
       {"  ead = 25000\n  ead = 25000 has no unit, so it would be taken in hartree: 680284.90 eV, an energy no "
        "transition has.\n  25000 is surely in cm-1 (3.10 eV): write ead = 25000 cm-1.\n  Energy units: eV, cm-1 "
        "(cm^-1) or hartree (Eh, au, a.u.), or without a unit in hartree.\n"}},
      {{"ead = 0.1", "ead = 40000"}, {"40000 is surely in cm-1 (4.96 eV): write ead = 40000 cm-1."}},
      {{"ead = 500"}, {"In cm-1 500 would be 0.06 eV, below any electronic transition (a wavelength in nm?): give the "
                       "adiabatic energy in eV or cm-1, for example ead = 3.1 eV."}},
  };
  for (const Refusal& c : cases) {
    testing::internal::CaptureStdout();
    const int status = test_support::termination_status([&] { read_block(c.lines); });
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1) << c.lines.back() << "\n" << out;
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
    for (const std::string& text : c.message) EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
  }
  // The same numbers with their unit, a later line with a unit, and 100
  // hartree itself (warned of only) are taken.
  for (const std::vector<std::string>& lines : std::vector<std::vector<std::string>>{
           {"ead = 25000 cm-1"}, {"ead = 25000", "ead = 25000 cm-1"}, {"ead = 100"}}) {
    testing::internal::CaptureStdout();
    const int status = test_support::termination_status([&] { read_block(lines); });
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, -1) << lines.back() << "\n" << out;
  }
}

// A dipole without a unit is taken in atomic units, and the run says so in
// the echo (in atomic units and in debye, as a value with a unit) and on the
// screen: 2.1 au is 5.33731853 debye (2.1 x 2.541580252938). A later line
// with a unit takes its place, and the note goes.
TEST(CorvaneInput, ADipoleWithoutAUnitIsSaidInAtomicUnitsAndInDebye) {
  InputFile keys = defaults();
  testing::internal::CaptureStdout();
  const std::vector<std::string> echo = corvane::read_input({" dipole_emi = 2.1", " Dipole_Abs = 0.5"}, keys);
  std::fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(keys.dipole_emi, 2.1);
  EXPECT_EQ(keys.dipole_abs, 0.5);
  ASSERT_EQ(echo.size(), 14u);
  EXPECT_EQ(echo[11], "  dipole_emi (no unit)           =     0.210000000000000E+01 au =       5.33731853 debye");
  EXPECT_EQ(echo[12], "  Dipole_Abs (no unit)           =     0.500000000000000E+00 au =       1.27079013 debye");
  EXPECT_EQ(out,
            "  NOTE : dipole_emi = 2.1 has no unit, so it is taken in atomic units: 2.1 au = 5.34 debye. If debye is "
            "meant, write dipole_emi = 2.1 debye.\n"
            "  NOTE : Dipole_Abs = 0.5 has no unit, so it is taken in atomic units: 0.5 au = 1.27 debye. If debye is "
            "meant, write Dipole_Abs = 0.5 debye.\n");

  testing::internal::CaptureStdout();
  corvane::read_input({" dipole_emi = 2.1", " dipole_emi = 2.1 debye"}, keys);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The widths and the grid step without a unit are taken in hartree too, the
// same way: a width above 10000 cm-1 or a step above 1000 cm-1 (the margin
// of the spectrum's grid) is warned of, with its value in cm-1 and the unit
// most likely meant: cm-1 for 1 or more, eV below. The values in cm-1 are
// the given numbers times 219474.6307.
TEST(CorvaneInput, AWidthOrGridStepBeyondAnyUsualValueWithoutAUnitIsWarnedOfInWavenumbers) {
  const auto warning = [](const std::string& key, const std::string& value, const std::string& cm,
                          const std::string& what, const std::string& meant) {
    return "  WARNING : " + key + " = " + value + " has no unit, so it is taken in hartree: " + cm +
           " cm-1, beyond any usual " + what + ".\n  If " + value + " " + meant + " is meant, write " + key + " = " +
           value + " " + meant + " (energy units: eV, cm-1, au).\n";
  };
  struct Row {
    std::vector<std::string> lines;
    std::string printed;
  };
  const Row rows[] = {
      {{"fwhm = 100"}, warning("fwhm", "100", "21947463.07", "broadening width", "cm-1")},
      {{"dw = 10"}, warning("dw", "10", "2194746.31", "grid step", "cm-1")},
      {{"degauss = 1"}, warning("degauss", "1", "219474.63", "broadening width", "cm-1")},
      {{"fwhm = 0.05"}, warning("fwhm", "0.05", "10973.73", "broadening width", "eV")},
      {{"dw = 0.005"}, warning("dw", "0.005", "1097.37", "grid step", "eV")},
      // Below the limits, with a unit, or a later line with a unit: nothing.
      {{"fwhm = 0.04"}, ""},
      {{"dw = 0.004"}, ""},
      {{"degauss = 0.01"}, ""},
      {{"fwhm = 100 cm-1"}, ""},
      {{"dw = 10 cm-1", "fwhm = 0.1 eV"}, ""},
      {{"fwhm = 100", "fwhm = 100 cm-1"}, ""},
      // A value beyond double precision is no unit slip: check_input refuses
      // it as not finite, with no warning before.
      {{"fwhm = 1e400"}, ""},
      {{"ead = 1e400"}, ""},
      // Each key is warned of on its own lines, ead's first.
      {{"dw = 10", "ead = 2"},
       "  WARNING : ead = 2 has no unit, so it is taken in hartree: 54.42 eV, beyond any usual adiabatic "
       "energy.\n  If 2 eV is meant, write ead = 2 eV (energy units: eV, cm-1, au).\n" +
           warning("dw", "10", "2194746.31", "grid step", "cm-1")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lines.front());
    testing::internal::CaptureStdout();
    const int status = test_support::termination_status([&] { read_block(row.lines); });
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), row.printed);
    EXPECT_EQ(status, -1);
  }
}

TEST(CorvaneInput, AResultFileThatCannotBeOpenedIsNamedByItsKey) {
  test_support::ScratchDir dir;
  dir.write("case.inp", corvane_test::input_block({"dsfile = absent.dat", "ead = 3 eV"}));
  const auto r = corvane_test::run_corvane(dir, "case.inp");
  EXPECT_TRUE(test_support::exited_with(r, 2));
  EXPECT_NE(r.err.find("Error: dsfile, the result file to read, names 'absent.dat', which cannot be opened for "
                       "reading: No such file or directory"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(corvane_test::exists(dir, "log"));
}

TEST(CorvaneInput, ARefusalOnRankZeroEndsEveryRankOfTheJob) {
  test_support::ScratchDir dir;
  dir.write("case.inp", corvane_test::input_block({"dsfile = kvx.cart.dat", "fwhm = 50 cm^-2"}));
  const auto r = corvane_test::run_corvane(dir, "case.inp", 3, 120);
  EXPECT_TRUE(test_support::exited_with(r, 1));
  EXPECT_NE(r.out.find("unit cm^-2 of the key fwhm is unknown"), std::string::npos) << r.out;
}

}  // namespace

namespace {

TEST(CorvaneInput, TheLogBeginsWithTheEchoOfTheInput) {
  test_support::ScratchDir dir;
  dir.write("kvx.cart.dat", corvane_test::read_file(std::string(CORVANE_DATA) + "/h2co.kvx.cart.dat"));
  dir.write("run.inp", "title line, outside the block\n&spec_sums\n  dsfile = kvx.cart.dat\n  ead = 3.1 eV\n  test = .true.\n  print_time = .true.\n  flog = run.log\n/\n");
  const auto r = corvane_test::run_corvane(dir, "run.inp");
  ASSERT_TRUE(test_support::exited_with(r, 0));
  const auto lines = corvane_test::lines_of(dir.read("run.log"));
  ASSERT_GT(lines.size(), 25u);
  EXPECT_EQ(lines[0], " dsfile = kvx.cart.dat");
  EXPECT_EQ(lines[1], " ead = 3.1 eV");
  EXPECT_EQ(lines[4], " flog = run.log");
  EXPECT_EQ(lines[5], std::string(100, '-'));
  EXPECT_EQ(lines[15], "  ead                            =     0.113922857196783E+00 au =       3.10000000 eV");
  EXPECT_EQ(lines[19], std::string(100, '-'));
  EXPECT_EQ(lines[20], std::string(136, '='));
  EXPECT_EQ(lines[21], "  Begin Time");
  EXPECT_EQ(lines[22], std::string(136, '-'));
  // "  node :  0   Begin:  2026-05-04 13:07:09.042"
  ASSERT_EQ(lines[23].size(), 45u) << lines[23];
  EXPECT_EQ(lines[23].substr(0, 22), "  node :  0   Begin:  ");
  EXPECT_EQ(lines[23][26], '-');
  EXPECT_EQ(lines[23][41], '.');
  EXPECT_EQ(lines[24], std::string(136, '='));
  EXPECT_EQ(lines[25], "  Vibration parameters");
  EXPECT_FALSE(corvane_test::exists(dir, "log"));
  // No scratch copy of the input is left, or ever made, in the directory.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 3);
}

}  // namespace

// The Turbomole file routines of the dipole tools, each on a small file that
// shows its record rules, and getreduce on a real Turbomole output.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "rt/array.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"
#include "termination.hpp"
#include "tools/turbomole/dipole/turbomole_files.hpp"
#include "turbomole_fixtures.hpp"

namespace {

using test_support::ScratchDir;
using test_support::termination_status;
using turbomole_fixtures::aoforce_text;
using turbomole_fixtures::Atom;

// One unit number is shared by the file tests, which is why many of them check rt::is_open or call
// rt::close once a routine is done with it.
constexpr int unit = 1;

// What a routine printed on standard output before it ended the program, and
// the exit status it ended with.
template <class F>
std::pair<std::string, int> printed_and_status(F&& f) {
  // The capture has to start before f runs, and termination_status has to hand control back after
  // the routine ends, so that the text can still be collected here.
  testing::internal::CaptureStdout();
  const int status = termination_status(f);
  // Text that is still in the C stream's buffer must reach the captured output before it is read
  // on the next line.
  std::fflush(stdout);
  return {testing::internal::GetCapturedStdout(), status};
}

// getsymbol changes its argument in place as well as returning the number, so each case checks
// both. One-letter symbols carry a trailing blank to fill the two characters.
TEST(Getsymbol, FindsTheAtomicNumberAfterLowercasing) {
  struct Case {
    std::string symbol;
    int z;
    std::string left;  // the argument afterwards
  };
  const std::vector<Case> cases = {
      {"Cl", 17, "cl"}, {"C ", 6, "c "}, {"c ", 6, "c "}, {"H ", 1, "h "},
      {"LR", 103, "lr"}, {"Fe", 26, "fe"}, {"o ", 8, "o "},
  };
  for (const Case& c : cases) {
    // The lookup works on a copy, so that c.symbol still shows the original spelling in a failure
    // message.
    std::string s = c.symbol;
    EXPECT_EQ(turbomole::getsymbol(s), c.z) << c.symbol;
    EXPECT_EQ(s, c.left) << c.symbol;
  }
}

TEST(Getsymbol, StopsWithStatusOneOnSymbolsOutsideTheTable) {
  // A leading blank is not trimmed, and elements past lawrencium are not in
  // the table.
  for (const std::string symbol : {"Xx", " c", "Rf", "  "}) {
    std::string s = symbol;
    // The structured binding takes the text and the status of a single run; the lookup is given
    // the copy s because it takes a modifiable string.
    const auto [printed, status] = printed_and_status([&] { turbomole::getsymbol(s); });
    EXPECT_EQ(status, rt::exit_data_error) << symbol;
    EXPECT_EQ(printed, " atomic number assignment from element symbol failed\n") << symbol;
  }
  // printed_and_status gives only the output and the status, so the stop message is checked by
  // catching the termination directly.
  std::string s = "Xx";
  try {
    turbomole::getsymbol(s);
    // Reached only if getsymbol returns normally, which would mean that an unknown symbol had been
    // accepted.
    FAIL();
  } catch (const rt::Termination& t) {
    EXPECT_EQ(t.message(), "STOP turbomole symb lookup");
  }
}

TEST(Getcoordnatom, CountsTheRecordsBeforeTheNextDollarLine) {
  ScratchDir dir;
  struct Case {
    std::string text;
    int natom;
  };
  // The count covers the records between the first line and the next one with '$' in column one.
  // In the last case " $notamarker" starts with a blank, so it is counted along with the carbon
  // record, which gives 2.
  const std::vector<Case> cases = {
      {"$coord\n 0.0 0.0 0.0 c\n 1.0 0.0 0.0 o\n 2.0 0.0 0.0 h\n$end\n", 3},
      {"$coord\n$end\n", 0},
      // a blank record inside the block counts as an atom
      {"$coord\n 0.0 0.0 0.0 c\n\n 2.0 0.0 0.0 h\n$user-defined bonds\n$end\n", 3},
      // only the first character decides
      {"$coord\n 0.0 0.0 0.0 c\n $notamarker\n$end\n", 2},
  };
  for (const Case& c : cases) {
    const std::string f = dir.write("coord", c.text);
    // Starts at a value no case expects, so that the case with 0 atoms proves the routine stored
    // its result.
    int natom = -1;
    turbomole::getcoordnatom(unit, f, natom);
    EXPECT_EQ(natom, c.natom) << c.text;
    // The unit must be closed after each case, because the next one rewrites the same file and
    // opens it on the same unit.
    EXPECT_FALSE(rt::is_open(unit));
  }
}

TEST(TurbomoleReaders, MissingFileStopsWithStatusOneAndNamesIt) {
  ScratchDir dir;
  const std::string missing = dir.file("nothere");
  // The name stands in the message without trailing blanks, although the first reader below is
  // given the name with three of them.
  const std::string message = "\n Sorry, there is no file '" + missing + "'! Stop!\n\n";
  int natom = 0;
  rt::Array<double, 2> x("x", 3, 1);
  rt::Array<std::string, 1> symbol("symbol", 1);
  rt::Array<int, 1> nat("nat", 1);
  rt::Array<double, 3> disp("disp", 3, 3, 1);
  rt::Array<double, 1> v1("v1", 3), v2("v2", 3), v3("v3", 3);
  // Each reader gets arguments sized for one atom and three modes. The lambdas refer to the arrays
  // above, which therefore have to outlive the loop that runs them.
  const std::vector<std::function<void()>> readers = {
      [&] { turbomole::getcoordnatom(unit, missing + "   ", natom); },
      [&] { turbomole::getcoord(unit, missing, 1, x, symbol, nat); },
      [&] { turbomole::getmodes(unit, missing, 1, 3, disp); },
      [&] { turbomole::getreduce(unit, missing, 1, 3, v1, v2, v3); },
      [&] { turbomole::getredmas(unit, missing, 3, v1); },
  };
  for (const auto& read : readers) {
    const auto [printed, status] = printed_and_status(read);
    EXPECT_EQ(status, rt::exit_data_error);
    EXPECT_EQ(printed, message);
  }
  // A failed open for reading must not leave an empty file behind under the missing name.
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(Getcoord, ReadsNatomAtomRecordsAndLowercasesTheSymbols) {
  // Numbers may be separated by blanks or commas, and columns do not matter: the three atom
  // records below are all laid out differently.
  ScratchDir dir;
  // A fifth word (a flag) is ignored, and so is everything after the atoms.
  const std::string f = dir.write("coord",
                                  "$coord\n"
                                  "   -1.25000000000000      0.00000000000000      2.50000000000000      C\n"
                                  "    0.5  -0.75  1.0e-1   Cl   f\n"
                                  "  3.0,4.0,5.0 h\n"
                                  "$end\n");
  rt::Array<double, 2> x("x", 3, 3);
  rt::Array<std::string, 1> symbol("symbol", 3);
  rt::Array<int, 1> nat("nat", 3);
  turbomole::getcoord(unit, f, 3, x, symbol, nat);
  const double expected[3][3] = {{-1.25, 0.0, 2.5}, {0.5, -0.75, 0.1}, {3.0, 4.0, 5.0}};
  // x takes the coordinate first and the atom second, both counted from one, while expected is a
  // plain C++ array counted from zero with the atom first. Hence x(2, 3) is compared with
  // expected[2][1], which is 4.0.
  for (int a = 1; a <= 3; ++a)
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(x(c, a), expected[a - 1][c - 1]) << a << " " << c;
  // Symbols come back two characters wide, so one-letter elements end in a blank.
  EXPECT_EQ(symbol(1), "c ");
  EXPECT_EQ(symbol(2), "cl");
  EXPECT_EQ(symbol(3), "h ");
  EXPECT_EQ(nat(1), 6);
  EXPECT_EQ(nat(2), 17);
  EXPECT_EQ(nat(3), 1);
  EXPECT_FALSE(rt::is_open(unit));
}

// Counts the lookups at namespace scope, because exact_lookup is a plain function and can capture
// nothing. A test has to reset it before use.
int exact_lookup_calls = 0;
// Accepts only the capital "C " and leaves its argument as it is, unlike getsymbol, which
// lowercases. Any other symbol gives 0 instead of ending the program.
int exact_lookup(std::string& symbol) {
  ++exact_lookup_calls;
  return symbol == "C " ? 6 : 0;
}

// getsymbol would give 6 for both atoms and store "c " for each. With exact_lookup the second atom
// gets 0, and getcoord passes that on without stopping.
TEST(Getcoord, UsesTheCallersElementLookup) {
  ScratchDir dir;
  const std::string f = dir.write("coord", "$coord\n 0 0 0 C\n 0 0 1 c\n$end\n");
  rt::Array<double, 2> x("x", 3, 2);
  rt::Array<std::string, 1> symbol("symbol", 2);
  rt::Array<int, 1> nat("nat", 2);
  exact_lookup_calls = 0;
  turbomole::getcoord(unit, f, 2, x, symbol, nat, exact_lookup);
  EXPECT_EQ(exact_lookup_calls, 2);
  EXPECT_EQ(symbol(1), "C ");  // left as the lookup left it
  EXPECT_EQ(nat(1), 6);
  EXPECT_EQ(nat(2), 0);
}

// The normal-mode file of 4 atoms: 12 rows, each over three records of five,
// five and two values.
double mode_value(int row, int k) { return (row * 100 + k) / 10000.0 * (k % 2 == 0 ? -1 : 1); }

// mode_value gives every row and mode its own number, because k stays below 100: row 2, mode 2 is
// -0.0202 and row 1, mode 1 is 0.0101. A swapped index or a misplaced record therefore shows up.
TEST(Getmodes, ReadsEachRowFiveValuesToARecord) {
  ScratchDir dir;
  const int natom = 4, n3 = 12;
  const std::string text = turbomole_fixtures::modes_text(n3, mode_value);
  const std::string f = dir.write("modes", text);
  rt::Array<double, 3> disp("disp", n3, 3, natom);
  turbomole::getmodes(unit, f, natom, n3, disp);
  // A file row stands for one coordinate of one atom: atom 2, coordinate 3 is row 3 * (2 - 1) + 3
  // = 6. In disp the mode is the first index, then the coordinate, then the atom.
  for (int a = 1; a <= natom; ++a)
    for (int c = 1; c <= 3; ++c)
      for (int k = 1; k <= n3; ++k) EXPECT_EQ(disp(k, c, a), mode_value(3 * (a - 1) + c, k)) << a << c << k;
}

// The atom count of a normal-mode file, from its rows before "$end" or the
// end of the file: blank lines after the last row (an editor's or a copy's)
// are no rows, while a blank line among the rows is one, so that the count
// fits no molecule.
TEST(Getmodesnatom, CountsTheRowsWhateverBlankLinesFollowThem) {
  ScratchDir dir;
  const std::string rows = turbomole_fixtures::modes_text(12, mode_value);  // 4 atoms: 36 records
  // Everything from the last "$end" on is dropped, so the text ends with the line end of the last
  // row.
  const std::string without_end = rows.substr(0, rows.rfind("$end"));
  std::string inner = without_end;
  // Finds the third record of row 10 and puts an empty line right after its line end, between rows
  // 10 and 11. The count becomes 36 + 1 = 37 records, for which -1 is expected as the atom count.
  inner.insert(inner.find('\n', inner.find(" 10 3")) + 1, "\n");
  const struct {
    const char* what;
    std::string text;
    int natom, records;
  } cases[] = {
      {"rows and $end", rows, 4, 36},
      {"rows alone", without_end, 4, 36},
      {"a blank line after the rows", without_end + "\n", 4, 36},
      {"blank and blank-and-tab lines after the rows", without_end + "   \n\t\n\n", 4, 36},
      {"blank lines before $end", without_end + "\n\n$end\n", 4, 36},
      {"CRLF line ends and a blank line", without_end + "\r\n", 4, 36},
      {"a blank line among the rows", inner, -1, 37},
      {"a blank line among the rows and one after them", inner + "\n", -1, 37},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Preset to a value no case expects, so that a count the routine failed to store would be
    // noticed.
    int records = -1;
    EXPECT_EQ(turbomole::getmodesnatom(unit, dir.write("modes", c.text), records), c.natom);
    EXPECT_EQ(records, c.records);
  }
}

TEST(Getreduce, ReadsTwoFullBlocksAndStopsWithoutTheEndMarker) {
  ScratchDir dir;
  // 4 atoms: n3 = 12, two blocks of six; the file ends with the last
  // reduced masses.
  const std::vector<std::vector<double>> freq = {{0, 0, 0, 0.01, 0.02, 0.03},
                                                 {512.25, 1234.5, 1500.75, 1746.12, 2843.99, 2916.01}};
  const std::vector<std::vector<double>> redmas = {{1.0, 2.0, 3.0, 4.0, 5.0, 6.0},
                                                   {1.366, 1.116, 2.751, 8.212, 1.046, 1.101}};
  const std::string f = dir.write(
      "aoforce",
      aoforce_text(
          {{"c", 0, 0, 0, 12.01115}, {"o", 0, 0, 0, 15.99491}, {"h", 0, 0, 0, 1.00797}, {"h", 0, 0, 0, 1.00797}}, freq,
          redmas, false));
  // The order is masses, reduced masses, frequencies, the same as in the call below; all three
  // have the same type, so the compiler would not catch a swap.
  rt::Array<double, 1> mass("mass", 4), rm("redmas", 12), fr("freq", 12);
  turbomole::getreduce(unit, f, 4, 12, mass, rm, fr);
  EXPECT_EQ(mass(1), 12.01115);
  EXPECT_EQ(mass(2), 15.99491);
  EXPECT_EQ(mass(4), 1.00797);
  // Modes run on across the blocks of six: k = 9 is block (9 - 1) / 6 = 1, column (9 - 1) % 6 = 2,
  // thus 1500.75.
  for (int k = 1; k <= 12; ++k) {
    EXPECT_EQ(fr(k), freq[(k - 1) / 6][(k - 1) % 6]) << k;
    EXPECT_EQ(rm(k), redmas[(k - 1) / 6][(k - 1) % 6]) << k;
  }
  EXPECT_FALSE(rt::is_open(unit));
}

TEST(Getreduce, ReadsAFullAndAThreeModeBlockForThreeAtoms) {
  ScratchDir dir;
  // Three atoms have nine modes, which leaves a second block of only three columns after the full
  // one.
  const std::vector<std::vector<double>> freq = {{0, 0, 0, 0, 0, 0}, {1595.5, 3656.25, 3755.75}};
  const std::vector<std::vector<double>> redmas = {{9, 9, 9, 9, 9, 9}, {1.082, 1.045, 1.083}};
  const std::string f = dir.write(
      "aoforce",
      aoforce_text({{"o", 0, 0, 0, 15.99491}, {"h", 0, 0, 0, 1.00797}, {"h", 0, 0, 0, 1.00797}}, freq, redmas, true));
  rt::Array<double, 1> mass("mass", 3), rm("redmas", 9), fr("freq", 9);
  turbomole::getreduce(unit, f, 3, 9, mass, rm, fr);
  // Modes 7 to 9 come from the short block; rm(1) below shows that the first block was kept when
  // the second was read.
  EXPECT_EQ(fr(7), 1595.5);
  EXPECT_EQ(fr(8), 3656.25);
  EXPECT_EQ(fr(9), 3755.75);
  EXPECT_EQ(rm(7), 1.082);
  EXPECT_EQ(rm(9), 1.083);
  EXPECT_EQ(rm(1), 9.0);
}

TEST(Getreduce, ReadsTheRealTurbomoleOutput) {
  // divinylbenzene, 20 atoms: ten blocks of six modes; the values below are
  // those the file prints.
  const int natom = 20, n3 = 60;
  rt::Array<double, 1> mass("mass", natom), rm("redmas", n3), fr("freq", n3);
  // TURBOMOLE_REAL_DATA has to be a string literal, since it is joined with the file name by
  // literal concatenation.
  turbomole::getreduce(unit, TURBOMOLE_REAL_DATA "/aoforce.out", natom, n3, mass, rm, fr);
  EXPECT_EQ(mass(1), 12.01115);
  EXPECT_EQ(mass(6), 1.00797);
  EXPECT_EQ(mass(20), 1.00797);
  struct Mode {
    int k;
    double freq, redmas;
  };
  // Several of these modes sit at block edges: 1 opens the first block, 7 opens and 12 closes the
  // second, 31 opens the sixth, 48 closes the eighth and 60 closes the tenth. A slip by one column
  // or one block would change them.
  for (const Mode& m : {Mode{1, 0.0, 4.320}, Mode{7, 53.33, 3.315}, Mode{12, 289.44, 2.323}, Mode{31, 1067.83, 1.085},
                        Mode{48, 1688.67, 5.510}, Mode{60, 3474.67, 1.118}}) {
    EXPECT_DOUBLE_EQ(fr(m.k), m.freq) << m.k;
    EXPECT_DOUBLE_EQ(rm(m.k), m.redmas) << m.k;
  }
}

// The file exists but runs out before the weights are found. That ends with exit_runtime_error,
// whereas a missing file ends with exit_data_error.
TEST(Getreduce, AFileWithoutTheWeightsIsARunTimeError) {
  ScratchDir dir;
  const std::string f = dir.write("aoforce", "no weights here\n");
  rt::Array<double, 1> mass("mass", 1), rm("redmas", 3), fr("freq", 3);
  EXPECT_EQ(termination_status([&] { turbomole::getreduce(unit, f, 1, 3, mass, rm, fr); }), rt::exit_runtime_error);
}

TEST(Getredmas, SkipsRecordOneAndReadsFreeFormat) {
  ScratchDir dir;
  // The nine values are spread over records of three, one and five, so the read has to go on
  // across line ends until it has enough.
  const std::string f = dir.write("redmas", "$reduced masses\n 1.5 2.5, 3.5\n4.5\n 5.5 6.5 7.5 8.5 9.5\n");
  rt::Array<double, 1> redmas("redmas", 9);
  turbomole::getredmas(unit, f, 9, redmas);
  for (int k = 1; k <= 9; ++k) EXPECT_EQ(redmas(k), k + 0.5);
  // Too few values: a run-time end of file.
  const std::string short_file = dir.write("short", "$reduced masses\n 1.5 2.5\n");
  EXPECT_EQ(termination_status([&] { turbomole::getredmas(unit, short_file, 9, redmas); }), rt::exit_runtime_error);
}

// Each of these files may end with the line of its last numbers. Cut there
// right after a blank, the line shows nothing of the cut, and the fields or
// words it lost must not be read as zeros: a run-time error naming the file
// and the line.
TEST(TurbomoleReaders, ALastLineCutRightAfterABlankIsRefused) {
  ScratchDir dir;
  const int natom = 4, n3 = 12;
  rt::Array<double, 3> disp("disp", n3, 3, natom);
  rt::Array<double, 1> mass("mass", natom), rm("redmas", n3), fr("freq", n3);
  // The modes' last record " 12 3" holds values 11 and 12 in fields of 15:
  // kept up to the blanks before value 12.
  std::string modes = turbomole_fixtures::modes_text(n3, mode_value);
  // The last record is 5 characters of label and two fields of 15, 35 in all. Taking off 13 leaves
  // 22: the label, value 11 and two blanks of the field for value 12.
  modes.resize(modes.rfind("\n$end") - 13);
  // The last reduced-mass record: 20 characters of label, six fields of 9;
  // kept up to the blanks of the fourth field.
  std::string aoforce = aoforce_text(
      {{"c", 0, 0, 0, 12.01115}, {"o", 0, 0, 0, 15.99491}, {"h", 0, 0, 0, 1.00797}, {"h", 0, 0, 0, 1.00797}},
      {{0, 0, 0, 0.01, 0.02, 0.03}, {512.25, 1234.5, 1500.75, 1746.12, 2843.99, 2916.01}},
      {{1.0, 2.0, 3.0, 4.0, 5.0, 6.0}, {1.366, 1.116, 2.751, 8.212, 1.046, 1.101}}, false);
  // The match starts at the fourth field, after 20 + 3 * 9 = 47 characters. Keeping 4 more, all
  // blanks, leaves 51 of the 20 + 6 * 9 = 74 columns that are read.
  aoforce.resize(aoforce.rfind("    8.212") + 4);
  struct Case {
    std::string what;
    std::string name, text;
    std::function<void(const std::string&)> read;
    std::string printed;
  };
  const std::vector<Case> cases = {
      {"a normal-mode file", "modes", modes,
       [&](const std::string& f) { turbomole::getmodes(unit, f, natom, n3, disp); },
       "line 37: the file ends inside this line, without a line end, after 22 characters, and the fields read "
       "from it reach column 35"},
      {"a vibrational analysis that ends with its reduced masses", "aoforce", aoforce,
       [&](const std::string& f) { turbomole::getreduce(unit, f, natom, n3, mass, rm, fr); },
       "line 69: the file ends inside this line, without a line end, after 51 characters, and the fields read "
       "from it reach column 74"},
      {"a reduced-mass file", "redmas", "$reduced masses\n 1.5 2.5, 3.5\n4.5\n 5.5 6.5 7.5 ",
       [&](const std::string& f) { turbomole::getredmas(unit, f, 9, rm); },
       "line 4: the file ends inside this line, without a line end, after 13 characters, and the read needs more "
       "than it holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string f = dir.write(c.name, c.text);
    const std::string text = test_support::runtime_error_text([&] { c.read(f); });
    EXPECT_NE(text.find("'" + f + "', " + c.printed), std::string::npos) << text;
    // The read ended in an error, so the test closes the unit itself before the next case opens
    // it.
    rt::close(unit);
  }
}

TEST(Real2chr, WritesTenDecimalsWithoutTrailingZeros) {
  struct Case {
    double a;
    std::string text;
  };
  // Ten decimals hide binary noise, so 3 * 0.1 gives "0.3", and 4e-11 rounds to zero. The decimal
  // point stays even when no digit follows it. 1e9 would need 10 + 1 + 10 = 21 characters, one
  // more than the field has.
  const std::vector<Case> cases = {
      {0.05, "0.05"},       {3 * 0.1, "0.3"},     {0.05 * 3, "0.15"},        {0.1, "0.1"},
      {1.0, "1."},          {0.0, "0."},          {4e-11, "0."},             {-0.025, "-0.025"},
      {-0.05, "-0.05"},     {12.5, "12.5"},       {0.123456789012, "0.123456789"},
      {99999999.5, "99999999.5"},
      // too wide for f20.10: the field's asterisks
      {1e9, std::string(20, '*')},
  };
  for (const Case& c : cases) EXPECT_EQ(turbomole::real2chr(c.a), c.text) << c.a;
}

TEST(Getfile, PadsTheModeNumberToTheDigitsOfN) {
  struct Case {
    std::string pre, pos;
    int m, n;
    double delta;
    std::string name;
  };
  // The width of the number is the count of digits in n: 7 of 120 becomes 007. Mode -1 needs two
  // characters where n = 9 gives one, hence the asterisk. Prefix and suffix lose their outer
  // blanks, and delta is written as real2chr does, so 1.0 followed by ".coord" has two points.
  const std::vector<Case> cases = {
      {"p", "", 7, 9, 0.05, "p7_0.05"},
      {"p", "", 7, 120, 0.05, "p007_0.05"},
      {"m", "", 0, 36, 0.05, "m00_0.05"},
      {"p", ".coord", 1, 36, 0.05, "p01_0.05.coord"},
      {"p", "", 1, 12, 2 * 0.05, "p01_0.1"},
      {"p", "", 1, 12, 0.0, "p01_0."},
      {"p", "", 1, 12, -0.05, "p01_-0.05"},
      {"  p", "  .coord  ", 3, 9, 1.0, "p3_1..coord"},
      {"p", "", -1, 9, 0.05, "p*_0.05"},
  };
  for (const Case& c : cases) EXPECT_EQ(turbomole::getfile(c.pre, c.pos, c.m, c.n, c.delta), c.name) << c.name;
}

// Positions count from one, and -1 means not found. Trailing blanks of both arguments are ignored,
// so ".  " is looked for as a single point.
TEST(Strpos, FindsTheFirstPositionOfTheTrimmedText) {
  EXPECT_EQ(turbomole::strpos("abc.def", "."), 4);
  EXPECT_EQ(turbomole::strpos("abc", "."), -1);
  EXPECT_EQ(turbomole::strpos("a.b.c   ", ".  "), 2);
  EXPECT_EQ(turbomole::strpos("abcabc", "ca"), 3);
  EXPECT_EQ(turbomole::strpos("abc", "abc"), 1);
  // The text to find runs past the end of the string.
  EXPECT_EQ(turbomole::strpos("abcd", "cde"), -1);
}

TEST(Strpos, AStringShorterThanTheTextStopsWithStatusOne) {
  // Without its trailing blanks the string has two characters against three, which ends the
  // program instead of returning -1.
  const auto [printed, status] = printed_and_status([] { turbomole::strpos("ab  ", "abc"); });
  EXPECT_EQ(status, rt::exit_data_error);
  EXPECT_EQ(printed, " The length of string ab is short than abc . Error!\n STOP!\n");
}

TEST(Searchline, StopsAtTheFirstExactMatchOfTheColumns) {
  ScratchDir dir;
  // "Dushin Matrix S" fills columns 1 to 15 exactly. The second record has it one column too far
  // right and the third differs in case, so the fourth is the first match.
  const std::string f = dir.write("dushin",
                                  "Some heading\n"
                                  " Dushin Matrix S shifted by one column\n"
                                  "dushin matrix s in small letters\n"
                                  "Dushin Matrix S (vibrational block)\n"
                                  "the line after\n"
                                  "Dushin Matrix S\n");
  rt::open_read(unit, f);
  std::string line(80, ' ');
  ASSERT_TRUE(turbomole::searchline(unit, f, 1, 15, "Dushin Matrix S", line));
  // The whole record is returned, not just the compared columns, padded with blanks to the 80
  // characters that line had.
  EXPECT_EQ(line, rt::fit("Dushin Matrix S (vibrational block)", 80));
  // After a match the unit stands right behind the matching record, so that a caller can read on
  // from there.
  std::string next;
  ASSERT_TRUE(rt::read_record(unit, next));
  EXPECT_EQ(next, "the line after");
  // The search starts at the current position; the record read first is
  // tested too.
  EXPECT_TRUE(turbomole::searchline(unit, f, 1, 15, "Dushin Matrix S", line));
  EXPECT_EQ(line, rt::fit("Dushin Matrix S", 80));
  rt::close(unit);
}

TEST(Searchline, ReportsAFailedSearchAndStopsWhenTheFileIsAtItsEnd) {
  ScratchDir dir;
  const std::string f = dir.write("out", "one\ntwo\n");
  rt::open_read(unit, f);
  std::string line(100, ' ');
  // Both records are read and neither matches, which is reported as false. The text sought has 47
  // characters, hence columns 2 to 48.
  EXPECT_FALSE(turbomole::searchline(unit, f, 2, 48, "Electric transition dipole moment (length rep.)", line));
  // Nothing is left to read: the first read itself fails.
  const std::string text = test_support::runtime_error_text(
      [&] { turbomole::searchline(unit, f, 2, 48, "Electric transition dipole moment (length rep.)", line); });
  EXPECT_NE(text.find(f), std::string::npos) << text;
  rt::close(unit);
}

TEST(Writecoord, WritesSeventyTwoColumnRowsWithAsterisksOnOverflow) {
  ScratchDir dir;
  rt::Array<double, 2> x("x", 3, 2);
  const double values[6] = {1.5, -0.25, 0.0, -1234.5, 12345.5, -12345.5};
  // Fills the coordinates of atom 1, then those of atom 2: i = 4 goes to x(2, 2), which gets
  // 12345.5.
  for (int i = 0; i < 6; ++i) x(i % 3 + 1, i / 3 + 1) = values[i];
  rt::Array<std::string, 1> symbol("symbol", 2);
  symbol(1) = "c ";
  symbol(2) = "cl";
  const std::string f = dir.file("out.coord");
  // The trailing blanks must not become part of the file name, as the file is read back below
  // without them.
  turbomole::writecoord(unit, f + "  ", 2, x, symbol);
  // A field has 20 characters with 14 decimals. 12345.5 just fills it, with 5 + 1 + 14 characters;
  // -12345.5 needs one more for the sign and is written as asterisks.
  EXPECT_EQ(dir.read("out.coord"),
            "$coord\n"
            "    1.50000000000000     -0.25000000000000      0.00000000000000      c \n"
            "-1234.50000000000000  12345.50000000000000  ********************      cl\n"
            "$user-defined bonds\n"
            "$end\n");
}

TEST(Writecoord, AnUncreatableNameIsARunTimeError) {
  ScratchDir dir;
  rt::Array<double, 2> x("x", 3, 1);
  rt::Array<std::string, 1> symbol("symbol", 1);
  symbol(1) = "h ";
  EXPECT_EQ(termination_status([&] { turbomole::writecoord(unit, dir.file("no/such/dir/a.coord"), 1, x, symbol); }),
            rt::exit_runtime_error);
  // The routine must not create the missing directories on its way to the error.
  EXPECT_FALSE(std::filesystem::exists(dir.file("no")));
}

}  // namespace

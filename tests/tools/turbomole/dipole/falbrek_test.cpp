// falbrek run as a user runs it, each run in a directory of its own, on a
// hand-written Duschinsky output and dipole-derivative file.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "damaged_rows.hpp"
#include "dipole_fixtures.hpp"
#include "long_paths.hpp"
#include "process.hpp"
#include "scratch_dir.hpp"
#include "text_files.hpp"

namespace {

namespace fs = std::filesystem;
using dipole_fixtures::duschinsky_text;
using test_support::run_process;
using test_support::ScratchDir;

// cm-1 to the angular frequency in atomic units: the speed of light in cm/s,
// the atomic unit of time in s and 2 pi, multiplied in this order.
double angular(double wavenumber) { return ((wavenumber * 29979245800.0) * 2.4188843265e-17) * 6.283185307179586; }

// The 3N x 3N matrix as the Duschinsky program prints it: the first six rows
// and columns (translations and rotations) hold values falbrek passes over,
// the vibrational block is s(i, j) = 1 where j = perm[i].
std::vector<std::vector<double>> printed_matrix(const std::vector<int>& perm) {
  const std::size_t nmode = perm.size(), n3 = nmode + 6;
  std::vector<std::vector<double>> s(n3, std::vector<double>(n3, 9.8765));
  for (std::size_t i = 0; i < nmode; ++i)
    for (std::size_t j = 0; j < nmode; ++j) s[6 + i][6 + j] = perm[i] == static_cast<int>(j) ? 1.0 : 0.0;
  return s;
}

// Six vibrations of a four-atom molecule. The second frequency is written
// without a decimal point and reads 123.4.
const std::vector<std::string> freq_fields = {"  500.0", "   1234", " 1000.0", " 1500.0", " 2000.0", " 3000.0"};
const std::vector<double> freq_read = {500.0, 123.4, 1000.0, 1500.0, 2000.0, 3000.0};
const std::vector<double> displacement = {0.5, -1.0, 2.0, 0.25, -0.75, 1.5};
const std::array<double, 3> mug0 = {0.1, 0.2, 0.3};
const std::vector<std::array<double, 3>> mug = {{1.0, 0.0, -0.5}, {0.25, 0.5, 0.0}, {0.0, -2.0, 1.0},
                                                {0.125, 0.0, 0.0}, {-1.5, 0.75, 0.5}, {0.0, 0.0, 3.0}};

// falquinr.dat: the reference row, then one row per vibration, numbered
// from any first mode on.
std::string dipole_file() {
  std::string t;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%6d%15.6f%15.6f%15.6f\n", 0, mug0[0], mug0[1], mug0[2]);
  t += buf;
  for (std::size_t i = 0; i < mug.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%6zu%15.6f%15.6f%15.6f\n", 40 + i, mug[i][0], mug[i][1], mug[i][2]);
    t += buf;
  }
  return t;
}

std::string f15(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%15.6f", v);
  return buf;
}

const std::string mu_header = "    #n" + std::string(42, ' ') + "mug" + std::string(42, ' ') + "mue" +
                              std::string(39, ' ') + "mug*dg" + std::string(39, ' ') + "mue*de\n";
const std::string abs_header = "    #n       ABS(mug)       ABS(mue)      ABS(mudg)      ABS(mude)\n";

// mu.out and muabs.out for the permutation: mue(:, j) = mug(:, perm[j]),
// dg(i) = de(j) with perm[j] = i, de = D / sqrt(w).
std::pair<std::string, std::string> expected_files(const std::vector<int>& perm) {
  const std::size_t n = perm.size();
  std::vector<double> de(n), dg(n);
  for (std::size_t i = 0; i < n; ++i) de[i] = displacement[i] / std::sqrt(angular(freq_read[i]));
  for (std::size_t j = 0; j < n; ++j) dg[static_cast<std::size_t>(perm[j])] = de[j];
  std::string mu, muabs = abs_header;
  std::array<double, 3> mue0 = mug0;
  for (std::size_t c = 0; c < 3; ++c) {
    double sum = 0;
    for (std::size_t j = 0; j < n; ++j) sum += mug[j][c] * dg[j];
    mue0[c] -= sum;
  }
  mu = "     0" + f15(mue0[0]) + f15(mue0[1]) + f15(mue0[2]) + "\n" + mu_header;
  const auto len = [](double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); };
  for (std::size_t i = 0; i < n; ++i) {
    const std::array<double, 3>& g = mug[i];
    const std::array<double, 3>& e = mug[static_cast<std::size_t>(perm[i])];
    char index[24];
    std::snprintf(index, sizeof index, "%6zu", i + 1);
    mu += index;
    for (double v : g) mu += f15(v);
    for (double v : e) mu += f15(v);
    for (double v : g) mu += f15(v * dg[i]);
    for (double v : e) mu += f15(v * de[i]);
    mu += "\n";
    muabs += index + f15(len(g[0], g[1], g[2])) + f15(len(e[0], e[1], e[2])) +
             f15(len(g[0] * dg[i], g[1] * dg[i], g[2] * dg[i])) + f15(len(e[0] * de[i], e[1] * de[i], e[2] * de[i])) +
             "\n";
  }
  return {mu, muabs};
}

TEST(Falbrek, CarriesTheDerivativesThroughTheDuschinskyMatrix) {
  struct Case {
    std::string what;
    std::vector<int> perm;
  };
  for (const Case& c : {Case{"the identity", {0, 1, 2, 3, 4, 5}}, Case{"a permutation", {1, 2, 0, 4, 5, 3}}}) {
    ScratchDir dir;
    // Record 4 holds any integer; headings that are not exactly "Dushin
    // Matrix S" from column 1 on do not count.
    dir.write("dushin.out", duschinsky_text(4, 77, freq_fields, displacement, printed_matrix(c.perm),
                                            " Dushin Matrix S\ndushin matrix s\n"));
    dir.write("falquinr.dat", dipole_file());
    const auto r = run_process(FALBREK_PROGRAM, {"dushin.out", "falquinr.dat"}, dir.path());
    ASSERT_EQ(r.status, 0) << c.what << "\n" << r.out << r.err;
    EXPECT_EQ(r.out, "") << c.what;
    const auto [mu, muabs] = expected_files(c.perm);
    EXPECT_EQ(dir.read("mu.out"), mu) << c.what;
    EXPECT_EQ(dir.read("muabs.out"), muabs) << c.what;
  }
}

// Both files in project folders whose relative paths run to more than 200
// characters are read by their whole names.
TEST(Falbrek, FilesNamedByLongPathsAreReadByTheirWholeNames) {
  ScratchDir dir;
  const std::string folder = test_support::long_folder(5);
  fs::create_directories(dir.file(folder));
  const std::string dushin = folder + "dushin.out", dipoles = folder + "falquinr.dat";
  ASSERT_GT(dushin.size(), 200u);
  const std::vector<int> perm = {1, 2, 0, 4, 5, 3};
  dir.write(dushin, duschinsky_text(4, 77, freq_fields, displacement, printed_matrix(perm)));
  dir.write(dipoles, dipole_file());
  const auto r = run_process(FALBREK_PROGRAM, {dushin, dipoles}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto [mu, muabs] = expected_files(perm);
  EXPECT_EQ(dir.read("mu.out"), mu);
  EXPECT_EQ(dir.read("muabs.out"), muabs);
}

TEST(Falbrek, TwoAtomsHaveNoModes) {
  ScratchDir dir;
  dir.write("dushin.out", duschinsky_text(2, 0, {}, {}, printed_matrix({})));
  dir.write("falquinr.dat", "     0       0.500000      -0.250000       1.000000\n");
  const auto r = run_process(FALBREK_PROGRAM, {"dushin.out", "falquinr.dat"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(dir.read("mu.out"), "     0       0.500000      -0.250000       1.000000\n" + mu_header);
  EXPECT_EQ(dir.read("muabs.out"), abs_header);
}

// No output file is written, and earlier ones stay as they were.
TEST(Falbrek, RefusesUnusableInputAndWritesNothing) {
  struct Case {
    std::string what;
    std::vector<std::string> args;
    std::vector<std::string> freq;
    std::string heading_line;
    int status;
    std::string printed;  // standard output for status 1, part of standard error for 2
    std::string unreadable = "";  // a file the run may not read
  };
  std::vector<std::string> zero = freq_fields, negative = freq_fields;
  zero[2] = "    0.0";
  negative[4] = " -100.0";
  const std::vector<std::string> files = {"dushin.out", "falquinr.dat"};
  const std::vector<Case> cases = {
      {"a zero frequency", files, zero, "Dushin Matrix S", 1,
       " Error! Mode 3 in dushin.out (line 16) has the frequency 0.0 cm-1; only positive frequencies can scale its "
       "displacement. Stop!\n"},
      {"a negative frequency", files, negative, "Dushin Matrix S", 1,
       " Error! Mode 5 in dushin.out (line 18) has the frequency -100.0 cm-1; only positive frequencies can scale its "
       "displacement. Stop!\n"},
      {"a missing Duschinsky output", {"nothere.out", "falquinr.dat"}, freq_fields, "Dushin Matrix S", 1,
       " Can not open file nothere.out! Stop!\n"},
      {"a missing dipole file", {"dushin.out", "nothere.dat"}, freq_fields, "Dushin Matrix S", 1,
       " Can not open file nothere.dat! Stop!\n"},
      {"no argument", {}, freq_fields, "Dushin Matrix S", 1,
       " Usage: falbrek <Duschinsky output> <dipole-derivative file>\n"},
      {"no heading after the mode lines", files, freq_fields, "Dushin matrix S", 2, "Dushin Matrix S"},
      {"a directory as the Duschinsky output", {"sub", "falquinr.dat"}, freq_fields, "Dushin Matrix S", 2,
       "The Duschinsky output (first argument) names 'sub', which cannot be opened for reading: it is a directory"},
      {"a dipole file the user may not read", files, freq_fields, "Dushin Matrix S", 2,
       "The dipole-derivative file (second argument) names 'falquinr.dat', which cannot be opened for reading: "
       "Permission denied",
       "falquinr.dat"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.file("sub"));
    std::string text = duschinsky_text(4, 6, c.freq, displacement, printed_matrix({0, 1, 2, 3, 4, 5}));
    text.replace(text.find("Dushin Matrix S"), 15, c.heading_line);
    dir.write("dushin.out", text);
    dir.write("falquinr.dat", dipole_file());
    dir.write("mu.out", "earlier\n");
    dir.write("muabs.out", "earlier\n");
    const auto r = c.unreadable.empty() ? run_process(FALBREK_PROGRAM, c.args, dir.path())
                                        : test_support::run_process_unable_to_read(dir.file(c.unreadable),
                                                                                   FALBREK_PROGRAM, c.args, dir.path());
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out << r.err;
    if (c.status == 1)
      EXPECT_EQ(r.out, c.printed) << c.what;
    else
      EXPECT_NE(r.err.find(c.printed), std::string::npos) << c.what << "\n" << r.err;
    EXPECT_EQ(dir.read("mu.out"), "earlier\n") << c.what;
    EXPECT_EQ(dir.read("muabs.out"), "earlier\n") << c.what;
  }
}

// Neither input may be one of the results: the run stops with status 1
// before it writes anything, naming the argument and both files.
TEST(Falbrek, AnInputThatIsAlsoAnOutputStopsTheRunBeforeAnythingIsWritten) {
  struct Row {
    const char* sentence;
    const char* duschinsky_name;
    const char* dipole_name;
    std::vector<std::string> args;
    const char* message;
  };
  const std::vector<Row> rows = {
      {"the Duschinsky output named mu.out", "mu.out", "falquinr.dat", {"mu.out", "falquinr.dat"},
       "The Duschinsky output (first argument) 'mu.out' is the file mu.out that"},
      {"the dipole file named muabs.out", "dushin.out", "muabs.out", {"dushin.out", "muabs.out"},
       "The dipole-derivative file (second argument) 'muabs.out' is the file muabs.out that"},
      {"the dipole file a link to mu.out", "dushin.out", "mu.out", {"dushin.out", "link.dat"},
       "The dipole-derivative file (second argument) 'link.dat' is the file mu.out that"},
  };
  for (const Row& row : rows) {
    ScratchDir dir;
    dir.write(row.duschinsky_name,
              duschinsky_text(4, 6, freq_fields, displacement, printed_matrix({0, 1, 2, 3, 4, 5})));
    dir.write(row.dipole_name, dipole_file());
    if (row.args[1] == "link.dat") std::filesystem::create_symlink(row.dipole_name, dir.file("link.dat"));
    const auto before = test_support::directory_snapshot(dir.path());
    const auto r = run_process(FALBREK_PROGRAM, row.args, dir.path());
    EXPECT_EQ(r.status, 1) << row.sentence << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find(std::string("Error! ") + row.message + " this run writes"), std::string::npos)
        << row.sentence << "\n" << r.out;
    EXPECT_EQ(test_support::directory_snapshot(dir.path()), before) << row.sentence;
  }
}

// The Duschinsky output of the six vibrations with the unit matrix, and the
// dipole-derivative file.
void write_inputs(ScratchDir& dir) {
  dir.write("dushin.out", duschinsky_text(4, 6, freq_fields, displacement, printed_matrix({0, 1, 2, 3, 4, 5})));
  dir.write("falquinr.dat", dipole_file());
}

// Absurd numbers in the dipole-derivative file or the Duschinsky output: the
// run stops before mu.out or muabs.out is opened, naming the mode, the
// column and the mode's input lines, and earlier results stay.
TEST(Falbrek, RefusesResultsThatAreNoNumbersAndKeepsEarlierResults) {
  struct Case {
    std::string what;
    std::string file, from, to;
    std::string printed;
  };
  const std::vector<Case> cases = {
      {"1e308 in the derivative of mode 2", "falquinr.dat", "       0.250000", " 1e308",
       "Error! mu.out: the x component of mug of mode 2 is 1.00000000E+308"},
      {"2^63 in the reference dipole", "falquinr.dat", "       0.100000", " 9223372036854775808.",
       "Error! mu.out: the x component of the corrected reference dipole is 9.22337204E+18"},
      {"a displacement of 1e9", "dushin.out", "         2.000000", "1000000000.000000",
       "Error! mu.out: the y component of mug*dg of mode 3 is -2.96293524E+10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_inputs(dir);
    dir.write(c.file, test_support::replaced(dir.read(c.file), c.from, c.to));
    dir.write("mu.out", "earlier\n");
    dir.write("muabs.out", "earlier\n");
    const auto r = run_process(FALBREK_PROGRAM, {"dushin.out", "falquinr.dat"}, dir.path());
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.out.find(c.printed), 0u) << r.out;
    EXPECT_EQ(dir.read("mu.out"), "earlier\n");
    EXPECT_EQ(dir.read("muabs.out"), "earlier\n");
  }
}

// Replaces the characters from column first (1-based) of line number line
// of text with field.
std::string with_field(std::string text, int line, std::size_t first, const std::string& field) {
  std::size_t at = 0;
  for (int l = 1; l < line; ++l) at = text.find('\n', at) + 1;
  text.replace(at + first - 1, field.size(), field);
  return text;
}

// Numbers of either input that read as NaN or Infinity: the run stops
// (exit 1) before it writes anything, naming the file, the line and the
// quantity. Lines of dushin.out: mode i at 13 + i; the matrix row of
// vibration i at 34 + 2i (after the heading on line 21, the line below it
// and six pairs of the non-vibrational rows), its value j + 6 in columns
// 10(j + 6) - 9 to 10(j + 6) - 2. Lines of falquinr.dat: the reference on 1,
// mode i on i + 1, the components in columns 7-21, 22-36 and 37-51.
TEST(Falbrek, RefusesInputNumbersThatAreNaNOrInfinityNamingTheFileTheLineAndTheQuantity) {
  struct Case {
    std::string what;
    std::string file;
    int line;
    std::size_t column;
    std::string field;
    std::string printed;
  };
  const std::vector<Case> cases = {
      {"+Inf as the frequency of mode 2", "dushin.out", 15, 28, "   +Inf",
       " Error! dushin.out, line 15: the frequency of mode 2 reads Infinity, not a number. Stop!\n"},
      {"-Infinity as the displacement of mode 4", "dushin.out", 17, 50, "        -Infinity",
       " Error! dushin.out, line 17: the displacement of mode 4 reads -Infinity, not a number. Stop!\n"},
      {"NaN in the Duschinsky matrix, row 3, column 1", "dushin.out", 40, 61, "     NaN",
       " Error! dushin.out, line 40: the Duschinsky matrix element S(3,1) reads NaN, not a number. Stop!\n"},
      {"NaN in the derivative of mode 3", "falquinr.dat", 4, 22, "            NaN",
       " Error! falquinr.dat, line 4: the y component of the derivative of mode 3 reads NaN, not a number. "
       "Stop!\n"},
      {"-Infinity in the reference dipole", "falquinr.dat", 1, 37, "      -Infinity",
       " Error! falquinr.dat, line 1: the z component of the reference dipole reads -Infinity, not a number. "
       "Stop!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_inputs(dir);
    dir.write(c.file, with_field(dir.read(c.file), c.line, c.column, c.field));
    dir.write("mu.out", "earlier\n");
    const auto r = run_process(FALBREK_PROGRAM, {"dushin.out", "falquinr.dat"}, dir.path());
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.out, c.printed);
    EXPECT_EQ(dir.read("mu.out"), "earlier\n");
    EXPECT_FALSE(fs::exists(dir.file("muabs.out")));
  }
}

// A file cut inside its last row (no line end after it) is not read on: the
// last matrix row cut after "  1" of its "  1.0000" would read 0.0001 in
// its F8.4 field, the last derivative cut after "3" would read 3 with its
// decimals lost; cut right after a blank, the row would lose its last fields
// (read as zeros) and the derivative row its last number. The run ends with
// a run-time error naming the file and the line, and writes nothing. The
// whole Duschinsky output without its final line end is read.
TEST(Falbrek, AFileCutInsideItsLastRowIsRefused) {
  struct Case {
    std::string what;
    std::string file;
    std::string last;  // the text the file ends in ...
    std::size_t kept;  // ... of which the cut keeps this many characters
    std::string printed;
  };
  // The last matrix row ends "  0.0000    1.0000  "; the row of mode 6
  // "       0.000000       3.000000".
  const std::vector<Case> cases = {
      {"the Duschinsky matrix cut in its last row", "dushin.out", "  0.0000    1.0000  ", 13,
       "'dushin.out', line 46: the file ends inside this line"},
      {"the Duschinsky matrix cut after a blank of its last row", "dushin.out", "  0.0000    1.0000  ", 10,
       "'dushin.out', line 46: the file ends inside this line, without a line end, after 110 characters, and the "
       "fields read from it reach column 118"},
      {"the derivative file cut in the row of mode 6", "falquinr.dat", "       0.000000       3.000000", 23,
       "'falquinr.dat', line 7: the file ends inside this line"},
      {"the derivative file cut after a blank of the row of mode 6", "falquinr.dat",
       "       0.000000       3.000000", 17,
       "'falquinr.dat', line 7: the file ends inside this line, without a line end, after 38 characters, and the "
       "read needs more than it holds"},
  };
  const auto set_up = [](ScratchDir& dir) {
    write_inputs(dir);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    set_up(dir);
    const std::string text = dir.read(c.file);
    const std::size_t at = text.rfind(c.last);
    ASSERT_NE(at, std::string::npos);
    dir.write(c.file, text.substr(0, at + c.kept));
    const auto r = run_process(FALBREK_PROGRAM, {"dushin.out", "falquinr.dat"}, dir.path());
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find(c.printed), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.file("mu.out")));
    EXPECT_FALSE(fs::exists(dir.file("muabs.out")));
  }

  // Its rows end in blanks, so the whole output shows no cut.
  ScratchDir dir;
  set_up(dir);
  const std::string whole = dir.read("dushin.out");
  dir.write("dushin.out", whole.substr(0, whole.size() - 1));
  const auto r = run_process(FALBREK_PROGRAM, {"dushin.out", "falquinr.dat"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto [mu, muabs] = expected_files({0, 1, 2, 3, 4, 5});
  EXPECT_EQ(dir.read("mu.out"), mu);
  EXPECT_EQ(dir.read("muabs.out"), muabs);
}

// A dipole-derivative file must hold one row for each vibration of the
// Duschinsky output (six for its four atoms): more rows (a file of a larger
// molecule, 30 rows) or fewer (part of the modes) are refused at the line
// where the first row too many stands or the missing row belongs, before any
// result is written. Blank lines after the last row are no rows.
TEST(Falbrek, ADipoleFileOfAnotherModeCountIsRefusedNamingBothCounts) {
  const std::string whole = dipole_file();
  const auto first_lines = [&](int n) {
    std::size_t at = 0;
    for (int i = 0; i < n; ++i) at = whole.find('\n', at) + 1;
    return whole.substr(0, at);
  };
  std::string thirty = whole;
  for (int i = 7; i <= 30; ++i) thirty += "    " + std::to_string(39 + i) + "       0.100000       0.200000       0.300000\n";
  const auto said = [](int rows, int line) {
    return " Error! 'falquinr.dat', line " + std::to_string(line) + ": the file holds " + std::to_string(rows) +
           " mode row" + (rows == 1 ? "" : "s") +
           " after its reference row, but the Duschinsky output 'dushin.out' has 6 vibrations (3 x its atom count - "
           "6): the derivatives must be those of its modes, one row each, as falquin writes them for all the "
           "molecule's modes. Stop!\n";
  };
  struct Case {
    std::string what, dipoles, printed;
  };
  const std::vector<Case> cases = {
      {"one row beyond the modes", whole + "    99   7.0 7.0 7.0\n", said(7, 8)},
      {"thirty rows", thirty, said(30, 8)},
      {"a row beyond the modes after blank lines", whole + "\n\n    99   7.0 7.0 7.0\n", said(7, 10)},
      {"five rows", first_lines(6), said(5, 7)},
      {"one row", first_lines(2), said(1, 3)},
      {"the reference alone", first_lines(1), said(0, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("dushin.out", duschinsky_text(4, 6, freq_fields, displacement, printed_matrix({0, 1, 2, 3, 4, 5})));
    dir.write("falquinr.dat", c.dipoles);
    const auto r = run_process(FALBREK_PROGRAM, {"dushin.out", "falquinr.dat"}, dir.path());
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.out, c.printed);
    EXPECT_FALSE(fs::exists(dir.file("mu.out")));
    EXPECT_FALSE(fs::exists(dir.file("muabs.out")));
  }
  // Blank lines after the last row: the whole file's results.
  ScratchDir dir;
  dir.write("dushin.out", duschinsky_text(4, 6, freq_fields, displacement, printed_matrix({0, 1, 2, 3, 4, 5})));
  dir.write("falquinr.dat", whole + "\n  \n");
  const auto r = run_process(FALBREK_PROGRAM, {"dushin.out", "falquinr.dat"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(dir.read("mu.out"), expected_files({0, 1, 2, 3, 4, 5}).first);
}

// A Duschinsky output of the damaged-input collection, cut right after a
// blank inside its last matrix row (after 6 of 12 fields): it used to give
// mode 6 a row of zeros in mu.out and exit 0.
TEST(Falbrek, ADuschinskyOutputCutAfterABlankOfItsLastRowIsRefused) {
  ScratchDir dir;
  for (const std::string name : {"dushin.out", "falquinr.dat"})
    dir.write(name, test_support::read_file(std::string(CUT_DATA) + "/falbrek/" + name));
  const auto r = run_process(FALBREK_PROGRAM, {"dushin.out", "falquinr.dat"}, dir.path());
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("'dushin.out', line 46: the file ends inside this line, without a line end, after 61 "
                       "characters, and the fields read from it reach column 118"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(dir.file("mu.out")));
  EXPECT_FALSE(fs::exists(dir.file("muabs.out")));
}

// The Duschinsky output damaged in its two tables read by fixed columns (the
// mode lines and the rows of the matrix) as hand edits, copies and
// transfers damage files, at the first, an inner and the last row, and with
// CRLF line ends: each copy gives the results of the whole file, or is
// refused naming the file and the damaged line, writing nothing.
TEST(Falbrek, ADamagedRowIsReadAsTheWholeFileOrRefusedNamingItsLine) {
  const std::string text = duschinsky_text(4, 6, freq_fields, displacement, printed_matrix({1, 2, 0, 4, 5, 3}));
  const int heading = test_support::line_holding(text, "Dushin Matrix S");
  // The mode lines stand from record 14 on; each vibrational row of the
  // matrix follows a passed record, 13 records after the heading.
  std::vector<int> places = test_support::table_places(14, 19);
  for (const int row : test_support::table_places(heading + 15, heading + 25)) places.push_back(row);
  const auto run = [&](const std::string& dushin) {
    ScratchDir dir;
    dir.write("dushin.out", dushin);
    dir.write("falquinr.dat", dipole_file());
    const auto r = run_process(FALBREK_PROGRAM, {"dushin.out", "falquinr.dat"}, dir.path());
    return test_support::Outcome{
        r.status, r.out + r.err, fs::exists(dir.file("mu.out")) ? dir.read("mu.out") + dir.read("muabs.out") : ""};
  };
  const test_support::Outcome whole = run(text);
  ASSERT_EQ(whole.status, 0) << whole.said;
  EXPECT_GE(test_support::expect_read_whole_or_refused(text, "dushin.out", places, whole, run), 12);
  // Rows doubled, dropped and swapped, numbers split, values blanked and
  // decimal commas: in the mode lines (no labels falbrek reads), the
  // vibrational rows of the matrix (each under its label line) and the
  // rows of the dipole file (by their index).
  int refused = test_support::expect_words_read_whole_or_refused(text, "dushin.out", 14, 19, false, whole, run);
  refused += test_support::expect_words_read_whole_or_refused(text, "dushin.out", heading + 15, heading + 25, true,
                                                              whole, run);
  const std::string dipoles = dipole_file();
  refused += test_support::expect_words_read_whole_or_refused(
      dipoles, "falquinr.dat", 1, 7, true, whole, [&](const std::string& copy) {
        ScratchDir dir;
        dir.write("dushin.out", text);
        dir.write("falquinr.dat", copy);
        const auto r = run_process(FALBREK_PROGRAM, {"dushin.out", "falquinr.dat"}, dir.path());
        return test_support::Outcome{r.status, r.out + r.err,
                                     fs::exists(dir.file("mu.out")) ? dir.read("mu.out") + dir.read("muabs.out") : ""};
      });
  EXPECT_GE(refused, 30);
  for (const test_support::Damage d : {test_support::Damage::crlf, test_support::Damage::cr_cr_lf}) {
    SCOPED_TRACE(test_support::damage_name(d));
    const test_support::Outcome o = run(test_support::damaged(text, 1, d).text);
    EXPECT_EQ(o.status, 0) << o.said;
    EXPECT_EQ(o.results, whole.results);
  }
}

}  // namespace

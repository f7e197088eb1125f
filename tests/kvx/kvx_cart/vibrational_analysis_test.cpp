// The Cartesian program's reader of a printed vibrational analysis, its
// marker search and its exact element lookup: small outputs built to the
// reader's record layout, and a real Turbomole 5.9 output (divinylbenzene)
// whose printed numbers are the expected values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvx/kvx_cart/vibrational_analysis.hpp"
#include "rt/array.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"
#include "termination.hpp"

namespace {

using test_support::printed_and_status;
using test_support::ScratchDir;

// One printed block covers up to six modes. Where fewer remain, freq and redmas are filled up with
// empty strings, so that the later columns stay in place as blanks, as in the three-mode block of
// the three-atom test.
struct Block {
  std::vector<std::string> freq;    // as printed, 9 columns each
  std::string labels;               // the labels record after its first word
  std::vector<std::string> redmas;  // as printed, 9 columns each
};

// The head is padded or cut to 20 columns, so field k starts at column 21 + 9 (k - 1). Fitting to
// 9 columns leaves the blanks on the right and adjustr moves them to the left: "2143.21" becomes
// two blanks and the number, and an empty string gives nine blanks.
std::string columns(const std::string& head, const std::vector<std::string>& fields) {
  std::string line = rt::fit(head, 20);
  for (const std::string& f : fields) line += rt::adjustr(rt::fit(f, 9));
  return line;
}

// A vibrational-analysis output in the layout the reader follows: the
// symmetry records, the mass table, then each block with its frequency
// record, one record, the labels record, n3 + 10 records of which the last
// holds the reduced masses.
std::string output(int natom, const std::string& symmetry_record, const std::string& representations_record,
                   const std::vector<std::string>& masses, const std::vector<Block>& blocks, bool all_done) {
  // Three modes per atom. The blocks passed in have to cover these n3 modes at six to a block: 6
  // modes need one block, 9 and 12 need two. Nothing here checks that.
  const int n3 = 3 * natom;
  std::string t = " symmetry group of the molecule :   c2v\n\n";
  t += symmetry_record + "\n\n" + representations_record + "\n\n";
  t += "            ==============================================================\n";
  t += "            ATOMIC WEIGHTS (average over the natural occurance of isotops)\n";
  t += "            ==============================================================\n";
  t += "            ('*' denotes special isotop !)\n";
  // The masses are indexed by atom, so the caller must give at least natom of them.
  for (int a = 1; a <= natom; ++a)
    t += "             " + std::to_string(a) + "     x                " + masses[static_cast<std::size_t>(a - 1)] + "\n";
  for (const Block& b : blocks) {
    t += "\n       mode               1        2        3\n\n";
    t += columns("     frequency", b.freq) + "\n\n";
    t += "     symmetry          " + b.labels + "\n";
    // The loop stops at n3 + 9 because the reduced-mass record written after it is number n3 + 10.
    // For two atoms that is 15 filler rows and then the masses as the 16th record; a different
    // count would put another record where the reader expects the masses.
    for (int k = 1; k < n3 + 10; ++k) t += "   row " + std::to_string(k) + "  1.00000  2.00000\n";
    t += columns("reduced mass(g/mol)", b.redmas) + "\n";
  }
  t += "\n";
  // The marker is optional so that tests can show the reader's result with it and without it.
  if (all_done) t += "   ****  force : all done  ****\n";
  return t;
}

// Plain copies of what the reader filled in, so that a test can compare whole vectors with ==.
// These are indexed from 0, so mode m stands at m - 1. The -1 in nr means that no count has been
// set.
struct Read {
  std::vector<double> mass, redmas, freq;
  std::vector<std::string> symm, nmrep;
  int nr = -1;
};

// Runs getreduce on arrays sized for natom atoms and copies the results out. If the reader stops
// the run, nothing is returned and the unit may still be open, so a test that provokes a stop
// after the file was opened closes force_unit itself.
Read read(const std::string& path, int natom) {
  const int n3 = 3 * natom;
  rt::Array<double, 1> mass("mass", natom), redmas("redmas", n3), freq("freq", n3);
  rt::Array<std::string, 1> symm("symm", n3), nmrep("nmrep", 32);
  // Start values that no expected result contains: an element the reader leaves untouched then
  // fails the comparison instead of passing as a zero.
  freq.fill(-1.0);
  redmas.fill(-1.0);
  // With "zzz" in place beforehand, the blank labels expected for modes 1 to 6 prove that the
  // reader writes them, not merely that it skips those modes.
  for (std::string& s : symm) s = "zzz";
  Read r;
  kvx_cart::getreduce(kvx_cart::force_unit, path, natom, n3, mass, redmas, freq, symm, r.nr, nmrep);
  r.mass.assign(mass.begin(), mass.end());
  r.redmas.assign(redmas.begin(), redmas.end());
  r.freq.assign(freq.begin(), freq.end());
  r.symm.assign(symm.begin(), symm.end());
  // Only the first nr of the 32 places are copied, the rest being outside the result. The max
  // turns a count still at -1 into an empty range rather than one that ends before it begins.
  r.nmrep.assign(nmrep.begin(), nmrep.begin() + std::max(r.nr, 0));
  return r;
}

// The marker text begins in column 7, after the count in column 5 and a blank.
const std::string four_operations = "    4 symmetry operations found";
const std::string four_representations = " there are 4 real representations :   a1   a2   b1   b2";

TEST(Getreduce, TwoAtomsGiveOneBlockWithoutLabelsAndNoEndMarkerIsNeeded) {
  ScratchDir dir;
  // The count stands in the columns before the marker.
  const std::string path = dir.write(
      "force", output(2, "    8 symmetry operations found",
                      " there are 8 real representations :   ag   bg   au   bu   b1   b2   b3   a",
                      {"12.01115", "15.99491"},
                      {{{"0.00", "0.00", "0.00", "0.00", "-12.50", "2143.21"}, "a1 a1 a1 a1 a1 a1",
                        {"1.000", "1.000", "1.000", "1.000", "2.500", "6.857"}}},
                      false));
  const Read r = read(path, 2);
  EXPECT_EQ(r.mass, (std::vector<double>{12.01115, 15.99491}));
  EXPECT_EQ(r.freq, (std::vector<double>{0, 0, 0, 0, -12.5, 2143.21}));
  EXPECT_EQ(r.redmas, (std::vector<double>{1, 1, 1, 1, 2.5, 6.857}));
  // The file prints "a1" for these six modes, yet the result is blank: labels are kept from mode 7
  // on only.
  EXPECT_EQ(r.symm, std::vector<std::string>(6, "   "));
  EXPECT_EQ(r.nr, 8);
  EXPECT_EQ(r.nmrep, (std::vector<std::string>{"ag ", "bg ", "au ", "bu ", "b1 ", "b2 ", "b3 ", "a  "}));
}

// Nine modes make a block of six and a block of three. The three empty fields at the end of the
// second block must not be taken for modes, and its three labels must land on modes 7 to 9, not on
// 1 to 3.
TEST(Getreduce, ThreeAtomsGiveAFullAndAThreeModeBlockWithItsLabels) {
  ScratchDir dir;
  const std::string path = dir.write(
      "force", output(3, "    4 symmetry operations found", four_representations,
                      {"15.99491", "1.00783", "1.00783"},
                      {{{"0.00", "0.00", "0.00", "0.00", "0.00", "0.00"}, "a1 a1 a1 a1 a1 a1",
                        {"1.000", "1.000", "1.000", "1.000", "1.000", "1.000"}},
                       {{"1648.31", "3832.17", "3942.53", "", "", ""}, "a1 b2u b3g",
                        {"1.082", "1.045", "1.082", "", "", ""}}},
                      true));
  const Read r = read(path, 3);
  EXPECT_EQ(r.nr, 4);
  EXPECT_EQ(r.nmrep, (std::vector<std::string>{"a1 ", "a2 ", "b1 ", "b2 "}));
  EXPECT_EQ(r.freq, (std::vector<double>{0, 0, 0, 0, 0, 0, 1648.31, 3832.17, 3942.53}));
  EXPECT_EQ(r.redmas, (std::vector<double>{1, 1, 1, 1, 1, 1, 1.082, 1.045, 1.082}));
  EXPECT_EQ(r.symm, (std::vector<std::string>{"   ", "   ", "   ", "   ", "   ", "   ", "a1 ", "b2u", "b3g"}));
}

// Four atoms: two full blocks, labels of modes 7-12 only, a label of four
// characters cut to three; fields without a decimal point take two (three)
// implied decimals.
TEST(Getreduce, FourAtomsGiveTwoFullBlocksAndImpliedDecimals) {
  ScratchDir dir;
  const std::string path = dir.write(
      "force", output(4, "    1 symmetry operations found", " there are 1 real representations :   a",
                      {"12.0", "1.0", "1.0", "14.0"},
                      {{{"0.00", "0.00", "0.00", "0.00", "0.00", "0.00"}, "a a a a a a",
                        {"1.000", "1.000", "1.000", "1.000", "1.000", "1.000"}},
                       {{"512.5", "61234", "700.00", "800.00", "900.00", "1000.00"}, "a' a\" b3gx a a a",
                        {"2.1", "2211", "2.000", "2.000", "2.000", "2.000"}}},
                      false));
  const Read r = read(path, 4);
  EXPECT_EQ(r.nr, 1);
  EXPECT_EQ(r.freq, (std::vector<double>{0, 0, 0, 0, 0, 0, 512.5, 612.34, 700, 800, 900, 1000}));
  // Index 7 is mode 8, printed as "2211": three implied decimals make it 2.211. Its neighbour
  // "2.1" has a point of its own and keeps its value.
  EXPECT_EQ(r.redmas[7], 2.211);
  EXPECT_EQ(r.redmas[6], 2.1);
  EXPECT_EQ(r.symm, (std::vector<std::string>{"   ", "   ", "   ", "   ", "   ", "   ", "a' ", "a\" ", "b3g", "a  ",
                                              "a  ", "a  "}));
}

TEST(Getreduce, RepresentationLabelsStartAfterColumn36AndNoneWhenNrIsZero) {
  ScratchDir dir;
  // Text up to column 36 is not read: "representations :  xx" would give xx.
  const std::string reps = rt::fit(" there are 4 real representations :  xx", 36) + "ag bu au bg";
  // Only the representation labels are compared here. The bare integers in the number columns
  // would take implied decimals too, so that a frequency "10" reads as 0.10.
  const std::string path = dir.write(
      "force", output(2, "    4 symmetry operations found", reps, {"1.0", "1.0"},
                      {{{"0", "0", "0", "0", "0", "10"}, "a a a a a a", {"1", "1", "1", "1", "1", "1"}}}, false));
  // fit cuts the record after column 36, which drops the "xx", and "ag" then starts in column 37
  // as the first label.
  EXPECT_EQ(read(path, 2).nmrep, (std::vector<std::string>{"ag ", "bu ", "au ", "bg "}));

  // The representations record still lists four labels; the count of 0 alone must keep them out of
  // the result.
  const std::string none = dir.write(
      "force0", output(2, "    0 symmetry operations found", reps, {"1.0", "1.0"},
                       {{{"0", "0", "0", "0", "0", "10"}, "a a a a a a", {"1", "1", "1", "1", "1", "1"}}}, false));
  const Read r = read(none, 2);
  EXPECT_EQ(r.nr, 0);
  EXPECT_TRUE(r.nmrep.empty());
}

// Stops moved to exit status 1: the file is missing, or a marker is not
// found after the one before it.
TEST(Getreduce, MissingFileAndMissingMarkersStopWithTheirLinesAndStatusOne) {
  // The cases follow the order in which the reader looks for its markers: operations,
  // representations, masses. Each text satisfies the searches before the one that is meant to
  // fail, so the printed line tells which search stopped.
  ScratchDir dir;
  const Block block{{"0", "0", "0", "0", "0", "10"}, "a a a a a a", {"1", "1", "1", "1", "1", "1"}};
  struct Case {
    const char* what;
    std::string text;
    std::string printed;
  };
  const std::string good = output(2, four_operations, four_representations, {"1.0", "1.0"}, {block}, false);
  std::string no_weights = good;
  // The replacement has the same 14 characters as the text it covers, trailing blank included, so
  // only the marker changes and no column or record moves.
  no_weights.replace(no_weights.find("ATOMIC WEIGHTS"), 14, "ATOMIC MASSES ");
  // The representations record before the operations record is not found.
  const std::string swapped = "\n" + four_representations + "\n" + four_operations + "\n\n\n";
  const Case cases[] = {
      {"no operations record", "\n\n", "   Can not find 'symmetry operations found' in file "},
      {"representations before operations", swapped, "   Can not find 'representations' in file "},
      {"no mass table", no_weights, "   Can not find 'ATOMIC WEIGHTS' in file "},
  };
  for (const Case& c : cases) {
    const std::string path = dir.write("force", c.text);
    const auto [out, status] = printed_and_status([&] { read(path, 2); });
    EXPECT_EQ(out, c.printed + path + "\n   STOP !\n") << c.what;
    EXPECT_EQ(status, 1) << c.what;
    // The stop leaves the unit open on this case's file. It has to be closed before the next case
    // writes and opens the same path on the same unit.
    rt::close(kvx_cart::force_unit);
  }
  // The path is passed with trailing blanks, and the message must show it without them. No close
  // follows, since there was no file to open.
  const auto [out, status] = printed_and_status([&] { read(dir.file("absent") + "   ", 2); });
  EXPECT_EQ(out, " Sorry, there is no file '" + dir.file("absent") + "'! Stop!\n");
  EXPECT_EQ(status, 1);
}

TEST(Getreduce, AFileThatEndsInsideABlockIsARuntimeError) {
  ScratchDir dir;
  std::string text = output(2, four_operations, four_representations, {"1.0", "1.0"},
                            {{{"0", "0", "0", "0", "0", "10"}, "a a a a a a", {"1", "1", "1", "1", "1", "1"}}}, false);
  // The cut falls just before the reduced-mass record, so both frequencies and labels are present
  // and the end of the file is met only at the block's last record.
  text.resize(text.find("reduced mass"));
  const std::string path = dir.write("force", text);
  // Running out of records ends with the runtime-error status, unlike a marker that is not found,
  // which stops with status 1.
  EXPECT_EQ(test_support::termination_status([&] { read(path, 2); }), rt::exit_runtime_error);
  rt::close(kvx_cart::force_unit);
}

// Turbomole 5.9's own output for divinylbenzene (20 atoms, 60 modes, ten
// blocks): the numbers it prints are the expected values.
TEST(Getreduce, RealTurbomoleOutputGivesItsPrintedNumbers) {
  const Read r = read(std::string(KVX_REAL_DATA) + "/turbomole/aoforce.out", 20);
  EXPECT_EQ(r.nr, 1);
  EXPECT_EQ(r.nmrep, std::vector<std::string>{"a  "});
  // Atom indices count from 0 in these two lists, while the mode numbers further down count from 1
  // and are shifted on use.
  for (int a : {0, 4, 8, 9, 13, 15, 18}) EXPECT_EQ(r.mass[static_cast<std::size_t>(a)], 12.01115) << a;
  for (int a : {5, 6, 7, 10, 11, 12, 14, 16, 17, 19}) EXPECT_EQ(r.mass[static_cast<std::size_t>(a)], 1.00797) << a;
  // The modes are picked at the edges, where a slip in counting would show: 6 and 7 part the zero
  // frequencies from the vibrations, 12 and 13 lie on either side of a block boundary, 31 and 55
  // open the sixth and tenth blocks, and 60 is the last.
  const std::vector<std::pair<int, double>> freq = {{1, 0.0}, {6, 0.0}, {7, 53.33}, {12, 289.44}, {13, 396.93},
                                                    {31, 1067.83}, {55, 3370.96}, {60, 3474.67}};
  for (const auto& [mode, f] : freq) EXPECT_EQ(r.freq[static_cast<std::size_t>(mode - 1)], f) << mode;
  const std::vector<std::pair<int, double>> redmas = {{1, 4.320}, {6, 6.213}, {7, 3.315}, {60, 1.118}};
  for (const auto& [mode, m] : redmas) EXPECT_EQ(r.redmas[static_cast<std::size_t>(mode - 1)], m) << mode;
  for (int i = 0; i < 60; ++i) EXPECT_EQ(r.symm[static_cast<std::size_t>(i)], i < 6 ? "   " : "a  ") << i + 1;
}

TEST(Searchword, FindsWordInItsColumnsAndLeavesTheUnitAfterIt) {
  ScratchDir dir;
  // The first record holds the same words, but from column 4 on, so columns 7 to 31 do not match
  // there. The word has 25 characters and fills those columns exactly in the second record.
  const std::string path = dir.write("f", "xx symmetry operations found\n"
                                          "    8 symmetry operations found at last\n"
                                          "next\n");
  rt::open_read(kvx_cart::force_unit, path);
  std::string line(80, ' ');
  EXPECT_TRUE(kvx_cart::searchword(kvx_cart::force_unit, 7, 31, "symmetry operations found", line));
  EXPECT_EQ(rt::trim(line), "    8 symmetry operations found at last");
  // Reading "next" shows that the search consumed the matching record and nothing beyond it.
  ASSERT_TRUE(rt::read_line(kvx_cart::force_unit, line, 80));
  EXPECT_EQ(rt::trim(line), "next");
  // No more matches: false; a unit already at its end: end-of-file error.
  rt::rewind(kvx_cart::force_unit);
  // This search runs through all three records to the end of the file, which sets up the error
  // that the repeated call must give.
  EXPECT_FALSE(kvx_cart::searchword(kvx_cart::force_unit, 1, 4, "none", line));
  EXPECT_EQ(test_support::termination_status(
                [&] { kvx_cart::searchword(kvx_cart::force_unit, 1, 4, "none", line); }),
            rt::exit_runtime_error);
  rt::close(kvx_cart::force_unit);
}

TEST(Getsymbol, MatchesTheLowerCaseTableExactly) {
  struct Case {
    const char* symbol;
    int z;
  };
  // The one-character "c" finds the same entry as "c " with its blank, so a short symbol counts as
  // padded on the right.
  for (const Case& c : {Case{"h ", 1}, Case{"c ", 6}, Case{"cl", 17}, Case{"he", 2}, Case{"lr", 103}, Case{"c", 6}})
    EXPECT_EQ(kvx_cart::getsymbol(c.symbol), c.z) << c.symbol;
  // Case is not folded and a leading blank is not skipped: "C " and " c" both fail although "c "
  // is carbon.
  for (const char* bad : {"C ", "Cl", "HE", " c", "xx"}) {
    const auto [out, status] = printed_and_status([&] { kvx_cart::getsymbol(bad); });
    EXPECT_EQ(out, " atomic number assignment from element symbol failed\n") << bad;
    EXPECT_EQ(status, 1) << bad;
  }
}

}  // namespace

// tessim run as a user runs it, each case in a directory of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "damaged_rows.hpp"
#include "long_paths.hpp"
#include "process.hpp"
#include "scratch_dir.hpp"
#include "text_files.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::run_process;
using test_support::ScratchDir;

// Water with a two-letter symbol, a D exponent and a flag after the symbol
// (ignored), as a Turbomole coord file writes them.
constexpr const char* water =
    "$coord\n"
    "    0.00000000000000      0.00000000000000     -0.12390000000000      o\n"
    "    1.43d0                0.00000000000000      0.98330000000000      cl   f\n"
    "   -1.43000000000000      0.0                   0.98330000000000      h\n"
    "$user-defined bonds\n"
    "$end\n";

// The files tessim writes for water, the reference file by hand: each
// coordinate in f20.14 and two blanks, the symbol right-aligned in five.
constexpr const char* water_reference =
    "$coord\n"
    "    0.00000000000000      0.00000000000000     -0.12390000000000     o \n"
    "    1.43000000000000      0.00000000000000      0.98330000000000     cl\n"
    "   -1.43000000000000      0.00000000000000      0.98330000000000     h \n";

// The directory stays with the result so that a test can read the written files after the program
// has ended. run_tessim fills in an object the test owns.
struct TessimRun {
  ScratchDir dir;
  test_support::ProcessResult result;
};

// Runs tessim in a fresh directory holding the coordinate file and an input
// file with the given group; PES-0 is made unless told otherwise.
void run_tessim(TessimRun& run, const std::string& group, const std::string& coord = water, bool make_scan_dir = true,
                const std::string& type = "turbomole") {
  // The coordinate text goes to the fixed name coord. A group whose fcoord names another file
  // needs that file put in place by the test before this call.
  run.dir.write("coord", coord);
  run.dir.write("input", group);
  // tessim does not make this directory itself, so a run without it is refused.
  if (make_scan_dir) fs::create_directory(run.dir.file("PES-0"));
  // The program works inside the scratch directory, so the relative names in the group and PES-0
  // itself are found there.
  run.result = run_process(TESSIM_PROGRAM, {type, "input"}, run.dir.path());
}

using test_support::lines_of;

// A directory is listed in no particular order; sorting makes two listings comparable. The names
// come without their folder.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Tessim, ThreeAtomsGiveTheReferenceEighteenDisplacedFilesAndTheList) {
  TessimRun run;
  run_tessim(run, "&control fcoord='coord' /\n");
  ASSERT_EQ(run.result.status, 0) << run.result.out << run.result.err;
  // A run that succeeds prints nothing on either stream.
  EXPECT_EQ(run.result.out, "");
  EXPECT_EQ(run.result.err, "");
  EXPECT_EQ(run.dir.read("coord-0.com"), water_reference);

  // This is also the order of the list: atom, then axis, then side, with minus first because the
  // default step is positive.
  const std::vector<std::string> expected_names = {
      "coord-0",
      "coord-001-x-000.020", "coord-001-x+000.020", "coord-001-y-000.020", "coord-001-y+000.020",
      "coord-001-z-000.020", "coord-001-z+000.020", "coord-002-x-000.020", "coord-002-x+000.020",
      "coord-002-y-000.020", "coord-002-y+000.020", "coord-002-z-000.020", "coord-002-z+000.020",
      "coord-003-x-000.020", "coord-003-x+000.020", "coord-003-y-000.020", "coord-003-y+000.020",
      "coord-003-z-000.020", "coord-003-z+000.020"};
  std::string list = "number of files : 19\n";
  for (const std::string& n : expected_names) list += n + "\n";
  EXPECT_EQ(run.dir.read("PES-0/files.out"), list);
  // coord-0 stands in the list, but its geometry coord-0.com is written beside PES-0 and so is not
  // counted here.
  EXPECT_EQ(entries(run.dir.file("PES-0")).size(), 19u);  // 18 geometries and the list

  // Each displaced file is the reference with one number moved by the
  // single-precision 0.02, 0.019999999552965164 bohr: 0.0 - that step
  // prints as -0.01999999955297 and 1.43 + it as 1.44999999955297.
  const std::vector<std::string> reference = lines_of(water_reference);
  const std::vector<std::string> x_minus = lines_of(run.dir.read("PES-0/coord-001-x-000.020.com"));
  ASSERT_EQ(x_minus.size(), 4u);
  EXPECT_EQ(x_minus[1], "   -0.01999999955297      0.00000000000000     -0.12390000000000     o ");
  EXPECT_EQ(x_minus[2], reference[2]);
  EXPECT_EQ(x_minus[3], reference[3]);
  const std::vector<std::string> x_plus = lines_of(run.dir.read("PES-0/coord-002-x+000.020.com"));
  EXPECT_EQ(x_plus[2], "    1.44999999955297      0.00000000000000      0.98330000000000     cl");
  const std::vector<std::string> z_minus = lines_of(run.dir.read("PES-0/coord-003-z-000.020.com"));
  // The same single-precision step taken from 0.9833 leaves 0.96330000044703 at 14 decimals.
  EXPECT_EQ(z_minus[3], "   -1.43000000000000      0.00000000000000      0.96330000044703     h ");

  // Starts at 1 because the reference has no file in PES-0.
  for (std::size_t e = 1; e < expected_names.size(); ++e) {
    const std::vector<std::string> lines = lines_of(run.dir.read("PES-0/" + expected_names[e] + ".com"));
    ASSERT_EQ(lines.size(), 4u) << expected_names[e];
    EXPECT_EQ(lines[0], "$coord");
    int differing = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      // Three coordinates of 20 + 2 characters and a symbol field of 5 make 71. A blank lost after
      // a one-letter symbol would show here.
      EXPECT_EQ(lines[i].size(), 71u) << expected_names[e];
      // Counts the atom lines that differ from the reference. One is right for each geometry: a
      // step that was not applied gives 0, and one left over from an earlier geometry could give
      // 2.
      differing += lines[i] != reference[i];
    }
    EXPECT_EQ(differing, 1) << expected_names[e];
  }
}

TEST(Tessim, ANegativeStepWritesThePlusNameFirstWithTheMatchingDisplacement) {
  TessimRun run;
  run_tessim(run, "&control fcoord='coord', dx=-0.05, caltype='ex', ffreq='f' /\n");
  ASSERT_EQ(run.result.status, 0) << run.result.out << run.result.err;
  const std::vector<std::string> list = lines_of(run.dir.read("PES-0/files.out"));
  // The count line and 19 names. Index 0 is the count and index 1 is coord-0, so the first
  // displaced name is at index 2.
  ASSERT_EQ(list.size(), 20u);
  EXPECT_EQ(list[2], "coord-001-x+000.050");
  EXPECT_EQ(list[3], "coord-001-x-000.050");
  // The first 20 characters are the x field of atom 1, which is 0.0 in the reference, so the field
  // shows the step itself. A dx from the input keeps double precision: rounded to single
  // precision, 0.05 would print as 0.05000000074506.
  EXPECT_EQ(lines_of(run.dir.read("PES-0/coord-001-x+000.050.com"))[1].substr(0, 20), "    0.05000000000000");
  EXPECT_EQ(lines_of(run.dir.read("PES-0/coord-001-x-000.050.com"))[1].substr(0, 20), "   -0.05000000000000");
}

// The coordinate file and the input with CRLF (or CR CR LF) line ends, and
// with tabs between the coordinate file's words: the files of the files as
// they are.
TEST(Tessim, InputsWithCrlfLineEndsOrTabsBetweenWordsWriteTheSameFiles) {
  const std::string group = "&control fcoord='coord', dx=0.02 /\n";
  TessimRun plain;
  run_tessim(plain, group);
  // This run is the yardstick for the variants, so it has to succeed before its files are compared
  // with theirs.
  ASSERT_EQ(plain.result.status, 0) << plain.result.out << plain.result.err;
  std::string tabbed = water;
  // Turns each pair of blanks into one tab, going on just after the tab it put in: four blanks
  // become two tabs, and three become a tab and a blank. Single blanks stay, so the text mixes
  // both separators.
  for (std::size_t at = tabbed.find("  "); at != std::string::npos; at = tabbed.find("  ", at + 1))
    tabbed.replace(at, 2, "\t");
  // Pairs of input file and coordinate file. The line ends are changed in both files at once, the
  // tabs in the coordinate file alone.
  const std::vector<std::pair<std::string, std::string>> variants = {
      {test_support::damaged(group, 1, test_support::Damage::crlf).text,
       test_support::damaged(water, 1, test_support::Damage::crlf).text},
      {test_support::damaged(group, 1, test_support::Damage::cr_cr_lf).text,
       test_support::damaged(water, 1, test_support::Damage::cr_cr_lf).text},
      {group, tabbed},
  };
  for (const auto& [input, coord] : variants) {
    TessimRun changed;
    run_tessim(changed, input, coord);
    ASSERT_EQ(changed.result.status, 0) << changed.result.out << changed.result.err;
    // The names come from the plain run and include files.out, so the list is compared as well as
    // the geometries.
    for (const std::string& name : entries(plain.dir.file("PES-0")))
      EXPECT_EQ(changed.dir.read("PES-0/" + name), plain.dir.read("PES-0/" + name)) << name;
    EXPECT_EQ(changed.dir.read("coord-0.com"), plain.dir.read("coord-0.com"));
  }
}

// The count is 1 + 6 * 0. A group that is present but empty is accepted, while a coordinate file
// with nothing in it is a run-time error among the TessimFails cases.
TEST(Tessim, NoAtomsGiveTheBareReferenceAndACountOfOne) {
  TessimRun run;
  run_tessim(run, "&control fcoord='coord' /\n", "$coord\n$end\n");
  ASSERT_EQ(run.result.status, 0) << run.result.out << run.result.err;
  // The reference holds the opening line and the atoms; the closing $end of the coordinate file is
  // not copied.
  EXPECT_EQ(run.dir.read("coord-0.com"), "$coord\n");
  EXPECT_EQ(run.dir.read("PES-0/files.out"), "number of files : 1\ncoord-0\n");
}

TEST(Tessim, ACoordinateFileWithoutAClosingGroupEndsItsAtomsAtTheEndOfTheFile) {
  TessimRun run;
  run_tessim(run, "&control fcoord='coord' /\n", "$coord\n  1.0 2.0 3.0 n\n");
  ASSERT_EQ(run.result.status, 0) << run.result.out << run.result.err;
  EXPECT_EQ(run.dir.read("coord-0.com"),
            "$coord\n    1.00000000000000      2.00000000000000      3.00000000000000     n \n");
  // One atom gives 1 + 6 * 1 names, so the last atom line counts although no $ line follows it.
  EXPECT_EQ(lines_of(run.dir.read("PES-0/files.out")).front(), "number of files : 7");
}

TEST(Tessim, NeverCreatesTheScanDirectoryAndWritesNothingWithoutIt) {
  TessimRun run;
  run_tessim(run, "&control fcoord='coord' /\n", water, false);
  EXPECT_EQ(run.result.status, 1);
  // Refusals with status 1 put their message on standard output, whereas the run-time errors with
  // status 2 are looked for on standard error.
  EXPECT_NE(run.result.out.find("PES-0"), std::string::npos) << run.result.out;
  EXPECT_FALSE(fs::exists(run.dir.file("PES-0")));
  // The reference lies outside PES-0 and could be written without it, so its absence shows that
  // the directory is looked for first.
  EXPECT_FALSE(fs::exists(run.dir.file("coord-0.com")));
}

// A coordinate file in a project folder whose relative path runs to more
// than 200 characters is read by its whole name.
TEST(Tessim, ACoordinateFileNamedByALongPathIsReadByItsWholeName) {
  TessimRun run;
  const std::string folder = test_support::long_folder(5);
  fs::create_directories(run.dir.file(folder));
  run.dir.write(folder + "coord", water);
  // The 5 is the length of "coord". This guards the test itself: should long_folder give a shorter
  // path, the case would no longer reach past 200 characters.
  ASSERT_GT(folder.size() + 5, 200u);
  // run_tessim also writes a file called coord in the working directory, here without atoms.
  // Reading that one by mistake would give a bare $coord as reference and a list of one name,
  // which the checks below would catch.
  run_tessim(run, "&control fcoord='" + folder + "coord' /\n", "$coord\n$end\n");
  ASSERT_EQ(run.result.status, 0) << run.result.out << run.result.err;
  EXPECT_EQ(run.dir.read("coord-0.com"), water_reference);
  EXPECT_EQ(entries(run.dir.file("PES-0")).size(), 19u);
}

// One run that has to stop with status 1. The type is the program's first argument, and
// message_part is searched for in standard output.
struct Refused {
  const char* says;
  std::string group;
  std::string coord;
  std::string type;
  const char* message_part;
};

class TessimRefuses : public testing::TestWithParam<Refused> {};

TEST_P(TessimRefuses, WithStatus1BeforeWritingAnything) {
  const Refused& c = GetParam();
  TessimRun run;
  run_tessim(run, c.group, c.coord, true, c.type);
  EXPECT_EQ(run.result.status, 1) << c.says << "\n" << run.result.out << run.result.err;
  EXPECT_NE(run.result.out.find(c.message_part), std::string::npos) << c.says << "\n" << run.result.out;
  EXPECT_FALSE(fs::exists(run.dir.file("coord-0.com"))) << c.says;
  // PES-0 exists in these runs, so its being empty shows that nothing was written, not even the
  // list.
  EXPECT_TRUE(entries(run.dir.file("PES-0")).empty()) << c.says;
}

// The limits on dx come from the seven-character step field with three decimals: 0.0004 rounds to
// 000.000, and 999.9995 rounds to 1000.000. In the f20.14 case 99999.6 fills the 20 characters
// exactly, but 99999.6 + 0.5 = 100000.1 needs 21. That geometry is the last of the twelve, so the
// fields have to be checked before the first file is written. With the decimal comma, 7,8 reads as
// two numbers; x, y, z become 7, 8 and 0.0, and the symbol is taken from the first two characters
// of 0.9.
INSTANTIATE_TEST_SUITE_P(
    Tessim, TessimRefuses,
    testing::Values(
        Refused{"a step of zero would give a zero step to divide by", "&control fcoord='coord', dx=0 /\n", water,
                "turbomole", "dx = 0"},
        Refused{"a step below 0.0005 prints as 000.000", "&control fcoord='coord', dx=0.0004 /\n", water,
                "turbomole", "0.0005 <= |dx| < 999.9995"},
        Refused{"so does a small negative one", "&control fcoord='coord', dx=-0.0004999 /\n", water, "turbomole",
                "0.0005 <= |dx| < 999.9995"},
        Refused{"999.9995 needs an eighth character", "&control fcoord='coord', dx=999.9995 /\n", water,
                "turbomole", "0.0005 <= |dx| < 999.9995"},
        Refused{"another program type", "&control fcoord='coord' /\n", water, "gaussian",
                "program type not handled: gaussian"},
        Refused{"the type is compared with its case", "&control fcoord='coord' /\n", water, "Turbomole",
                "program type not handled: Turbomole"},
        Refused{"no coordinate file named", "&control dx=0.01 /\n", water, "turbomole",
                "does not name the coordinate file (fcoord)"},
        Refused{"a coordinate of 1e308 bohr", "&control fcoord='coord' /\n",
                "$coord\n 0.0 0.0 0.0 o\n 1.0e308 0.0 0.9 h\n$end\n", "turbomole",
                " Error! 'coord', line 3: the x coordinate of atom 2, in bohr reads 1.00000000E+308; a coordinate "
                "is a number within 1e+10 in size (no molecule spans a metre). Stop!\n"},
        Refused{"a coordinate of 2^63 bohr", "&control fcoord='coord' /\n",
                "$coord\n 0.0 0.0 0.0 o\n 0.0 9223372036854775808. 0.9 h\n$end\n", "turbomole",
                " Error! 'coord', line 3: the y coordinate of atom 2, in bohr reads 9.22337204E+18;"},
        Refused{"a coordinate that fits, but not one step further", "&control fcoord='coord', dx=0.5 /\n",
                "$coord\n 0.0 0.0 0.0 o\n 0.0 0.0 99999.6 h\n$end\n", "turbomole",
                "Error! PES-0/coord-002-z+000.500.com: the z coordinate of atom 2 is 1.00000100E+05, which cannot "
                "be written as a number in its f20.14 field.\nIt is 9.99996000E+04 bohr in 'coord', moved by "
                "5.00000000E-01.\nStop!\n"},
        Refused{"a coordinate with a decimal comma", "&control fcoord='coord' /\n",
                "$coord\n 0.0 0.0 0.0 o\n 7,8 0.0 0.9 h\n$end\n", "turbomole",
                "tessim: line 3 of 'coord', atom 2, should be x, y, z (bohr, with decimal points) and an element "
                "symbol, but its symbol reads '0.': ' 7,8 0.0 0.9 h'"}),
    [](const testing::TestParamInfo<Refused>& info) { return "case" + std::to_string(info.index); });

TEST(Tessim, TheSmallestStepThatFitsIsTaken) {
  TessimRun run;
  run_tessim(run, "&control fcoord='coord', dx=0.0005 /\n");
  ASSERT_EQ(run.result.status, 0) << run.result.out << run.result.err;
  const std::vector<std::string> list = lines_of(run.dir.read("PES-0/files.out"));
  ASSERT_EQ(list.size(), 20u);
  EXPECT_EQ(list[2], "coord-001-x-000.001");
  EXPECT_EQ(list.back(), "coord-003-z+000.001");
}

// One run that has to end with status 2. It holds the whole argument list, since some cases leave
// an argument out or name a file that does not exist.
struct Failed {
  const char* says;
  std::string group;
  std::string coord;
  std::vector<std::string> args;
};

class TessimFails : public testing::TestWithParam<Failed> {};

TEST_P(TessimFails, WithARunTimeError) {
  const Failed& c = GetParam();
  ScratchDir dir;
  // Both files are written for every case, even where the arguments or fcoord point elsewhere, so
  // the failure comes from the name given and not from an empty directory.
  dir.write("coord", c.coord);
  dir.write("input", c.group);
  fs::create_directory(dir.file("PES-0"));
  const test_support::ProcessResult result = run_process(TESSIM_PROGRAM, c.args, dir.path());
  // Status 2 and a message on standard error set these apart from the refusals, which use status 1
  // and standard output. The absent reference file shows that the run failed before its first
  // geometry.
  EXPECT_EQ(result.status, 2) << c.says << "\n" << result.out << result.err;
  EXPECT_NE(result.err.find("Error"), std::string::npos) << c.says << "\n" << result.err;
  EXPECT_FALSE(fs::exists(dir.file("coord-0.com"))) << c.says;
}

// These inputs cannot be read at all, unlike those that are read and then refused. The word zero
// does not parse as a number and ends with status 2, while 7,8 parses as two numbers and is
// refused with status 1. For the missing input file the empty group is written to input, which the
// arguments do not name.
INSTANTIATE_TEST_SUITE_P(
    Tessim, TessimFails,
    testing::Values(
        Failed{"one argument only", "&control fcoord='coord' /\n", water, {"turbomole"}},
        Failed{"a missing input file", "", water, {"turbomole", "no-such-input"}},
        Failed{"an input file without the group", "&other fcoord='coord' /\n", water, {"turbomole", "input"}},
        Failed{"an unknown key", "&control fcoord='coord', step=0.1 /\n", water, {"turbomole", "input"}},
        Failed{"a missing coordinate file", "&control fcoord='missing' /\n", water, {"turbomole", "input"}},
        Failed{"an empty coordinate file", "&control fcoord='coord' /\n", "", {"turbomole", "input"}},
        Failed{"an atom line without its symbol", "&control fcoord='coord' /\n", "$coord\n 0.0 0.0 0.0\n$end\n",
               {"turbomole", "input"}},
        Failed{"an atom line with a word for a number", "&control fcoord='coord' /\n",
               "$coord\n 0.0 zero 0.0 h\n$end\n", {"turbomole", "input"}}),
    [](const testing::TestParamInfo<Failed>& info) { return "case" + std::to_string(info.index); });

// No file the run reads (the input file and the coordinate file) may be one
// it writes: the run stops with status 1 before it writes anything, naming
// the argument or key and both files.
TEST(Tessim, AnInputThatIsAlsoAnOutputStopsTheRunBeforeAnythingIsWritten) {
  struct Row {
    const char* sentence;
    const char* input_name;
    const char* coord_name;  // where the coordinate file is put
    const char* fcoord;
    const char* link;  // "coord" a link to coord_name, when set
    const char* message;
  };
  // Taken by kind: each of the two files read, the reference and the list as files written, and
  // last a displaced geometry reached through a link. There the message quotes the name as given,
  // coord, but names the output it leads to, so comparing the names as text would not find the
  // clash.
  const std::vector<Row> rows = {
      {"the input file named coord-0.com", "coord-0.com", "coord", "coord", "",
       "The input file (second argument) 'coord-0.com' is the file coord-0.com that"},
      {"the coordinate file named coord-0.com", "input", "coord-0.com", "coord-0.com", "",
       "fcoord (&control) 'coord-0.com' is the file coord-0.com that"},
      {"the coordinate file named as the list", "input", "PES-0/files.out", "PES-0/files.out", "",
       "fcoord (&control) 'PES-0/files.out' is the file PES-0/files.out that"},
      {"the coordinate file a link to a displaced geometry", "input", "PES-0/coord-001-x-000.020.com", "coord",
       "coord", "fcoord (&control) 'coord' is the file PES-0/coord-001-x-000.020.com that"},
  };
  for (const Row& row : rows) {
    ScratchDir dir;
    // Made before the coordinate file, which two of the rows put inside it.
    fs::create_directory(dir.file("PES-0"));
    dir.write(row.coord_name, water);
    // A relative link target is resolved from the folder holding the link, here the scratch
    // directory, so coord leads to PES-0/coord-001-x-000.020.com.
    if (*row.link != '\0') fs::create_symlink(row.coord_name, dir.file(row.link));
    dir.write(row.input_name, std::string("&control fcoord='") + row.fcoord + "' /\n");
    // Taken once the inputs and the link are in place and before the program starts, so any
    // difference afterwards is the run's doing.
    const auto before = test_support::directory_snapshot(dir.path());
    const auto r = run_process(TESSIM_PROGRAM, {"turbomole", row.input_name}, dir.path());
    EXPECT_EQ(r.status, 1) << row.sentence << "\n" << r.out << r.err;
    // The row's text ends in "that", and the shared ending completes it: "... is the file
    // coord-0.com that this run writes".
    EXPECT_NE(r.out.find(std::string("Error! ") + row.message + " this run writes"), std::string::npos)
        << row.sentence << "\n" << r.out;
    // Looking for absent outputs would not do here, since an input already bears an output's name.
    // Comparing the whole directory also covers the input that was at risk of being overwritten.
    EXPECT_EQ(test_support::directory_snapshot(dir.path()), before) << row.sentence;
  }
}

}  // namespace

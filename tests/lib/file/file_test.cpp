// The module file: reading blocks and lines, counting, path pieces, copies,
// and the operations that stand in for shell commands.
#include "file/file.hpp"

#include <gtest/gtest.h>

#include "termination.hpp"
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "process.hpp"
#include "rt/array.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::run_process;
using test_support::ScratchDir;
using test_support::termination_status;

// Runs f and returns the exit status of the termination it ends with (-1 when
// it returns normally).
// Element (i, j) of the test matrix: 10 i + j + 1/4, negative on the diagonal,
// every value exact in binary.
double block_value(int i, int j) { return (i == j ? -1.0 : 1.0) * (10.0 * i + j + 0.25); }

// The Hessian layout of a Q-Chem output: a header of column numbers per block
// of at most m columns, then every row as "label values". Row wrap_row of the
// first block runs on over a second line.
std::string block_matrix_text(int n, int m, int wrap_row) {
  // The stream's default of six significant digits writes the values of an 8 x 8 matrix exactly,
  // for instance 88.25, so the tests may compare what was read with EXPECT_EQ.
  std::ostringstream out;
  out << " Final Hessian.\n";
  for (int ib = 1; ib <= n; ib += m) {
    // The last block is narrower when m does not divide n: n = 8 and m = 6 give the columns 1 to 6
    // and then 7 to 8.
    const int ie = std::min(ib + m - 1, n);
    for (int j = ib; j <= ie; ++j) out << "            " << j;
    out << "\n";
    for (int i = 1; i <= n; ++i) {
      out << "    " << i;
      for (int j = ib; j <= ie; ++j) {
        out << "  " << block_value(i, j);
        // The break comes after the third value of the row: with wrap_row = 4 the line ends in
        // 43.25 and -44.25 opens the next one. Rows count from 1, so wrap_row = 0 wraps none.
        if (ib == 1 && i == wrap_row && j == ib + 2) out << "\n         ";
      }
      out << "\n";
    }
  }
  // This line shows whether a reader stopped right after the last row or read too far.
  out << " after the matrix\n";
  return out.str();
}

TEST(ReadBlockData, ReadsEightByEightInBlocksOfSixWithAWrappedRow) {
  ScratchDir dir;
  const std::string text = block_matrix_text(8, 6, 4);
  // Only a wrapped row has a line end right after 43.25. Without this check the test could pass on
  // a matrix with no wrapped row in it.
  ASSERT_NE(text.find("43.25\n"), std::string::npos) << "row 4 must wrap:\n" << text;
  const int fid = rt::get_free_fid();
  rt::open_read(fid, dir.write("qchem.out", text));
  std::string line(200, ' ');
  // The search leaves the unit right after the heading, so the next record is the first line of
  // column numbers, where read_block_data has to start.
  ASSERT_TRUE(lib::search_word_free_last(fid, "Final Hessian", line));
  rt::Array<double, 2> a("a", 8, 8);
  // No element of the matrix is 99, so an element that the reader skips shows up in the comparison
  // below.
  a.fill(99.0);
  // The 6 is the number of columns per block and must agree with the m the text was made with.
  file::read_block_data(fid, 8, a.view(), 6);
  for (int i = 1; i <= 8; ++i)
    for (int j = 1; j <= 8; ++j) EXPECT_EQ(a(i, j), block_value(i, j)) << "a(" << i << "," << j << ")";
  std::string next;
  ASSERT_TRUE(rt::read_record(fid, next));
  EXPECT_EQ(next, " after the matrix") << "the unit stands after the last row";
  rt::close(fid);
}

TEST(ReadBlockData, ReadsOneBlockWhenItHoldsAllColumns) {
  ScratchDir dir;
  const int fid = rt::get_free_fid();
  // Two columns fit into one block of up to six. The rows also mix the forms a value may take: a
  // comma as separator and an exponent written with D, where 3.5D0 is 3.5.
  rt::open_read(fid, dir.write("small", "   1   2\n 1 1.5, 2.5\n 2 3.5D0 4.5\nnext\n"));
  rt::Array<double, 2> a("a", 2, 2);
  file::read_block_data(fid, 2, a.view(), 6);
  EXPECT_EQ(a(1, 1), 1.5);
  EXPECT_EQ(a(1, 2), 2.5);
  EXPECT_EQ(a(2, 1), 3.5);
  EXPECT_EQ(a(2, 2), 4.5);
  std::string next;
  ASSERT_TRUE(rt::read_record(fid, next));
  EXPECT_EQ(next, "next");
  rt::close(fid);
}

// Each case runs in a process of its own, which lets the test check the exit status and the text
// of the error stream. The arguments after the path are the matrix size, the columns per block and
// the extent of the array.
TEST(ReadBlockData, BadValuesAndOutOfRangeIndicesEndTheRunWithStatus2) {
  ScratchDir dir;
  std::string bad = block_matrix_text(8, 6, 0);
  // 53.25 is element (5, 3), in the middle of a row of the first block. The replacement has the
  // same length, so the layout around it stays as it was.
  bad.replace(bad.find("53.25"), 5, "5x.25");
  const std::string bad_path = dir.write("bad.out", bad);
  const std::string good_path = dir.write("good.out", block_matrix_text(8, 6, 0));
  const std::string short_path = dir.write("short.out", " Final Hessian.\n 1 2\n 1 1.0 2.0\n");

  auto r = run_process(FILE_PROBE, {"read_block_data", bad_path, "8", "6", "8"}, dir.path());
  EXPECT_EQ(r.status, 2) << r.err;
  // The message has to quote the text that could not be read as a number.
  EXPECT_NE(r.err.find("5x.25"), std::string::npos) << r.err;

  r = run_process(FILE_PROBE, {"read_block_data", good_path, "8", "6", "6"}, dir.path());
  EXPECT_EQ(r.status, 2) << "an 8 x 8 matrix in a 6 x 6 array: " << r.err;
  EXPECT_NE(r.err.find("'a'"), std::string::npos) << r.err;

  // The file holds row 1 of 2 only, so the reader meets the end of the file while it still needs
  // row 2.
  r = run_process(FILE_PROBE, {"read_block_data", short_path, "2", "6", "2"}, dir.path());
  EXPECT_EQ(r.status, 2) << "end of file before all rows: " << r.err;

  // The same file with an array of full size is read without an error, which ties the failure of
  // the 6 x 6 case to the extent of the array.
  r = run_process(FILE_PROBE, {"read_block_data", good_path, "8", "6", "8"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, " read\n");
}

TEST(ReadLines, ReadsTheFirstLinesCutToTheCallersLength) {
  ScratchDir dir;
  const std::string path = dir.write("three", "first line\nsecond\n\tthird\nfourth\n");
  rt::Array<std::string, 1> lines("lines", 3);
  // With a length of 6, "first line" is cut to "first " and keeps its blank, while "second" just
  // fits. The tab counts as one character, so "\tthird" fits as well.
  file::read_lines(path, 3, lines.view(), 6);
  EXPECT_EQ(lines(1), "first ");
  EXPECT_EQ(lines(2), "second");
  EXPECT_EQ(lines(3), "\tthird");

  // The file has four lines, so the fifth read fails.
  EXPECT_EQ(termination_status([&] { file::read_lines(path, 5, rt::Array<std::string, 1>("l", 5).view(), 10); }), 2)
      << "fewer lines than asked";
  EXPECT_EQ(termination_status([&] { file::read_lines(dir.file("missing"), 1, lines.view(), 10); }), 2);
  // Unit 100 is the first one given out while none is open. If it were still open here, one of the
  // failed calls would have left its file open.
  EXPECT_FALSE(rt::is_open(100)) << "the unit is closed on the way out";
}

TEST(NumFileLines, CountsEveryLineIncludingAnUnterminatedLastOne) {
  ScratchDir dir;
  const std::vector<std::pair<std::string, int>> cases = {
      {"", 0}, {"\n", 1}, {"a\n\nb\n", 3}, {"a\nb", 2}, {"a\r\nb\r\n", 2},
  };
  // The cases reuse the name "f", so each write has to replace the text of the case before.
  for (const auto& [text, count] : cases)
    EXPECT_EQ(file::num_file_lines(dir.write("f", text)), count) << "'" << text << "'";
}

TEST(NumFileLines, AMissingFilePrintsItsMessageAndExitsWithStatus1) {
  ScratchDir dir;
  const auto r = run_process(FILE_PROBE, {"num_file_lines", "no_such_file.inp   "}, dir.path());
  // A file that does not open ends this function with status 1, unlike read_lines above, which
  // ends with 2. The message goes to standard output and shows the name without its trailing
  // blanks.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, " Error in opening file 'no_such_file.inp' in function num_file_lines, stop!\n");
}

TEST(NumFileLinesWord, CountsMatchingLinesOnceAndMinusOneForAMissingFile) {
  ScratchDir dir;
  const std::string path = dir.write("f", "SCF Done SCF Done\nnothing\n SCF Done\nSCF  Done\n");
  EXPECT_EQ(file::num_file_lines_word(path, "SCF Done"), 2);
  EXPECT_EQ(file::num_file_lines_word(path, "absent"), 0);
  EXPECT_EQ(file::num_file_lines_word(dir.file("missing"), "SCF"), -1);
}

TEST(NumFileRecl, GivesTheLongestLineOr132WithAWarningWhenTheFileWillNotOpen) {
  ScratchDir dir;
  std::string text = "short\n";
  // The longest line stands in the middle, so a result taken from the first or the last line would
  // be wrong.
  text.append(300, 'x').append("\nlast");
  dir.write("f", text);
  auto r = run_process(FILE_PROBE, {"num_file_recl", "f"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, " 300\n");
  // A missing file does not end the run here: the warning shows the -1 from the count, and 132 is
  // returned in its place.
  r = run_process(FILE_PROBE, {"num_file_recl", "missing"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "num_file_recl returns wrong number :  -1\nForce to set num_file_recl = 132\n 132\n");
}

TEST(PathPieces, SplitANameIntoDirectoryBaseMainAndExtension) {
  struct Case {
    std::string name, dir, base, main, ext;
  };
  const std::vector<Case> cases = {
      {"dir/mol.log", "dir", "mol.log", "mol", "log"},
      {"a.b.log", "", "a.b.log", "a.b", "log"},
      {"mol", "", "mol", "mol", ""},
      {".x", "", ".x", "", "x"},
      {"a/b/c", "a/b", "c", "c", ""},
      {"/c", "", "c", "c", ""},
      {"c/", "c", "", "", ""},
      {"/usr/lib/x.so", "/usr/lib", "x.so", "x", "so"},
      {"dir.d/file", "dir.d", "file", "file", ""},  // a "." in a directory is no extension
      {"x.tar.gz", "", "x.tar.gz", "x.tar", "gz"},
      {"a\\b.txt", "", "a\\b.txt", "a\\b", "txt"},  // a backslash is an ordinary character
      {"  ../run/h2co.fchk  ", "../run", "h2co.fchk", "h2co", "fchk"},
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    // Each piece comes back at the length of the whole name, padded with blanks: for
    // "dir/mol.log", 11 characters long, the extension is "log" and eight blanks.
    const std::size_t len = c.name.size();
    SCOPED_TRACE("'" + c.name + "'");
    EXPECT_EQ(file::name_dir(c.name), rt::fit(c.dir, len));
    EXPECT_EQ(file::name_base(c.name), rt::fit(c.base, len));
    EXPECT_EQ(file::name_main(c.name), rt::fit(c.main, len));
    EXPECT_EQ(file::name_ext(c.name), rt::fit(c.ext, len));
  }
}

// The bytes are read without any translation of line ends. A file that does not open gives an
// empty string, just as an empty file does.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Copy, MakesAByteForByteCopy) {
  ScratchDir dir;
  std::string binary;
  // This makes 76,800 bytes in which every byte value occurs 300 times, zero bytes and line ends
  // included, so a copy made by lines or by C strings would differ.
  for (int round = 0; round < 300; ++round)
    for (int b = 0; b < 256; ++b) binary.push_back(static_cast<char>(b));
  binary += "\r\nno final line end";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"binary", binary}, {"empty", ""}, {"text", "one\ntwo"}};
  for (const auto& [name, bytes] : cases) {
    const std::string source = dir.write(name, bytes);
    // The old target is longer than the "empty" and "text" sources. A copy that wrote over it
    // without cutting it first would leave old text at the end.
    dir.write(name + ".copy", "an older, longer file that the copy replaces entirely\n");
    file::copy(source + "   ", dir.file(name + ".copy"));
    EXPECT_EQ(file_bytes(dir.file(name + ".copy")), bytes) << name;
    file::cp(source, dir.file(name + ".cp"));
    EXPECT_EQ(file_bytes(dir.file(name + ".cp")), bytes) << name;
  }
  // Nothing but the sources and their copies.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 9);
}

TEST(Copy, AMissingSourceIsReportedAndLeavesTheTargetAsItWas) {
  ScratchDir dir;
  const std::string target = dir.write("target", "previous result\n");
  try {
    file::copy(dir.file("missing"), target);
    FAIL() << "no error";
  } catch (const rt::Termination& t) {
    EXPECT_EQ(t.status(), rt::exit_runtime_error);
    EXPECT_NE(t.text().find("missing"), std::string::npos) << t.text();
  }
  // The old result survives only if the source is known to be readable before the target is opened
  // for writing.
  EXPECT_EQ(file_bytes(target), "previous result\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(Copy, ATargetThatCannotBeWrittenIsReportedAndNoPartialFileIsLeft) {
  ScratchDir dir;
  const std::string source = dir.write("source", "data\n");
  try {
    file::copy(source, dir.file("no_such_dir/target"));
    FAIL() << "no error";
  } catch (const rt::Termination& t) {
    EXPECT_EQ(t.status(), rt::exit_runtime_error);
    EXPECT_NE(t.text().find("no_such_dir/target"), std::string::npos) << t.text();
  }
  // The one entry is the source itself, so neither the missing directory nor a temporary file was
  // created.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(CopyOld, WritesEveryLineAsExactly500Characters) {
  ScratchDir dir;
  const std::string long_line(600, 'L');
  const std::string source = dir.write("in", long_line + "\nabc\n\nlast");
  file::copy_old(source, dir.file("out"));
  std::string expected(500, 'L');
  expected.append("\n").append(rt::fit("abc", 500)).append("\n").append(500, ' ');
  expected.append("\n").append(rt::fit("last", 500)).append("\n");
  EXPECT_EQ(file_bytes(dir.file("out")), expected);

  // A source without lines leaves the target untouched.
  const std::string kept = dir.write("kept", "untouched\n");
  file::copy_old(dir.write("empty", ""), kept);
  EXPECT_EQ(file_bytes(kept), "untouched\n");
}

TEST(Delete, RemovesAFileAndReportsAMissingOne) {
  ScratchDir dir;
  const std::string path = dir.write("old", "x");
  file::delete_(path + "  ");
  EXPECT_FALSE(fs::exists(path));
  // The file is already gone, so this second call takes the error path.
  EXPECT_EQ(termination_status([&] { file::delete_(path); }), 2);
}

TEST(ShellReplacements, MoveAndMkdirWorkInTheProcess) {
  ScratchDir dir;
  // Neither "a" nor "a/b" exists yet, so one call has to create the parent as well.
  file::mkdir(dir.file("a/b") + " ");
  EXPECT_TRUE(fs::is_directory(dir.file("a/b")));
  file::mkdir(dir.file("a/b"));  // already there: nothing happens

  const std::string f = dir.write("f.txt", "moved");
  // The target is an existing directory, so the file keeps its own name inside it. The later move
  // to g.txt names no directory and therefore renames the file.
  file::mv(f, dir.file("a/b"));
  EXPECT_FALSE(fs::exists(f));
  EXPECT_EQ(file_bytes(dir.file("a/b/f.txt")), "moved");
  file::mv(dir.file("a/b/f.txt"), dir.file("g.txt"));
  EXPECT_EQ(file_bytes(dir.file("g.txt")), "moved");
  file::mv(dir.file("missing"), dir.file("h.txt"));  // how the move ends is not reported
  EXPECT_FALSE(fs::exists(dir.file("h.txt")));
}

TEST(ShellReplacements, ShRunsTheScriptWithoutACommandLine) {
  ScratchDir dir;
  // A name that a command line would split and expand runs as one file name.
  const std::string script = dir.write("my script; touch injected.sh", "echo ran > \"$(dirname \"$0\")/ran.txt\"\nexit 3\n");
  // The script ends with status 3, yet the call returns normally: a nonzero status of the script's
  // own is no error. Only 126 and 127, by which a shell reports a command it cannot execute or
  // cannot find, are seen to end the run below.
  file::sh(script);
  // The script finds its directory from $0, so ran.txt lands in the scratch directory whatever the
  // working directory is.
  EXPECT_EQ(dir.read("ran.txt"), "ran\n");
  EXPECT_FALSE(fs::exists(dir.file("injected.sh")));
  EXPECT_FALSE(fs::exists("injected.sh"));

  const std::string cannot_run = dir.write("127.sh", "exit 127\n");
  EXPECT_EQ(termination_status([&] { file::sh(cannot_run); }), 2);
  const std::string cannot_exec = dir.write("126.sh", "exit 126\n");
  EXPECT_EQ(termination_status([&] { file::sh(cannot_exec); }), 2);
}

TEST(ShellReplacements, NfileDirCountsTheFilesOfAListing) {
  ScratchDir dir;
  fs::create_directory(dir.file("d"));
  dir.write("d/a.log", "");
  dir.write("d/b.log", "");
  dir.write("d/c.inp", "");
  dir.write("d/.hidden", "");
  fs::create_directory(dir.file("d/sub"));
  // This directory matches "*.log", so the count of 2 for that pattern shows that directories are
  // left out of pattern matches too.
  fs::create_directory(dir.file("d/sub.log"));
  struct Case {
    std::string name;
    int count;
  };
  const std::vector<Case> cases = {
      {dir.file("d"), 3},            // the subdirectories and the hidden file are not counted
      {dir.file("d") + "   ", 3},
      {dir.file("d/*.log"), 2},      // a pattern counts the files it matches
      {dir.file("d/?.inp"), 1},
      {dir.file("d/a.log"), 1},      // a plain file lists itself
      {dir.file("d/missing"), 0},
      {dir.file("nowhere/*"), 0},
      {dir.file("d/sub"), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(file::nfile_dir(c.name), c.count) << c.name;
  EXPECT_FALSE(fs::exists(".tmp.nfile_dir")) << "no scratch listing is written";
}

TEST(Process, PidAndExecutableDirectory) {
  EXPECT_EQ(file::get_pid(), static_cast<int>(::getpid()));
  // The filler makes leftovers visible: a "#" that get_exe_dir did not overwrite with the path or
  // a blank would remain after trimming and spoil the comparison.
  std::string path(300, '#');
  file::get_exe_dir(path);
  EXPECT_EQ(path.size(), 300u);
  // Both sides are resolved first, so a symbolic link in either path makes no difference.
  EXPECT_EQ(fs::canonical(std::string(rt::trim(path))), fs::canonical(TEST_BINARY_DIR));
}

}  // namespace

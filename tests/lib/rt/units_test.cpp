// Units and line files: reading, stepping back, rewinding, unit numbers and
// result files that appear whole or not at all.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "rt/stop.hpp"
#include "rt/temporaries.hpp"
#include "rt/units.hpp"
#include "appending_loop.hpp"
#include "fuse_folder.hpp"
#include "planted_report.hpp"
#include "processes.hpp"
#include "scratch_dir.hpp"
#include "termination.hpp"
#include "text_files.hpp"

using test_support::ScratchDir;

namespace {

constexpr int unit = 200;

// Opens text as a file on unit 200 for the length of a test.
class LineFile : public ::testing::Test {
protected:
  void open(const std::string& text) {
    rt::open_read(unit, dir_.write("lines.txt", text));
  }
  std::string next(std::size_t len = 8) {
    std::string buf = "<unread>";
    EXPECT_TRUE(rt::read_line(unit, buf, len));
    return buf;
  }
  void TearDown() override { rt::close(unit); }
  ScratchDir dir_;
};

TEST_F(LineFile, LinesAreCutOrPaddedToTheCallersLength) {
  open("a longer line than eight\nshort\n\n");
  EXPECT_EQ(next(), "a longer");
  // The rest of the cut line is skipped.
  EXPECT_EQ(next(), "short   ");
  EXPECT_EQ(next(), "        ");
  std::string buf = "kept";
  EXPECT_FALSE(rt::read_line(unit, buf, 8));
  EXPECT_EQ(buf, "kept");  // a failed read leaves the buffer as it was
  EXPECT_TRUE(rt::at_end_of_file(unit));
}

// A line of megabytes (a damaged file without line ends) is passed over in
// one read, and the lines after it are where they were: backspace and rewind
// still find every line start.
TEST_F(LineFile, AVeryLongLineIsCutAndPassedOver) {
  const std::string huge(8 << 20, 'x');
  open("first\n" + huge + "\r\nafter\n");
  EXPECT_EQ(next(), "first   ");
  EXPECT_EQ(next(4), "xxxx");
  EXPECT_EQ(next(), "after   ");
  rt::backspace(unit);
  rt::backspace(unit);
  std::size_t length = 0;
  ASSERT_TRUE(rt::skip_record(unit, length));
  EXPECT_EQ(length, huge.size());  // the CR before the line end is no part of it
  EXPECT_EQ(next(), "after   ");
  EXPECT_FALSE(rt::skip_record(unit, length));
  EXPECT_TRUE(rt::at_end_of_file(unit));
}

TEST_F(LineFile, TabsAndOtherCharactersAreKept) {
  open("\tx y\n");
  EXPECT_EQ(next(5), "\tx y ");
}

// A file last changed an hour ago, which the units keep in memory once read.
void make_an_hour_old(const std::string& f) {
  const struct timespec an_hour_ago[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), an_hour_ago, 0), 0);
}

// A reader that asks for it reads every tab as one blank, in the same
// column; the same file opened as written (before, after, or kept in memory
// as an old file) still holds its tabs.
TEST(Units, AnInputOpenedWithTabsAsBlanksReadsABlankForEachTab) {
  ScratchDir dir;
  for (bool old : {false, true}) {
    const std::string f = dir.write("tabs.txt", "\tx\t\ty\nno tab\n");
    if (old) make_an_hour_old(f);
    std::string line;
    for (const rt::Tabs tabs : {rt::Tabs::as_written, rt::Tabs::as_blanks, rt::Tabs::as_written}) {
      ASSERT_TRUE(rt::try_open_read(unit, f, tabs));
      ASSERT_TRUE(rt::read_record(unit, line));
      EXPECT_EQ(line, tabs == rt::Tabs::as_blanks ? " x  y" : "\tx\t\ty") << (old ? "an old file" : "a new file");
      ASSERT_TRUE(rt::read_record(unit, line));
      EXPECT_EQ(line, "no tab");
      rt::close(unit);
    }
  }
}

// A unit that reads a part of its file (one job of several): reads,
// rewinds, steps back and looks ahead within the part, and counts its lines
// as the whole file's; the part's last line ends it as a file's last line
// would, without being taken for a cut one.
TEST_F(LineFile, APartOfTheFileIsReadAsTheWholeFileWithTheFilesLineNumbers) {
  const std::string text = "job 1\nA\njob 2\nB\nC\njob 3\nD";
  open(text);
  const std::size_t begin = text.find("job 2"), end = text.find("job 3");
  rt::read_part(unit, begin, end);
  EXPECT_EQ(rt::line_position(unit), 2u);
  EXPECT_EQ(rt::text_ahead(unit), "job 2\nB\nC\n");
  EXPECT_EQ(next(), "job 2   ");
  EXPECT_EQ(next(), "B       ");
  EXPECT_EQ(next(), "C       ");
  std::string buf = "kept";
  EXPECT_FALSE(rt::read_line(unit, buf, 8));
  EXPECT_TRUE(rt::at_end_of_file(unit));
  EXPECT_FALSE(rt::after_cut_last_line(unit));
  rt::backspace(unit);
  rt::backspace(unit);
  EXPECT_EQ(next(), "C       ");
  rt::rewind(unit);
  EXPECT_EQ(rt::line_position(unit), 2u);
  rt::backspace(unit);  // no line before the part's first
  EXPECT_EQ(next(), "job 2   ");
  // Offsets where no line begins are refused.
  EXPECT_THROW(rt::read_part(unit, begin + 1, end), rt::Termination);
  EXPECT_THROW(rt::read_part(unit, begin, text.size() + 1), rt::Termination);
}

TEST_F(LineFile, LastLineWithoutLineEndCounts) {
  open("one\ntwo");
  EXPECT_EQ(next(4), "one ");
  EXPECT_EQ(next(4), "two ");
  std::string buf;
  EXPECT_FALSE(rt::read_line(unit, buf, 4));
}

// A last line without a line end that ends on a word or number may have
// been cut there; one that ends on a blank, or a line end, has not.
TEST_F(LineFile, AReadOfALastLineThatTheEndOfTheFileCutsIsRefused) {
  struct Row {
    const char* text;
    int lines_read;
    bool cut;
  };
  const Row rows[] = {
      {"x 0.5\nz 0.18", 2, true},        // the number cut: "0.1875" lost its end
      {"x 0.5\nz 0.1875\n", 2, false},   // a whole last line
      {"x 0.5\nz 0.1875  ", 2, false},    // blanks after the number
      {"x 0.5\nz 0.1875\r", 2, false},   // a line end of its own kind
      {"x 0.5\nz 0.18", 1, false},        // the cut line not read yet
      {"", 0, false},                       // nothing to read
  };
  for (const Row& r : rows) {
    open(r.text);
    std::string line;
    for (int i = 0; i < r.lines_read; ++i) ASSERT_TRUE(rt::read_record(unit, line)) << r.text;
    EXPECT_EQ(rt::after_cut_last_line(unit), r.cut) << r.text;
    try {
      rt::require_uncut_last_line(unit);
      EXPECT_FALSE(r.cut) << r.text;
    } catch (const rt::Termination& t) {
      EXPECT_TRUE(r.cut) << r.text;
      EXPECT_EQ(t.status(), rt::exit_runtime_error);
      EXPECT_NE(t.text().find("lines.txt', line 2: the file ends inside this line"), std::string::npos) << t.text();
    }
    rt::close(unit);
  }
}

TEST_F(LineFile, CarriageReturnsBeforeLineEndsAreDropped) {
  // "two" ends in CRLF converted to CRLF once more.
  open("one\r\ntwo\r\r\nthree\r");
  std::string line;
  ASSERT_TRUE(rt::read_record(unit, line));
  EXPECT_EQ(line, "one");
  ASSERT_TRUE(rt::read_record(unit, line));
  EXPECT_EQ(line, "two");
  ASSERT_TRUE(rt::read_record(unit, line));
  EXPECT_EQ(line, "three");
  rt::backspace(unit);
  ASSERT_TRUE(rt::read_record(unit, line));
  EXPECT_EQ(line, "three");
}

TEST_F(LineFile, BackspaceReturnsBeforeTheLineJustRead) {
  open("l1\nl2\nl3\n");
  EXPECT_EQ(rt::line_position(unit), 0u);
  EXPECT_EQ(next(2), "l1");
  EXPECT_EQ(next(2), "l2");
  EXPECT_EQ(rt::line_position(unit), 2u);
  rt::backspace(unit);
  EXPECT_EQ(rt::line_position(unit), 1u);
  EXPECT_EQ(next(2), "l2");
  rt::backspace(unit);
  rt::backspace(unit);
  EXPECT_EQ(next(2), "l1");
}

TEST_F(LineFile, BackspaceBeforeTheFirstLineDoesNothing) {
  open("l1\nl2\n");
  rt::backspace(unit);
  EXPECT_EQ(next(2), "l1");
  rt::rewind(unit);
  rt::backspace(unit);
  rt::backspace(unit);
  EXPECT_EQ(next(2), "l1");
}

// As a Fortran unit: after a read has hit the end, the first backspace leaves
// the unit after the last line, the second goes before it.
TEST_F(LineFile, BackspaceAfterEndOfFile) {
  for (const char* text : {"l1\nl2\nl3\n", "l1\nl2\nl3"}) {
    rt::close(unit);
    open(text);
    std::string buf;
    while (rt::read_line(unit, buf, 2)) {
    }
    rt::backspace(unit);
    EXPECT_FALSE(rt::read_line(unit, buf, 2)) << text;
    rt::backspace(unit);
    rt::backspace(unit);
    EXPECT_EQ(next(2), "l3") << text;
    EXPECT_FALSE(rt::read_line(unit, buf, 2));
  }
}

TEST_F(LineFile, RewindStartsAgainAtTheTop) {
  open("l1\nl2\n");
  std::string buf;
  while (rt::read_line(unit, buf, 2)) {
  }
  rt::rewind(unit);
  EXPECT_FALSE(rt::at_end_of_file(unit));
  EXPECT_EQ(next(2), "l1");
  EXPECT_EQ(next(2), "l2");
}

TEST_F(LineFile, EmptyFileHasNoLine) {
  open("");
  std::string buf = "x";
  EXPECT_FALSE(rt::read_line(unit, buf, 1));
  rt::backspace(unit);
  EXPECT_FALSE(rt::read_line(unit, buf, 1));
}

TEST_F(LineFile, ViewsOfLinesStayValidWhileTheUnitIsOpen) {
  open("first line\r\n\nthird");
  std::string_view first, second, third, none = "unchanged";
  ASSERT_TRUE(rt::read_view(unit, first));
  ASSERT_TRUE(rt::read_view(unit, second));
  ASSERT_TRUE(rt::read_view(unit, third));
  EXPECT_FALSE(rt::read_view(unit, none));
  rt::rewind(unit);
  EXPECT_EQ(next(4), "firs");
  EXPECT_EQ(first, "first line");
  EXPECT_EQ(second, "");
  EXPECT_EQ(third, "third");
  EXPECT_EQ(none, "unchanged");
}

// A search may look over the rest of the file at once and jump to a line:
// the unit then stands as if it had read every line passed, for the line
// count, for backspace and for the next read.
TEST_F(LineFile, AJumpToALineStartPassesTheLinesBefore) {
  open("l1\nl2\r\n\nl4");
  EXPECT_EQ(next(2), "l1");
  const std::string_view ahead = rt::text_ahead(unit);
  EXPECT_EQ(ahead, "l2\r\n\nl4");
  rt::skip_ahead(unit, 4);  // to the blank line 3
  EXPECT_EQ(rt::line_position(unit), 2u);
  rt::backspace(unit);
  EXPECT_EQ(rt::line_position(unit), 1u);
  EXPECT_EQ(next(3), "l2 ");
  rt::skip_ahead(unit, 1);  // over line 3 to the last line, which has no line end
  EXPECT_EQ(rt::line_position(unit), 3u);
  EXPECT_EQ(rt::text_ahead(unit), "l4");
  rt::skip_ahead(unit, 2);  // past it
  EXPECT_EQ(rt::line_position(unit), 4u);
  std::string buf = "kept";
  EXPECT_FALSE(rt::read_line(unit, buf, 2));
  EXPECT_EQ(rt::text_ahead(unit), "");
  rt::backspace(unit);
  rt::backspace(unit);
  EXPECT_EQ(next(2), "l4");
  rt::rewind(unit);
  EXPECT_EQ(rt::line_position(unit), 0u);
}

TEST_F(LineFile, AJumpIntoTheMiddleOfALineIsARunTimeError) {
  open("l1\nl2\n");
  for (std::size_t count : {std::size_t{1}, std::size_t{4}, std::size_t{7}}) {
    try {
      rt::skip_ahead(unit, count);
      FAIL() << "no stop for a jump of " << count;
    } catch (const rt::Termination& t) {
      EXPECT_EQ(t.status(), rt::exit_runtime_error);
    }
  }
  EXPECT_EQ(next(2), "l1");
}

TEST(TextLines, ALineIsFoundFromAnyOfItsCharacters) {
  const std::string_view text = "ab\r\n\ncd";
  for (const auto& [offset, start, next, chars] : std::vector<std::tuple<std::size_t, std::size_t, std::size_t, const char*>>{
           {0, 0, 4, "ab"}, {2, 0, 4, "ab"}, {3, 0, 4, "ab"}, {4, 4, 5, ""}, {5, 5, 7, "cd"}, {6, 5, 7, "cd"}}) {
    const rt::TextLine line = rt::line_in_text(text, offset);
    EXPECT_EQ(line.start, start) << offset;
    EXPECT_EQ(line.next, next) << offset;
    EXPECT_EQ(line.chars, chars) << offset;
  }
}

// An input is read into memory when its unit opens; opening it again must
// show what the file holds then, also when it was rewritten in place with
// the same length (an old file: one rewritten a moment after it was read
// may keep the same modification time on a coarse clock).
TEST(Units, AnInputRewrittenInPlaceIsReadAgain) {
  ScratchDir dir;
  for (bool old : {false, true}) {
    const std::string f = dir.write("input.txt", "version 1\n");
    if (old) make_an_hour_old(f);
    std::string line;
    rt::open_read(unit, f);
    ASSERT_TRUE(rt::read_record(unit, line));
    EXPECT_EQ(line, "version 1");
    rt::close(unit);
    rt::open_read(unit, f);
    ASSERT_TRUE(rt::read_record(unit, line));
    EXPECT_EQ(line, "version 1");
    rt::close(unit);
    {
      std::ofstream rewrite(f, std::ios::in | std::ios::out | std::ios::binary);
      rewrite << "version 2\n";
    }
    rt::open_read(unit, f);
    ASSERT_TRUE(rt::read_record(unit, line));
    EXPECT_EQ(line, "version 2") << (old ? "an old file" : "a new file");
    rt::close(unit);
  }
}

// What a run of reads gives, step by step, on a unit: every line read whole
// and cut to 12, with the line position and end-of-file state after it, and
// the steps back, rewinds and looks at the rest of the file in between.
std::vector<std::string> reading_of(int u) {
  std::vector<std::string> seen;
  const auto step = [&](const std::string& what) {
    seen.push_back(what + " @" + std::to_string(rt::line_position(u)) + (rt::at_end_of_file(u) ? " end" : "") +
                   (rt::after_cut_last_line(u) ? " cut" : ""));
  };
  std::string line;
  for (int k = 0; k < 4; ++k) {
    if (rt::read_record(u, line)) step("[" + line + "]");
  }
  rt::backspace(u);
  rt::backspace(u);
  step("back twice");
  std::string_view view;
  while (rt::read_view(u, view)) step(std::to_string(view.size()) + " " + std::string(view.substr(0, 12)));
  step("after the end");
  rt::backspace(u);
  rt::backspace(u);
  if (rt::read_record(u, line)) step("last again [" + line.substr(0, 12) + "]");
  rt::rewind(u);
  std::string buf;
  if (rt::read_line(u, buf, 12)) step("first [" + buf + "]");
  const std::string_view ahead = rt::text_ahead(u);
  step("ahead " + std::to_string(ahead.size()) + " " + std::string(ahead.substr(0, 12)));
  rt::skip_ahead(u, ahead.find('\n') + 1);
  if (rt::read_record(u, line)) step("third [" + line.substr(0, 12) + "]");
  return seen;
}

// A unit that reads its file as its reads go on (a stretch of 256 KiB at a
// time) reads every line as a unit that takes the whole file in at once:
// lines across the stretches' edges, a line longer than a stretch, CRLF
// ends, steps back, rewinds, positions, the rest of the file at once, and a
// last line that the end of the file cuts.
TEST(Units, AUnitThatReadsAsItGoesReadsAsOneThatHoldsTheWholeFile) {
  ScratchDir dir;
  std::string text = "first line\r\n\nthird\n";
  for (int k = 0; text.size() < (std::size_t{700} << 10); ++k)
    text += "row " + std::to_string(k) + std::string(static_cast<std::size_t>(k % 97), 'x') + "\n";
  text += std::string(std::size_t{300} << 10, 'y') + "\n";  // longer than a stretch
  for (const std::string& last : {std::string("the end\n"), std::string("cut 1.2")}) {
    SCOPED_TRACE(last);
    const std::string f = dir.write("big.txt", text + last);
    rt::open_read(unit, f);
    const std::vector<std::string> whole = reading_of(unit);
    rt::close(unit);
    rt::open_read(unit, f, rt::Loading::as_read);
    EXPECT_EQ(reading_of(unit), whole);
    rt::close(unit);
  }
  rt::open_read(unit, dir.write("empty.txt", ""), rt::Loading::as_read);
  std::string line;
  EXPECT_FALSE(rt::read_record(unit, line));
  EXPECT_TRUE(rt::at_end_of_file(unit));
  rt::close(unit);
}

// A file that a Windows editor saved with a UTF-8 byte-order mark reads as
// the same file without it, however the unit takes it in: every line, step
// back, rewind, line number and the text ahead. A mark after the start is a
// character of a line like any other.
TEST(Units, AByteOrderMarkAtTheStartIsNoCharacterOfTheText) {
  ScratchDir dir;
  const std::string bom = "\xEF\xBB\xBF";
  const std::string text = " NUMERICAL\tFREQUENCY\r\nrow 1" + bom + "\nrow 2\n";
  struct Case {
    const char* name;
    std::function<void(const std::string&)> open;
  };
  const Case cases[] = {
      {"whole", [](const std::string& f) { rt::open_read(unit, f); }},
      {"as read", [](const std::string& f) { rt::open_read(unit, f, rt::Loading::as_read); }},
      {"tabs as blanks", [](const std::string& f) { rt::open_read(unit, f, rt::Tabs::as_blanks); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.open(dir.write("plain.txt", text));
    const std::vector<std::string> plain = reading_of(unit);
    rt::close(unit);
    c.open(dir.write("marked.txt", bom + text));
    EXPECT_EQ(reading_of(unit), plain);
    rt::rewind(unit);
    std::string first;
    ASSERT_TRUE(rt::read_record_in_columns(unit, first));
    EXPECT_EQ(first, " NUMERICAL      FREQUENCY");
    rt::close(unit);
    c.open(dir.write("mark_only.txt", bom));
    EXPECT_EQ(rt::text_ahead(unit), "");
    EXPECT_FALSE(rt::read_record(unit, first));
    rt::close(unit);
  }
}

// The memory this process holds now (VmRSS), in bytes.
long resident_bytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long kib = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> kib;
      return kib * 1024;
    }
    status.ignore(1 << 16, '\n');
  }
  return -1;
}

// Reading the head of a 64 MiB file holds the head alone: a unit that reads
// as it goes takes in a stretch, where one that holds the whole file takes
// all of it; the rest comes in when a search looks at it.
TEST(Units, AUnitThatReadsAsItGoesHoldsOnlyWhatItsReadsReached) {
  ScratchDir dir;
  const std::size_t size = std::size_t{64} << 20;
  std::string f;
  std::size_t total = 0;
  {
    std::string text = "head\n";
    const std::string row(99, '7');
    while (text.size() < size) text += row + "\n";
    total = text.size();
    f = dir.write("large.txt", text);
  }
  const auto growth_after_head = [&](rt::Loading how) {
    const long before = resident_bytes();
    rt::open_read(unit, f, how);
    std::string line;
    EXPECT_TRUE(rt::read_record(unit, line));
    EXPECT_EQ(line, "head");
    for (int k = 0; k < 100; ++k) EXPECT_TRUE(rt::read_record(unit, line));
    return resident_bytes() - before;
  };
  EXPECT_LT(growth_after_head(rt::Loading::as_read), 8L << 20);
  const long before_rest = resident_bytes();
  EXPECT_EQ(rt::text_ahead(unit).size(), total - 5 - 100 * 100);
  EXPECT_GT(resident_bytes() - before_rest, 56L << 20);
  rt::close(unit);
  EXPECT_GT(growth_after_head(rt::Loading::whole), 56L << 20);
  rt::close(unit);
}

TEST(Units, FreeUnitIsTheFirstFrom100ThatIsNotOpen) {
  ScratchDir dir;
  const std::string f = dir.write("f.txt", "x\n");
  ASSERT_EQ(rt::get_free_fid(), 100);
  rt::open_read(100, f);
  rt::open_read(101, f);
  EXPECT_EQ(rt::get_free_fid(), 102);
  rt::open_read(103, f);
  EXPECT_EQ(rt::get_free_fid(), 102);
  rt::close(100);
  EXPECT_EQ(rt::get_free_fid(), 100);
  rt::close(101);
  rt::close(103);
  EXPECT_FALSE(rt::is_open(103));
}

TEST(Units, StandardStreamsArePreconnected) {
  EXPECT_TRUE(rt::is_open(rt::stdin_unit));
  EXPECT_TRUE(rt::is_open(rt::stdout_unit));
  EXPECT_TRUE(rt::is_open(rt::stderr_unit));
  EXPECT_FALSE(rt::is_open(16));
}

TEST(Units, MissingInputIsARunTimeErrorAndNeverCreated) {
  ScratchDir dir;
  const std::string missing = dir.file("missing.inp");
  try {
    rt::open_read(100, missing);
    FAIL();
  } catch (const rt::Termination& t) {
    EXPECT_EQ(t.status(), 2);
    EXPECT_NE(t.text().find(missing), std::string::npos);
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_FALSE(rt::try_open_read(100, missing));
  EXPECT_FALSE(rt::try_open_read(100, dir.path()));  // a directory is no input file
  EXPECT_FALSE(rt::is_open(100));
}

// A device or a pipe could hand out data without end (/dev/zero) or block the
// run waiting for a writer; neither is an input file.
TEST(Units, InputsThatAreNoRegularFilesAreRefused) {
  ScratchDir dir;
  const std::string fifo = dir.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {std::string("/dev/zero"), std::string("/dev/null"), fifo, dir.path()}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(rt::try_open_read(100, path));
    EXPECT_FALSE(rt::is_open(100));
    try {
      rt::open_read(100, path);
      FAIL();
    } catch (const rt::Termination& t) {
      EXPECT_EQ(t.status(), 2);
      EXPECT_NE(t.text().find(path), std::string::npos);
      EXPECT_NE(t.text().find(path == dir.path() ? "a directory" : "not a regular file"), std::string::npos);
    }
  }
  // A symbolic link to a regular file is that file.
  const std::string target = dir.write("data.txt", "line\n");
  std::filesystem::create_symlink(target, dir.file("link.txt"));
  EXPECT_TRUE(rt::try_open_read(100, dir.file("link.txt")));
  rt::close(100);
}

TEST(Units, ReadingAnUnopenedUnitIsARunTimeError) {
  std::string line;
  EXPECT_THROW(rt::read_record(150, line), rt::Termination);
  EXPECT_THROW(rt::write_line(150, "x"), rt::Termination);
}

TEST(ResultFile, AppearsOnlyWhenClosed) {
  ScratchDir dir;
  const std::string path = dir.file("kvx.cart.dat");
  rt::open_write(100, path);
  rt::write_line(100, "first record");
  rt::flush(100);
  EXPECT_FALSE(std::filesystem::exists(path));
  rt::write_text(100, "second ");
  rt::write_line(100, "record");
  rt::close(100);
  EXPECT_EQ(dir.read("kvx.cart.dat"), "first record\nsecond record\n");
  // Nothing but the result is left in the directory.
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);
}

TEST(ResultFile, AFailedRunLeavesThePreviousFileIntact) {
  ScratchDir dir;
  dir.write("kvx.cart.dat", "previous result\n");
  rt::open_write(100, dir.file("kvx.cart.dat"));
  rt::write_line(100, "half of a new result");
  rt::close_all(/*commit=*/false);
  EXPECT_EQ(dir.read("kvx.cart.dat"), "previous result\n");
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);
}

TEST(ResultFile, ReportsAreWrittenAsTheRunGoes) {
  ScratchDir dir;
  rt::open_write(16, dir.file("kvx.out"), rt::WriteMode::replace);
  rt::write_line(16, "section 1");
  rt::flush(16);
  EXPECT_EQ(dir.read("kvx.out"), "section 1\n");
  rt::close_all(/*commit=*/false);
  EXPECT_EQ(dir.read("kvx.out"), "section 1\n");
  EXPECT_FALSE(rt::is_open(16));
}

// A folder that others may write (sticky and writable by all, as /tmp or a
// drop folder of a group; writable by all without the sticky bit, 0777; a
// group's folder, 2775) where another user (root here) has put something
// under the name of a run's report before the run, as the user nobody (of
// the folder's group), opens it: a symbolic link or a hard link to a
// private file of the run's user, a file of the other user's that anyone
// may write, a FIFO. The run refuses each with status 2 and a message that
// names the report and what stands there, writes nothing through it (the
// private file and the other user's keep their text, nothing waits on the
// FIFO) and puts no result in place; a report of the user's own there is
// written as asked. The same for a log opened again to be written at its
// end.
TEST(Report, AnotherUsersLinkFileOrFifoUnderItsNameInAFolderOthersMayWriteIsRefusedAndNothingIsWrittenThroughIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root acts as the run's user and as another user";
  // The other user's plants (root's), a hard link, and the user's own file.
  std::vector<test_support::PlantedReport> rows(std::begin(test_support::planted_reports),
                                                std::end(test_support::planted_reports));
  rows.push_back(test_support::planted_hard_link);
  rows.push_back({"the user's own file", ""});
  const test_support::OtherUser user = test_support::nobody;
  struct Folder {
    mode_t mode;
    const char* named;
  };
  std::vector<std::pair<Folder, const char*>> cases;
  for (const Folder folder : {Folder{01777, "1777"}, Folder{0777, "0777"}, Folder{02775, "2775, the user's group"}})
    for (const char* mode : {"replace", "append"}) cases.emplace_back(folder, mode);
  for (const auto& [folder, mode] : cases)
    for (const test_support::PlantedReport& row : rows) {
      const std::string planted = row.what;
      const std::string sentence = planted + ", " + mode + ", a folder of mode " + folder.named;
      ScratchDir top;
      ::chmod(top.path().c_str(), 0755);
      const std::string probe = top.file("rt_probe"), home = top.file("home"), shared = top.file("shared");
      std::filesystem::copy_file(RT_PROBE, probe);
      std::filesystem::create_directory(home);
      const std::string private_file = home + "/private";
      test_support::write_file(private_file, "the user's private text\n");
      ASSERT_EQ(::chown(private_file.c_str(), user.uid, user.gid), 0);
      ASSERT_EQ(::chown(home.c_str(), user.uid, user.gid), 0);
      ::chmod(private_file.c_str(), 0600);
      ::chmod(home.c_str(), 0700);
      std::filesystem::create_directory(shared);
      ASSERT_EQ(::chown(shared.c_str(), 0, user.gid), 0);
      ::chmod(shared.c_str(), folder.mode);
      const std::string report = shared + "/report.txt";
      if (planted == "the user's own file") {
        test_support::write_file(report, "an earlier report\n");
        ASSERT_EQ(::chown(report.c_str(), user.uid, user.gid), 0);
      } else {
        test_support::plant_report(row, report, private_file, 0);
      }
      test_support::ChildProcess run(user, probe, {"report", mode}, shared);
      const auto r = run.wait(60);
      EXPECT_EQ(test_support::read_file(private_file), "the user's private text\n") << sentence;
      if (row.refusal[0] == '\0') {
        EXPECT_EQ(r.status, 0) << sentence << r.err;
        const std::string written = "a line of the report\n";
        EXPECT_EQ(test_support::read_file(report),
                  std::string(mode) == "append" ? "an earlier report\n" + written : written)
            << sentence;
        EXPECT_EQ(test_support::read_file(shared + "/result.dat"), "new result\n") << sentence;
        continue;
      }
      EXPECT_EQ(r.status, 2) << sentence << r.err;
      EXPECT_EQ(r.err, "Error: cannot open file 'report.txt' for writing: " + std::string(row.refusal) + "\n")
          << sentence;
      if (planted == "another user's file") {
        EXPECT_EQ(test_support::read_file(report), test_support::their_own_text) << sentence;
      }
      EXPECT_FALSE(std::filesystem::exists(shared + "/result.dat")) << sentence;
      EXPECT_EQ(test_support::hidden_names(shared), std::vector<std::string>{}) << sentence;
    }
}

// Beside a regular file a report or log is written only into the null
// device, which keeps nothing (a run that discards its log names it): any
// other device, a FIFO or a folder under its name is refused, as a run-time
// error that says what stands there, and nothing is opened.
TEST(Report, BesideARegularFileOnlyTheNullDeviceIsWrittenInto) {
  ScratchDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const rt::WriteMode mode : {rt::WriteMode::replace, rt::WriteMode::append}) {
    rt::open_write(16, "/dev/null", mode);
    rt::write_line(16, "a line that goes nowhere");
    rt::close(16);
    struct Row {
      std::string path, said;
    };
    const Row rows[] = {
        {"/dev/zero", "it is not a regular file, and a report or log is written only into one"},
        {fifo, "it is a FIFO, and a report or log is written only into a regular file"},
        {dir.path(), "it is a directory"},
    };
    for (const Row& row : rows) {
      EXPECT_EQ(test_support::runtime_error_text([&] { rt::open_write(16, row.path, mode); }),
                "cannot open file '" + row.path + "' for writing: " + row.said);
      EXPECT_FALSE(rt::is_open(16)) << row.path;
    }
  }
}

// A report's name that is a symbolic link is refused in a folder of the
// user's own too, and the file it leads to keeps its text: a report is
// never written through a link.
TEST(Report, ASymbolicLinkUnderItsNameIsRefusedInAnyFolder) {
  ScratchDir dir;
  dir.write("elsewhere.txt", "another file\n");
  std::filesystem::create_symlink(dir.file("elsewhere.txt"), dir.file("kvx.out"));
  for (const rt::WriteMode mode : {rt::WriteMode::replace, rt::WriteMode::append}) {
    EXPECT_EQ(test_support::runtime_error_text([&] { rt::open_write(16, dir.file("kvx.out"), mode); }),
              "cannot open file '" + dir.file("kvx.out") +
                  "' for writing: it is a symbolic link, and a report or log is never written through one");
    EXPECT_FALSE(rt::is_open(16));
  }
  EXPECT_EQ(dir.read("elsewhere.txt"), "another file\n");
}

// A folder that others may write (1777, as /tmp; 0777) where another user
// has put a file or a symbolic link of their own under one of a run's
// result names (r2.dat of r1.dat to r3.dat) before the run: root's run,
// which no sticky bit would stop, and the user nobody's, whom it would stop
// midway with "Operation not permitted", refuse it at the commit as a
// report is refused, before any result moves. Status 2 and a message that
// names the result file and says whose file stands there; the other user's
// file keeps its name and text, the run's user's earlier results stand as
// they were, and no hidden name is left.
TEST(ResultFile, AnotherUsersFileUnderAResultNameInAFolderOthersMayWriteIsRefusedEvenForRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root acts as the run's user and as another user";
  struct User {
    const char* named;
    test_support::OtherUser is, other;
  };
  const test_support::OtherUser root = {0, 0};
  for (const User user : {User{"root", root, test_support::nobody}, User{"nobody", test_support::nobody, root}})
    for (const mode_t folder_mode : {01777, 0777})
      for (const bool link : {false, true}) {
        const std::string sentence = std::string(user.named) + "'s run, a folder of mode " +
                                     (folder_mode == 01777 ? "1777" : "0777") + ", " +
                                     (link ? "a symbolic link" : "a file") + " of another user's";
        ScratchDir top;
        ::chmod(top.path().c_str(), 0755);
        const std::string probe = top.file("rt_probe"), shared = top.file("shared");
        std::filesystem::copy_file(RT_PROBE, probe);
        std::filesystem::create_directory(shared);
        ::chmod(shared.c_str(), folder_mode);
        for (const char* name : {"r1.dat", "r3.dat"}) {
          test_support::write_file(shared + "/" + name, std::string("old ") + name + "\n");
          ASSERT_EQ(::chown((shared + "/" + name).c_str(), user.is.uid, user.is.gid), 0);
        }
        const std::string theirs = shared + "/r2.dat";
        if (link) {
          std::filesystem::create_symlink("r1.dat", theirs);
        } else {
          test_support::write_file(theirs, test_support::their_own_text);
          ::chmod(theirs.c_str(), 0666);
        }
        ASSERT_EQ(::lchown(theirs.c_str(), user.other.uid, user.other.gid), 0);
        const auto before = test_support::directory_snapshot(shared);
        const auto r = test_support::ChildProcess(user.is, probe, {"many", "3", "0", "end"}, shared).wait(60);
        EXPECT_EQ(r.status, 2) << sentence << r.err;
        EXPECT_EQ(r.err, "Error: cannot write file 'r2.dat': it belongs to another user, in a folder that others may "
                         "write\n")
            << sentence;
        EXPECT_EQ(test_support::directory_snapshot(shared), before) << sentence;
        struct stat st {};
        EXPECT_TRUE(::lstat(theirs.c_str(), &st) == 0 && st.st_uid == user.other.uid) << sentence;
      }
}

// A group's shared folder (2775, no sticky bit) where one member's results
// stand (r1.dat to r3.dat, single-link regular files of user 2000, group
// 3000): another member's run (user 2001, group 3000) puts its results in
// their places with status 0, as the folder lets every member rename any
// name there, and leaves no hidden name. What is not another member's
// single-link regular file stays refused at the commit before any result
// moves, with status 2: a hard link, a symbolic link or a FIFO of the first
// member's under r2.dat, and any file of the first member's where the
// folder has the sticky bit (3775), where the rename would fail midway.
// (A folder that everyone may write, 0777, is no group's: another user's
// file there stays refused, as the test above shows.)
TEST(ResultFile, AGroupMemberReplacesAnotherMembersResultsWhereTheFolderAllowsIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root acts as two members of a group";
  const test_support::OtherUser first = {2000, 3000}, second = {2001, 3000};
  struct Case {
    const char* planted;  // what the first member has under r2.dat
    mode_t folder_mode;
    const char* refusal;  // empty: the second member's results take their places
  };
  const char* const another_users = "it belongs to another user, in a folder that others may write";
  const Case cases[] = {
      {"file", 02775, ""},
      {"hard link", 02775,
       "it belongs to another user and has another name (a hard link), in a folder that others may write"},
      {"symbolic link", 02775, another_users},
      {"fifo", 02775, another_users},
      {"file", 03775, another_users},  // (r1.dat, the first of them, is refused)
  };
  for (const Case& c : cases) {
    const std::string sentence = std::string(c.planted) + " in a folder of mode " +
                                 (c.folder_mode == 02775 ? "2775" : "3775");
    ScratchDir top;
    ::chmod(top.path().c_str(), 0755);
    const std::string probe = top.file("rt_probe"), shared = top.file("shared");
    std::filesystem::copy_file(RT_PROBE, probe);
    std::filesystem::create_directory(shared);
    ASSERT_EQ(::chown(shared.c_str(), first.uid, first.gid), 0);
    ASSERT_EQ(::chmod(shared.c_str(), c.folder_mode), 0);
    const std::string theirs = shared + "/r2.dat";
    for (const char* name : {"r1.dat", "r3.dat"})
      test_support::write_file(shared + "/" + name, std::string("old ") + name + "\n");
    const std::string planted = c.planted;
    if (planted == "file") {
      test_support::write_file(theirs, "old r2.dat\n");
    } else if (planted == "hard link") {
      test_support::write_file(shared + "/kept.txt", "old r2.dat\n");
      ASSERT_EQ(::link((shared + "/kept.txt").c_str(), theirs.c_str()), 0);
    } else if (planted == "symbolic link") {
      std::filesystem::create_symlink("r1.dat", theirs);
    } else {
      ASSERT_EQ(::mkfifo(theirs.c_str(), 0664), 0);
    }
    for (const auto& e : std::filesystem::directory_iterator(shared)) {
      ASSERT_EQ(::lchown(e.path().c_str(), first.uid, first.gid), 0);
      if (!e.is_symlink()) ::chmod(e.path().c_str(), 0664);
    }
    const auto before = test_support::directory_snapshot(shared);
    const auto r = test_support::ChildProcess(second, probe, {"many", "3", "0", "end"}, shared).wait(60);
    if (*c.refusal == '\0') {
      EXPECT_EQ(r.status, 0) << sentence << r.err;
      EXPECT_EQ(r.err, "") << sentence;
      for (const char* name : {"r1.dat", "r2.dat", "r3.dat"}) {
        EXPECT_EQ(test_support::read_file(shared + "/" + name), std::string("new ") + name + "\n") << sentence;
        struct stat st {};
        EXPECT_TRUE(::lstat((shared + "/" + name).c_str(), &st) == 0 && st.st_uid == second.uid) << sentence << name;
      }
    } else {
      EXPECT_EQ(r.status, 2) << sentence << r.err;
      const std::string refused = c.folder_mode == 03775 ? "r1.dat" : "r2.dat";
      EXPECT_EQ(r.err, "Error: cannot write file '" + refused + "': " + c.refusal + "\n") << sentence;
      EXPECT_EQ(test_support::directory_snapshot(shared), before) << sentence;
      struct stat st {};
      EXPECT_TRUE(::lstat(theirs.c_str(), &st) == 0 && st.st_uid == first.uid) << sentence;
    }
    EXPECT_EQ(test_support::hidden_names(shared), std::vector<std::string>{}) << sentence;
  }
}

// In a group's shared folder (2775), another member (user 2000) puts a
// file of theirs under a result's name in the instant between the commit's
// look at that name and its exchange: a newer result of their own, or a
// second name of a file of theirs. The exchange takes it; the commit puts
// it back under the result's name, where it stood, takes back what had
// moved and ends with status 2, saying what the file was; every other
// earlier result stands as it was, and no hidden name is left: nothing of
// the other member's is hidden. Where they put a later file there too,
// just after the exchange (a process that keeps replacing that result),
// the later file keeps the name, and the newer one that the exchange took
// stays under the run's hidden name, which the message names (it says "it
// stands under its name again" only where it does), marked there to stay:
// the next run of the other member leaves it where it is.
TEST(ResultFile, AFileAnotherMemberPutsInPlaceDuringTheCommitIsPutBackAndRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root acts as two members of a group";
  const test_support::OtherUser first = {2000, 3000}, second = {2001, 3000};
  struct Case {
    const char* came;
    const char* when;
    const char* said;  // after "cannot write file 'r1.dat': "
    const char* r1;    // what r1.dat holds after the run
  };
  const Case cases[] = {
      {"a newer file", "swapped", "another user put a file under its name while this run put its results in place; it "
                                  "stands under its name again", "their newer r1.dat\n"},
      {"a hard link", "swapped", "it belongs to another user and has another name (a hard link), in a folder that "
                                 "others may write; it stands under its name again", "their newer r1.dat\n"},
      {"a newer file and a later one", "swapped-twice",
       "another user put a file under its name while this run put its results in place; a later file stands under "
       "its name now, so the one this run's exchange took stays under its temporary '", "their later r1.dat\n"},
  };
  for (const Case& c : cases) {
    ScratchDir top;
    ::chmod(top.path().c_str(), 0755);
    const std::string probe = top.file("rt_probe"), shared = top.file("shared");
    std::filesystem::copy_file(RT_PROBE, probe);
    std::filesystem::create_directory(shared);
    for (const char* name : {"r1.dat", "r2.dat", "r3.dat"})
      test_support::write_file(shared + "/" + name, std::string("old ") + name + "\n");
    const std::string coming = shared + "/coming.dat";
    test_support::write_file(coming, "their newer r1.dat\n");
    test_support::write_file(coming + ".later", "their later r1.dat\n");
    if (std::string(c.came) == "a hard link") {
      ASSERT_EQ(::link(coming.c_str(), (shared + "/private.txt").c_str()), 0);
    }
    for (const auto& e : std::filesystem::directory_iterator(shared)) {
      ASSERT_EQ(::lchown(e.path().c_str(), first.uid, first.gid), 0);
      ::chmod(e.path().c_str(), 0664);
    }
    ASSERT_EQ(::chown(shared.c_str(), first.uid, first.gid), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 02775), 0);
    test_support::ProcessResult r;
    {
      const test_support::StrangerAtCommit stranger("rename", c.when, coming);
      r = test_support::ChildProcess(second, probe, {"many", "3", "0", "end"}, shared).wait(60);
    }
    EXPECT_EQ(r.status, 2) << c.came << r.err;
    const std::string said = std::string("Error: cannot write file 'r1.dat': ") + c.said;
    EXPECT_TRUE(r.err.starts_with(said)) << c.came << "\n" << r.err;
    EXPECT_EQ(test_support::read_file(shared + "/r1.dat"), c.r1) << c.came;
    struct stat st {};
    EXPECT_TRUE(::lstat((shared + "/r1.dat").c_str(), &st) == 0 && st.st_uid == first.uid) << c.came;
    EXPECT_EQ(test_support::read_file(shared + "/r2.dat"), "old r2.dat\n") << c.came;
    EXPECT_EQ(test_support::read_file(shared + "/r3.dat"), "old r3.dat\n") << c.came;
    if (std::string(c.when) == "swapped") {
      EXPECT_EQ(r.err, said + "\n") << c.came;
      EXPECT_EQ(test_support::hidden_names(shared), std::vector<std::string>{}) << c.came;
      continue;
    }
    // The hidden name that the message names, and it alone beside the run's
    // record, holds the newer file, and keeps it after the other member's
    // next run.
    const std::string hidden = r.err.substr(said.size(), r.err.size() - said.size() - 2);
    EXPECT_TRUE(r.err.ends_with("'\n") && hidden.starts_with(".r1.dat.kvxtmp.") && hidden.size() == 27) << r.err;
    EXPECT_EQ(test_support::temporaries_in(shared), std::vector<std::string>{hidden}) << c.came;
    const auto next = test_support::ChildProcess(first, probe, {"many", "1", "0", "end"}, shared).wait(60);
    EXPECT_EQ(next.status, 0) << c.came << next.err;
    EXPECT_EQ(test_support::read_file(shared + "/" + hidden), "their newer r1.dat\n") << c.came;
  }
}

TEST(ResultFile, CloseAndDeleteRemovesTheFile) {
  ScratchDir dir;
  rt::open_write(100, dir.file("scratch"), rt::WriteMode::replace);
  rt::write_line(100, "x");
  rt::close_and_delete(100);
  EXPECT_FALSE(std::filesystem::exists(dir.file("scratch")));
}

// The files of a group appear together or not at all.
class FileGroupTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* name : {"r.dat", "r.abs", "r.bin"}) dir_.write(name, std::string("old ") + name + "\n");
  }
  void expect_old_files() {
    for (const char* name : {"r.dat", "r.abs", "r.bin"})
      EXPECT_EQ(dir_.read(name), std::string("old ") + name + "\n");
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.path())) ++files;
    EXPECT_EQ(files, 3) << "no temporary is left behind";
  }
  ScratchDir dir_;
};

TEST_F(FileGroupTest, MembersReplaceTheirFilesOnlyWhenTheGroupIsCommitted) {
  rt::FileGroup group;
  for (const char* name : {"r.dat", "r.abs", "r.bin"})
    rt::write_line(group.open(dir_.file(name)), std::string("new ") + name);
  for (const char* name : {"r.dat", "r.abs", "r.bin"}) EXPECT_EQ(dir_.read(name), std::string("old ") + name + "\n");
  group.commit();
  for (const char* name : {"r.dat", "r.abs", "r.bin"}) EXPECT_EQ(dir_.read(name), std::string("new ") + name + "\n");
}

TEST_F(FileGroupTest, AStopWhileALaterMemberIsWrittenLeavesEveryEarlierFile) {
  try {
    rt::FileGroup group;
    rt::write_line(group.open(dir_.file("r.dat")), "complete");
    rt::write_line(group.open(dir_.file("r.abs")), "half of it");
    rt::runtime_error("the writer failed");
  } catch (const rt::Termination&) {
  }
  expect_old_files();
}

TEST_F(FileGroupTest, AMemberThatCannotTakeItsPlaceStopsTheWholeGroup) {
  // The last member's target is a directory: the first two, complete, stay
  // unrenamed as well.
  std::filesystem::remove(dir_.file("r.bin"));
  std::filesystem::create_directory(dir_.file("r.bin"));
  rt::FileGroup group;
  for (const char* name : {"r.dat", "r.abs", "r.bin"}) rt::write_line(group.open(dir_.file(name)), "new");
  try {
    group.commit();
    FAIL();
  } catch (const rt::Termination& t) {
    EXPECT_EQ(t.status(), 2);
    EXPECT_NE(t.text().find("r.bin"), std::string::npos) << t.text();
  }
  EXPECT_EQ(dir_.read("r.dat"), "old r.dat\n");
  EXPECT_EQ(dir_.read("r.abs"), "old r.abs\n");
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.path())) ++files;
  EXPECT_EQ(files, 3);
}

// The group of a whole run: every result file the run closes waits under
// its temporary name until the run's group is committed.
TEST_F(FileGroupTest, ARunsResultsWaitForTheRunsCommit) {
  rt::FileGroup run;
  run.collect_run_results();
  const int single = rt::get_free_fid();
  rt::open_write(single, dir_.file("r.dat"));
  rt::write_line(single, "new r.dat");
  rt::close(single);
  {
    rt::FileGroup family;
    rt::write_line(family.open(dir_.file("r.abs")), "new r.abs");
    family.commit();
  }
  // Still open when the run ends: its commit closes it.
  const int open_one = rt::get_free_fid();
  rt::open_write(open_one, dir_.file("r.bin"));
  rt::write_line(open_one, "new r.bin");
  for (const char* name : {"r.dat", "r.abs", "r.bin"}) EXPECT_EQ(dir_.read(name), std::string("old ") + name + "\n");
  run.commit();
  EXPECT_FALSE(rt::is_open(open_one));
  for (const char* name : {"r.dat", "r.abs", "r.bin"}) EXPECT_EQ(dir_.read(name), std::string("new ") + name + "\n");
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.path())) ++files;
  EXPECT_EQ(files, 3);
}

TEST_F(FileGroupTest, ARunThatStopsLeavesEveryEarlierResult) {
  try {
    rt::FileGroup run;
    run.collect_run_results();
    const int single = rt::get_free_fid();
    rt::open_write(single, dir_.file("r.dat"));
    rt::write_line(single, "complete");
    rt::close(single);
    rt::FileGroup family;
    rt::write_line(family.open(dir_.file("r.abs")), "complete");
    family.commit();
    rt::runtime_error("a later writer failed");
  } catch (const rt::Termination&) {
  }
  expect_old_files();
  // The run's group is gone: a result file closed now takes its place at once.
  const int later = rt::get_free_fid();
  rt::open_write(later, dir_.file("r.bin"));
  rt::write_line(later, "later");
  rt::close(later);
  EXPECT_EQ(dir_.read("r.bin"), "later\n");
}

TEST_F(FileGroupTest, AResultWrittenTwiceInARunTakesTheLastText) {
  rt::FileGroup run;
  run.collect_run_results();
  for (const char* text : {"first text", "second text"}) {
    const int u = rt::get_free_fid();
    rt::open_write(u, dir_.file("r.dat"));
    rt::write_line(u, text);
    rt::close(u);
  }
  run.commit();
  EXPECT_EQ(dir_.read("r.dat"), "second text\n");
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.path())) ++files;
  EXPECT_EQ(files, 3);
}

// The names in a folder, in order.
std::vector<std::string> names_in(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A run may write thousands of small result files (falmont's displaced
// geometries): they wait for the run's commit as unnamed files, each with
// its descriptor (the soft limit is raised when they need it), so that no
// name of the run stands in the folder until then; the commit puts them in
// place, over an earlier family or where there was none, or they go
// together.
TEST_F(FileGroupTest, ThousandsOfMembersWaitUnnamedAndTakeTheirPlacesTogether) {
  if (!test_support::makes_unnamed_files(dir_.path())) GTEST_SKIP() << dir_.path() << " makes no unnamed files";
  const auto descriptors = [] {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
  };
  const int before = descriptors();
  const int members = 1000;
  for (const std::string round : {"discarded", "first", "second"}) {
    {
      rt::FileGroup run;
      run.collect_run_results();
      for (int k = 1; k <= members; ++k) {
        const int u = rt::get_free_fid();
        rt::open_write(u, dir_.file(std::to_string(k) + ".coord"));
        rt::write_line(u, round + " geometry " + std::to_string(k));
        rt::close(u);
      }
      EXPECT_EQ(test_support::hidden_names(dir_.path()), std::vector<std::string>{}) << round;
      EXPECT_EQ(test_support::unnamed_files_open(::getpid(), dir_.path()), members) << round;
      if (round != "discarded") run.commit();
    }
    EXPECT_EQ(test_support::hidden_names(dir_.path()), std::vector<std::string>{}) << round;
    EXPECT_EQ(names_in(dir_).size(), round == "discarded" ? 3u : 3u + members) << round;
    EXPECT_EQ(descriptors(), before) << round;
  }
  EXPECT_EQ(dir_.read("1.coord"), "second geometry 1\n");
  EXPECT_EQ(dir_.read("734.coord"), "second geometry 734\n");
  EXPECT_EQ(dir_.read("r.dat"), "old r.dat\n");
}

// Beyond the descriptors the hard limit leaves (88 where it is 600), a
// member waits in memory, so that no name of the run stands before its
// commit either: the run's end by a termination signal or SIGKILL leaves
// nothing, a complete run puts every member in place. Beyond 64 MiB of such
// members (the 168th of 400,000 bytes: 167 x 400,000 = 66,800,000 bytes
// fit in 67,108,864), a member gets its hidden name as soon as it is
// finished, with the run's record of them: a termination signal removes
// both, SIGKILL leaves them, and the next run that puts results in that
// folder removes them before its own commit and says so. (The probe writes
// its result files and waits for the signal.)
TEST(ManyResultFiles, WaitUnnamedOrInMemoryAndLeaveNothingOnceTheRunOrTheNextHasEnded) {
  struct Row {
    const char* sentence;
    const char* descriptor_limit;  // the probe's hard limit, 0 for its own
    const char* bytes;             // of each result file
    int signal;                    // 0: the run completes
    std::size_t hidden_while_waiting;
  };
  const Row rows[] = {
      {"every member unnamed, the run killed", "0", "0", SIGKILL, 0},
      {"beyond 88 descriptors in memory, the run killed", "600", "0", SIGKILL, 0},
      {"beyond 88 descriptors in memory, the run ended by SIGTERM", "600", "0", SIGTERM, 0},
      {"beyond 88 descriptors in memory, the run complete", "600", "0", 0, 0},
      {"beyond 88 descriptors and 64 MiB, the run ended by SIGTERM", "600", "400000", SIGTERM, 300 - 88 - 167},
      {"beyond 88 descriptors and 64 MiB, the run killed", "600", "400000", SIGKILL, 300 - 88 - 167},
      {"beyond 88 descriptors and 64 MiB, the run complete", "600", "400000", 0, 0},
  };
  for (const Row& row : rows) {
    ScratchDir dir;
    if (!test_support::makes_unnamed_files(dir.path())) GTEST_SKIP() << dir.path() << " makes no unnamed files";
    dir.write("r1.dat", "old r1.dat\n");
    dir.write("r300.dat", "old r300.dat\n");
    const std::vector<std::string> probe_args = {"many", "300", row.descriptor_limit, row.signal != 0 ? "wait" : "end",
                                                 row.bytes};
    test_support::ChildProcess probe(RT_PROBE, probe_args, dir.path());
    if (row.signal != 0) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
      while (!std::filesystem::exists(dir.file("written")) && probe.running() &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ASSERT_TRUE(probe.running()) << row.sentence << ": the probe ended first";
      EXPECT_EQ(test_support::temporaries_in(dir.path()).size(), row.hidden_while_waiting) << row.sentence;
      EXPECT_EQ(test_support::records_in(dir.path()).size(), row.hidden_while_waiting > 0 ? 1u : 0u) << row.sentence;
      probe.send(row.signal);
    }
    const auto r = probe.wait(120);
    EXPECT_EQ(r.signal, row.signal) << row.sentence << r.err;
    const std::size_t left = row.signal == SIGKILL ? row.hidden_while_waiting : 0;
    const std::size_t records_left = left > 0 ? 1 : 0;
    EXPECT_EQ(test_support::temporaries_in(dir.path()).size(), left) << row.sentence;
    EXPECT_EQ(test_support::records_in(dir.path()).size(), records_left) << row.sentence;
    if (row.signal != 0) {
      EXPECT_EQ(names_in(dir).size(), 3 + left + records_left) << row.sentence << ": r1.dat, r300.dat, written";
      EXPECT_EQ(dir.read("r300.dat"), "old r300.dat\n") << row.sentence;
      const auto next = test_support::run_process(RT_PROBE, {"many", "300", row.descriptor_limit, "end", row.bytes},
                                                  dir.path());
      EXPECT_EQ(next.status, 0) << row.sentence << next.err;
      const std::string said = " Removed from '.' what a killed run of this suite left: " + std::to_string(left) +
                               " temporary files (";
      EXPECT_EQ(next.out.find(said) != std::string::npos, left > 0) << row.sentence << next.out;
    } else {
      EXPECT_EQ(r.status, 0) << row.sentence << r.err;
    }
    EXPECT_EQ(test_support::hidden_names(dir.path()), std::vector<std::string>{}) << row.sentence;
    EXPECT_EQ(names_in(dir).size(), row.signal != 0 ? 301u : 300u) << row.sentence;
    EXPECT_EQ(dir.read("r300.dat").substr(0, 13), "new r300.dat\n") << row.sentence;
  }
}

// Where the file system makes no unnamed files, every result file has its
// hidden name from its first byte. A run killed with SIGKILL while it
// waits with 300 of them written leaves them, with its record, which knows
// each by its inode and time of birth: the next run removes them, says so,
// and puts its own family in place.
TEST(ManyResultFiles, NamedFromTheStartALeftoverOfAKilledRunIsProvenByItsBirth) {
  ScratchDir dir;
  struct statx found {};
  if (::statx(AT_FDCWD, dir.path().c_str(), 0, STATX_BTIME, &found) != 0 || (found.stx_mask & STATX_BTIME) == 0)
    GTEST_SKIP() << dir.path() << " keeps no time of birth";
  {
    const test_support::WithoutUnnamedFiles named;
    test_support::ChildProcess probe(RT_PROBE, {"many", "300", "0", "wait"}, dir.path());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!std::filesystem::exists(dir.file("written")) && probe.running() &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(probe.running()) << "the probe ended first";
    probe.send(SIGKILL);
    EXPECT_EQ(probe.wait(60).signal, SIGKILL);
  }
  const std::vector<std::string> left = test_support::temporaries_in(dir.path());
  ASSERT_EQ(left.size(), 300u);
  ASSERT_EQ(test_support::records_in(dir.path()).size(), 1u);
  const auto next = test_support::run_process(RT_PROBE, {"many", "300", "0", "end"}, dir.path());
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_TRUE(next.out.starts_with(" Removed from '.' what a killed run of this suite left: 300 temporary files (" +
                                   left[0] + ", "))
      << next.out;
  EXPECT_EQ(test_support::hidden_names(dir.path()), std::vector<std::string>{});
  EXPECT_EQ(names_in(dir).size(), 301u) << "r1.dat to r300.dat, written";
}

// The files named r1.dat to r<count>.dat in the folder that hold the new
// text of the probe's and the old text, with their numbers.
struct Family {
  std::vector<int> new_ones, old_ones;
};
Family family_in(const ScratchDir& dir, int count) {
  Family f;
  for (int k = 1; k <= count; ++k) {
    const std::string name = "r" + std::to_string(k) + ".dat";
    const std::string text = dir.read(name);
    if (text == "new " + name + "\n") f.new_ones.push_back(k);
    if (text == "old " + name + "\n") f.old_ones.push_back(k);
  }
  return f;
}

std::vector<int> numbers(int from, int to) {
  std::vector<int> n;
  for (int k = from; k <= to; ++k) n.push_back(k);
  return n;
}

// A run killed with SIGKILL at a step of its commit over an earlier family
// of 300 result files: as it begins (before its record's first lines are
// written, and before the record, which is an unnamed file until then,
// takes its name), just after the record took its name, before the lines
// of the members beyond the first 256 go into it (the first 256 named),
// halfway through the hidden names given to its members,
// before the first exchange, halfway through the exchanges, before the
// first earlier file is removed and before the last. The kill leaves what
// its step had done: the members exchanged so far are new, the others
// earlier, and each hidden name given so far stands (a new file's until its
// exchange, an earlier file's after it), and so does the run's record of
// them, named before its first hidden name; a run killed before its record
// had its name leaves no hidden name of a result nor any record, never an
// empty record that would prove nothing. Each leaves the folder's lock
// file, which its commit held. The next run of the same results removes
// those names and the record before its own commit, says so in one line,
// and puts its family in place whole; the lock file, which that run did not
// make, stays (a run removes only a lock file it made itself). The same where the members beyond 88 descriptors
// waited in memory.
TEST(KilledCommit, LeavesWhatItsStepHadDoneAndTheNextRunRemovesItsHiddenNames) {
  struct Row {
    const char* call;
    int n;  // killed just before the n-th call
    int exchanged;
    std::size_t hidden;
    std::size_t records;
  };
  const Row rows[] = {
      {"pwrite", 1, 0, 0, 0},          {"linkat", 1, 0, 0, 0},     {"linkat", 2, 0, 0, 1},
      {"pwrite", 2, 0, 256, 1},        {"linkat", 152, 0, 150, 1}, {"renameat2", 1, 0, 300, 1},
      {"renameat2", 151, 150, 300, 1}, {"unlink", 1, 300, 300, 1}, {"unlink", 300, 300, 1, 1},
  };
  for (const char* limit : {"0", "600"})
    for (const Row& row : rows) {
      const std::string sentence = std::string("killed before ") + row.call + " " + std::to_string(row.n) +
                                   (limit[0] == '0' ? "" : ", beyond 88 descriptors in memory");
      ScratchDir dir;
      if (!test_support::makes_unnamed_files(dir.path())) GTEST_SKIP() << dir.path() << " makes no unnamed files";
      for (int k = 1; k <= 300; ++k) dir.write("r" + std::to_string(k) + ".dat", "old r" + std::to_string(k) + ".dat\n");
      {
        const test_support::KillAtCall kill(row.call, row.n);
        const auto r = test_support::run_process(RT_PROBE, {"many", "300", limit, "end"}, dir.path());
        EXPECT_EQ(r.signal, SIGKILL) << sentence << r.err;
      }
      const Family after_kill = family_in(dir, 300);
      EXPECT_EQ(after_kill.new_ones, numbers(1, row.exchanged)) << sentence;
      EXPECT_EQ(after_kill.old_ones, numbers(row.exchanged + 1, 300)) << sentence;
      EXPECT_EQ(test_support::temporaries_in(dir.path()).size(), row.hidden) << sentence;
      const std::vector<std::string> records = test_support::records_in(dir.path());
      ASSERT_EQ(records.size(), row.records) << sentence;
      // And the folder's lock file, which the commit held when it was killed.
      EXPECT_TRUE(std::filesystem::exists(dir.file(".kvxtmp.lock"))) << sentence;
      EXPECT_EQ(test_support::hidden_names(dir.path()).size(), row.hidden + row.records + 1) << sentence;
      const std::vector<std::string> left = test_support::temporaries_in(dir.path());

      const auto next = test_support::run_process(RT_PROBE, {"many", "300", limit, "end"}, dir.path());
      EXPECT_EQ(next.status, 0) << sentence << next.err;
      // One line: how many temporaries, the first of them by name, and the
      // record.
      const std::string said = " Removed from '.' what a killed run of this suite left: ";
      if (records.empty())
        EXPECT_EQ(next.out, "") << sentence;
      else if (left.empty())
        EXPECT_EQ(next.out, said + "1 record of temporaries (" + records[0] + ")\n") << sentence;
      else
        EXPECT_TRUE(next.out.starts_with(said + std::to_string(left.size()) +
                                         (left.size() == 1 ? " temporary file (" : " temporary files (") + left[0]) &&
                    next.out.ends_with(" and their record (" + records[0] + ")\n") &&
                    std::count(next.out.begin(), next.out.end(), '\n') == 1)
            << sentence << "\n" << next.out;
      EXPECT_EQ(test_support::hidden_names(dir.path()), std::vector<std::string>{".kvxtmp.lock"}) << sentence;
      EXPECT_EQ(family_in(dir, 300).new_ones, numbers(1, 300)) << sentence;
      EXPECT_EQ(names_in(dir).size(), 301u) << sentence;
    }
}

// A member's run (user 2001) killed with SIGKILL midway through its commit
// of 300 files over another member's earlier family (user 2000) in a
// group's shared folder (2775): 150 of the other member's files stand
// under hidden names of the killed run. The next run of either member
// (here one that writes r1.dat alone) puts every one of them back under
// its name, says so in a line, and leaves none of them hidden; a run of
// the killed run's user removes its own leftovers too, and then no hidden
// name is left but the folder's lock file, which the killed commit made.
TEST(KilledCommit, InAGroupsFolderEveryFileItHidIsPutBackByTheNextRunOfEitherMember) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root acts as two members of a group";
  const test_support::OtherUser first = {2000, 3000}, second = {2001, 3000};
  for (const bool by_the_owner : {false, true}) {
    const std::string sentence = by_the_owner ? "the next run is the owner's" : "the next run is the killed run's user's";
    ScratchDir top;
    ::chmod(top.path().c_str(), 0755);
    const std::string probe = top.file("rt_probe"), shared = top.file("shared");
    std::filesystem::copy_file(RT_PROBE, probe);
    std::filesystem::create_directory(shared);
    if (!test_support::makes_unnamed_files(shared)) GTEST_SKIP() << shared << " makes no unnamed files";
    const auto name = [&](int k) { return shared + "/r" + std::to_string(k) + ".dat"; };
    for (int k = 1; k <= 300; ++k) {
      test_support::write_file(name(k), "old r" + std::to_string(k) + ".dat\n");
      ASSERT_EQ(::chown(name(k).c_str(), first.uid, first.gid), 0);
      ::chmod(name(k).c_str(), 0664);
    }
    ASSERT_EQ(::chown(shared.c_str(), first.uid, first.gid), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 02775), 0);
    const auto hidden_of = [&](uid_t owner) {
      std::size_t n = 0;
      for (const std::string& hidden : test_support::temporaries_in(shared)) {
        struct stat st {};
        n += ::lstat((shared + "/" + hidden).c_str(), &st) == 0 && st.st_uid == owner ? 1 : 0;
      }
      return n;
    };
    {
      const test_support::KillAtCall kill("renameat2", 151);
      const auto r = test_support::ChildProcess(second, probe, {"many", "300", "0", "end"}, shared).wait(120);
      EXPECT_EQ(r.signal, SIGKILL) << sentence << r.err;
    }
    ASSERT_EQ(hidden_of(first.uid), 150u) << sentence;

    const auto next = test_support::ChildProcess(by_the_owner ? first : second, probe, {"many", "1", "0", "end"}, shared)
                          .wait(120);
    EXPECT_EQ(next.status, 0) << sentence << next.err;
    EXPECT_TRUE(next.out.starts_with(
        " Put back under their names in '.' what a killed run of this suite had hidden: 150 files ("))
        << sentence << "\n" << next.out;
    EXPECT_EQ(hidden_of(first.uid), 0u) << sentence;
    EXPECT_EQ(test_support::read_file(name(1)), "new r1.dat\n") << sentence;
    for (int k = 2; k <= 300; ++k) {
      EXPECT_EQ(test_support::read_file(name(k)), "old r" + std::to_string(k) + ".dat\n") << sentence << " r" << k;
      struct stat st {};
      EXPECT_TRUE(::lstat(name(k).c_str(), &st) == 0 && st.st_uid == first.uid) << sentence << " r" << k;
    }
    if (by_the_owner) {
      // The killed run's own files are its user's to remove.
      const auto again = test_support::ChildProcess(second, probe, {"many", "1", "0", "end"}, shared).wait(120);
      EXPECT_EQ(again.status, 0) << sentence << again.err;
    }
    // (The lock file that the killed commit made stays: no later run made it.)
    EXPECT_EQ(test_support::hidden_names(shared), std::vector<std::string>{".kvxtmp.lock"}) << sentence;
  }
}

// What a run removes before its commit is what runs of the suite that were
// killed left in that folder, by their records' proof, and nothing else. A
// run killed with SIGKILL in its commit of 20 files over an earlier family
// leaves the 20 earlier files under hidden names and its record; beside
// them stand files that a user or another program made: named like hidden
// copies of results, of the form that earlier builds gave their
// temporaries or of the hidden form itself, a hard link, a file a loop
// appends to, another user's file, and two of the killed run's leftovers
// that the user took for their own (one linked under another name, one
// replaced by a file of the user's under the same name). The next run
// removes the 18 other leftovers and the record, says so in one line, and
// leaves every other file as it was, the loop's file with every line it
// appended. A copy of the folder as the killed run left it (the record and
// its temporaries copied) proves nothing: a run there removes nothing.
TEST(LeftoverTemporaries, OnlyWhatAKilledRunOfTheSuiteLeftGoesAndTheNextRunSaysSo) {
  struct Row {
    const char* name;
    const char* what;  // how the file was made
  };
  const Row rows[] = {
      {".r1.dat.backup", "file"},        {".r1.dat.bak001", "file"},
      {".r1.dat.old123", "file"},        {".r2.dat.v2save", "file"},
      {".r3.dat.before", "file"},        {".r4.dat.a1B2c3", "file"},
      {".r4.dat.kvxtmp.a1B2c3d4e5F6", "file"}, {".r5.dat.hlink1", "hard link"},
      {".r6.dat.append", "loop"},        {".r7.dat.theirs", "another user's"},
  };
  ScratchDir dir;
  if (!test_support::makes_unnamed_files(dir.path())) GTEST_SKIP() << dir.path() << " makes no unnamed files";
  for (int k = 1; k <= 20; ++k) dir.write("r" + std::to_string(k) + ".dat", "old r" + std::to_string(k) + ".dat\n");
  {
    const test_support::KillAtCall kill("unlink", 1);
    EXPECT_EQ(test_support::run_process(RT_PROBE, {"many", "20", "0", "end"}, dir.path()).signal, SIGKILL);
  }
  const std::vector<std::string> left = test_support::temporaries_in(dir.path());
  const std::vector<std::string> records = test_support::records_in(dir.path());
  ASSERT_EQ(left.size(), 20u);
  ASSERT_EQ(records.size(), 1u);
  ScratchDir copy;
  std::filesystem::copy(dir.path(), copy.path(),
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);

  // Only root can give a file to another user.
  const auto planted_here = [](const Row& row) { return std::string(row.what) != "another user's" || ::geteuid() == 0; };
  std::unique_ptr<test_support::AppendingLoop> loop;
  for (const Row& row : rows) {
    if (!planted_here(row)) continue;
    const std::string what = row.what;
    if (what == "hard link") {
      ASSERT_EQ(::link(dir.file("r5.dat").c_str(), dir.file(row.name).c_str()), 0);
    } else if (what == "loop") {
      loop = std::make_unique<test_support::AppendingLoop>(dir.file(row.name));
    } else {
      dir.write(row.name, std::string(row.name) + "\n");
      if (what == "another user's") {
        ASSERT_EQ(::lchown(dir.file(row.name).c_str(), 65534, 65534), 0);
      }
    }
  }
  // Two leftovers the user took for their own.
  const std::string linked = left[0], replaced = left[1];
  ASSERT_EQ(::link(dir.file(linked).c_str(), dir.file("kept by the user").c_str()), 0);
  const std::string linked_text = dir.read(linked);
  ASSERT_EQ(::unlink(dir.file(replaced).c_str()), 0);
  dir.write(replaced, "the user's own\n");

  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto r = test_support::run_process(RT_PROBE, {"many", "20", "0", "end"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string said = " Removed from '.' what a killed run of this suite left: 18 temporary files (" + left[2] +
                           ", " + left[3] + ", " + left[4] + " and 15 more) and their record (" + records[0] + ")\n";
  EXPECT_EQ(r.out, said);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const int appended = loop ? loop->stop() : 0;

  for (const Row& row : rows) {
    if (!planted_here(row)) continue;
    const std::string what = row.what;
    const std::string expected = what == "loop"        ? test_support::AppendingLoop::text_of(appended)
                                 : what == "hard link" ? std::string("new r5.dat\n")
                                                       : std::string(row.name) + "\n";
    EXPECT_EQ(dir.read(row.name), expected) << row.name;
  }
  EXPECT_GT(appended, 20);
  std::vector<std::string> staying = {".r4.dat.kvxtmp.a1B2c3d4e5F6", linked, replaced};
  std::sort(staying.begin(), staying.end());
  EXPECT_EQ(test_support::temporaries_in(dir.path()), staying);
  EXPECT_EQ(dir.read(linked), linked_text);
  EXPECT_EQ(dir.read(replaced), "the user's own\n");
  EXPECT_EQ(test_support::records_in(dir.path()), std::vector<std::string>{});
  EXPECT_EQ(family_in(dir, 20).new_ones, numbers(1, 20));

  const auto in_copy = test_support::run_process(RT_PROBE, {"many", "20", "0", "end"}, copy.path());
  EXPECT_EQ(in_copy.status, 0) << in_copy.err;
  EXPECT_EQ(in_copy.out, "");
  EXPECT_EQ(test_support::temporaries_in(copy.path()), left);
  EXPECT_EQ(test_support::records_in(copy.path()), records);
}

// A run whose temporaries stand while it runs (beyond the descriptors and
// 64 MiB of text in memory) holds its record locked: another run that
// commits results of the same names in that folder meanwhile removes none
// of them, and a run of an earlier build, which kept no record, has none
// of its temporaries removed either. The running run's termination signal
// then removes its own.
TEST(LeftoverTemporaries, TheTemporariesOfARunThatIsStillRunningStay) {
  ScratchDir dir;
  if (!test_support::makes_unnamed_files(dir.path())) GTEST_SKIP() << dir.path() << " makes no unnamed files";
  test_support::ChildProcess running(RT_PROBE, {"many", "300", "600", "wait", "400000"}, dir.path());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!std::filesystem::exists(dir.file("written")) && running.running() &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(running.running());
  const std::vector<std::string> waiting = test_support::temporaries_in(dir.path());
  EXPECT_EQ(waiting.size(), 45u);
  dir.write(".r1.dat.Xy12Zw", "a temporary of an earlier build's running run\n");

  const auto r = test_support::run_process(RT_PROBE, {"many", "300", "0", "end"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(test_support::temporaries_in(dir.path()), waiting);
  EXPECT_EQ(dir.read(".r1.dat.Xy12Zw"), "a temporary of an earlier build's running run\n");
  EXPECT_EQ(family_in(dir, 300).new_ones, numbers(1, 300));

  running.send(SIGTERM);
  EXPECT_EQ(running.wait(60).signal, SIGTERM);
  EXPECT_EQ(test_support::temporaries_in(dir.path()), std::vector<std::string>{});
  EXPECT_EQ(test_support::records_in(dir.path()), std::vector<std::string>{});
}

// Another process that holds a folder locked against the commits of the
// suite's runs, as a script's "flock -o FOLDER/.kvxtmp.lock sleep" does
// (flock(1) makes the lock file where none stands, holds the lock and lets
// its command run without it): held from construction until it goes, when
// the lock goes. (The lock file that flock(1) made stays: it is no run's.)
class FolderLockHolder {
public:
  explicit FolderLockHolder(const ScratchDir& dir)
      : dir_(dir), flock_("/usr/bin/flock", {"-o", dir.file(".kvxtmp.lock"), "/bin/sleep", "120"}, dir.path()) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!held() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FolderLockHolder() { let_go(); }
  FolderLockHolder(const FolderLockHolder&) = delete;
  FolderLockHolder& operator=(const FolderLockHolder&) = delete;

  // Whether some process holds the folder's lock file locked.
  bool held() const {
    const int fd = ::open(dir_.file(".kvxtmp.lock").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return busy;
  }
  pid_t pid() const { return flock_.pid(); }
  void let_go() {
    flock_.send(SIGKILL);
    flock_.wait();
    for (pid_t sleeping : test_support::processes_in(dir_.path(), "sleep")) ::kill(sleeping, SIGKILL);
  }

private:
  const ScratchDir& dir_;
  test_support::ChildProcess flock_;
};

// The status that a shell writes into the file "status" of the folder once
// the runs it started have ended (at most a minute from now; empty when it
// has not).
std::string status_once_written(const ScratchDir& dir) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::string status;
  while (!status.ends_with("\n") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    status = test_support::read_file(dir.file("status"));
  }
  return status;
}

// A record of a killed run that names, beside its own leftovers, a file
// outside its folder with that file's very mark: above it ("../x"), below
// it ("./sub/x", "sub/x"), by an absolute path, or "." or "..". Such a
// record is no record of a run of the suite: the next run removes nothing
// by it, neither the file named nor the leftovers it lists nor the record
// itself, and puts its own family in place. (The run's folder is "run",
// in a folder of the test's own.)
TEST(LeftoverTemporaries, ARecordThatNamesAFileOutsideItsFolderRemovesNothing) {
  ScratchDir top;
  if (!test_support::makes_unnamed_files(top.path())) GTEST_SKIP() << top.path() << " makes no unnamed files";
  const std::string run = top.file("run");
  const std::string absolute = top.file("elsewhere/.x.kvxtmp.ABSOLUTE0001");
  struct Row {
    const char* listed;  // as the record lists it
    std::string file;    // the file it leads to from the run's folder
  };
  const Row rows[] = {{"../.x.kvxtmp.PARENT000001", top.file(".x.kvxtmp.PARENT000001")},
                      {"./sub/.y.kvxtmp.SUBSUB000001", run + "/sub/.y.kvxtmp.SUBSUB000001"},
                      {"sub/.y.kvxtmp.SUBSUB000001", run + "/sub/.y.kvxtmp.SUBSUB000001"},
                      {absolute.c_str(), absolute},
                      {".", run},
                      {"..", top.path()}};
  for (const Row& row : rows) {
    const std::string sentence = std::string("a record naming ") + row.listed;
    std::filesystem::remove_all(run);
    std::filesystem::create_directories(run + "/sub");
    std::filesystem::create_directories(top.file("elsewhere"));
    for (int k = 1; k <= 5; ++k)
      test_support::write_file(run + "/r" + std::to_string(k) + ".dat", "old r" + std::to_string(k) + ".dat\n");
    {
      const test_support::KillAtCall kill("unlink", 1);
      EXPECT_EQ(test_support::run_process(RT_PROBE, {"many", "5", "0", "end"}, run).signal, SIGKILL) << sentence;
    }
    const std::vector<std::string> left = test_support::temporaries_in(run);
    const std::vector<std::string> records = test_support::records_in(run);
    ASSERT_EQ(left.size(), 5u) << sentence;
    ASSERT_EQ(records.size(), 1u) << sentence;
    if (!std::filesystem::is_directory(row.file)) test_support::write_file(row.file, "a file of the user's\n");
    struct statx found {};
    ASSERT_TRUE(rt::look_at_file(AT_FDCWD, row.file.c_str(), found)) << sentence;
    const rt::FileMark mark = rt::mark_of(found);
    char line[128];
    std::snprintf(line, sizeof line, "+ %016llx %016llx %016llx %016llx ", static_cast<unsigned long long>(mark.inode),
                  static_cast<unsigned long long>(mark.size), static_cast<unsigned long long>(mark.modified_ns),
                  static_cast<unsigned long long>(mark.born_ns));
    std::ofstream(run + "/" + records[0], std::ios::app) << line << row.listed << "\n";

    const auto next = test_support::run_process(RT_PROBE, {"many", "5", "0", "end"}, run);
    EXPECT_EQ(next.status, 0) << sentence << next.err;
    EXPECT_EQ(next.out, "") << sentence;
    EXPECT_TRUE(std::filesystem::exists(row.file)) << sentence;
    if (!std::filesystem::is_directory(row.file)) {
      EXPECT_EQ(test_support::read_file(row.file), "a file of the user's\n") << sentence;
    }
    EXPECT_EQ(test_support::temporaries_in(run), left) << sentence;
    EXPECT_EQ(test_support::records_in(run), records) << sentence;
    EXPECT_EQ(test_support::read_file(run + "/r5.dat"), "new r5.dat\n") << sentence;
    std::filesystem::remove(top.file(".x.kvxtmp.PARENT000001"));
  }
}

// Files made by hand under names of the form of a record of temporaries,
// each with a first line that names its own device and inode as a run's
// record does: one that lists only files of the user's that are no
// temporaries (notes.txt and results.dat, each with its very mark), one
// that lists them beside a hidden name of a temporary (a file of the user's
// under that name, with its mark), and one that lists nothing. None of them
// is a run's record, which lists hidden names alone, each before it is
// made: the next run in the folder removes none of them nor any file they
// list, says nothing of them, and puts its family in place.
TEST(LeftoverTemporaries, ARecordThatListsNoTemporaryOrAnyOtherFileRemovesNothing) {
  ScratchDir dir;
  const std::vector<std::string> files = {"notes.txt", "results.dat", ".r1.dat.kvxtmp.a1B2c3D4e5F6"};
  for (const std::string& name : files) dir.write(name, "the user's " + name + "\n");
  // The line of a record for the file name, with the file's mark.
  const auto line_of = [&](const std::string& name) {
    struct statx found {};
    EXPECT_TRUE(rt::look_at_file(AT_FDCWD, dir.file(name).c_str(), found)) << name;
    const rt::FileMark mark = rt::mark_of(found);
    char numbers[128];
    std::snprintf(numbers, sizeof numbers, "+ %016llx %016llx %016llx %016llx ",
                  static_cast<unsigned long long>(mark.inode), static_cast<unsigned long long>(mark.size),
                  static_cast<unsigned long long>(mark.modified_ns), static_cast<unsigned long long>(mark.born_ns));
    return numbers + name + "\n";
  };
  struct Row {
    const char* record;
    std::vector<std::string> listed;
  };
  const Row rows[] = {{".kvxtmp.N0tesAndDat1.record", {"notes.txt", "results.dat"}},
                      {".kvxtmp.BesideATemp2.record", {"notes.txt", ".r1.dat.kvxtmp.a1B2c3D4e5F6", "results.dat"}},
                      {".kvxtmp.ListsNothin3.record", {}}};
  std::vector<std::string> records;
  for (const Row& row : rows) {
    const std::string path = dir.write(row.record, "");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    char heading[128];
    std::snprintf(heading, sizeof heading, "kvx suite record of temporaries, device %016llx inode %016llx\n",
                  static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino));
    std::string text = heading;
    for (const std::string& name : row.listed) text += line_of(name);
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
    records.push_back(row.record);
  }
  std::sort(records.begin(), records.end());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));

  const auto r = test_support::run_process(RT_PROBE, {"many", "3", "0", "end"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  for (const std::string& name : files) EXPECT_EQ(dir.read(name), "the user's " + name + "\n") << name;
  EXPECT_EQ(test_support::records_in(dir.path()), records);
  EXPECT_EQ(family_in(dir, 3).new_ones, numbers(1, 3));
}

// A drop folder (1733, root's) that a run's user (nobody) may write into
// but not list: no run of the user's can find there what killed runs left,
// and the run says so once it has put its results in place.
TEST(LeftoverTemporaries, ARunInAFolderItCannotListSaysThatWhatKilledRunsLeftThereStays) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root acts as the owner of a drop folder and as its user";
  ScratchDir top;
  ::chmod(top.path().c_str(), 0755);
  const std::string probe = top.file("rt_probe"), drop = top.file("drop");
  std::filesystem::copy_file(RT_PROBE, probe);
  std::filesystem::create_directory(drop);
  ::chmod(drop.c_str(), 01733);
  const auto r = test_support::ChildProcess(test_support::nobody, probe, {"many", "3", "0", "end"}, drop).wait(60);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            " Note: this run cannot list the folder '.', so it cannot remove what killed runs of this suite may have "
            "left there (hidden files named '.<name>.kvxtmp.<12 letters or digits>' and their records "
            "'.kvxtmp.<12 letters or digits>.record'): those stay until someone who can list the folder removes "
            "them.\n");
  EXPECT_EQ(test_support::read_file(drop + "/r3.dat"), "new r3.dat\n");
  EXPECT_EQ(test_support::hidden_names(drop), std::vector<std::string>{});
}

// A run started as another user (nobody) from a program and a preloaded
// library that lie in a folder that user may not pass (0700, as a clone in
// a private home folder or in a folder of mktemp -d): the program runs, and
// the library is loaded into it, as from a folder open to everyone. Here
// the library kills the run at its first exchange of a result with its
// earlier file; without it the run puts its results in place.
TEST(StartAsAnotherUser, ReachesAProgramAndItsPreloadedLibraryInAFolderThatUserMayNotPass) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root starts a program as another user";
  for (const bool preloaded : {false, true}) {
    const std::string sentence = preloaded ? "the library preloaded" : "no library preloaded";
    ScratchDir top, shared;
    ASSERT_EQ(::chmod(top.path().c_str(), 0700), 0);
    const std::string probe = top.file("rt_probe"), library = top.file("kill_at_call.so");
    std::filesystem::copy_file(RT_PROBE, probe);
    std::filesystem::copy_file(KVX_KILL_AT_CALL_LIBRARY, library);
    ::chmod(shared.path().c_str(), 0755);
    for (const char* name : {"r1.dat", "r2.dat", "r3.dat"}) shared.write(name, std::string("old ") + name + "\n");
    for (const auto& e : std::filesystem::directory_iterator(shared.path()))
      ASSERT_EQ(::chown(e.path().c_str(), test_support::nobody.uid, test_support::nobody.gid), 0);
    ASSERT_EQ(::chown(shared.path().c_str(), test_support::nobody.uid, test_support::nobody.gid), 0);
    const test_support::PreloadedStandIn kill(library.c_str(), "KVX_TEST_KILL_AT", preloaded ? "renameat2 1" : nullptr);
    const auto r =
        test_support::ChildProcess(test_support::nobody, probe, {"many", "3", "0", "end"}, shared.path()).wait(60);
    if (preloaded) {
      EXPECT_EQ(r.signal, SIGKILL) << sentence << ": status " << r.status << r.err;
      EXPECT_EQ(shared.read("r1.dat"), "old r1.dat\n") << sentence;
    } else {
      EXPECT_EQ(r.status, 0) << sentence << r.err;
      EXPECT_EQ(shared.read("r3.dat"), "new r3.dat\n") << sentence;
    }
  }
}

// Two runs whose commits overlap in a folder where no lock is taken: the
// folder's lock file held by the script that started both ("flock
// .kvxtmp.lock sh -c 'a & b & wait'"), which both know for their own. Each
// looks again at a result's name
// as its member moves there, so that what stands there then is in its
// record and goes, whichever run put it there: both end with status 0, the
// folder holds the family of 2,000 files and no hidden name (nor a record).
// Three trials. Then two runs in a drop folder (1733) that their user may
// write into but not list, which lock the lock file they make there and
// commit one after the other: the same end, three trials.
TEST(OverlappingCommits, WhereNoLockIsTakenLeaveNoHiddenName) {
  constexpr int count = 2000;
  const auto earlier_family = [](const std::string& folder) {
    for (int k = 1; k <= count; ++k)
      test_support::write_file(folder + "/r" + std::to_string(k) + ".dat", "old r" + std::to_string(k) + ".dat\n");
  };
  for (int trial = 1; trial <= 3; ++trial) {
    const std::string sentence = "starter holds the folder, trial " + std::to_string(trial);
    ScratchDir dir;
    earlier_family(dir.path());
    const std::string script = R"(("$0" many 2000 0 end > a.out 2>&1; echo $? > a.status) & )"
                               R"(("$0" many 2000 0 end > b.out 2>&1; echo $? > b.status) & wait)";
    const auto started =
        test_support::run_process("/usr/bin/flock", {dir.file(".kvxtmp.lock"), "/bin/sh", "-c", script, RT_PROBE},
                                  dir.path());
    EXPECT_EQ(started.status, 0) << sentence << started.err;
    EXPECT_EQ(dir.read("a.status") + dir.read("b.status"), "0\n0\n")
        << sentence << dir.read("a.out") << dir.read("b.out");
    // (The lock file is the one flock(1) made: it stays.)
    EXPECT_EQ(test_support::hidden_names(dir.path()), std::vector<std::string>{".kvxtmp.lock"}) << sentence;
    EXPECT_EQ(family_in(dir, count).new_ones, numbers(1, count)) << sentence;
  }
  if (::geteuid() != 0) GTEST_SKIP() << "only root acts as the owner of a drop folder and as its user";
  for (int trial = 1; trial <= 3; ++trial) {
    const std::string sentence = "a drop folder, trial " + std::to_string(trial);
    ScratchDir top;
    ::chmod(top.path().c_str(), 0755);
    const std::string probe = top.file("rt_probe"), drop = top.file("drop");
    std::filesystem::copy_file(RT_PROBE, probe);
    std::filesystem::create_directory(drop);
    earlier_family(drop);
    for (const auto& e : std::filesystem::directory_iterator(drop))
      ASSERT_EQ(::lchown(e.path().c_str(), test_support::nobody.uid, test_support::nobody.gid), 0);
    ::chmod(drop.c_str(), 01733);
    test_support::ChildProcess a(test_support::nobody, probe, {"many", "2000", "0", "end"}, drop);
    test_support::ChildProcess b(test_support::nobody, probe, {"many", "2000", "0", "end"}, drop);
    const auto ra = a.wait(120), rb = b.wait(120);
    EXPECT_EQ(ra.status, 0) << sentence << ra.err;
    EXPECT_EQ(rb.status, 0) << sentence << rb.err;
    EXPECT_EQ(test_support::hidden_names(drop), std::vector<std::string>{}) << sentence;
    EXPECT_EQ(test_support::read_file(drop + "/r1.dat"), "new r1.dat\n") << sentence;
    EXPECT_EQ(test_support::read_file(drop + "/r2000.dat"), "new r2000.dat\n") << sentence;
  }
}

// A run's commit takes its folder's lock (a flock of the folder) and waits
// while another process holds it, as another run does for its commit: it
// says so on standard error, naming the folder and the process that holds
// it, and its results take their places only once that process has let go.
// A run started by a process that holds the folder's lock itself (a
// script's "flock .kvxtmp.lock program") does not wait for it, which would
// be for ever; nor is a run held up by a flock of the folder itself, the
// lock a script takes for ends of its own ("flock . program").
TEST(CommitLock, ACommitWaitsWhileAnotherProcessHoldsTheFolderSayingSoButNotForItsStarter) {
  ScratchDir dir;
  FolderLockHolder holder(dir);
  ASSERT_TRUE(holder.held());
  test_support::ChildProcess run(RT_PROBE, {"many", "3", "0", "end"}, dir.path());
  const std::string said = "The folder '.' is locked by process " + std::to_string(holder.pid()) + " (flock) of " +
                           test_support::own_user() +
                           ": this run puts its results in place once the lock is let go, or ends after "
                           "600 s.\n";
  EXPECT_EQ(test_support::error_once_it_holds(run, said), said);
  EXPECT_TRUE(run.running());
  EXPECT_FALSE(std::filesystem::exists(dir.file("r1.dat")));
  holder.let_go();
  const auto r = run.wait(60);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.read("r3.dat"), "new r3.dat\n");

  for (const std::string& locked : {dir.path(), dir.file(".kvxtmp.lock")}) {
    const auto started = test_support::run_process(
        "/usr/bin/timeout", {"20", "/usr/bin/flock", locked, RT_PROBE, "many", "3", "0", "end"}, dir.path());
    EXPECT_EQ(started.status, 0) << locked << ": 124, the run waited for its starter's lock\n" << started.err;
    EXPECT_EQ(started.err, "") << locked;
  }
}

// A run started in the background by a script under the folder's lock
// ("flock . sh -c '(program &)'"), whose flock(1) and shell end at once:
// the lock stays with the descriptor the run inherited, so the run holds
// the lock itself and puts its results in place without waiting (for
// ever) on its own lock. (The shell writes the run's status into "status"
// once it ends.)
TEST(CommitLock, ARunStartedUnderALockItInheritedFinishes) {
  ScratchDir dir;
  const std::string script = R"(("$0" many 3 0 end > out 2>&1; echo $? > status) &)";
  const auto started =
      test_support::run_process("/usr/bin/flock", {dir.path(), "/bin/sh", "-c", script, RT_PROBE}, dir.path());
  ASSERT_EQ(started.status, 0) << started.err;
  const std::string status = status_once_written(dir);
  for (pid_t waiting : test_support::processes_in(dir.path(), "rt_probe")) ::kill(waiting, SIGKILL);
  EXPECT_EQ(status, "0\n") << "the run waited for a minute on the lock it holds itself\n" << dir.read("out");
  EXPECT_EQ(dir.read("r3.dat"), "new r3.dat\n");
}

// A run whose starting script took the folder's lock through an open file
// of its own and did not pass that descriptor on (or whose launcher did
// not: mpirun passes none to its ranks), with the flock(1) that took it
// ended: the lock is held through an open file of a process the run
// descends from, so it is the run's own, and the run puts its results in
// place at once (bounded here at a minute, which status 124 would mean)
// with status 0 and nothing on standard error. Exclusive and shared locks,
// taken by the script's shell or by a subshell of it.
TEST(CommitLock, ARunWhoseStarterHoldsTheLockThroughAnOpenFileFinishes) {
  // (A command after the run keeps the shell from becoming the run.)
  const char* const scripts[] = {
      R"(exec 9<.; flock 9; "$0" many 3 0 end 9<&-; exit $?)",
      R"(exec 9<.; flock -s 9; "$0" many 3 0 end 9<&-; exit $?)",
      R"((flock 9; "$0" many 3 0 end 9<&-; exit $?) 9<.)",
  };
  for (const char* script : scripts) {
    ScratchDir dir;
    const auto r =
        test_support::run_process("/usr/bin/timeout", {"60", "/bin/bash", "-c", script, RT_PROBE}, dir.path());
    EXPECT_EQ(r.status, 0) << script << "\n" << r.err;
    EXPECT_EQ(r.err, "") << script;
    EXPECT_EQ(dir.read("r3.dat"), "new r3.dat\n") << script;
  }
}

// Root's script that locks the folder and starts the run as another user
// with the locked descriptor closed ("exec 9<.; flock 9; setpriv
// --reuid=... program 9<&-"): the run cannot read its root ancestor's
// descriptors, and the flock(1) that took the lock has ended; the lock is
// the script's own business, and the run puts its results in place at
// once with status 0 (bounded here at a minute, which status 124 or a
// kill would mean), saying nothing. The same where this test is the
// script: a child of it takes the lock through its open file and ends,
// then the run starts as another user without the descriptor. (The
// runs' own exclusion is the lock of the folder's lock file, which no such
// script takes.) A lock of the lock file that a process outside the run's
// ancestry took and that is held through an open file of another process
// is still waited for.
TEST(CommitLock, ARunThatRootsScriptStartsAsAnotherUserUnderItsLockFinishesAtOnce) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root starts a run as another user";
  const auto shared_folder = [](ScratchDir& top) {
    ::chmod(top.path().c_str(), 0755);
    std::filesystem::copy_file(RT_PROBE, top.file("rt_probe"));
    std::filesystem::create_directory(top.file("shared"));
    ::chmod(top.file("shared").c_str(), 0777);
    return top.file("shared");
  };
  if (std::filesystem::exists("/usr/bin/setpriv")) {
    ScratchDir top;
    const std::string shared = shared_folder(top);
    const std::string script = R"(exec 9<.; flock 9; setpriv --reuid=65534 --regid=65534 --clear-groups )"
                               R"("$0" many 3 0 end 9<&-; exit $?)";
    const auto began = std::chrono::steady_clock::now();
    const auto r = test_support::run_process("/usr/bin/timeout",
                                             {"60", "/bin/bash", "-c", script, top.file("rt_probe")}, shared);
    EXPECT_EQ(r.status, 0) << "124: the run waited for its script's lock\n" << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20));
    EXPECT_EQ(test_support::read_file(shared + "/r3.dat"), "new r3.dat\n");
  }
  {
    ScratchDir top;
    const std::string shared = shared_folder(top);
    const int folder = ::open(shared.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const pid_t taker = ::fork();
    if (taker == 0) ::_exit(::flock(folder, LOCK_EX) == 0 ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(taker, &status, 0), taker);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto began = std::chrono::steady_clock::now();
    const auto r = test_support::ChildProcess(test_support::nobody, top.file("rt_probe"), {"many", "3", "0", "end"},
                                              shared)
                       .wait(60);
    ::close(folder);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20));
    EXPECT_EQ(test_support::read_file(shared + "/r3.dat"), "new r3.dat\n");
  }
  {
    ScratchDir dir;
    test_support::ChildProcess holder("/bin/bash", {"-c", "exec 9<>.kvxtmp.lock; flock 9; exec sleep 120"},
                                      dir.path());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto locked = [&] {
      const int fd = ::open(dir.file(".kvxtmp.lock").c_str(), O_RDONLY | O_CLOEXEC);
      const bool busy = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
      if (fd >= 0) ::close(fd);
      return busy;
    };
    while (!locked() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(locked());
    test_support::ChildProcess run(RT_PROBE, {"many", "3", "0", "end"}, dir.path());
    const std::string said = "this run puts its results in place once the lock is let go";
    EXPECT_NE(test_support::error_once_it_holds(run, said).find(said), std::string::npos);
    EXPECT_TRUE(run.running());
    EXPECT_FALSE(std::filesystem::exists(dir.file("r1.dat")));
    holder.send(SIGKILL);
    holder.wait();
    const auto r = run.wait(60);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("r3.dat"), "new r3.dat\n");
  }
}

// This test is the long-lived root ancestor of the run (a root shell, a
// batch system's daemon): after it started, another user takes the
// folder's lock with flock(1) ("flock -o .kvxtmp.lock sleep"), and then a
// member's run starts as a user of its own. The run cannot read the
// holder's descriptors and cannot know the lock for its own: it waits,
// naming the folder and the holder on standard error, and puts its results
// in place only once the holder has let go, with status 0. The same
// user's flock of the folder itself ("exec 8<.; flock 8") is a lock of
// theirs that holds no run: the run commits at once, saying nothing.
TEST(CommitLock, AStrangersLockTakenAfterALongLivedRootAncestorStartedIsWaitedForAndNamed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root acts as the ancestor of another user's run and as a stranger";
  const test_support::OtherUser member = {2001, 3000};
  ScratchDir top;
  ::chmod(top.path().c_str(), 0755);
  const std::string probe = top.file("rt_probe"), shared = top.file("shared");
  std::filesystem::copy_file(RT_PROBE, probe);
  std::filesystem::create_directory(shared);
  ::chmod(shared.c_str(), 0777);
  {
    test_support::ChildProcess stranger(test_support::nobody, "/usr/bin/flock",
                                        {"-o", shared + "/.kvxtmp.lock", "/bin/sleep", "120"}, shared);
    ASSERT_TRUE(test_support::flock_held_within_a_minute(shared + "/.kvxtmp.lock"));
    test_support::ChildProcess run(member, probe, {"many", "3", "0", "end"}, shared);
    // (The member's run cannot read the stranger's descriptors: the lock
    // file's owner is named too.)
    const std::string said = "The folder '.' is locked by process " + std::to_string(stranger.pid()) +
                             " (flock) of user nobody, on the lock file, which belongs to user nobody: this run "
                             "puts its results in place once the lock is let go, or ends after "
                             "600 s.\n";
    EXPECT_EQ(test_support::error_once_it_holds(run, said), said);
    EXPECT_TRUE(run.running());
    EXPECT_FALSE(std::filesystem::exists(shared + "/r1.dat"));
    stranger.send(SIGKILL);
    stranger.wait();
    for (pid_t sleeping : test_support::processes_in(shared, "sleep")) ::kill(sleeping, SIGKILL);
    const auto r = run.wait(60);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test_support::read_file(shared + "/r3.dat"), "new r3.dat\n");
    // The lock file is flock(1)'s, made by the stranger: it stays.
    EXPECT_EQ(test_support::hidden_names(shared), std::vector<std::string>{".kvxtmp.lock"});
  }
  {
    test_support::ChildProcess stranger(test_support::nobody, "/bin/bash", {"-c", "exec 8<.; flock 8; exec sleep 120"},
                                        shared);
    ASSERT_TRUE(test_support::flock_held_within_a_minute(shared));
    const auto began = std::chrono::steady_clock::now();
    const auto r = test_support::ChildProcess(member, probe, {"many", "4", "0", "end"}, shared).wait(60);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20));
    EXPECT_EQ(test_support::read_file(shared + "/r4.dat"), "new r4.dat\n");
    stranger.send(SIGKILL);
    stranger.wait();
    for (pid_t sleeping : test_support::processes_in(shared, "sleep")) ::kill(sleeping, SIGKILL);
  }
}

// A commit given a short wait (0.3 s) that finds its folder locked by
// another process all that time says so, then fails: a run-time error that
// names the folder, the process and the wait, within moments of the wait,
// with every earlier result as it was and no temporary of the commit left,
// whether its members were unnamed files or had hidden names with their
// record.
TEST(CommitLock, ACommitThatFindsItsFolderLockedPastItsWaitFailsLeavingEveryEarlierResult) {
  for (const bool named : {false, true}) {
    const std::string sentence = named ? "named temporaries" : "unnamed temporaries";
    const test_support::WithoutUnnamedFiles temporaries(named);
    ScratchDir dir;
    dir.write("r.dat", "old r.dat\n");
    dir.write("r.abs", "old r.abs\n");
    FolderLockHolder holder(dir);
    ASSERT_TRUE(holder.held()) << sentence;
    rt::FileGroup group;
    rt::write_line(group.open(dir.file("r.dat")), "new r.dat");
    rt::write_line(group.open(dir.file("r.abs")), "new r.abs");
    EXPECT_EQ(test_support::records_in(dir.path()).size(),
              named || !test_support::makes_unnamed_files(dir.path()) ? 1u : 0u)
        << sentence;
    const std::string holder_named = "process " + std::to_string(holder.pid()) + " (flock) of " + test_support::own_user();
    testing::internal::CaptureStderr();
    const auto began = std::chrono::steady_clock::now();
    const std::string error = test_support::runtime_error_text([&] { group.commit(std::chrono::milliseconds(300)); });
    const auto took = std::chrono::steady_clock::now() - began;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "The folder '" + dir.path() + "' is locked by " + holder_named +
                        ": this run puts its results in place once the lock is let go, or ends after 0.3 s.\n")
        << sentence;
    EXPECT_EQ(error, "cannot write file '" + dir.file("r.dat") + "': its folder '" + dir.path() +
                         "' stayed locked by " + holder_named + " for 0.3 s, so no result of this run was put in place")
        << sentence;
    EXPECT_GE(took, std::chrono::milliseconds(300)) << sentence;
    EXPECT_LT(took, std::chrono::seconds(20)) << sentence;
    EXPECT_EQ(dir.read("r.dat"), "old r.dat\n") << sentence;
    EXPECT_EQ(dir.read("r.abs"), "old r.abs\n") << sentence;
    // (The lock file is the holder's, which flock(1) made.)
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{".kvxtmp.lock", "r.abs", "r.dat"})) << sentence;
  }
}

// An earlier file whose exchange back fails, in the take-back of a commit
// that failed (renameat2 failing with an I/O error from the fifth exchange
// on, in a commit of 8 files over an earlier family): the message names
// each of the four, the result that keeps the new file and the hidden name
// where the earlier file stays; each of them stays there with its text,
// and no run's clean-up ever removes it, not even where the run was killed
// before its record went (it says they are to stay). The other results are
// the earlier ones.
TEST(TakeBack, EachEarlierFileThatCannotGoBackIsNamedAndStaysUnderItsHiddenName) {
  for (const bool killed_after : {false, true}) {
    const std::string sentence = killed_after ? "killed after the take-back" : "ended by the failure";
    ScratchDir dir;
    if (!test_support::makes_unnamed_files(dir.path())) GTEST_SKIP() << dir.path() << " makes no unnamed files";
    for (int k = 1; k <= 8; ++k) dir.write("r" + std::to_string(k) + ".dat", "old r" + std::to_string(k) + ".dat\n");
    test_support::ProcessResult r;
    {
      const test_support::FailFromCall failing("renameat2", 5, EIO);
      std::unique_ptr<test_support::KillAtCall> kill;
      if (killed_after) kill = std::make_unique<test_support::KillAtCall>("unlink", 1);
      r = test_support::run_process(RT_PROBE, {"many", "8", "0", "end"}, dir.path());
    }
    EXPECT_EQ(family_in(dir, 8).new_ones, numbers(1, 4)) << sentence;
    EXPECT_EQ(family_in(dir, 8).old_ones, numbers(5, 8)) << sentence;
    std::vector<std::string> stranded;
    for (const std::string& name : test_support::temporaries_in(dir.path()))
      if (dir.read(name).starts_with("old ")) stranded.push_back(name);
    ASSERT_EQ(stranded.size(), 4u) << sentence;
    if (!killed_after) {
      EXPECT_EQ(r.status, 2) << sentence;
      EXPECT_NE(r.err.find("cannot write file 'r5.dat': Input/output error\n"), std::string::npos) << r.err;
      for (const std::string& name : stranded) {
        const std::string result = name.substr(1, name.find(".kvxtmp.") - 1);
        EXPECT_NE(r.err.find("cannot put the earlier file '" + result + "' back: Input/output error, so the earlier "
                             "file stays under its temporary '" + name + "' and the new file in its place\n"),
                  std::string::npos)
            << sentence << ": " << name << "\n" << r.err;
        EXPECT_EQ(dir.read(name), "old " + result + "\n") << sentence;
      }
      EXPECT_EQ(test_support::temporaries_in(dir.path()), stranded) << sentence;
      EXPECT_EQ(test_support::records_in(dir.path()), std::vector<std::string>{}) << sentence;
    } else {
      EXPECT_EQ(r.signal, SIGKILL) << sentence;
      EXPECT_EQ(test_support::temporaries_in(dir.path()).size(), 8u) << sentence;
      EXPECT_EQ(test_support::records_in(dir.path()).size(), 1u) << sentence;
    }
    const auto next = test_support::run_process(RT_PROBE, {"many", "8", "0", "end"}, dir.path());
    EXPECT_EQ(next.status, 0) << sentence << next.err;
    EXPECT_EQ(next.out.find("Removed") != std::string::npos, killed_after) << sentence << next.out;
    EXPECT_EQ(test_support::temporaries_in(dir.path()), stranded) << sentence;
    for (const std::string& name : stranded) EXPECT_TRUE(dir.read(name).starts_with("old ")) << sentence;
    EXPECT_EQ(family_in(dir, 8).new_ones, numbers(1, 8)) << sentence;
  }
}

// A result file whose rows other processes write in place behind the header
// that its unit wrote. Where the file system makes unnamed files the result
// file has no name in its folder until it takes its place, and the other
// processes reach it through the writer's descriptor; elsewhere
// (WithoutUnnamedFiles stands for such a file system) through its hidden
// name.
TEST(SharedResultFile, RowsWrittenInPlaceInAnyOrderMakeTheFileThatTakesItsPlace) {
  for (const bool named : {false, true}) {
    const test_support::WithoutUnnamedFiles temporaries(named);
    ScratchDir dir;
    dir.write("r.dat", "old r.dat\n");
    const int u = rt::get_free_fid();
    rt::open_write(u, dir.file("r.dat"));
    rt::write_line(u, "head");
    const rt::SharedFile shared = rt::share_file(u);
    EXPECT_EQ(shared.size, 5);
    if (named) {
      EXPECT_EQ(shared.path.rfind(dir.file(".r.dat."), 0), 0u) << shared.path;
    } else {
      EXPECT_EQ(shared.path.rfind("/proc/" + std::to_string(::getpid()) + "/fd/", 0), 0u) << shared.path;
      EXPECT_EQ(names_in(dir), std::vector<std::string>{"r.dat"}) << "no name in the folder";
      EXPECT_EQ(test_support::unnamed_files_open(::getpid(), dir.path()), 1);
    }
    {
      rt::FileInPlace rows;
      ASSERT_TRUE(rows.open(shared));
      for (int row : {3, 1, 2}) rows.write_at(shared.size + (row - 1) * 6, "row " + std::to_string(row) + "\n");
    }
    EXPECT_EQ(dir.read("r.dat"), "old r.dat\n");
    rt::close(u);
    EXPECT_EQ(dir.read("r.dat"), "head\nrow 1\nrow 2\nrow 3\n");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"r.dat"});
  }
}

// An unnamed result file is reached through the writer's descriptor alone:
// the same path with another descriptor of the process, or a closed one,
// is refused.
TEST(SharedResultFile, AnotherDescriptorThanTheWritersIsRefused) {
  ScratchDir dir;
  const int u = rt::get_free_fid();
  rt::open_write(u, dir.file("r.dat"));
  rt::SharedFile elsewhere = rt::share_file(u);
  const int fd = ::open(dir.write("other", "x").c_str(), O_RDWR);
  elsewhere.path = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd);
  rt::FileInPlace rows;
  EXPECT_FALSE(rows.open(elsewhere));
  ::close(fd);
  EXPECT_FALSE(rows.open(elsewhere));
  rt::close_and_delete(u);
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"other"});
}

// Where it does not (WithoutUnnamedFiles stands for such a file system), the
// temporary has a hidden name, and only the file that the writer made under
// it is opened: another file, a link, a FIFO (whose opening could wait for
// a reader for ever) or none are refused at once.
TEST(SharedResultFile, OnlyTheSameFileIsOpened) {
  const test_support::WithoutUnnamedFiles named;
  ScratchDir dir;
  const int u = rt::get_free_fid();
  rt::open_write(u, dir.file("r.dat"));
  rt::SharedFile shared = rt::share_file(u);
  EXPECT_EQ(shared.path.rfind(dir.file(".r.dat."), 0), 0u) << shared.path;
  rt::FileInPlace rows;
  const std::string other = dir.write("other", "x");
  std::filesystem::rename(shared.path, dir.file("kept"));
  std::filesystem::rename(other, shared.path);
  EXPECT_FALSE(rows.open(shared));
  std::filesystem::remove(shared.path);
  EXPECT_FALSE(rows.open(shared));
  std::filesystem::create_symlink(dir.file("kept"), shared.path);
  EXPECT_FALSE(rows.open(shared)) << "a link to the very file";
  std::filesystem::remove(shared.path);
  ASSERT_EQ(::mkfifo(shared.path.c_str(), 0600), 0);
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(rows.open(shared));
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
  std::filesystem::remove(shared.path);
  std::filesystem::rename(dir.file("kept"), shared.path);
  EXPECT_TRUE(rows.open(shared));
  rt::close_and_delete(u);
}

// Another process may open a shared result file only where opening a name
// and reading the numbers through the descriptor tells which file it
// opened: on the kernel's own file systems and on those that open a file by
// its handle, not on FUSE or SMB, nor on a file system not known. The
// numbers are the kernel's (linux/magic.h) and, for zfs, its module's.
TEST(SharedResultFile, OnlyFileSystemsWhoseNumbersTellTheOpenedFileLetOthersWriteIt) {
  struct Row {
    const char* sentence;
    std::int64_t type;
    bool holds;
  };
  const std::vector<Row> rows = {
      {"ext4", EXT4_SUPER_MAGIC, true},
      {"xfs", XFS_SUPER_MAGIC, true},
      {"tmpfs", TMPFS_MAGIC, true},
      {"NFS", NFS_SUPER_MAGIC, true},
      {"zfs", 0x2FC12FC1, true},
      {"f2fs, with the sign a 32-bit system's f_type gives it", static_cast<std::int32_t>(F2FS_SUPER_MAGIC), true},
      {"FUSE (bindfs, sshfs)", FUSE_SUPER_MAGIC, false},
      {"an SMB share", CIFS_SUPER_MAGIC, false},
      {"an SMB2 share", SMB2_SUPER_MAGIC, false},
      {"a file system not known", 0x12345678, false},
  };
  for (const Row& row : rows) EXPECT_EQ(rt::identity_check_holds_on(row.type), row.holds) << row.sentence;
}

// On a FUSE file system (bindfs) the numbers that a descriptor shows stay
// with the name for a while after another user of the share has put a hard
// link to an outside file under it in the backing folder, and a process
// that opens the name opens that outside file. There the result file is not
// shared: it has no path, nothing is opened, and the outside file stays as
// it was.
TEST(SharedResultFile, OnAFuseFileSystemTheFileIsNotOpenedByOtherProcesses) {
  const test_support::FuseFolder fuse;
  if (!fuse.mounted()) GTEST_SKIP() << "no FUSE mount here (bindfs, /dev/fuse)";
  const std::string outside = fuse.backing() + "/../outside.dat";
  std::ofstream(outside) << "outside\n";
  const int u = rt::get_free_fid();
  rt::open_write(u, fuse.path() + "/r.dat");
  rt::write_line(u, "head");
  const rt::SharedFile shared = rt::share_file(u);
  EXPECT_EQ(shared.path, "");
  EXPECT_EQ(shared.size, 5);
  // The hidden temporary (beside the run's record of it), replaced in the
  // backing folder by a link to the outside file.
  const std::vector<std::string> hidden = test_support::temporaries_in(fuse.backing());
  ASSERT_EQ(hidden.size(), 1u);
  EXPECT_EQ(test_support::records_in(fuse.backing()).size(), 1u);
  const std::string planted = fuse.backing() + "/.planted";
  std::filesystem::create_hard_link(outside, planted);
  std::filesystem::rename(planted, fuse.backing() + "/" + hidden[0]);
  rt::FileInPlace rows;
  const bool opened = rows.open(shared);
  if (opened) rows.write_at(shared.size, "row 1\n");
  EXPECT_FALSE(opened);
  EXPECT_EQ(test_support::read_file(outside), "outside\n");
  rt::close_and_delete(u);
}

// A file, link or FIFO put under a named temporary's name is never renamed
// into the result's place nor removed: the commit refuses the family, and
// the earlier results and the stranger stay as they were.
TEST(SharedResultFile, AStrangerUnderATemporarysNameStopsTheCommit) {
  const test_support::WithoutUnnamedFiles named;
  for (const char* stranger : {"file", "link", "fifo"}) {
    ScratchDir dir;
    dir.write("r.dat", "old r.dat\n");
    dir.write("r.abs", "old r.abs\n");
    rt::FileGroup group;
    rt::write_line(group.open(dir.file("r.dat")), "new r.dat");
    const int u = group.open(dir.file("r.abs"));
    rt::write_line(u, "new r.abs");
    const std::string temporary = rt::share_file(u).path;
    std::filesystem::rename(temporary, dir.file("kept"));
    if (std::string(stranger) == "file") dir.write(std::filesystem::path(temporary).filename(), "stranger\n");
    if (std::string(stranger) == "link") std::filesystem::create_symlink(dir.file("kept"), temporary);
    if (std::string(stranger) == "fifo") {
      ASSERT_EQ(::mkfifo(temporary.c_str(), 0600), 0);
    }
    try {
      group.commit();
      ADD_FAILURE() << stranger << ": committed";
    } catch (const rt::Termination& t) {
      EXPECT_EQ(t.status(), rt::exit_runtime_error) << stranger;
      EXPECT_NE(t.text().find("cannot write file '" + dir.file("r.abs") + "'"), std::string::npos) << t.text();
    }
    EXPECT_EQ(dir.read("r.dat"), "old r.dat\n") << stranger;
    EXPECT_EQ(dir.read("r.abs"), "old r.abs\n") << stranger;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(temporary))) << stranger << " was removed";
    if (std::string(stranger) == "file") {
      EXPECT_EQ(test_support::read_file(temporary), "stranger\n");
    }
    EXPECT_EQ(names_in(dir).size(), 4u) << stranger << ": r.dat, r.abs, kept and the stranger";
  }
}

// On a file system that makes no unnamed files and cannot exchange two
// names (NFS, bindfs; WithoutRenameFlags stands for it), a family over
// earlier files of megabytes is written out and renamed into place, and
// nothing else is left. A stranger under a later member's hidden name still
// stops the commit there, and is left alone; a member renamed over its
// earlier file before it cannot give that file back there.
TEST(ResultFamilyWithoutTheExchange, IsRenamedIntoPlaceAndAStrangerStillStopsIt) {
  const test_support::WithoutUnnamedFiles named;
  const test_support::WithoutRenameFlags renamed;
  ScratchDir dir;
  dir.write("r.dat", std::string(std::size_t{2} << 20, 'o'));
  dir.write("r.abs", "old r.abs\n");
  {
    rt::FileGroup group;
    rt::write_text(group.open(dir.file("r.dat")), std::string(std::size_t{3} << 20, 'n'));
    rt::write_line(group.open(dir.file("r.abs")), "new r.abs");
    group.commit();
  }
  EXPECT_EQ(dir.read("r.dat"), std::string(std::size_t{3} << 20, 'n'));
  EXPECT_EQ(dir.read("r.abs"), "new r.abs\n");
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"r.abs", "r.dat"}));

  rt::FileGroup group;
  rt::write_line(group.open(dir.file("r.dat")), "newer r.dat");
  const int u = group.open(dir.file("r.abs"));
  rt::write_line(u, "newer r.abs");
  const std::string temporary = rt::share_file(u).path;
  std::filesystem::remove(temporary);
  dir.write(std::filesystem::path(temporary).filename(), "stranger\n");
  try {
    group.commit();
    ADD_FAILURE() << "committed";
  } catch (const rt::Termination& t) {
    EXPECT_EQ(t.text(), "cannot write file '" + dir.file("r.abs") + "': its temporary '" + temporary +
                            "' was replaced by another file\ncannot put the earlier file '" + dir.file("r.dat") +
                            "' back: the new file was renamed over it (the file system cannot exchange names), so "
                            "the new file stays in its place");
  }
  EXPECT_EQ(dir.read("r.dat"), "newer r.dat\n");
  EXPECT_EQ(dir.read("r.abs"), "new r.abs\n");
  EXPECT_EQ(test_support::read_file(temporary), "stranger\n");
  EXPECT_EQ(names_in(dir).size(), 3u) << "r.dat, r.abs and the stranger";
}

// A write past a file-size limit (as on a full disk) is a run-time error
// naming the result file and the cause.
TEST(SharedResultFile, AWriteThatFailsIsARunTimeErrorNamingTheResultFile) {
  ScratchDir dir;
  const int u = rt::get_free_fid();
  rt::open_write(u, dir.file("spec.sums.emi.dat"));
  rt::SharedFile shared = rt::share_file(u);
  shared.name = "spec.sums.emi.dat";
  rt::FileInPlace rows;
  ASSERT_TRUE(rows.open(shared));
  struct rlimit before {};
  ::getrlimit(RLIMIT_FSIZE, &before);
  struct rlimit limited = before;
  limited.rlim_cur = 4096;
  struct sigaction ignore {}, xfsz_before {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &xfsz_before);
  ::setrlimit(RLIMIT_FSIZE, &limited);
  std::string message;
  try {
    rows.write_at(4000, std::string(200, 'x'));
  } catch (const rt::Termination& t) {
    message = t.text();
  }
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::sigaction(SIGXFSZ, &xfsz_before, nullptr);
  rt::close_and_delete(u);
  EXPECT_EQ(message, "cannot write file 'spec.sums.emi.dat': File too large");
}

}  // namespace

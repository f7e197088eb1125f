// How a program ends: exit status, what stands on standard output and error,
// and what its files hold afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "process.hpp"
#include "rt/stop.hpp"
#include "scratch_dir.hpp"
#include "text_files.hpp"

using test_support::run_process;
using test_support::ScratchDir;

namespace {

struct EndCase {
  const char* how;
  int status;
  const char* err;
  bool result_replaced;  // the result file being written is committed
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.how; }

class EndOfRun : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndOfRun, StatusMessagesAndFiles) {
  const EndCase& c = GetParam();
  ScratchDir dir;
  dir.write("result.dat", "old result\n");
  const auto r = run_process(RT_PROBE, {"end", c.how}, dir.path());
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, " printed before the end\n");
  EXPECT_EQ(r.err, c.err);
  // The report keeps everything written before the end, whatever the end.
  EXPECT_EQ(dir.read("report.txt"), "first line of the report\nlast line of the report\n");
  if (c.result_replaced)
    EXPECT_EQ(dir.read("result.dat"), "new result, first half\n");
  else
    EXPECT_EQ(dir.read("result.dat"), "old result\n");
}

INSTANTIATE_TEST_SUITE_P(
    Ends, EndOfRun,
    ::testing::Values(
        // A plain stop by design: status 0, nothing printed.
        EndCase{"stop", 0, "", true},
        // A stop on unusable data: "STOP text" and status 1.
        EndCase{"stop-text", 1, "STOP Error! bad data\n", false},
        EndCase{"stop-text-0", 0, "STOP done\n", true},
        // The routine printed its own message already.
        EndCase{"error-exit", 1, "", false},
        EndCase{"runtime-error", 2, "Error: cannot read a number\n", false},
        EndCase{"exception", 2, "Error: unexpected\n", false}),
    [](const auto& info) {
      std::string n = info.param.how;
      for (char& ch : n)
        if (ch == '-') ch = '_';
      return n;
    });

TEST(EndOfRun, CompleteRunCommitsTheResultFile) {
  ScratchDir dir;
  dir.write("result.dat", "old result\n");
  const auto r = run_process(RT_PROBE, {"end", "none"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.read("result.dat"), "new result, first half\nnew result, second half\n");
}

// The result files of a run take their places together when the run is
// complete; a run that ends before, by a stop or by a termination signal,
// leaves every earlier result as it was and no temporary behind.
TEST(RunResults, AreCommittedTogetherOrNotAtAll) {
  struct Row {
    const char* how;
    int status;
    int signal;
    bool replaced;
  };
  const std::vector<Row> rows = {
      {"complete", 0, 0, true},
      // A stop by design ends a run that did what it was asked.
      {"stop", 0, 0, true},
      {"runtime-error", 2, 0, false},
      {"SIGTERM", -1, SIGTERM, false},
      {"SIGINT", -1, SIGINT, false},
      {"SIGHUP", -1, SIGHUP, false},
  };
  const std::vector<std::string> results = {"first.dat", "family.dat", "family.abs", "last.dat"};
  for (const Row& row : rows) {
    ScratchDir dir;
    for (const std::string& name : results) dir.write(name, "earlier " + name + "\n");
    const auto r = run_process(RT_PROBE, {"results", row.how}, dir.path());
    EXPECT_EQ(r.status, row.status) << row.how << ": " << r.err;
    EXPECT_EQ(r.signal, row.signal) << row.how;
    for (const std::string& name : results)
      EXPECT_EQ(dir.read(name), (row.replaced ? "new " : "earlier ") + name + "\n") << row.how;
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) files.push_back(e.path().filename());
    EXPECT_EQ(files.size(), results.size()) << row.how << ": no temporary is left";
  }
}

// A report that cannot take what the run writes into it (as on a full disk:
// here a file-size limit of 100 bytes, which the report's 20 lines, 420
// bytes, pass only when they are written out at the end of the run) ends
// the run with status 2 naming it, after everything the run did; its result
// file keeps the earlier text.
TEST(RunResults, AReportThatCannotBeWrittenEndsTheRunWithStatusTwo) {
  ScratchDir dir;
  dir.write("result.dat", "old result\n");
  const auto r = test_support::ChildProcess(RT_PROBE, {"report", "replace", "20"}, dir.path(), "", 100).wait();
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Error: cannot write file 'report.txt': File too large\n");
  EXPECT_EQ(dir.read("result.dat"), "old result\n");
  EXPECT_EQ(test_support::hidden_names(dir.path()), std::vector<std::string>{});
}

// A termination signal that another thread takes while the program holds
// the signals back (it renames a family of results, or changes the table of
// temporaries) waits for the hold to end; then the temporaries go and the
// run ends with the signal.
TEST(RunResults, ASignalThatAnotherThreadTakesWaitsForTheHoldToEnd) {
  ScratchDir dir;
  dir.write("result.dat", "earlier\n");
  const auto r = run_process(RT_PROBE, {"signal", "held"}, dir.path());
  EXPECT_EQ(r.signal, SIGTERM) << r.out << r.err;
  ASSERT_TRUE(std::filesystem::exists(dir.file("held.txt"))) << "the run ended while the signals were held";
  EXPECT_EQ(dir.read("held.txt"), "the signal waited\n");
  EXPECT_EQ(dir.read("result.dat"), "earlier\n");
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files.push_back(e.path().filename());
  EXPECT_EQ(files.size(), 2u) << "no temporary is left";
}

// A SIGCONT, which mpirun sends each rank of a job it ends a second before
// its SIGTERM and SIGKILL, makes the run put its results in place only once
// the wait after it has passed: a SIGTERM in that time ends the run with
// every earlier result; without one the results take their places after
// the wait.
TEST(RunResults, AfterASigcontTheResultsWaitSoThatASigtermThatFollowsComesFirst) {
  for (const bool term : {true, false}) {
    ScratchDir dir;
    dir.write("result.dat", "earlier\n");
    const auto start = std::chrono::steady_clock::now();
    const auto r = run_process(RT_PROBE, {"continue", term ? "term" : "end"}, dir.path());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (term) {
      EXPECT_EQ(r.signal, SIGTERM) << r.out << r.err;
      EXPECT_EQ(dir.read("result.dat"), "earlier\n");
    } else {
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(dir.read("result.dat"), "new result\n");
      EXPECT_GE(seconds, 0.5) << "the results took their places before the wait had passed";
    }
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) files.push_back(e.path().filename());
    EXPECT_EQ(files, std::vector<std::string>{"result.dat"}) << "no temporary is left";
  }
}

TEST(Termination, RoutinesThrowInsteadOfExiting) {
  try {
    rt::stop("bad value", rt::exit_data_error);
    FAIL();
  } catch (const rt::Termination& t) {
    EXPECT_EQ(t.kind(), rt::TerminationKind::stop_with_text);
    EXPECT_EQ(t.status(), 1);
    EXPECT_EQ(t.message(), "STOP bad value");
  }
  try {
    rt::runtime_error("index out of range");
    FAIL();
  } catch (const rt::Termination& t) {
    EXPECT_EQ(t.status(), 2);
    EXPECT_EQ(t.message(), "Error: index out of range");
  }
}

}  // namespace

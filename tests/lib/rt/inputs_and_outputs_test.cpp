// The check that keeps a run's inputs apart from its outputs: which names
// lead to one file, and how a run that would write over an input stops.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "rt/inputs_and_outputs.hpp"
#include "rt/stop.hpp"
#include "scratch_dir.hpp"
#include "termination.hpp"

using test_support::ScratchDir;

namespace {

namespace fs = std::filesystem;

// in.dat and out.dat exist; link.dat is a symbolic link to in.dat, hard.dat
// a second name of it; dangling is a link to new.dat, which does not exist;
// sub is a directory and subl a link to it.
class Names : public ::testing::Test {
protected:
  void SetUp() override {
    dir_.write("in.dat", "input\n");
    dir_.write("out.dat", "output\n");
    fs::create_symlink("in.dat", dir_.file("link.dat"));
    fs::create_hard_link(dir_.file("in.dat"), dir_.file("hard.dat"));
    fs::create_symlink("new.dat", dir_.file("dangling"));
    fs::create_directory(dir_.file("sub"));
    fs::create_directory_symlink("sub", dir_.file("subl"));
  }
  ScratchDir dir_;
};

TEST_F(Names, LeadToOneFileByTheFileOrWhereItWillStand) {
  struct Row {
    const char* sentence;
    const char* a;
    const char* b;
    bool same;
  };
  const std::vector<Row> rows = {
      {"a name is its own file", "in.dat", "in.dat", true},
      {"a ./ spelling is the same file", "./in.dat", "in.dat", true},
      {"a way through a directory and back is the same file", "sub/../in.dat", "in.dat", true},
      {"a symbolic link is the file it points to", "link.dat", "in.dat", true},
      {"a hard link is the same file", "hard.dat", "in.dat", true},
      {"two files are not one", "in.dat", "out.dat", false},
      {"a name that does not exist yet is itself", "new.dat", "./new.dat", true},
      {"a link that does not lead anywhere yet leads to its name", "dangling", "new.dat", true},
      {"a link to a directory leads into it", "subl/new.dat", "sub/new.dat", true},
      {"the same name in another directory is another file", "new.dat", "sub/new.dat", false},
      {"a file that exists is not one that does not", "in.dat", "new.dat", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(rt::same_file(dir_.file(row.a), dir_.file(row.b)), row.same) << row.sentence;
    EXPECT_EQ(rt::same_file(dir_.file(row.b), dir_.file(row.a)), row.same) << row.sentence << " (swapped)";
  }
}

TEST_F(Names, AnInputThatIsAnOutputStopsTheRunNamingBothAndTheKeys) {
  const std::string in = dir_.file("in.dat");
  const std::string link = dir_.file("link.dat");
  const auto [printed, status] = test_support::printed_and_status([&] {
    rt::require_inputs_apart_from_outputs({{"ffreq(1)", dir_.file("out.dat")}, {"dsfile", in}},
                                          {{"", dir_.file("new.dat")}, {"flog", link}});
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(printed, "Error! dsfile '" + in + "' is the file " + link +
                         " (flog) that this run writes, so it would be lost before it is read.\n"
                         "Rename or move it, and name it so in the input. Stop!\n");
  EXPECT_EQ(dir_.read("in.dat"), "input\n");
}

TEST_F(Names, InputsApartFromOutputsAndBlankNamesPassTheCheck) {
  const auto [printed, status] = test_support::printed_and_status([&] {
    rt::require_inputs_apart_from_outputs({{"ffreq(1)", dir_.file("in.dat")}, {"fnacme", ""}, {"ftdipd", "   "}},
                                          {{"", dir_.file("out.dat")}, {"", ""}, {"", dir_.file("new.dat")}});
  });
  EXPECT_EQ(status, -1);
  EXPECT_EQ(printed, "");
}

// Each result file is looked at as its commit will look at it, once the
// inputs are apart from the outputs: a name that holds what no result may
// take the place of (a directory, another user's file in a folder that
// everyone may write with the sticky bit) ends the run at once with a
// run-time error in the commit's words, saying that it stops before its
// work. An output that is no certain result (a report, a file only some
// runs write) is not looked at here; nor is an earlier result of the
// user's own, or a name where nothing stands.
TEST_F(Names, AResultThatItsCommitWouldRefuseStopsTheRunAtTheCheck) {
  const std::string before_work =
      "; this run stops here, before its work (remove or rename it, or run in a folder of your own)";
  EXPECT_EQ(test_support::runtime_error_text([&] {
              rt::require_inputs_apart_from_outputs({{"ffreq(1)", dir_.file("in.dat")}},
                                                    {{"", dir_.file("out.dat")}, {"", dir_.file("sub")}});
            }),
            "cannot write file '" + dir_.file("sub") + "': it is a directory" + before_work);
  const auto [printed, status] = test_support::printed_and_status([&] {
    rt::require_inputs_apart_from_outputs({{"ffreq(1)", dir_.file("in.dat")}},
                                          {{"", dir_.file("out.dat")},
                                           {"flog", dir_.file("sub"), false},
                                           {"", dir_.file("new.dat")}});
  });
  EXPECT_EQ(status, -1);
  EXPECT_EQ(printed, "");
  if (::geteuid() != 0) GTEST_SKIP() << "only root gives a file to another user";
  ScratchDir shared;
  ::chmod(shared.path().c_str(), 01777);
  const std::string theirs = shared.write("r.dat", "their own text\n");
  ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  EXPECT_EQ(test_support::runtime_error_text(
                [&] { rt::require_inputs_apart_from_outputs({}, {{"", shared.file("mine.dat")}, {"", theirs}}); }),
            "cannot write file '" + theirs + "': it belongs to another user, in a folder that others may write" +
                before_work);
}

// Two outputs of one run that are one file (named alike, spelled otherwise,
// a link to the other, a second name of it, the report under a result's
// name) stop the run before its work with status 1, naming both in the
// order the run lists them; nothing is written.
TEST_F(Names, TwoOutputsThatAreOneFileStopTheRunNamingBoth) {
  struct Row {
    const char* sentence;
    rt::NamedFile first, second;
  };
  const std::vector<Row> rows = {
      {"one name twice", {"dfile", "orig.coord"}, {"", "orig.coord"}},
      {"one name spelled with ./ and through a directory", {"", "./new.dat"}, {"dfile", "sub/../new.dat"}},
      {"a link that leads to the other", {"", "dangling"}, {"", "new.dat"}},
      {"a second name of an existing file", {"", "hard.dat"}, {"", "in.dat"}},
      {"the report under a result's name", {"flog", "out.dat", false}, {"", "./out.dat"}},
  };
  for (const Row& row : rows) {
    rt::NamedFile first = row.first, second = row.second;
    first.path = dir_.file(first.path);
    second.path = dir_.file(second.path);
    const auto [printed, status] = test_support::printed_and_status([&] {
      rt::require_inputs_apart_from_outputs({{"fcoord", dir_.file("out.dat.in")}},
                                            {{"", dir_.file("a.dat")}, first, {"", dir_.file("b.dat")}, second});
    });
    EXPECT_EQ(status, 1) << row.sentence;
    const auto named = [](const rt::NamedFile& f) { return f.what.empty() ? f.path : f.path + " (" + f.what + ")"; };
    EXPECT_EQ(printed, "Error! This run writes " + named(first) + " and " + named(second) +
                           ", which are one file, so one of the two would be lost.\n"
                           "Give them names of their own in the input. Stop!\n")
        << row.sentence;
  }
  EXPECT_EQ(dir_.read("in.dat"), "input\n");
  EXPECT_EQ(dir_.read("out.dat"), "output\n");
  EXPECT_FALSE(fs::exists(dir_.file("new.dat")));
}

// Another process of the run's user keeps replacing some of its result
// names, each by a new file renamed over it (ext4 hands the freed inode
// number out again at once): two names looked at one after the other can
// show one inode number at two moments. No two of them are one file at one
// moment, and 3,000 checks of the 40 names, beside an input that is
// replaced too, stop none; a second name of one of them is still found.
TEST_F(Names, ResultNamesThatAnotherProcessKeepsReplacingAreNeverTakenForOneFile) {
  std::vector<rt::NamedFile> outputs;
  for (int k = 1; k <= 40; ++k) outputs.push_back({"", dir_.write("r" + std::to_string(k) + ".dat", "old\n")});
  const std::vector<rt::NamedFile> inputs = {{"fcoord", dir_.write("coord", "old\n")}};
  std::atomic<bool> done = false;
  std::thread churn([&] {
    const std::string fresh = dir_.file("fresh.tmp");
    for (std::size_t k = 0; !done; k = (k + 1) % (outputs.size() + 1)) {
      const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0 || ::write(fd, "new\n", 4) != 4 || ::close(fd) != 0) break;
      ::rename(fresh.c_str(), k < outputs.size() ? outputs[k].path.c_str() : inputs[0].path.c_str());
    }
  });
  int stopped = 0;
  std::string said;
  for (int check = 0; check < 3000; ++check) {
    try {
      rt::require_inputs_apart_from_outputs(inputs, outputs);
    } catch (const rt::Termination&) {
      ++stopped;
    }
  }
  done = true;
  churn.join();
  EXPECT_EQ(stopped, 0);
  fs::create_hard_link(dir_.file("r7.dat"), dir_.file("second.dat"));
  outputs.push_back({"", dir_.file("second.dat")});
  const auto [printed, status] =
      test_support::printed_and_status([&] { rt::require_inputs_apart_from_outputs(inputs, outputs); });
  EXPECT_EQ(status, 1) << printed;
}

// An input that cannot be read is named for what it is before anything is
// read: a directory, a file its user may not read, a FIFO, a name where
// nothing stands. A program whose reader names a missing file in its own
// words leaves only that case to it.
TEST_F(Names, AnInputThatCannotBeReadIsNamedForWhatItIs) {
  ASSERT_EQ(::mkfifo(dir_.file("fifo").c_str(), 0644), 0);
  struct Row {
    const char* sentence;
    const char* name;
    rt::MissingInputs missing;
    const char* cause;  // nullptr: passes
  };
  const std::vector<Row> rows = {
      {"a directory", "sub", rt::MissingInputs::refused, "it is a directory"},
      {"a link to a directory", "subl", rt::MissingInputs::left_to_reader, "it is a directory"},
      {"a FIFO", "fifo", rt::MissingInputs::left_to_reader, "it is not a regular file"},
      {"a missing file", "none.dat", rt::MissingInputs::refused, "No such file or directory"},
      {"a missing file, left to the reader", "none.dat", rt::MissingInputs::left_to_reader, nullptr},
      {"a link to nothing, left to the reader", "dangling", rt::MissingInputs::left_to_reader, nullptr},
      {"a name below a file, left to the reader", "in.dat/x", rt::MissingInputs::left_to_reader, nullptr},
      {"a name below a file", "in.dat/x", rt::MissingInputs::refused, "Not a directory"},
      {"a readable file", "link.dat", rt::MissingInputs::refused, nullptr},
  };
  for (const Row& row : rows) {
    const std::string path = dir_.file(row.name);
    const auto check = [&] { rt::require_openable_inputs({{"fcoord", path}, {"fmodes", ""}}, row.missing); };
    if (row.cause == nullptr) {
      EXPECT_EQ(test_support::termination_status(check), -1) << row.sentence;
      continue;
    }
    EXPECT_EQ(test_support::runtime_error_text(check),
              "fcoord names '" + path + "', which cannot be opened for reading: " + row.cause)
        << row.sentence;
  }
}

TEST_F(Names, AFileItsUserMayNotReadIsRefusedAsSuch) {
  const std::string path = dir_.file("in.dat");
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  // Root reads every file: the check runs as the user nobody, who may pass
  // through the folder but not read the file.
  const bool as_root = ::geteuid() == 0;
  if (as_root) {
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    ASSERT_EQ(::seteuid(65534), 0);
  } else {
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  }
  const std::string text = test_support::runtime_error_text([&] {
    rt::require_openable_inputs({{"ffreq(1), the frequency file of state 1,", path}},
                                rt::MissingInputs::left_to_reader);
  });
  if (as_root) {
    ASSERT_EQ(::seteuid(0), 0);
  }
  EXPECT_EQ(text, "ffreq(1), the frequency file of state 1, names '" + path +
                      "', which cannot be opened for reading: Permission denied");
}

}  // namespace

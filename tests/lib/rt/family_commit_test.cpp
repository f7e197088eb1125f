// The take-back of a family's commit where another member of a group keeps
// replacing one of the results while the commit runs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "process.hpp"
#include "processes.hpp"
#include "scratch_dir.hpp"
#include "text_files.hpp"

namespace {

using test_support::ScratchDir;

// In a group's shared folder (2775), another member (user 2000) puts a
// newer file of theirs under a result's name in the instant between the
// commit's look at that name and its exchange, and a later one just after
// the exchange, as a process that keeps replacing that result does. The
// commit refuses (status 2): the later file keeps the name, and the newer
// one that the exchange took stays under the run's hidden name, which the
// message names (the run says "it stands under its name again" only where
// it does), marked there to stay. Every other earlier result stands as it
// was.
TEST(TakeBack, ALaterFileThatAnotherMemberPutsInPlaceKeepsItsNameAndTheMessageSaysWhereTheOtherStays) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root acts as two members of a group";
  const test_support::OtherUser first = {2000, 3000}, second = {2001, 3000};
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
  for (const auto& e : std::filesystem::directory_iterator(shared)) {
    ASSERT_EQ(::lchown(e.path().c_str(), first.uid, first.gid), 0);
    ::chmod(e.path().c_str(), 0664);
  }
  ASSERT_EQ(::chown(shared.c_str(), first.uid, first.gid), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 02775), 0);
  test_support::ProcessResult r;
  {
    const test_support::StrangerAtCommit stranger("rename", "swapped-twice", coming);
    r = test_support::ChildProcess(second, probe, {"many", "3", "0", "end"}, shared).wait(60);
  }
  EXPECT_EQ(r.status, 2) << r.err;
  std::smatch hidden;
  ASSERT_TRUE(std::regex_match(r.err, hidden,
                               std::regex("Error: cannot write file 'r1\\.dat': another user put a file under its "
                                          "name while this run put its results in place; a later file stands under "
                                          "its name now, so the one this run's exchange took stays under its "
                                          "temporary '(\\.r1\\.dat\\.kvxtmp\\.[A-Za-z0-9]{12})'\n")))
      << r.err;
  EXPECT_EQ(test_support::read_file(shared + "/r1.dat"), "their later r1.dat\n");
  EXPECT_EQ(test_support::read_file(shared + "/" + hidden[1].str()), "their newer r1.dat\n");
  EXPECT_EQ(test_support::read_file(shared + "/r2.dat"), "old r2.dat\n");
  EXPECT_EQ(test_support::read_file(shared + "/r3.dat"), "old r3.dat\n");
  // The next run of the other member leaves it there, as its record says.
  const auto next = test_support::ChildProcess(first, probe, {"many", "1", "0", "end"}, shared).wait(60);
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(test_support::read_file(shared + "/" + hidden[1].str()), "their newer r1.dat\n");
}

}  // namespace

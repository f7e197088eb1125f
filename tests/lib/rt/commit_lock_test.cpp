// The lock that keeps the commits of runs in one folder apart, as the users
// of a shared folder meet it: what another user may put under the lock
// file's name, a lock whose holder's number has come round again, a file
// of a user's own under that name, and the line that says whose lock a run
// waits for. Each runs the probe as users of their own, so each needs root.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "process.hpp"
#include "processes.hpp"
#include "scratch_dir.hpp"
#include "text_files.hpp"

namespace {

using test_support::ScratchDir;

// A folder "shared" of the mode, owner and group given, in a folder of the
// test's own that every user may enter, beside a copy of the probe that
// every user may run.
struct SharedFolder {
  ScratchDir top;
  std::string probe = top.file("rt_probe"), path = top.file("shared");
  SharedFolder(mode_t mode, uid_t owner, gid_t group) {
    ::chmod(top.path().c_str(), 0755);
    std::filesystem::copy_file(RT_PROBE, probe);
    std::filesystem::create_directory(path);
    EXPECT_EQ(::chown(path.c_str(), owner, group), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
  }
  std::string file(const std::string& name) const { return path + "/" + name; }
};

// Ends a holder of a lock started with flock(1) and the sleep it runs.
void let_go(test_support::ChildProcess& holder, const std::string& folder) {
  holder.send(SIGKILL);
  holder.wait();
  for (pid_t sleeping : test_support::processes_in(folder, "sleep")) ::kill(sleeping, SIGKILL);
}

// What stands under a name, as far as a run could change it.
struct Looked {
  bool there = false;
  struct stat st {};
  std::string link, text;
};
Looked look(const std::string& path) {
  Looked l;
  l.there = ::lstat(path.c_str(), &l.st) == 0;
  std::error_code ec;
  if (l.there && S_ISLNK(l.st.st_mode)) l.link = std::filesystem::read_symlink(path, ec).string();
  if (l.there && S_ISREG(l.st.st_mode)) l.text = test_support::read_file(path);
  return l;
}
bool unchanged(const Looked& a, const Looked& b) {
  return a.there == b.there && a.st.st_ino == b.st.st_ino && a.st.st_mode == b.st.st_mode &&
         a.st.st_uid == b.st.st_uid && a.st.st_size == b.st.st_size && a.link == b.link && a.text == b.text;
}

// A stranger (nobody) puts under the lock file's name, in a folder that
// everyone may write (1777), what no run can lock: a symbolic link to a
// file of theirs or to nothing, a FIFO, a directory, a file that the
// member may not read. A member's run (user 2001) then says so once,
// naming the name and its owner, and locks the folder itself instead: while
// the stranger holds a flock of the folder (flock(1) with its command run
// without it), the run waits and says whose lock it is, and its results
// take their places only once the stranger has let go, with status 0.
// Nothing planted is written through, opened for writing or changed, and
// the link to nothing leads to nothing still.
TEST(CommitLock, ALockFileThatCannotBeUsedGivesWayToALockOfTheFolderItselfSaidOnce) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root acts as a stranger and as a user of a shared folder";
  const test_support::OtherUser member = {2001, 3000};
  struct Row {
    const char* planted;
    const char* said;
  };
  const Row rows[] = {
      {"a symbolic link to the stranger's file", "a symbolic link of user nobody"},
      {"a symbolic link to nothing", "a symbolic link of user nobody"},
      {"a FIFO", "a FIFO of user nobody"},
      {"a directory", "a directory of user nobody"},
      {"a file the member may not read", "a file of user nobody that this run's user may not read"},
  };
  for (const Row& row : rows) {
    const std::string sentence = row.planted;
    SharedFolder shared(01777, 0, 0);
    const std::string lock = shared.file(".kvxtmp.lock"), theirs = shared.file("theirs.txt");
    test_support::write_file(theirs, "the stranger's own\n");
    ASSERT_EQ(::chown(theirs.c_str(), test_support::nobody.uid, test_support::nobody.gid), 0);
    const std::string planted = row.planted;
    if (planted == "a symbolic link to the stranger's file") {
      ASSERT_EQ(::symlink("theirs.txt", lock.c_str()), 0);
    } else if (planted == "a symbolic link to nothing") {
      ASSERT_EQ(::symlink("nowhere", lock.c_str()), 0);
    } else if (planted == "a FIFO") {
      ASSERT_EQ(::mkfifo(lock.c_str(), 0666), 0);
    } else if (planted == "a directory") {
      ASSERT_EQ(::mkdir(lock.c_str(), 0777), 0);
    } else {
      test_support::write_file(lock, "the stranger's own\n");
      ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);
    }
    ASSERT_EQ(::lchown(lock.c_str(), test_support::nobody.uid, test_support::nobody.gid), 0);
    const Looked before = look(lock), theirs_before = look(theirs);

    test_support::ChildProcess stranger(test_support::nobody, "/usr/bin/flock", {"-o", shared.path, "/bin/sleep", "120"},
                                        shared.path);
    ASSERT_TRUE(test_support::flock_held_within_a_minute(shared.path)) << sentence;
    test_support::ChildProcess run(member, shared.probe, {"many", "3", "0", "end"}, shared.path);
    const std::string said =
        "Note: '.kvxtmp.lock' is " + std::string(row.said) +
        ", not a lock file that runs of this suite can use: this run locks the folder '.' itself for "
        "its commit instead.\nThe folder '.' is locked by process " +
        std::to_string(stranger.pid()) +
        " (flock) of user nobody, on the folder itself, which belongs to user root: this run puts its results in "
        "place once the lock is let go, or ends after 600 s.\n";
    EXPECT_EQ(test_support::error_once_it_holds(run, said), said) << sentence;
    EXPECT_TRUE(run.running()) << sentence;
    EXPECT_FALSE(std::filesystem::exists(shared.file("r1.dat"))) << sentence;
    let_go(stranger, shared.path);
    const auto r = run.wait(60);
    EXPECT_EQ(r.status, 0) << sentence << r.err;
    EXPECT_EQ(test_support::read_file(shared.file("r3.dat")), "new r3.dat\n") << sentence;
    EXPECT_TRUE(unchanged(look(lock), before)) << sentence;
    EXPECT_TRUE(unchanged(look(theirs), theirs_before)) << sentence;
    EXPECT_FALSE(std::filesystem::exists(shared.file("nowhere"))) << sentence;
    if (planted == "a directory") {
      EXPECT_TRUE(std::filesystem::is_empty(lock)) << sentence;
    }
  }
}

// Whether the process has ended (and was reaped), looked at until it has,
// at most a minute.
bool ended_within_a_minute(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return ::kill(pid, 0) != 0;
}

// The process that /proc/locks names for a flock of the file, the first
// one; 0 where it names none.
pid_t lock_taker(const std::string& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return 0;
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    char kind[16];
    long pid = 0;
    unsigned long long inode = 0;
    if (std::sscanf(line.c_str(), "%*d: %15s %*s %*s %ld %*x:%*x:%llu", kind, &pid, &inode) == 3 &&
        std::strcmp(kind, "FLOCK") == 0 && inode == st.st_ino)
      return static_cast<pid_t>(pid);
  }
  return 0;
}

// A stranger (nobody) who holds the folder's lock file through a
// descriptor of their shell, the flock(1) that took the lock ended ("exec
// 9<>.kvxtmp.lock; flock 9; exec sleep 120"): taker() is that flock(1)'s
// number, as /proc/locks names it, 0 where it could not be set up.
class StrangersLockOfAnEndedTaker {
public:
  explicit StrangersLockOfAnEndedTaker(const std::string& folder)
      : folder_(folder),
        stranger_(test_support::nobody, "/bin/bash", {"-c", "exec 9<>.kvxtmp.lock; flock 9; exec sleep 120"}, folder) {
    const std::string lock = folder + "/.kvxtmp.lock";
    if (test_support::flock_held_within_a_minute(lock)) taker_ = lock_taker(lock);
    if (taker_ <= 1 || !ended_within_a_minute(taker_)) taker_ = 0;
  }
  pid_t taker() const { return taker_; }
  void let_go() { ::let_go(stranger_, folder_); }

private:
  std::string folder_;
  test_support::ChildProcess stranger_;
  pid_t taker_ = 0;
};

// A stranger (nobody) in a folder that everyone may write (1777) holds the
// lock file through a descriptor of their shell, the flock(1) that took the
// lock ended ("exec 9<>.kvxtmp.lock; flock 9; exec sleep 120"); /proc/locks
// keeps naming that flock(1)'s number. The number comes round again to a
// process of root's that starts a member's run (user 2001): a number alone
// shows no lock to be the run's, so the run waits, saying whose lock it may
// be (the process of that number, and the lock file's owner), and puts
// its results in place only once the stranger has let go, with status 0.
// (The number is handed out again by setting the last number given,
// /proc/sys/kernel/ns_last_pid.)
TEST(CommitLock, ALockWhoseTakersNumberCameRoundAgainToAnAncestorOfTheRunIsWaitedForAndNamed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root acts as a stranger and hands out a process number again";
  const test_support::OtherUser member = {2001, 3000};
  SharedFolder shared(01777, 0, 0);
  StrangersLockOfAnEndedTaker stranger(shared.path);
  const pid_t taker = stranger.taker();
  ASSERT_GT(taker, 0) << "the stranger's lock, its taker ended";
  const std::string err = shared.top.file("err");
  // The member's run, started by a process of the taker's number.
  pid_t ancestor = -1;
  for (int attempt = 0; attempt < 50 && ancestor != taker; ++attempt) {
    std::ofstream last("/proc/sys/kernel/ns_last_pid");
    if (!(last << taker - 1 << std::flush)) GTEST_SKIP() << "this system hands out no chosen process number";
    last.close();
    ancestor = ::fork();
    if (ancestor == 0) {
      if (::getpid() != taker) ::_exit(100);
      const pid_t run = ::fork();
      if (run == 0) {
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::dup2(fd, 2) < 0 || ::chdir(shared.path.c_str()) != 0 || ::setgroups(0, nullptr) != 0 ||
            ::setgid(member.gid) != 0 || ::setuid(member.uid) != 0)
          ::_exit(101);
        ::execl(shared.probe.c_str(), shared.probe.c_str(), "many", "3", "0", "end", static_cast<char*>(nullptr));
        ::_exit(102);
      }
      int status = 0;
      ::waitpid(run, &status, 0);
      ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 103);
    }
    if (ancestor != taker) ::waitpid(ancestor, nullptr, 0);
  }
  if (ancestor != taker) GTEST_SKIP() << "the number " << taker << " was not handed out again in 50 trials";
  std::string comm = test_support::read_file("/proc/" + std::to_string(taker) + "/comm");
  comm = comm.substr(0, comm.find('\n'));
  const std::string said = "The folder '.' is locked by process " + std::to_string(taker) + " (" + comm +
                           ") of user root, on the lock file, which belongs to user nobody: this run puts its "
                           "results in place once the lock is let go, or ends after 600 s.\n";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (test_support::read_file(err) != said && std::chrono::steady_clock::now() < deadline &&
         !std::filesystem::exists(shared.file("r3.dat")))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(test_support::read_file(err), said);
  EXPECT_FALSE(std::filesystem::exists(shared.file("r1.dat"))) << "the run committed inside the stranger's lock";
  stranger.let_go();
  int status = 0;
  ASSERT_EQ(::waitpid(ancestor, &status, 0), ancestor);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << test_support::read_file(err);
  EXPECT_EQ(test_support::read_file(shared.file("r3.dat")), "new r3.dat\n");
}

// A flock(1) of a stranger's that took the lock file's lock through a
// descriptor of its shell and ended: the run waits, saying that the
// process that took the lock has ended and whose lock file it is.
TEST(CommitLock, AWaitForALockWhoseTakerHasEndedNamesTheLockFilesOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root acts as a stranger and as a user of a shared folder";
  const test_support::OtherUser member = {2001, 3000};
  SharedFolder shared(01777, 0, 0);
  StrangersLockOfAnEndedTaker stranger(shared.path);
  const pid_t taker = stranger.taker();
  ASSERT_GT(taker, 0) << "the stranger's lock, its taker ended";
  test_support::ChildProcess run(member, shared.probe, {"many", "3", "0", "end"}, shared.path);
  const std::string said = "The folder '.' is locked by process " + std::to_string(taker) +
                           " (which has ended; a descriptor it left holds the lock), on the lock file, which "
                           "belongs to user nobody: this run puts its results in place once the lock is let go, or "
                           "ends after 600 s.\n";
  EXPECT_EQ(test_support::error_once_it_holds(run, said), said);
  EXPECT_TRUE(run.running());
  stranger.let_go();
  const auto r = run.wait(60);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test_support::read_file(shared.file("r3.dat")), "new r3.dat\n");
}

// A file that a user made under the lock file's name, holding the very
// line a run of the suite writes into a lock file it makes (its own device
// and inode): another member's run in a group's shared folder (2775), and
// a run of the file's own user, lock it, commit at once with status 0 and
// leave it as it was, since neither made it. A lock file that a run made
// goes with its commit.
TEST(CommitLock, ARunRemovesOnlyALockFileItMadeItself) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root acts as two members of a group";
  const test_support::OtherUser owner = {2000, 3000}, member = {2001, 3000};
  for (const bool by_the_owner : {false, true}) {
    const std::string sentence = by_the_owner ? "a run of the file's user" : "another member's run";
    SharedFolder shared(02775, owner.uid, owner.gid);
    const std::string lock = shared.file(".kvxtmp.lock");
    test_support::write_file(lock, "");
    struct stat st {};
    ASSERT_EQ(::stat(lock.c_str(), &st), 0);
    char line[96];
    std::snprintf(line, sizeof line, "kvx suite commit lock, device %016llx inode %016llx\n",
                  static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino));
    test_support::write_file(lock, line);
    ASSERT_EQ(::chown(lock.c_str(), owner.uid, owner.gid), 0);
    ASSERT_EQ(::chmod(lock.c_str(), 0444), 0);
    const Looked before = look(lock);
    const auto r =
        test_support::ChildProcess(by_the_owner ? owner : member, shared.probe, {"many", "3", "0", "end"}, shared.path)
            .wait(60);
    EXPECT_EQ(r.status, 0) << sentence << r.err;
    EXPECT_EQ(r.err, "") << sentence;
    EXPECT_TRUE(unchanged(look(lock), before)) << sentence;
    EXPECT_EQ(test_support::read_file(shared.file("r3.dat")), "new r3.dat\n") << sentence;
    ASSERT_EQ(::unlink(lock.c_str()), 0);
    const auto again = test_support::ChildProcess(member, shared.probe, {"many", "3", "0", "end"}, shared.path).wait(60);
    EXPECT_EQ(again.status, 0) << sentence << again.err;
    EXPECT_EQ(test_support::hidden_names(shared.path), std::vector<std::string>{}) << sentence;
  }
}

}  // namespace

// How a corvane job ends when it is cut short, on files of some hundreds of
// megabytes: a signal to the MPI launcher with its own default timeouts (it
// passes SIGCONT to the ranks at once, and a second later SIGTERM followed
// within milliseconds by SIGKILL) at any moment of the run, the commit of
// the result files included; kill -9 of a rank. However it ends, the job ends
// without success, no hidden file is left in the folder, and the spectrum
// files are the family that stood there before the run, whole, or the new
// family complete, never some of each.
//
// A commit that is under way when the launcher gets the signal holds the
// termination signals and is done in milliseconds (44 ms at most in ten
// runs watched from the folder, on 8 cores at load 34), well inside the launcher's second
// before SIGTERM and SIGKILL. Only a commit held up longer than that second
// (a disk that stalls) meets the SIGKILL, and then leaves what a SIGKILL in
// the commit leaves (docs/files.md): the members moved so far new, the
// others the earlier files, and hidden names, which this test would report.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "corvane_fixtures.hpp"
#include "exit_status.hpp"
#include "processes.hpp"
#include "rt/lock_holders.hpp"
#include "text_files.hpp"

namespace job_end_test {
namespace {

using Clock = std::chrono::steady_clock;

const char* const spectrum_files[] = {"spec.sums.emi.dirac.dat", "spec.sums.emi.dat", "spec.sums.abs.dirac.dat",
                                      "spec.sums.abs.dat", "spec.sums.spec.dat"};

// Formaldehyde with every vibrational level up to 12 kept: 753571 product
// states of each type, 419 MB of result files, which two ranks write in a
// few seconds.
std::string large_run_input() {
  return corvane_test::input_block(
      {"dsfile = kvx.cart.dat", "ead = 0.393858470698", "maxvib = 12", "fc_eps_emi = 0", "fc_eps_abs = 0"});
}

// The spectrum files in a folder: identity and size of each. A file is
// known by its inode and its time of birth: the inode number of a file that
// has gone is given to the next file made on the disk, and a new spectrum
// file of one run may get the number that the same file of two runs before
// had.
struct Family {
  struct File {
    std::uint64_t inode = 0;
    std::int64_t born_ns = 0;  // 0 where the file system keeps no time of birth
    std::int64_t size = -1;
    bool is(const File& other) const { return inode == other.inode && born_ns == other.born_ns; }
  };
  std::vector<File> files;
  explicit Family(const test_support::ScratchDir& dir) {
    for (const char* name : spectrum_files) {
      struct statx st {};
      File f;
      if (::statx(AT_FDCWD, dir.file(name).c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_SIZE | STATX_BTIME,
                  &st) == 0) {
        f.inode = st.stx_ino;
        f.size = static_cast<std::int64_t>(st.stx_size);
        if ((st.stx_mask & STATX_BTIME) != 0)
          f.born_ns = static_cast<std::int64_t>(st.stx_btime.tv_sec) * 1'000'000'000 + st.stx_btime.tv_nsec;
      }
      files.push_back(f);
    }
  }
};

// A folder with the input and an earlier family of the large run's own size
// (a complete run of it), so that the new family is put in place over files
// of hundreds of megabytes.
struct LargeRunFolder {
  test_support::ScratchDir dir;
  std::unique_ptr<Family> complete;
  LargeRunFolder() {
    dir.write("kvx.cart.dat", corvane_test::read_file(std::string(CORVANE_DATA) + "/h2co.kvx.cart.dat"));
    dir.write("corvane.inp", large_run_input());
    const auto r = corvane_test::run_corvane(dir, "corvane.inp", 2, 300);
    EXPECT_TRUE(test_support::exited_with(r, 0));
    complete = std::make_unique<Family>(dir);
  }

  // The folder after a run cut short, whose family before the run was
  // before: no hidden name, no other new name, and that family whole or a
  // new family of the sizes of a complete run, every file new.
  void expect_clean_end(const Family& before, const std::string& what) const {
    EXPECT_EQ(test_support::hidden_names(dir.path()), std::vector<std::string>{}) << what;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
    EXPECT_EQ(names.size(), 8u) << what << ": the input, the result file, the log and the five spectrum files";
    const Family now(dir);
    int kept = 0;
    std::string earlier_ones;
    for (std::size_t k = 0; k < now.files.size(); ++k) {
      if (now.files[k].is(before.files[k])) {
        ++kept;
        earlier_ones += std::string(" ") + spectrum_files[k];
      }
      EXPECT_EQ(now.files[k].size, complete->files[k].size) << what << ": " << spectrum_files[k];
    }
    EXPECT_TRUE(kept == 0 || kept == static_cast<int>(now.files.size()))
        << what << ": " << kept << " of the five spectrum files are the earlier ones:" << earlier_ones;
  }
};

std::vector<pid_t> corvane_processes_in(const std::string& dir) {
  return test_support::processes_in(dir, std::filesystem::path(CORVANE_PROGRAM).filename());
}

// The ranks that launcher started in dir, by rank. Only the launcher's own
// children count: a rank of the job before may still be ending in the
// folder, its launcher gone, and it may have begun its stick files.
std::vector<pid_t> ranks_in(const std::string& dir, int ranks, pid_t launcher) {
  std::vector<pid_t> by_rank(static_cast<std::size_t>(ranks), 0);
  for (pid_t pid : corvane_processes_in(dir)) {
    if (rt::detail::parent_of(pid) != launcher) continue;
    const std::string rank = test_support::environment_value(pid, "OMPI_COMM_WORLD_RANK");
    if (!rank.empty() && std::stoi(rank) < ranks) by_rank[static_cast<std::size_t>(std::stoi(rank))] = pid;
  }
  return by_rank;
}

// Waits, at most a minute, until no rank of a job whose launcher has ended
// is left in dir: a launcher may end before its ranks have, and a rank that
// still runs may yet change the folder. Those left then are killed and
// returned.
std::vector<pid_t> ranks_left_after_the_launcher(const std::string& dir) {
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  std::vector<pid_t> left = corvane_processes_in(dir);
  while (!left.empty() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    left = corvane_processes_in(dir);
  }
  for (pid_t pid : left) ::kill(pid, SIGKILL);
  return left;
}

// Watches a folder for the hidden names that a commit gives its files for
// an instant.
class HiddenNameWatch {
public:
  explicit HiddenNameWatch(const std::string& dir) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    ::inotify_add_watch(fd_, dir.c_str(), IN_CREATE | IN_MOVED_TO);
  }
  ~HiddenNameWatch() { ::close(fd_); }
  HiddenNameWatch(const HiddenNameWatch&) = delete;
  HiddenNameWatch& operator=(const HiddenNameWatch&) = delete;

  // Waits up to a millisecond; true once a hidden name has appeared.
  bool seen() {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 1) <= 0) return false;
    alignas(inotify_event) char buffer[4096];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0 && event->name[0] == '.') return true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    return false;
  }

private:
  int fd_;
};

// The moment at which the launcher gets the signal.
enum class Moment { ranks_started, files_begun, files_half_written, commit };

const char* name_of(Moment m) {
  switch (m) {
    case Moment::ranks_started: return "as the ranks start";
    case Moment::files_begun: return "as the stick files are begun";
    case Moment::files_half_written: return "halfway through the stick files";
    case Moment::commit: return "at the commit";
  }
  return "";
}

// Waits for the moment in the job's run; false when the job ended first.
bool wait_for(Moment moment, test_support::ChildProcess& job, const std::string& dir,
              const LargeRunFolder& folder, HiddenNameWatch& watch) {
  const auto deadline = Clock::now() + std::chrono::seconds(240);
  std::int64_t half = 0;
  for (const auto& f : folder.complete->files) half += f.size;
  half /= 2;
  // Rank 0 is looked for among all processes of the machine only until it
  // is found; from then on its own descriptors are looked at.
  pid_t rank0 = 0;
  while (job.running() && Clock::now() < deadline) {
    if (moment == Moment::commit) {
      if (watch.seen()) return true;
      continue;
    }
    if (rank0 == 0) rank0 = ranks_in(dir, 2, job.pid())[0];
    if (rank0 != 0) {
      if (moment == Moment::ranks_started) return true;
      const test_support::UnnamedFiles open = test_support::unnamed_files(rank0, dir);
      if (moment == Moment::files_begun && open.count > 0) return true;
      if (moment == Moment::files_half_written && open.bytes >= half) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Whether the launcher's own end by the signal given is its own fault, not
// the job's: Open MPI's mpirun (4.1.4), sent SIGINT or SIGTERM while the
// ranks start, tears the job down from its own signal handler while its
// launch is still under way, and now and then ends by SIGSEGV (1 of 5 runs
// of the optimised suite at -j 16 on 8 busy cores) or by SIGPIPE (11 of 398
// starts signalled as a rank appeared, by bench/launcher_signal.py; see
// docs/development.md), or stops in its PMIx server ("PMIX ERROR:
// UNREACHABLE") and never ends, which the test's wait ends with SIGKILL
// (2 of those 398 starts; once in the optimised suite at -j 16, SIGTERM).
// It is started with every signal at its default action and none held
// (test_support::ChildProcess), as from a shell. What the suite promises
// holds then as well: the job ends without success, no hidden name is
// left, and the family is one whole family.
bool launcher_may_fall(Moment moment, int signal) {
  return moment == Moment::ranks_started && (signal == SIGSEGV || signal == SIGPIPE || signal == SIGKILL);
}

TEST(CorvaneJobEnd, ASignalToTheLauncherAtAnyMomentEndsTheJobWithoutSuccessAndLeavesOneWholeFamily) {
  corvane_test::set_mpi_environment();
  LargeRunFolder folder;
  ASSERT_GT(folder.complete->files[0].size, 100'000'000) << "the stick files are hundreds of megabytes";
  for (const Moment moment : {Moment::ranks_started, Moment::files_begun, Moment::files_half_written, Moment::commit})
    for (const int sig : {SIGTERM, SIGINT}) {
      const std::string what = std::string(name_of(moment)) + ", signal " + std::to_string(sig);
      const Family before(folder.dir);
      HiddenNameWatch watch(folder.dir.path());
      test_support::ChildProcess job(MPIEXEC, {"--oversubscribe", "-n", "2", CORVANE_PROGRAM, "corvane.inp"},
                                     folder.dir.path());
      const bool in_time = wait_for(moment, job, folder.dir.path(), folder, watch);
      if (in_time) job.send(sig);
      const auto r = job.wait(120);
      const std::vector<pid_t> left = ranks_left_after_the_launcher(folder.dir.path());
      const std::string said = "; the launcher said:\n" + r.out + r.err;
      ASSERT_TRUE(in_time) << what << ": the job ended before, status " << r.status << ", signal " << r.signal << said;
      EXPECT_NE(r.status, 0) << what << ": the job ended as a complete run";
      if (!launcher_may_fall(moment, r.signal)) {
        EXPECT_EQ(r.signal, 0) << what << ": the launcher itself was killed" << said;
        EXPECT_EQ(left, std::vector<pid_t>{}) << what << ": ranks still ran a minute after the launcher ended";
      }
      folder.expect_clean_end(before, what);
    }
}

// kill -9 of rank 0 (which writes the headers and the spectrum file and puts
// the family in place) or of a rank that writes its rows into the stick
// files: the job ends, and nothing of the run is left.
TEST(CorvaneJobEnd, AKilledRankLeavesNothingOfTheRun) {
  corvane_test::set_mpi_environment();
  LargeRunFolder folder;
  for (const int killed : {0, 1}) {
    const std::string what = "rank " + std::to_string(killed) + " killed";
    const Family before(folder.dir);
    test_support::ChildProcess job(MPIEXEC, {"--oversubscribe", "-n", "3", CORVANE_PROGRAM, "corvane.inp"},
                                   folder.dir.path());
    // The killed rank holds the stick files open, unnamed, and has written
    // into them.
    const auto deadline = Clock::now() + std::chrono::seconds(240);
    pid_t victim = 0;
    std::vector<pid_t> ranks(3, 0);
    while (job.running() && Clock::now() < deadline) {
      // The ranks are looked for among all processes until both are found.
      if (ranks[0] == 0 || ranks[static_cast<std::size_t>(killed)] == 0)
        ranks = ranks_in(folder.dir.path(), 3, job.pid());
      const pid_t pid = ranks[static_cast<std::size_t>(killed)];
      if (pid != 0 && ranks[0] != 0 && test_support::unnamed_files(ranks[0], folder.dir.path()).bytes > 10'000'000 &&
          test_support::unnamed_files(pid, folder.dir.path()).count > 0) {
        victim = pid;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(victim, 0) << what << ": the rank never held the stick files";
    ::kill(victim, SIGKILL);
    const auto r = job.wait(120);
    EXPECT_EQ(ranks_left_after_the_launcher(folder.dir.path()), std::vector<pid_t>{})
        << what << ": ranks still ran a minute after the launcher ended";
    EXPECT_NE(r.status, 0) << what;
    folder.expect_clean_end(before, what);
    const Family now(folder.dir);
    for (std::size_t k = 0; k < now.files.size(); ++k)
      EXPECT_TRUE(now.files[k].is(before.files[k])) << what << ": " << spectrum_files[k] << " is not the earlier one";
  }
}

}  // namespace
}  // namespace job_end_test

// The processes of this machine as /proc shows them, for tests that act on
// the ranks of a job (kill one) or look at what they hold open: the unnamed
// result files that a run writes appear only there, as "<folder>/#<inode>
// (deleted)".
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

// Whether some process holds a flock of what (a file or a folder), looked
// at until it does, at most a minute.
inline bool flock_held_within_a_minute(const std::string& what) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    const int fd = ::open(what.c_str(), O_RDONLY | O_CLOEXEC);
    const bool busy = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (fd >= 0) ::close(fd);
    if (busy || std::chrono::steady_clock::now() > deadline) return busy;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The processes whose working directory is dir and whose program file has
// the name program (its last path component).
inline std::vector<pid_t> processes_in(const std::string& dir, const std::string& program) {
  std::vector<pid_t> found;
  std::error_code ec;
  const std::filesystem::path wanted = std::filesystem::canonical(dir, ec);
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code gone;
    const std::filesystem::path cwd = std::filesystem::read_symlink(e.path() / "cwd", gone);
    const std::filesystem::path exe = std::filesystem::read_symlink(e.path() / "exe", gone);
    if (gone || cwd != wanted || exe.filename() != program) continue;
    found.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return found;
}

// The value of the variable key in the environment the process started
// with, empty when it has none.
inline std::string environment_value(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string prefix = key + "=";
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t end = all.find('\0', at);
    const std::string entry = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (entry.rfind(prefix, 0) == 0) return entry.substr(prefix.size());
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return {};
}

// The files without a name in dir that the process holds open (files made
// with O_TMPFILE there, or removed while open): how many files (a file
// open on several descriptors counts once), and their bytes.
struct UnnamedFiles {
  int count = 0;
  std::int64_t bytes = 0;
};
inline UnnamedFiles unnamed_files(pid_t pid, const std::string& dir) {
  std::error_code ec;
  const std::string prefix = std::filesystem::canonical(dir, ec).string() + "/";
  UnnamedFiles found;
  std::set<ino_t> seen;
  for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code gone;
    const std::string target = std::filesystem::read_symlink(e.path(), gone).string();
    const std::string deleted = " (deleted)";
    if (gone || target.rfind(prefix, 0) != 0 || target.size() <= deleted.size() ||
        target.compare(target.size() - deleted.size(), deleted.size(), deleted) != 0)
      continue;
    struct stat st {};
    if (::stat(e.path().c_str(), &st) != 0 || !seen.insert(st.st_ino).second) continue;
    ++found.count;
    found.bytes += st.st_size;
  }
  return found;
}
inline int unnamed_files_open(pid_t pid, const std::string& dir) { return unnamed_files(pid, dir).count; }

// Whether the process has begun result files in dir: unnamed ones open, or
// hidden temporaries there.
inline bool result_files_begun(pid_t pid, const std::string& dir) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.path().filename().string().front() == '.') return true;
  return unnamed_files_open(pid, dir) > 0;
}

// Sets an environment variable while it lives (for the programs the test
// starts meanwhile), and restores what was there.
class ScopedEnvironment {
public:
  ScopedEnvironment(std::string key, const char* value) : key_(std::move(key)) {
    const char* before = std::getenv(key_.c_str());
    had_ = before != nullptr;
    if (had_) before_ = before;
    if (value != nullptr)
      ::setenv(key_.c_str(), value, 1);
    else
      ::unsetenv(key_.c_str());
  }
  ~ScopedEnvironment() {
    if (had_)
      ::setenv(key_.c_str(), before_.c_str(), 1);
    else
      ::unsetenv(key_.c_str());
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
  std::string key_, before_;
  bool had_ = false;
};

// A stand-in library (tests/support) preloaded into the programs a test
// starts while it lives, switched on by the environment variable key, beside
// any other stand-in preloaded meanwhile; with the sanitizers' check that
// their runtime comes first switched off, which a stand-in, built without
// them, would fail. Off (value null), it changes nothing.
class PreloadedStandIn {
public:
  PreloadedStandIn(const char* library, const char* key, const char* value)
      : switch_(key, value != nullptr ? value : current(key)),
        preload_("LD_PRELOAD", value != nullptr ? joined(current("LD_PRELOAD"), ":", library).c_str()
                                                : current("LD_PRELOAD")),
        sanitizer_("ASAN_OPTIONS", value != nullptr
                                       ? joined(current("ASAN_OPTIONS"), ":", "verify_asan_link_order=0").c_str()
                                       : current("ASAN_OPTIONS")) {}

private:
  static const char* current(const char* key) { return std::getenv(key); }
  static std::string joined(const char* before, const char* separator, const char* added) {
    return (before != nullptr && before[0] != '\0' ? std::string(before) + separator : std::string()) + added;
  }
  ScopedEnvironment switch_, preload_, sanitizer_;
};

// While it lives, the file system looks to this process and to the programs
// it starts as one that cannot make unnamed files (no_unnamed_files.cpp):
// result files are written under hidden names, as on vfat or older NFS, so
// that both ways of a run are tested on one file system. A test that looks
// at its own process links the stand-in.
class WithoutUnnamedFiles : PreloadedStandIn {
public:
  explicit WithoutUnnamedFiles(bool on = true)
      : PreloadedStandIn(KVX_NO_UNNAMED_FILES_LIBRARY, "KVX_TEST_NO_UNNAMED_FILES", on ? "1" : nullptr) {}
};

// While it lives, the file system also looks to this process and to the
// programs it starts as one that cannot exchange two names, nor rename
// without replacing (no_unnamed_files.cpp): result files are renamed into
// place as on NFS or bindfs.
class WithoutRenameFlags : PreloadedStandIn {
public:
  WithoutRenameFlags() : PreloadedStandIn(KVX_NO_UNNAMED_FILES_LIBRARY, "KVX_TEST_NO_RENAME_FLAGS", "1") {}
};

// While it lives, another process seems to put something of its own under
// one of a result file's hidden names while the programs the test starts
// put their families in place (stranger_at_commit.cpp): what ("file",
// "symlink", "fifo" or "hardlink", the links to the foreign file) and when
// ("between" two renames, or "at" a rename, after the program checked it;
// "exchanged": over the earlier file that the first rename moved, and then
// a file at the second rename; "swapped", with what "rename": the foreign
// file renamed onto the first rename's result name just before it).
class StrangerAtCommit : PreloadedStandIn {
public:
  StrangerAtCommit(const std::string& what, const std::string& when, const std::string& foreign)
      : PreloadedStandIn(KVX_STRANGER_AT_COMMIT_LIBRARY, "KVX_TEST_STRANGER",
                         (what + " " + when + " " + foreign).c_str()) {}
};

// While it lives, the programs the test starts kill themselves with SIGKILL
// just before their n-th call of call ("linkat", "renameat2", "unlink"):
// at a chosen step of their commit (kill_at_call.cpp).
class KillAtCall : PreloadedStandIn {
public:
  KillAtCall(const std::string& call, int n)
      : PreloadedStandIn(KVX_KILL_AT_CALL_LIBRARY, "KVX_TEST_KILL_AT", (call + " " + std::to_string(n)).c_str()) {}
};

// While it lives, the n-th call of call ("linkat", "renameat2", "unlink")
// in the programs the test starts, and every one after it, fail with the
// error number given (kill_at_call.cpp), as on a disk that has begun to
// fail.
class FailFromCall : PreloadedStandIn {
public:
  FailFromCall(const std::string& call, int n, int error)
      : PreloadedStandIn(KVX_KILL_AT_CALL_LIBRARY, "KVX_TEST_FAIL_FROM",
                         (call + " " + std::to_string(n) + " " + std::to_string(error)).c_str()) {}
};

// Whether the folder's file system makes unnamed files (O_TMPFILE), as the
// runtime's result files are made where it can.
inline bool makes_unnamed_files(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace test_support

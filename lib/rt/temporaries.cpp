#include "rt/temporaries.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace rt {

namespace {

constexpr int termination_signals[] = {SIGTERM, SIGINT, SIGHUP};

// The table: slots of name pointers in chunks that are never released, so
// that the handler can walk it at any moment. A name is a copy of its own,
// made and freed outside the handler; a slot is empty when it holds null.
// The slots are lock-free atomics, which a handler may read.
constexpr std::size_t slots_per_chunk = 256;

struct Chunk {
  std::atomic<char*> name[slots_per_chunk] = {};
  std::atomic<Chunk*> next{nullptr};
};

Chunk first_chunk;

// Where the next entry goes: a slot given back by a forgotten one, else the
// next slot never used (the handler never looks at these).
std::vector<std::atomic<char*>*> free_slots;
Chunk* last_chunk = &first_chunk;
std::size_t slots_used = 0;

// The folders that hold names of the table: each with how many, and while
// it holds any, a descriptor of the folder whose open file description
// holds a read lock on it (the mark that remove_leftover_temporaries looks
// for). Marks are kept for reuse, never released.
struct FolderMark {
  std::string folder;
  std::size_t names = 0;
  int fd = -1;
};
std::vector<std::unique_ptr<FolderMark>> folder_marks;

// The folder of a path as written ("." for a bare name).
std::string_view folder_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

FolderMark* find_mark(std::string_view folder) {
  for (const auto& m : folder_marks)
    if (m->folder == folder) return m.get();
  return nullptr;
}

// A whole-file read lock of the descriptor's own open file description.
bool lock_for_reading(int fd) {
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Whether an open file description other than fd's holds a lock on the
// file (true too when that cannot be told).
bool locked_by_another(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
}

void mark_folder_of(std::string_view path, TemporaryEntry& entry) {
  const std::string_view folder = folder_of(path);
  FolderMark* mark = find_mark(folder);
  if (mark == nullptr) {
    folder_marks.push_back(std::make_unique<FolderMark>());
    mark = folder_marks.back().get();
    mark->folder = folder;
  }
  if (mark->names++ == 0) {
    // A folder that cannot be opened for reading cannot be read by a
    // clean-up of this user's either.
    mark->fd = ::open(mark->folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (mark->fd >= 0 && !lock_for_reading(mark->fd)) {
      ::close(mark->fd);
      mark->fd = -1;
    }
  }
  entry.folder = mark;
}

void unmark_folder(TemporaryEntry& entry) {
  auto* mark = static_cast<FolderMark*>(std::exchange(entry.folder, nullptr));
  if (mark == nullptr || --mark->names > 0) return;
  if (mark->fd >= 0) ::close(mark->fd);
  mark->fd = -1;
}

// The thread that keeps the table: the one that installed the handler.
std::atomic<pid_t> keeper{0};

pid_t this_thread_id() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

sigset_t termination_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : termination_signals) sigaddset(&set, sig);
  return set;
}

extern "C" void unlink_temporaries(int sig) {
  const int saved_errno = errno;
  // A signal sent to the process goes to a thread that does not hold it: a
  // numerical library's worker while the keeper holds it back. The keeper
  // takes it over, once it no longer holds it, so that nothing is removed
  // midway through a change of the table or the renames of a family.
  const pid_t keeper_id = keeper.load();
  if (keeper_id != 0 && this_thread_id() != keeper_id) {
    ::syscall(SYS_tgkill, ::getpid(), keeper_id, sig);
    errno = saved_errno;
    return;
  }
  for (Chunk* c = &first_chunk; c != nullptr; c = c->next.load())
    for (std::atomic<char*>& slot : c->name)
      if (const char* name = slot.load(); name != nullptr) ::unlink(name);
  // The signal is held while its handler runs: raised again under the
  // default action, it ends the process as soon as the handler returns.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(sig, &default_action, nullptr);
  ::raise(sig);
  errno = saved_errno;
}

// The monotonic time of the last SIGCONT in nanoseconds (-1: none), and the
// wait after it (0: SIGCONT not noted).
std::atomic<std::int64_t> last_continue_ns{-1};
static_assert(std::atomic<std::int64_t>::is_always_lock_free, "the SIGCONT handler stores the time");
std::int64_t continue_wait_ns = 0;

std::int64_t monotonic_ns() {
  timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

extern "C" void note_continue(int) {
  const int saved_errno = errno;
  last_continue_ns.store(monotonic_ns());
  errno = saved_errno;
}

}  // namespace

void wait_before_commit_after_continue(std::chrono::milliseconds wait) {
  continue_wait_ns = std::chrono::nanoseconds(wait).count();
  struct sigaction action {};
  action.sa_handler = note_continue;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGCONT, &action, nullptr);
}

void wait_out_continue_signal() {
  if (continue_wait_ns == 0) return;
  // A SIGCONT during the sleep ends it early; the loop then waits again
  // from that one.
  for (;;) {
    const std::int64_t last = last_continue_ns.load();
    if (last < 0) return;
    const std::int64_t left = last + continue_wait_ns - monotonic_ns();
    if (left <= 0) return;
    const timespec pause{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
    ::nanosleep(&pause, nullptr);
  }
}

void remove_temporaries_on_termination() {
  keeper.store(this_thread_id());
  for (int sig : termination_signals) {
    struct sigaction before {};
    if (::sigaction(sig, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = unlink_temporaries;
    // No second termination signal interrupts the removal.
    action.sa_mask = termination_set();
    ::sigaction(sig, &action, nullptr);
  }
}

TemporaryEntry enter_temporary(const std::string& path) {
  char* name = ::strdup(path.c_str());
  if (name == nullptr) throw std::bad_alloc();
  std::atomic<char*>* slot = nullptr;
  if (!free_slots.empty()) {
    slot = free_slots.back();
    free_slots.pop_back();
  } else {
    if (slots_used == slots_per_chunk) {
      Chunk* next = new Chunk;
      last_chunk->next.store(next);
      last_chunk = next;
      slots_used = 0;
    }
    slot = &last_chunk->name[slots_used++];
  }
  slot->store(name);
  TemporaryEntry entry(slot, nullptr);
  try {
    mark_folder_of(path, entry);
  } catch (...) {
    forget_temporary(entry);
    throw;
  }
  return entry;
}

void forget_temporary(TemporaryEntry& entry) {
  unmark_folder(entry);
  if (!entry) return;
  auto* slot = static_cast<std::atomic<char*>*>(entry.slot);
  std::free(slot->exchange(nullptr));
  entry.slot = nullptr;
  // Forgetting is called from destructors too: a slot that cannot be
  // listed as free stays empty and unused.
  try {
    free_slots.push_back(slot);
  } catch (const std::bad_alloc&) {
  }
}

namespace {

// File systems of this machine's own: every process that makes a name in
// one of their folders does so through this kernel, which keeps the locks.
bool on_this_machine(int fd) {
  constexpr std::uint32_t zfs_magic = 0x2FC12FC1;
  constexpr std::uint32_t local[] = {EXT4_SUPER_MAGIC, XFS_SUPER_MAGIC, BTRFS_SUPER_MAGIC, F2FS_SUPER_MAGIC,
                                     zfs_magic,        TMPFS_MAGIC,     OVERLAYFS_SUPER_MAGIC};
  struct statfs fs {};
  return ::fstatfs(fd, &fs) == 0 &&
         std::find(std::begin(local), std::end(local), static_cast<std::uint32_t>(fs.f_type)) != std::end(local);
}

// The result's name in a hidden name ".name.XXXXXX" (empty for any other).
std::string_view result_of_hidden_name(std::string_view entry) {
  constexpr std::size_t suffix = 7;  // ".XXXXXX"
  if (entry.size() < 2 + suffix || entry[0] != '.' || entry[entry.size() - suffix] != '.') return {};
  for (char c : entry.substr(entry.size() - suffix + 1))
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return {};
  return entry.substr(1, entry.size() - 1 - suffix);
}

// Removes the file name in the folder dir, which lstat found as st, if no
// process holds it open: a write lease is granted only on a file that no
// other descriptor has open, and while it is held, no one opens it. The
// lease's break would be signalled with SIGIO, which ends a process; it is
// SIGURG instead, which is ignored.
bool remove_unused(int dir, const char* name, const struct stat& st) {
  const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat opened {};
  bool removed = false;
  if (::fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino &&
      ::fcntl(fd, F_SETSIG, SIGURG) == 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
    struct stat now {};
    if (::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
      removed = ::unlinkat(dir, name, 0) == 0;
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
  }
  ::close(fd);
  return removed;
}

}  // namespace

std::size_t remove_leftover_temporaries(const std::string& folder, const std::vector<std::string>& result_names,
                                        std::vector<FileIdentity> own) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return 0;
  DIR* entries = ::fdopendir(dir);
  if (entries == nullptr) {
    ::close(dir);
    return 0;
  }
  // The locks are looked at through this process's own mark of the folder,
  // where it has one (under any spelling of the folder's path), which is no
  // other process's.
  int lock_fd = dir;
  struct stat here {};
  if (::fstat(dir, &here) == 0)
    for (const auto& m : folder_marks) {
      struct stat marked {};
      if (m->fd >= 0 && ::fstat(m->fd, &marked) == 0 && marked.st_dev == here.st_dev && marked.st_ino == here.st_ino)
        lock_fd = m->fd;
    }
  std::size_t removed = 0;
  if (on_this_machine(dir) && !locked_by_another(lock_fd)) {
    const std::unordered_set<std::string_view> names(result_names.begin(), result_names.end());
    std::sort(own.begin(), own.end());
    const uid_t user = ::geteuid();
    while (const dirent* e = ::readdir(entries)) {
      const std::string_view result = result_of_hidden_name(e->d_name);
      if (result.empty() || !names.contains(result)) continue;
      struct stat st {};
      if (::fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != user ||
          std::binary_search(own.begin(), own.end(),
                             FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)}))
        continue;
      // A run that began meanwhile marks the folder as it enters its first
      // name there, which until then it holds open.
      if (locked_by_another(lock_fd)) break;
      if (remove_unused(dir, e->d_name, st)) ++removed;
    }
  }
  ::closedir(entries);
  return removed;
}

TerminationSignalsHeld::TerminationSignalsHeld() {
  const sigset_t set = termination_set();
  ::pthread_sigmask(SIG_BLOCK, &set, &before_);
}

TerminationSignalsHeld::~TerminationSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

}  // namespace rt

#include "rt/commit_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "rt/lock_holders.hpp"
#include "rt/units.hpp"

namespace rt::detail {

namespace {

std::string lock_file_in(const std::string& folder) {
  if (folder == ".") return std::string(lock_file_name);
  return folder + (folder.back() == '/' ? "" : "/") + std::string(lock_file_name);
}

// The one line of a lock file that a run of this suite makes: it names the
// file's own device and inode, for a user who finds it (a run removes only
// a lock file it made itself, by its identity, never by its line).
std::string lock_file_text(const struct stat& st) {
  char text[96];
  std::snprintf(text, sizeof text, "kvx suite commit lock, device %016llx inode %016llx\n",
                static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino));
  return text;
}

// What stands under a name, as a user reads it.
std::string kind_of(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "a file";
}

// The lock file of a folder as a run finds it: open (fd), and made by this
// run; or, where it cannot be used, what stands under its name and whose it
// is ("a FIFO of user nobody"; empty where nothing stands and none can be
// made: a folder this user may not write into).
struct LockFile {
  int fd = -1;
  bool made = false;
  std::string unusable;
};

// Opens the lock file at path, making it where none stands: a new file,
// readable by everyone who may read the folder (a flock needs no more),
// with its line. Only a regular file is opened, for reading, never through
// a link (a FIFO or a device is never opened): what stands under the name
// is looked at first, and the file opened must be that one.
LockFile open_lock_file(const std::string& path) {
  LockFile found;
  for (int attempt = 0; attempt < 100; ++attempt) {
    struct stat under {};
    if (::lstat(path.c_str(), &under) != 0) {
      if (errno != ENOENT) return found;
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0444);
      if (fd < 0 && errno == EEXIST) continue;
      if (fd < 0) return found;
      struct stat made {};
      if (::fchmod(fd, 0444) == 0 && ::fstat(fd, &made) == 0) {
        const std::string text = lock_file_text(made);
        if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
          // (A full disk: a lock file without its line, which locks all the
          // same.)
        }
      }
      found.fd = fd;
      found.made = true;
      return found;
    }
    const std::string whose = " of " + user_named(under.st_uid);
    if (!S_ISREG(under.st_mode)) {
      found.unusable = kind_of(under.st_mode) + whose;
      return found;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT || errno == ELOOP) continue;  // replaced as it was opened: look again
      found.unusable = "a file" + whose +
                       (errno == EACCES ? std::string(" that this run's user may not read")
                                        : " that cannot be opened (" + std::string(std::strerror(errno)) + ")");
      return found;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_dev == under.st_dev &&
        opened.st_ino == under.st_ino) {
      found.fd = fd;
      return found;
    }
    ::close(fd);
  }
  found.unusable = "a file that another process keeps replacing";
  return found;
}

}  // namespace

std::string seconds_named(std::chrono::milliseconds wait) {
  std::string text = std::to_string(wait.count() / 1000);
  if (const auto rest = wait.count() % 1000; rest != 0) {
    char decimals[8];
    std::snprintf(decimals, sizeof decimals, ".%03lld", static_cast<long long>(rest));
    text += decimals;
    while (text.back() == '0') text.pop_back();
  }
  return text + " s";
}

struct CommitLocks::Folder {
  std::uint64_t device = 0, inode = 0;
  std::string name;
  const std::string* member = nullptr;  // the family's first member there
  std::string lock_path;
  // What was found held, when it was: the file locked, its holders (from
  // /proc/locks), what it is ("the lock file", "the folder itself") and
  // its owner.
  std::uint64_t locked_device = 0, locked_inode = 0;
  std::vector<long> holders;
  std::string locked_what;
  uid_t locked_owner = 0;
  bool noted = false;  // the line on an unusable lock file is said
};

CommitLocks::CommitLocks(const std::vector<Member>& family, std::chrono::milliseconds wait) {
  std::vector<Folder> folders;
  std::vector<std::string> looked_at;
  for (const Member& m : family) {
    std::string folder = folder_of(*m.path);
    if (std::find(looked_at.begin(), looked_at.end(), folder) != looked_at.end()) continue;
    looked_at.push_back(folder);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
      every_folder_locked_ = false;
      continue;
    }
    const auto device = static_cast<std::uint64_t>(st.st_dev), inode = static_cast<std::uint64_t>(st.st_ino);
    if (std::any_of(folders.begin(), folders.end(),
                    [&](const Folder& f) { return f.device == device && f.inode == inode; }))
      continue;
    Folder& f = folders.emplace_back();
    f.device = device;
    f.inode = inode;
    f.lock_path = lock_file_in(folder);
    f.name = std::move(folder);
    f.member = m.path;
  }
  std::sort(folders.begin(), folders.end(), [](const Folder& a, const Folder& b) {
    return a.device != b.device ? a.device < b.device : a.inode < b.inode;
  });
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (Folder& f : folders) {
    switch (lock(f, wait, deadline)) {
      case Outcome::locked:
        continue;
      case Outcome::not_locked:
        every_folder_locked_ = false;
        continue;
      case Outcome::timed_out:
        failed_member_ = f.member;
        failure_ = "its folder '" + f.name + "' stayed locked by " +
                   holders_named(f.holders, f.locked_device, f.locked_inode, f.locked_what, f.locked_owner) +
                   " for " + seconds_named(wait) + ", so no result of this run was put in place";
        return;
    }
  }
}

CommitLocks::~CommitLocks() {
  for (Held& h : held_) {
    const TerminationSignalsHeld signals_held;
    struct stat now {};
    if (h.made && ::lstat(h.path.c_str(), &now) == 0 && static_cast<std::uint64_t>(now.st_dev) == h.device &&
        static_cast<std::uint64_t>(now.st_ino) == h.inode)
      ::unlink(h.path.c_str());
    forget_temporary(h.entry);
    ::close(h.fd);
  }
}

// Locks the folder's lock file, or the folder itself where that cannot be
// used, waiting while another process holds it (saying so once), at most
// until the deadline, looking again at growing intervals (a commit takes
// milliseconds to seconds) with the termination signals free.
CommitLocks::Outcome CommitLocks::lock(Folder& f, std::chrono::milliseconds wait,
                                       std::chrono::steady_clock::time_point deadline) {
  using namespace std::chrono_literals;
  bool said = false;
  std::chrono::milliseconds pause = 1ms;
  for (;;) {
    const LockFile file = open_lock_file(f.lock_path);
    const bool on_folder = file.fd < 0;
    int fd = file.fd;
    if (on_folder) {
      fd = ::open(f.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
      const int error = errno;
      if (!file.unusable.empty() && !f.noted) {
        f.noted = true;
        const std::string found =
            "Note: '" + f.lock_path + "' is " + file.unusable + ", not a lock file that runs of this suite can use";
        write_line(stderr_unit, found + (fd >= 0 ? ": this run locks the folder '" + f.name +
                                                       "' itself for its commit instead."
                                                 : ", and this run cannot lock the folder '" + f.name +
                                                       "' itself either (" + std::strerror(error) +
                                                       "): its commit may meet another run's commit there."));
      }
      if (fd < 0) return Outcome::not_locked;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 ||
        (on_folder && (static_cast<std::uint64_t>(opened.st_dev) != f.device ||
                       static_cast<std::uint64_t>(opened.st_ino) != f.inode))) {
      ::close(fd);  // (a folder moved away meanwhile)
      return Outcome::not_locked;
    }
    const auto device = static_cast<std::uint64_t>(opened.st_dev), inode = static_cast<std::uint64_t>(opened.st_ino);
    for (;;) {
      {
        const TerminationSignalsHeld signals_held;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
          struct stat now {};
          if (!on_folder &&
              (::lstat(f.lock_path.c_str(), &now) != 0 || now.st_dev != opened.st_dev || now.st_ino != opened.st_ino))
            break;  // removed by the run that held it: the one that stands now
          held_.push_back({fd, on_folder ? f.name : f.lock_path, file.made, device, inode,
                           file.made ? remove_on_termination(f.lock_path) : TemporaryEntry()});
          return Outcome::locked;
        }
      }
      if (errno != EWOULDBLOCK && errno != EINTR) {
        ::close(fd);
        return Outcome::not_locked;
      }
      if (errno == EWOULDBLOCK) {
        f.holders = flock_holders(device, inode);
        f.locked_device = device;
        f.locked_inode = inode;
        f.locked_what = on_folder ? "the folder itself" : "the lock file";
        f.locked_owner = opened.st_uid;
        if (!said && held_by_the_run(device, inode)) {
          ::close(fd);
          return Outcome::not_locked;
        }
        if (!said)
          write_line(stderr_unit, "The folder '" + f.name + "' is locked by " +
                                      holders_named(f.holders, device, inode, f.locked_what, f.locked_owner) +
                                      ": this run puts its results in place once the lock is let go, or ends "
                                      "after " +
                                      seconds_named(wait) + ".");
        said = true;
      }
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) {
        ::close(fd);
        return Outcome::timed_out;
      }
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
      pause = std::min(2 * pause, std::chrono::milliseconds(50));
    }
    ::close(fd);
  }
}

}  // namespace rt::detail

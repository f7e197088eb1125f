// The lock that keeps the commits of runs in one folder apart: which file
// is locked (the folder's lock file ".kvxtmp.lock", or the folder itself
// where that cannot be used), whose lock a run may pass over (one shown to
// be its own), how long it waits for another's, what it says, and which
// lock file it removes (only one it made). put_family_in_place
// (family_commit.hpp) holds these locks for its commit.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rt/family_commit.hpp"
#include "rt/temporaries.hpp"

namespace rt::detail {

// The lock file of a folder: a file of the suite's own name there that the
// runs of the suite lock (an exclusive flock, which the system drops with
// the process, however it ends) for their commits, and no other program
// locks by chance.
inline constexpr std::string_view lock_file_name = ".kvxtmp.lock";

// A wait as a user reads it: "600 s", "0.3 s".
std::string seconds_named(std::chrono::milliseconds wait);

// The folders of a family, each locked for the commit, so that commits in
// one folder come one after the other: another run's commit there waits
// until this one has ended. The folders are locked in the order of their
// identities, so that two families that share folders cannot wait for each
// other.
//
// A folder is locked through its lock file, a regular file that the run
// opens without following a link (and makes where none stands). Where
// anything else stands under that name (a symbolic link, even to nothing,
// a FIFO, a directory, a file the run's user may not read), which any user
// who may make names in the folder can put there, the run locks the folder
// itself instead, which no other user can take away, and says so once on
// standard error, naming the name and its owner; nothing planted there is
// opened for writing, written through or changed. Where neither can be
// locked (a folder the run may write into but not read, a file system
// without such locks, such as NFS), the commit goes on unlocked, saying so
// where something stands under the name.
//
// A lock that another process holds is waited for, with a line on standard
// error that names the folder and whose lock it is, at most for the wait
// given: after it the commit fails (failure() names the folder and the
// holder), and no result moves. The only lock a run passes over is one
// shown to be its own (held_by_the_run), since it would wait for ever.
// Once the commit is done, the lock file goes where this run made it and it
// still stands under its name (its name with the termination signals too):
// a lock file that any other made (a killed run, flock(1), a user) stays.
class CommitLocks {
public:
  CommitLocks(const std::vector<Member>& family, std::chrono::milliseconds wait);
  ~CommitLocks();
  CommitLocks(const CommitLocks&) = delete;
  CommitLocks& operator=(const CommitLocks&) = delete;

  // Why the folders could not all be locked (empty when they were), and a
  // member in the folder that stayed locked.
  const std::string& failure() const { return failure_; }
  const std::string& failed_member() const { return *failed_member_; }
  // Whether every folder of the family is locked by this commit: where one
  // is not, another run's commit may overlap this one there.
  bool every_folder_locked() const { return every_folder_locked_; }

private:
  struct Folder;
  struct Held {
    int fd;
    std::string path;
    bool made;  // a lock file this run made, of this identity
    std::uint64_t device, inode;
    TemporaryEntry entry;  // its name, removed on the termination signals
  };
  enum class Outcome { locked, not_locked, timed_out };
  Outcome lock(Folder& f, std::chrono::milliseconds wait, std::chrono::steady_clock::time_point deadline);

  std::vector<Held> held_;
  std::string failure_;
  const std::string* failed_member_ = nullptr;
  bool every_folder_locked_ = true;
};

}  // namespace rt::detail

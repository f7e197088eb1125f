// Who holds a flock of a file, as /proc shows it: the processes that
// /proc/locks names, whether a lock is shown to be the run's own, and the
// words that name a holder to a user. The commit locks of a folder
// (commit_lock.hpp) ask these.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace rt::detail {

// The processes that /proc/locks names for a flock of the file (device,
// inode): each the process that took a lock, which may have ended since (a
// lock that a descriptor inherited from it holds still names it), or whose
// number may have come round again to another process. Those that wait for
// one ("->") hold none.
std::vector<long> flock_holders(std::uint64_t device, std::uint64_t inode);

// Whether a flock of the file (device, inode) is shown to be held through
// an open file of this process (a descriptor it was started with) or of a
// process it descends from whose descriptors it may read: /proc/<pid>/fdinfo
// lists the locks held through each descriptor's open file, whichever
// process took them. A process number alone shows nothing: /proc/locks
// keeps the number of a process that has ended, and the number comes round
// again.
bool held_by_the_run(std::uint64_t device, std::uint64_t inode);

// The parent of the process pid, as /proc/<pid>/stat names it; 0 where it
// has none or cannot be read.
long parent_of(long pid);

// "user nobody", or "user 2001" where the system knows no name.
std::string user_named(uid_t uid);

// Whose lock a user waits for: "process 1234 (flock) of user nobody" for a
// holder shown to hold it (its descriptors may be read); where /proc/locks
// names none, or a holder is not shown (another user's process, one that
// has ended or holds no such lock: a number that came round again, a lock
// left to a descriptor it passed on), also the owner of the locked file
// (what: "the lock file", "the folder itself"), for example "process 1234
// (which has ended; a descriptor it left holds the lock), on the lock
// file, which belongs to user nobody".
std::string holders_named(const std::vector<long>& holders, std::uint64_t device, std::uint64_t inode,
                          const std::string& what, uid_t owner);

}  // namespace rt::detail

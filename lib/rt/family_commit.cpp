#include "rt/family_commit.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/sysmacros.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "rt/commit_lock.hpp"
#include "rt/stop.hpp"
#include "rt/temporaries.hpp"

namespace rt::detail {

namespace {

// A member's way into its place: what stood under its name (an earlier
// file, known by its identity) and how far the member came.
enum class Placement {
  waiting,
  linked,     // the name held no file and is the member's now
  exchanged,  // the member and the earlier file changed places
  replaced,   // renamed over the earlier file, which is gone
};
struct Step {
  bool earlier = false;
  std::uint64_t device = 0;  // the earlier file's, and its mark
  FileMark mark;
  mode_t mode = 0;
  uid_t owner = 0;
  std::uint64_t links = 0;
  Placement placement = Placement::waiting;
  // The earlier file is not the one the commit looked at: another user's
  // file that came under the result's name meanwhile, which the take-back
  // puts back there.
  bool came = false;
};

// Notes the earlier file that statx found.
void note_earlier(const struct statx& found, Step& s) {
  s.earlier = true;
  s.device = ::makedev(found.stx_dev_major, found.stx_dev_minor);
  s.mark = mark_of(found);
  s.mode = found.stx_mode;
  s.owner = found.stx_uid;
  s.links = found.stx_nlink;
}

// Why a member may not take the place of what a step found under its name
// (empty when it may): the rule of refusal_of, which the start of a run
// follows too (require_inputs_apart_from_outputs).
std::string refusal_of_earlier(const Step& s, const FolderAccess& folder) {
  return s.earlier ? refusal_of(s.mode, s.owner, s.links, folder) : std::string();
}

bool is_ours(const std::string& name, const Temporary& t) {
  struct stat st {};
  return ::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && same_file(st, t.device, t.inode);
}

// Looks at what stands under the name, as look_at_file does; a regular
// file of no link at all, caught in the instant of a rename or removal by
// another process, is looked at again (a few times), so that what the name
// holds once that is done is what counts.
bool look_at_name(const std::string& name, struct statx& found) {
  for (int attempt = 0;; ++attempt) {
    if (!look_at_file(AT_FDCWD, name.c_str(), found)) return false;
    if (!S_ISREG(found.stx_mode) || found.stx_nlink != 0 || attempt == 100) return true;
    ::sched_yield();
  }
}

// Notes what stands under the name now: an earlier file, or nothing.
void look_under(const std::string& name, Step& s) {
  struct statx found {};
  if (look_at_name(name, found))
    note_earlier(found, s);
  else
    s = Step{};
}

// Result files of this size or more are large: on a file system that may
// write a file out at a rename over another, they are written out before
// the renames.
constexpr std::int64_t large_file = std::int64_t{1} << 20;


// Holds the regular file found under name, where it can be opened for
// reading, by a mapping of its first page. The pages go into a
// stretch of address space kept for them (of room for pages_wanted more
// when a new one is needed), so that one unmapping lets them all go.
void hold_by_page(const std::string& name, std::size_t pages_wanted, EarlierFiles& kept) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  if (kept.pages_left == 0) {
    void* stretch = ::mmap(nullptr, pages_wanted * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (stretch == MAP_FAILED) return;
    kept.stretches.push_back({stretch, pages_wanted * page});
    kept.pages_left = pages_wanted;
  }
  // (A file put under the name since it was looked at would be held in
  // its place, to no harm.)
  const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  const auto& [start, bytes] = kept.stretches.back();
  void* at = static_cast<char*>(start) + (bytes - kept.pages_left * page);
  if (::mmap(at, page, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0) != MAP_FAILED) --kept.pages_left;
  ::close(fd);
}

// Looks at what stands under each member's name before anything moves. An
// earlier file is held (into kept) until the whole family is in place and
// longer: a file's blocks are freed when its last link and the last
// descriptor or mapping of it go, which takes long for a file of gigabytes
// (its pages are dropped one by one) and, on a disk that is told of every
// freed block, for thousands of small ones, and must not fall between two
// steps of one family. It is kept open as long as the descriptors allow
// beside the members' own, and beyond that a regular file is held by a
// mapping of its first page. The index of the first name that its member
// may not take (refusal_of_earlier, folders telling each member's folder)
// comes back, or the family's size when there is none.
std::size_t look_at_names(const std::vector<Member>& family, const std::vector<FolderAccess>& folders,
                          std::vector<Step>& steps, EarlierFiles& kept) {
  std::size_t holding = 0;
  for (const Member& m : family) holding += m.temp->fd >= 0 ? 1 : 0;
  // A FUSE file system holds a file for a descriptor that has opened it,
  // not for one that only points at it.
  struct statfs where {};
  const bool open_for_reading = !family.empty() && family.front().temp->fd >= 0 &&
                                ::fstatfs(family.front().temp->fd, &where) == 0 &&
                                static_cast<std::uint32_t>(where.f_type) == FUSE_SUPER_MAGIC;
  const std::size_t room = descriptors_to_hold(holding + kept.fds.size() + family.size());
  const std::size_t most_kept = room > holding ? room - holding : 0;
  for (std::size_t k = 0; k < family.size(); ++k) {
    const std::string& name = *family[k].path;
    Step& s = steps[k];
    const bool keep = kept.fds.size() < most_kept;
    int fd = keep ? ::open(name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
    if (fd >= 0) {
      struct statx found {};
      look_at_file(fd, nullptr, found);
      if (S_ISREG(found.stx_mode) && found.stx_nlink == 0) {
        // Renamed or removed as it was opened: what stands there now.
        ::close(fd);
        look_under(name, s);
        if (!refusal_of_earlier(s, folders[k]).empty()) return k;
        continue;
      }
      note_earlier(found, s);
      if (S_ISREG(s.mode) && open_for_reading)
        if (const int opened = ::open(own_proc_path(fd).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            opened >= 0) {
          ::close(fd);
          fd = opened;
        }
      if (S_ISREG(s.mode))
        kept.fds.push_back(fd);
      else
        ::close(fd);
    } else if (!keep || errno != ENOENT) {
      look_under(name, s);
      if (!keep && s.earlier && S_ISREG(s.mode)) hold_by_page(name, family.size() - k, kept);
    }
    if (!refusal_of_earlier(s, folders[k]).empty()) return k;
  }
  return family.size();
}

// Whether the file system of the temporary's folder exchanges two names in
// one step: tried on the temporary and a file made beside it for the trial,
// which goes again. Both names are in the record, each with both files.
// Call with the termination signals held.
bool exchanges_names(const Temporary& t, const std::string& path) {
  struct statx member {};
  if (!look_at_file(t.fd, nullptr, member)) return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string trial = temporary_name_for(path);
    TemporaryEntry entry = enter_temporary(trial, FileMark{}, FileMark{});
    if (!entry) return false;
    const int fd = ::open(trial.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      const int error = errno;
      forget_temporary(entry);
      if (error == EEXIST) continue;
      return false;
    }
    struct statx made {};
    look_at_file(fd, nullptr, made);
    ::close(fd);
    std::vector<TemporaryLine> both = {{trial, mark_of(made), mark_of(member), nullptr},
                                       {t.path, FileMark{}, mark_of(made), nullptr}};
    const bool exchanged = enter_temporaries(both) &&
                           ::renameat2(AT_FDCWD, trial.c_str(), AT_FDCWD, t.path.c_str(), RENAME_EXCHANGE) == 0;
    if (exchanged) ::renameat2(AT_FDCWD, trial.c_str(), AT_FDCWD, t.path.c_str(), RENAME_EXCHANGE);
    ::unlink(trial.c_str());
    forget_temporary(entry);
    return exchanged;
  }
  return false;
}

// The renameat2 flags that the folder's file system has refused in this
// commit (it then gets the plain rename).
struct RenameFlags {
  bool exchange = true, no_replace = true;
};

bool refused_flag(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// A named temporary that is to replace a large earlier file, on a file
// system that cannot exchange names (NFS, FUSE file systems), is written to
// the disk before the renames begin: such a file system may write the new
// file out at the rename over the earlier one (ext4 beneath a FUSE layer
// does), which would hold each rename for as long as the disk takes, between
// two renames of one family. The signals are not held meanwhile: one that
// comes ends the run at once, and the earlier family stays whole.
void write_out_before_renames(const std::vector<Member>& family, const std::vector<Step>& steps, RenameFlags& flags) {
  std::vector<std::size_t> large;
  for (std::size_t k = 0; k < family.size(); ++k) {
    const Temporary& t = *family[k].temp;
    struct stat st {};
    if (!t.made_unnamed && steps[k].earlier && t.fd >= 0 && ::fstat(t.fd, &st) == 0 && st.st_size >= large_file)
      large.push_back(k);
  }
  if (large.empty()) return;
  {
    const TerminationSignalsHeld held;
    flags.exchange = exchanges_names(*family[large.front()].temp, *family[large.front()].path);
  }
  if (flags.exchange) return;
  for (std::size_t k : large) ::fdatasync(family[k].temp->fd);
}

// Looks again, just before a member moves, at what stands under its
// result's name: where the folder is not locked another run's commit may
// have put its own file there since the commit first looked, and a rename
// that found the name taken or empty meets a change anyway. A file not
// seen before gets its line in the record first, beside the member's, since
// an exchange puts it under the member's hidden name.
void look_again(const Temporary& t, const std::string& name, Step& s) {
  const Step before = s;
  look_under(name, s);
  if (s.earlier && !(before.earlier && before.device == s.device && before.mark == s.mark))
    note_file(t.entry, s.mark);
}

// Moves a member's hidden name onto its result's name: over an earlier
// file, the two change places; where there is none, the rename refuses to
// replace one that came meanwhile. A file system without either gets the
// plain rename. Where commits may overlap, the name is looked at again
// before each attempt, elsewhere after an attempt that met a change; what
// the member may not take the place of (refusal_of_earlier) stops it.
// False, with why, when the member could not move.
bool move_into_place(const Temporary& t, const std::string& name, Step& s, RenameFlags& flags, bool may_overlap,
                     const FolderAccess& folder, std::string& why) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (may_overlap || attempt > 0) look_again(t, name, s);
    if (why = refusal_of_earlier(s, folder); !why.empty()) return false;
    bool& flag = s.earlier ? flags.exchange : flags.no_replace;
    if (!flag) break;
    const unsigned how = s.earlier ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    if (::renameat2(AT_FDCWD, t.path.c_str(), AT_FDCWD, name.c_str(), how) == 0) {
      s.placement = s.earlier ? Placement::exchanged : Placement::linked;
      return true;
    }
    // Else the earlier file went, or a file came, meanwhile: the next
    // attempt looks again.
    if (refused_flag(errno)) {
      flag = false;
    } else if (!(s.earlier && errno == ENOENT) && !(!s.earlier && errno == EEXIST)) {
      // (What came meanwhile is said as such where it is refused.)
      const int error = errno;
      look_again(t, name, s);
      if (why = refusal_of_earlier(s, folder); why.empty()) why = std::strerror(error);
      return false;
    }
  }
  if (::rename(t.path.c_str(), name.c_str()) != 0) {
    why = std::strerror(errno);
    return false;
  }
  s.placement = s.earlier ? Placement::replaced : Placement::linked;
  return true;
}

// Whether the member, put in place and then off its result's name again,
// was taken off by another run's commit: the name of its file, which the
// descriptor held follows wherever the file is renamed, is (or was, before
// it went) the result's own name or another hidden name of that result,
// as another run's exchange or rename leaves it. A file that never left
// its hidden name (one put there in its place moved instead) is still, or
// was last, under the member's own hidden name.
bool taken_on_by_another_commit(int held, const Temporary& t, const std::string& name) {
  char target[4096];
  const ssize_t n = ::readlink(own_proc_path(held).c_str(), target, sizeof target - 1);
  if (n <= 0) return false;
  std::string_view now(target, static_cast<std::size_t>(n));
  if (constexpr std::string_view gone = " (deleted)"; now.ends_with(gone)) now.remove_suffix(gone.size());
  now = now.substr(now.rfind('/') + 1);
  const std::string_view result = std::string_view(name).substr(name.rfind('/') + 1);
  const std::string_view own = std::string_view(t.path).substr(t.path.rfind('/') + 1);
  return now == result || (now != own && has_temporary_form(now) && now.substr(1).starts_with(result) &&
                           now.substr(1 + result.size()).starts_with(".kvxtmp."));
}

// Whether what an exchange put under the member's hidden name is the
// earlier file that the commit looked at, or a file of the run's own user
// that came meanwhile (another run's result, which goes as the earlier
// file would: clear_after_placing). Anything else came under the result's
// name between the look and the exchange (another user's file, or what the
// member may not take the place of: a hard link, a symbolic link, a FIFO, a
// directory), or under the hidden name just after it: it gets its line in
// the record and becomes the step's earlier file, so that the take-back of
// the failed commit puts it back under the result's name, where it stood,
// and why says what it was. Never does it stay under a hidden name of the
// run's.
bool took_what_it_looked_at(const Temporary& t, Step& s, const FolderAccess& folder, std::string& why) {
  struct statx found {};
  if (!look_at_name(t.path, found)) return true;  // (a hidden name emptied: the take-back says so)
  if (::makedev(found.stx_dev_major, found.stx_dev_minor) == s.device && found.stx_ino == s.mark.inode) return true;
  Step came;
  note_earlier(found, came);
  why = refusal_of_earlier(came, folder);
  if (why.empty() && came.owner == ::geteuid()) return true;
  note_file(t.entry, came.mark);
  came.placement = s.placement;
  came.came = true;
  s = came;
  if (why.empty()) why = "another user put a file under its name while this run put its results in place";
  return false;
}

// Puts one member in place, with the termination signals held, checking its
// hidden name just before it moves and the result just after. Where commits
// may overlap (a folder this run could not lock), a result that another
// run's commit took over right after the member took its place is no
// failure: the member was in place, and the later file stands there now.
// False, with why, when it could not; the step says how far it came.
bool place(const Member& m, Step& s, RenameFlags& flags, bool may_overlap, const FolderAccess& folder,
           std::string& why) {
  Temporary& t = *m.temp;
  const std::string& name = *m.path;
  if (t.path.empty()) {
    // An unnamed file, whose name held no file when the commit looked: the
    // name is given to the file itself, unless a file came meanwhile.
    if (::linkat(AT_FDCWD, own_proc_path(t.fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      s.placement = Placement::linked;
    } else if (errno != EEXIST) {
      why = std::strerror(errno);
      return false;
    } else if (look_under(name, s); !give_hidden_name(t, name, s.earlier ? s.mark : FileMark{})) {
      why = std::strerror(errno);
      return false;
    }
  }
  // Where commits may overlap, the member's file is held by its hidden
  // name while it moves, so that where it went can be told afterwards.
  struct HeldName {
    int fd = -1;
    ~HeldName() {
      if (fd >= 0) ::close(fd);
    }
  } held;
  if (s.placement == Placement::waiting) {
    struct stat st {};
    if (may_overlap) held.fd = ::open(t.path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    const bool ours = may_overlap ? held.fd >= 0 && ::fstat(held.fd, &st) == 0 && S_ISREG(st.st_mode) &&
                                        same_file(st, t.device, t.inode)
                                  : still_ours(t);
    if (!ours) {
      why = "its temporary '" + t.path + "' was replaced by another file";
      return false;
    }
    if (!move_into_place(t, name, s, flags, may_overlap, folder, why)) return false;
    if (s.placement == Placement::exchanged && !took_what_it_looked_at(t, s, folder, why)) return false;
  }
  if (!is_ours(name, t)) {
    if (may_overlap && (s.placement == Placement::linked || taken_on_by_another_commit(held.fd, t, name)))
      return true;
    why = t.path.empty() ? "another file took its name" : "its temporary '" + t.path + "' was replaced by another file";
    return false;
  }
  return true;
}

// Whether the name holds the earlier file that the step looked at.
bool holds_earlier(const std::string& name, const Step& s) {
  struct stat st {};
  return ::lstat(name.c_str(), &st) == 0 && same_file(st, s.device, s.mark.inode);
}

// Takes back the members up to and including the one that failed (last),
// last first, so that every earlier file stands under its name again: a
// member exchanged with an earlier file changes places with it again, one
// that took a free name leaves it. The one that failed after it moved put
// another file in place: that file goes back where it was. An earlier file
// comes back only from where the exchange put it, and only in place of the
// member: when another process has replaced it there meanwhile (by a file,
// a link or a FIFO), or removed it, the member stays in place, and so does
// one that was renamed over its earlier file (a file system without the
// exchange); when another file took the member's name, the earlier file
// stays where it is. Every step is checked: an exchange back that fails
// leaves the new file in place and the earlier file under the hidden name.
// The member that failed is put back only where its name still holds it: a
// later file put there meanwhile (another process that keeps replacing the
// result) keeps the name, also where it comes in the instant of the
// exchange back (the two change places again), and the earlier file stays
// under the hidden name. Whatever stays under a hidden name is marked in
// the record as staying, so that no clean-up ever removes it. Returns a
// line for each member whose earlier file did not come back, or that did
// not go, empty when every one did; for a failed member whose earlier file
// came during the commit (one that another user put in place), first what
// became of that file.
std::string take_back(const std::vector<Member>& family, std::vector<Step>& steps, std::size_t last) {
  std::string kept;
  const auto error = [] { return std::string(std::strerror(errno)); };
  for (std::size_t k = last + 1; k-- > 0;) {
    Temporary& t = *family[k].temp;
    const std::string& name = *family[k].path;
    const bool failed_here = k == last;
    switch (steps[k].placement) {
      case Placement::exchanged:
        if (!holds_earlier(t.path, steps[k])) {
          kept += "\ncannot put the earlier file '" + name + "' back: its temporary '" + t.path +
                  "' was replaced by another file, so the new file stays in its place";
          keep_under_its_name(t.entry);
        } else if (!is_ours(name, t) && (!failed_here || steps[k].came)) {
          // (Where the failed member's own move put a stranger under the
          // name, from its hidden name, the exchange back returns it there.)
          kept += (failed_here ? std::string("; a later file stands under its name now, so the one this run's "
                                             "exchange took stays under its temporary '")
                               : "\ncannot put the earlier file '" + name +
                                     "' back: another file took its name, so the earlier file stays under its "
                                     "temporary '") +
                  t.path + "'";
          keep_under_its_name(t.entry);
        } else if (::renameat2(AT_FDCWD, t.path.c_str(), AT_FDCWD, name.c_str(), RENAME_EXCHANGE) != 0) {
          kept += "\ncannot put the earlier file '" + name + "' back: " + error() +
                  ", so the earlier file stays under its temporary '" + t.path + "' and the new file in its place";
          keep_under_its_name(t.entry);
        } else if (steps[k].came && !is_ours(t.path, t)) {
          // A later file came under the name in the instant before the
          // exchange back: it takes the name again.
          ::renameat2(AT_FDCWD, t.path.c_str(), AT_FDCWD, name.c_str(), RENAME_EXCHANGE);
          kept += "; a later file stands under its name now, so the one this run's exchange took stays under its "
                  "temporary '" + t.path + "'";
          keep_under_its_name(t.entry);
        } else if (steps[k].came) {
          kept += "; it stands under its name again";
        }
        break;
      case Placement::linked:
        if (!failed_here && is_ours(name, t)) {
          if (::unlink(name.c_str()) != 0)
            kept += "\ncannot take the new file '" + name + "' back: " + error() + ", so it stays in its place";
        } else if (failed_here && !t.path.empty()) {
          if (::renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, t.path.c_str(), RENAME_NOREPLACE) != 0)
            kept += "\ncannot put the file that took the place of '" + name + "' back under its temporary '" +
                    t.path + "': " + error();
          keep_under_its_name(t.entry);
        }
        break;
      case Placement::replaced:
        kept += "\ncannot put the earlier file '" + name +
                "' back: the new file was renamed over it (the file system cannot exchange names), so the new file "
                "stays in its place";
        break;
      case Placement::waiting:
        break;
    }
    steps[k].placement = Placement::waiting;
  }
  return kept;
}

// The earlier file that an exchange left under a member's hidden name goes
// (its blocks are freed when the last descriptor goes, see look_at_names),
// and the member's entry with it. Where another run's commit put its own
// file under the result's name in the instant between the last look and
// the exchange (a folder that could not be locked), that file stands there
// instead: a regular file of this user's with no other name, which goes
// too, once the record lists it. Anything else (a link, a FIFO, another
// user's file: no result of a run) was put there by another process and
// stays.
void clear_after_placing(Temporary& t, const Step& s) {
  struct stat st {};
  if (s.placement == Placement::exchanged && ::lstat(t.path.c_str(), &st) == 0) {
    struct statx found {};
    if (same_file(st, s.device, s.mark.inode)) {
      ::unlink(t.path.c_str());
    } else if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1 &&
               look_at_file(AT_FDCWD, t.path.c_str(), found) && found.stx_ino == st.st_ino) {
      note_file(t.entry, mark_of(found));
      ::unlink(t.path.c_str());
    }
  }
  forget_temporary(t.entry);
  t.path.clear();
}

// Gives the members that will change places with an earlier file their
// hidden names, and every member that waited in memory its file again and a
// hidden name, letting its descriptor go, as it would have had it all along
// without the memory. A named temporary has its name already: its line in
// the record gets its finished file and the earlier one now. The lines of a batch of names
// go into the records in one write before the names are made. Call with the
// termination signals held. False, errno set and failed the member's index,
// when a name cannot be given.
bool give_hidden_names(const std::vector<Member>& family, const std::vector<Step>& steps, std::size_t& failed) {
  constexpr std::size_t batch_size = 256;
  struct Planned {
    std::size_t member;
    bool from_memory;
  };
  std::vector<TemporaryEntry> entries(batch_size);
  std::vector<TemporaryLine> lines;
  std::vector<Planned> batch;
  const auto name_batch = [&]() {
    if (batch.empty()) return true;
    if (!enter_temporaries(lines)) {
      failed = batch.front().member;
      return false;
    }
    for (std::size_t b = 0; b < batch.size(); ++b) {
      Temporary& t = *family[batch[b].member].temp;
      const std::string& path = *family[batch[b].member].path;
      if (lines[b].entry != nullptr) {
        TemporaryEntry& entry = *lines[b].entry;
        if (::linkat(AT_FDCWD, own_proc_path(t.fd).c_str(), AT_FDCWD, lines[b].path.c_str(), AT_SYMLINK_FOLLOW) ==
            0) {
          t.entry = std::move(entry);
          t.path = lines[b].path;
        } else {
          const int error = errno;
          forget_temporary(entry);
          errno = error;
          if (error != EEXIST || !give_hidden_name(t, path, lines[b].earlier)) {
            failed = batch[b].member;
            const int why = errno;
            for (std::size_t later = b + 1; later < batch.size(); ++later)
              if (lines[later].entry != nullptr) forget_temporary(*lines[later].entry);
            errno = why;
            return false;
          }
        }
      }
      if (batch[b].from_memory) {
        ::close(t.fd);
        t.fd = -1;
      }
    }
    lines.clear();
    batch.clear();
    return true;
  };
  for (std::size_t k = 0; k < family.size(); ++k) {
    Temporary& t = *family[k].temp;
    const std::string& path = *family[k].path;
    const bool from_memory = t.in_memory;
    if (from_memory) {
      // The batch's own files first where the descriptors run out.
      bool made = make_file_of_text(t, path);
      if (!made && (errno == EMFILE || errno == ENFILE) && t.fd < 0 && !batch.empty()) {
        if (!name_batch()) return false;
        made = make_file_of_text(t, path);
      }
      if (!made) {
        failed = k;
        return false;
      }
    } else if (!steps[k].earlier && t.path.empty()) {
      continue;  // an unnamed file that takes a free name: no hidden name
    }
    // The mark of the member's own file, once it is finished (a member
    // named before, that let its descriptor go, has its line already).
    struct statx found {};
    FileMark file;
    if (t.fd >= 0) {
      if (!look_at_file(t.fd, nullptr, found)) {
        failed = k;
        return false;
      }
      file = mark_of(found);
    }
    const FileMark earlier = steps[k].earlier ? steps[k].mark : FileMark{};
    if (t.path.empty())
      lines.push_back({temporary_name_for(path), file, earlier, &entries[batch.size()]});
    else
      lines.push_back({t.path, file, earlier, nullptr});
    batch.push_back({k, from_memory});
    if (batch.size() == batch_size && !name_batch()) return false;
  }
  return name_batch();
}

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

// Removes the file name in the folder dir, which statx found as found, if
// no process holds it open: a write lease is granted only on a file that no
// other descriptor has open, and while it is held, no one opens it. The
// lease's break would be signalled with SIGIO, which ends a process; it is
// SIGURG instead, which is ignored.
bool remove_unused(int dir, const char* name, const struct statx& found) {
  const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct statx opened {}, now {};
  bool removed = false;
  if (look_at_file(fd, nullptr, opened) && mark_of(opened) == mark_of(found) && ::fcntl(fd, F_SETSIG, SIGURG) == 0 &&
      ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
    if (look_at_file(dir, name, now) && mark_of(now) == mark_of(found)) removed = ::unlinkat(dir, name, 0) == 0;
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
  }
  ::close(fd);
  return removed;
}

// Whether a name in a folder holds a regular file, of no other name, on
// the device given, that is one of the files listed (of any user: its owner
// is found.stx_uid); found is what stands there.
bool holds_listed_file(int dir, const std::string& name, std::uint64_t device, const std::vector<FileMark>& files,
                       struct statx& found) {
  return look_at_file(dir, name.c_str(), found) && S_ISREG(found.stx_mode) && found.stx_nlink == 1 &&
         ::makedev(found.stx_dev_major, found.stx_dev_minor) == device &&
         std::any_of(files.begin(), files.end(), [&](const FileMark& f) { return f.is(mark_of(found)); });
}

// Puts the file found under a hidden name of a killed run back under the
// result's name that the hidden name is made of: by a rename where that
// name holds nothing, by an exchange where it holds another of the files
// that the record lists for the hidden name (the killed run's new file,
// which had changed places with it; it then stands under the hidden name).
// Anything else under the result's name (a file made since) stays, and so
// does the file under the hidden name.
enum class PutBack { renamed, exchanged, not_put_back };
PutBack put_back(int dir, const std::string& hidden, const std::vector<FileMark>& files, const struct statx& found) {
  const std::string result = result_name_of(hidden);
  struct statx there {};
  if (!look_at_file(dir, result.c_str(), there))
    return errno == ENOENT && ::renameat2(dir, hidden.c_str(), dir, result.c_str(), RENAME_NOREPLACE) == 0
               ? PutBack::renamed
               : PutBack::not_put_back;
  const FileMark mark = mark_of(there);
  if (!S_ISREG(there.stx_mode) || there.stx_ino == found.stx_ino ||
      std::none_of(files.begin(), files.end(), [&](const FileMark& f) { return f.is(mark); }))
    return PutBack::not_put_back;
  return ::renameat2(dir, hidden.c_str(), dir, result.c_str(), RENAME_EXCHANGE) == 0 ? PutBack::exchanged
                                                                                     : PutBack::not_put_back;
}

// "N thing" or "N things".
std::string counted(std::size_t n, const std::string& thing) {
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

// The names, the first few of many.
std::string listed(const std::vector<std::string>& names) {
  constexpr std::size_t shown = 3;
  std::string text;
  for (std::size_t k = 0; k < names.size() && k < shown; ++k) text += (k > 0 ? ", " : "") + names[k];
  if (names.size() > shown) text += " and " + std::to_string(names.size() - shown) + " more";
  return text;
}

// The folders of a family, each once, and for each member what its folder
// lets the run's user do there (access_of).
struct FamilyFolders {
  std::vector<std::string> names;
  std::vector<FolderAccess> access;
  explicit FamilyFolders(const std::vector<Member>& family) {
    std::vector<FolderAccess> of_folder;
    access.reserve(family.size());
    for (const Member& m : family) {
      std::string folder = folder_of(*m.path);
      auto at = std::find(names.begin(), names.end(), folder);
      if (at == names.end()) {
        of_folder.push_back(access_of(folder));
        at = names.insert(names.end(), std::move(folder));
      }
      access.push_back(of_folder[static_cast<std::size_t>(at - names.begin())]);
    }
  }
};

}  // namespace

bool others_may_write(const std::string& folder) {
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

FolderAccess access_of(const std::string& folder) {
  FolderAccess a;
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return a;
  a.shared = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  if ((st.st_mode & (S_ISVTX | S_IWOTH)) != 0 || (st.st_mode & S_IWGRP) == 0) return a;
  bool member = st.st_gid == ::getegid();
  if (!member) {
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? static_cast<std::size_t>(count) : 0);
    if (count > 0 && ::getgroups(count, groups.data()) == count)
      member = std::find(groups.begin(), groups.end(), st.st_gid) != groups.end();
  }
  a.members_replace = member;
  return a;
}

std::string refusal_of(mode_t mode, uid_t owner, std::uint64_t links, const FolderAccess& folder) {
  if (S_ISDIR(mode)) return "it is a directory";
  if (!folder.shared || owner == ::geteuid()) return {};
  if (S_ISREG(mode) && links == 0)
    return "another process was renaming or removing the file under its name as this run looked at it, in a folder "
           "that others may write";
  if (folder.members_replace && S_ISREG(mode) && links == 1) return {};
  if (folder.members_replace && S_ISREG(mode))
    return "it belongs to another user and has another name (a hard link), in a folder that others may write";
  return std::string(another_users_file);
}

std::size_t descriptors_to_hold(std::size_t wanted) {
  constexpr rlim_t reserve = 512;
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  const auto room = [&] { return limit.rlim_cur > reserve ? static_cast<std::size_t>(limit.rlim_cur - reserve) : 0; };
  if (room() < wanted && limit.rlim_cur < limit.rlim_max) {
    struct rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return room();
}


void put_family_in_place(std::vector<Member>& family, EarlierFiles& earlier, bool clean_up_first,
                         std::chrono::milliseconds lock_wait) {
  const auto fail = [&](const std::string& path, const std::string& why) {
    for (const Member& m : family) discard_temporary(*m.temp);
    runtime_error("cannot write file '" + path + "': " + why);
  };
  wait_out_continue_signal();
  const CommitLocks locked(family, lock_wait);
  if (!locked.failure().empty()) fail(locked.failed_member(), locked.failure());
  const bool may_overlap = !locked.every_folder_locked();
  const FamilyFolders folders(family);
  if (clean_up_first)
    for (const std::string& folder : folders.names)
      if (const std::string removed = remove_leftover_temporaries(folder); !removed.empty())
        write_line(stdout_unit, removed);
  std::vector<Step> steps(family.size());
  if (const std::size_t k = look_at_names(family, folders.access, steps, earlier); k < family.size())
    fail(*family[k].path, refusal_of_earlier(steps[k], folders.access[k]));
  RenameFlags flags;
  write_out_before_renames(family, steps, flags);
  const TerminationSignalsHeld held;
  if (std::size_t k = 0; !give_hidden_names(family, steps, k)) fail(*family[k].path, std::strerror(errno));
  for (std::size_t k = 0; k < family.size(); ++k) {
    std::string why;
    if (place(family[k], steps[k], flags, may_overlap, folders.access[k], why)) continue;
    why += take_back(family, steps, k);
    fail(*family[k].path, why);
  }
  for (std::size_t k = 0; k < family.size(); ++k) clear_after_placing(*family[k].temp, steps[k]);
  // The members' own descriptors go once no hidden name stands.
  for (const Member& m : family) {
    if (m.temp->fd >= 0) ::close(m.temp->fd);
    m.temp->fd = -1;
  }
}

void EarlierFiles::release() {
  for (int fd : fds) ::close(fd);
  for (const auto& [start, bytes] : stretches) ::munmap(start, bytes);
  fds.clear();
  stretches.clear();
  pages_left = 0;
}

}  // namespace rt::detail

namespace rt {

std::string remove_leftover_temporaries(const std::string& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that this user may write into but not list (a drop folder,
  // 1733) hides what killed runs left there from every run of this user.
  if (dir < 0 && errno == EACCES)
    return " Note: this run cannot list the folder '" + folder +
           "', so it cannot remove what killed runs of this suite may have left there (hidden files named "
           "'.<name>.kvxtmp.<12 letters or digits>' and their records '.kvxtmp.<12 letters or digits>.record'): "
           "those stay until someone who can list the folder removes them.";
  if (dir < 0) return {};
  DIR* entries = ::fdopendir(dir);
  if (entries == nullptr) {
    ::close(dir);
    return {};
  }
  std::vector<std::string> found_records;
  if (detail::on_this_machine(dir))
    while (const dirent* e = ::readdir(entries))
      if (has_record_form(e->d_name)) found_records.emplace_back(e->d_name);
  std::vector<std::string> removed, removed_records, put_back;
  std::vector<std::pair<std::string, std::string>> left_hidden;  // a result's name, the hidden name
  const bool members_replace = !found_records.empty() && detail::access_of(folder).members_replace;
  for (const std::string& name : found_records) {
    // A record of this user's, or, in a group's folder, another member's
    // (whose killed run may have hidden this user's files), of no other
    // name, that is what it was when it was listed, and that no process
    // holds: its run has ended.
    struct stat listed {}, opened {};
    if (::fstatat(dir, name.c_str(), &listed, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(listed.st_mode) ||
        listed.st_nlink != 1)
      continue;
    const bool own = listed.st_uid == ::geteuid();
    if (!own && !members_replace) continue;
    const int fd = ::openat(dir, name.c_str(), (own ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct flock lock {};
    lock.l_type = own ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (::fstat(fd, &opened) != 0 || opened.st_dev != listed.st_dev || opened.st_ino != listed.st_ino ||
        ::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
      ::close(fd);
      continue;
    }
    const RecordOfTemporaries record = read_record(fd, opened);
    bool every_one_gone = record.proven;
    const auto device = static_cast<std::uint64_t>(opened.st_dev);
    for (const auto& [temporary, files] : record.names) {
      struct statx found {};
      if (!record.proven || files.empty() || !has_temporary_form(temporary) ||
          !detail::holds_listed_file(dir, temporary, device, files, found))
        continue;
      const bool file_is_ours = found.stx_uid == ::geteuid();
      if (own && file_is_ours) {
        if (detail::remove_unused(dir, temporary.c_str(), found))
          removed.push_back(temporary);
        else
          every_one_gone = false;
        continue;
      }
      if (!own && !file_is_ours) continue;  // the other member's own leftover: theirs to remove
      // Another user's file under a hidden name of this user's killed run,
      // or this user's under another member's: it goes back under its name.
      const detail::PutBack how = detail::put_back(dir, temporary, files, found);
      if (how == detail::PutBack::not_put_back) {
        left_hidden.emplace_back(result_name_of(temporary), temporary);
        every_one_gone = false;
        continue;
      }
      put_back.push_back(result_name_of(temporary));
      // The killed run's new file that it changed places with stands under
      // the hidden name now: it goes as the run's other leftovers do, by a
      // run of its user's.
      if (how == detail::PutBack::exchanged && own) {
        if (detail::holds_listed_file(dir, temporary, device, files, found) && found.stx_uid == ::geteuid() &&
            detail::remove_unused(dir, temporary.c_str(), found))
          removed.push_back(temporary);
        else
          every_one_gone = false;
      }
    }
    // The record goes with the last of its temporaries.
    struct stat now {};
    if (own && every_one_gone && ::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_dev == opened.st_dev && now.st_ino == opened.st_ino && ::unlinkat(dir, name.c_str(), 0) == 0)
      removed_records.push_back(name);
    ::close(fd);
  }
  ::closedir(entries);
  std::string said;
  if (!put_back.empty())
    said += " Put back under their names in '" + folder + "' what a killed run of this suite had hidden: " +
            detail::counted(put_back.size(), "file") + " (" + detail::listed(put_back) + ")";
  for (const auto& [result, hidden] : left_hidden)
    said += std::string(said.empty() ? "" : "\n") + " The file '" + result + "' that a killed run of this suite hid in '" +
            folder + "' stays under '" + hidden + "': its name holds another file now; move it back by hand.";
  if (removed.empty() && removed_records.empty()) return said;
  if (!said.empty()) said += "\n";
  said += " Removed from '" + folder + "' what " +
                     (removed_records.size() > 1 ? detail::counted(removed_records.size(), "killed run") : "a killed run") +
                     " of this suite left: ";
  const std::string records = "(" + detail::listed(removed_records) + ")";
  if (removed.empty())
    said += detail::counted(removed_records.size(), "record") + " of temporaries " + records;
  else
    said += detail::counted(removed.size(), "temporary file") + " (" + detail::listed(removed) + ")" +
            (removed_records.empty()       ? ""
             : removed_records.size() == 1 ? " and their record " + records
                                           : " and their " + detail::counted(removed_records.size(), "record") + " " +
                                                 records);
  return said;
}

}  // namespace rt

#include "rt/family_commit.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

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
  std::uint64_t device = 0, inode = 0;  // the earlier file's
  mode_t mode = 0;
  Placement placement = Placement::waiting;
};

bool is_ours(const std::string& name, const Temporary& t) {
  struct stat st {};
  return ::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && same_file(st, t.device, t.inode);
}

// Notes what stands under the name now: an earlier file, or nothing.
void look_under(const std::string& name, Step& s) {
  struct stat st {};
  s.earlier = ::lstat(name.c_str(), &st) == 0;
  s.device = s.earlier ? static_cast<std::uint64_t>(st.st_dev) : 0;
  s.inode = s.earlier ? static_cast<std::uint64_t>(st.st_ino) : 0;
  s.mode = s.earlier ? st.st_mode : 0;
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
// mapping of its first page. A directory under a name is the one thing no
// member can take the place of in a folder we may write: its index comes
// back, or the family's size when there is none.
std::size_t look_at_names(const std::vector<Member>& family, std::vector<Step>& steps, EarlierFiles& kept) {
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
      struct stat st {};
      ::fstat(fd, &st);
      s = {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), st.st_mode};
      if (S_ISREG(st.st_mode) && open_for_reading)
        if (const int opened = ::open(own_proc_path(fd).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            opened >= 0) {
          ::close(fd);
          fd = opened;
        }
      if (S_ISREG(st.st_mode))
        kept.fds.push_back(fd);
      else
        ::close(fd);
    } else if (!keep || errno != ENOENT) {
      look_under(name, s);
      if (!keep && s.earlier && S_ISREG(s.mode)) hold_by_page(name, family.size() - k, kept);
    }
    if (s.earlier && S_ISDIR(s.mode)) return k;
  }
  return family.size();
}

// Whether the file system of the temporary's folder exchanges two names in
// one step: tried on the temporary and a file made beside it for the trial,
// which goes again. Call with the termination signals held.
bool exchanges_names(const Temporary& t, const std::string& path) {
  std::string trial = hidden_name_for(path, false);
  const int fd = ::mkostemp(trial.data(), O_CLOEXEC);
  if (fd < 0) return false;
  TemporaryEntry entry = enter_temporary(trial);
  ::close(fd);
  const bool exchanged = ::renameat2(AT_FDCWD, trial.c_str(), AT_FDCWD, t.path.c_str(), RENAME_EXCHANGE) == 0;
  if (exchanged) ::renameat2(AT_FDCWD, trial.c_str(), AT_FDCWD, t.path.c_str(), RENAME_EXCHANGE);
  ::unlink(trial.c_str());
  forget_temporary(entry);
  return exchanged;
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

// Moves a member's hidden name onto its result's name: over an earlier
// file, the two change places; where there is none, the rename refuses to
// replace one that came meanwhile. A file system without either gets the
// plain rename. False, errno set, when the member could not move.
bool move_into_place(const Temporary& t, const std::string& name, Step& s, RenameFlags& flags) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    bool& flag = s.earlier ? flags.exchange : flags.no_replace;
    if (!flag) break;
    const unsigned how = s.earlier ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    if (::renameat2(AT_FDCWD, t.path.c_str(), AT_FDCWD, name.c_str(), how) == 0) {
      s.placement = s.earlier ? Placement::exchanged : Placement::linked;
      return true;
    }
    if (refused_flag(errno)) {
      flag = false;
    } else if (s.earlier && errno == ENOENT) {
      s.earlier = false;  // the earlier file went meanwhile
    } else if (!s.earlier && errno == EEXIST) {
      look_under(name, s);  // a file came meanwhile
    } else {
      return false;
    }
  }
  if (::rename(t.path.c_str(), name.c_str()) != 0) return false;
  s.placement = s.earlier ? Placement::replaced : Placement::linked;
  return true;
}

// Puts one member in place, with the termination signals held, checking its
// hidden name just before it moves and the result just after. False, with
// why, when it could not; the step says how far it came.
bool place(const Member& m, Step& s, RenameFlags& flags, std::string& why) {
  Temporary& t = *m.temp;
  const std::string& name = *m.path;
  if (t.path.empty()) {
    // An unnamed file, whose name held no file when the commit looked: the
    // name is given to the file itself, unless a file came meanwhile.
    if (::linkat(AT_FDCWD, own_proc_path(t.fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      s.placement = Placement::linked;
    } else if (errno != EEXIST || !give_hidden_name(t, name)) {
      why = std::strerror(errno);
      return false;
    } else {
      look_under(name, s);
    }
  }
  if (s.placement == Placement::waiting) {
    if (!still_ours(t)) {
      why = "its temporary '" + t.path + "' was replaced by another file";
      return false;
    }
    if (!move_into_place(t, name, s, flags)) {
      why = std::strerror(errno);
      return false;
    }
  }
  if (!is_ours(name, t)) {
    why = t.path.empty() ? "another file took its name" : "its temporary '" + t.path + "' was replaced by another file";
    return false;
  }
  return true;
}

// Whether the name holds the earlier file that the step looked at.
bool holds_earlier(const std::string& name, const Step& s) {
  struct stat st {};
  return ::lstat(name.c_str(), &st) == 0 && same_file(st, s.device, s.inode);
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
// stays where it is. Returns a line for each member whose earlier file did
// not come back, empty when every one did.
std::string take_back(const std::vector<Member>& family, std::vector<Step>& steps, std::size_t last) {
  std::string kept;
  for (std::size_t k = last + 1; k-- > 0;) {
    const Temporary& t = *family[k].temp;
    const std::string& name = *family[k].path;
    const bool failed_here = k == last;
    switch (steps[k].placement) {
      case Placement::exchanged:
        if (!holds_earlier(t.path, steps[k]))
          kept += "\ncannot put the earlier file '" + name + "' back: its temporary '" + t.path +
                  "' was replaced by another file, so the new file stays in its place";
        else if (failed_here || is_ours(name, t))
          ::renameat2(AT_FDCWD, t.path.c_str(), AT_FDCWD, name.c_str(), RENAME_EXCHANGE);
        else
          kept += "\ncannot put the earlier file '" + name + "' back: another file took its name, so the earlier "
                  "file stays under its temporary '" + t.path + "'";
        break;
      case Placement::linked:
        if (!failed_here && is_ours(name, t))
          ::unlink(name.c_str());
        else if (failed_here && !t.path.empty())
          ::renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, t.path.c_str(), RENAME_NOREPLACE);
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
// and the member's entry with it.
void clear_after_placing(Temporary& t, const Step& s) {
  if (s.placement == Placement::exchanged) {
    struct stat st {};
    if (::lstat(t.path.c_str(), &st) == 0 && same_file(st, s.device, s.inode)) ::unlink(t.path.c_str());
  }
  forget_temporary(t.entry);
  t.path.clear();
}

}  // namespace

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

void remove_leftovers_of(const std::vector<Member>& family) {
  std::map<std::string, std::vector<std::string>, std::less<>> names_in;  // by folder
  std::vector<FileIdentity> own;
  for (const Member& m : family) {
    const std::string_view path = *m.path;
    const std::size_t slash = path.rfind('/');
    const std::string_view folder = slash == std::string_view::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    auto at = names_in.find(folder);
    if (at == names_in.end()) at = names_in.emplace(std::string(folder), std::vector<std::string>()).first;
    at->second.emplace_back(path.substr(slash == std::string_view::npos ? 0 : slash + 1));
    if (!m.temp->path.empty()) own.push_back({m.temp->device, m.temp->inode});
  }
  for (const auto& [folder, names] : names_in) remove_leftover_temporaries(folder, names, own);
}

void put_family_in_place(std::vector<Member>& family, EarlierFiles& earlier) {
  const auto fail = [&](const std::string& path, const std::string& why) {
    for (const Member& m : family) discard_temporary(*m.temp);
    runtime_error("cannot write file '" + path + "': " + why);
  };
  wait_out_continue_signal();
  std::vector<Step> steps(family.size());
  if (const std::size_t k = look_at_names(family, steps, earlier); k < family.size())
    fail(*family[k].path, "it is a directory");
  RenameFlags flags;
  write_out_before_renames(family, steps, flags);
  const TerminationSignalsHeld held;
  // The hidden names of the members that will change places with an
  // earlier file (a named temporary has its own already). A member that
  // waited in memory gets its file again and a hidden name, and lets its
  // descriptor go, as it would have had it all along without the memory.
  for (std::size_t k = 0; k < family.size(); ++k) {
    detail::Temporary& t = *family[k].temp;
    const std::string& path = *family[k].path;
    if (t.in_memory) {
      if (!make_file_of_text(t, path) || !give_hidden_name(t, path)) fail(path, std::strerror(errno));
      ::close(t.fd);
      t.fd = -1;
    } else if (steps[k].earlier && !give_hidden_name(t, path)) {
      fail(path, std::strerror(errno));
    }
  }
  for (std::size_t k = 0; k < family.size(); ++k) {
    std::string why;
    if (place(family[k], steps[k], flags, why)) continue;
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

#include "rt/units.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "rt/array.hpp"
#include "rt/stop.hpp"
#include "rt/temporaries.hpp"
#include "rt/text.hpp"

namespace rt {

namespace {

// The whole content of an input file, read into memory once. A unit holds
// it for as long as it is open; lines are found in it directly, so a search
// runs over the file without a read call or a new string per line.
//
// A big file goes into a block straight from the system, advised for huge
// pages (rt::detail::map_large): each first touch of a small page costs a
// page fault, and on a virtual machine the faults of a few hundred kilobytes
// cost more than reading them. A small one goes into heap storage that is not
// cleared first, since the file is read over it.
class InputText {
public:
  InputText() = default;
  ~InputText() { release(data_, mapped_); }
  InputText(const InputText&) = delete;
  InputText& operator=(const InputText&) = delete;

  // Room for at least n characters, keeping the first size() of them.
  void reserve(std::size_t n) {
    if (n <= capacity_) return;
    std::size_t mapped = 0;
    char* grown = n >= big_text ? static_cast<char*>(detail::map_large(n, mapped)) : nullptr;
    const std::size_t room = mapped > 0 ? mapped : n;
    if (grown == nullptr) grown = static_cast<char*>(std::malloc(room));
    if (grown == nullptr) throw std::bad_alloc();
    if (size_ > 0) std::memcpy(grown, data_, size_);
    release(data_, mapped_);
    data_ = grown;
    mapped_ = mapped;
    capacity_ = room;
  }
  std::size_t capacity() const { return capacity_; }
  std::size_t size() const { return size_; }
  void set_size(std::size_t n) { size_ = n; }
  char* data() { return data_; }
  std::string_view view() const { return {data_, size_}; }

  // The text with every tab read as a blank: the text itself when it holds
  // none (looked for once), else a copy made once and kept with it.
  std::shared_ptr<const InputText> with_tabs_as_blanks(const std::shared_ptr<const InputText>& self) const {
    if (!tabs_looked_for_) {
      holds_tab_ = size_ > 0 && std::memchr(data_, '\t', size_) != nullptr;
      tabs_looked_for_ = true;
    }
    if (!holds_tab_) return self;
    if (!tabs_as_blanks_) {
      auto copy = std::make_shared<InputText>();
      copy->reserve(size_ + 1);
      std::memcpy(copy->data(), data_, size_);
      copy->set_size(size_);
      std::replace(copy->data(), copy->data() + size_, '\t', ' ');
      copy->tabs_looked_for_ = true;
      tabs_as_blanks_ = std::move(copy);
    }
    return tabs_as_blanks_;
  }

private:
  // From this size on, one huge page costs less than the small pages'
  // faults (a quarter of a huge page: 64 faults).
  static constexpr std::size_t big_text = std::size_t{256} << 10;
  static void release(char* data, std::size_t mapped) {
    if (mapped > 0)
      detail::unmap_large(data, mapped);
    else
      std::free(data);
  }
  char* data_ = nullptr;
  std::size_t mapped_ = 0;  // bytes of a map_large block, 0 for the heap
  std::size_t size_ = 0, capacity_ = 0;
  mutable bool tabs_looked_for_ = false, holds_tab_ = false;
  mutable std::shared_ptr<const InputText> tabs_as_blanks_;
};

using Content = std::shared_ptr<const InputText>;

// Files read lately, so that opening the same file again (a reader that
// tries one file type after another, a second pass) costs no read. An entry
// serves only while the file is unchanged: same device, inode, size and
// modification time. A file changed within the last seconds is not kept: the
// file system's clock is coarse, so a rewrite of the same size right after
// could keep the same time; an older file that is changed later gets a
// later time. Entries beyond the budget are dropped oldest first (a unit
// still reading one keeps its own reference).
FileStamp stamp_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
          static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

bool settled(const struct stat& st) {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return st.st_mtim.tv_sec + 2 < now.tv_sec;
}

class ContentCache {
public:
  Content find(const struct stat& st) {
    const FileStamp stamp = stamp_of(st);
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (it->stamp == stamp) {
        Entry hit = std::move(*it);
        entries_.erase(it);
        entries_.push_back(std::move(hit));
        return entries_.back().content;
      }
    return nullptr;
  }
  void add(const struct stat& st, Content content) {
    const std::size_t size = content->size();
    if (size > budget) return;
    while (!entries_.empty() && held_ + size > budget) {
      held_ -= entries_.front().content->size();
      entries_.erase(entries_.begin());
    }
    held_ += size;
    entries_.push_back({stamp_of(st), std::move(content)});
  }

private:
  static constexpr std::size_t budget = std::size_t{64} << 20;
  struct Entry {
    FileStamp stamp;
    Content content;
  };
  std::vector<Entry> entries_;
  std::size_t held_ = 0;
};

ContentCache& content_cache() {
  static ContentCache cache;
  return cache;
}

// Reads the open file fd to its end (size, from fstat, is where it is
// expected to end: one character more is room enough to see the end without
// growing); false on a read error.
bool read_whole(int fd, std::size_t size, InputText& text) {
  text.reserve(size + 1);
  for (;;) {
    const std::size_t got = text.size();
    if (got == text.capacity()) text.reserve(got + std::max<std::size_t>(got / 2, 4096));
    const ssize_t n = ::read(fd, text.data() + got, text.capacity() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    text.set_size(got + static_cast<std::size_t>(n));
  }
}

struct Unit {
  std::string path;
  std::FILE* fp = nullptr;  // written units and the standard output streams
  bool standard_stream = false;  // stdin/stdout/stderr: never closed
  bool readable = false;
  bool writable = false;
  WriteMode mode = WriteMode::replace;
  detail::Temporary temp;  // atomic files: where the data go until the commit
  // The buffer of an atomic file's stream, which the stream uses until it
  // is closed (the unit outlives its stream).
  std::unique_ptr<char[]> stream_buffer;

  // Reading: the file's content and where the next read begins (a byte
  // offset, always the start of a line or the end of the content). Backspace
  // finds the start of the line before by looking back for its line end.
  // Lines are counted only when their number is asked for, from the last
  // place counted (a search that jumps over a file counts nothing).
  Content content;
  // The file as written where content reads its tabs as blanks (same
  // length, same offsets); null where content is the file as written.
  Content written;
  std::size_t next_start = 0;
  // Where the line the last read returned begins, and its length.
  std::size_t last_start = 0, last_length = 0;
  bool any_read = false;
  bool after_end = false;  // the last read failed at the end of the file
  std::size_t counted_start = 0;      // line ends before this offset ...
  std::size_t line_ends_counted = 0;  // ... are this many
};

// The process's units, ordered by number so that they close in order.
std::map<int, Unit>& table() {
  static std::map<int, Unit> units = [] {
    std::map<int, Unit> u;
    const auto standard = [](const char* name, std::FILE* fp, bool input) {
      Unit s;
      s.path = name;
      s.fp = fp;
      s.standard_stream = true;
      s.readable = input;
      s.writable = !input;
      return s;
    };
    u[stdin_unit] = standard("stdin", nullptr, true);
    u[stdout_unit] = standard("stdout", stdout, false);
    u[stderr_unit] = standard("stderr", stderr, false);
    return u;
  }();
  return units;
}

Unit& open_unit(int unit) {
  auto it = table().find(unit);
  if (it == table().end() || (it->second.fp == nullptr && !it->second.content && !(unit == stdin_unit)))
    runtime_error("unit " + std::to_string(unit) + " is not open");
  return it->second;
}

// Standard input can only be read forward; it is read whole at the first
// read so that rewind and backspace work on it as on any file.
void attach_stdin(Unit& u) {
  if (u.content) return;
  auto text = std::make_shared<InputText>();
  char chunk[65536];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) {
    text->reserve(std::max(text->size() + n, 2 * text->capacity()));
    std::memcpy(text->data() + text->size(), chunk, n);
    text->set_size(text->size() + n);
  }
  u.content = std::move(text);
}

Unit& readable_unit(int unit) {
  auto it = table().find(unit);
  if (it == table().end()) runtime_error("unit " + std::to_string(unit) + " is not open");
  Unit& u = it->second;
  if (unit == stdin_unit) attach_stdin(u);
  if (!u.readable) runtime_error("unit " + std::to_string(unit) + " (" + u.path + ") is not open for reading");
  return u;
}

Unit& writable_unit(int unit) {
  Unit& u = open_unit(unit);
  if (!u.writable) runtime_error("unit " + std::to_string(unit) + " (" + u.path + ") is not open for writing");
  return u;
}

std::string folder_of(const std::string& path) {
  const std::filesystem::path p(path);
  return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

constexpr char name_letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// A hidden name beside path: ".name." and six letters or digits, which the
// caller makes unique (XXXXXX for mkstemp, or random ones).
std::string hidden_name_for(const std::string& path, bool random) {
  const std::filesystem::path p(path);
  std::string name = ".";
  name.append(p.filename().string());
  name.append(".");
  if (!random) {
    name.append("XXXXXX");
  } else {
    unsigned char bytes[6] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
      // Without the kernel's random bytes the clock and the process make
      // the name; a name already taken is tried again anyway.
      struct timespec now {};
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      std::uint64_t x = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(::getpid()) << 32);
      for (unsigned char& b : bytes) b = static_cast<unsigned char>(x >>= 5);
    }
    for (unsigned char b : bytes) name.push_back(name_letters[b % (sizeof name_letters - 1)]);
  }
  return (p.has_parent_path() ? p.parent_path() / name : std::filesystem::path(name)).string();
}

mode_t current_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Releases the unit's stream; returns 0, or the error number of data that
// could not be written.
int release_stream(Unit& u) {
  int error = 0;
  if (u.fp != nullptr) {
    if (u.writable && std::ferror(u.fp)) error = EIO;
    if (u.standard_stream && u.fp != nullptr && (u.fp == stdout || u.fp == stderr)) {
      if (std::fflush(u.fp) != 0 && error == 0) error = errno;
      return error;
    }
    if (std::fclose(u.fp) != 0 && error == 0) error = errno;
    u.fp = nullptr;
  }
  return error;
}

// The group that collects the run's result files, if any.
FileGroup* collecting_group = nullptr;

// The path under which any process of this machine (that may look into this
// one's open files) reaches an open file of this one.
std::string proc_path(pid_t pid, int fd) {
  return "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
}

// The same for this process itself.
std::string own_proc_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Whether this process reaches its own descriptors through /proc (see
// make_temporary_file).
enum class ProcNames { not_looked_at, yes, no };
ProcNames proc_names_own_files = ProcNames::not_looked_at;

bool same_file(const struct stat& st, std::uint64_t device, std::uint64_t inode) {
  return static_cast<std::uint64_t>(st.st_dev) == device && static_cast<std::uint64_t>(st.st_ino) == inode;
}

// Whether the name is still the temporary's own file (not a file, link or
// FIFO put there since).
bool still_ours(const detail::Temporary& t) {
  struct stat st {};
  return ::lstat(t.path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && same_file(st, t.device, t.inode);
}

// The text of the result files that wait in memory (units written beyond
// the descriptors that the run may hold, see FileGroup), all together, and
// the most it may be; a unit whose text would pass it gets its file.
std::size_t bytes_in_memory = 0;
constexpr std::size_t most_bytes_in_memory = std::size_t{64} << 20;

void let_go_of_text(detail::Temporary& t) {
  bytes_in_memory -= t.held_text.size();
  std::string().swap(t.held_text);
  t.in_memory = false;
}

// Removes a temporary that will not take its place: an unnamed one goes
// with its last descriptor; a name is removed only while it is still the
// temporary's own.
void discard_temporary(detail::Temporary& t) {
  let_go_of_text(t);
  const TerminationSignalsHeld held;
  if (!t.path.empty()) {
    if (still_ours(t)) ::unlink(t.path.c_str());
    forget_temporary(t.entry);
    t.path.clear();
  }
  if (t.fd >= 0) ::close(t.fd);
  t.fd = -1;
}

// Makes the temporary of a result file at path: an unnamed file in its
// folder where the file system makes one, else a hidden named one (entered
// in the table as it is created), held open by the temporary. False, errno
// set, when it cannot.
bool make_temporary_file(const std::string& path, detail::Temporary& t) {
  // An unnamed file wherever the file system can make one (ext4, xfs, btrfs,
  // tmpfs); elsewhere the open fails (EOPNOTSUPP, EISDIR, ...) and the file
  // gets a hidden name.
  // Opened for reading too, so that a file finished where the run may hold
  // no more descriptors can be taken into memory (FileGroup).
  int fd = ::open(folder_of(path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  // The commit names the file through /proc; without it the file could
  // never be named. Whether the process sees its descriptors there is
  // looked at with its first unnamed file: /proc is there for the whole
  // run or not at all.
  if (fd >= 0 && proc_names_own_files == ProcNames::not_looked_at)
    proc_names_own_files = ::access(own_proc_path(fd).c_str(), F_OK) == 0 ? ProcNames::yes : ProcNames::no;
  if (fd >= 0 && proc_names_own_files == ProcNames::no) {
    ::close(fd);
    fd = -1;
  }
  t.made_unnamed = fd >= 0;
  if (fd < 0) {
    std::string name = hidden_name_for(path, false);
    {
      // The temporary is entered in the table as it is created, so that a
      // termination signal never finds it unlisted.
      const TerminationSignalsHeld held;
      fd = ::mkostemp(name.data(), O_CLOEXEC);
      if (fd >= 0) t.entry = enter_temporary(name);
    }
    if (fd < 0) return false;
    // mkstemp creates the file private to its owner; a result file gets
    // the permissions an ordinary new file would have.
    ::fchmod(fd, 0666 & ~current_umask());
    t.path = std::move(name);
  }
  struct stat st {};
  ::fstat(fd, &st);
  t.device = static_cast<std::uint64_t>(st.st_dev);
  t.inode = static_cast<std::uint64_t>(st.st_ino);
  t.fd = fd;
  return true;
}

// The same, returning the descriptor to write through (the unit's own,
// beside the temporary's), or -1 with errno set.
int make_temporary(const std::string& path, detail::Temporary& t) {
  if (!make_temporary_file(path, t)) return -1;
  const int fd = ::dup(t.fd);
  if (fd < 0) {
    const int error = errno;
    discard_temporary(t);
    errno = error;
  }
  return fd;
}

// Writes bytes whole through the descriptor; false, errno set, when it
// cannot.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Takes the text of an unnamed temporary into memory, if the memory allows,
// and lets the file go (an unnamed file goes with its last descriptor).
// False, the temporary as it was, when the memory does not allow it or the
// file cannot be read back.
bool take_into_memory(detail::Temporary& t) {
  if (!t.made_unnamed || !t.path.empty() || t.fd < 0) return false;
  struct stat st {};
  if (::fstat(t.fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) > most_bytes_in_memory - bytes_in_memory)
    return false;
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  for (std::size_t got = 0; got < text.size();) {
    const ssize_t n = ::pread(t.fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  ::close(t.fd);
  t.fd = -1;
  bytes_in_memory += text.size();
  t.held_text = std::move(text);
  t.in_memory = true;
  return true;
}

// Gives a temporary whose text waits in memory its file (as make_temporary
// makes it), with the text written into it, and lets the memory go; the
// temporary keeps its descriptor. False, errno set, when the file cannot be
// made or written.
bool make_file_of_text(detail::Temporary& t, const std::string& path) {
  const std::string text = std::move(t.held_text);
  let_go_of_text(t);
  return make_temporary_file(path, t) && write_all(t.fd, text.data(), text.size());
}

// Gives an unnamed temporary a hidden name beside path (entered in the table
// at once); a named one has its name already. Call with the termination
// signals held. False, errno set, when no name can be given.
bool give_hidden_name(detail::Temporary& t, const std::string& path) {
  if (!t.path.empty()) return true;
  const std::string from = own_proc_path(t.fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = hidden_name_for(path, true);
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      t.entry = enter_temporary(name);
      t.path = std::move(name);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// The members of a family, each with its temporary and its result's name.
struct Member {
  detail::Temporary* temp;
  const std::string* path;
};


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

bool is_ours(const std::string& name, const detail::Temporary& t) {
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

// How many descriptors a group may hold (its members' and the earlier
// results that its commit keeps open) when it would hold wanted:
// all that the process may open but a reserve for the rest of the run (its
// inputs and reports, MPI's connections). The soft limit is raised to the
// hard one the first time a group needs more than it leaves.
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

// Holds the regular file found under name, where it can be opened for
// reading, by a mapping of its first page. The pages go into a
// stretch of address space kept for them (of room for pages_wanted more
// when a new one is needed), so that one unmapping lets them all go.
void hold_by_page(const std::string& name, std::size_t pages_wanted, detail::EarlierFiles& kept) {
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
std::size_t look_at_names(const std::vector<Member>& family, std::vector<Step>& steps, detail::EarlierFiles& kept) {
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
bool exchanges_names(const detail::Temporary& t, const std::string& path) {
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
    const detail::Temporary& t = *family[k].temp;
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
bool move_into_place(const detail::Temporary& t, const std::string& name, Step& s, RenameFlags& flags) {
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
  detail::Temporary& t = *m.temp;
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
    const detail::Temporary& t = *family[k].temp;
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
void clear_after_placing(detail::Temporary& t, const Step& s) {
  if (s.placement == Placement::exchanged) {
    struct stat st {};
    if (::lstat(t.path.c_str(), &st) == 0 && same_file(st, s.device, s.inode)) ::unlink(t.path.c_str());
  }
  forget_temporary(t.entry);
  t.path.clear();
}

// What runs killed before left of the family's results in their folders
// goes (see remove_leftover_temporaries), this run's own temporaries
// apart.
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

// Puts a family of finished temporaries in place, in order (see FileGroup),
// while the earlier results stay open (in earlier, for the caller to close).
// A failure before the first member moves discards the whole family and
// changes no result; one after it takes back the members that moved and
// discards the family. Both are run-time errors naming the result file.
void put_family_in_place(std::vector<Member>& family, detail::EarlierFiles& earlier) {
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

}  // namespace

namespace detail {
void EarlierFiles::release() {
  for (int fd : fds) ::close(fd);
  for (const auto& [start, bytes] : stretches) ::munmap(start, bytes);
  fds.clear();
  stretches.clear();
  pages_left = 0;
}

// What the units of this file do with a group's members.
struct GroupAccess {
  static void add_finished(FileGroup& group, Temporary temp, std::string path) {
    group.add_finished({std::move(temp), std::move(path)});
  }
  // Whether the group holds all the descriptors it may: a member finished
  // now would have to let its own go.
  static bool holds_all_it_may(FileGroup& group) {
    if (group.held_ < group.most_held_) return false;
    group.most_held_ = descriptors_to_hold(group.held_ + 1);
    return group.held_ >= group.most_held_;
  }
};
}  // namespace detail

int get_free_fid() {
  int fid = 100;
  while (is_open(fid)) ++fid;
  return fid;
}

namespace {

// Opens an input file read-only and takes its content into memory. Only a
// regular file is an input: a device, a pipe or a directory could hand out
// data without end or block the run, so it is refused before a byte is read
// (O_NONBLOCK keeps the open of a pipe from waiting for a writer). why says
// what went wrong when false comes back.
bool open_input(const std::string& path, Content& content, std::string& why) {
  if (path.empty()) {
    why = "no file name given";
    return false;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = S_ISDIR(st.st_mode) ? "it is a directory" : "it is not a regular file";
    ::close(fd);
    return false;
  }
  content = content_cache().find(st);
  if (content) {
    ::close(fd);
    return true;
  }
  auto text = std::make_shared<InputText>();
  const bool loaded = read_whole(fd, static_cast<std::size_t>(st.st_size), *text);
  if (!loaded) why = std::strerror(errno);
  ::close(fd);
  if (!loaded) return false;
  content = std::move(text);
  if (settled(st)) content_cache().add(st, content);
  return true;
}

bool attach_input(int unit, const std::string& path, std::string& why, Tabs tabs = Tabs::as_written) {
  close(unit);
  Content content;
  if (!open_input(path, content, why)) return false;
  Unit u;
  if (tabs == Tabs::as_blanks) {
    Content blanks = content->with_tabs_as_blanks(content);
    if (blanks != content) u.written = std::move(content);
    content = std::move(blanks);
  }
  u.path = path;
  u.content = std::move(content);
  u.readable = true;
  table()[unit] = std::move(u);
  return true;
}

}  // namespace

std::optional<FileStamp> settled_file_stamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !settled(st)) return std::nullopt;
  return stamp_of(st);
}

bool try_open_read(int unit, const std::string& path) {
  std::string why;
  return attach_input(unit, path, why);
}

bool try_open_read(int unit, const std::string& path, Tabs tabs) {
  std::string why;
  return attach_input(unit, path, why, tabs);
}

void open_read(int unit, const std::string& path) { open_read(unit, path, Tabs::as_written); }

void open_read(int unit, const std::string& path, Tabs tabs) {
  std::string why;
  if (!attach_input(unit, path, why, tabs)) runtime_error("cannot open file '" + path + "' for reading: " + why);
}

namespace {

// The stream of a result file whose text waits in memory: the text grows
// there while the memory allows, and beyond that the unit gets its file
// (make_file_of_text) and the rest goes into it. The cookie is the unit in
// the table, where it stays until its stream is closed.
ssize_t write_unit_text(void* cookie, const char* data, std::size_t size) {
  Unit& u = *static_cast<Unit*>(cookie);
  detail::Temporary& t = u.temp;
  try {
    if (t.in_memory) {
      if (size <= most_bytes_in_memory - bytes_in_memory) {
        t.held_text.append(data, size);
        bytes_in_memory += size;
        return static_cast<ssize_t>(size);
      }
      if (!make_file_of_text(t, u.path)) return -1;
    }
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return -1;
  }
  return write_all(t.fd, data, size) ? static_cast<ssize_t>(size) : -1;
}

// The file, if the text got one, stays open with its temporary.
int close_unit_text(void*) { return 0; }

const cookie_io_functions_t unit_text_io = {nullptr, write_unit_text, nullptr, close_unit_text};

// The buffer of a result file's stream: a result file of a large molecule
// runs to gigabytes, which the system's block-sized buffer would hand over
// in a quarter of a million writes per gigabyte; a group of a thousand small
// files open at once still holds no more than 64 MB of them.
constexpr std::size_t result_buffer_bytes = std::size_t{64} << 10;

}  // namespace

bool try_open_write(int unit, const std::string& path, WriteMode mode) {
  close(unit);
  if (path.empty()) return false;
  Unit u;
  u.path = path;
  u.writable = true;
  u.mode = mode;
  // A result file of the run written where the run holds all the
  // descriptors it may (thousands of files under a hard limit of 1024, all
  // of them under one of 512 or less) waits as its text in memory, so that
  // it needs no descriptor and no name until the commit makes its file.
  if (mode == WriteMode::atomic && collecting_group != nullptr &&
      detail::GroupAccess::holds_all_it_may(*collecting_group)) {
    u.temp.in_memory = true;
    Unit& in_table = table()[unit] = std::move(u);
    in_table.fp = ::fopencookie(&in_table, "wb", unit_text_io);
    if (in_table.fp != nullptr) return true;
    table().erase(unit);
    return false;
  }
  switch (mode) {
    case WriteMode::atomic: {
      const int fd = make_temporary(path, u.temp);
      if (fd < 0) return false;
      u.fp = ::fdopen(fd, "wb");
      if (u.fp == nullptr) {
        const int error = errno;
        ::close(fd);
        discard_temporary(u.temp);
        errno = error;
        return false;
      }
      u.stream_buffer = std::make_unique<char[]>(result_buffer_bytes);
      std::setvbuf(u.fp, u.stream_buffer.get(), _IOFBF, result_buffer_bytes);
      break;
    }
    case WriteMode::replace:
      u.fp = std::fopen(path.c_str(), "wb");
      break;
    case WriteMode::append:
      u.fp = std::fopen(path.c_str(), "ab");
      break;
  }
  if (u.fp == nullptr) return false;
  table()[unit] = std::move(u);
  return true;
}

void open_write(int unit, const std::string& path, WriteMode mode) {
  if (!try_open_write(unit, path, mode))
    runtime_error("cannot open file '" + path + "' for writing: " + std::strerror(errno));
}

bool is_open(int unit) {
  auto it = table().find(unit);
  if (it == table().end()) return false;
  return it->second.standard_stream || it->second.fp != nullptr || it->second.content != nullptr;
}

std::string unit_path(int unit) {
  auto it = table().find(unit);
  return it == table().end() ? std::string() : it->second.path;
}

namespace {
// Closes a unit; keep decides whether an atomic file replaces its target.
void close_unit(std::map<int, Unit>::iterator it, bool keep) {
  Unit& u = it->second;
  if (u.standard_stream) {
    if (u.fp != nullptr) std::fflush(u.fp);
    return;
  }
  const int error = release_stream(u);
  Unit closed = std::move(u);
  table().erase(it);
  const bool written = error == 0;
  if (closed.mode == WriteMode::atomic && closed.writable) {
    if (keep && written && collecting_group != nullptr) {
      detail::GroupAccess::add_finished(*collecting_group, std::move(closed.temp), closed.path);
    } else if (keep && written) {
      std::vector<Member> alone = {{&closed.temp, &closed.path}};
      detail::EarlierFiles earlier;
      put_family_in_place(alone, earlier);
    } else {
      discard_temporary(closed.temp);
    }
  }
  if (keep && !written) runtime_error("cannot write file '" + closed.path + "': " + std::strerror(error));
}
}  // namespace

void close(int unit) {
  auto it = table().find(unit);
  if (it == table().end()) return;
  close_unit(it, true);
}

void close_and_delete(int unit) {
  auto it = table().find(unit);
  if (it == table().end() || it->second.standard_stream) return;
  const std::string path = it->second.path;
  const bool atomic = it->second.mode == WriteMode::atomic && it->second.writable;
  close_unit(it, false);
  if (!atomic) std::remove(path.c_str());
}

int FileGroup::open(const std::string& path) {
  const int unit = get_free_fid();
  open_write(unit, path, WriteMode::atomic);
  units_.push_back(unit);
  return unit;
}

void FileGroup::collect_run_results() { collecting_group = this; }

void FileGroup::add_finished(Finished f) {
  // Each member keeps its descriptor until the commit; only beyond the
  // descriptors the process may hold does a member let it go. One written
  // there waits in memory as a rule (see open_write), and so does one begun
  // before the descriptors ran out, taken into memory now; one whose text
  // outgrew that memory lets its descriptor go once it has its hidden name,
  // as a named temporary has. (Its identity is then all that tells it from
  // a file put under its name.)
  if (f.temp.fd >= 0 && held_ >= most_held_) {
    most_held_ = descriptors_to_hold(held_ + 1);
    if (held_ >= most_held_ && !take_into_memory(f.temp)) {
      const TerminationSignalsHeld held;
      if (give_hidden_name(f.temp, f.path)) {
        ::close(f.temp.fd);
        f.temp.fd = -1;
      }
    }
  }
  if (f.temp.fd >= 0) ++held_;
  const auto [at, added] = finished_at_.try_emplace(f.path, finished_.size());
  if (added) {
    finished_.push_back(std::move(f));
    return;
  }
  detail::Temporary& earlier = finished_[at->second].temp;
  if (earlier.fd >= 0) --held_;
  discard_temporary(earlier);
  finished_[at->second] = std::move(f);
}

void FileGroup::discard_finished() {
  for (Finished& f : finished_) discard_temporary(f.temp);
  finished_.clear();
  finished_at_.clear();
  held_ = 0;
}

void FileGroup::commit() {
  // The run's group takes in every result file still open as well.
  const bool run_group = collecting_group == this;
  std::vector<int> members = units_;
  units_.clear();
  if (run_group) {
    collecting_group = nullptr;
    for (const auto& [n, u] : table())
      if (u.mode == WriteMode::atomic && u.writable && u.fp != nullptr &&
          std::find(members.begin(), members.end(), n) == members.end())
        members.push_back(n);
  }
  // Every member is closed first; a member that could not be written
  // discards the whole group, so no target changes.
  std::string failed, why;
  for (int unit : members) {
    auto it = table().find(unit);
    if (it == table().end()) continue;
    Unit& u = it->second;
    const int error = release_stream(u);
    if (error != 0 && failed.empty()) {
      failed = u.path;
      why = std::string(": ") + std::strerror(error);
    }
    add_finished({std::move(u.temp), u.path});
    table().erase(it);
  }
  // A group of the run's own joins the run's group, which renames it.
  if (failed.empty() && collecting_group != nullptr) {
    for (Finished& f : finished_) collecting_group->add_finished(std::move(f));
    finished_.clear();
    finished_at_.clear();
    held_ = 0;
    return;
  }
  if (!failed.empty()) {
    discard_finished();
    runtime_error("cannot write file '" + failed + "'" + why);
  }
  std::vector<Member> family;
  family.reserve(finished_.size());
  for (Finished& f : finished_) family.push_back({&f.temp, &f.path});
  if (run_group) remove_leftovers_of(family);
  try {
    put_family_in_place(family, earlier_);
  } catch (...) {
    discard_finished();
    throw;
  }
  finished_.clear();
  finished_at_.clear();
  held_ = 0;
}

FileGroup::~FileGroup() {
  if (collecting_group == this) collecting_group = nullptr;
  earlier_.release();
  for (int unit : units_) close_and_delete(unit);
  discard_finished();
}

std::string close_all(bool commit) {
  std::vector<int> numbers;
  for (const auto& [n, u] : table()) numbers.push_back(n);
  std::string failure;
  for (int n : numbers) {
    auto it = table().find(n);
    if (it == table().end()) continue;
    if (it->second.standard_stream) {
      if (it->second.fp != nullptr && it->second.writable) std::fflush(it->second.fp);
      continue;
    }
    try {
      close_unit(it, commit);
    } catch (const Termination& t) {
      // Closing at the end of a run must reach every unit; a file that could
      // not be completed has been removed already.
      if (failure.empty()) failure = t.message();
    }
  }
  return failure;
}

namespace {

// The next line of the unit's content: its characters without the line end
// (a CR before the LF is no part of it), the unit moved past it. False at the
// end of the file.
bool next_line(Unit& u, std::string_view& line) {
  if (u.after_end) return false;
  const std::string_view text = u.content->view();
  if (u.next_start >= text.size()) {
    u.after_end = true;
    return false;
  }
  const TextLine found = line_in_text(text, u.next_start);
  line = found.chars;
  u.next_start = found.next;
  u.last_start = found.start;
  u.last_length = found.chars.size();
  u.any_read = true;
  return true;
}

// The characters of the line last read as the file holds them.
std::string_view last_line_as_written(const Unit& u) {
  if (!u.any_read) return {};
  const Content& text = u.written ? u.written : u.content;
  return text->view().substr(u.last_start, u.last_length);
}

}  // namespace

bool read_record(int unit, std::string& line) {
  std::string_view view;
  if (!next_line(readable_unit(unit), view)) return false;
  line.assign(view);
  return true;
}

bool read_record_in_columns(int unit, std::string& line) {
  Unit& u = readable_unit(unit);
  std::string_view view;
  if (!next_line(u, view)) return false;
  const std::string_view written = last_line_as_written(u);
  if (std::memchr(written.data(), '\t', written.size()) == nullptr)
    line.assign(view);
  else
    line = expand_tabs(written);
  return true;
}

std::string last_line_in_columns(int unit) { return expand_tabs(last_line_as_written(readable_unit(unit))); }

bool read_view(int unit, std::string_view& line) { return next_line(readable_unit(unit), line); }

bool skip_record(int unit, std::size_t& length) {
  std::string_view view;
  if (!next_line(readable_unit(unit), view)) return false;
  length = view.size();
  return true;
}

bool read_line(int unit, std::string& buf, std::size_t len) {
  std::string_view view;
  if (!next_line(readable_unit(unit), view)) return false;
  const std::size_t kept = std::min(view.size(), len);
  buf.assign(view.data(), kept);
  buf.resize(len, ' ');
  return true;
}

void rewind(int unit) {
  Unit& u = readable_unit(unit);
  u.next_start = 0;
  u.after_end = false;
}

void backspace(int unit) {
  Unit& u = readable_unit(unit);
  if (u.after_end) {
    // The failed read left the unit after the end-of-file mark; stepping
    // back puts it after the last line, where the next read fails again.
    u.after_end = false;
    return;
  }
  if (u.next_start == 0) return;
  // The line before begins after the line end before its own (which is the
  // character just before the position, unless the last line has none).
  // Searched character by character from the position back: the line is
  // short, and memrchr under AddressSanitizer checks the whole text before
  // the position, which made reading a large file quadratic there.
  const std::size_t previous_end = u.next_start < 2 ? std::string_view::npos
                                                    : u.content->view().rfind('\n', u.next_start - 2);
  u.next_start = previous_end != std::string_view::npos ? previous_end + 1 : 0;
}

bool at_end_of_file(int unit) { return readable_unit(unit).after_end; }

std::size_t line_position(int unit) {
  Unit& u = readable_unit(unit);
  const std::string_view text = u.content->view();
  const auto line_ends = [&](std::size_t from, std::size_t to) {
    return static_cast<std::size_t>(std::count(text.begin() + from, text.begin() + to, '\n'));
  };
  if (u.next_start >= u.counted_start)
    u.line_ends_counted += line_ends(u.counted_start, u.next_start);
  else
    u.line_ends_counted -= line_ends(u.next_start, u.counted_start);
  u.counted_start = u.next_start;
  // Past a last line without a line end, that line counts too.
  const bool after_unended_line = u.next_start == text.size() && !text.empty() && text.back() != '\n';
  return u.line_ends_counted + (after_unended_line ? 1 : 0);
}

bool after_cut_last_line(int unit) {
  const Unit& u = readable_unit(unit);
  const std::string_view text = u.content->view();
  if (text.empty() || u.next_start < text.size()) return false;
  const char last = text.back();
  return last != '\n' && last != '\r' && last != ' ' && last != '\t';
}

namespace {

// The start of the message about the unit's last line, which ends the file.
std::string at_last_line(int unit) {
  return "'" + readable_unit(unit).path + "', line " + std::to_string(line_position(unit)) +
         ": the file ends inside this line, without a line end, ";
}

}  // namespace

void require_uncut_last_line(int unit) {
  if (!after_cut_last_line(unit)) return;
  runtime_error(at_last_line(unit) + "so it is cut and the number there may be cut short; it is not taken");
}

std::string cut_fields_message(int unit, std::size_t columns) {
  const Unit& u = readable_unit(unit);
  const std::string_view text = u.content->view();
  if (text.empty() || u.next_start < text.size() || text.back() == '\n' || text.back() == '\r') return {};
  const std::size_t length = line_in_text(text, text.size() - 1).chars.size();
  if (length >= columns) return {};
  const std::string asked = columns == past_line_end
                                ? std::string("the read needs more than it holds")
                                : "the fields read from it reach column " + std::to_string(columns);
  return at_last_line(unit) + "after " + std::to_string(length) + " characters, and " + asked +
         ": the file is cut there; the numbers it lost are not read as zeros";
}

std::string short_row_message(int unit, std::size_t length, std::size_t columns) {
  if (length >= columns) return {};
  const Unit& u = readable_unit(unit);
  const std::string_view text = u.content->view();
  const bool ends_file_unended = !text.empty() && u.next_start >= text.size() && text.back() != '\n' &&
                                 text.back() != '\r';
  if (ends_file_unended)
    return at_last_line(unit) + "after " + std::to_string(length) + " characters, and the fields read from it reach "
                                "column " + std::to_string(columns) +
           ": the file is cut there; the numbers it lost are not read as zeros";
  return short_row_text(u.path, line_position(unit), length, columns);
}

std::string short_row_text(std::string_view file, std::size_t n, std::size_t length, std::size_t columns) {
  return quoted(file) + ", line " + std::to_string(n) + ": the row ends after " + std::to_string(length) +
         " characters, but the fields read from it reach column " + std::to_string(columns) +
         ": it has lost numbers (or is laid out otherwise), which are not read as zeros";
}

void require_uncut_last_line(int unit, std::size_t columns) {
  require_uncut_last_line(unit);
  const std::string cut = cut_fields_message(unit, columns);
  if (!cut.empty()) runtime_error(cut);
}

std::string_view text_ahead(int unit) {
  const Unit& u = readable_unit(unit);
  if (u.after_end) return {};
  return u.content->view().substr(u.next_start);
}

std::string_view text_ahead_as_written(int unit) {
  const Unit& u = readable_unit(unit);
  if (u.after_end) return {};
  return (u.written ? u.written : u.content)->view().substr(u.next_start);
}

void skip_ahead(int unit, std::size_t count) {
  Unit& u = readable_unit(unit);
  if (count == 0) return;
  const std::string_view ahead = text_ahead(unit);
  if (count > ahead.size() || (ahead[count - 1] != '\n' && count != ahead.size()))
    runtime_error("unit " + std::to_string(unit) + " (" + u.path + "): no line begins " + std::to_string(count) +
                  " characters ahead");
  u.next_start += count;
}

TextLine line_in_text(std::string_view text, std::size_t offset) {
  // The line starts after the last line end before the offset, looked for
  // from the offset back (at once where the offset starts a line, as in a
  // read from line to line).
  std::size_t start = 0;
  if (offset > 0) {
    const std::size_t end_before = text.rfind('\n', offset - 1);
    if (end_before != std::string_view::npos) start = end_before + 1;
  }
  const void* end = std::memchr(text.data() + offset, '\n', text.size() - offset);
  const std::size_t stop = end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - text.data()) : text.size();
  return {start, end != nullptr ? stop + 1 : stop, without_carriage_returns(text.substr(start, stop - start))};
}

std::string_view without_carriage_returns(std::string_view line) {
  while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

namespace {

// A write that fails (a full disk, a file-size limit, a device that takes
// nothing) ends the run at once as a run-time error naming the file; only
// the standard streams, through which such a message goes, are spared.
void check_written(const Unit& u, bool ok) {
  if (!ok && !u.standard_stream) runtime_error("cannot write file '" + u.path + "': " + std::strerror(errno));
}

}  // namespace

void write_text(int unit, std::string_view text) {
  Unit& u = writable_unit(unit);
  if (text.empty()) return;
  check_written(u, std::fwrite(text.data(), 1, text.size(), u.fp) == text.size());
}

void write_line(int unit, std::string_view text) {
  Unit& u = writable_unit(unit);
  if (!text.empty()) check_written(u, std::fwrite(text.data(), 1, text.size(), u.fp) == text.size());
  check_written(u, std::fputc('\n', u.fp) != EOF);
}

void flush(int unit) {
  Unit& u = open_unit(unit);
  if (u.fp != nullptr && u.writable) check_written(u, std::fflush(u.fp) == 0);
}

void finish_reports() {
  for (auto& [n, u] : table())
    if (u.writable && !u.standard_stream && u.mode != WriteMode::atomic && u.fp != nullptr)
      check_written(u, std::fflush(u.fp) == 0);
}

bool identity_check_holds_on(std::int64_t file_system_type) {
  // The statfs magic numbers of the file systems named in units.hpp: the
  // kernel's, and those of zfs, Lustre and GPFS, which come with their own
  // modules. They are 32-bit numbers, which a 32-bit system's f_type may
  // hold with a sign.
  constexpr std::uint32_t zfs_magic = 0x2FC12FC1, lustre_magic = 0x0BD00BD0, gpfs_magic = 0x47504653;
  constexpr std::uint32_t inode_based[] = {
      EXT4_SUPER_MAGIC, XFS_SUPER_MAGIC,       BTRFS_SUPER_MAGIC, zfs_magic,    F2FS_SUPER_MAGIC,
      TMPFS_MAGIC,      OVERLAYFS_SUPER_MAGIC, NFS_SUPER_MAGIC,   lustre_magic, gpfs_magic,
  };
  const auto type = static_cast<std::uint32_t>(file_system_type);
  return std::find(std::begin(inode_based), std::end(inode_based), type) != std::end(inode_based);
}

SharedFile share_file(int unit) {
  Unit& u = writable_unit(unit);
  struct stat st {};
  // A file that others write into needs its file (a text that waits in
  // memory gets it now), which its own stream may write through.
  if (u.fp == nullptr || std::fflush(u.fp) != 0 || (u.temp.in_memory && !make_file_of_text(u.temp, u.path)))
    runtime_error("cannot write file '" + u.path + "': " + std::strerror(errno));
  const int fd = ::fileno(u.fp) >= 0 ? ::fileno(u.fp) : u.temp.fd;
  if (::fstat(fd, &st) != 0) runtime_error("cannot write file '" + u.path + "': " + std::strerror(errno));
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0 || !identity_check_holds_on(fs.f_type))
    return {std::string(), static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size), u.path};
  // An unnamed temporary is reached through this process's descriptor of
  // it; a named one (or a file written in place under its own name) by its
  // name.
  std::string data;
  if (u.mode == WriteMode::atomic && u.temp.made_unnamed && u.temp.path.empty())
    data = proc_path(::getpid(), u.temp.fd);
  else
    data = std::filesystem::absolute(u.mode == WriteMode::atomic ? u.temp.path : u.path).string();
  return {std::move(data), static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::int64_t>(st.st_size), u.path};
}

FileInPlace::~FileInPlace() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileInPlace::open(const SharedFile& file) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  name_ = file.name;
  if (file.path.empty()) return false;
  // Only the regular file that the writer made is opened: whatever else
  // stands under the name (a FIFO, whose opening could wait for ever, a
  // device, a link) is looked at, never opened. A process's descriptor in
  // /proc is a link to be followed; a name in a folder is not.
  const bool through_process = file.path.rfind("/proc/", 0) == 0;
  struct stat st {};
  const int looked = through_process ? ::stat(file.path.c_str(), &st) : ::lstat(file.path.c_str(), &st);
  if (looked != 0 || !S_ISREG(st.st_mode) || !same_file(st, file.device, file.inode)) return false;
  const int fd =
      ::open(file.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (through_process ? 0 : O_NOFOLLOW));
  if (fd < 0) return false;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !same_file(st, file.device, file.inode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void FileInPlace::write_at(std::int64_t offset, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::pwrite(fd_, p, left, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) runtime_error("cannot write file '" + name_ + "': " + std::strerror(n < 0 ? errno : ENOSPC));
    p += n;
    left -= static_cast<std::size_t>(n);
    offset += n;
  }
}

}  // namespace rt

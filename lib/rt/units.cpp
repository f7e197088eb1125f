#include "rt/units.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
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
#include "rt/family_commit.hpp"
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
  InputText() : serial_(next_serial()) {}
  ~InputText() {
    release(data_, mapped_);
    if (fd_ >= 0) ::close(fd_);
  }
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
  // The number that names this text among every text the process holds or
  // held (see rt::text_serial).
  std::uint64_t serial() const { return serial_; }

  // A Windows editor (Notepad, an editor told to write "UTF-8 with BOM")
  // begins the file it saves with the byte-order mark EF BB BF, which no
  // editor shows: it is no character of the text. It is dropped once the
  // text's first three bytes are in (or the whole text is, if shorter), so
  // that the first line reads as it shows, its markers at their columns.
  void drop_byte_order_mark() {
    if (start_looked_at_) return;
    const std::size_t mark = utf8_byte_order_mark.size();
    if (size_ < mark && !complete()) return;
    start_looked_at_ = true;
    if (size_ < mark || std::memcmp(data_, utf8_byte_order_mark.data(), mark) != 0) return;
    std::memmove(data_, data_ + mark, size_ - mark);
    size_ -= mark;
  }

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
      copy->start_looked_at_ = true;
      std::replace(copy->data(), copy->data() + size_, '\t', ' ');
      copy->tabs_looked_for_ = true;
      tabs_as_blanks_ = std::move(copy);
    }
    return tabs_as_blanks_;
  }

  // A text read as its reader goes on (Loading::as_read): the address space
  // of the whole file (size bytes, as fstat gave them) is set aside at once,
  // which takes no memory until it is written, so that the text never moves
  // and every view of it stays valid; the file (the open descriptor fd,
  // which the text now owns) is read into it a stretch at a time by
  // load_past. False, fd left to the caller, where no address space could
  // be set aside.
  bool set_aside(int fd, std::size_t size) {
    if (size == 0) {
      ::close(fd);
      return true;
    }
    void* room = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED) return false;
    data_ = static_cast<char*>(room);
    mapped_ = size;
    capacity_ = size;
    fd_ = fd;
    return true;
  }
  // Whether the whole file is in the text.
  bool complete() const { return fd_ < 0; }
  // Reads on until a line end stands at or after offset from, or the file
  // is read to its end (its size when the unit opened; a file cut shorter
  // meanwhile ends where it ends). False on a read error, errno set.
  bool load_past(std::size_t from) {
    std::size_t looked = from;
    while (fd_ >= 0) {
      if (looked < size_ && std::memchr(data_ + looked, '\n', size_ - looked) != nullptr) return true;
      looked = std::max(looked, size_);
      if (!load_stretch()) return false;
    }
    return true;
  }
  // Reads the rest of the file in. False on a read error.
  bool load_all() {
    while (fd_ >= 0)
      if (!load_stretch()) return false;
    return true;
  }

private:
  // One read of at most a stretch; the descriptor is closed at the end.
  bool load_stretch() {
    static constexpr std::size_t stretch = std::size_t{256} << 10;
    const std::size_t want = std::min(stretch, capacity_ - size_);
    ssize_t n = 0;
    do n = want == 0 ? 0 : ::read(fd_, data_ + size_, want);
    while (n < 0 && errno == EINTR);
    if (n < 0) return false;
    size_ += static_cast<std::size_t>(n);
    if (n == 0 || size_ == capacity_) {
      ::close(fd_);
      fd_ = -1;
    }
    drop_byte_order_mark();
    return true;
  }

  // From this size on, one huge page costs less than the small pages'
  // faults (a quarter of a huge page: 64 faults).
  static constexpr std::size_t big_text = std::size_t{256} << 10;
  static void release(char* data, std::size_t mapped) {
    if (mapped > 0)
      detail::unmap_large(data, mapped);
    else
      std::free(data);
  }
  // Texts are numbered as they are made; a number is never given again.
  static std::uint64_t next_serial() {
    static std::uint64_t made = 0;
    return ++made;
  }
  std::uint64_t serial_ = 0;
  char* data_ = nullptr;
  std::size_t mapped_ = 0;  // bytes of a map_large block or of the address space set aside, 0 for the heap
  std::size_t size_ = 0, capacity_ = 0;
  int fd_ = -1;  // a text read as its reader goes on: the file, until it is read to its end
  bool start_looked_at_ = false;  // for a byte-order mark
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
// still reading one keeps its own reference). A file larger than the
// budget (a checkpoint file of a thousand atoms, whose readers open it one
// after another) is kept too, as the only one of its kind: it goes when
// the next such file comes, or when the run lets the read files go
// (release_read_files).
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
    if (large_.content && large_.stamp == stamp) return large_.content;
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
    if (size > budget) {
      large_ = {stamp_of(st), std::move(content)};
      return;
    }
    while (!entries_.empty() && held_ + size > budget) {
      held_ -= entries_.front().content->size();
      entries_.erase(entries_.begin());
    }
    held_ += size;
    entries_.push_back({stamp_of(st), std::move(content)});
  }

  void clear() {
    entries_.clear();
    held_ = 0;
    large_ = {};
  }

private:
  static constexpr std::size_t budget = std::size_t{64} << 20;
  struct Entry {
    FileStamp stamp;
    Content content;
  };
  std::vector<Entry> entries_;
  std::size_t held_ = 0;
  Entry large_;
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
  // The content itself while the unit reads the file as its reads go on
  // (Loading::as_read) and has not read it to its end.
  std::shared_ptr<InputText> loading;
  std::size_t next_start = 0;
  // The part of the content the unit reads (read_part): from part_begin,
  // where a rewind goes, up to part_end, where a read finds the end.
  std::size_t part_begin = 0, part_end = std::string_view::npos;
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
  text->drop_byte_order_mark();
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

}  // namespace

// The temporaries of result files, which the family commit
// (rt/family_commit.cpp) takes over at the commit.
namespace detail {

std::string folder_of(const std::string& path) {
  const std::filesystem::path p(path);
  return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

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
// the most it may be. Those are the many small files of a run (the
// thousands of a scan); a unit whose text would pass either bound, or a
// megabyte of its own, gets its file, for which a hidden name costs less
// than holding and copying its text.
std::size_t bytes_in_memory = 0;
constexpr std::size_t most_bytes_in_memory = std::size_t{64} << 20;
constexpr std::size_t most_bytes_of_a_file_in_memory = std::size_t{1} << 20;

// Whether a temporary's text, held_now bytes in memory, may grow by more.
bool text_may_grow(std::size_t held_now, std::size_t more) {
  return more <= most_bytes_in_memory - bytes_in_memory && held_now + more <= most_bytes_of_a_file_in_memory;
}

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
    // A hidden name, entered in the table before the file is made, so that
    // no termination signal finds it unlisted; its record gets the file's
    // mark of birth once it is made (the whole mark at the commit, when
    // the file is finished).
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
      std::string name = temporary_name_for(path);
      const TerminationSignalsHeld held;
      TemporaryEntry entry = enter_temporary(name, FileMark{}, FileMark{});
      if (!entry) return false;
      fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd < 0) {
        const int error = errno;
        forget_temporary(entry);
        errno = error;
        if (error != EEXIST) return false;
        continue;
      }
      struct statx made {};
      if (look_at_file(fd, nullptr, made)) note_file(entry, birth_mark_of(made));
      t.entry = std::move(entry);
      t.path = std::move(name);
    }
    if (fd < 0) return false;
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
  if (::fstat(t.fd, &st) != 0 || !text_may_grow(0, static_cast<std::size_t>(st.st_size))) return false;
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
// made or written; a file that could not be made leaves the temporary as it
// was.
bool make_file_of_text(detail::Temporary& t, const std::string& path) {
  if (!make_temporary_file(path, t) || !write_all(t.fd, t.held_text.data(), t.held_text.size())) return false;
  let_go_of_text(t);
  return true;
}

// Gives an unnamed temporary a hidden name (see family_commit.hpp): its
// line goes into the record, with its file's mark and the earlier file's,
// before the name is made.
bool give_hidden_name(detail::Temporary& t, const std::string& path, const FileMark& earlier) {
  if (!t.path.empty()) return true;
  const std::string from = own_proc_path(t.fd);
  struct statx found {};
  if (!look_at_file(t.fd, nullptr, found)) return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = temporary_name_for(path);
    TemporaryEntry entry = enter_temporary(name, mark_of(found), earlier);
    if (!entry) return false;
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      t.entry = std::move(entry);
      t.path = std::move(name);
      return true;
    }
    const int error = errno;
    forget_temporary(entry);
    errno = error;
    if (error != EEXIST) return false;
  }
  return false;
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

using detail::bytes_in_memory;
using detail::descriptors_to_hold;
using detail::discard_temporary;
using detail::give_hidden_name;
using detail::make_file_of_text;
using detail::make_temporary;
using detail::Member;
using detail::proc_path;
using detail::same_file;
using detail::take_into_memory;
using detail::text_may_grow;
using detail::write_all;

int get_free_fid() {
  int fid = 100;
  while (is_open(fid)) ++fid;
  return fid;
}

namespace {

// Opens an input file read-only, as every input is opened: the descriptor
// and the file's status, or -1 with the cause in why. Only a regular file is
// an input: a device, a pipe or a directory could hand out data without end
// or block the run, so it is refused before a byte is read (O_NONBLOCK keeps
// the open of a pipe from waiting for a writer).
int open_regular_file(const std::string& path, struct stat& st, std::string& why) {
  if (path.empty()) {
    why = "no file name given";
    return -1;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = S_ISDIR(st.st_mode) ? "it is a directory" : "it is not a regular file";
    ::close(fd);
    return -1;
  }
  return fd;
}

// Opens an input file and takes its content into memory; why says what
// went wrong when false comes back.
bool open_input(const std::string& path, Content& content, std::shared_ptr<InputText>& loading, Loading how,
                std::string& why) {
  struct stat st {};
  const int fd = open_regular_file(path, st, why);
  if (fd < 0) return false;
  content = content_cache().find(st);
  if (content) {
    ::close(fd);
    return true;
  }
  auto text = std::make_shared<InputText>();
  if (how == Loading::as_read && text->set_aside(fd, static_cast<std::size_t>(st.st_size))) {
    if (!text->complete()) loading = text;
    content = std::move(text);
    return true;
  }
  const bool loaded = read_whole(fd, static_cast<std::size_t>(st.st_size), *text);
  if (!loaded) why = std::strerror(errno);
  ::close(fd);
  if (!loaded) return false;
  text->drop_byte_order_mark();
  content = std::move(text);
  if (settled(st)) content_cache().add(st, content);
  return true;
}

bool attach_input(int unit, const std::string& path, std::string& why, Tabs tabs = Tabs::as_written,
                  Loading how = Loading::whole) {
  close(unit);
  Content content;
  std::shared_ptr<InputText> loading;
  if (!open_input(path, content, loading, how, why)) return false;
  Unit u;
  u.loading = std::move(loading);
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

void release_read_files() { content_cache().clear(); }

std::optional<FileStamp> settled_file_stamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !settled(st)) return std::nullopt;
  return stamp_of(st);
}

bool try_open_read(int unit, const std::string& path) {
  std::string why;
  return attach_input(unit, path, why);
}

bool can_open_read(const std::string& path, std::string& why) {
  struct stat st {};
  const int fd = open_regular_file(path, st, why);
  if (fd < 0) return false;
  ::close(fd);
  return true;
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

void open_read(int unit, const std::string& path, Loading how) {
  std::string why;
  if (!attach_input(unit, path, why, Tabs::as_written, how))
    runtime_error("cannot open file '" + path + "' for reading: " + why);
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
      if (text_may_grow(t.held_text.size(), size)) {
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

// Whether st is the null device, which takes everything and keeps nothing:
// a run that discards its log names it.
bool is_null_device(const struct stat& st) { return S_ISCHR(st.st_mode) && st.st_rdev == ::makedev(1, 3); }

// Why a report or log may not be written into the file that st describes
// (empty when it may): only a regular file (or the null device), never
// through a symbolic link; and in a folder that others may write
// (shared_folder: /tmp, a group's shared or drop folder, a folder of mode
// 0777, see others_may_write), only a file of this user's with no other
// name. There another user may have put, under the report's name before
// the run, a link to a file of this user's, a file of their own or a FIFO:
// the run would write its report into a file it did not mean, lend it to
// them, or wait for ever.
std::string refusal_of_report(const struct stat& st, bool shared_folder) {
  if (is_null_device(st)) return {};
  if (S_ISLNK(st.st_mode)) return "it is a symbolic link, and a report or log is never written through one";
  if (S_ISFIFO(st.st_mode)) return "it is a FIFO, and a report or log is written only into a regular file";
  if (S_ISDIR(st.st_mode)) return "it is a directory";
  if (!S_ISREG(st.st_mode)) return "it is not a regular file, and a report or log is written only into one";
  if (shared_folder && st.st_uid != ::geteuid()) return std::string(detail::another_users_file);
  if (shared_folder && st.st_nlink > 1)
    return "it has another name (a hard link), in a folder that others may write";
  return {};
}

// Opens a report or log, to be written as the run goes: a new file where
// none stands, else the file as it is (refusal_of_report), emptied (replace)
// or written at its end (append). Looked at before it is opened, so that
// nothing but a regular file is ever opened, and again once it is, for a
// file put under its name meanwhile. Null, with why, when it cannot be.
std::FILE* open_report(const std::string& path, WriteMode mode, std::string& why) {
  const bool shared_folder = detail::others_may_write(detail::folder_of(path));
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && !(why = refusal_of_report(st, shared_folder)).empty()) return nullptr;
  const int fd = ::open(path.c_str(),
                        O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                            (mode == WriteMode::append ? O_APPEND : 0),
                        0666);
  if (fd < 0) {
    const int error = errno;
    why = ::lstat(path.c_str(), &st) == 0 ? refusal_of_report(st, shared_folder) : std::string();
    if (why.empty()) why = std::strerror(error);
    return nullptr;
  }
  std::FILE* fp = nullptr;
  if (::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
  } else if (why = refusal_of_report(st, shared_folder); why.empty()) {
    if ((mode == WriteMode::replace && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
        (fp = ::fdopen(fd, mode == WriteMode::append ? "ab" : "wb")) == nullptr)
      why = std::strerror(errno);
  }
  if (fp == nullptr) ::close(fd);
  return fp;
}

// Opens the unit for writing; false, with why, when it cannot.
bool open_for_writing(int unit, const std::string& path, WriteMode mode, std::string& why) {
  close(unit);
  if (path.empty()) {
    why = "no file name given";
    return false;
  }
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
    why = std::strerror(errno);
    table().erase(unit);
    return false;
  }
  if (mode != WriteMode::atomic) {
    u.fp = open_report(path, mode, why);
    if (u.fp == nullptr) return false;
    table()[unit] = std::move(u);
    return true;
  }
  const int fd = make_temporary(path, u.temp);
  if (fd >= 0) u.fp = ::fdopen(fd, "wb");
  if (u.fp == nullptr) {
    const int error = errno;
    if (fd >= 0) {
      ::close(fd);
      discard_temporary(u.temp);
    }
    why = std::strerror(error);
    errno = error;
    return false;
  }
  u.stream_buffer = std::make_unique<char[]>(result_buffer_bytes);
  std::setvbuf(u.fp, u.stream_buffer.get(), _IOFBF, result_buffer_bytes);
  table()[unit] = std::move(u);
  return true;
}

}  // namespace

bool try_open_write(int unit, const std::string& path, WriteMode mode) {
  std::string why;
  return open_for_writing(unit, path, mode, why);
}

void open_write(int unit, const std::string& path, WriteMode mode) {
  std::string why;
  if (!open_for_writing(unit, path, mode, why))
    runtime_error("cannot open file '" + path + "' for writing: " + why);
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
      put_family_in_place(alone, earlier, false, longest_folder_lock_wait);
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
      if (give_hidden_name(f.temp, f.path, FileMark{})) {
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

void FileGroup::commit(std::chrono::milliseconds lock_wait) {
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
  try {
    put_family_in_place(family, earlier_, run_group, lock_wait);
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

// A unit that reads its file as its reads go on takes in as much more as
// the next line needs (or the rest of the file, with whole): a read error
// is a run-time error naming the file.
void load_for(Unit& u, bool whole) {
  if (!u.loading) return;
  const bool loaded = whole ? u.loading->load_all() : u.loading->load_past(u.next_start);
  if (!loaded) runtime_error("cannot read file '" + u.path + "': " + std::strerror(errno));
  if (u.loading->complete()) u.loading.reset();
}

// The next line of the unit's content: its characters without the line end
// (a CR before the LF is no part of it), the unit moved past it. False at the
// end of the file.
// The text the unit reads: its content up to the end of its part.
std::string_view text_read(const Unit& u) {
  const std::string_view text = u.content->view();
  return u.part_end < text.size() ? text.substr(0, u.part_end) : text;
}

bool next_line(Unit& u, std::string_view& line) {
  if (u.after_end) return false;
  if (u.loading) load_for(u, false);
  const std::string_view text = text_read(u);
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

bool last_line_holds_tab(int unit) {
  const Unit& u = readable_unit(unit);
  if (!u.written) return false;
  const std::string_view line = last_line_as_written(u);
  return std::memchr(line.data(), '\t', line.size()) != nullptr;
}

std::string_view last_line_read_as_written(int unit) { return last_line_as_written(readable_unit(unit)); }

std::string last_line_in_columns(int unit) { return expand_tabs(last_line_as_written(readable_unit(unit))); }

bool read_view(int unit, std::string_view& line) { return next_line(readable_unit(unit), line); }

std::string_view last_line_read(int unit) {
  const Unit& u = readable_unit(unit);
  if (!u.any_read) return {};
  return u.content->view().substr(u.last_start, u.last_length);
}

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
  u.next_start = u.part_begin;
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
  if (u.next_start <= u.part_begin) return;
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

namespace {

// The lines before offset, counted from the last place counted.
std::size_t lines_before(Unit& u, std::size_t offset) {
  const std::string_view text = u.content->view();
  const auto ends_between = [&](std::size_t from, std::size_t to) { return line_ends(text.substr(from, to - from)); };
  if (offset >= u.counted_start)
    u.line_ends_counted += ends_between(u.counted_start, offset);
  else
    u.line_ends_counted -= ends_between(offset, u.counted_start);
  u.counted_start = offset;
  // Past a last line without a line end, that line counts too.
  const bool after_unended_line = offset == text.size() && !text.empty() && text.back() != '\n';
  return u.line_ends_counted + (after_unended_line ? 1 : 0);
}

}  // namespace

std::size_t line_position(int unit) {
  Unit& u = readable_unit(unit);
  return lines_before(u, u.next_start);
}

std::size_t read_offset(int unit) { return readable_unit(unit).next_start; }

std::size_t line_position_at(int unit, std::size_t offset) { return lines_before(readable_unit(unit), offset); }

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
  Unit& u = readable_unit(unit);
  if (u.after_end) return {};
  load_for(u, true);
  return text_read(u).substr(u.next_start);
}

std::string_view text_ahead_as_written(int unit) {
  Unit& u = readable_unit(unit);
  if (u.after_end) return {};
  load_for(u, true);
  const std::size_t end = text_read(u).size();
  return (u.written ? u.written : u.content)->view().substr(u.next_start, end - u.next_start);
}

void read_part(int unit, std::size_t begin, std::size_t end) {
  Unit& u = readable_unit(unit);
  load_for(u, true);
  const std::string_view text = u.content->view();
  const auto starts_line = [&](std::size_t at) { return at == 0 || at == text.size() || text[at - 1] == '\n'; };
  if (begin > end || end > text.size() || !starts_line(begin) || !starts_line(end))
    runtime_error("unit " + std::to_string(unit) + " (" + u.path + "): no part of lines from " + std::to_string(begin) +
                  " to " + std::to_string(end));
  u.part_begin = begin;
  u.part_end = end;
  u.next_start = begin;
  u.after_end = false;
}

std::uint64_t text_serial(int unit) { return readable_unit(unit).content->serial(); }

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

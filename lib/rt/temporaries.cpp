#include "rt/temporaries.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

namespace {

constexpr int termination_signals[] = {SIGTERM, SIGINT, SIGHUP};

// A table of names (of temporaries, and of the records of them): slots of
// name pointers in chunks that are never released, so that the handler can
// walk it at any moment. A name is a copy of its own, made and freed
// outside the handler; a slot is empty when it holds null. The slots are
// lock-free atomics, which a handler may read.
class NameTable {
public:
  static constexpr std::size_t slots_per_chunk = 256;
  struct Chunk {
    std::atomic<char*> name[slots_per_chunk] = {};
    std::atomic<Chunk*> next{nullptr};
  };

  // Enters a copy of the name; the slot comes back.
  std::atomic<char*>* enter(const std::string& path) {
    char* name = ::strdup(path.c_str());
    if (name == nullptr) throw std::bad_alloc();
    std::atomic<char*>* slot = nullptr;
    if (!free_slots_.empty()) {
      slot = free_slots_.back();
      free_slots_.pop_back();
    } else {
      if (slots_used_ == slots_per_chunk) {
        Chunk* next = new Chunk;
        last_chunk_->next.store(next);
        last_chunk_ = next;
        slots_used_ = 0;
      }
      slot = &last_chunk_->name[slots_used_++];
    }
    slot->store(name);
    return slot;
  }

  void forget(std::atomic<char*>* slot) {
    std::free(slot->exchange(nullptr));
    // Forgetting is called from destructors too: a slot that cannot be
    // listed as free stays empty and unused.
    try {
      free_slots_.push_back(slot);
    } catch (const std::bad_alloc&) {
    }
  }

  // Unlinks every name; async-signal-safe.
  void unlink_all() {
    for (Chunk* c = &first_chunk_; c != nullptr; c = c->next.load())
      for (std::atomic<char*>& slot : c->name)
        if (const char* name = slot.load(); name != nullptr) ::unlink(name);
  }

private:
  Chunk first_chunk_;
  // Where the next entry goes: a slot given back by a forgotten one, else
  // the next slot never used (the handler never looks at these).
  std::vector<std::atomic<char*>*> free_slots_;
  Chunk* last_chunk_ = &first_chunk_;
  std::size_t slots_used_ = 0;
};

NameTable temporary_names, record_paths;

// The record of this process's temporaries in a folder (see temporaries.hpp):
// open, locked and listed in record_paths while names of the folder stand
// in the table. Records are kept for reuse, never released.
struct FolderRecord {
  std::string folder;  // as the temporaries' paths name it
  std::string path;
  std::atomic<char*>* slot = nullptr;
  int fd = -1;
  std::uint64_t device = 0, inode = 0;
  std::uint64_t end = 0;  // where the next line goes
  std::size_t names = 0;
};
std::vector<std::unique_ptr<FolderRecord>> folder_records;

constexpr std::string_view name_mark = ".kvxtmp.";
constexpr std::string_view record_end = ".record";
constexpr std::size_t random_letters = 12;

// The folder of a path as written ("." for a bare name).
std::string_view folder_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// A path in the folder, as the folder is written.
std::string in_folder(std::string_view folder, std::string_view name) {
  if (folder == ".") return std::string(name);
  std::string path(folder);
  if (path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

std::string random_name_part() {
  constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[random_letters] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Without the kernel's random bytes the clock and the process make the
    // name; a name already taken is tried again anyway.
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    std::uint64_t x = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(::getpid()) << 32);
    for (unsigned char& b : bytes) {
      x = x * 6364136223846793005u + 1442695040888963407u;
      b = static_cast<unsigned char>(x >> 56);
    }
  }
  std::string part;
  for (unsigned char b : bytes) part.push_back(letters[b % (sizeof letters - 1)]);
  return part;
}

// A plain name of a file in the folder itself: no folder part (a record's
// names are looked for in its own folder alone), not "." or "..", and no
// NUL, which would end the name early where the system reads it.
bool plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

bool letters_or_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

// The first line of a record: what proves it the record it says it is.
std::string record_heading(std::uint64_t device, std::uint64_t inode) {
  char text[96];
  std::snprintf(text, sizeof text, "kvx suite record of temporaries, device %016llx inode %016llx\n",
                static_cast<unsigned long long>(device), static_cast<unsigned long long>(inode));
  return text;
}

// A line of a record: "+" (removable once the run has ended) or "-" (to
// stay), the mark of a file that may stand under the name (zeros for
// none), the name.
constexpr std::size_t number_digits = 16, numbers_in_line = 4;
std::string record_line(char sign, const FileMark& file, std::string_view path) {
  char numbers[2 + numbers_in_line * (number_digits + 1) + 1];
  std::snprintf(numbers, sizeof numbers, "%c %016llx %016llx %016llx %016llx ", sign,
                static_cast<unsigned long long>(file.inode), static_cast<unsigned long long>(file.size),
                static_cast<unsigned long long>(file.modified_ns), static_cast<unsigned long long>(file.born_ns));
  std::string line = numbers;
  const std::size_t slash = path.rfind('/');
  line.append(slash == std::string_view::npos ? path : path.substr(slash + 1));
  line.push_back('\n');
  return line;
}

bool write_at(int fd, std::string_view text, std::uint64_t offset) {
  while (!text.empty()) {
    const ssize_t n = ::pwrite(fd, text.data(), text.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

void close_record(FolderRecord& r) {
  struct stat st {};
  if (::lstat(r.path.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_dev) == r.device &&
      static_cast<std::uint64_t>(st.st_ino) == r.inode)
    ::unlink(r.path.c_str());
  record_paths.forget(r.slot);
  r.slot = nullptr;
  ::close(r.fd);
  r.fd = -1;
  r.end = 0;
}

// Gives the record, an unnamed file that holds its first line, its name;
// false, the record closed, when it cannot be named so.
bool name_unnamed_record(FolderRecord& r) {
  const std::string own = "/proc/self/fd/" + std::to_string(r.fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    r.path = in_folder(r.folder, std::string(name_mark) + random_name_part() + std::string(record_end));
    r.slot = record_paths.enter(r.path);
    if (::linkat(AT_FDCWD, own.c_str(), AT_FDCWD, r.path.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    const int error = errno;
    record_paths.forget(r.slot);
    r.slot = nullptr;
    if (error != EEXIST) {
      ::close(r.fd);
      r.fd = -1;
      errno = error;
      return false;
    }
  }
  ::close(r.fd);
  r.fd = -1;
  errno = EEXIST;
  return false;
}

// Makes the record of the folder with its first lines (those of the names
// about to be made): a new file of its own (never one that stands under
// the name), locked before a line is written, so that no clean-up takes it
// for the record of a run that has ended. Where the file system makes
// unnamed files the record is one until its heading and first lines stand
// in it: a run killed before that leaves nothing, where a record made under
// its name would stay, naming nothing and so proving nothing, for good. A
// record that cannot be locked (a file system whose locks do not reach
// every process that uses it) is kept without its proof: a clean-up leaves
// it and its names alone.
bool make_record(FolderRecord& r, std::string_view first_lines, bool unnamed_first = true) {
  // Readable by the other members of a group's folder, whose files the
  // run's commit may hide there: a run of theirs puts them back by it.
  r.fd = unnamed_first ? ::open(r.folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644) : -1;
  const bool unnamed = r.fd >= 0;
  for (int attempt = 0; r.fd < 0; ++attempt) {
    if (attempt == 100) return false;
    r.path = in_folder(r.folder, std::string(name_mark) + random_name_part() + std::string(record_end));
    r.fd = ::open(r.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (r.fd < 0 && errno != EEXIST) return false;
  }
  ::fchmod(r.fd, 0644);
  if (!unnamed) r.slot = record_paths.enter(r.path);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  int locked;
  while ((locked = ::fcntl(r.fd, F_OFD_SETLKW, &lock)) != 0 && errno == EINTR) {
  }
  struct stat st {};
  ::fstat(r.fd, &st);
  r.device = static_cast<std::uint64_t>(st.st_dev);
  r.inode = static_cast<std::uint64_t>(st.st_ino);
  const std::string text =
      (locked == 0 ? record_heading(r.device, r.inode) : "kvx suite record, not locked\n") + std::string(first_lines);
  if (!write_at(r.fd, text, 0)) {
    const int error = errno;
    if (unnamed) {
      ::close(r.fd);
      r.fd = -1;
    } else {
      close_record(r);
    }
    errno = error;
    return false;
  }
  // (Without /proc the file cannot be named: a named record instead.)
  if (unnamed && !name_unnamed_record(r)) return errno == ENOENT && make_record(r, first_lines, false);
  r.end = text.size();
  return true;
}

FolderRecord& record_of_folder(std::string_view folder) {
  for (const auto& r : folder_records)
    if (r->folder == folder) return *r;
  folder_records.push_back(std::make_unique<FolderRecord>());
  folder_records.back()->folder = folder;
  return *folder_records.back();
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
  temporary_names.unlink_all();
  record_paths.unlink_all();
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

std::string temporary_name_for(const std::string& path) {
  const std::string_view folder = folder_of(path);
  const std::size_t slash = path.rfind('/');
  std::string name = ".";
  name.append(slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1));
  name.append(name_mark);
  name.append(random_name_part());
  return slash == std::string::npos ? name : in_folder(folder, name);
}

bool enter_temporaries(std::vector<TemporaryLine>& lines) {
  // The lines of each record, and each name's record. A name whose file
  // is not made yet (nor known by its birth) gets a line of no file, so
  // that the record names every name before it stands in the folder.
  struct RecordText {
    FolderRecord* record;
    std::string text;
    bool made = false;  // the record is made with these lines
  };
  std::vector<RecordText> texts;
  std::vector<FolderRecord*> records_of(lines.size());
  for (std::size_t k = 0; k < lines.size(); ++k) {
    FolderRecord& r = record_of_folder(folder_of(lines[k].path));
    auto at = std::find_if(texts.begin(), texts.end(), [&](const RecordText& t) { return t.record == &r; });
    if (at == texts.end()) at = texts.insert(texts.end(), {&r, std::string()});
    records_of[k] = &r;
    for (const FileMark& file : {lines[k].file, lines[k].earlier})
      if (file) at->text += record_line('+', file, lines[k].path);
    if (!lines[k].file && !lines[k].earlier) at->text += record_line('+', FileMark{}, lines[k].path);
  }
  // A record made here holds these lines from the start; another gets them
  // at its end.
  for (RecordText& t : texts) {
    t.made = t.record->fd < 0;
    if (t.made ? make_record(*t.record, t.text) : write_at(t.record->fd, t.text, t.record->end)) continue;
    const int error = errno;
    for (const RecordText& before : texts)
      if (before.record->fd >= 0 && before.record->names == 0) close_record(*before.record);
    errno = error;
    return false;
  }
  for (const RecordText& t : texts)
    if (!t.made) t.record->end += t.text.size();
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].entry == nullptr) continue;
    TemporaryEntry& e = *lines[k].entry;
    e.slot = temporary_names.enter(lines[k].path);
    e.record = records_of[k];
    ++records_of[k]->names;
  }
  return true;
}

TemporaryEntry enter_temporary(const std::string& path, const FileMark& file, const FileMark& earlier) {
  TemporaryEntry entry;
  std::vector<TemporaryLine> line{{path, file, earlier, &entry}};
  enter_temporaries(line);
  return entry;
}

TemporaryEntry remove_on_termination(const std::string& path) {
  TemporaryEntry entry;
  entry.slot = temporary_names.enter(path);
  return entry;
}

FileMark mark_of(const struct statx& found) {
  const auto ns = [](const struct statx_timestamp& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
  return {found.stx_ino, static_cast<std::int64_t>(found.stx_size), ns(found.stx_mtime),
          (found.stx_mask & STATX_BTIME) != 0 ? ns(found.stx_btime) : 0};
}

FileMark birth_mark_of(const struct statx& found) {
  if ((found.stx_mask & STATX_BTIME) == 0) return {};
  return {found.stx_ino, -1, -1, std::int64_t{found.stx_btime.tv_sec} * 1'000'000'000 + found.stx_btime.tv_nsec};
}

bool look_at_file(int fd, const char* name, struct statx& found) {
  const bool named = name != nullptr && name[0] != '\0';
  return ::statx(fd, named ? name : "", named ? AT_SYMLINK_NOFOLLOW : AT_EMPTY_PATH,
                 STATX_BASIC_STATS | STATX_BTIME, &found) == 0;
}

void note_file(const TemporaryEntry& entry, const FileMark& file) {
  if (!entry || !file) return;
  FolderRecord& r = *static_cast<FolderRecord*>(entry.record);
  const std::string line = record_line('+', file, static_cast<std::atomic<char*>*>(entry.slot)->load());
  if (write_at(r.fd, line, r.end)) r.end += line.size();
}

void keep_under_its_name(TemporaryEntry& entry) {
  if (!entry) return;
  FolderRecord& r = *static_cast<FolderRecord*>(entry.record);
  const std::string line = record_line('-', FileMark{}, static_cast<std::atomic<char*>*>(entry.slot)->load());
  if (write_at(r.fd, line, r.end)) r.end += line.size();
  forget_temporary(entry);
}

void forget_temporary(TemporaryEntry& entry) {
  if (!entry) return;
  temporary_names.forget(static_cast<std::atomic<char*>*>(entry.slot));
  entry.slot = nullptr;
  auto* r = static_cast<FolderRecord*>(std::exchange(entry.record, nullptr));
  if (r != nullptr && --r->names == 0) close_record(*r);
}

bool has_record_form(std::string_view name) {
  return name.size() == name_mark.size() + random_letters + record_end.size() && name.starts_with(name_mark) &&
         name.ends_with(record_end) && letters_or_digits(name.substr(name_mark.size(), random_letters));
}

std::string result_name_of(std::string_view hidden) {
  return std::string(hidden.substr(1, hidden.size() - 1 - name_mark.size() - random_letters));
}

bool has_temporary_form(std::string_view name) {
  const std::size_t tail = name_mark.size() + random_letters;
  return plain_name(name) && name.size() > 1 + tail && name[0] == '.' &&
         name.substr(name.size() - tail, name_mark.size()) == name_mark &&
         letters_or_digits(name.substr(name.size() - random_letters));
}

RecordOfTemporaries read_record(int fd, const struct stat& st) {
  RecordOfTemporaries record;
  // A record lists a line of 52 characters and a name for each
  // temporary of a run: never near this size.
  constexpr off_t largest = off_t{1} << 30;
  if (st.st_size > largest) return record;
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  for (std::size_t got = 0; got < text.size();) {
    const ssize_t n = ::pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return record;
    got += static_cast<std::size_t>(n);
  }
  const std::string heading = record_heading(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino));
  if (!std::string_view(text).starts_with(heading)) return record;
  record.proven = true;
  std::map<std::string, std::pair<std::vector<FileMark>, bool>, std::less<>> names;  // files, to stay
  const auto number = [](std::string_view digits, std::uint64_t& value) {
    value = 0;
    for (char c : digits) {
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (d < 0) return false;
      value = value << 4 | static_cast<std::uint64_t>(d);
    }
    return true;
  };
  // Only whole lines count: a line that a full disk cut short is none.
  constexpr std::size_t name_at = 2 + numbers_in_line * (number_digits + 1);
  std::size_t at = heading.size();
  for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string_view line = std::string_view(text).substr(at, end - at);
    if (line.size() <= name_at || (line[0] != '+' && line[0] != '-') || line[1] != ' ') continue;
    std::uint64_t value[numbers_in_line] = {};
    bool read = true;
    for (std::size_t n = 0; n < numbers_in_line && read; ++n) {
      const std::size_t from = 2 + n * (number_digits + 1);
      read = number(line.substr(from, number_digits), value[n]) && line[from + number_digits] == ' ';
    }
    if (!read) continue;
    // A record of this suite names only hidden names of temporaries in its
    // own folder: one that names any other file, there ("notes.txt") or
    // elsewhere ("../x", "sub/x", "/x"), is no record of a run and proves
    // nothing.
    const std::string_view name = line.substr(name_at);
    if (!has_temporary_form(name)) return RecordOfTemporaries{};
    auto& [files, stays] = names[std::string(name)];
    if (line[0] == '-') stays = true;
    const FileMark file{value[0], static_cast<std::int64_t>(value[1]), static_cast<std::int64_t>(value[2]),
                        static_cast<std::int64_t>(value[3])};
    if (file) files.push_back(file);
  }
  // Nor does one that names nothing: a run names each name in its record
  // before the name is made.
  if (names.empty()) return RecordOfTemporaries{};
  for (auto& [name, what] : names)
    record.names.emplace_back(name, what.second ? std::vector<FileMark>() : std::move(what.first));
  return record;
}

TerminationSignalsHeld::TerminationSignalsHeld() {
  const sigset_t set = termination_set();
  ::pthread_sigmask(SIG_BLOCK, &set, &before_);
}

TerminationSignalsHeld::~TerminationSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

}  // namespace rt

#include "rt/units.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "rt/stop.hpp"

namespace rt {

namespace {

struct Unit {
  std::string path;
  std::FILE* fp = nullptr;
  bool standard_stream = false;  // stdin/stdout/stderr: never closed
  bool readable = false;
  bool writable = false;
  WriteMode mode = WriteMode::replace;
  std::string temp_path;  // atomic files: where the data go until close

  // Reading: byte offset of the start of every line passed so far, so that
  // backspace can return to any of them. line_starts[next_line] is where the
  // next read begins.
  std::vector<long> line_starts{0};
  std::size_t next_line = 0;
  bool after_end = false;  // the last read failed at the end of the file
  // Bytes read ahead from the file; [chunk_pos, chunk_end) are still unread.
  std::vector<char> chunk;
  std::size_t chunk_pos = 0;
  std::size_t chunk_end = 0;
};

// Lines are looked for in blocks of this many bytes.
constexpr std::size_t chunk_size = 64 * 1024;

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
  if (it == table().end() || (it->second.fp == nullptr && !(unit == stdin_unit)))
    runtime_error("unit " + std::to_string(unit) + " is not open");
  return it->second;
}

// Standard input can only be read forward; its lines are copied into a
// scratch stream at the first read so that rewind and backspace work on it as
// on any file.
void attach_stdin(Unit& u) {
  if (u.fp != nullptr) return;
  std::FILE* copy = std::tmpfile();
  if (copy == nullptr) runtime_error("cannot buffer standard input");
  char chunk[65536];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) std::fwrite(chunk, 1, n, copy);
  std::rewind(copy);
  u.fp = copy;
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

void seek(Unit& u, long offset) {
  u.chunk_pos = u.chunk_end = 0;
  std::clearerr(u.fp);
  if (std::fseek(u.fp, offset, SEEK_SET) != 0)
    runtime_error("cannot reposition unit on file " + u.path + ": " + std::strerror(errno));
}

std::string temp_name_for(const std::string& path) {
  const std::filesystem::path p(path);
  const std::filesystem::path dir = p.has_parent_path() ? p.parent_path() : std::filesystem::path(".");
  std::string name = ".";
  name.append(p.filename().string());
  name.append(".XXXXXX");
  return (dir / name).string();
}

mode_t current_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Releases the unit's stream; returns false when data could not be written.
bool release_stream(Unit& u) {
  bool ok = true;
  if (u.fp != nullptr) {
    if (u.writable && std::ferror(u.fp)) ok = false;
    if (u.standard_stream && u.fp != nullptr && (u.fp == stdout || u.fp == stderr)) {
      if (std::fflush(u.fp) != 0) ok = false;
      return ok;
    }
    if (std::fclose(u.fp) != 0) ok = false;
    u.fp = nullptr;
  }
  return ok;
}

}  // namespace

int get_free_fid() {
  int fid = 100;
  while (is_open(fid)) ++fid;
  return fid;
}

namespace {

// Opens an input file read-only. Only a regular file is an input: a device, a
// pipe or a directory could hand out data without end or block the run, so it
// is refused before a byte is read (O_NONBLOCK keeps the open of a pipe from
// waiting for a writer). why says what went wrong when null comes back.
std::FILE* open_input(const std::string& path, std::string& why) {
  if (path.empty()) {
    why = "no file name given";
    return nullptr;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = S_ISDIR(st.st_mode) ? "it is a directory" : "it is not a regular file";
    ::close(fd);
    return nullptr;
  }
  std::FILE* fp = ::fdopen(fd, "rb");
  if (fp == nullptr) {
    why = std::strerror(errno);
    ::close(fd);
  }
  return fp;
}

bool attach_input(int unit, const std::string& path, std::string& why) {
  close(unit);
  std::FILE* fp = open_input(path, why);
  if (fp == nullptr) return false;
  Unit u;
  u.path = path;
  u.fp = fp;
  u.readable = true;
  table()[unit] = std::move(u);
  return true;
}

}  // namespace

bool try_open_read(int unit, const std::string& path) {
  std::string why;
  return attach_input(unit, path, why);
}

void open_read(int unit, const std::string& path) {
  std::string why;
  if (!attach_input(unit, path, why)) runtime_error("cannot open file '" + path + "' for reading: " + why);
}

bool try_open_write(int unit, const std::string& path, WriteMode mode) {
  close(unit);
  if (path.empty()) return false;
  Unit u;
  u.path = path;
  u.writable = true;
  u.mode = mode;
  switch (mode) {
    case WriteMode::atomic: {
      std::string name = temp_name_for(path);
      const int fd = ::mkstemp(name.data());
      if (fd < 0) return false;
      // mkstemp creates the file private to its owner; a result file gets
      // the permissions an ordinary new file would have.
      ::fchmod(fd, 0666 & ~current_umask());
      u.fp = ::fdopen(fd, "wb");
      if (u.fp == nullptr) {
        ::close(fd);
        std::remove(name.c_str());
        return false;
      }
      u.temp_path = std::move(name);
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
  return it->second.standard_stream || it->second.fp != nullptr;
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
  const bool written = release_stream(u);
  const Unit closed = std::move(u);
  table().erase(it);
  if (closed.mode == WriteMode::atomic && closed.writable) {
    if (keep && written) {
      if (std::rename(closed.temp_path.c_str(), closed.path.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        std::remove(closed.temp_path.c_str());
        runtime_error("cannot write file '" + closed.path + "': " + why);
      }
    } else {
      std::remove(closed.temp_path.c_str());
    }
  }
  if (keep && !written) runtime_error("cannot write file '" + closed.path + "'");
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

void FileGroup::commit() {
  // Every member is closed first; a member that could not be written
  // discards the whole group, so no target changes.
  struct Finished {
    std::string temp_path;
    std::string path;
  };
  std::vector<Finished> finished;
  std::string failed;
  for (int unit : units_) {
    auto it = table().find(unit);
    if (it == table().end()) continue;
    Unit& u = it->second;
    const bool written = release_stream(u);
    if (!written && failed.empty()) failed = u.path;
    finished.push_back({u.temp_path, u.path});
    table().erase(it);
  }
  units_.clear();
  // A directory in a member's place is the one target a rename is refused
  // for in a directory we may write; it is found before anything moves.
  std::string why;
  for (const Finished& f : finished) {
    std::error_code ec;
    if (!failed.empty()) break;
    if (std::filesystem::is_directory(f.path, ec)) {
      failed = f.path;
      why = ": it is a directory";
    }
  }
  if (!failed.empty()) {
    for (const Finished& f : finished) std::remove(f.temp_path.c_str());
    runtime_error("cannot write file '" + failed + "'" + why);
  }
  for (std::size_t k = 0; k < finished.size(); ++k) {
    if (std::rename(finished[k].temp_path.c_str(), finished[k].path.c_str()) == 0) continue;
    const std::string why = std::strerror(errno);
    for (std::size_t rest = k; rest < finished.size(); ++rest) std::remove(finished[rest].temp_path.c_str());
    runtime_error("cannot write file '" + finished[k].path + "': " + why);
  }
}

FileGroup::~FileGroup() {
  for (int unit : units_) close_and_delete(unit);
}

void close_all(bool commit) {
  std::vector<int> numbers;
  for (const auto& [n, u] : table()) numbers.push_back(n);
  for (int n : numbers) {
    auto it = table().find(n);
    if (it == table().end()) continue;
    if (it->second.standard_stream) {
      if (it->second.fp != nullptr && it->second.writable) std::fflush(it->second.fp);
      continue;
    }
    try {
      close_unit(it, commit);
    } catch (const Termination&) {
      // Closing at the end of a run must reach every unit; a file that could
      // not be completed has been removed already.
    }
  }
}

namespace {

// Moves past the next line and keeps at most keep of its characters in kept
// (when kept is not null), so that a line of any length, or a file without
// line ends, never takes more memory than the caller asked for. A CR that
// ends the line is no part of it. length is the line's full length. False at
// the end of the file or on a read error, kept then unchanged.
bool next_line(Unit& u, std::string* kept, std::size_t keep, std::size_t& length) {
  if (u.after_end) return false;
  if (u.chunk.empty()) u.chunk.resize(chunk_size);
  std::string taken;
  std::size_t count = 0;
  bool line_end = false;
  char last = 0;
  while (!line_end) {
    if (u.chunk_pos == u.chunk_end) {
      u.chunk_pos = 0;
      u.chunk_end = std::fread(u.chunk.data(), 1, u.chunk.size(), u.fp);
      if (u.chunk_end == 0) break;
    }
    const char* from = u.chunk.data() + u.chunk_pos;
    const std::size_t available = u.chunk_end - u.chunk_pos;
    const char* newline = static_cast<const char*>(std::memchr(from, '\n', available));
    const std::size_t piece = newline != nullptr ? static_cast<std::size_t>(newline - from) : available;
    if (kept != nullptr && taken.size() < keep) taken.append(from, std::min(piece, keep - taken.size()));
    if (piece > 0) last = from[piece - 1];
    count += piece;
    line_end = newline != nullptr;
    u.chunk_pos += piece + (line_end ? 1 : 0);
  }
  if (!line_end && (count == 0 || std::ferror(u.fp))) {
    u.after_end = true;
    return false;
  }
  const long next_start = u.line_starts[u.next_line] + static_cast<long>(count + (line_end ? 1 : 0));
  ++u.next_line;
  if (u.line_starts.size() == u.next_line) u.line_starts.push_back(next_start);
  length = last == '\r' ? count - 1 : count;
  if (kept != nullptr) {
    if (taken.size() > length) taken.resize(length);
    *kept = std::move(taken);
  }
  return true;
}

}  // namespace

bool read_record(int unit, std::string& line) {
  std::size_t length = 0;
  return next_line(readable_unit(unit), &line, std::string::npos, length);
}

bool skip_record(int unit, std::size_t& length) { return next_line(readable_unit(unit), nullptr, 0, length); }

bool read_line(int unit, std::string& buf, std::size_t len) {
  std::string record;
  std::size_t length = 0;
  if (!next_line(readable_unit(unit), &record, len, length)) return false;
  record.resize(len, ' ');
  buf = std::move(record);
  return true;
}

void rewind(int unit) {
  Unit& u = readable_unit(unit);
  u.next_line = 0;
  u.after_end = false;
  seek(u, 0);
}

void backspace(int unit) {
  Unit& u = readable_unit(unit);
  if (u.after_end) {
    // The failed read left the unit after the end-of-file mark; stepping
    // back puts it after the last line, where the next read fails again.
    u.after_end = false;
    seek(u, u.line_starts[u.next_line]);
    return;
  }
  if (u.next_line == 0) return;
  --u.next_line;
  seek(u, u.line_starts[u.next_line]);
}

bool at_end_of_file(int unit) { return readable_unit(unit).after_end; }

std::size_t line_position(int unit) { return readable_unit(unit).next_line; }

void write_text(int unit, std::string_view text) {
  Unit& u = writable_unit(unit);
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), u.fp);
}

void write_line(int unit, std::string_view text) {
  Unit& u = writable_unit(unit);
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), u.fp);
  std::fputc('\n', u.fp);
}

void flush(int unit) {
  Unit& u = open_unit(unit);
  if (u.fp != nullptr && u.writable) std::fflush(u.fp);
}

}  // namespace rt

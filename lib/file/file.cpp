#include "file/file.hpp"

#include <fnmatch.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "rt/list_input.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "text/text_utilities.hpp"

extern char** environ;

namespace file {

namespace fs = std::filesystem;

namespace {

// A file name as the routines use it: without trailing blanks.
std::string name_of(std::string_view text) { return std::string(rt::trim(text)); }

// A path argument left-adjusted and trimmed.
std::string adjusted_path(std::string_view name) { return std::string(rt::trim(rt::adjustl(name))); }

// The position of the last "/" in the adjusted path, npos without one.
std::size_t last_slash(const std::string& path) { return path.rfind('/'); }

std::string base_of(const std::string& path) {
  const std::size_t slash = last_slash(path);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct FileCloser {
  void operator()(std::FILE* fp) const { std::fclose(fp); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

void read_lines(std::string_view file1, int nline, rt::View<std::string, 1> lines, std::size_t len) {
  const std::string name = name_of(file1);
  int fid = 0;
  lib::get_free_fid(fid);
  rt::open_read(fid, name);
  for (int i = 1; i <= nline; ++i) {
    std::string& element = lines(lines.lbound(1) + i - 1);
    if (!rt::read_line(fid, element, len)) {
      rt::close(fid);
      rt::runtime_error("end of file in file '" + name + "' while reading line " + std::to_string(i) + " of " +
                        std::to_string(nline));
    }
  }
  rt::close(fid);
}

void read_block_data(int fid, int n, rt::View<double, 2> a, int m, std::string_view what) {
  // Blocks without columns would never reach column n.
  if (m < 1) rt::runtime_error("read_block_data: " + std::to_string(m) + " columns per block, at least 1 needed");
  rt::ListReader reader(fid);
  // A matrix the caller named: a failed read says where in it (row 0: the
  // block's header).
  const auto check = [&](int status, int ib, int ie, int row) {
    if (status == rt::iostat_ok) return;
    if (what.empty()) rt::runtime_error(reader.message());
    const std::string cause = status == rt::iostat_end ? "the file ends" : reader.message();
    const std::string where = row == 0 ? "at the header" : "in row " + std::to_string(row);
    rt::runtime_error(std::string(what) + ": " + cause + " " + where + " of the block of columns " +
                      std::to_string(ib) + " to " + std::to_string(ie));
  };
  for (int ib = 1, ie = m; ib <= n; ib = ie + 1, ie += m) {
    ie = std::min(ie, n);
    check(reader.read_status(), ib, ie, 0);  // the block's header: its column numbers
    for (int i = 1; i <= n; ++i) {
      int label = 0;
      check(reader.read_status(label, a.block(i, ib, 1, ie - ib + 1)), ib, ie, i);
    }
  }
}

int num_file_lines(std::string_view fname) {
  int fid = 0;
  lib::get_free_fid(fid);
  if (!rt::try_open_read(fid, name_of(fname))) {
    rt::write_line(rt::stdout_unit, " Error in opening file '" + name_of(fname) + "' in function num_file_lines, stop!");
    rt::error_exit(rt::exit_data_error);
  }
  const int count = lib::number_of_lines(fid);
  rt::close(fid);
  return count;
}

int num_file_lines_word(std::string_view fname, std::string_view word) {
  int fid = 0;
  lib::get_free_fid(fid);
  if (!rt::try_open_read(fid, name_of(fname))) return -1;
  std::string line(500, ' ');
  int count = 0;
  while (lib::search_word_free(fid, word, line)) ++count;
  rt::close(fid);
  return count;
}

int num_file_recl(std::string_view fname) {
  // A record length is only known for a file that opens; otherwise the
  // length stays unknown (negative) and the usual line length stands in.
  int recl = -1;
  int fid = 0;
  lib::get_free_fid(fid);
  if (rt::try_open_read(fid, name_of(fname))) {
    recl = 0;
    std::size_t length = 0;
    while (rt::skip_record(fid, length))
      recl = static_cast<int>(std::min<std::size_t>(std::max<std::size_t>(recl, length), INT_MAX));
    rt::close(fid);
  }
  if (recl < 0) {
    rt::write_line(rt::stdout_unit, "num_file_recl returns wrong number :  " + std::to_string(recl));
    rt::write_line(rt::stdout_unit, "Force to set num_file_recl = 132");
    recl = 132;
  }
  return recl;
}

std::string name_dir(std::string_view name) {
  const std::string path = adjusted_path(name);
  const std::size_t slash = last_slash(path);
  if (slash == std::string::npos || slash == 0) return std::string(name.size(), ' ');
  return rt::fit(path.substr(0, slash), name.size());
}

std::string name_base(std::string_view name) { return rt::fit(base_of(adjusted_path(name)), name.size()); }

std::string name_main(std::string_view fname) {
  const std::string base = base_of(adjusted_path(fname));
  const std::size_t dot = base.rfind('.');
  return rt::fit(dot == std::string::npos ? base : base.substr(0, dot), fname.size());
}

std::string name_ext(std::string_view fname) {
  // Only the base name can hold the extension: a "." in a directory name
  // ("dir.d/file") is not one.
  const std::string base = base_of(adjusted_path(fname));
  const std::size_t dot = base.rfind('.');
  return rt::fit(dot == std::string::npos ? std::string() : base.substr(dot + 1), fname.size());
}

void copy(std::string_view fname1, std::string_view fname2) {
  const std::string source = name_of(fname1);
  const std::string target = name_of(fname2);
  std::error_code ec;
  if (source.empty() || fs::is_directory(source, ec)) rt::runtime_error("cannot open file '" + source + "' for copying");
  FileHandle in(std::fopen(source.c_str(), "rb"));
  if (!in) rt::runtime_error("cannot open file '" + source + "' for copying: " + std::strerror(errno));
  // The copy goes to a temporary beside the target and replaces it only when
  // complete, so a failed copy never leaves a half-written or emptied target.
  int fid = 0;
  lib::get_free_fid(fid);
  if (!rt::try_open_write(fid, target, rt::WriteMode::atomic))
    rt::runtime_error("cannot open file '" + target + "' for writing: " + std::strerror(errno));
  std::vector<char> chunk(1 << 16);
  for (;;) {
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), in.get());
    if (got > 0) rt::write_text(fid, std::string_view(chunk.data(), got));
    if (got < chunk.size()) break;
  }
  if (std::ferror(in.get())) {
    rt::close_and_delete(fid);
    rt::runtime_error("cannot read file '" + source + "' while copying it to '" + target + "'");
  }
  rt::close(fid);  // a failed write is reported here, naming the target
}

void cp(std::string_view fname1, std::string_view fname2) { copy(fname1, fname2); }

void copy_old(std::string_view file1, std::string_view file2) {
  constexpr std::size_t line_length = 500;
  const int nline = num_file_lines(file1);
  if (nline <= 0) return;
  int in = 0;
  lib::get_free_fid(in);
  rt::open_read(in, name_of(file1));
  int out = 0;
  lib::get_free_fid(out);
  rt::open_write(out, name_of(file2), rt::WriteMode::atomic);
  std::string line(line_length, ' ');
  for (int k = 1; k <= nline; ++k) {
    if (!rt::read_line(in, line, line_length)) {
      rt::close_and_delete(out);
      rt::close(in);
      rt::runtime_error("end of file in file '" + name_of(file1) + "' at line " + std::to_string(k));
    }
    rt::write_line(out, line);
  }
  rt::close(in);
  rt::close(out);
}

void delete_(std::string_view file1) {
  const std::string name = name_of(file1);
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(name, ec))) rt::runtime_error("cannot delete file '" + name + "': it does not exist");
  if (fs::is_directory(fs::symlink_status(name, ec))) rt::runtime_error("cannot delete file '" + name + "': it is a directory");
  if (!fs::remove(name, ec)) rt::runtime_error("cannot delete file '" + name + "': " + ec.message());
}

void mv(std::string_view a, std::string_view dir) {
  const fs::path from = name_of(a);
  fs::path to = name_of(dir);
  std::error_code ec;
  if (fs::is_directory(to, ec)) to /= from.filename();
  fs::rename(from, to, ec);
  if (ec == std::errc::cross_device_link) {
    // Across file systems a move is a copy followed by the removal of the
    // original, and the original stays when the copy fails.
    fs::copy(from, to, fs::copy_options::overwrite_existing | fs::copy_options::recursive, ec);
    if (!ec) fs::remove_all(from, ec);
  }
}

void sh(std::string_view file1) {
  const std::string script = name_of(file1);
  std::string program = "sh";
  std::vector<char*> argv{program.data(), const_cast<char*>(script.c_str()), nullptr};
  std::fflush(nullptr);  // what was printed so far stands before the script's output
  pid_t pid = 0;
  const int started = ::posix_spawnp(&pid, "sh", nullptr, nullptr, argv.data(), environ);
  if (started != 0) rt::runtime_error("cannot run 'sh " + script + "': " + std::strerror(started));
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0) {
    if (errno != EINTR) rt::runtime_error("lost the process of 'sh " + script + "': " + std::strerror(errno));
  }
  if (WIFEXITED(wstatus)) {
    const int status = WEXITSTATUS(wstatus);
    if (status == 126 || status == 127)
      rt::runtime_error("'sh " + script + "' could not find or run the script (status " + std::to_string(status) + ")");
  }
}

void mkdir(std::string_view dir) {
  std::error_code ec;
  fs::create_directories(name_of(dir), ec);
}

int nfile_dir(std::string_view file1) {
  const std::string name = std::string(rt::trim(rt::adjustl(file1)));
  std::error_code ec;
  // A listing shows neither directories nor hidden files.
  const auto counts = [&](const fs::directory_entry& entry) {
    return !entry.is_directory(ec) && entry.path().filename().string().front() != '.';
  };
  if (name.empty() || fs::is_directory(name, ec)) {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(name.empty() ? fs::path(".") : fs::path(name), ec))
      if (counts(entry)) ++n;
    return n;
  }
  if (fs::exists(name, ec)) return 1;
  // A pattern in the last part of the name counts the files it matches, the
  // way a listing of "dir/*.log" shows them.
  const fs::path pattern(name);
  const fs::path parent = pattern.has_parent_path() ? pattern.parent_path() : fs::path(".");
  const std::string leaf = pattern.filename().string();
  if (!fs::is_directory(parent, ec)) return 0;
  int n = 0;
  for (const auto& entry : fs::directory_iterator(parent, ec))
    if (::fnmatch(leaf.c_str(), entry.path().filename().c_str(), FNM_PERIOD) == 0 && counts(entry)) ++n;
  return n;
}

int get_pid() { return static_cast<int>(::getpid()); }

void get_exe_dir(std::string& path) {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) rt::runtime_error("cannot read the program's path from /proc/self/exe: " + ec.message());
  const std::string dir = name_dir(exe.string());
  path = rt::fit(dir, path.size());
}

}  // namespace file

// A stand-in, for tests, for another process that puts something of its own
// under a result file's hidden name while a run puts its family of result
// files in place. While the environment holds
//
//   KVX_TEST_STRANGER="<what> <when> <foreign file>"
//
// one hidden name is replaced, once per process, by <what>: "file" (a new
// file of its own), "symlink" (a symbolic link to the foreign file),
// "fifo" or "hardlink" (a hard link to the foreign file). <when> is
// "between" (after the first renameat2 of the process has moved a member,
// the first other hidden name in the folder, a later member's, is replaced)
// or "at" (the second renameat2's own source is replaced just before the
// call goes on, after the run has checked it). With <when> "exchanged" two
// are: the hidden name to which the first renameat2 moved an earlier file,
// just after it, and then, as with "at", the second renameat2's source,
// by a new file. With <what> "rename" and <when> "swapped", the foreign file
// (another user's, say) is renamed onto the first renameat2's destination,
// a result's name, just before the call goes on: a file put in place by
// someone else between the run's look at that name and its exchange; with
// <when> "swapped-twice", then the foreign file's ".later" beside it too,
// just after the call: another process that keeps replacing that result.
// Every renameat2 is passed on to the C library; preloaded
// (LD_PRELOAD) into a program it stands between the program and the C
// library.
//
// Built without the sanitizers, as the stand-in for file systems without
// unnamed files beside it.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Plan {
  std::string what, when, foreign;
};

bool planned(Plan& plan) {
  const char* text = std::getenv("KVX_TEST_STRANGER");
  if (text == nullptr) return false;
  std::istringstream in(text);
  return static_cast<bool>(in >> plan.what >> plan.when >> plan.foreign);
}

void put_stranger(const Plan& plan, const std::string& at) {
  ::unlink(at.c_str());
  if (plan.what == "file") {
    const int fd = ::open(at.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      const char text[] = "stranger\n";
      if (::write(fd, text, sizeof text - 1) < 0) ::perror(at.c_str());
      ::close(fd);
    }
  } else if (plan.what == "symlink") {
    if (::symlink(plan.foreign.c_str(), at.c_str()) != 0) ::perror(at.c_str());
  } else if (plan.what == "fifo") {
    if (::mkfifo(at.c_str(), 0600) != 0) ::perror(at.c_str());
  } else if (plan.what == "hardlink") {
    if (::link(plan.foreign.c_str(), at.c_str()) != 0) ::perror(at.c_str());
  }
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether a hidden name is a run's record of its temporaries
// (".kvxtmp.XXXXXXXXXXXX.record"), not a result file's temporary.
bool is_record(const std::string& name) {
  return name.rfind(".kvxtmp.", 0) == 0 && name.size() > 7 && name.compare(name.size() - 7, 7, ".record") == 0;
}

// The first hidden name of a result file in the folder, in name order, but
// the one given (and the folder's lock file).
std::string other_hidden_name(const std::string& folder, const std::string& but) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > 2 && name[0] == '.' && name != ".." && name != but && !is_record(name) &&
          name != ".kvxtmp.lock")
        names.push_back(name);
    }
    ::closedir(d);
  }
  if (names.empty()) return {};
  return folder + "/" + *std::min_element(names.begin(), names.end());
}

int calls = 0;

}  // namespace

extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
  using Rename = int (*)(int, const char*, int, const char*, unsigned int);
  const auto next = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "renameat2"));
  Plan plan;
  const bool acting = planned(plan);
  ++calls;
  if (acting && plan.when == "at" && calls == 2) put_stranger(plan, from);
  const bool swapping = plan.when == "swapped" || plan.when == "swapped-twice";
  if (acting && swapping && calls == 1 && ::rename(plan.foreign.c_str(), to) != 0) ::perror(plan.foreign.c_str());
  if (acting && plan.when == "exchanged" && calls == 2) put_stranger({"file", plan.when, plan.foreign}, from);
  const int result = next(from_dir, from, to_dir, to, flags);
  if (acting && plan.when == "between" && calls == 1 && result == 0) {
    const std::string later = other_hidden_name(folder_of(to), name_of(from));
    if (!later.empty()) put_stranger(plan, later);
  }
  if (acting && plan.when == "swapped-twice" && calls == 1 && result == 0 &&
      ::rename((plan.foreign + ".later").c_str(), to) != 0)
    ::perror(plan.foreign.c_str());
  if (acting && plan.when == "exchanged" && calls == 1 && result == 0 && (flags & RENAME_EXCHANGE) != 0)
    put_stranger(plan, from);
  return result;
}

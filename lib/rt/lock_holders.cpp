#include "rt/lock_holders.hpp"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "rt/family_commit.hpp"

namespace rt::detail {

long parent_of(long pid) {
  std::FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "re");
  if (stat == nullptr) return 0;
  // pid (name) state ppid: the name may hold blanks and parentheses.
  char text[1024] = {};
  const std::size_t n = std::fread(text, 1, sizeof text - 1, stat);
  std::fclose(stat);
  const char* close = std::strrchr(text, ')');
  long parent = 0;
  if (n == 0 || close == nullptr || std::sscanf(close + 1, " %*c %ld", &parent) != 1) return 0;
  return parent;
}

namespace {

// Whether the process pid holds a flock of the file (device, inode)
// through one of its open files, as /proc/<pid>/fdinfo lists the locks
// held through each descriptor's open file, whichever process took them (a
// flock(1) that took the lock through a descriptor it shared with its
// shell, and has ended since). False where the descriptors cannot be read
// (a process of another user's): the run cannot know that the lock is
// held there.
bool holds_through_open_file(long pid, std::uint64_t device, std::uint64_t inode) {
  const std::string process = "/proc/" + std::to_string(pid);
  DIR* descriptors = ::opendir((process + "/fd").c_str());
  if (descriptors == nullptr) return false;
  bool held = false;
  for (const dirent* e; !held && (e = ::readdir(descriptors)) != nullptr;) {
    char* end = nullptr;
    std::strtol(e->d_name, &end, 10);
    struct stat st {};
    if (end == e->d_name || *end != '\0' || ::stat((process + "/fd/" + e->d_name).c_str(), &st) != 0 ||
        !same_file(st, device, inode))
      continue;
    std::FILE* info = std::fopen((process + "/fdinfo/" + e->d_name).c_str(), "re");
    if (info == nullptr) continue;
    char line[256];
    while (!held && std::fgets(line, sizeof line, info) != nullptr)
      held = std::strncmp(line, "lock:", 5) == 0 && std::strstr(line, " FLOCK ") != nullptr;
    std::fclose(info);
  }
  ::closedir(descriptors);
  return held;
}

// The name of the process pid (its command, as /proc/<pid>/comm gives it)
// and its user; false where it has ended.
bool process_named(long pid, std::string& name, uid_t& user) {
  const std::string process = "/proc/" + std::to_string(pid);
  struct stat st {};
  if (::stat(process.c_str(), &st) != 0) return false;
  user = st.st_uid;
  name.clear();
  if (std::FILE* comm = std::fopen((process + "/comm").c_str(), "re")) {
    char text[64] = {};
    if (std::fgets(text, sizeof text, comm) != nullptr) {
      text[std::strcspn(text, "\n")] = '\0';
      name = text;
    }
    std::fclose(comm);
  }
  return true;
}

// Whether the descriptors of the process pid may be read (its user's, or
// root's run).
bool descriptors_readable(long pid) {
  DIR* descriptors = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
  if (descriptors == nullptr) return false;
  ::closedir(descriptors);
  return true;
}

}  // namespace

// The processes that hold a flock of the file (device, inode), as
// /proc/locks names them: the process that took each lock (a lock that a
// descriptor inherited from it holds still names it). Those that wait for
// one ("->") hold none.
std::vector<long> flock_holders(std::uint64_t device, std::uint64_t inode) {
  std::vector<long> holders;
  std::FILE* locks = std::fopen("/proc/locks", "re");
  if (locks == nullptr) return holders;
  char line[256];
  while (std::fgets(line, sizeof line, locks) != nullptr) {
    char kind[16], mode[16], access[16];
    long pid = 0;
    unsigned major = 0, minor = 0;
    unsigned long long number = 0;
    if (std::sscanf(line, "%*d: %15s %15s %15s %ld %x:%x:%llu", kind, mode, access, &pid, &major, &minor, &number) ==
            7 &&
        std::strcmp(kind, "FLOCK") == 0 && number == inode && ::makedev(major, minor) == device &&
        std::find(holders.begin(), holders.end(), pid) == holders.end())
      holders.push_back(pid);
  }
  std::fclose(locks);
  return holders;
}


bool held_by_the_run(std::uint64_t device, std::uint64_t inode) {
  // (A chain of processes longer than this is a loop of a /proc that
  // changed meanwhile.)
  constexpr int longest_chain = 4096;
  int steps = 0;
  for (long pid = ::getpid(); pid > 0 && steps < longest_chain; pid = parent_of(pid), ++steps)
    if (holds_through_open_file(pid, device, inode)) return true;
  return false;
}

std::string user_named(uid_t uid) {
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[1024];
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
    return std::string("user ") + found->pw_name;
  return "user " + std::to_string(uid);
}

std::string holders_named(const std::vector<long>& holders, std::uint64_t device, std::uint64_t inode,
                          const std::string& what, uid_t owner) {
  std::vector<std::string> named;
  bool all_shown = !holders.empty();
  for (long pid : holders) {
    std::string name;
    uid_t user = 0;
    const bool running = process_named(pid, name, user);
    // Shown to hold it: a process whose descriptors the run may read, one
    // of which holds the lock. One that runs but holds none there (its
    // number came round again, or it left its lock to a descriptor it
    // passed on) counts as one that has ended.
    const bool readable = running && descriptors_readable(pid);
    const bool shown = readable && holds_through_open_file(pid, device, inode);
    all_shown = all_shown && shown;
    if (running && (shown || !readable))
      named.push_back(std::to_string(pid) + (name.empty() ? "" : " (" + name + ")") + " of " + user_named(user));
    else
      named.push_back(std::to_string(pid) + " (which has ended; a descriptor it left holds the lock)");
  }
  std::string text = named.empty() ? "another process" : named.size() == 1 ? "process " : "processes ";
  for (std::size_t k = 0; k < named.size(); ++k)
    text += (k == 0 ? "" : k + 1 == named.size() ? " and " : ", ") + named[k];
  // Where the holder is not shown, the owner of what is locked says whose
  // lock it may be.
  if (!all_shown) text += ", on " + what + ", which belongs to " + user_named(owner);
  return text;
}

}  // namespace rt::detail

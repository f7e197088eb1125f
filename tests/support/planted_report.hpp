// What another user of a folder that others may write (/tmp, a group's
// shared or drop folder, a folder of mode 0777) may put under the name of
// a run's report or log before the run, and the run's refusal of each: a
// symbolic link to a file of the run's user, a file of their own that
// anyone may write, a FIFO; and a hard link to a file of the run's user.
// Only root can give a file to another user: elsewhere that row is passed
// over.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "text_files.hpp"

namespace test_support {

struct PlantedReport {
  const char* what;
  const char* refusal;  // the run's message after "cannot open file '...' for writing: "
};
inline constexpr PlantedReport planted_reports[] = {
    {"symbolic link", "it is a symbolic link, and a report or log is never written through one"},
    {"another user's file", "it belongs to another user, in a folder that others may write"},
    {"FIFO", "it is a FIFO, and a report or log is written only into a regular file"},
};

// A hard link to a file of the run's user: refused only in a folder that
// others may write, where another user may have made it.
inline constexpr PlantedReport planted_hard_link = {
    "hard link", "it has another name (a hard link), in a folder that others may write"};

// The text of another user's file under a report's name.
inline constexpr const char* their_own_text = "their own text\n";

// Whether this test process can plant what.
inline bool can_plant(const PlantedReport& p) {
  return std::string(p.what) != "another user's file" || ::geteuid() == 0;
}

// Puts what under path: a symbolic link or a hard link to target, a file
// of the user owner's that anyone may write (their_own_text), or a FIFO.
inline void plant_report(const PlantedReport& p, const std::string& path, const std::string& target, uid_t owner) {
  const std::string what = p.what;
  if (what == "symbolic link") {
    std::filesystem::create_symlink(target, path);
  } else if (what == "hard link") {
    std::filesystem::create_hard_link(target, path);
  } else if (what == "FIFO") {
    ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0) << path;
  } else {
    write_file(path, their_own_text);
    ::chmod(path.c_str(), 0666);
    ASSERT_EQ(::chown(path.c_str(), owner, owner), 0) << path;
  }
}

// The names in a folder, in order.
inline std::vector<std::string> sorted_names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace test_support

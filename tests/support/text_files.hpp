// What a test reads back of a file a program wrote: its whole text, or its
// lines without their line ends; and a damaged copy of a fixture's text.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace test_support {

// The whole content of a file, byte for byte; empty when it cannot be read.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes text into the file at path (made, or emptied first).
inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Every entry of a directory (subdirectories too) by its path below it: a
// file's content, a symbolic link's target and the content it leads to. Two
// snapshots are equal when no file, link or name changed: a run that wrote
// nothing leaves the snapshot as it was.
inline std::map<std::string, std::string> directory_snapshot(const std::string& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string name = std::filesystem::relative(e.path(), dir).string();
    std::string& entry = entries[name];
    if (e.is_symlink()) entry = "-> " + std::filesystem::read_symlink(e.path()).string() + "\n";
    if (e.is_regular_file()) entry += read_file(e.path().string());
  }
  return entries;
}

// The names in a directory that begin with "." (the hidden temporaries of
// result files), in the order the directory lists them.
inline std::vector<std::string> hidden_names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().front() == '.') names.push_back(e.path().filename().string());
  return names;
}

// The names in a directory of a form that the README gives the runtime's
// own files, in name order: a result file's hidden temporary
// (".name.kvxtmp." and 12 letters or digits) or a run's record of them
// (".kvxtmp." and 12 letters or digits ".record").
inline std::vector<std::string> names_of_form(const std::string& dir, const std::regex& form) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (std::regex_match(e.path().filename().string(), form)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
inline std::vector<std::string> temporaries_in(const std::string& dir) {
  return names_of_form(dir, std::regex(R"(\..+\.kvxtmp\.[A-Za-z0-9]{12})"));
}
inline std::vector<std::string> records_in(const std::string& dir) {
  return names_of_form(dir, std::regex(R"(\.kvxtmp\.[A-Za-z0-9]{12}\.record)"));
}

// text with the first occurrence of from replaced by to: a damaged copy of a
// fixture. A text without from fails the test and comes back unchanged.
inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << "no \"" << from << "\" to replace";
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The lines of a text, each without its newline; a last line without one
// still counts.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// text as an editor that keeps tabs saves it: in every line, each run of two
// or more blanks that reaches a multiple of 8 columns becomes a tab up to
// that column, and the blanks after the last such column stay (what
// `unexpand -a` writes). The text shows as it did.
inline std::string with_tabs_at_tab_stops(const std::string& text) {
  std::string out;
  std::size_t column = 0, blanks = 0;
  const auto flush_blanks = [&] { out.append(blanks, ' '); blanks = 0; };
  for (const char c : text) {
    if (c == ' ') {
      ++blanks;
      ++column;
      if (column % 8 == 0) {
        if (blanks >= 2) out += '\t';
        else flush_blanks();
        blanks = 0;
      }
      continue;
    }
    flush_blanks();
    out += c;
    column = c == '\n' ? 0 : column + 1;
  }
  flush_blanks();
  return out;
}

}  // namespace test_support

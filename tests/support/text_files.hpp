// What a test reads back of a file a program wrote: its whole text, or its
// lines without their line ends.
#pragma once

#include <fstream>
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

// The lines of a text, each without its newline; a last line without one
// still counts.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace test_support

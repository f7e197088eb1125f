// An XYZ reader as molecular viewers read the format: per frame a line with
// the atom count, a comment line, then one line per atom with a label and
// three coordinates, and possibly further columns (displacements). Anything
// else fails the test.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace kvx_test {

struct XyzAtom {
  std::string label;
  double xyz[3] = {0, 0, 0};
  std::vector<double> extra;
};

struct XyzFrame {
  std::string comment;
  std::vector<XyzAtom> atoms;
};

struct XyzFile {
  std::vector<XyzFrame> frames;
  // The extra column of largest magnitude over the whole file, as written
  // (without its sign).
  std::string largest_extra_text;
};

inline XyzFile read_xyz(const std::string& text) {
  XyzFile file;
  std::istringstream in(text);
  std::string line;
  double largest = -1.0;
  const auto number = [](const std::string& token, double& v) {
    char* end = nullptr;
    v = std::strtod(token.c_str(), &end);
    return end != token.c_str() && *end == '\0';
  };
  while (std::getline(in, line)) {
    std::istringstream count_line(line);
    int count = -1;
    std::string rest;
    if (!(count_line >> count) || count < 0 || (count_line >> rest)) {
      ADD_FAILURE() << "not an atom count line: '" << line << "'";
      return file;
    }
    XyzFrame frame;
    if (!std::getline(in, frame.comment)) {
      ADD_FAILURE() << "the file ends before the comment line";
      return file;
    }
    for (int a = 0; a < count; ++a) {
      if (!std::getline(in, line)) {
        ADD_FAILURE() << "the file ends inside a frame";
        return file;
      }
      std::istringstream words(line);
      XyzAtom atom;
      std::vector<std::string> tokens;
      std::string w;
      while (words >> w) tokens.push_back(w);
      if (tokens.size() < 4) {
        ADD_FAILURE() << "not an atom line: '" << line << "'";
        return file;
      }
      atom.label = tokens[0];
      for (std::size_t k = 1; k < tokens.size(); ++k) {
        double v = 0.0;
        if (!number(tokens[k], v)) {
          ADD_FAILURE() << "'" << tokens[k] << "' is no number in '" << line << "'";
          return file;
        }
        if (k <= 3) {
          atom.xyz[k - 1] = v;
        } else {
          atom.extra.push_back(v);
          if (std::fabs(v) > largest) {
            largest = std::fabs(v);
            file.largest_extra_text = tokens[k][0] == '-' ? tokens[k].substr(1) : tokens[k];
          }
        }
      }
      frame.atoms.push_back(atom);
    }
    file.frames.push_back(frame);
  }
  return file;
}

}  // namespace kvx_test

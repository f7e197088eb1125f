// A Gaussian formatted checkpoint file as a program written in C writes it,
// made from one that Gaussian wrote: every real of its array sections
// printed with printf("%16.8e"). Gaussian prints the round-off zeros of a
// geometry or a Hessian as values near 1e-30; here each value below 1e-20 in
// size is shrunk by 1e-120 as well, so that it prints a three-digit exponent,
// fills all sixteen characters and touches the value before it
// ("0.00000000e+00-1.57485013e-149").
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace test_support {

// What C's printf makes of a real of the checkpoint, and the double that
// the C library reads back from that text.
inline std::string c_written_field(double v) {
  if (v != 0.0 && std::fabs(v) < 1e-20) v *= 1e-120;
  char field[32];
  std::snprintf(field, sizeof field, "%16.8e", v);
  return field;
}
inline double c_written_value(double v) { return std::strtod(c_written_field(v).c_str(), nullptr); }

struct CWrittenCheckpoint {
  std::string text;
  int touching = 0;  // values written without a blank before them
};

// Array sections are a heading "<name, 40 characters>   R   N=<count>" and
// count values, five reals (six integers) to a line; the other lines are
// kept as they are.
inline CWrittenCheckpoint c_written_checkpoint(const std::string& fchk) {
  CWrittenCheckpoint out;
  std::size_t pos = 0;
  long reals_left = 0;
  while (pos < fchk.size()) {
    std::size_t end = fchk.find('\n', pos);
    if (end == std::string::npos) end = fchk.size();
    const std::string line = fchk.substr(pos, end - pos);
    pos = end + 1;
    if (reals_left > 0) {
      for (std::size_t at = 0; at + 16 <= line.size(); at += 16) {
        const std::string field = c_written_field(std::strtod(line.substr(at, 16).c_str(), nullptr));
        if (field[0] != ' ') ++out.touching;
        out.text += field;
        --reals_left;
      }
      out.text += "\n";
      continue;
    }
    if (line.size() > 49 && line.compare(43, 6, "R   N=") == 0) reals_left = std::atol(line.c_str() + 49);
    out.text += line + "\n";
  }
  return out;
}

}  // namespace test_support

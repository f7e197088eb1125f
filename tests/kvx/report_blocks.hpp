// Blocks of kvx's report read back as numbers.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace kvx_test {

// The values of a frequency block of the report ("Original freq" or
// "Projected freq" of state mol), as printed (cm-1); empty where the report
// has no such block.
inline std::vector<double> frequency_block(const std::string& report, const std::string& title, int mol) {
  const std::string head = "  " + title + "\n  Mol  " + std::to_string(mol) + "    Frequency (cm^-1)\n";
  const std::size_t at = report.find(head);
  std::vector<double> values;
  if (at == std::string::npos) return values;
  std::istringstream in(report.substr(at + head.size()));
  std::string line;
  // The block ends at the next section's rule (underscores, or the dashes
  // of the internal-coordinate listing).
  while (std::getline(in, line) && line.find('_') == std::string::npos && line.find("---") == std::string::npos) {
    std::istringstream numbers(line);
    double v = 0.0;
    while (numbers >> v) values.push_back(v);
  }
  return values;
}

}  // namespace kvx_test

// The first table of a two-state result file (kvx.cart.dat, kvx.dint.dat,
// kvx.dus) as printed: which vibrations show a displacement or a
// reorganization energy that is not zero at the printed precision.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace test_support {

struct PrintedDisplacements {
  std::vector<std::string> nonzero;  // "mode n: word" for each D1, lam1, D2, lam2 not printed as zero
  std::string total;                 // the line of the total reorganization energy
};

// The rows between "BEGIN_OUTPUT_1" and the total whose second word, the
// vibration number m, is at least 1: n m sym1 freq1 D1 delta1 HR1 lam1 sym2
// freq2 D2 delta2 HR2 lam2 g e S.
inline PrintedDisplacements printed_displacements(const std::string& text) {
  PrintedDisplacements p;
  std::istringstream lines(text);
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("BEGIN_OUTPUT_1") != std::string::npos) inside = true;
    if (!inside) continue;
    if (line.find("Total reorganization energy") != std::string::npos) {
      p.total = line;
      break;
    }
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string t; in >> t;) w.push_back(t);
    if (w.size() < 17 || w[1].find_first_not_of("0123456789") != std::string::npos || std::stoi(w[1]) < 1) continue;
    for (const std::size_t k : {4u, 7u, 10u, 13u})
      if (std::stod(w[k]) != 0.0) p.nonzero.push_back("mode " + w[0] + ": " + w[k]);
  }
  return p;
}

}  // namespace test_support

// The first table of a two-state result file (kvx.cart.dat, kvx.dint.dat,
// kvx.dus) as printed: which vibrations show a displacement or a
// reorganization energy that is not zero at the printed precision.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "text_files.hpp"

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

// One row of the mode table, every column as a number (the labels as
// text): n m sym1 freq1 D1 delta1 HR1 lam1 sym2 freq2 D2 delta2 HR2 lam2 g
// e S(g,e), the states' columns at [0] and [1].
struct TableRow {
  int n = 0, m = 0, g = 0, e = 0;
  std::string sym[2];
  double freq[2] = {0, 0}, d[2] = {0, 0}, delta[2] = {0, 0}, hr[2] = {0, 0}, lam[2] = {0, 0};
  double s = 0;
};

// The rows of the mode table under "BEGIN_OUTPUT_1" (after its rule, header
// and rule), up to the first line that is no row of 17 words.
inline std::vector<TableRow> mode_table(const std::string& text) {
  std::vector<TableRow> rows;
  const std::vector<std::string> lines = lines_of(text);
  std::size_t k = 0;
  while (k < lines.size() && lines[k] != "  BEGIN_OUTPUT_1") ++k;
  for (k += 4; k < lines.size(); ++k) {
    std::istringstream in(lines[k]);
    std::vector<std::string> w;
    for (std::string t; in >> t;) w.push_back(t);
    if (w.size() != 17) break;
    TableRow r;
    r.n = std::stoi(w[0]);
    r.m = std::stoi(w[1]);
    for (int p = 0; p < 2; ++p) {
      r.sym[p] = w[2 + 6 * p];
      r.freq[p] = std::stod(w[3 + 6 * p]);
      r.d[p] = std::stod(w[4 + 6 * p]);
      r.delta[p] = std::stod(w[5 + 6 * p]);
      r.hr[p] = std::stod(w[6 + 6 * p]);
      r.lam[p] = std::stod(w[7 + 6 * p]);
    }
    r.g = std::stoi(w[14]);
    r.e = std::stoi(w[15]);
    r.s = std::stod(w[16]);
    rows.push_back(r);
  }
  return rows;
}

}  // namespace test_support

// Copies of an NWChem frequency output that describe the same molecule as
// the output itself: turned rigidly, or with its atoms numbered in another
// order. The analysis reads the last "Output coordinates in angstroms"
// table, the masses of the "Atom information" table and the last
// "MASS-WEIGHTED PROJECTED HESSIAN"; a copy rewrites those, the geometry to
// eight decimals and the Hessian to thirteen significant digits, as the
// copies under tests/data/qc/linear_copies_nwchem (make_copies.py) are
// written. Every result that does not depend on orientation or numbering
// must come out of a copy as out of the output itself.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "turned_copy.hpp"

namespace kvx_test {

namespace nwchem_copy_detail {

inline std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string t; in >> t;) w.push_back(t);
  return w;
}

inline bool all_digits(const std::string& t) {
  return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
}

inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

inline std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// The line numbers of the rows of every table under a line holding
// `heading`: from `skip` lines below it, while the word `number_word` of a
// line is an atom number.
inline std::vector<std::vector<std::size_t>> table_rows(const std::vector<std::string>& lines,
                                                        const std::string& heading, std::size_t skip,
                                                        std::size_t number_word) {
  std::vector<std::vector<std::size_t>> tables;
  for (std::size_t h = 0; h < lines.size(); ++h) {
    if (lines[h].find(heading) == std::string::npos) continue;
    std::vector<std::size_t> rows;
    for (std::size_t i = h + skip; i < lines.size(); ++i) {
      const std::vector<std::string> w = words(lines[i]);
      if (w.size() < 4 || !all_digits(w[number_word])) break;
      rows.push_back(i);
    }
    tables.push_back(rows);
  }
  return tables;
}

// The rows of the last mass-weighted projected Hessian: blocks of up to ten
// columns, each block's rows from its first column on.
struct HessianRows {
  std::vector<std::size_t> lines;
  std::vector<int> row, first_column;
  int n = 0;
};

inline HessianRows hessian_rows(const std::vector<std::string>& lines) {
  std::size_t head = 0;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find("MASS-WEIGHTED PROJECTED HESSIAN") != std::string::npos) head = i;
  HessianRows h;
  int block_start = 1, previous = 0;
  for (std::size_t i = head + 2; i < lines.size(); ++i) {
    const std::vector<std::string> w = words(lines[i]);
    if (!w.empty() && all_digits(w[0]) && lines[i].find('D') != std::string::npos) {
      const int r = std::stoi(w[0]);
      if (r <= previous) block_start += 10;
      previous = r;
      h.lines.push_back(i);
      h.row.push_back(r);
      h.first_column.push_back(block_start);
      if (r > h.n) h.n = r;
    } else if (!h.lines.empty() && !w.empty() && !all_digits(w[0]) &&
               lines[i].find_first_not_of("- ") != std::string::npos) {
      break;
    }
  }
  return h;
}

inline double fortran_number(std::string t) {
  for (char& c : t)
    if (c == 'D' || c == 'd') c = 'E';
  return std::stod(t);
}

inline std::vector<std::vector<double>> read_hessian(const std::vector<std::string>& lines, const HessianRows& h) {
  std::vector<std::vector<double>> m(static_cast<std::size_t>(h.n), std::vector<double>(static_cast<std::size_t>(h.n)));
  for (std::size_t k = 0; k < h.lines.size(); ++k) {
    const std::vector<std::string> w = words(lines[h.lines[k]]);
    for (std::size_t j = 1; j < w.size(); ++j) {
      const std::size_t r = static_cast<std::size_t>(h.row[k] - 1);
      const std::size_t c = static_cast<std::size_t>(h.first_column[k] - 1) + j - 1;
      m[r][c] = m[c][r] = fortran_number(w[j]);
    }
  }
  return m;
}

inline void write_hessian(std::vector<std::string>& lines, const HessianRows& h,
                          const std::vector<std::vector<double>>& m) {
  char field[40];
  for (std::size_t k = 0; k < h.lines.size(); ++k) {
    const std::size_t count = words(lines[h.lines[k]]).size() - 1;
    std::snprintf(field, sizeof field, "%5d", h.row[k]);
    std::string text = field;
    for (std::size_t j = 0; j < count; ++j) {
      std::snprintf(field, sizeof field, " %19.12E",
                    m[static_cast<std::size_t>(h.row[k] - 1)][static_cast<std::size_t>(h.first_column[k] - 1) + j]);
      text += field;
    }
    for (char& c : text)
      if (c == 'E') c = 'D';
    lines[h.lines[k]] = text;
  }
}

// The rows in the new order (row k of the result is old row order[k]),
// each with its atom number, the word number_word, rewritten where the old
// one ended.
inline void renumber_rows(std::vector<std::string>& lines, const std::vector<std::size_t>& rows,
                          const std::vector<int>& order, std::size_t number_word) {
  std::vector<std::string> old;
  for (std::size_t r : rows) old.push_back(lines[r]);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    std::string line = old[static_cast<std::size_t>(order[k])];
    const std::vector<std::string> w = words(line);
    std::size_t at = 0;
    for (std::size_t j = 0; j <= number_word; ++j) at = line.find(w[j], j == 0 ? 0 : at + w[j - 1].size());
    const std::size_t end = at + w[number_word].size();
    const std::string number = std::to_string(k + 1);
    line.replace(at, end - at, std::string(end - at, ' '));
    line.replace(end - number.size(), number.size(), number);
    lines[rows[k]] = line;
  }
}

}  // namespace nwchem_copy_detail

// The output with its last geometry table turned by r (written to eight
// decimals) and the atom blocks of its mass-weighted Hessian turned with
// it, R H R^T.
inline std::string nwchem_turned(const std::string& text, const M3& r) {
  using namespace nwchem_copy_detail;
  std::vector<std::string> lines = split_lines(text);
  const std::vector<std::vector<std::size_t>> tables = table_rows(lines, "Output coordinates in angstroms", 4, 0);
  char field[40];
  for (std::size_t i : tables.back()) {
    const std::vector<std::string> w = words(lines[i]);
    const double x[3] = {std::stod(w[3]), std::stod(w[4]), std::stod(w[5])};
    std::string line = lines[i].substr(0, 33) + "     ";
    for (int c = 0; c < 3; ++c) {
      std::snprintf(field, sizeof field, "%15.8f", r[c][0] * x[0] + r[c][1] * x[1] + r[c][2] * x[2]);
      line += field;
    }
    lines[i] = line;
  }
  const HessianRows h = hessian_rows(lines);
  const std::vector<std::vector<double>> m = read_hessian(lines, h);
  std::vector<std::vector<double>> t = m;
  for (int a = 0; a < h.n / 3; ++a)
    for (int b = 0; b < h.n / 3; ++b)
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          double sum = 0.0;
          for (int p = 0; p < 3; ++p)
            for (int q = 0; q < 3; ++q)
              sum += r[i][p] * m[static_cast<std::size_t>(3 * a + p)][static_cast<std::size_t>(3 * b + q)] * r[j][q];
          t[static_cast<std::size_t>(3 * a + i)][static_cast<std::size_t>(3 * b + j)] = sum;
        }
  write_hessian(lines, h, t);
  return joined(lines);
}

// The output with its atoms numbered anew: new atom k + 1 is old atom
// order[k] + 1, in every geometry and atom table and in the Hessian.
inline std::string nwchem_renumbered(const std::string& text, const std::vector<int>& order) {
  using namespace nwchem_copy_detail;
  std::vector<std::string> lines = split_lines(text);
  for (const auto& rows : table_rows(lines, "Output coordinates in angstroms", 4, 0))
    renumber_rows(lines, rows, order, 0);
  for (const auto& rows : table_rows(lines, "Atom information", 3, 1)) renumber_rows(lines, rows, order, 1);
  const HessianRows h = hessian_rows(lines);
  const std::vector<std::vector<double>> m = read_hessian(lines, h);
  std::vector<std::vector<double>> p = m;
  for (int r = 0; r < h.n; ++r)
    for (int s = 0; s < h.n; ++s)
      p[static_cast<std::size_t>(r)][static_cast<std::size_t>(s)] =
          m[static_cast<std::size_t>(3 * order[static_cast<std::size_t>(r / 3)] + r % 3)]
           [static_cast<std::size_t>(3 * order[static_cast<std::size_t>(s / 3)] + s % 3)];
  write_hessian(lines, h, p);
  return joined(lines);
}

// A pair of outputs as one copy describes it.
struct PairCopy {
  std::string name;
  std::string state1, state2;
};

// The pair as written, each state turned rigidly by a turn of its own, and
// numbered anew by numbering (as nwchem_renumbered takes it).
inline std::vector<PairCopy> pair_copies(const std::string& s1, const std::string& s2,
                                         const std::vector<int>& numbering) {
  return {{"as written", s1, s2},
          {"turned", nwchem_turned(s1, turning(0.7, 1.9, -2.3)), nwchem_turned(s2, turning(-1.1, 0.4, 2.2))},
          {"renumbered", nwchem_renumbered(s1, numbering), nwchem_renumbered(s2, numbering)}};
}

}  // namespace kvx_test

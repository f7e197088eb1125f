// What the tests of the result files share: state pairs built by hand, the
// pair that data/result_files/make_reference.f90 builds for gfortran, and
// two readers written from the rules of the programs that read the files
// (the spectrum program's mode-table reader and the Fortran record rule of
// sequential unformatted files).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "input_keys.hpp"
#include "kvx/reading/input_data.hpp"
#include "kvx/reading/state_allocation.hpp"
#include "kvx/states.hpp"
#include "rt/array.hpp"
#include "rt/text.hpp"
#include "text_files.hpp"

namespace kvx_test {

using Pair = rt::Array<file_class::states, 1>;

inline constexpr double cm1_per_hartree = 219474.6307;

// A state pair of natom atoms as the run allocates it: every label "A",
// order the identity, s, s_o and s_c the identity, everything else zero.
inline Pair result_pair(int natom) {
  Pair pair("state", 2);
  for (int p = 1; p <= 2; ++p) {
    file_class::states& st = pair(p);
    st.natom = natom;
    st.n3 = 3 * natom;
    file_class::kvx_allocate(st);
    // The internal-coordinate analysis forms these.
    st.s_o.allocate(st.n3, st.n3);
    st.s_c.allocate(st.n3, st.n3);
    for (int i = 1; i <= st.n3; ++i) {
      st.order(i, 1) = i;
      st.order(i, 2) = i;
      st.s(i, i) = 1.0;
      st.s_o(i, i) = 1.0;
      st.s_c(i, i) = 1.0;
    }
  }
  return pair;
}

// The same, holding only the members the result writer reads; for sizes at
// which the whole record would take hundreds of megabytes.
inline Pair lean_result_pair(int natom) {
  Pair pair("state", 2);
  const int n3 = 3 * natom;
  for (int p = 1; p <= 2; ++p) {
    file_class::states& st = pair(p);
    st.natom = natom;
    st.n3 = n3;
    st.order.allocate(n3, 2);
    st.irrep.allocate(n3);
    st.irrep.fill(rt::fit("A", file_class::irrep_len));
    for (auto* a : {&st.freq, &st.d, &st.d0, &st.hr, &st.lam, &st.d_c, &st.d0_c, &st.hr_c, &st.lam_c})
      a->allocate(n3);
    for (auto* a : {&st.s, &st.s_o, &st.s_c}) a->allocate(n3, n3);
    for (int i = 1; i <= n3; ++i) {
      st.order(i, 1) = i;
      st.order(i, 2) = i;
      st.s(i, i) = 1.0;
    }
  }
  return pair;
}

// d0, hr, lam, lamt and freqt from freq and d, as the Duschinsky step
// derives them.
inline void derive_displacements(file_class::states& st) {
  st.lamt = 0.0;
  st.freqt = 0.0;
  for (int i = 1; i <= st.n3; ++i) {
    st.d0(i) = st.d(i) * std::sqrt(std::fabs(st.freq(i)));
    st.hr(i) = 0.5 * st.d0(i) * st.d0(i);
    st.lam(i) = st.hr(i) * st.freq(i);
    st.lamt = st.lamt + st.lam(i);
    if (i >= 7) st.freqt = st.freqt + std::fabs(st.freq(i));
  }
}

// The 4-atom pair of data/result_files/make_reference.f90, built by the same
// operations in the same order, so that both hold the same doubles.
inline Pair reference_pair() {
  Pair pair = result_pair(4);
  file_class::states& g = pair(1);
  file_class::states& e = pair(2);
  const char* labels1[4] = {"A1", "A2", "B1", "B2"};
  for (int i = 1; i <= 12; ++i) {
    if (i <= 6) {
      g.freq(i) = (i - 4) * 1.0e-6;
      e.freq(i) = (3 - i) * 2.0e-6;
    } else {
      g.freq(i) = 0.004 + 0.0015 * (i - 6);
      e.freq(i) = 0.0035 + 0.0014 * (i - 6);
    }
    g.d(i) = (i - 6.5) * 0.37;
    e.d(i) = -(i * i) * 0.0125;
    g.irrep(i) = rt::fit(labels1[(i - 1) % 4], file_class::irrep_len);
    e.irrep(i) = rt::fit(i % 2 == 1 ? "Ag" : "B3u", file_class::irrep_len);
  }
  e.freq(7) = -0.0021;
  g.order(8, 1) = 9;
  g.order(9, 1) = 8;
  e.order(10, 1) = 11;
  e.order(11, 1) = 12;
  e.order(12, 1) = 10;
  derive_displacements(g);
  derive_displacements(e);

  g.s(7, 7) = 0.8;
  g.s(7, 8) = 0.6;
  g.s(8, 7) = -0.6;
  g.s(8, 8) = 0.8;
  g.s(11, 11) = 0.99;
  g.s(11, 12) = 0.06;
  g.s(12, 11) = -0.05;
  g.s(12, 12) = 0.97;
  for (int j = 1; j <= 12; ++j)
    for (int k = 1; k <= 12; ++k) e.s(j, k) = g.s(k, j);

  g.qe(1) = -114.5;
  g.qe(2) = -114.2;
  e.qe(1) = -114.49;
  e.qe(2) = -114.21;
  g.qe_reorg = e.qe(1) - g.qe(1);
  e.qe_reorg = g.qe(2) - e.qe(2);
  const double t1[3] = {0.1, -0.2, 0.3}, t2[3] = {0.0, 0.5, -0.25};
  for (int k = 1; k <= 3; ++k) {
    g.tdpl(k) = t1[k - 1];
    e.tdpl(k) = t2[k - 1];
  }
  for (file_class::states* st : {&g, &e})
    st->tdplr = std::sqrt(st->tdpl(1) * st->tdpl(1) + st->tdpl(2) * st->tdpl(2) + st->tdpl(3) * st->tdpl(3));
  return pair;
}

using test_support::read_file;

// The names in a directory, sorted.
inline std::vector<std::string> file_names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

using test_support::lines_of;

// Index of the first line equal to text (-1 when there is none).
inline int line_index(const std::vector<std::string>& lines, const std::string& text) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == text) return static_cast<int>(i);
  return -1;
}

// One row of the mode table as the spectrum program reads it.
struct ReadRow {
  double freq[2] = {0, 0};
  double d[2] = {0, 0};
  int g = 0, e = 0;
};

// The spectrum program's reader: the atom count from the line after the
// one whose columns 1-16 hold "BEGIN_BASIC_INFO"; the line whose columns
// 3-16 hold "BEGIN_OUTPUT_1" (only the first 80 columns looked at), nine
// lines skipped, then 3N - 6 rows read in free form: three words, five
// numbers, a word, five numbers, two integers, the rest of the row ignored.
// A token that is not the number it should be fails the test.
inline std::vector<ReadRow> read_like_the_spectrum_program(const std::string& path, int* atoms = nullptr) {
  const std::vector<std::string> lines = lines_of(read_file(path));
  std::vector<ReadRow> rows;
  std::size_t at = 0;
  int natom = -1;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].substr(0, 80).substr(0, 16) == "BEGIN_BASIC_INFO") {
      natom = std::atoi(lines[i + 1].c_str());
      break;
    }
  if (atoms != nullptr) *atoms = natom;
  while (at < lines.size() && !(lines[at].size() >= 16 && lines[at].substr(0, 80).substr(2, 14) == "BEGIN_OUTPUT_1")) ++at;
  if (at == lines.size() || natom < 0) {
    ADD_FAILURE() << path << ": no BEGIN_BASIC_INFO or BEGIN_OUTPUT_1";
    return rows;
  }
  at += 10;
  const auto real = [&](const std::string& token, int row) {
    char* end = nullptr;
    const double v = std::strtod(token.c_str(), &end);
    EXPECT_TRUE(end != token.c_str() && *end == '\0') << "row " << row << ": '" << token << "' is no number";
    return v;
  };
  const auto integer = [&](const std::string& token, int row) {
    char* end = nullptr;
    const long v = std::strtol(token.c_str(), &end, 10);
    EXPECT_TRUE(end != token.c_str() && *end == '\0') << "row " << row << ": '" << token << "' is no integer";
    return static_cast<int>(v);
  };
  for (int r = 1; r <= 3 * natom - 6; ++r) {
    std::vector<std::string> tokens;
    while (tokens.size() < 16 && at < lines.size()) {
      std::string line = lines[at++];
      for (char& ch : line)
        if (ch == ',') ch = ' ';
      std::istringstream words(line);
      std::string w;
      while (words >> w) tokens.push_back(w);
    }
    if (tokens.size() < 16) {
      ADD_FAILURE() << path << ": the file ends before row " << r;
      return rows;
    }
    ReadRow row;
    row.freq[0] = real(tokens[3], r);
    row.d[0] = real(tokens[4], r);
    for (int k = 5; k <= 7; ++k) real(tokens[static_cast<std::size_t>(k)], r);
    row.freq[1] = real(tokens[9], r);
    row.d[1] = real(tokens[10], r);
    for (int k = 11; k <= 13; ++k) real(tokens[static_cast<std::size_t>(k)], r);
    row.g = integer(tokens[14], r);
    row.e = integer(tokens[15], r);
    rows.push_back(row);
  }
  return rows;
}

// The records of a sequential unformatted file, by the record rule: a
// 4-byte little-endian byte count, the bytes, the same count again. A count
// that disagrees with its partner, or a file that ends inside a record,
// fails the test.
inline std::vector<std::string> unformatted_records(const std::string& path) {
  const std::string bytes = read_file(path);
  std::vector<std::string> records;
  std::size_t at = 0;
  const auto count_at = [&](std::size_t pos) {
    const auto b = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[pos + k])); };
    return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
  };
  while (at < bytes.size()) {
    if (at + 4 > bytes.size()) {
      ADD_FAILURE() << "the file ends inside a length marker at byte " << at;
      break;
    }
    const std::uint32_t n = count_at(at);
    if (at + 8 + n > bytes.size()) {
      ADD_FAILURE() << "the file ends inside record " << records.size() + 1;
      break;
    }
    EXPECT_EQ(count_at(at + 4 + n), n) << "closing marker of record " << records.size() + 1;
    records.push_back(bytes.substr(at + 4, n));
    at += 8 + n;
  }
  return records;
}

inline double as_real(const std::string& record) {
  EXPECT_EQ(record.size(), 8u);
  double v = 0.0;
  if (record.size() == 8) std::memcpy(&v, record.data(), 8);
  return v;
}

inline int as_integer(const std::string& record) {
  EXPECT_EQ(record.size(), 4u);
  std::int32_t v = 0;
  if (record.size() == 4) std::memcpy(&v, record.data(), 4);
  return v;
}

}  // namespace kvx_test

// Reads the expected-output tables that tests/lib/rt/fortran/
// generate_output_tables.sh writes with gfortran into tests/lib/rt/data.
//
// A table is a list of sections and cases:
//   section<TAB>name
//   case<TAB>format<TAB>item<TAB>item...
//   [record]            one line per record the write made
//   [record]$           a last record the write left open ($)
// Items: i4:N, i8:N, r8:HEX:decimal, r4:HEX:decimal (the bit pattern is what
// counts), l:T or l:F, s:LEN:text (exactly LEN characters, blanks included).
#pragma once

#include <bit>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <deque>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "rt/format.hpp"

namespace output_table {

struct Case {
  std::string section;
  std::string format;
  std::vector<rt::Item> items;
  std::string item_text;  // the items as the table shows them, for messages
  std::string expected;   // every record ended by '\n' except an open one
  bool open = false;
  int line = 0;
};

struct Table {
  std::deque<std::string> texts;  // what text items refer to
  std::vector<Case> cases;

  std::vector<std::string> sections() const {
    std::vector<std::string> names;
    for (const Case& c : cases)
      if (names.empty() || names.back() != c.section) names.push_back(c.section);
    return names;
  }
};

inline std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const auto tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

template <class T>
T parse_number(const std::string& s, int base = 10) {
  T v{};
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) throw std::runtime_error("bad number in table: " + s);
  return v;
}

inline rt::Item parse_item(Table& t, const std::string& field) {
  const auto colon = field.find(':');
  if (colon == std::string::npos) throw std::runtime_error("bad item in table: " + field);
  const std::string kind = field.substr(0, colon);
  const std::string rest = field.substr(colon + 1);
  const std::string first = rest.substr(0, rest.find(':'));
  if (kind == "i4") return rt::Item::of(parse_number<std::int32_t>(rest));
  if (kind == "i8") return rt::Item::of(parse_number<std::int64_t>(rest));
  if (kind == "r8") return rt::Item::of(std::bit_cast<double>(parse_number<std::uint64_t>(first, 16)));
  if (kind == "r4") return rt::Item::of(std::bit_cast<float>(parse_number<std::uint32_t>(first, 16)));
  if (kind == "l") return rt::Item::of(rest == "T");
  if (kind == "s") {
    const auto n = parse_number<std::size_t>(first);
    const std::string text = rest.substr(first.size() + 1);
    if (text.size() != n) throw std::runtime_error("bad text length in table: " + field);
    t.texts.push_back(text);
    return rt::Item::of(std::string_view(t.texts.back()));
  }
  throw std::runtime_error("unknown item kind in table: " + field);
}

inline Table load(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  Table t;
  std::string section;
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      if (t.cases.empty()) throw std::runtime_error(path + ": record before any case");
      Case& c = t.cases.back();
      const bool open = line.size() >= 3 && line.compare(line.size() - 2, 2, "]$") == 0;
      if (!open && line.back() != ']') throw std::runtime_error(path + ": bad record line " + std::to_string(n));
      c.expected += line.substr(1, line.size() - (open ? 3 : 2));
      if (open) c.open = true; else c.expected += '\n';
      continue;
    }
    const auto fields = split_tabs(line);
    if (fields[0] == "section" && fields.size() == 2) {
      section = fields[1];
    } else if (fields[0] == "case" && fields.size() >= 2) {
      Case c;
      c.section = section;
      c.format = fields[1];
      c.line = n;
      for (std::size_t i = 2; i < fields.size(); ++i) {
        c.items.push_back(parse_item(t, fields[i]));
        c.item_text += (i > 2 ? "  " : "") + fields[i];
      }
      t.cases.push_back(std::move(c));
    } else {
      throw std::runtime_error(path + ": cannot read line " + std::to_string(n));
    }
  }
  return t;
}

// A section name as a test name: letters and digits, the rest as '_'.
inline std::string test_name(std::string s) {
  for (char& ch : s)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return s;
}

}  // namespace output_table

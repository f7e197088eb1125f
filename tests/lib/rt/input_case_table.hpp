// Reads the gfortran tables of tests/lib/rt/data/*_input_cases.txt and
// namelist_cases.txt (see fortran_in/generate_input_tables.sh) and compares
// what the library read with what gfortran read.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "rt/array.hpp"
#include "rt/list_input.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"

namespace input_table {

struct Case {
  std::string name;
  std::string layout;
  std::string source = "unit";
  std::string format;
  std::vector<std::string> reads;
  std::vector<std::string> lines;
  std::vector<std::string> statuses;                         // ok, end or error, one per read
  std::vector<std::pair<std::string, std::string>> values;  // label, gfortran's value
  std::string next;  // "[line]", "<eof>", or "<error>" when the reads failed

  const std::string& status() const { return statuses.back(); }
  // The input as a file: every line ended by a line feed.
  std::string text() const {
    std::string t;
    for (const std::string& l : lines) t += l + "\n";
    return t;
  }
};

inline std::vector<Case> load(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::vector<Case> cases;
  std::string line;
  Case c;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t sp = line.find(' ');
    const std::string key = line.substr(0, sp);
    const std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
    if (key == "case") {
      c = Case{};
      c.name = rest;
    } else if (key == "layout") {
      c.layout = rest;
    } else if (key == "source") {
      c.source = rest;
    } else if (key == "format") {
      c.format = rest;
    } else if (key == "reads") {
      std::size_t p = 0;
      while (p < rest.size()) {
        std::size_t q = rest.find(' ', p);
        if (q == std::string::npos) q = rest.size();
        if (q > p) c.reads.push_back(rest.substr(p, q - p));
        p = q + 1;
      }
    } else if (key == "line") {
      c.lines.push_back(rest.substr(1, rest.size() - 2));
    } else if (key == "status") {
      c.statuses.push_back(rest);
    } else if (key == "value") {
      const std::size_t s2 = rest.find(' ');
      c.values.emplace_back(rest.substr(0, s2), rest.substr(s2 + 1));
    } else if (key == "next") {
      c.next = rest;
    } else if (key == "end") {
      cases.push_back(c);
    } else {
      throw std::runtime_error("unknown line in " + path + ": " + line);
    }
  }
  return cases;
}

inline std::string case_name(const testing::TestParamInfo<Case>& info) { return info.param.name; }
inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

inline int status_code(const std::string& s) {
  if (s == "ok") return 0;
  if (s == "end") return -1;
  return 1;
}
inline std::string status_word(int status) { return status == 0 ? "ok" : status < 0 ? "end" : "error"; }

// A receiver of the layout and how to check it against the table.
struct Check {
  std::string label;
  enum { integer, real, logical, text } kind;
  const void* where;
  std::size_t len = 0;
};

inline void expect_value(const Check& c, const std::string& expected) {
  SCOPED_TRACE("receiver " + c.label);
  switch (c.kind) {
    case Check::integer: {
      // len is the size of the integer in bytes.
      const long long got = c.len == sizeof(int) ? *static_cast<const int*>(c.where)
                                                 : *static_cast<const long*>(c.where);
      EXPECT_EQ(got, std::strtoll(expected.c_str(), nullptr, 10));
      break;
    }
    case Check::real: {
      // gfortran writes Infinity, -Infinity and NaN, which strtod reads.
      const double want = std::strtod(expected.c_str(), nullptr);
      const double got = *static_cast<const double*>(c.where);
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << got;
      } else {
        // Bit for bit, so that -0 and +0 differ.
        EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << "expected " << expected << ", got " << got;
      }
      break;
    }
    case Check::logical:
      EXPECT_EQ(*static_cast<const bool*>(c.where) ? "T" : "F", expected);
      break;
    case Check::text:
      EXPECT_EQ(*static_cast<const std::string*>(c.where), rt::fit(expected.substr(1, expected.size() - 2), c.len));
      break;
  }
}

// Compares every receiver with the table, in the table's order. After a
// failed read (not an end of file) the receivers are left as they happen to
// be, by gfortran as by the library, and are not compared.
inline void expect_values(const std::vector<Check>& checks, const Case& c) {
  ASSERT_EQ(checks.size(), c.values.size()) << "layout and table disagree";
  if (c.status() == "error") return;
  for (std::size_t i = 0; i < checks.size(); ++i) {
    ASSERT_EQ(checks[i].label, c.values[i].first);
    expect_value(checks[i], c.values[i].second);
  }
}

// The receivers of the list-directed and formatted layouts of
// fortran_in/input_gen.f90, with the same starting values.
struct Receivers {
  int n = -7, i1 = -7, i2 = -7, i3 = -7;
  long k = -7;
  double x = -7.5, x1 = -7.5, x2 = -7.5, x3 = -7.5;
  rt::Array<int, 1> a{"a", 4};
  rt::Array<double, 2> m{"m", 2, 3};
  std::string s = "sentinel", t1 = "zzzzzz", t2 = "yyyyyy", s5 = "zzzzz";
  bool l = false, l1 = true, l2 = false, l3 = true, l4 = false;

  Receivers() {
    a.fill(-7);
    m.fill(-7.5);
  }

  // Calls read(receivers...) with the layout's receivers and returns what it
  // returns.
  template <class Read>
  int with_layout(const std::string& layout, Read&& read) {
    if (layout == "mixed") return read(n, x, rt::chars(s, 8), l);
    if (layout == "ints3") return read(i1, i2, i3);
    if (layout == "reals3") return read(x1, x2, x3);
    if (layout == "int4") return read(a);
    if (layout == "real23") return read(m);
    if (layout == "texts2") return read(rt::chars(t1, 6), rt::chars(t2, 6));
    if (layout == "logic4") return read(l1, l2, l3, l4);
    if (layout == "none") return read();
    if (layout == "int1") return read(n);
    if (layout == "long1") return read(k);
    if (layout == "real1") return read(x);
    if (layout == "text1") return read(rt::chars(s5, 5));
    if (layout == "logic1") return read(l);
    throw std::runtime_error("unknown layout " + layout);
  }

  std::vector<Check> checks(const std::string& layout) const {
    const auto i = [](const char* label, const int& v) { return Check{label, Check::integer, &v, sizeof v}; };
    const auto r = [](const std::string& label, const double& v) { return Check{label, Check::real, &v}; };
    const auto b = [](const char* label, const bool& v) { return Check{label, Check::logical, &v}; };
    const auto t = [](const char* label, const std::string& v, std::size_t len) {
      return Check{label, Check::text, &v, len};
    };
    if (layout == "mixed") return {i("n", n), r("x", x), t("s", s, 8), b("l", l)};
    if (layout == "ints3") return {i("i1", i1), i("i2", i2), i("i3", i3)};
    if (layout == "reals3") return {r("x1", x1), r("x2", x2), r("x3", x3)};
    if (layout == "int4") {
      std::vector<Check> c;
      for (int j = 1; j <= 4; ++j) c.push_back(i("", a(j))), c.back().label = "a(" + std::to_string(j) + ")";
      return c;
    }
    if (layout == "real23") {
      std::vector<Check> c;
      for (int col = 1; col <= 3; ++col)
        for (int row = 1; row <= 2; ++row)
          c.push_back(r("m(" + std::to_string(row) + "," + std::to_string(col) + ")", m(row, col)));
      return c;
    }
    if (layout == "texts2") return {t("t1", t1, 6), t("t2", t2, 6)};
    if (layout == "logic4") return {b("l1", l1), b("l2", l2), b("l3", l3), b("l4", l4)};
    if (layout == "none") return {};
    if (layout == "int1") return {i("n", n)};
    if (layout == "long1") return {Check{"k", Check::integer, &k, sizeof k}};
    if (layout == "real1") return {r("x", x)};
    if (layout == "text1") return {t("s", s5, 5)};
    if (layout == "logic1") return {b("l", l)};
    throw std::runtime_error("unknown layout " + layout);
  }
};

// An open unit on a scratch file holding text; closed with the object.
class InputFile {
public:
  explicit InputFile(const std::string& text) : unit_(rt::get_free_fid()) {
    rt::open_read(unit_, dir_.write("input.txt", text));
  }
  ~InputFile() { rt::close(unit_); }
  int unit() const { return unit_; }
  std::string path() const { return dir_.file("input.txt"); }
  // The line the unit stands before, as the table writes it.
  std::string next() const {
    std::string line;
    return rt::read_record(unit_, line) ? "[" + line + "]" : "<eof>";
  }

private:
  test_support::ScratchDir dir_;
  int unit_;
};

// Runs the read with the status form, then again with the stopping form when
// gfortran failed, which must end the program with a run-time error.
template <class MakeReader>
void run_case(const Case& c, MakeReader make_reader) {
  Receivers r;
  std::string next;
  {
    InputFile file(c.text());
    auto reader = make_reader(c, file.unit());
    const int status = r.with_layout(
        c.layout, [&](auto&&... items) { return reader.read_status(std::forward<decltype(items)>(items)...); });
    EXPECT_EQ(input_table::status_word(status), c.status()) << reader.message();
    if (c.source == "unit") next = file.next();
  }
  input_table::expect_values(r.checks(c.layout), c);
  if (c.source == "unit" && c.status() == "ok") {
    EXPECT_EQ(next, c.next);
  }

  if (c.status() != "ok") {
    Receivers again;
    InputFile file(c.text());
    auto reader = make_reader(c, file.unit());
    try {
      again.with_layout(c.layout, [&](auto&&... items) {
        reader.read(std::forward<decltype(items)>(items)...);
        return 0;
      });
      ADD_FAILURE() << "the read did not stop the program";
    } catch (const rt::Termination& t) {
      EXPECT_EQ(t.status(), rt::exit_runtime_error);
      EXPECT_FALSE(t.text().empty());
    }
  }
}

}  // namespace input_table

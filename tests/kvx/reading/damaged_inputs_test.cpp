// kvx on frequency files damaged as hand edits, copies and transfers damage
// them: the cases a review found (a checkpoint line that lost a value, a
// checkpoint section laid out four values to a line, a Turbomole Hessian row
// that lost two values, a Turbomole output cut right after a blank of its
// last Hessian row), each made here from the repository's undamaged file
// exactly as the review's copy; every real output with CRLF and CR CR LF
// line ends and without its final line end; masses of Infinity and 1e308.
// A damaged file is refused naming the file and the line (or the atom and
// the quantity), or read exactly as the undamaged one: the same kvx.out and
// kvx.cart.dat, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "damaged_rows.hpp"
#include "process.hpp"
#include "scratch_dir.hpp"
#include "text_files.hpp"

namespace damaged_inputs_test {
namespace {

using test_support::read_file;
using test_support::ScratchDir;
using test_support::split_lines;

std::string real(const std::string& name) { return std::string(KVX_REAL_DATA) + "/" + name; }

std::string input(const std::string& state1, const std::string& state2) {
  return "&kvx\n  ffreq = '" + state1 + "', '" + state2 + "'\n  set_cart = .true.\n/\n";
}

test_support::ProcessResult run_kvx(const ScratchDir& dir, const std::string& state1, const std::string& state2) {
  dir.write("kvx.inp", input(state1, state2));
  return test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
}

// The text with line n (from 1) replaced.
std::string with_line(const std::string& text, int n, const std::string& line) {
  std::vector<std::string> lines = split_lines(text);
  lines.at(static_cast<std::size_t>(n - 1)) = line;
  std::string out = test_support::joined(lines);
  if (text.back() != '\n') out.pop_back();
  return out;
}

// The section "Cartesian Force Constants" of a checkpoint laid out four
// values to a line, the fields as they are.
std::string four_to_a_line(const std::string& fchk) {
  const std::vector<std::string> lines = split_lines(fchk);
  std::size_t heading = 0;
  while (lines[heading].rfind("Cartesian Force Constants", 0) != 0) ++heading;
  const long count = std::stol(lines[heading].substr(49));
  std::vector<std::string> fields;
  std::size_t at = heading + 1;
  for (; static_cast<long>(fields.size()) < count; ++at)
    for (std::size_t c = 0; c + 16 <= lines[at].size(); c += 16) fields.push_back(lines[at].substr(c, 16));
  std::vector<std::string> out(lines.begin(), lines.begin() + static_cast<long>(heading) + 1);
  for (std::size_t k = 0; k < fields.size(); k += 4) {
    std::string line;
    for (std::size_t j = k; j < fields.size() && j < k + 4; ++j) line += fields[j];
    out.push_back(line);
  }
  out.insert(out.end(), lines.begin() + static_cast<long>(at), lines.end());
  return test_support::joined(out);
}

// The review's cases: the damaged copy (d) beside the undamaged file (u),
// state 1 the damaged one. Refused: exit 2 and standard error naming the
// file and the line; read: the results of the undamaged pair.
struct ReviewCase {
  const char* what;
  const char* ffreq;       // d.<extension>, and u.<extension> beside it
  std::string checkpoint;  // the checkpoint of a Gaussian log, else empty
  std::function<void(const ScratchDir&)> damage;
  std::string refusal;     // empty: read as the undamaged file
};

void PrintTo(const ReviewCase& c, std::ostream* os) { *os << c.what; }

class ReviewCases : public testing::TestWithParam<ReviewCase> {};

TEST_P(ReviewCases, AreRefusedNamingTheLineOrReadAsTheWholeFile) {
  const ReviewCase& c = GetParam();
  const std::string extension = std::filesystem::path(c.ffreq).extension().string();
  ScratchDir dir;
  dir.write("d" + extension, read_file(real(c.ffreq)));
  dir.write("u" + extension, read_file(real(c.ffreq)));
  if (!c.checkpoint.empty()) {
    dir.write("d.fchk", read_file(real(c.checkpoint)));
    dir.write("u.fchk", read_file(real(c.checkpoint)));
  }
  c.damage(dir);
  const auto damaged = run_kvx(dir, "d" + extension, "u" + extension);
  if (!c.refusal.empty()) {
    EXPECT_EQ(damaged.status, 2) << damaged.out << damaged.err;
    EXPECT_NE(damaged.err.find(c.refusal), std::string::npos) << damaged.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("kvx.cart.dat")));
    return;
  }
  ASSERT_EQ(damaged.status, 0) << damaged.out << damaged.err;
  const std::string dat = dir.read("kvx.cart.dat"), report = dir.read("kvx.out");
  const auto whole = run_kvx(dir, "u" + extension, "u" + extension);
  ASSERT_EQ(whole.status, 0) << whole.out << whole.err;
  EXPECT_EQ(dat, dir.read("kvx.cart.dat"));
  EXPECT_EQ(report, dir.read("kvx.out"));
}

const ReviewCase review_cases[] = {
    {"a checkpoint line of the Hessian that lost its fifth value", "gaussian/ch3oh-freq.g09",
     "gaussian/ch3oh-freq.fchk",
     [](const ScratchDir& d) {
       const std::string fchk = d.read("d.fchk");
       d.write("d.fchk", with_line(fchk, 690, split_lines(fchk)[689].substr(0, 64)));
     },
     "'d.fchk', line 690: the row ends after 64 characters, but the fields read from it reach column 80"},
    {"a checkpoint Hessian laid out four values to a line", "gaussian/ch3oh-freq.g09", "gaussian/ch3oh-freq.fchk",
     [](const ScratchDir& d) { d.write("d.fchk", four_to_a_line(d.read("d.fchk"))); }, ""},
    {"a Turbomole Hessian row inside the matrix that lost two values", "turbomole/aoforce.out", "",
     [](const ScratchDir& d) {
       const std::string text = d.read("d.out");
       d.write("d.out", with_line(text, 460, split_lines(text)[459].substr(0, 45)));
     },
     "'d.out', line 460: the row ends after 45 characters, but the fields read from it reach column 64"},
    {"a Turbomole output cut after the label of its last Hessian row", "turbomole/aoforce.out", "",
     [](const ScratchDir& d) {
       const std::vector<std::string> lines = split_lines(d.read("d.out"));
       const std::vector<std::string> kept(lines.begin(), lines.begin() + 811);
       d.write("d.out", test_support::joined(kept) + lines[811].substr(0, 14));
     },
     "'d.out', line 812: the file ends inside this line, without a line end, after 14 characters, and the fields "
     "read from it reach column 74"},
};

INSTANTIATE_TEST_SUITE_P(Review, ReviewCases, testing::ValuesIn(review_cases));

// Every real output that makes a state, as both states, with the line ends
// of other systems and copies: kvx.out and kvx.cart.dat are those of the
// file as it is.
TEST(DamagedInputs, EveryFormatWithCrlfLineEndsReadsAsItsLfCopy) {
  struct Format {
    const char* ffreq;
    const char* checkpoint;
  };
  const Format formats[] = {
      {"gaussian/ch3oh-freq.g09", "gaussian/ch3oh-freq.fchk"},
      {"qchem/water_ir.out", ""},
      {"gamess/nh3_ts_ir.out", ""},
      {"more/gamess/nh3_ts_ir_2006.out", ""},
      {"more/gamess/ex_opt_hessian.out", ""},  // written with CRLF line ends
      {"turbomole/aoforce.out", ""},
      {"../qc/h2co_nwchem/h2co_s0.out", ""},
      {"more/orca3/test_orca_v3.0.2.hess", ""},
  };
  for (const Format& f : formats) {
    SCOPED_TRACE(f.ffreq);
    const std::string name = std::filesystem::path(f.ffreq).filename().string();
    const std::string stem = std::filesystem::path(f.ffreq).stem().string();
    // The file with LF line ends, and its checkpoint.
    const std::string text = test_support::joined(split_lines(read_file(real(f.ffreq))));
    const std::string fchk = *f.checkpoint ? test_support::joined(split_lines(read_file(real(f.checkpoint)))) : "";
    const auto results = [&](const std::string& end, bool last_line_end) {
      ScratchDir dir;
      std::string copy = test_support::joined(split_lines(text), end);
      if (!last_line_end) copy.resize(copy.size() - end.size());
      dir.write(name, copy);
      if (!fchk.empty()) dir.write(stem + ".fchk", test_support::joined(split_lines(fchk), end));
      const auto r = run_kvx(dir, name, name);
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      return dir.read("kvx.out") + dir.read("kvx.cart.dat");
    };
    const std::string lf = results("\n", true);
    ASSERT_NE(lf.find("END_BASIC_INFO"), std::string::npos);
    EXPECT_EQ(results("\r\n", true), lf) << "CRLF";
    EXPECT_EQ(results("\r\r\n", true), lf) << "CR CR LF";
    EXPECT_EQ(results("\r\n", false), lf) << "CRLF, no final line end";
  }
}

// A mass no atom has, in every format that prints masses: the run stops
// (exit 1) naming the file, the atom and the value, before any result.
TEST(DamagedInputs, AMassOfInfinityOr1e308IsRefusedNamingTheFileAndTheAtom) {
  struct Case {
    const char* what;
    const char* ffreq;
    const char* checkpoint;
    std::string from, to;  // everywhere in the frequency file
    std::string printed;
  };
  const Case cases[] = {
      {"a Gaussian log's mass of 1e308", "gaussian/ch3oh-freq.g09", "gaussian/ch3oh-freq.fchk",
       "atomic number  6 and mass  12.00000", "atomic number  6 and mass 1.0D+308",
       "Error! the frequency file ch3oh-freq.g09 (GAUSSIAN LOG): the mass of atom 1, C (Z = 6), in amu reads "
       "1.00000000E+308; an atomic mass is a number above 0 and at most 1e+10 amu. Stop!"},
      {"a Gaussian log's mass of Infinity", "gaussian/ch3oh-freq.g09", "gaussian/ch3oh-freq.fchk",
       "atomic number  6 and mass  12.00000", "atomic number  6 and mass  Infinity",
       "the mass of atom 1, C (Z = 6), in amu reads Infinity"},
      {"a Turbomole weight of Infinity", "turbomole/aoforce.out", "", "c                12.01115", "c                Infinity",
       "Error! the frequency file aoforce.out (TURBOMOLE): the mass of atom 1, C (Z = 6), in amu reads Infinity"},
      {"a GAMESS weight of 1e308", "gamess/nh3_ts_ir.out", "", "    1     N                14.00307",
       "    1     N                 1.0E+308", "the mass of atom 1, N (Z = 7), in amu reads 1.00000000E+308"},
      {"an ORCA weight of 1e308", "more/orca3/test_orca_v3.0.2.hess", "", " C     12.0110", " C     1.0e308",
       "the mass of atom 1, C (Z = 6), in amu reads 1.00000000E+308"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string name = std::filesystem::path(c.ffreq).filename().string();
    const std::string stem = std::filesystem::path(c.ffreq).stem().string();
    std::string text = test_support::replaced(read_file(real(c.ffreq)), c.from, c.to);
    for (std::size_t at = text.find(c.from); at != std::string::npos; at = text.find(c.from, at))
      text.replace(at, c.from.size(), c.to);
    dir.write(name, text);
    if (*c.checkpoint) dir.write(stem + ".fchk", read_file(real(c.checkpoint)));
    const auto r = run_kvx(dir, name, name);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(c.printed), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("kvx.cart.dat")));
  }
}

}  // namespace
}  // namespace damaged_inputs_test

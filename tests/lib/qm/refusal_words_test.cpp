// What a refusal says, in a chemist's words: real outputs, each with one
// line changed as a hand edit or a broken copy changes it, read by the
// reader a run uses. Each message names the file once, says which table,
// row or columns and what is wrong, quotes at most a short piece of the
// line, and names no routine of the program, no Fortran format and no
// "item N".
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "damaged_rows.hpp"
#include "qm/qm_file.hpp"
#include "qm_test_support.hpp"
#include "rt/array.hpp"
#include "rt/stop.hpp"
#include "scratch_dir.hpp"

namespace refusal_words_test {
namespace {

std::string real(const std::string& name) { return std::string(QM_REAL_DATA_DIR) + "/" + name; }

void read_force_constants(const std::string& path, int natom) {
  rt::Array<double, 2> fc("fc", 3 * natom, 3 * natom);
  int info = 0;
  lib::qm_file_fc(path, natom, fc, info);
}

void read_masses(const std::string& path, int natom) {
  rt::Array<double, 1> mass("mass", natom);
  int info = 0;
  lib::qm_file_mass(path, natom, mass, info);
}

struct Case {
  const char* sentence;
  std::string file;
  // Line `line` (counted from 1, or from the line holding marker plus after)
  // becomes changed(line).
  std::string marker;
  int after;
  std::function<std::string(const std::string&)> changed;
  std::function<void(const std::string&)> read;
  std::vector<std::string> said;  // what the message holds, in this order
};

std::string replaced(const std::string& line, const std::string& from, const std::string& to) {
  const std::size_t at = line.find(from);
  EXPECT_NE(at, std::string::npos) << line;
  return at == std::string::npos ? line : line.substr(0, at) + to + line.substr(at + from.size());
}

TEST(RefusalWords, NameTheTableTheRowAndTheColumnsAndTheFileOnce) {
  const std::vector<Case> cases = {
      {"a letter in a number of a GAMESS Hessian row names the line, the columns and the field",
       real("gamess/nh3_ts_ir.out"), "CARTESIAN FORCE CONSTANT MATRIX", 8,
       [](const std::string& l) { return replaced(l, "-0.064302", "-0.06430x"); },
       [](const std::string& p) { read_force_constants(p, 4); },
       {"the force constants of '", "', line ",
        ", columns 39 to 47: the field '-0.06430x' holds no number; it is not read (the row of atom 1, Z of the "
        "force constant matrix)"}},
      {"a decimal comma in a Turbomole mass is a decimal comma, not a mark of an isotope",
       real("turbomole/aoforce.out"), "ATOMIC WEIGHTS", 3,
       [](const std::string& l) { return replaced(l, "12.01115", "12,01115"); },
       [](const std::string& p) { read_masses(p, 20); },
       {"', line ", ": the mass of the row of atom 1 of the table of atomic weights is written with a decimal comma; "
                    "write it with a decimal point: \"1     c                12,01115\""}},
      {"a Turbomole mass split by a blank is a split number", real("turbomole/aoforce.out"), "ATOMIC WEIGHTS", 3,
       [](const std::string& l) { return replaced(l, "12.01115", "12 .01115"); },
       [](const std::string& p) { read_masses(p, 20); },
       {"', line ", ": the mass of the row of atom 1 of the table of atomic weights is split by a blank"}},
      {"a checkpoint line with a megabyte after its values is quoted in a short piece",
       real("gaussian/ch3oh-freq.fchk"), "Cartesian Force Constants", 3,
       [](const std::string& l) { return l + std::string(1 << 20, 'x'); },
       [](const std::string& p) { read_force_constants(p, 6); },
       {"the force constants of '", "': line ", " holds \"xxxxxxxxxx", " ...\" after its 5 values"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sentence);
    const std::string text = qm_test::read_file(c.file);
    std::vector<std::string> lines = test_support::split_lines(text);
    const int at = test_support::line_holding(text, c.marker) + c.after;
    ASSERT_GT(at, c.after);
    std::string& line = lines.at(static_cast<std::size_t>(at - 1));
    line = c.changed(line);
    test_support::ScratchDir dir;
    const std::string path = dir.write("damaged.out", test_support::joined(lines));
    const qm_test::Ending end = qm_test::ending_of([&] { c.read(path); });
    EXPECT_EQ(end.status, rt::exit_runtime_error) << end.message;
    std::size_t from = 0;
    for (const std::string& piece : c.said) {
      const std::size_t found = end.message.find(piece, from);
      EXPECT_NE(found, std::string::npos) << "\"" << piece << "\" in\n" << end.message;
      if (found != std::string::npos) from = found + piece.size();
    }
    EXPECT_TRUE(test_support::names_line(end.message, path, at)) << end.message;
    // The file once, and nothing of the program's insides.
    EXPECT_EQ(end.message.find(path), end.message.rfind(path)) << end.message;
    for (const char* inside : {"qm_file_", "format (", "for item", "special isotope"})
      EXPECT_EQ(end.message.find(inside), std::string::npos) << inside << " in\n" << end.message;
    EXPECT_LT(end.message.size(), 400u) << end.message;
  }
}

TEST(RefusalWords, AnNwchemOutputWithoutItsHessianHoldsNoFrequencyCalculation) {
  // The neutral formaldehyde output cut before the frequency task's Hessian.
  const std::string text = qm_test::read_file(qm_test::nwchem_log("h2co_s0.out"));
  const std::size_t hessian = text.rfind("MASS-WEIGHTED PROJECTED HESSIAN");
  ASSERT_NE(hessian, std::string::npos);
  test_support::ScratchDir dir;
  const std::string path = dir.write("cut.out", text.substr(0, text.rfind('\n', hessian) + 1));
  const qm_test::Ending end = qm_test::ending_of([&] { read_force_constants(path, 4); });
  EXPECT_EQ(end.status, rt::exit_data_error);
  EXPECT_EQ(end.message, "Error: the force constants of '" + path +
                             "': no line with \"MASS-WEIGHTED PROJECTED HESSIAN\": the file holds no frequency "
                             "calculation (a run without its frequency task, or one cut before its Hessian); each "
                             "state needs the output of a frequency calculation");
}

}  // namespace
}  // namespace refusal_words_test

// Every table the readers take by fixed columns, damaged as hand edits,
// copies and transfers damage files: a row that lost its last number (the
// first row, one inside the table and the last), a file cut right after a
// blank of a row, a row moved by a blank or a tab, blanks typed as a tab,
// CRLF and CR CR LF line ends. Each damaged copy, made here from the
// undamaged file, is read exactly as the undamaged file or refused as
// unreadable (exit 2) with a message naming the file and the damaged line:
// never read into other numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../rt/input_case_table.hpp"
#include "damaged_rows.hpp"
#include "qm/qm_file.hpp"
#include "qm_test_support.hpp"
#include "rt/array.hpp"
#include "rt/stop.hpp"
#include "scratch_dir.hpp"

namespace damaged_rows_test {
namespace {

using test_support::Damage;
using test_support::ScratchDir;

std::string real(const std::string& name) { return std::string(QM_REAL_DATA_DIR) + "/" + name; }

// What a reader gives for a file: every number it read, in its order.
using Reader = std::function<std::vector<double>(const std::string& path)>;

std::vector<double> flat(const rt::Array<double, 2>& a) { return std::vector<double>(a.begin(), a.end()); }

Reader force_constants(int natom) {
  return [natom](const std::string& path) {
    rt::Array<double, 2> fc("fc", 3 * natom, 3 * natom);
    int info = 0;
    lib::qm_file_fc(path, natom, fc, info);
    return flat(fc);
  };
}

Reader masses(int natom) {
  return [natom](const std::string& path) {
    rt::Array<double, 1> mass("mass", natom);
    int info = 0;
    lib::qm_file_mass(path, natom, mass, info);
    return std::vector<double>(mass.begin(), mass.end());
  };
}

Reader checkpoint_geometry(int natom) {
  return [natom](const std::string& path) {
    rt::Array<int, 1> nat("nat", natom);
    rt::Array<double, 2> x("x", 3, natom);
    int info = 0;
    lib::qm_file_checkpoint_geometry(path, natom, nat, x, info);
    std::vector<double> values = flat(x);
    for (const int z : nat) values.push_back(z);
    return values;
  };
}

Reader couplings(int natom) {
  return [natom](const std::string& path) {
    rt::Array<double, 2> nacme("nacme", 3, natom), tranele("tranele", 3, natom);
    double e_vert = 0;
    int info = 0;
    lib::qm_file_nacme(path, natom, nacme, tranele, e_vert, info, lib::NacmeVariant::ruvolt);
    std::vector<double> values = flat(nacme);
    values.push_back(e_vert);
    return values;
  };
}

// A table of a file: where its first row stands (the line after the one
// holding the heading, skipping as many more), how many rows follow, and
// which reader takes it.
struct Table {
  const char* what;
  std::string file;
  std::string heading;
  int skipped;  // lines between the heading and the first row
  int rows;     // rows of the table, the first one counted
  Reader read;
};

class DamagedRows : public testing::TestWithParam<Table> {};

TEST_P(DamagedRows, AreReadAsTheWholeFileOrRefusedNamingTheLine) {
  const Table& t = GetParam();
  const std::string text = test_support::read_file(t.file);
  const int heading = test_support::line_holding(text, t.heading);
  ASSERT_GT(heading, 0) << t.heading;
  const int first = heading + 1 + t.skipped;
  const int last = first + t.rows - 1;
  ScratchDir dir;
  const std::string whole_path = dir.write("whole", text);
  const std::vector<double> whole = t.read(whole_path);
  ASSERT_FALSE(whole.empty());

  struct Place {
    const char* which;
    int line;
  };
  const Place places[] = {{"the first row", first}, {"a row inside the table", (first + last) / 2},
                          {"the last row", last}};
  std::vector<Damage> damages = test_support::row_damages();
  damages.push_back(Damage::crlf);
  damages.push_back(Damage::cr_cr_lf);
  int refused = 0, tried = 0;
  for (const Damage d : damages)
    for (const Place& p : places) {
      if ((d == Damage::crlf || d == Damage::cr_cr_lf) && p.line != first) continue;
      const test_support::Damaged copy = test_support::damaged(text, p.line, d);
      if (copy.text.empty()) continue;
      SCOPED_TRACE(std::string(test_support::damage_name(d)) + ", " + p.which + " (line " + std::to_string(p.line) +
                   ")");
      ++tried;
      const std::string path = dir.write("damaged", copy.text);
      std::vector<double> values;
      const qm_test::Ending end = qm_test::ending_of([&] { values = t.read(path); });
      if (end.status == -1) {
        // Read: it must be the whole file's numbers, bit for bit.
        EXPECT_EQ(values, whole);
        continue;
      }
      ++refused;
      EXPECT_FALSE(copy.same) << end.message;
      EXPECT_EQ(end.status, rt::exit_runtime_error) << end.message;
      EXPECT_TRUE(test_support::names_line(end.message, path, p.line)) << end.message;
    }
  EXPECT_GE(tried, 15);
  EXPECT_GE(refused, 6);  // at least each short row and each cut
}

const Table tables[] = {
    {"checkpoint, force constants (five to a line, one value on the last)", real("gaussian/ch3oh-freq.fchk"),
     "Cartesian Force Constants", 0, 35, force_constants(6)},
    {"checkpoint, atomic weights", real("gaussian/ch3oh-freq.fchk"), "Real atomic weights", 0, 2, masses(6)},
    {"checkpoint, coordinates", real("gaussian/ch3oh-freq.fchk"), "Current cartesian coordinates", 0, 4,
     checkpoint_geometry(6)},
    {"checkpoint, atomic numbers (integers, six to a line)", real("gaussian/dvb_ir.fchk"), "Atomic numbers", 0, 4,
     checkpoint_geometry(20)},
    {"Turbomole aoforce, Hessian rows of the first block", real("turbomole/aoforce.out"),
     "CARTESIAN FORCE CONSTANT MATRIX", 5, 60, force_constants(20)},
    {"Turbomole egrad, coupling rows", std::string(NUMFREQ_DATA_DIR) + "/six_atoms/egrad.out",
     "cartesian nonadiabatic coupling matrix elements", 3, 3, couplings(6)},
    {"GAMESS 2018, whole rows", real("gamess/nh3_ts_ir.out"), "CARTESIAN FORCE CONSTANT MATRIX", 5, 12,
     force_constants(4)},
    {"GAMESS 2006, whole rows", real("more/gamess/nh3_ts_ir_2006.out"), "CARTESIAN FORCE CONSTANT MATRIX", 5, 12,
     force_constants(4)},
    {"GAMESS, the lower triangle in a block's first rows", qm_test::fixture("hessian_gamess.out"),
     "CARTESIAN FORCE CONSTANT MATRIX", 5, 9, force_constants(3)},
    {"ChemShell, rows of nine columns", qm_test::fixture("hessian_chemshell.out"), "block of columns 1 to 9", 9,
     12, force_constants(4)},
};

INSTANTIATE_TEST_SUITE_P(EveryFixedColumnTable, DamagedRows, testing::ValuesIn(tables),
                         [](const testing::TestParamInfo<Table>& info) { return "table" + std::to_string(info.index); });

}  // namespace

namespace {

// A row of a real file whose numbers are made to fill their fields and
// touch, as a Fortran program writes them ("0.00000010.169365"): the
// reader takes the numbers gfortran reads from it with the reader's format
// (tests/lib/rt/fortran_in/touching_rows.cases, case name), bit for bit,
// and every other number of the matrix as from the file as it was. row is
// the matrix row the line fills, from column 1 on.
struct TouchingRow {
  const char* what;
  std::string file;
  int natom;
  std::string original;  // the line replaced, as the file holds it
  const char* name;      // the gfortran case
  int row;
};

class TouchingRows : public testing::TestWithParam<TouchingRow> {};

TEST_P(TouchingRows, ReadAsGfortranReadsThem) {
  const TouchingRow& t = GetParam();
  const std::vector<input_table::Case> cases = input_table::load(RT_INPUT_TABLES_DIR "/touching_rows.txt");
  const auto c = std::find_if(cases.begin(), cases.end(), [&](const input_table::Case& k) { return k.name == t.name; });
  ASSERT_NE(c, cases.end()) << t.name;
  ASSERT_EQ(c->lines.size(), 1u);
  const std::string text = test_support::read_file(t.file);
  const std::size_t at = text.find("\n" + t.original + "\n");
  ASSERT_NE(at, std::string::npos) << t.original;
  ScratchDir dir;
  const int n3 = 3 * t.natom;
  rt::Array<double, 2> whole("whole", n3, n3), touching("touching", n3, n3);
  int info = 0;
  lib::qm_file_fc(dir.write("whole", text), t.natom, whole, info);
  std::string changed = text;
  changed.replace(at + 1, t.original.size(), c->lines[0]);
  lib::qm_file_fc(dir.write("touching", changed), t.natom, touching, info);

  const int count = std::stoi(c->layout);
  for (int k = 1; k <= count; ++k) {
    const double expected = std::strtod(c->values.at(static_cast<std::size_t>(k - 1)).second.c_str(), nullptr);
    EXPECT_EQ(std::memcmp(&expected, &touching(t.row, k), sizeof expected), 0)
        << "element (" << t.row << ", " << k << "): gfortran " << c->values[static_cast<std::size_t>(k - 1)].second
        << ", read " << touching(t.row, k);
  }
  // Outside the row the matrix is the file's; in the row's column, an
  // element is the file's or, where the reader fills the upper triangle
  // from the lower, the row's.
  for (int i = 1; i <= n3; ++i)
    for (int j = 1; j <= n3; ++j) {
      if (i == t.row && j <= count) continue;
      if (j == t.row && i <= count && touching(i, j) == touching(t.row, i)) continue;
      EXPECT_EQ(touching(i, j), whole(i, j)) << "element (" << i << ", " << j << ")";
    }
}

const TouchingRow touching_rows[] = {
    {"GAMESS, a row read to its diagonal", real("gamess/nh3_ts_ir.out"), 4,
     "  2   H            X-0.162442 0.155572 0.000000 0.169365-0.177493-0.000000", "gamess_nh3_fourth_row", 4},
    {"Turbomole aoforce, a row read from its label on", real("turbomole/aoforce.out"), 20,
     "   3 c     dx -0.0191058-0.0000014-0.0921610-0.3711863 0.0000011 0.0059200", "turbomole_aoforce_seventh_row", 7},
    {"ChemShell, a row of nine columns", qm_test::fixture("hessian_chemshell.out"), 4,
     "    3  atm z         -0.14062500  0.25000000  0.00000000 -0.25000000  0.14062500 -0.10937500  0.28125000  "
     "0.03125000  1.78125000",
     "chemshell_fixture_ninth_row", 9},
};

INSTANTIATE_TEST_SUITE_P(ThreeReaders, TouchingRows, testing::ValuesIn(touching_rows),
                         [](const testing::TestParamInfo<TouchingRow>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace damaged_rows_test

// Every table the readers take, by fixed columns or as words, damaged as
// hand edits, copies and transfers damage files: a row that lost its last
// number (the first row, one inside the table and the last), a file cut
// right after a blank of a row, a row moved by a blank or a tab, blanks
// typed as a tab, CRLF and CR CR LF line ends; and a row doubled, dropped
// or swapped with the line after it, a blank put into a number, a value
// blanked, a decimal comma; and a megabyte of letters after a row. Each
// damaged copy, made here from the undamaged
// file, is read exactly as the undamaged file or refused as unreadable
// (exit 2) with a message naming the file and the damaged line (for a row
// doubled, the second of the two): never read into other numbers.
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

// The atoms of a state: atomic numbers, masses (with those its Hessian
// was computed with, where the file states them) and geometry.
Reader atoms(int natom) {
  return [natom](const std::string& path) {
    rt::Array<int, 1> nat("nat", natom);
    rt::Array<double, 1> mass("mass", natom);
    rt::Array<double, 2> x("x", 3, natom);
    int info = 0;
    lib::qm_file_nat(path, natom, nat, info);
    lib::qm_file_mass(path, natom, mass, info);
    lib::qm_file_coord(path, natom, x, info);
    std::vector<double> values = flat(x);
    values.insert(values.end(), mass.begin(), mass.end());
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
  // Read as words, or by counted rows whose order the file shows (labels,
  // or rows that must differ): the rows' words moved or changed are tried
  // too. Swapped rows are tried where the rows carry labels.
  bool words = false;
  bool labelled = false;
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
  // A message quotes a short piece of a damaged line, however long.
  damages.push_back(Damage::long_tail);
  damages.push_back(Damage::crlf);
  damages.push_back(Damage::cr_cr_lf);
  if (t.words)
    for (const Damage d : test_support::word_damages())
      if (d != Damage::rows_swapped || t.labelled) damages.push_back(d);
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
      // A row dropped from a table without labels shows where the table
      // ends short, on the line of its last row.
      const int named = copy.named > 0 ? copy.named : d == Damage::row_dropped && !t.labelled ? last : p.line;
      EXPECT_TRUE(test_support::names_line(end.message, path, named)) << end.message;
      EXPECT_LT(end.message.size(), 600u) << end.message;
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
    // Tables read as words, or by rows whose labels are checked.
    {"GAMESS, Hessian rows by atom and axis", real("gamess/nh3_ts_ir.out"), "CARTESIAN FORCE CONSTANT MATRIX", 5,
     12, force_constants(4), true, true},
    {"GAMESS, the bohr geometry table", real("gamess/nh3_ts_ir.out"), "ATOM      ATOMIC", 1, 4, atoms(4), true},
    {"GAMESS, the atomic weights", real("gamess/nh3_ts_ir.out"), "ATOMIC WEIGHTS (AMU)", 1, 4, atoms(4), true, true},
    {"NWChem, the first block of the Hessian", real("nwchem/dvb_ir.out"), "MASS-WEIGHTED PROJECTED HESSIAN", 5, 60,
     force_constants(20), true, true},
    {"NWChem, the coordinate table", real("nwchem/dvb_ir.out"), "Output coordinates in angstroms", 3, 20, atoms(20),
     true, true},
    {"NWChem, the atom table of the vibrational analysis", real("nwchem/dvb_ir.out"), "Atom information", 2, 20,
     masses(20), true, true},
    {"ORCA 3, the first block of the Hessian", real("more/orca3/test_orca_v3.0.2.hess"), "$hessian", 2, 15,
     force_constants(5), true, true},
    {"ORCA 3, the atoms", real("more/orca3/test_orca_v3.0.2.hess"), "$atoms", 1, 5, atoms(5), true},
    {"Q-Chem, the first block of the Hessian", real("qchem/water_ir.out"), "Hessian of the SCF Energy", 1, 9,
     force_constants(3), true, true},
    {"Q-Chem, the standard orientation", real("qchem/water_ir.out"), "Standard Nuclear Orientation", 2, 3, atoms(3),
     true, true},
    {"Turbomole aoforce, the Hessian's first block by atom and axis", real("turbomole/aoforce.out"),
     "CARTESIAN FORCE CONSTANT MATRIX", 5, 60, force_constants(20), true, true},
    {"Turbomole aoforce, the atom table", real("turbomole/aoforce.out"), "atomic coordinates", 0, 20, atoms(20),
     true},
    {"Turbomole aoforce, the atomic weights", real("turbomole/aoforce.out"), "ATOMIC WEIGHTS", 3, 20, atoms(20), true,
     true},
    {"Gaussian log, the input orientation", real("gaussian/dvb_ir.out"), "Input orientation", 4, 20, atoms(20), true,
     true},
    {"Gaussian log, the thermochemistry's atoms", real("gaussian/ch3oh-freq.g09"), "Thermochemistry", 2, 6, masses(6),
     true, true},
    {"Molpro, the Hessian by coordinate labels", qm_test::fixture("hessian_molpro.out"), "Force Constants", 1, 18,
     force_constants(6), true, true},
    {"Molpro, the coordinate table", qm_test::fixture("molpro.out"), "ATOMIC COORDINATES", 3, 3, atoms(3), true,
     true},
    {"NUMFORCE, the coordinate table", qm_test::fixture("numforce.out"), "Coordinate", 1, 3, atoms(3), true, true},
};

INSTANTIATE_TEST_SUITE_P(EveryFixedColumnTable, DamagedRows, testing::ValuesIn(tables),
                         [](const testing::TestParamInfo<Table>& info) { return "table" + std::to_string(info.index); });

// A GAMESS Hessian row that lost whole fields of nine columns still reads as
// numbers up to its diagonal, but they are other columns' values: a block
// prints either the lower triangle in its first rows or whole rows, as its
// first row shows, and a row of another count of fields is refused with its
// line (exit 2), not read shifted (an imaginary mode of hundreds of cm-1).
TEST(GamessHessianRows, ThatLostWholeFieldsAreRefusedWithTheirLine) {
  struct Case {
    const char* what;
    std::string file;
    int natom;
    std::string row;  // the row as the file holds it
    std::size_t lost_from, lost;  // the fields lost (from 0), and how many
  };
  const std::vector<Case> cases = {
      {"the third row of whole rows, fields 2 and 3 lost", real("gamess/nh3_ts_ir.out"), 4,
       "                   Z 0.000000 0.000000-0.064302 0.000000-0.000000 0.021388", 1, 2},
      {"the block's first row of whole rows, fields 3 and 4 lost", real("gamess/nh3_ts_ir.out"), 4,
       "  1   N            X 0.756809 0.000000 0.000000-0.162442 0.155563 0.000000", 2, 2},
      {"the fourth row of the second block, its first two fields lost", real("gamess/nh3_ts_ir.out"), 4,
       "  4   H            X-0.022455-0.006948 0.000000 0.476846 0.000000-0.000000", 0, 2},
  };
  constexpr std::size_t labels = 20, field = 9;
  ScratchDir dir;
  for (const Case& c : cases) {
    const std::string text = test_support::read_file(c.file);
    const std::size_t at = text.find("\n" + c.row + "\n");
    ASSERT_NE(at, std::string::npos) << c.what;
    std::string damaged = text;
    damaged.erase(at + 1 + labels + c.lost_from * field, c.lost * field);
    const std::string path = dir.write("damaged.out", damaged);
    const qm_test::Ending end = qm_test::ending_of([&] { force_constants(c.natom)(path); });
    EXPECT_EQ(end.status, rt::exit_runtime_error) << c.what << ": " << end.message;
    EXPECT_TRUE(test_support::names_line(end.message, path, test_support::line_holding(text, c.row)))
        << c.what << ": " << end.message;
    EXPECT_NE(end.message.find("holds 4 fields of 9 columns"), std::string::npos) << c.what << ": " << end.message;
  }
}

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

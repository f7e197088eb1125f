// The tables a state is put together from, in one file: atomic numbers,
// geometry, masses and Hessian must describe the same atoms in the same
// order at the same point, and the masses must be the run's.
//
// Molpro prints "ATOMIC COORDINATES" with its atoms sorted by symmetry, while
// its frequency program keeps the input's order in the rows of "Force
// Constants", in its own "Atomic Coordinates" (printed with the normal modes)
// and in "Atomic Masses", which it prints after the force constants.
// Divinylbenzene in Molpro 2012 (tests/data/real/molpro/dvb_ir_2012.out):
// atom 2 of "ATOMIC COORDINATES" is atom 4 of the input, C in both; in the
// 2006 run atoms 9 and 10 of that table are carbons where the Hessian's rows
// 9 and 10 are hydrogens ("HX9"). Neither real run holds the XYZ dump the
// geometry is read from: the tests append one ("put,xyz" at the end of the
// input prints it before the closing line) with the atoms of one table or
// the other.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qm/qm_file.hpp"
#include "qm_test_support.hpp"
#include "rt/array.hpp"
#include "scratch_dir.hpp"

namespace tables_of_one_state_test {
namespace {

using qm_test::ending_of;
using qm_test::fixture;

std::string real(const std::string& name) { return std::string(QM_REAL_DATA_DIR) + "/" + name; }

constexpr double bohr_in_angstrom = 0.529177249;

// The rows of the table under heading (a line that is the heading alone),
// three lines below it: symbol (word 2) and x, y, z in bohr (words 4 to 6).
struct Row {
  std::string symbol;
  double x[3];
};

std::vector<Row> table_rows(const std::string& text, const std::string& heading) {
  const std::vector<std::string> lines = test_support::lines_of(text);
  std::size_t at = 0;
  while (at < lines.size() && lines[at] != heading) ++at;
  std::vector<Row> rows;
  for (std::size_t k = at + 4; k < lines.size(); ++k) {
    char symbol[8];
    int number = 0;
    double charge = 0.0;
    Row row{};
    if (std::sscanf(lines[k].c_str(), "%d %7s %lf %lf %lf %lf", &number, symbol, &charge, &row.x[0], &row.x[1],
                    &row.x[2]) != 6)
      break;
    row.symbol = symbol;
    rows.push_back(row);
  }
  return rows;
}

// The run with an XYZ dump of the atoms of the table under heading, in
// angstrom, before the run's closing line.
std::string with_dump_of(const std::string& run, const std::string& heading, const std::string& closing) {
  const std::string text = qm_test::read_file(run);
  const std::vector<Row> rows = table_rows(text, heading);
  std::string dump = " Dump information in style XYZ to output\n\n    " + std::to_string(rows.size()) +
                     "\n  divinylbenzene\n";
  for (const Row& r : rows) {
    char line[128];
    std::snprintf(line, sizeof line, " %-2s  %20.10f%20.10f%20.10f\n", r.symbol.c_str(), r.x[0] * bohr_in_angstrom,
                  r.x[1] * bohr_in_angstrom, r.x[2] * bohr_in_angstrom);
    dump += line;
  }
  const std::size_t end = text.rfind(closing);
  return text.substr(0, end) + dump + "\n" + text.substr(end);
}

constexpr const char* symmetry_order = " ATOMIC COORDINATES";
constexpr const char* hessian_order = " Atomic Coordinates";

TEST(MolproTables, AGeometryDumpInTheHessiansOrderIsReadAsTheFrequencyProgramsTable) {
  const test_support::ScratchDir dir;
  const std::string file = dir.file("dvb_2012.out");
  test_support::write_file(file, with_dump_of(real("molpro/dvb_ir_2012.out"), hessian_order,
                                              " Variable memory released"));
  rt::Array<double, 2> x("x", 3, 20);
  int info = 99;
  lib::qm_file_coord(file, 20, x, info);
  EXPECT_EQ(info, 0);
  // Atom 2 of the frequency program's table (line 1773): 0.924078997,
  // 2.483895642, 0 bohr; atom 4: -2.676555206, -0.445053708.
  EXPECT_NEAR(x(1, 2), 0.924078997, 1e-9);
  EXPECT_NEAR(x(2, 2), 2.483895642, 1e-9);
  EXPECT_NEAR(x(1, 4), -2.676555206, 1e-9);
  EXPECT_NEAR(x(2, 4), -0.445053708, 1e-9);
}

// The same elements stand at each place of the two orders in 2012, so only
// the positions tell them apart; in 2006 the elements do too.
TEST(MolproTables, TablesThatListTheAtomsInAnotherOrderAreRefusedNamingBoth) {
  struct Case {
    const char* what;
    std::string run;
    const char* dump_order;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"Molpro 2012, the dump in the order of ATOMIC COORDINATES", "molpro/dvb_ir_2012.out", symmetry_order,
       "line 2651 (the XYZ dump, the geometry read) and line 1767 (the frequency program's \"Atomic "
       "Coordinates\", the atoms of the Hessian): atom 2 stands at (-2.676555, -0.445054, 0.000000) bohr in the "
       "first, at (0.924079, 2.483896, 0.000000) in the second"},
      {"Molpro 2018, the same", "molpro/dvb_ir.out", symmetry_order,
       "(the XYZ dump, the geometry read) and line 1763 (the frequency program's \"Atomic Coordinates\""},
      {"Molpro 2006, whose symmetry order puts carbons where the Hessian has hydrogens", "molpro/dvb_ir_2006.out",
       hessian_order,
       "line 89 (\"ATOMIC COORDINATES\", whose symbols give the atomic numbers) and line 368 (the rows of \"Force "
       "Constants\"): atom 9 is labelled \"C\" in the first, \"HX9\" in the second"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test_support::ScratchDir dir;
    const std::string file = dir.file("dvb.out");
    const std::string run = real(c.run);
    const std::string closing =
        qm_test::read_file(run).find("Molpro calculation terminated") != std::string::npos
            ? " Molpro calculation terminated"
            : " Variable memory released";
    test_support::write_file(file, with_dump_of(run, c.dump_order, closing));
    rt::Array<double, 2> x("x", 3, 20);
    int info = 99;
    const qm_test::Ending e = ending_of([&] { lib::qm_file_coord(file, 20, x, info); });
    EXPECT_EQ(e.status, 1);
    EXPECT_NE(e.message.find(c.expected), std::string::npos) << e.message;
    EXPECT_NE(e.message.find("The two tables do not list the same atoms in the same order at the same point"),
              std::string::npos);
  }
}

TEST(MolproTables, ADumpWhoseSymbolsStandInAnotherOrderThanTheHessiansRowsIsRefused) {
  // Formaldehyde: the dump lists O, C, H, H, the force constants C, O, H, H.
  rt::Array<double, 2> x("x", 3, 4);
  int info = 99;
  const qm_test::Ending e =
      ending_of([&] { lib::qm_file_coord(fixture("molpro_dump_in_other_order.out"), 4, x, info); });
  EXPECT_EQ(e.status, 1);
  EXPECT_NE(e.message.find("line 14 (the XYZ dump, the geometry read) and line 24 (the rows of \"Force "
                           "Constants\"): atom 1 is labelled \"O\" in the first, \"CX1\" in the second"),
            std::string::npos)
      << e.message;
}

// Molpro's frequency program prints the masses after the force constants: a
// run cut between the two lacks the masses its Hessian was computed with
// (Molpro's average masses), which the element table would replace without
// a word. A whole run that prints none keeps the rule of the symbols.
TEST(MolproMasses, ARunCutAfterItsForceConstantsAndBeforeItsMassesIsRefused) {
  rt::Array<double, 1> mass("mass", 4);
  int info = 99;
  const qm_test::Ending e =
      ending_of([&] { lib::qm_file_mass(fixture("molpro_cut_before_masses.out"), 4, mass, info); });
  EXPECT_EQ(e.status, 1);
  EXPECT_NE(e.message.find("'" + fixture("molpro_cut_before_masses.out") +
                           "', line 48: the run ends there (\"HZ4        0.10657900     0.13273400\")"),
            std::string::npos)
      << e.message;
  EXPECT_NE(e.message.find("after its \"Force Constants\" (line 24) and before the \"Atomic Masses\""),
            std::string::npos)
      << e.message;
}

TEST(MolproMasses, AWholeRunReadsTheMassesAfterItsHessianOrWithoutThemTheSymbolsMasses) {
  struct Case {
    const char* file;
    std::vector<double> mass;
  };
  // The element table's C 12.0, O 15.99491464, H 1.007825037.
  const std::vector<Case> cases = {{"molpro_masses_after_hessian.out", {12.011, 15.9994, 1.00794, 1.00794}},
                                   {"molpro_without_masses.out", {12.0, 15.99491464, 1.007825037, 1.007825037}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    rt::Array<double, 1> mass("mass", 4);
    int info = 99;
    lib::qm_file_mass(fixture(c.file), 4, mass, info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(std::vector<double>(mass.begin(), mass.end()), c.mass);
  }
}

}  // namespace
}  // namespace tables_of_one_state_test

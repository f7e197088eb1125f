// Cartesian coordinates, returned in bohr: angstrom tables divided by
// 0.529177249, bohr tables as printed; first or last table as each layout
// says.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "damaged_rows.hpp"
#include "qm/qm_file.hpp"
#include "qm_test_support.hpp"
#include "rt/array.hpp"
#include "rt/text.hpp"
#include "scratch_dir.hpp"

namespace coordinate_test {
namespace {

using qm_test::ending_of;
using qm_test::fixture;
using qm_test::nwchem_log;

constexpr double angstrom_per_bohr = 0.529177249;
constexpr double preset = 42.0;

using Geometry = std::vector<std::vector<double>>;  // one {x, y, z} per atom

Geometry in_bohr(const Geometry& angstrom) {
  Geometry g = angstrom;
  for (auto& atom : g)
    for (double& v : atom) v = v / angstrom_per_bohr;
  return g;
}

struct CoordResult {
  Geometry x;
  int info = 99;
};

CoordResult read_coord(const std::string& file, int natom) {
  rt::Array<double, 2> x("x", 3, natom);
  x.fill(preset);
  CoordResult r;
  lib::qm_file_coord(file, natom, x, r.info);
  for (int i = 1; i <= natom; ++i) r.x.push_back({x(1, i), x(2, i), x(3, i)});
  return r;
}

const Geometry water_bohr = {{0.0, 0.0, -0.1239}, {1.43, 0.0, 0.9833}, {-1.43, 0.0, 0.9833}};

struct CoordCase {
  const char* what;
  std::string file;
  Geometry x;
};

// Test names in ctest read as the case's sentence.
void PrintTo(const CoordCase& c, std::ostream* os) { *os << c.what; }

class ReadsCoordinates : public testing::TestWithParam<CoordCase> {};

TEST_P(ReadsCoordinates, GeometryInBohr) {
  const CoordCase& c = GetParam();
  const CoordResult r = read_coord(c.file, static_cast<int>(c.x.size()));
  EXPECT_EQ(r.info, 0);
  ASSERT_EQ(r.x.size(), c.x.size());
  for (std::size_t i = 0; i < c.x.size(); ++i)
    for (std::size_t k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(r.x[i][k], c.x[i][k]) << "atom " << i + 1 << " k " << k;
}

INSTANTIATE_TEST_SUITE_P(
    EveryBranch, ReadsCoordinates,
    testing::Values(
        CoordCase{"ChemShell prints bohr; a blank line between rows is passed over",
                  fixture("chemshell.out"),
                  {{0.0, 0.0, -1.0}, {0.0, 0.0, 1.27}, {0.0, 1.77, -2.12}, {0.0, -1.77, -2.12}}},
        CoordCase{"Gaussian: the last table, in angstrom", fixture("gaussian_opt.log"),
                  in_bohr({{0.0, 0.0, 0.119}, {0.0, 0.761, -0.476}, {0.0, -0.761, -0.476}})},
        CoordCase{"Molpro: the XYZ dump is angstrom",
                  fixture("molpro.out"),
                  in_bohr({{0.0, 0.0, -0.0655650612}, {0.7567234661, 0.0, 0.5203399889},
                           {-0.7567234661, 0.0, 0.5203399889}})},
        CoordCase{"Turbomole prints bohr", fixture("turbomole.out"), water_bohr},
        CoordCase{"NWChem: the last table of the S0 log", nwchem_log("h2co_s0.out"),
                  in_bohr({{0.0, 0.0, -0.52803860},
                           {0.0, 0.0, 0.67843997},
                           {0.0, 0.93779286, -1.12270069},
                           {0.0, -0.93779286, -1.12270069}})},
        CoordCase{"NWChem: the last table of the cation log", nwchem_log("h2co_cation.out"),
                  in_bohr({{0.0, 0.0, -0.54566417},
                           {0.0, 0.0, 0.65415331},
                           {0.0, 0.97067923, -1.10174457},
                           {0.0, -0.97067923, -1.10174457}})},
        CoordCase{"NUMFORCE: a Coordinate Bohr heading", fixture("numforce.out"), water_bohr},
        CoordCase{"ORCA prints bohr", fixture("orca.hess"), water_bohr},
        CoordCase{"Q-Chem: the last orientation, in angstrom", fixture("qchem.out"),
                  in_bohr({{0.0, 0.0, 0.12}, {-0.76, 0.0, -0.48}, {0.76, 0.0, -0.48}})},
        CoordCase{"VASP: the last POSITION table, in angstrom", fixture("vasp.out"),
                  in_bohr({{5.0, 5.0, 5.12}, {5.0, 5.761, 4.524}, {5.0, 4.239, 4.524}})},
        CoordCase{"GAMESS: the bohr table when there is no angstrom one", fixture("gamess.out"), water_bohr},
        CoordCase{"GAMESS: the last angstrom table when an atom-number row follows its heading",
                  fixture("gamess_opt.out"),
                  in_bohr({{0.0, 0.0, -0.06}, {0.7567, 0.0, 0.518}, {-0.7567, 0.0, 0.518}})}),
    [](const testing::TestParamInfo<CoordCase>& info) { return "case" + std::to_string(info.index); });

TEST(QmFileCoord, TheMolproDumpInBohrMatchesTheBohrTableOfTheSameFile) {
  // The XYZ dump and the ATOMIC COORDINATES table (bohr) of molpro.out print
  // one geometry; converted, the dump gives the table back.
  const CoordResult r = read_coord(fixture("molpro.out"), 3);
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(r.x[i][k], water_bohr[i][k], 1e-9);
}

TEST(QmFileCoord, TheNumforceHeadingDecidesTheUnit) {
  struct Case {
    const char* heading;
    bool bohr;
  };
  const std::vector<Case> cases = {
      {" Coordinate Bohr", true},        {" Coordinate bohr", true},   {"   Coordinate   BOHR  ", true},
      {" Coordinate (Bohr)", false},     {" Coordinate in Bohr", false}, {" Coordinate Angstrom", false},
      {" Coordinate", false},
  };
  test_support::ScratchDir dir;
  for (const Case& c : cases) {
    const std::string file = dir.write("numforce.out", std::string(" NUMERICAL FREQUENCY\n VERSION 2.1\n") +
                                                           c.heading + "\n No. Z Mass X Y Z\n 1 8 16.0 1.5 0 0\n");
    const double expected = c.bohr ? 1.5 : 1.5 / angstrom_per_bohr;
    EXPECT_DOUBLE_EQ(read_coord(file, 1).x[0][0], expected) << c.heading;
  }
}

TEST(QmFileCoord, AGamessAngstromTableIsReadWhateverLabelsItsRowsBeginWith) {
  // GAMESS begins each row with the atom's label: a symbol, an element name
  // or an input label. Every table of gamess_opt.out relabelled so; its last
  // angstrom table is still the geometry.
  const Geometry last_angstrom = in_bohr({{0.0, 0.0, -0.06}, {0.7567, 0.0, 0.518}, {-0.7567, 0.0, 0.518}});
  test_support::ScratchDir dir;
  const std::vector<std::vector<std::string>> relabellings = {
      {"O", "H", "H"}, {"OXYGEN", "HYDROGEN", "HYDROGEN"}, {"O1", "H2", "H3"}};
  for (const std::vector<std::string>& names : relabellings) {
    std::string text = qm_test::read_file(fixture("gamess_opt.out"));
    for (int a = 1; a <= 3; ++a) {
      const std::string number = "\n " + std::to_string(a) + "           ";
      const std::string name = "\n " + rt::fit(names[a - 1], 12);
      for (std::size_t at = text.find(number); at != std::string::npos; at = text.find(number))
        text.replace(at, number.size(), name);
    }
    const CoordResult r = read_coord(dir.write("gamess_named.out", text), 3);
    EXPECT_EQ(r.info, 0) << names[0];
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(r.x[i][k], last_angstrom[i][k]) << names[0];
  }
}

// GAMESS echoes its input cards, comments among them: a card that quotes a
// geometry table's heading is no table. Real runs (one printing only the
// bohr table, an optimisation printing angstrom tables) with such a card
// after their first read as without it.
TEST(QmFileCoord, AGamessInputCardQuotingAGeometryHeadingIsNoGeometryTable) {
  struct Case {
    const char* what;
    const char* file;
    int natom;
    const char* card;
  };
  const std::vector<Case> cases = {
      {"the angstrom heading, in a run of the bohr table alone", "gamess/nh3_ts_ir.out", 4,
       " INPUT CARD>!   COORDINATES OF ALL ATOMS ARE (ANGS)"},
      {"the bohr heading, in a run of the bohr table alone", "gamess/nh3_ts_ir.out", 4,
       " INPUT CARD>! ATOM      ATOMIC                      COORDINATES (BOHR)"},
      {"the angstrom heading, in an optimisation", "more/gamess/ex_opt_hessian.out", 20,
       " INPUT CARD>!   COORDINATES OF ALL ATOMS ARE (ANGS)"},
  };
  test_support::ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string real = std::string(QM_REAL_DATA_DIR) + "/" + c.file;
    std::string text = qm_test::read_file(real);
    const std::size_t first_card = text.find(" INPUT CARD>");
    ASSERT_NE(first_card, std::string::npos);
    text.insert(text.find('\n', first_card) + 1, std::string(c.card) + "\n");
    const CoordResult as_printed = read_coord(real, c.natom);
    const CoordResult with_card = read_coord(dir.write("card.out", text), c.natom);
    EXPECT_EQ(with_card.info, 0);
    EXPECT_EQ(with_card.x, as_printed.x);
  }
}

TEST(QmFileCoord, AGamessCoordinateTableWhoseRowsAreNotLabelChargeAndThreeNumbersIsRefusedNamingFileAndLine) {
  // Each case spoils a row of the last angstrom table of gamess_opt.out
  // (row 2 on line 35) or of the bohr table of gamess.out (rows 2 and 3 on
  // lines 9 and 10).
  struct Case {
    const char* what;
    const char* fixture;
    std::string old_row, new_row;
    int row, line;
    bool cut_after = false;  // the file ends where the row stood
  };
  const std::string opt_row2 = " 2           1.0   0.7567000000   0.0000000000   0.5180000000";
  const std::string bohr_row3 = " H           1.0    -1.4300000000        0.0000000000        0.9833000000\n";
  const std::vector<Case> cases = {
      {"a row of the internal-coordinate table", "gamess_opt.out", opt_row2, "   1 STRETCH   1  2   1.8  0.9", 2, 35},
      {"a value that is no number", "gamess_opt.out", opt_row2, " 2           1.0   0.7567000000   O   0.518", 2, 35},
      {"a row without its charge", "gamess.out",
       " H           1.0     1.4300000000        0.0000000000        0.9833000000",
       " H     1.4300000000        0.0000000000        0.9833000000", 2, 9},
      {"a table of two rows for three atoms", "gamess.out", bohr_row3, "\n", 3, 10},
      {"a file that ends inside the table", "gamess.out", bohr_row3, "", 3, 9, true},
  };
  test_support::ScratchDir dir;
  for (const Case& c : cases) {
    std::string text = qm_test::read_file(fixture(c.fixture));
    const std::size_t at = text.rfind(c.old_row);
    ASSERT_NE(at, std::string::npos) << c.what;
    text.replace(at, c.old_row.size(), c.new_row);
    if (c.cut_after) text.resize(at);
    const std::string file = dir.write("spoilt.out", text);
    for (const char* reader : {"coord", "nat"}) {
      const test_support::ProcessResult r = qm_test::probe({reader, file, "3"});
      EXPECT_EQ(r.status, 2) << c.what << ", " << reader << "\n" << r.out << r.err;
      EXPECT_TRUE(test_support::names_line(r.err, file, c.line)) << c.what << ", " << reader << "\n" << r.err;
      EXPECT_NE(r.err.find("atom " + std::to_string(c.row) + " of the geometry table"), std::string::npos)
          << c.what << ", " << reader << "\n" << r.err;
    }
  }
}

// A file cut inside the last number of GAMESS's table ("0.98" where
// "0.9833000000" stood) ends where that number does: the number is not
// taken, whatever it reads as. Cut right after the blanks before it, the row
// has lost its z, which is not read as missing words of a wrong row but as
// the cut it is.
TEST(QmFileCoord, AGamessTableCutInsideItsLastRowIsNotTaken) {
  const std::string bohr_row3 = " H           1.0    -1.4300000000        0.0000000000        0.9833000000\n";
  const struct {
    const char* what;
    std::size_t kept;  // characters of the row left
    std::string says;
  } cases[] = {
      {"inside the last number", bohr_row3.find("33000000"), "line 10: the file ends inside this line"},
      {"right after a blank", bohr_row3.find("0.9833"),
       "line 10: the file ends inside this line, without a line end, after 61 characters, and the read needs more "
       "than it holds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = qm_test::read_file(fixture("gamess.out"));
    const std::size_t at = text.rfind(bohr_row3);
    ASSERT_NE(at, std::string::npos);
    text.resize(at + c.kept);
    test_support::ScratchDir dir;
    const std::string file = dir.write("cut.out", text);
    for (const char* reader : {"coord", "nat"}) {
      const test_support::ProcessResult r = qm_test::probe({reader, file, "3"});
      EXPECT_EQ(r.status, 2) << reader << "\n" << r.out << r.err;
      EXPECT_NE((r.out + r.err).find("'" + file + "', " + c.says), std::string::npos)
          << reader << "\n" << r.out << r.err;
    }
  }
}

TEST(QmFileCoord, AGaussianLogWrittenWithTabsForBlanksReadsAsWrittenWithBlanks) {
  // Every blank of gaussian_opt.log a tab: the headings found with their
  // blanks ignored, and the rows split into words, as before.
  std::string text = qm_test::read_file(fixture("gaussian_opt.log"));
  for (char& c : text)
    if (c == ' ') c = '\t';
  test_support::ScratchDir dir;
  const std::string file = dir.write("tabs.log", text);
  const CoordResult tabbed = read_coord(file, 3);
  EXPECT_EQ(tabbed.info, 0);
  EXPECT_EQ(tabbed.x, read_coord(fixture("gaussian_opt.log"), 3).x);
  rt::Array<int, 1> nat("nat", 3);
  int info = 99;
  lib::qm_file_nat(file, 3, nat, info);
  EXPECT_EQ(std::vector<int>(nat.begin(), nat.end()), (std::vector<int>{8, 1, 1}));
}

TEST(QmFileCoord, LayoutsWithoutTheirTableReportInfoAndKeepTheCoordinates) {
  struct Case {
    const char* what;
    std::string file;
  };
  test_support::ScratchDir dir;
  const std::vector<Case> cases = {
      {"a Gaussian log without a coordinate table", fixture("gaussian_thermo.log")},
      {"a checkpoint (no layout)", fixture("gaussian.fchk")},
      {"a CIF (no layout)", fixture("nacl.cif")},
      {"a Q-Chem output without orientation", dir.write("q.out", " Q-Chem 5.1, Q-Chem, Inc., Pleasanton\n")},
      {"an ORCA file without atoms", dir.write("o.hess", "$orca_hessian_file\n$end\n")},
      {"a VASP output without positions", dir.write("v.out", " vasp.5.4.4 (build)\n")},
      {"a GAMESS output with neither table", dir.write("g.out", " *  GAMESS VERSION = 2018  *\n")},
      {"a NUMFORCE file without a Coordinate heading", dir.write("n.out", " NUMERICAL FREQUENCY\n")},
  };
  for (const Case& c : cases) {
    const CoordResult r = read_coord(c.file, 2);
    EXPECT_EQ(r.info, -1) << c.what;
    EXPECT_EQ(r.x, (Geometry{{preset, preset, preset}, {preset, preset, preset}})) << c.what;
  }
}

// One SCF/3-21G water whose input wrote the geometry in angstrom, au, bohr,
// pm and nm (tests/data/qc/water_units_nwchem): each table is read in the
// unit its heading names, and every file gives the input's positions, (0,
// 0, 0.1173) and (0, +-0.7572, -0.4692) angstrom, in bohr to 1e-8 (the
// a.u. table prints eight decimals), with the atoms' elements and masses; the
// masses are those of the frequency task's atom table, so no atom carries a
// mass of its own.
TEST(QmFileCoord, AnNwchemGeometryInAngstromBohrPicometerOrNanometerIsTheSameState) {
  const Geometry input = in_bohr({{0.0, 0.0, 0.1173}, {0.0, 0.7572, -0.4692}, {0.0, -0.7572, -0.4692}});
  for (const char* name : {"w_angstrom.out", "w_au.out", "w_bohr.out", "w_pm.out", "w_nm.out"}) {
    SCOPED_TRACE(name);
    const std::string file = std::string(QC_DATA_DIR) + "/water_units_nwchem/" + name;
    const CoordResult r = read_coord(file, 3);
    EXPECT_EQ(r.info, 0);
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(r.x[i][k], input[i][k], 1e-8) << "atom " << i + 1 << " k " << k;
    rt::Array<int, 1> nat("nat", 3);
    rt::Array<double, 1> mass("mass", 3);
    int info = 99;
    lib::qm_file_nat(file, 3, nat, info);
    EXPECT_EQ(std::vector<int>(nat.begin(), nat.end()), (std::vector<int>{8, 1, 1}));
    std::vector<lib::StatedMass> stated;
    lib::qm_file_mass(file, 3, mass, info, &stated);
    // NWChem's 15.994910 and 1.007825 to 1e-6 of each: the element
    // table's 15.99491464, which NWChem prints to six decimals.
    EXPECT_NEAR(mass(1), 15.994910, 1e-6 * 15.994910);
    EXPECT_NEAR(mass(2), 1.007825, 1e-6 * 1.007825);
    EXPECT_TRUE(stated.empty());
  }
}

// A table in a unit NWChem 7.0.2 does not print (a later version's, or a
// damaged heading) is not read in a unit guessed for it.
TEST(QmFileCoord, AnNwchemTableInAnotherUnitIsARunTimeErrorNamingTheHeading) {
  test_support::ScratchDir dir;
  std::string text = qm_test::read_file(std::string(QC_DATA_DIR) + "/water_units_nwchem/w_pm.out");
  text.replace(text.find("in picometer"), 12, "in furlongs ");
  const std::string file = dir.write("w.out", text);
  const qm_test::Ending end = ending_of([&] { read_coord(file, 3); });
  EXPECT_EQ(end.status, 2);
  EXPECT_NE(end.message.find("w.out': line 102 prints"), std::string::npos) << end.message;
  EXPECT_NE(end.message.find("prints the coordinates in a unit the reader does not know"), std::string::npos)
      << end.message;
  EXPECT_NE(end.message.find("\"Output coordinates in furlongs\""), std::string::npos) << end.message;
}

// A heading whose unit word disagrees with the numbers under it (a
// picometer table headed "angstroms", "a.u." or "nanometer"; an angstrom
// table headed "a.u.") would give positions 0.53 to 1000 times those the run
// computed with; the frequency task's atom table, in bohr, shows the unit
// the numbers are in, and the run stops (status 1) naming the heading, its
// line and that unit. The factors: 100 pm to the angstrom, 52.9 pm to the
// bohr, 1000 pm to the nanometer, 0.529 angstrom to the bohr.
TEST(QmFileCoord, AnNwchemHeadingWhoseUnitDisagreesWithItsNumbersStopsTheRunNamingTheHeading) {
  struct Case {
    const char* file;
    const char* unit;
    const char* heading;
    const char* fits;
    const char* ratio;
  };
  const std::vector<Case> cases = {
      {"w_pm.out", "picometer", "angstroms", "picometer", "100"},
      {"w_pm.out", "picometer", "a.u.", "picometer", "52.9"},
      {"w_pm.out", "picometer", "nanometer", "picometer", "1000"},
      {"w_angstrom.out", "angstroms", "a.u.", "angstroms", "0.529"},
  };
  test_support::ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " headed " + c.heading);
    std::string text = qm_test::read_file(std::string(QC_DATA_DIR) + "/water_units_nwchem/" + c.file);
    const std::string was = std::string("Output coordinates in ") + c.unit;
    ASSERT_NE(text.find(was), std::string::npos);
    text.replace(text.find(was), was.size(), std::string("Output coordinates in ") + c.heading);
    const std::string file = dir.write("w.out", text);
    const test_support::ProcessResult r = qm_test::probe({"coord", file, "3"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("Error! " + file + ", line 102: the heading \"Output coordinates in " + c.heading),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(std::string("stands over a table whose numbers are in ") + c.fits + ": read in " +
                         c.heading + ", its atoms lie " + c.ratio + " times as far apart"),
              std::string::npos)
        << r.out;
  }
}

TEST(QmFileCoord, AnNwchemLogWithoutItsTableIsARunTimeErrorNamingTheFile) {
  test_support::ScratchDir dir;
  const std::string file = dir.write("nw.out", " Northwest Computational Chemistry Package (NWChem) 7.0.2\n");
  const qm_test::Ending end = ending_of([&] { read_coord(file, 2); });
  EXPECT_EQ(end.status, 2);
  EXPECT_NE(end.message.find("nw.out"), std::string::npos) << end.message;
  EXPECT_NE(end.message.find("Output coordinates in angstroms"), std::string::npos) << end.message;
}

TEST(QmFileCoord, StopsNamingTheFileAndTheMissingHeadingWhenTheCoordinateTableOfChemShellMolproOrTurbomoleIsMissing) {
  test_support::ScratchDir dir;
  struct Case {
    std::string file;
    const char* program;
    const char* lacks;  // what the third line says the file lacks
  };
  const std::vector<Case> cases = {
      // Its heading stands in column 2, not in columns 32 to 48.
      {fixture("chemshell_turbomole.out"), "ChemShell", "\"Input Coordinates\" in columns 32 to 48"},
      {fixture("molpro_eof.out"), "Molpro", "\"Dump information in style XYZ to output\""},
      {dir.write("tm.out", " force : TURBOMOLE V7-2\n"), "TURBOMOLE", "\"atomic coordinates\""},
  };
  for (const Case& c : cases) {
    const test_support::ProcessResult r = qm_test::probe({"coord", c.file, "3"});
    EXPECT_EQ(r.status, 1) << c.program;
    EXPECT_EQ(r.out, std::string(" Error!\n Can not find coordinate in ") + c.program + " output file, stop!\n" +
                         " The file " + c.file + " has no line " + c.lacks +
                         "; the geometry is read below that line.\n");
  }
}

TEST(QmFileCoord, AnAtomCountBelowOneStopsBeforeTheFileIsRead) {
  for (const char* count : {"0", "-3"}) {
    const test_support::ProcessResult r = qm_test::probe({"coord", fixture("no_such_file.out"), count});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, std::string("  Error!\n  natom =") + std::string(20 - std::string(count).size(), ' ') + count +
                         "\n  Stop!\n");
  }
}

}  // namespace
}  // namespace coordinate_test

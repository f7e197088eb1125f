// The readers on real outputs of Gaussian 16 and 09, Q-Chem, Molpro, GAMESS,
// Turbomole and NWChem (tests/data/real, from cclib's regression data). The
// expected values are what those files print, at the lines their README and
// the comments below name.
#include <gtest/gtest.h>

#include <cmath>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "c_written_checkpoint.hpp"
#include "qm/qm_file.hpp"
#include "qm_test_support.hpp"
#include "rt/array.hpp"
#include "rt/text.hpp"
#include "scratch_dir.hpp"

namespace real_outputs_test {
namespace {

std::string real(const std::string& name) { return std::string(QM_REAL_DATA_DIR) + "/" + name; }

// A copy of a file with one piece of text replaced, in dir.
std::string edited_copy(const test_support::ScratchDir& dir, const std::string& from, const std::string& name,
                        const std::string& old_text, const std::string& new_text) {
  std::string text = qm_test::read_file(from);
  const std::size_t at = text.find(old_text);
  EXPECT_NE(at, std::string::npos) << old_text;
  if (at != std::string::npos) text.replace(at, old_text.size(), new_text);
  return dir.write(name, text);
}

// A Turbomole banner line of version 7.4 and later in place of the 5.9 one.
const std::string turbomole_59_banner = "TURBOMOLE V5-9-0";
const std::string turbomole_741_banner = "TURBOMOLE rev. V7.4.1";

// One row: the file, then what the detection and the atom count give.
struct RealFile {
  const char* what;
  std::string file;
  const char* type;
  const char* version;
  int type_info;
  int natom;
};

void PrintTo(const RealFile& c, std::ostream* os) { *os << c.what; }

class ReadsRealFile : public testing::TestWithParam<RealFile> {};

TEST_P(ReadsRealFile, TypeVersionAndAtomCount) {
  const RealFile& c = GetParam();
  const qm_test::Detected d = qm_test::detected_type(c.file);
  EXPECT_EQ(d.type, c.type);
  EXPECT_EQ(d.version, c.version);
  EXPECT_EQ(d.info, c.type_info);
  int natom = -1;
  int info = 99;
  lib::qm_file_natom(c.file, natom, info);
  EXPECT_EQ(natom, c.natom);
  EXPECT_EQ(info, 0);
}

INSTANTIATE_TEST_SUITE_P(
    EveryRealFile, ReadsRealFile,
    testing::Values(
        // Banner word ES64L-G16RevA.03 (line 77); NAtoms= 20 (line 130).
        RealFile{"Gaussian 16 frequency log", real("gaussian/dvb_ir.out"), "GAUSSIAN LOG", "G16RevA.03", 2, 20},
        // "Number of atoms  I  20" (line 3).
        RealFile{"its formatted checkpoint", real("gaussian/dvb_ir.fchk"), "GAUSSIAN FCHK", "UNKNOWN", -1, 20},
        // EM64M-G09RevA.02 (line 78); NAtoms= 6 comes after the orientation tables (line 185).
        RealFile{"Gaussian 09 anharmonic log of methanol", real("gaussian/ch3oh-freq.g09"), "GAUSSIAN LOG",
                 "G09RevA.02", 2, 6},
        RealFile{"its formatted checkpoint", real("gaussian/ch3oh-freq.fchk"), "GAUSSIAN FCHK", "UNKNOWN", -1, 6},
        RealFile{"Gaussian 16 TD-DFT log", real("gaussian/dvb_td.out"), "GAUSSIAN LOG", "G16RevA.03", 2, 20},
        // "Q-Chem 5.1, Q-Chem, Inc., Pleasanton" (line 6): word 2 without its comma.
        RealFile{"Q-Chem divinylbenzene", real("qchem/dvb_ir.out"), "QCHEM", "5.1", 0, 20},
        RealFile{"Q-Chem water", real("qchem/water_ir.out"), "QCHEM", "5.1", 0, 3},
        // The banner of line 51 has MOLPRO in columns 62 to 67 and gives no version.
        RealFile{"Molpro 2018.2", real("molpro/dvb_ir.out"), "MOLPRO", "as before", 3, 20},
        // "GAMESS VERSION = 30 SEP 2018 (R3)" (line 22); TOTAL NUMBER OF ATOMS = 20.
        RealFile{"GAMESS divinylbenzene", real("gamess/dvb_ir.out"), "GAMESS_US", "30 SEP 2018 (R3)", 0, 20},
        RealFile{"GAMESS ammonia transition state", real("gamess/nh3_ts_ir.out"), "GAMESS_US", "30 SEP 2018 (R3)",
                 0, 4},
        // "TURBOMOLE V5-9-0" (line 4); "total:   20" of the basis table (line 100).
        RealFile{"Turbomole 5.9 aoforce", real("turbomole/aoforce.out"), "TURBOMOLE", "5 9 0", 1, 20},
        // "(NWChem) 7.0.2" (line 6); the geometry table's 20 rows.
        RealFile{"NWChem 7.0.2", real("nwchem/dvb_ir.out"), "NWCHEM", "7.0.2", 0, 20},
        // "GAMESS VERSION = 22 NOV 2004 (R1)" (line 13); TOTAL NUMBER OF ATOMS = 20 (line 438).
        RealFile{"GAMESS 2004 optimisation followed by the Hessian", real("more/gamess/ex_opt_hessian.out"),
                 "GAMESS_US", "22 NOV 2004 (R1)", 0, 20},
        RealFile{"GAMESS 2006 ammonia labelled with element names", real("more/gamess/nh3_ts_ir_2006.out"),
                 "GAMESS_US", "22 FEB 2006 (R2)", 0, 4},
        // EM64L-G09RevD.01 (line 76); NAtoms= 20 (line 127).
        RealFile{"Gaussian 09 log paired with another run's checkpoint", real("more/gaussian-mismatch/dvb_ir.out"),
                 "GAUSSIAN LOG", "G09RevD.01", 2, 20},
        RealFile{"that other run's checkpoint", real("more/gaussian-mismatch/dvb_ir.fchk"), "GAUSSIAN FCHK",
                 "UNKNOWN", -1, 20},
        // "$atoms" then 5 (line 137).
        RealFile{"ORCA 3.0.2 Hessian file", real("more/orca3/test_orca_v3.0.2.hess"), "ORCA_HESSIAN", "0", 0, 5}),
    [](const testing::TestParamInfo<RealFile>& info) { return "file" + std::to_string(info.index); });

TEST(QmRealTurbomole, RecognisesTheRevisionBannerOfVersion74AndLaterWithItsVersionDigits) {
  test_support::ScratchDir dir;
  const std::string copy = edited_copy(dir, real("turbomole/aoforce.out"), "aoforce.out", turbomole_59_banner,
                                       turbomole_741_banner);
  const qm_test::Detected d = qm_test::detected_type(copy);
  EXPECT_EQ(d.type, "TURBOMOLE");
  EXPECT_EQ(d.version, "7.4.1");
  EXPECT_EQ(d.info, 1);
  int natom = -1;
  int info = 99;
  lib::qm_file_natom(copy, natom, info);
  EXPECT_EQ(natom, 20);

  // A banner that only resembles either form is still not Turbomole.
  const std::string near_miss = edited_copy(dir, real("turbomole/aoforce.out"), "near.out", turbomole_59_banner,
                                            "TURBOMOLE revision 7.4.1");
  EXPECT_EQ(qm_test::detected_type(near_miss).type, "as before");
  EXPECT_EQ(qm_test::detected_type(near_miss).info, -1);
}

TEST(QmRealTurbomole, ACouplingOutputWithTheRevisionBannerReadsItsVersionAsSevenPointFour) {
  // The three-part version 7.4.1 is no number; read as 7.4 it chooses the
  // newer coupling rows (a blank before each value), as 7.2 does. Values of
  // the fixture from make_coupling_fixtures.py.
  test_support::ScratchDir dir;
  const std::string copy = edited_copy(dir, qm_test::fixture("nacme_turbomole_v72.out"), "egrad.out",
                                       "TURBOMOLE V7.2", turbomole_741_banner);
  rt::Array<double, 2> nacme("nacme", 3, 7);
  rt::Array<double, 2> tranele("tranele", 3, 7);
  double e_vert = 0.0;
  int info = 99;
  lib::qm_file_nacme(copy, 7, nacme, tranele, e_vert, info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(e_vert, 0.2345678901);
  EXPECT_EQ(nacme(1, 1), 0.01234567);
  EXPECT_EQ(nacme(2, 1), -0.1111111);
  EXPECT_EQ(nacme(3, 2), 0.008765432);
  EXPECT_EQ(nacme(1, 7), -0.007891234);
  EXPECT_EQ(nacme(3, 7), -0.003210987);
}

TEST(QmRealGaussian, TheTdDftLogGivesItsLastEnergiesAndTheFirstStatesTransitionDipole) {
  // SCF Done (line 446), Total Energy (line 655) of state 1 (Excited State 1,
  // line 643), row 1 of the transition-dipole table (line 589).
  rt::Array<double, 1> energy("energy", 2);
  rt::Array<double, 1> dipole("dipole", 3);
  int info = 99;
  lib::qm_file_energy2(real("gaussian/dvb_td.out"), energy, dipole, info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(energy(1), -382.308266602);
  EXPECT_EQ(energy(2), -382.112205281);
  EXPECT_EQ(dipole(1), 0.1090);
  EXPECT_EQ(dipole(2), -1.1375);
  EXPECT_EQ(dipole(3), 0.0);
}

TEST(QmRealGaussian, TheTdDftLogHasNoCouplingsAndTheCouplingReaderSaysSo) {
  // Neither the transition-field table nor the coupling table is in the file.
  const test_support::ProcessResult r = qm_test::probe({"nacme", real("gaussian/dvb_td.out"), "20"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "ERROR: The segment Center Atomic Nonadiabatic Coup not found!\nSTOP\n");
}

// Molpro's 20 atoms in the order of its tables: C x8, H x4, C x2, H x6.
const std::vector<int> molpro_nat = {6, 6, 6, 6, 6, 6, 6, 6, 1, 1, 1, 1, 6, 6, 1, 1, 1, 1, 1, 1};

TEST(QmRealMolpro, ReadsTheMassesOfTwentyAtomsFromTheirTwoLines) {
  // "Atomic Masses" (line 787), then "   1- 10 ..." and "  11- 20 ...":
  // Molpro's average masses C 12.011000, H 1.007940.
  rt::Array<double, 1> mass("mass", 20);
  int info = 99;
  lib::qm_file_mass(real("molpro/dvb_ir.out"), 20, mass, info);
  EXPECT_EQ(info, 0);
  for (int a = 1; a <= 20; ++a)
    EXPECT_EQ(mass(a), molpro_nat[a - 1] == 6 ? 12.011 : 1.00794) << "atom " << a;
}

TEST(QmRealMolpro, ReadsTheAtomicNumbersAndTheWholeHessian) {
  rt::Array<int, 1> nat("nat", 20);
  int info = 99;
  lib::qm_file_nat(real("molpro/dvb_ir.out"), 20, nat, info);
  EXPECT_EQ(std::vector<int>(nat.begin(), nat.end()), molpro_nat);

  // "Force Constants" (line 382): twelve lower-triangle blocks of five
  // columns; the first rows read CX1 0.7056612, CY1 0.0038355 0.7252362, and
  // the last HZ20 0.0000000 0.0000228 0.0000000 0.0000000 0.0251624.
  rt::Array<double, 2> fc("fc", 60, 60);
  fc.fill(42.0);
  lib::qm_file_fc(real("molpro/dvb_ir.out"), 20, fc, info);
  EXPECT_EQ(fc(1, 1), 0.7056612);
  EXPECT_EQ(fc(2, 1), 0.0038355);
  EXPECT_EQ(fc(2, 2), 0.7252362);
  EXPECT_EQ(fc(60, 57), 0.0000228);
  EXPECT_EQ(fc(60, 60), 0.0251624);
  for (int i = 1; i <= 60; ++i)
    for (int j = 1; j < i; ++j) EXPECT_EQ(fc(j, i), fc(i, j)) << i << "," << j;
}

TEST(QmRealMolpro, WithoutAnXyzDumpTheCoordinateReaderStopsSayingWhatTheFileLacks) {
  const std::string file = real("molpro/dvb_ir.out");
  const test_support::ProcessResult r = qm_test::probe({"coord", file, "20"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, " Error!\n Can not find coordinate in Molpro output file, stop!\n The file " + file +
                       " has no line \"Dump information in style XYZ to output\"; the geometry is read below that"
                       " line.\n");
}

// GAMESS 2004: an optimisation prints a table in angstrom at every step;
// the last, under "EQUILIBRIUM GEOMETRY LOCATED" (line 14114), is the geometry
// of the Hessian. Its rows begin with the label (C, H) and its nuclear charge.
TEST(QmRealGamess, AnOptimisationGivesTheEquilibriumTableAndTheAtomicNumbersOfItsCharges) {
  const std::string file = real("more/gamess/ex_opt_hessian.out");
  rt::Array<double, 2> x("x", 3, 20);
  int info = 99;
  lib::qm_file_coord(file, 20, x, info);
  EXPECT_EQ(info, 0);
  // Rows 1 and 20 of that table (lines 14117 and 14136), in angstrom.
  const double angstrom_per_bohr = 0.529177249;
  EXPECT_DOUBLE_EQ(x(1, 1), 0.2822741363 / angstrom_per_bohr);
  EXPECT_DOUBLE_EQ(x(2, 1), 0.2843532187 / angstrom_per_bohr);
  EXPECT_DOUBLE_EQ(x(3, 1), -1.1443947351 / angstrom_per_bohr);
  EXPECT_DOUBLE_EQ(x(1, 20), 5.7888955742 / angstrom_per_bohr);
  EXPECT_DOUBLE_EQ(x(3, 20), -0.3656407371 / angstrom_per_bohr);

  rt::Array<int, 1> nat("nat", 20);
  lib::qm_file_nat(file, 20, nat, info);
  for (int a = 1; a <= 20; ++a) EXPECT_EQ(nat(a), a <= 10 ? 6 : 1) << "atom " << a;
}

TEST(QmRealGamess, ElementNamesAsLabelsGiveTheAtomicNumbersOfTheirNuclearCharges) {
  // "NITROGEN 7.0", "HYDROGEN 1.0" (lines 87 to 90): no symbol matches the
  // names, the charges name the elements.
  const std::string file = real("more/gamess/nh3_ts_ir_2006.out");
  rt::Array<int, 1> nat("nat", 4);
  int info = 99;
  lib::qm_file_nat(file, 4, nat, info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(std::vector<int>(nat.begin(), nat.end()), (std::vector<int>{7, 1, 1, 1}));
  rt::Array<double, 2> x("x", 3, 4);
  lib::qm_file_coord(file, 4, x, info);
  EXPECT_EQ(x(1, 2), -0.9227457891);
  EXPECT_EQ(x(2, 2), 1.5982425889);
  EXPECT_EQ(x(1, 4), 1.8454915779);
  rt::Array<double, 1> mass("mass", 4);
  lib::qm_file_mass(file, 4, mass, info);
  EXPECT_EQ(std::vector<double>(mass.begin(), mass.end()), (std::vector<double>{14.00307, 1.00782, 1.00782, 1.00782}));
}

// ORCA 3 writes the $hessian (line 13) in blocks of six columns under a line
// of their indices 0 to 5, 6 to 11, 12 to 14; ORCA's two triangles are
// averaged.
TEST(QmRealOrca, AnOrca3HessianIsReadInBlocksOfSixColumns) {
  rt::Array<double, 2> fc("fc", 15, 15);
  int info = 99;
  lib::qm_file_fc(real("more/orca3/test_orca_v3.0.2.hess"), 5, fc, info);
  EXPECT_EQ(info, 0);
  // Row 0 column 5 and row 5 column 0 (the last column of the first block).
  EXPECT_EQ(fc(1, 6), 0.5 * (0.000000 + 0.000000));
  EXPECT_EQ(fc(1, 4), 0.5 * (-0.341891 + -0.341984));
  // Row 0 column 6 (first column of the second block) and row 6 column 0.
  EXPECT_EQ(fc(1, 7), 0.5 * (-0.075684 + -0.075716));
  EXPECT_EQ(fc(7, 1), fc(1, 7));
  // Row 11 column 11 and row 14 column 14, the last value of the matrix.
  EXPECT_EQ(fc(12, 12), 0.256265);
  EXPECT_EQ(fc(15, 15), 0.256265);
  EXPECT_EQ(fc(15, 13), 0.5 * (-0.087909 + -0.087891));
}

TEST(QmRealOrca, AHeaderLineThatIsNotTheNextColumnIndicesIsRefusedNamingFileAndLine) {
  // The header of the second block (line 31) altered: indices that skip a
  // column, that restart, and that run past the matrix.
  const std::string header = "                  6          7          8          9         10         11    ";
  const std::vector<std::pair<std::string, std::string>> spoilt = {
      {"                  6          7          8          9         10         12    ",
       "the column labelled \"12\" stands where column 11 of the Hessian under \"$hessian\" belongs"},
      {"                  0          1          2          3          4          5    ",
       "the column labelled \"0\" stands where column 6 of the Hessian under \"$hessian\" belongs"},
      {"                  6          7          8          9         10         11         12         13         14"
       "         15",
       "the line of column labels over the block from column 7 of the Hessian under \"$hessian\" holds 10 words "
       "where 9 belong"},
  };
  test_support::ScratchDir dir;
  for (const auto& [line, says] : spoilt) {
    const std::string file =
        edited_copy(dir, real("more/orca3/test_orca_v3.0.2.hess"), "spoilt.hess", header, line);
    const test_support::ProcessResult r = qm_test::probe({"fc", file, "5"});
    EXPECT_EQ(r.status, 2) << line << "\n" << r.out << r.err;
    EXPECT_NE(r.err.find("'" + file + "', line 31: " + says), std::string::npos) << r.err;
  }
}

// The atoms of a Gaussian 16 checkpoint: "Atomic numbers" (line 20) and
// "Current cartesian coordinates" (line 30, the last row on line 42), in bohr.
TEST(QmRealGaussian, ACheckpointGivesTheAtomicNumbersAndCoordinatesOfItsHessian) {
  rt::Array<int, 1> nat("nat", 20);
  rt::Array<double, 2> x("x", 3, 20);
  int info = 99;
  lib::qm_file_checkpoint_geometry(real("gaussian/dvb_ir.fchk"), 20, nat, x, info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(std::vector<int>(nat.begin(), nat.end()),
            (std::vector<int>{6, 6, 6, 6, 6, 1, 1, 1, 6, 6, 1, 1, 1, 6, 1, 6, 1, 1, 6, 1}));
  EXPECT_EQ(x(1, 1), 5.09177602E-01);
  EXPECT_EQ(x(2, 1), 2.66473705E+00);
  EXPECT_EQ(x(3, 1), 2.46519033E-30);
  EXPECT_EQ(x(1, 20), 4.46874611E+00);
  EXPECT_EQ(x(2, 20), 1.53642467E+00);

  // A log has no checkpoint layout.
  lib::qm_file_checkpoint_geometry(real("gaussian/dvb_ir.out"), 20, nat, x, info);
  EXPECT_EQ(info, -1);
}

// The checkpoint as a program written in C writes it (printf("%16.8e"),
// its round-off zeros with three-digit exponents that touch the value before
// them): read by its fields, it gives the values of Gaussian's own file, the
// round-off zeros as the C library reads their text.
TEST(QmRealGaussian, ACheckpointWrittenByCsPrintfGivesTheValuesOfGaussiansOwn) {
  const int natom = 20, n3 = 60;
  test_support::ScratchDir dir;
  const test_support::CWrittenCheckpoint c =
      test_support::c_written_checkpoint(qm_test::read_file(real("gaussian/dvb_ir.fchk")));
  ASSERT_GT(c.touching, 0);
  const std::string file = dir.write("c.fchk", c.text);
  struct Read {
    rt::Array<int, 1> nat{"nat", natom};
    rt::Array<double, 2> x{"x", 3, natom};
    rt::Array<double, 1> mass{"mass", natom};
    rt::Array<double, 2> fc{"fc", n3, n3};
  };
  const auto read = [&](const std::string& f, Read& r) {
    int info = 99;
    lib::qm_file_checkpoint_geometry(f, natom, r.nat, r.x, info);
    EXPECT_EQ(info, 0) << f;
    lib::qm_file_mass(f, natom, r.mass, info);
    EXPECT_EQ(info, 0) << f;
    lib::qm_file_fc(f, natom, r.fc, info);
    EXPECT_EQ(info, 0) << f;
  };
  Read gaussian, c_written;
  read(real("gaussian/dvb_ir.fchk"), gaussian);
  read(file, c_written);
  int tiny = 0;
  for (int a = 1; a <= natom; ++a) {
    EXPECT_EQ(c_written.nat(a), gaussian.nat(a)) << a;
    EXPECT_EQ(c_written.mass(a), test_support::c_written_value(gaussian.mass(a))) << a;
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(c_written.x(k, a), test_support::c_written_value(gaussian.x(k, a))) << k << ", " << a;
      if (std::fabs(c_written.x(k, a)) < 1e-99 && c_written.x(k, a) != 0.0) ++tiny;
    }
  }
  for (int j = 1; j <= n3; ++j)
    for (int i = 1; i <= n3; ++i)
      ASSERT_EQ(c_written.fc(i, j), test_support::c_written_value(gaussian.fc(i, j))) << i << ", " << j;
  EXPECT_GT(tiny, 0);  // the coordinates hold three-digit exponents
}

TEST(QmRealGaussian, ACheckpointWithoutItsAtomsOrWithOtherCountsIsRefused) {
  test_support::ScratchDir dir;
  const std::string real_fchk = real("gaussian/dvb_ir.fchk");
  const std::string no_numbers =
      edited_copy(dir, real_fchk, "a.fchk", "Atomic numbers                             I",
                  "Atomic charges                             I");
  const std::string no_coordinates =
      edited_copy(dir, real_fchk, "b.fchk", "Current cartesian coordinates", "Previous cartesian coordinates");
  const std::string other_count =
      edited_copy(dir, real_fchk, "c.fchk", "Current cartesian coordinates              R   N=          60",
                  "Current cartesian coordinates              R   N=          57");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {no_numbers, "Error! The checkpoint file " + no_numbers +
                       " has no section \"Atomic numbers\", so it cannot be matched with its log. Stop!"},
      {no_coordinates, "Error! The checkpoint file " + no_coordinates +
                           " has no section \"Current cartesian coordinates\", so it cannot be matched with its log."
                           " Stop!"},
      {other_count, "Error! \"Current cartesian coordinates\" of the checkpoint file " + other_count +
                        " (line 30) counts N= 57 values; 60 are expected. Stop!"},
  };
  for (const auto& [file, message] : cases) {
    const test_support::ProcessResult r = qm_test::probe({"checkpoint", file, "20"});
    EXPECT_EQ(r.status, 1) << file;
    EXPECT_EQ(r.out, " " + message + "\n") << file;
  }
}

// Q-Chem water: "Hessian of the SCF Energy" on line 268, its blocks of six
// and three columns on lines 269 to 288.
TEST(QmRealQchem, AHessianThatTheFileCutsShortIsARunTimeErrorNamingItsHeadingBlockAndRow) {
  std::string text = qm_test::read_file(real("qchem/water_ir.out"));
  struct Case {
    int lines;  // the file cut after so many
    std::string where;
  };
  const std::vector<Case> cases = {
      {275, "the file ends after its line 275, where (line 276) row 7"},
      {278, "the file ends after its line 278, where (line 279) the line of column labels over the block from column 7"},
      {285, "the file ends after its line 285, where (line 286) row 7"},
  };
  test_support::ScratchDir dir;
  for (const Case& c : cases) {
    std::size_t at = 0;
    for (int k = 0; k < c.lines; ++k) at = text.find('\n', at) + 1;
    const std::string file = dir.write("cut.out", text.substr(0, at));
    const test_support::ProcessResult r = qm_test::probe({"fc", file, "3"});
    EXPECT_EQ(r.status, 2) << c.lines;
    EXPECT_EQ(r.err, "Error: '" + file + "': " + c.where +
                         " of the Hessian under \"Hessian of the SCF Energy\" (line 268) belongs (is the file cut?)\n")
        << c.lines;
  }
}

}  // namespace
}  // namespace real_outputs_test

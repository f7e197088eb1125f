// Cartesian force constants: each program's Hessian layout, the completion of
// printed triangles, NWChem's mass-weighted matrix turned back, and what a
// file without its matrix does.
//
// The hessian_* fixtures print one symmetric test Hessian (the formula below,
// also in tests/data/qm/make_hessian_fixtures.py) in every layout; whatever
// the layout, the reader must give it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "geometry/mass_weighting.hpp"
#include "math/diag_symm.hpp"
#include "qm/qm_file.hpp"
#include "qm_test_support.hpp"
#include "rt/array.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"

namespace force_constant_test {
namespace {

using qm_test::ending_of;
using qm_test::fixture;
using qm_test::nwchem_log;

constexpr double preset = -7.0;

// Multiples of 1/64, exact in binary and in six decimals.
double test_hessian(int i, int j) {
  return ((7 * i * j + 3 * (i + j)) % 41 - 20) / 64.0 + (i == j ? 2.0 : 0.0);
}

struct FcResult {
  rt::Array<double, 2> fc;
  int info = 99;
};

FcResult read_fc(const std::string& file, int natom) {
  const int n3 = 3 * natom;
  FcResult r{rt::Array<double, 2>("fc", n3, n3)};
  r.fc.fill(preset);
  lib::qm_file_fc(file, natom, r.fc, r.info);
  return r;
}

struct LayoutCase {
  const char* what;
  std::string file;
  int natom;
  double tolerance;  // 0: exactly
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.what; }

class ReadsTheTestHessian : public testing::TestWithParam<LayoutCase> {};

TEST_P(ReadsTheTestHessian, BackInFull) {
  const LayoutCase& c = GetParam();
  const FcResult r = read_fc(c.file, c.natom);
  EXPECT_EQ(r.info, 0);
  const int n3 = 3 * c.natom;
  for (int j = 1; j <= n3; ++j)
    for (int i = 1; i <= n3; ++i) {
      if (c.tolerance == 0.0)
        ASSERT_EQ(r.fc(i, j), test_hessian(i, j)) << "fc(" << i << "," << j << ")";
      else
        ASSERT_NEAR(r.fc(i, j), test_hessian(i, j), c.tolerance) << "fc(" << i << "," << j << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryLayout, ReadsTheTestHessian,
    testing::Values(
        LayoutCase{"ChemShell, 4 atoms: blocks of 9 and 3 columns; the printed lower triangle wins over the upper",
                   fixture("hessian_chemshell.out"), 4, 0.0},
        LayoutCase{"Molpro, 6 atoms: lower-triangle blocks of 5, 5, 5 and 3 columns, mirrored",
                   fixture("hessian_molpro.out"), 6, 0.0},
        LayoutCase{"Turbomole, 3 atoms: rows of 1 to 6 values, then a block of 3; a 'cd' label is passed over",
                   fixture("hessian_turbomole.out"), 3, 0.0},
        LayoutCase{"NWChem: the last of two mass-weighted sections, times sqrt(m_i m_j) / 1000",
                   fixture("hessian_nwchem.out"), 4, 1e-12},
        LayoutCase{"ORCA: the mean of a triangle printed too high and one printed too low",
                   fixture("hessian_orca.hess"), 3, 0.0},
        LayoutCase{"Q-Chem: the Final Hessian after an SCF one", fixture("hessian_qchem_final.out"), 3, 0.0},
        LayoutCase{"Q-Chem without a Final Hessian: the last SCF one", fixture("hessian_qchem_scf.out"), 3, 0.0},
        LayoutCase{"GAMESS, 3 atoms: (20x,6f9.6) then (20x,3f9.6), lower triangle", fixture("hessian_gamess.out"), 3,
                   0.0},
        LayoutCase{"Gaussian checkpoint with a count of 45", fixture("hessian45.fchk"), 3, 0.0},
        LayoutCase{"Gaussian checkpoint with a count of 50: the first 45 values", fixture("hessian50.fchk"), 3, 0.0},
        LayoutCase{"NUMFORCE: rows that run over two lines", fixture("hessian_numforce.out"), 3, 0.0}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return "case" + std::to_string(info.index); });

// The frequencies NWChem printed ("P.Frequency", modes 7-12) for formaldehyde
// and its cation (tests/data/qc/h2co_nwchem/README.md).
struct NwchemCase {
  const char* log;
  std::vector<double> frequencies;
};

TEST(QmFileFc, TheNwchemHessiansGiveTheFrequenciesNwchemPrinted) {
  const std::vector<NwchemCase> cases = {
      {"h2co_s0.out", {1198.45, 1279.59, 1563.10, 1849.95, 2916.63, 2967.66}},
      {"h2co_cation.out", {869.47, 1070.62, 1273.76, 1703.99, 2834.98, 2927.48}},
  };
  constexpr double amu_to_electron_mass = 1822.88853;
  constexpr double hartree_to_wavenumber = 219474.6307;
  for (const NwchemCase& c : cases) {
    const std::string log = nwchem_log(c.log);
    const int natom = 4;
    const int n3 = 3 * natom;
    const FcResult r = read_fc(log, natom);
    ASSERT_EQ(r.info, 0) << c.log;
    rt::Array<double, 1> mass("mass", natom);
    int info = 0;
    lib::qm_file_mass(log, natom, mass, info);
    rt::Array<double, 1> sqtmass("sqtmass", n3);
    for (int k = 1; k <= n3; ++k) sqtmass(k) = std::sqrt(amu_to_electron_mass * mass((k - 1) / 3 + 1));
    rt::Array<double, 2> fc = r.fc;
    rt::Array<double, 2> fcm("fcm", n3, n3);
    lib::fc_to_fcm(n3, sqtmass, fc, fcm, 1, info);
    rt::Array<double, 1> eval("eval", n3);
    rt::Array<double, 2> vector("vector", n3, n3);
    lib::diag_symm(n3, fcm, eval, vector, info);
    ASSERT_EQ(info, 0);
    for (int m = 7; m <= n3; ++m) {
      const double frequency = std::copysign(std::sqrt(std::abs(eval(m))), eval(m)) * hartree_to_wavenumber;
      EXPECT_NEAR(frequency, c.frequencies[m - 7], 0.05) << c.log << " mode " << m;
    }
  }
}

TEST(QmFileFc, AnNwchemElementIsThePrintedValueTimesTheMassesOverAThousand) {
  // h2co_s0.out, atoms C, O, H, H: printed 1.44829D+01 at (1,1), 1.18440D+00
  // at (4,4) and -4.14169D+00 at (4,1).
  const FcResult r = read_fc(nwchem_log("h2co_s0.out"), 4);
  const double c = 12.0;
  const double o = 15.99491464;
  EXPECT_NEAR(r.fc(1, 1), 14.4829 * c / 1000.0, 1e-15);
  EXPECT_NEAR(r.fc(4, 4), 1.18440 * o / 1000.0, 1e-15);
  EXPECT_NEAR(r.fc(4, 1), -4.14169 * std::sqrt(c) * std::sqrt(o) / 1000.0, 1e-15);
  EXPECT_EQ(r.fc(1, 4), r.fc(4, 1));
}

TEST(QmFileFc, OrcaAveragesTheTwoTriangles) {
  test_support::ScratchDir dir;
  const std::string file = dir.write("one.hess",
                                     "$orca_hessian_file\n$hessian\n3\n"
                                     "                 0          1          2\n"
                                     "      0   5.0  1.0  0.0\n"
                                     "      1   3.0  6.0  0.5\n"
                                     "      2   0.0  0.25 7.0\n"
                                     "$atoms\n1\n C  12.000  0.0 0.0 0.0\n$end\n");
  const FcResult r = read_fc(file, 1);
  EXPECT_EQ(r.fc(1, 2), 2.0);
  EXPECT_EQ(r.fc(2, 1), 2.0);
  EXPECT_EQ(r.fc(2, 3), 0.375);
  EXPECT_EQ(r.fc(3, 2), 0.375);
  EXPECT_EQ(r.fc(1, 1), 5.0);
}

TEST(QmFileFc, TypesWithoutAHessianLayoutLeaveTheMatrixAsItWas) {
  test_support::ScratchDir dir;
  struct Case {
    const char* what;
    std::string file;
  };
  const std::vector<Case> cases = {
      {"a Gaussian log (its Hessian is in the checkpoint file)", fixture("gaussian_opt.log")},
      {"a VASP output", fixture("vasp.out")},
      {"a file no test recognises", dir.write("plain.txt", "just text\n")},
  };
  for (const Case& c : cases) {
    const FcResult r = read_fc(c.file, 3);
    EXPECT_EQ(r.info, -1) << c.what;
    for (double v : r.fc) ASSERT_EQ(v, preset) << c.what;
  }
}

// The count stands before the values and would size what is read: a count
// below the triangle's 45 values of three atoms (a damaged or foreign file)
// stops the run naming the file and the key, and a count far above it reads
// the triangle and no more.
TEST(QmFileFc, TheCheckpointCountIsCheckedAgainstTheTriangleBeforeItIsUsed) {
  struct Row {
    const char* count;
    int status;  // -1: read
  };
  const std::vector<Row> rows = {{"44", 1}, {"-5", 1}, {"0", 1}, {"45", -1}, {"400000000", -1}};
  for (const Row& row : rows) {
    test_support::ScratchDir dir;
    std::string text = "Number of atoms                            I                3\n"
                       "Cartesian Force Constants                  R   N=" +
                       std::string(12 - std::string(row.count).size(), ' ') + row.count + "\n";
    for (int k = 1; k <= 45; ++k) text += "  1.00000000E+00" + std::string(k % 5 == 0 ? "\n" : "");
    testing::internal::CaptureStdout();
    const qm_test::Ending end = ending_of([&] {
      const FcResult r = read_fc(dir.write("h.fchk", text), 3);
      EXPECT_EQ(r.fc(9, 9), 1.0) << row.count;
    });
    rt::flush(rt::stdout_unit);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(end.status, row.status) << row.count;
    if (row.status == 1) {
      EXPECT_NE(printed.find("'Cartesian Force Constants' of " + dir.file("h.fchk") + " counts N= " + row.count),
                std::string::npos)
          << printed;
      EXPECT_NE(printed.find("the Hessian of 3 atoms has 45."), std::string::npos) << printed;
    }
  }
}

TEST(QmFileFc, AFileEndingInsideABlockIsARunTimeError) {
  test_support::ScratchDir dir;
  const std::string text = qm_test::read_file(fixture("hessian_molpro.out"));
  const std::string cut = text.substr(0, text.find(" GZ3 "));
  const qm_test::Ending end = ending_of([&] { read_fc(dir.write("cut.out", cut), 6); });
  EXPECT_EQ(end.status, 2);
  EXPECT_NE(end.message.find("cut.out"), std::string::npos) << end.message;
}

// What a file without its matrix prints, and that the run ends with exit 1.
struct MissingCase {
  const char* what;
  std::string name;
  std::string text;
  std::string printed;  // {file} stands for the file's path
};

TEST(QmFileFc, AFileWithoutItsMatrixSaysSoAndEndsWithStatus1) {
  test_support::ScratchDir dir;
  const std::string weights = "\n          atomic weights\n     1   C     12.000000\n";
  const std::vector<MissingCase> cases = {
      {"ChemShell", "c.out", " ChemShell version 3.7.1 (Tcl)\n" + weights, " No force matrix information found\n"},
      {"Molpro", "m.out",
       std::string(41, ' ') + "***  PROGRAM SYSTEM MOLPRO  ***\n Atomic Masses\n   1-  1   12.000000\n",
       " No force matrix information found\n"},
      {"Gaussian checkpoint", "g.fchk", "Number of atoms                            I                1\n",
       "\n Error! Can not find 'Cartesian Force Constants'\n {file}\n\n"},
      {"Turbomole", "t.out", " force : TURBOMOLE V7.2\n ATOMIC WEIGHTS\n   1  c  12.0\n",
       "Error!\nCan not find force constant matrix in turbomole log file {file}: no line \"CARTESIAN FORCE CONSTANT "
       "MATRIX\". Stop!\n"},
      {"Q-Chem", "q.out", " Q-Chem 5.1, Q-Chem, Inc., Pleasanton, CA (2018)\n",
       "  Can not find Final Hessian in {file}\n  nor \"Hessian of the SCF Energy\": the file holds no Hessian.\n"},
      // These three used to return with the matrix untouched, and the run
      // went on with whatever the caller's array held.
      {"NUMFORCE", "n.out", " NUMERICAL FREQUENCY\n VERSION 2.1\n",
       " Error! Can not find 'Unprojected Force Constant Matrix'\n {file}\n"},
      {"ORCA", "o.hess", "$orca_hessian_file\n$atoms\n1\n C  12.0  0.0 0.0 0.0\n$end\n",
       " Error! Can not find '$hessian'\n {file}\n"},
      {"GAMESS", "s.out", " *  GAMESS VERSION = 2018  *\n",
       " Error! Can not find 'CARTESIAN FORCE CONSTANT MATRIX'\n {file}\n"},
  };
  for (const MissingCase& c : cases) {
    const std::string file = dir.write(c.name, c.text);
    std::string printed = c.printed;
    if (const std::size_t at = printed.find("{file}"); at != std::string::npos) printed.replace(at, 6, file);
    const test_support::ProcessResult r = qm_test::probe({"fc", file, "1"});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, printed) << c.what;
  }
}

TEST(QmFileFc, TurbomoleWithFewerBlockHeadingsThanBlocksStopsInsteadOfSearchingForEver) {
  // Three atoms need two blocks; the second block's "ATOM" heading is cut
  // off, which used to make the search for it run without end.
  test_support::ScratchDir dir;
  const std::string text = qm_test::read_file(fixture("hessian_turbomole.out"));
  const std::string file = dir.write("t.out", text.substr(0, text.rfind("   ATOM")));
  const test_support::ProcessResult r = qm_test::probe({"fc", file, "3"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind("Error!\nCan not find force constant matrix in turbomole log file " + file +
                        ": no line \"ATOM\" heading the block of columns 7 to 9 after line ", 0),
            0u)
      << r.out;
}

TEST(QmFileFc, AnNwchemLogWithoutTheMassWeightedHessianIsRefusedAsUnusableData) {
  // The geometry log of an optimisation: coordinates but no frequency task.
  test_support::ScratchDir dir;
  std::string text = qm_test::read_file(nwchem_log("h2co_s0.out"));
  text = text.substr(0, text.find("MASS-WEIGHTED PROJECTED HESSIAN"));
  const qm_test::Ending end = ending_of([&] { read_fc(dir.write("opt.out", text), 4); });
  EXPECT_EQ(end.status, 1);
  EXPECT_NE(end.message.find("MASS-WEIGHTED PROJECTED HESSIAN"), std::string::npos) << end.message;
  EXPECT_NE(end.message.find("opt.out"), std::string::npos) << end.message;
}

// A force constant that is no number would fill the modes with NaN: it is
// refused, naming the file, the section, the value and its line.
TEST(QmFileFc, ACheckpointWhoseForceConstantIsNaNIsRefused) {
  test_support::ScratchDir dir;
  // Value 7 of "Cartesian Force Constants" (line 8 of the file) replaced.
  std::string text = qm_test::read_file(fixture("hessian45.fchk"));
  const std::size_t heading = text.find("Cartesian Force Constants");
  const std::size_t line2 = text.find('\n', text.find('\n', heading) + 1) + 1;
  text.replace(line2 + 16, 16, std::string(13, ' ') + "NaN");
  const std::string file = dir.write("nan.fchk", text);
  const test_support::ProcessResult r = qm_test::probe({"fc", file, "3"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find(" Error! Value 7 of \"Cartesian Force Constants\" in the checkpoint file " + file +
                       " (line 8) reads NaN, not a number. Stop!\n"),
            std::string::npos)
      << r.out;
}

// A force constant no molecule has (1e300 where 1.890625 stood, at row and
// column 1 of the test Hessian) is refused in every layout: on its line,
// naming the file, the line and the value, where the layout's rows are
// checked one by one (exit 2); as an element of the matrix read, naming the
// file, the row, the column and the value, where they are not (ChemShell,
// exit 1).
TEST(QmFileFc, AForceConstantNoMoleculeHasIsRefusedNamingTheFileAndTheValue) {
  struct Case {
    const char* what;
    std::string path;
    int natom;
    std::string from, to;  // the first (1,1) element, as printed, and what replaces it
    int status;
    std::string named;     // what the message says besides the file ("line N" is added when status is 2)
  };
  const std::string rule = "1.00000000E+300; a force constant is a number within 1e+10 in size";
  const Case cases[] = {
      {"Turbomole", fixture("hessian_turbomole.out"), 3, "1.8906250", " 1.0E+300", 2, "reads " + rule},
      {"GAMESS", fixture("hessian_gamess.out"), 3, "1.890625", "1.0E+300", 2, "reads " + rule},
      {"Molpro", fixture("hessian_molpro.out"), 6, "1.89062500", "1.0E+300", 2, "reads " + rule},
      {"Q-Chem", fixture("hessian_qchem_scf.out"), 3, "1.8906250", "1.0E+300", 2, "reads " + rule},
      {"ORCA", fixture("hessian_orca.hess"), 3, "1.8906250000E+00", "1.0000000000E+300", 2, "reads " + rule},
      {"NUMFORCE", fixture("hessian_numforce.out"), 3, "1.8906250000", "1.0E+300", 2, "reads " + rule},
      {"NWChem, the mass-weighted matrix as printed", nwchem_log("h2co_s0.out"), 4, "1.44829D+01", "1.0D+300", 2,
       "reads " + rule},
      {"ChemShell", fixture("hessian_chemshell.out"), 4, "1.89062500", "1.000E+300", 1,
       "the force constant of row 1 (x of atom 1) and column 1 (x of atom 1) reads " + rule},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::ScratchDir dir;
    std::string text = qm_test::read_file(c.path);
    const std::size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, c.from.size(), std::string(c.from.size() - std::min(c.from.size(), c.to.size()), ' ') + c.to);
    const std::string name = "big_" + std::filesystem::path(c.path).filename().string();
    const std::string file = dir.write(name, text);
    const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
    const test_support::ProcessResult r = qm_test::probe({"usable-fc", file, std::to_string(c.natom)});
    const std::string said = r.out + r.err;
    EXPECT_EQ(r.status, c.status) << said;
    EXPECT_NE(said.find(c.named), std::string::npos) << said;
    if (c.status == 2) {
      EXPECT_NE(said.find("', line " + std::to_string(line) + ":"), std::string::npos) << said;
    }
    EXPECT_NE(said.find(name), std::string::npos) << said;
  }
  // The checkpoint: value 1 of "Cartesian Force Constants", on the line after its heading.
  test_support::ScratchDir dir;
  std::string text = qm_test::read_file(fixture("hessian45.fchk"));
  const std::size_t first = text.find('\n', text.find("Cartesian Force Constants")) + 1;
  text.replace(first, 16, " 1.00000000E+300");
  const std::string file = dir.write("big.fchk", text);
  const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(first), '\n'));
  const test_support::ProcessResult r = qm_test::probe({"usable-fc", file, "3"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find(" Error! The checkpoint file " + file + ", line " + std::to_string(line) +
                       ": value 1 of \"Cartesian Force Constants\" reads " + rule),
            std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace force_constant_test

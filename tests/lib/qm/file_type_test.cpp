// Type detection: which program wrote a file, in the fixed order of the
// tests, and the version text each program prints.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "qm/qm_file.hpp"
#include "qm_test_support.hpp"
#include "text_files.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"

namespace {

using qm_test::ending_of;
using qm_test::fixture;
using qm_test::nwchem_log;

// What the caller's texts held before the call: a test that does not match
// leaves them so.
const std::string previous = "as before";

struct TypeCase {
  const char* what;
  std::string file;
  const char* type;
  const char* version;
  int info;
};

// Test names in ctest read as the case's sentence.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.what; }

class DetectsType : public testing::TestWithParam<TypeCase> {};

TEST_P(DetectsType, TypeVersionAndInfo) {
  const TypeCase& c = GetParam();
  std::string file_type = rt::fit(previous, 100);
  std::string version = rt::fit(previous, 100);
  int info = 99;
  lib::qm_file_type(c.file, file_type, version, info);
  EXPECT_EQ(rt::trim(file_type), c.type);
  EXPECT_EQ(rt::trim(version), c.version);
  EXPECT_EQ(info, c.info);
  // The texts keep the length their holder declared.
  EXPECT_EQ(file_type.size(), 100u);
  EXPECT_EQ(version.size(), 100u);
}

INSTANTIATE_TEST_SUITE_P(
    AllTypesAndNearMisses, DetectsType,
    testing::Values(
        TypeCase{"a ChemShell run that echoes a Gaussian log is ChemShell", fixture("chemshell.out"),
                 "CHEMSHELL", "3.7.1", 4},
        TypeCase{"a Gaussian log takes its version after the first dash of the banner word",
                 fixture("gaussian_opt.log"), "GAUSSIAN LOG", "G09RevD.01", 2},
        TypeCase{"a Gaussian 16 log", fixture("gaussian_masses25.log"), "GAUSSIAN LOG", "G16RevA.03", 2},
        TypeCase{"a Gaussian 03 log written on Windows begins with its first link and prints no banner line",
                 fixture("gaussian03_windows.log"), "GAUSSIAN LOG", "G03RevE.01", 2},
        TypeCase{"a formatted checkpoint has no version and no status of its own", fixture("gaussian.fchk"),
                 "GAUSSIAN FCHK", "UNKNOWN", -1},
        TypeCase{"Molpro prints no version", fixture("molpro.out"), "MOLPRO", "as before", 3},
        TypeCase{"a Turbomole version V7-2 reads 7 2", fixture("turbomole.out"), "TURBOMOLE", "7 2", 1},
        TypeCase{"a Turbomole version V6.6 reads 6.6", fixture("turbomole_noweights.out"), "TURBOMOLE", "6.6", 1},
        TypeCase{"NUMFORCE takes word 2 of the VERSION line", fixture("numforce.out"), "NUMFORCE", "2.1", 3},
        TypeCase{"PWscf drops the v. of its version word", fixture("pwscf.out"), "PWOUT", "6.1", 3},
        TypeCase{"VASP drops vasp. from its first word", fixture("vasp.out"), "VASP",
                 "5.4.4.18Apr17-6-g9f103f2a35", 3},
        TypeCase{"NWChem takes word 6 of its banner", nwchem_log("h2co_s0.out"), "NWCHEM", "7.0.2", 0},
        TypeCase{"a CIF", fixture("nacl.cif"), "CIF", "0", 0},
        TypeCase{"a WIEN2k potential file", fixture("wien2k_potential.output1"), "WIEN2K_1", "0", 0},
        TypeCase{"a WIEN2k band file", fixture("wien2k_bands.spaghetti"), "WIEN2K_spe", "0", 0},
        TypeCase{"GAMESS takes the text of its banner box", fixture("gamess.out"), "GAMESS_US",
                 "30 SEP 2018 (R3)", 0},
        TypeCase{"Q-Chem takes word 2 without its comma", fixture("qchem.out"), "QCHEM", "5.1", 0},
        TypeCase{"an ORCA Hessian file", fixture("orca.hess"), "ORCA_HESSIAN", "0", 0},
        // Near misses.
        TypeCase{"MOLPRO outside columns 62 to 67 is not Molpro", fixture("molpro_offcolumn.out"), "as before",
                 "as before", -1},
        TypeCase{"a Gaussian log without its banner rule stays a Gaussian log without a version",
                 fixture("gaussian_nobanner.log"), "GAUSSIAN LOG", "as before", -1},
        TypeCase{"NWChem in the title of a Gaussian log without its banner rule makes it NWChem",
                 fixture("gaussian_nwchem_title.log"), "NWCHEM", "7.0.2", 0},
        TypeCase{"VASP in capitals is not VASP", fixture("vasp_uppercase.out"), "as before", "as before", -1},
        TypeCase{"a missing file leaves the texts alone", fixture("no_such_file.out"), "as before", "as before",
                 -1}),
    [](const testing::TestParamInfo<TypeCase>& info) { return "case" + std::to_string(info.index); });

TEST(QmFileType, AnEmptyFileIsARunTimeError) {
  test_support::ScratchDir dir;
  const std::string empty = dir.write("empty.out", "");
  std::string file_type(200, ' ');
  std::string version(200, ' ');
  int info = 0;
  const qm_test::Ending end = ending_of([&] { lib::qm_file_type(empty, file_type, version, info); });
  EXPECT_EQ(end.status, 2);
  EXPECT_NE(end.message.find(empty), std::string::npos) << end.message;
}

TEST(QmFileType, AVersionRuleThatFindsTooFewWordsIsARunTimeError) {
  test_support::ScratchDir dir;
  const std::string file = dir.write("short.out", " ChemShell run\n");
  std::string file_type(200, ' ');
  std::string version(200, ' ');
  int info = 0;
  EXPECT_EQ(ending_of([&] { lib::qm_file_type(file, file_type, version, info); }).status, 2);
}

// Gaussian 03 on Windows writes its log with CRLF line ends and begins it
// with the line of its first link: it is a Gaussian log as its LF copy is.
// The line of the first link anywhere but on the first line (a log that
// lost its banner line, another program quoting it) makes no file a log.
TEST(QmFileType, AGaussian03WindowsLogIsAGaussianLogWithCrlfLineEndsToo) {
  test_support::ScratchDir dir;
  const std::string lf = test_support::read_file(fixture("gaussian03_windows.log"));
  std::string crlf;
  for (const char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  struct Case {
    const char* what;
    std::string text;
    const char* type;
    const char* version;
  };
  const std::vector<Case> cases = {
      {"CRLF line ends", crlf, "GAUSSIAN LOG", "G03RevE.01"},
      {"the first link's line below the first line", " x\n" + lf, "as before", "as before"},
  };
  for (const Case& c : cases) {
    const std::string file = dir.write("g03.log", c.text);
    std::string file_type = rt::fit(previous, 100);
    std::string version = rt::fit(previous, 100);
    int info = 0;
    lib::qm_file_type(file, file_type, version, info);
    EXPECT_EQ(rt::trim(file_type), c.type) << c.what;
    EXPECT_EQ(rt::trim(version), c.version) << c.what;
  }
}

TEST(QmFileType, VersionRulesOnTheirOddLines) {
  // A GAMESS banner without its closing star has a blank version; a NUMFORCE
  // header without a VERSION line keeps the caller's version.
  test_support::ScratchDir dir;
  struct Case {
    const char* text;
    const char* type;
    const char* version;
  };
  const std::vector<Case> cases = {
      {" GAMESS VERSION = 2018\n", "GAMESS_US", ""},
      {" NUMERICAL FREQUENCY\n NAtoms 3\n", "NUMFORCE", "as before"},
      {" force : TURBOMOLE V7.5.1 (build)\n", "TURBOMOLE", "7.5.1"},
  };
  for (const Case& c : cases) {
    const std::string file = dir.write("odd.out", c.text);
    std::string file_type = rt::fit(previous, 200);
    std::string version = rt::fit(previous, 200);
    int info = 0;
    lib::qm_file_type(file, file_type, version, info);
    EXPECT_EQ(rt::trim(file_type), c.type) << c.text;
    EXPECT_EQ(rt::trim(version), c.version) << c.text;
  }
}

// A run detects each file's type once and answers again from memory while
// the file is unchanged; the answer must still follow what the caller's texts
// held and what the file holds now.
TEST(QmFileType, AnUnchangedFileGivesTheSameAnswerAndAChangedOneANewOne) {
  test_support::ScratchDir dir;
  const std::string file = dir.write("old.out", " NUMERICAL FREQUENCY\n NAtoms 3\n");
  const auto an_hour_ago = [&] {
    const struct timespec t[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), t, 0), 0);
  };
  an_hour_ago();
  const auto detect = [&](const std::string& before) {
    std::string file_type = rt::fit(before, 200);
    std::string version = rt::fit(before, 200);
    int info = 0;
    lib::qm_file_type(file, file_type, version, info);
    return std::string(rt::trim(file_type)) + " / " + std::string(rt::trim(version)) + " / " + std::to_string(info);
  };
  EXPECT_EQ(detect("as before"), "NUMFORCE / as before / 3");
  EXPECT_EQ(detect("as before"), "NUMFORCE / as before / 3");
  // NUMFORCE keeps the caller's version: another caller's text stays its own.
  EXPECT_EQ(detect("other"), "NUMFORCE / other / 3");
  {
    std::ofstream rewrite(file, std::ios::binary);
    rewrite << " force : TURBOMOLE V7.5.1 (build)\n";
  }
  EXPECT_EQ(detect("as before"), "TURBOMOLE / 7.5.1 / 1");
  an_hour_ago();
  EXPECT_EQ(detect("as before"), "TURBOMOLE / 7.5.1 / 1");
}

TEST(QmFileReaders, AMissingFileIsARunTimeErrorNamingTheFile) {
  const std::string missing = fixture("no_such_file.out");
  int natom = 0;
  int info = 0;
  const qm_test::Ending end = ending_of([&] { lib::qm_file_natom(missing, natom, info); });
  EXPECT_EQ(end.status, 2);
  EXPECT_NE(end.message.find(missing), std::string::npos) << end.message;

  rt::Array<double, 2> x("x", 3, 2);
  EXPECT_EQ(ending_of([&] { lib::qm_file_coord(missing, 2, x, info); }).status, 2);
}

TEST(QmFileReaders, EveryReaderClosesItsFilesAlsoWhenItEndsTheProgram) {
  const int first_free = rt::get_free_fid();
  int natom = 0;
  int info = 0;
  lib::qm_file_natom(nwchem_log("h2co_s0.out"), natom, info);
  EXPECT_EQ(rt::get_free_fid(), first_free);

  test_support::ScratchDir dir;
  const std::string banner_only = dir.write("nw.out", " Northwest Computational Chemistry Package (NWChem) 7.0.2\n");
  rt::Array<double, 2> x("x", 3, 4);
  EXPECT_EQ(ending_of([&] { lib::qm_file_coord(banner_only, 4, x, info); }).status, 2);
  EXPECT_EQ(rt::get_free_fid(), first_free);
}

}  // namespace

// The readers on real outputs of Gaussian 16 and 09, Q-Chem, Molpro, GAMESS,
// Turbomole and NWChem (tests/data/real, from cclib's regression data). The
// expected values are what those files print, at the lines their README and
// the comments below name.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "qm/qm_file.hpp"
#include "qm_test_support.hpp"
#include "rt/array.hpp"
#include "rt/text.hpp"
#include "scratch_dir.hpp"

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
        RealFile{"NWChem 7.0.2", real("nwchem/dvb_ir.out"), "NWCHEM", "7.0.2", 0, 20}),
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

}  // namespace

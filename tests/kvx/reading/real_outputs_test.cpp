// kvx on real frequency outputs of Gaussian 16 and 09, Q-Chem, GAMESS,
// Turbomole and NWChem (tests/data/real, from cclib's regression data), each
// file given as both states. The expected frequencies are the ones each
// program printed; the tolerance is what an independent re-read of the same
// file reproduced (tests/data/real/README.md) plus 0.01 cm-1 for the report's
// two decimals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "c_written_checkpoint.hpp"
#include "kvx/relation/duschinsky.hpp"
#include "kvx/state/inertial_frame.hpp"
#include "kvx/state/normal_modes.hpp"
#include "kvx/state/symmetry_enforcement.hpp"
#include "process.hpp"
#include "report_blocks.hpp"
#include "result_file_fixtures.hpp"
#include "scratch_dir.hpp"
#include "state_fixtures.hpp"

namespace real_outputs_test {
namespace {

using kvx_test::frequency_block;

std::string real(const std::string& name) { return std::string(KVX_REAL_DATA) + "/" + name; }

struct RealState {
  const char* what;
  const char* folder;      // under tests/data/real
  const char* ffreq;       // the frequency file
  const char* checkpoint;  // what a Gaussian log needs beside it in the working directory, or ""
  double recheck;          // the re-read's largest difference from the printed frequencies, cm-1
  // The vibrations the program printed, cm-1, ascending; an imaginary one
  // as a negative number.
  std::vector<double> printed;
  // Text of the frequency file replaced before the run (none when empty).
  const char* old_text = "";
  const char* new_text = "";
};

void PrintTo(const RealState& c, std::ostream* os) { *os << c.what; }

int atom_count(const RealState& c) { return static_cast<int>(c.printed.size() + 6) / 3; }

// Copies the frequency file (edited if the case says so) and its checkpoint
// into dir.
void stage(const test_support::ScratchDir& dir, const RealState& c) {
  const std::string folder = std::string(c.folder) + "/";
  std::string text = kvx_test::read_file(real(folder + c.ffreq));
  if (*c.old_text != '\0') {
    const std::size_t at = text.find(c.old_text);
    ASSERT_NE(at, std::string::npos) << c.old_text;
    text.replace(at, std::string(c.old_text).size(), c.new_text);
  }
  dir.write(c.ffreq, text);
  if (*c.checkpoint != '\0') kvx_test::copy_into(dir, real(folder + c.checkpoint), c.checkpoint);
}

// The block without its six values nearest zero (translations and rotations,
// which the projection leaves at zero), in their order.
std::vector<double> vibrations(const std::vector<double>& block, std::vector<double>& removed) {
  std::vector<std::size_t> order(block.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return std::fabs(block[a]) < std::fabs(block[b]); });
  std::vector<bool> skip(block.size(), false);
  for (std::size_t k = 0; k < 6 && k < order.size(); ++k) {
    skip[order[k]] = true;
    removed.push_back(block[order[k]]);
  }
  std::vector<double> rest;
  for (std::size_t i = 0; i < block.size(); ++i)
    if (!skip[i]) rest.push_back(block[i]);
  return rest;
}

class KvxOnRealOutput : public testing::TestWithParam<RealState> {};

// Turbomole 5.9's frequencies, for its output under either banner.
const std::vector<double> turbomole_printed = {
    53.33,   88.32,   146.85,  171.70,  251.75,  289.44,  396.93,  409.13,  450.64,  472.11,  561.47,
    633.09,  654.41,  681.46,  719.56,  780.18,  841.47,  859.88,  862.54,  927.69,  927.81,  979.25,
    995.71,  1044.13, 1067.83, 1067.94, 1072.20, 1079.74, 1173.62, 1229.47, 1261.63, 1268.21, 1355.12,
    1360.19, 1387.27, 1390.29, 1478.36, 1523.24, 1532.72, 1595.21, 1641.01, 1688.67, 1756.71, 1756.96,
    3322.41, 3323.14, 3360.77, 3360.82, 3370.96, 3374.04, 3389.97, 3392.90, 3474.66, 3474.67};

// An XYZ dump of the Molpro 2012 run's atoms in its frequency program's
// order (its "Atomic Coordinates", bohr, times 0.529177249), and the run's
// closing line.
constexpr const char* molpro_2012_dump_and_end =
    " Dump information in style XYZ to output\n\n    20\n  divinylbenzene\n"
    " C           1.4163721207        0.2355122969        0.0000000000\n"
    " C           0.4890015815        1.3144210626        0.0000000000\n"
    " C          -0.8947802444        1.0867270919        0.0000000000\n"
    " C          -1.4163721207       -0.2355122969        0.0000000000\n"
    " C          -0.4890015815       -1.3144210626        0.0000000000\n"
    " C           0.8947802444       -1.0867270919        0.0000000000\n"
    " C           2.8841368770        0.5340603485        0.0000000000\n"
    " C          -2.8841368770       -0.5340603485        0.0000000000\n"
    " H           1.5818370558       -1.9427804736        0.0000000000\n"
    " H          -1.5818370558        1.9427804736        0.0000000000\n"
    " H           0.8701450199        2.3449970233        0.0000000000\n"
    " H          -0.8701450199       -2.3449970233        0.0000000000\n"
    " C           3.8854287063       -0.3632774461        0.0000000000\n"
    " C          -3.8854287063        0.3632774461        0.0000000000\n"
    " H           3.1308839762        1.6066980088        0.0000000000\n"
    " H          -3.1308839762       -1.6066980088        0.0000000000\n"
    " H          -4.9342677295        0.0437742120        0.0000000000\n"
    " H           4.9342677295       -0.0437742120        0.0000000000\n"
    " H          -3.7106046037        1.4455141240        0.0000000000\n"
    " H           3.7106046037       -1.4455141240        0.0000000000\n"
    "\n"
    " Variable memory released";

TEST_P(KvxOnRealOutput, RunsWithTheFileAsBothStatesAndGivesTheFrequenciesTheProgramPrinted) {
  const RealState& c = GetParam();
  test_support::ScratchDir dir;
  stage(dir, c);
  dir.write("kvx.inp", std::string("&kvx\n  ffreq = '") + c.ffreq + "', '" + c.ffreq + "'\n/\n");
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");

  const std::string report = dir.read("kvx.out");
  const std::size_t n3 = static_cast<std::size_t>(3 * atom_count(c));
  const double tolerance = c.recheck + 0.01;
  const auto imaginary = static_cast<std::size_t>(
      std::count_if(c.printed.begin(), c.printed.end(), [](double f) { return f < 0.0; }));
  // A minimum runs without a word; a transition state's imaginary mode is
  // named for each state, as vibration 1 (mode 7), on standard output and in
  // the report.
  if (imaginary == 0) {
    EXPECT_EQ(r.out, "");
  } else {
    for (int mol = 1; mol <= 2; ++mol) {
      const std::string named = "Warning! State " + std::to_string(mol) + " (" + c.ffreq +
                                ") has an imaginary mode: mode 7 (vibration 1), ";
      const std::size_t at = r.out.find(named);
      ASSERT_NE(at, std::string::npos) << r.out;
      EXPECT_NEAR(std::stod(r.out.substr(at + named.size())), c.printed[0], tolerance) << r.out;
      EXPECT_NE(report.find(named), std::string::npos) << "state " << mol;
    }
  }
  for (int mol = 1; mol <= 2; ++mol) {
    const std::vector<double> projected = frequency_block(report, "Projected freq", mol);
    ASSERT_EQ(projected.size(), n3) << "state " << mol << "\n" << report;
    std::vector<double> removed;
    const std::vector<double> vib = vibrations(projected, removed);
    for (double zero : removed) EXPECT_LE(std::fabs(zero), 0.005) << "state " << mol;
    for (std::size_t m = 0; m < vib.size(); ++m)
      EXPECT_NEAR(vib[m], c.printed[m], tolerance) << "state " << mol << ", vibration " << m + 1;

    // The projected modes put the rigid ones first, an imaginary mode the
    // first vibration (mode 7), as a negative number; before the projection
    // it is the lowest of all.
    for (std::size_t m = 0; m < 6; ++m) EXPECT_LE(std::fabs(projected[m]), 0.005) << "state " << mol;
    const std::vector<double> original = frequency_block(report, "Original freq", mol);
    ASSERT_EQ(original.size(), n3) << "state " << mol;
    for (std::size_t m = 0; m < imaginary; ++m) {
      EXPECT_NEAR(projected[6 + m], c.printed[m], tolerance) << "state " << mol << ", mode " << m + 7;
      EXPECT_NEAR(original[m], c.printed[m], 1.0) << "state " << mol << ", mode " << m + 1;
    }
  }

  // The result file, read as the spectrum program reads it: the printed
  // vibrations, the same in both states, from row 7 on, and no displacement
  // between identical states.
  int atoms = 0;
  const auto rows = kvx_test::read_like_the_spectrum_program(dir.file("kvx.cart.dat"), &atoms);
  EXPECT_EQ(atoms, atom_count(c));
  ASSERT_EQ(rows.size(), n3 - 6);
  for (std::size_t m = 0; m < rows.size(); ++m) {
    EXPECT_NEAR(rows[m].freq[0], c.printed[m], tolerance) << "vibration " << m + 1;
    EXPECT_EQ(rows[m].freq[0], rows[m].freq[1]) << "vibration " << m + 1;
    EXPECT_EQ(std::fabs(rows[m].d[0]), 0.0) << "vibration " << m + 1;
    EXPECT_EQ(std::fabs(rows[m].d[1]), 0.0) << "vibration " << m + 1;
  }
}

TEST_P(KvxOnRealOutput, IdenticalStatesGiveTheIdentityDuschinskyMatrixAndNoDisplacement) {
  // The Duschinsky step on two states built from the same file by the run's
  // own steps, in the run's order (no result file carries them yet). The
  // file is read once; state 2 starts as a copy of state 1 as read.
  const RealState& c = GetParam();
  test_support::ScratchDir dir;
  stage(dir, c);
  const kvx_test::InDirectory in(dir.path());
  rt::Array<file_class::states, 1> pair("state", 2);
  pair(1) = kvx_test::read_state(c.ffreq);
  pair(2) = pair(1);
  for (int i = 1; i <= 2; ++i) file_class::get_inertial(pair(i));
  for (int i = 1; i <= 2; ++i) file_class::get_enforce_symm(pair(i), false);
  for (int i = 1; i <= 2; ++i) file_class::get_proj_hessian(pair(i), 1);
  for (int i = 1; i <= 2; ++i) file_class::get_freq(pair(i));
  file_class::get_kvx(pair);

  const int n3 = 3 * atom_count(c);
  ASSERT_EQ(pair(1).n3, n3);
  for (int st = 1; st <= 2; ++st) {
    for (int i = 1; i <= n3; ++i) {
      for (int j = 1; j <= n3; ++j) {
        const double expected = i == j ? 1.0 : 0.0;
        EXPECT_NEAR(std::fabs(pair(st).s(i, j)), expected, 1e-10) << "state " << st << ", s(" << i << "," << j << ")";
      }
      EXPECT_LE(std::fabs(pair(st).d(i)), 1e-12) << "state " << st << ", d(" << i << ")";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryUsableFile, KvxOnRealOutput,
    testing::Values(
        RealState{"Gaussian 16 divinylbenzene, Hessian from the checkpoint", "gaussian", "dvb_ir.out", "dvb_ir.fchk",
                  0.0001,
                  {53.1981,   84.7415,   149.4005,  179.3403,  263.3734,  298.4125,  407.5760,  424.1455,  467.7542,
                   486.7028,  578.5256,  656.3315,  673.6048,  706.3769,  735.1513,  810.2004,  862.7014,  895.2722,
                   897.2895,  980.3970,  980.5050,  1019.6139, 1038.1332, 1073.4696, 1101.5128, 1106.0043, 1106.1583,
                   1109.9487, 1204.9400, 1262.9307, 1284.8921, 1296.1971, 1351.4086, 1398.7635, 1420.6926, 1426.7905,
                   1515.0584, 1565.6748, 1575.3215, 1641.3151, 1691.3872, 1740.0942, 1814.4584, 1815.3382, 3396.4292,
                   3397.1474, 3437.7395, 3437.7857, 3447.2135, 3450.7344, 3467.0890, 3470.0274, 3548.3199, 3548.3320}},
        RealState{"Gaussian 09 methanol, masses from the thermochemistry table", "gaussian", "ch3oh-freq.g09",
                  "ch3oh-freq.fchk", 0.0088,
                  {346.5014, 1065.7930, 1096.0795, 1182.9649, 1399.9145, 1510.4163, 1524.7326, 1541.1958, 2998.2225,
                   3041.2131, 3133.0276, 3755.2028}},
        RealState{"Q-Chem divinylbenzene", "qchem", "dvb_ir.out", "", 0.015,
                  {47.24,   80.80,   152.36,  178.92,  262.67,  301.86,  408.38,  425.37,  470.34,
                   485.60,  578.67,  659.05,  672.02,  709.27,  735.87,  811.22,  861.59,  897.07,
                   898.60,  981.66,  981.78,  1020.65, 1039.06, 1072.60, 1102.69, 1108.72, 1108.88,
                   1110.63, 1203.80, 1263.09, 1285.19, 1295.91, 1350.01, 1399.73, 1420.63, 1426.69,
                   1514.75, 1565.29, 1574.86, 1639.28, 1689.70, 1737.77, 1815.59, 1816.58, 3399.68,
                   3400.40, 3438.13, 3438.17, 3458.77, 3462.27, 3477.87, 3480.80, 3552.24, 3552.26}},
        RealState{"Q-Chem water away from its minimum: only the projection reproduces Q-Chem", "qchem",
                  "water_ir.out", "", 0.016, {1860.10, 3939.13, 4272.66}},
        RealState{"GAMESS divinylbenzene", "gamess", "dvb_ir.out", "", 0.053,
                  {47.87,   81.18,   152.30,  183.71,  266.07,  300.25,  407.11,  422.26,  467.26,
                   491.20,  580.26,  656.61,  669.77,  705.49,  736.57,  809.79,  862.58,  891.17,
                   894.22,  979.89,  979.99,  1015.16, 1033.91, 1069.07, 1104.86, 1107.61, 1107.77,
                   1112.40, 1199.63, 1256.51, 1281.74, 1296.04, 1348.24, 1395.13, 1428.03, 1432.07,
                   1510.05, 1569.61, 1579.35, 1636.51, 1689.86, 1735.40, 1816.76, 1817.98, 3394.75,
                   3395.47, 3433.64, 3433.69, 3448.46, 3451.95, 3471.76, 3474.72, 3546.78, 3546.79}},
        RealState{"GAMESS ammonia at its planar transition state: the imaginary mode is negative", "gamess",
                  "nh3_ts_ir.out", "", 0.014, {-825.18, 1691.24, 1691.29, 3639.72, 3639.78, 3661.48}},
        // Molpro's frequency program keeps the input's order of the atoms;
        // the dump ("put,xyz" at the end of the input, before the closing
        // line) lists them as its "Atomic Coordinates" (line 1767) does.
        RealState{"Molpro 2012 divinylbenzene with an XYZ dump of its atoms", "molpro", "dvb_ir_2012.out", "", 0.03,
                  {50.29,   83.49,   151.89,  196.27,  272.65,  299.59,  407.97,  423.47,  467.66,
                   493.26,  587.69,  656.20,  673.64,  705.43,  740.37,  809.62,  863.46,  893.34,
                   895.94,  978.50,  978.68,  1017.76, 1036.24, 1072.76, 1108.81, 1108.97, 1118.69,
                   1127.46, 1200.37, 1261.00, 1287.36, 1296.50, 1351.67, 1402.27, 1444.98, 1445.18,
                   1511.25, 1581.03, 1590.30, 1640.55, 1690.45, 1738.23, 1822.30, 1822.89, 3396.20,
                   3396.93, 3436.87, 3436.92, 3444.62, 3448.11, 3466.12, 3469.09, 3547.48, 3547.49},
                  " Variable memory released", molpro_2012_dump_and_end},
        RealState{"Turbomole 5.9 divinylbenzene", "turbomole", "aoforce.out", "", 0.0094, turbomole_printed},
        RealState{"the same Turbomole output under the banner of version 7.4 and later", "turbomole", "aoforce.out",
                  "", 0.0094, turbomole_printed, "TURBOMOLE V5-9-0", "TURBOMOLE rev. V7.4.1"},
        // GAMESS's printed frequencies are unprojected; at this transition
        // state its rotations are far from the vibrations.
        RealState{"GAMESS 2006 ammonia labelled NITROGEN and HYDROGEN: the charges name the elements", "more/gamess",
                  "nh3_ts_ir_2006.out", "", 0.03, {-825.18, 1687.22, 1690.54, 3624.01, 3636.67, 3663.97}},
        RealState{"ORCA 3 methane, its Hessian in blocks of six columns", "more/orca3", "test_orca_v3.0.2.hess", "",
                  0.063,
                  {1292.217629, 1292.583415, 1292.939274, 1524.411513, 1524.709386, 3100.659679, 3239.096249,
                   3240.029637, 3241.018763}},
        RealState{"NWChem divinylbenzene, Hessian mass-weighted and projected as printed", "nwchem", "dvb_ir.out", "",
                  0.0078,
                  {49.01,   81.56,   151.70,  181.04,  265.73,  300.97,  407.92,  424.39,  468.98,
                   487.92,  578.84,  657.33,  673.47,  707.33,  735.11,  810.68,  862.52,  895.31,
                   896.43,  980.90,  980.97,  1017.73, 1036.48, 1073.56, 1102.04, 1107.66, 1107.69,
                   1110.62, 1203.74, 1260.97, 1284.27, 1296.19, 1350.01, 1398.54, 1422.11, 1427.49,
                   1514.54, 1565.41, 1575.24, 1639.65, 1690.93, 1738.51, 1814.83, 1815.80, 3394.04,
                   3394.77, 3432.83, 3432.83, 3447.88, 3451.35, 3471.32, 3474.29, 3546.60, 3546.65}}),
    [](const testing::TestParamInfo<RealState>& info) { return "file" + std::to_string(info.index); });

struct UnusableState {
  const char* what;
  const char* folder;
  const char* ffreq;
  std::string out;          // what the run prints on standard output
  const char* checkpoint = "";  // what a Gaussian log has beside it, or ""
};

void PrintTo(const UnusableState& c, std::ostream* os) { *os << c.what; }

class KvxOnUnusableRealOutput : public testing::TestWithParam<UnusableState> {};

TEST_P(KvxOnUnusableRealOutput, StopsWithStatusOneSayingWhatIsMissing) {
  const UnusableState& c = GetParam();
  test_support::ScratchDir dir;
  kvx_test::copy_into(dir, real(std::string(c.folder) + "/" + c.ffreq), c.ffreq);
  if (*c.checkpoint != '\0') kvx_test::copy_into(dir, real(std::string(c.folder) + "/" + c.checkpoint), c.checkpoint);
  dir.write("kvx.inp", std::string("&kvx\n  ffreq = '") + c.ffreq + "', '" + c.ffreq + "'\n/\n");
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(r.out, c.out);
}

INSTANTIATE_TEST_SUITE_P(
    RealFilesThatCannotBeAState, KvxOnUnusableRealOutput,
    testing::Values(
        UnusableState{"a Gaussian TD-DFT log without its checkpoint", "gaussian", "dvb_td.out",
                      " Error! Can not find Gaussian fchk file!\n The Hessian of dvb_td.out is read from dvb_td.fchk"
                      " in the working directory, which cannot be opened.\n Stop!\n"},
        // The masses, ten to a line, are read; the geometry is what it lacks.
        UnusableState{"a Molpro output without an XYZ dump of its geometry", "molpro", "dvb_ir.out",
                      " Error!\n Can not find coordinate in Molpro output file, stop!\n The file dvb_ir.out has no line"
                      " \"Dump information in style XYZ to output\"; the geometry is read below that line.\n"},
        // Atom 1 at (0.269481, 1.410087, 0) angstrom in the log's last
        // table (line 359), at (5.09243398E-01, -2.66468392E+00, 0) bohr in
        // the checkpoint (line 27): a mirror image.
        UnusableState{"a Gaussian log beside the checkpoint of another run of the molecule", "more/gaussian-mismatch",
                      "dvb_ir.out",
                      "Error! The checkpoint file dvb_ir.fchk does not belong to its log dvb_ir.out: atom 1 stands at"
                      " (0.269481, 1.410087, 0.000000) angstrom in the log, at (0.269480, -1.410090, 0.000000) in the"
                      " checkpoint.\nThe Hessian is read from the checkpoint, in the frame of the checkpoint's own"
                      " geometry; both files must come from the same calculation. Stop!\n",
                      "dvb_ir.fchk"}),
    [](const testing::TestParamInfo<UnusableState>& info) { return "file" + std::to_string(info.index); });

// kvx in dir with a copy of the real file (under tests/data/real), the first
// from in it replaced by to, as both states.
test_support::ProcessResult run_on_edited_copy(const test_support::ScratchDir& dir, const std::string& file,
                                               const std::string& from, const std::string& to) {
  const std::string name = std::filesystem::path(file).filename().string();
  std::string text = kvx_test::read_file(real(file));
  const std::size_t at = text.find(from);
  if (at == std::string::npos) {
    ADD_FAILURE() << file << " holds no \"" << from << "\"";
    return {};
  }
  dir.write(name, text.replace(at, from.size(), to));
  dir.write("kvx.inp", "&kvx\n  ffreq = '" + name + "', '" + name + "'\n/\n");
  return test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
}

// Tables of one file that do not describe one state: the Molpro 2012 run
// with its dump in the order of "ATOMIC COORDINATES" (atoms sorted by
// symmetry; the same elements at each place, so that only the positions
// tell), read so it gave projected frequencies 78.85, 258.13 and 268.77
// cm-1 where Molpro printed 83.49, 272.65 and 299.59; and a Q-Chem output
// whose geometry table has two carbons, atoms 1 and 3, swapped, the Hessian
// left as Q-Chem printed it. Both stop with status 1 before any result.
TEST(KvxOnTablesOfOneFile, AGeometryInAnotherOrderThanTheHessiansIsRefusedNamingTheTables) {
  std::string dump(molpro_2012_dump_and_end);
  const char* order[] = {" C           1.4163721207        0.2355122969",
                         " C          -1.4163721207       -0.2355122969",
                         " C           0.4890015815        1.3144210626",
                         " C          -0.4890015815       -1.3144210626",
                         " C          -0.8947802444        1.0867270919",
                         " C           0.8947802444       -1.0867270919"};
  // Atoms 2 to 6 of "ATOMIC COORDINATES": input atoms 4, 2, 5, 3, 6.
  std::string sorted = dump;
  std::size_t at = sorted.find(order[0]);
  for (const char* row : order) {
    const std::size_t from = dump.find(row);
    const std::string line = dump.substr(from, dump.find('\n', from) + 1 - from);
    sorted.replace(at, line.size(), line);
    at += line.size();
  }
  const struct {
    const char* what;
    const char* file;
    std::string from, to;
    std::string out, err;
  } cases[] = {
      {"Molpro 2012, the dump in the order of ATOMIC COORDINATES", "molpro/dvb_ir_2012.out",
       " Variable memory released", sorted, "",
       "line 2651 (the XYZ dump, the geometry read) and line 1767 (the frequency program's \"Atomic Coordinates\", "
       "the atoms of the Hessian): atom 2 stands at (-2.676555, -0.445054, 0.000000) bohr in the first, at "
       "(0.924079, 2.483896, 0.000000) in the second"},
      {"Q-Chem, two carbons of the geometry swapped", "qchem/dvb_ir.out",
       "    1      C       1.4130874143     0.2431624904     0.0000000000\n"
       "    2      C      -1.4130874143    -0.2431624904    -0.0000000000\n"
       "    3      C       0.4830843885     1.3189365745     0.0000000000\n",
       "    1      C       0.4830843885     1.3189365745     0.0000000000\n"
       "    2      C      -1.4130874143    -0.2431624904    -0.0000000000\n"
       "    3      C       1.4130874143     0.2431624904     0.0000000000\n",
       "Error! The force constants of dvb_ir.out (QCHEM) do not belong to the geometry read from it (the last table "
       "under \"Standard Nuclear Orientation (Angstroms)\" above the Hessian): turned as a whole, the molecule's forces from that "
       "Hessian are no turn of one gradient (misfit ",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::ScratchDir dir;
    const auto r = run_on_edited_copy(dir, c.file, c.from, c.to);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("kvx.cart.dat")));
  }
}

// A coordinate that is no number, or too large for the frame's sums, or two
// atoms at one place: the run stops naming the file, the atom and the value
// (instead of the point-group search's "Wrong coordinate"), and writes no
// result file. The GAMESS output's bohr table (atom 2 on line 134) and the
// ORCA 3 Hessian file's "$atoms" (bohr; atoms 4 and 5 on lines 141, 142).
// Atom 5 written exactly as atom 4 is a row repeated word for word, a line
// doubled: refused as unreadable, naming its line.
TEST(KvxOnDamagedRealGeometry, NamesTheFileTheAtomAndTheValue) {
  const std::string gamess_h2 = " H           1.0    -0.9227457891";
  const std::string orca_h2 = " H      1.0080      2.059801";
  const std::string orca_h5 = "-0.686600    -0.971000     1.681821";
  const std::string rule =
      "Every atom needs a position of its own: each coordinate a number within 1e+10 bohr, two atoms at least 0.1 "
      "bohr apart. Stop!\n";
  const struct {
    const char* what;
    const char* file;  // under tests/data/real
    std::string from, to;
    std::string out;
  } cases[] = {
      {"GAMESS, an x of NaN", "gamess/nh3_ts_ir.out", gamess_h2, " H           1.0              NaN",
       "Error! Atom 2, H (Z = 1), has the coordinate x = NaN bohr in the frequency file nh3_ts_ir.out (GAMESS_US).\n" +
           rule},
      {"GAMESS, an x of -Infinity", "gamess/nh3_ts_ir.out", gamess_h2, " H           1.0        -Infinity",
       "Error! Atom 2, H (Z = 1), has the coordinate x = -Infinity bohr in the frequency file nh3_ts_ir.out "
       "(GAMESS_US).\n" +
           rule},
      {"ORCA, an x of 1e308", "more/orca3/test_orca_v3.0.2.hess", orca_h2, " H      1.0080      1.0e308",
       "Error! Atom 2, H (Z = 1), has the coordinate x = 1.00000000E+308 bohr in the frequency file "
       "test_orca_v3.0.2.hess (ORCA_HESSIAN).\n" +
           rule},
      {"ORCA, atom 5 a little off atom 4", "more/orca3/test_orca_v3.0.2.hess", orca_h5,
       "-0.686600    -0.971000    -1.681820",
       "Error! Atoms 4, H (Z = 1), and 5, H (Z = 1), stand 0.000001 bohr apart, at (-0.363333, -0.513831, "
       "-0.889981) and (-0.363333, -0.513831, -0.889981) angstrom, in the frequency file test_orca_v3.0.2.hess "
       "(ORCA_HESSIAN).\n" +
           rule},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::ScratchDir dir;
    const auto r = run_on_edited_copy(dir, c.file, c.from, c.to);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_FALSE(std::filesystem::exists(dir.file("kvx.cart.dat")));
  }
  test_support::ScratchDir dir;
  std::string text = kvx_test::read_file(real("more/orca3/test_orca_v3.0.2.hess"));
  const std::size_t at = text.find(orca_h5);
  ASSERT_NE(at, std::string::npos);
  dir.write("d.hess", text.replace(at, orca_h5.size(), "-0.686600    -0.971000    -1.681821"));
  dir.write("kvx.inp", "&kvx\n  ffreq = 'd.hess', 'd.hess'\n/\n");
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("'d.hess', line 142: the row of atom 5 of the \"$atoms\" block repeats the row above it"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("kvx.cart.dat")));
}

// The vibrations of a report block in ascending order of magnitude, as GAMESS
// lists its unprojected frequencies (without their signs).
std::vector<double> magnitudes(std::vector<double> block) {
  for (double& f : block) f = std::fabs(f);
  std::sort(block.begin(), block.end());
  return block;
}

TEST(KvxOnRealGamess, AnOptimisationFollowedByItsHessianIsAnalysedAtTheOptimisedGeometry) {
  // GAMESS 2004 prints the frequencies of the Hessian unprojected (lines
  // 22271 to 23107): the report's unprojected frequencies are those, to
  // what the six decimals of the printed Hessian allow (0.04 cm-1 for the
  // mode at 9.23 cm-1, the most sensitive). Projected, vibrations 4 to 54 stay
  // within 0.05 cm-1 of them; the three lowest, which GAMESS's rotations (up
  // to 52 cm-1) mix with, move to what an independent re-read projected at
  // the optimised geometry gives (tests/data/real/more/README.md).
  const std::vector<double> printed = {
      9.23,    10.61,   17.61,   41.45,   47.03,   52.49,   56.90,   83.61,   147.84,  182.13,  265.02,  297.42,
      407.08,  423.99,  466.70,  487.16,  579.80,  655.52,  673.95,  706.01,  735.26,  809.74,  862.45,  893.23,
      898.42,  976.76,  980.24,  1018.59, 1038.16, 1072.79, 1102.01, 1103.33, 1105.55, 1110.81, 1205.17, 1260.23,
      1284.50, 1296.56, 1349.47, 1397.84, 1422.07, 1428.53, 1514.48, 1566.51, 1576.24, 1640.86, 1691.95, 1738.54,
      1814.83, 1816.29, 3391.09, 3396.27, 3424.38, 3435.41, 3451.12, 3458.55, 3459.89, 3475.76, 3547.20, 3550.47};
  const std::vector<double> lowest_projected = {45.83, 81.28, 146.33};
  test_support::ScratchDir dir;
  kvx_test::copy_into(dir, real("more/gamess/ex_opt_hessian.out"), "ex.out");
  dir.write("kvx.inp", "&kvx\n  ffreq = 'ex.out', 'ex.out'\n/\n");
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = dir.read("kvx.out");
  for (int mol = 1; mol <= 2; ++mol) {
    const std::vector<double> original = magnitudes(frequency_block(report, "Original freq", mol));
    ASSERT_EQ(original.size(), printed.size()) << report;
    for (std::size_t m = 0; m < printed.size(); ++m)
      EXPECT_NEAR(original[m], printed[m], 0.04 + 0.01) << "state " << mol << ", mode " << m + 1;
    std::vector<double> removed;
    const std::vector<double> vib = vibrations(frequency_block(report, "Projected freq", mol), removed);
    ASSERT_EQ(vib.size(), 54u);
    for (std::size_t m = 0; m < 3; ++m)
      EXPECT_NEAR(vib[m], lowest_projected[m], 0.005 + 0.01) << "state " << mol << ", vibration " << m + 1;
    for (std::size_t m = 3; m < vib.size(); ++m)
      EXPECT_NEAR(vib[m], printed[m + 6], 0.05 + 0.01) << "state " << mol << ", vibration " << m + 1;
  }
  // The optimised geometry as GAMESS printed it under "EQUILIBRIUM GEOMETRY
  // LOCATED": atom 1 at 0.2822741363 0.2843532187 -1.1443947351 angstrom.
  EXPECT_NE(report.find("   1       C       12.0000000        0.2822741      0.2843532     -1.1443947"),
            std::string::npos)
      << report;
}

TEST(KvxOnRealGamess, IsotopeMassesReachAtomsLabelledWithElementNames) {
  // Deuterium for every hydrogen of NH3 labelled HYDROGEN: the frequencies of
  // ND3 that an independent re-read of the file gives with 2.01410178 amu.
  const std::vector<double> nd3 = {-633.513, 1240.890, 1242.469, 2585.056, 2679.830, 2691.966};
  test_support::ScratchDir dir;
  kvx_test::copy_into(dir, real("more/gamess/nh3_ts_ir_2006.out"), "nh3.out");
  dir.write("kvx.inp",
            "&kvx\n  ffreq = 'nh3.out', 'nh3.out'\n  if_isotope = .true.\n  mass_type(1) = 2.01410178\n/\n");
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::vector<double> removed;
  const std::vector<double> vib = vibrations(frequency_block(dir.read("kvx.out"), "Projected freq", 2), removed);
  ASSERT_EQ(vib.size(), nd3.size());
  for (std::size_t m = 0; m < nd3.size(); ++m) EXPECT_NEAR(vib[m], nd3[m], 0.005 + 0.001) << "vibration " << m + 1;
}

// The same ORCA Hessian file in the five-column blocks of ORCA 4 and later:
// the $hessian rows re-blocked, every value as printed.
std::string in_blocks_of_five(const std::string& orca3) {
  std::istringstream in(orca3);
  std::string line, out;
  while (std::getline(in, line) && line != "$hessian") out += line + "\n";
  out += line + "\n";
  std::getline(in, line);
  out += line + "\n";
  const int n3 = std::stoi(line);
  std::vector<std::vector<std::string>> rows(static_cast<std::size_t>(n3));
  for (int ib = 0; ib < n3; ib += 6) {
    std::getline(in, line);  // the column indices
    for (int i = 0; i < n3; ++i) {
      std::getline(in, line);
      std::istringstream words(line);
      std::string word;
      words >> word;
      while (words >> word) rows[static_cast<std::size_t>(i)].push_back(word);
    }
  }
  for (int ib = 0; ib < n3; ib += 5) {
    const int ie = std::min(ib + 5, n3);
    for (int j = ib; j < ie; ++j) out += "          " + std::to_string(j);
    out += "\n";
    for (int i = 0; i < n3; ++i) {
      out += "      " + std::to_string(i);
      for (int j = ib; j < ie; ++j) out += "   " + rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
      out += "\n";
    }
  }
  while (std::getline(in, line)) out += line + "\n";
  return out;
}

struct StatePair {
  const char* what;
  // Each state's file under tests/data/real and its name in the run.
  const char* file1;
  const char* name1;
  const char* file2;
  const char* name2;
  int status;
  std::string out;  // for a refused pair: what the run prints
};

void PrintTo(const StatePair& c, std::ostream* os) { *os << c.what; }

class KvxOnRealPair : public testing::TestWithParam<StatePair> {};

// Every two-state result pairs atom i of state 1 with atom i of state 2: a
// pair of files that list the same atoms in the same order runs; one that
// lists them in another order is refused, naming the first atom that differs.
TEST_P(KvxOnRealPair, RunsWhenBothFilesListTheSameAtomsInTheSameOrder) {
  const StatePair& c = GetParam();
  test_support::ScratchDir dir;
  for (const auto& [file, name] : {std::pair{c.file1, c.name1}, std::pair{c.file2, c.name2}}) {
    std::string text = kvx_test::read_file(real(file));
    if (std::string(name) == "orca4.hess") text = in_blocks_of_five(text);
    dir.write(name, text);
    // A Gaussian log's checkpoint, named after it, beside it.
    const std::string path = file;
    if (path.ends_with(".out") && path.find("gaussian") != std::string::npos) {
      const std::string fchk = path.substr(0, path.size() - 4) + ".fchk";
      const std::string stem = std::string(name).substr(0, std::string(name).size() - 4);
      kvx_test::copy_into(dir, real(fchk), stem + ".fchk");
    }
  }
  dir.write("kvx.inp", std::string("&kvx\n  ffreq = '") + c.name1 + "', '" + c.name2 + "'\n/\n");
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  ASSERT_EQ(r.status, c.status) << r.out << r.err;
  if (c.status != 0) {
    EXPECT_EQ(r.out, c.out);
    return;
  }
  int atoms = 0;
  const auto rows = kvx_test::read_like_the_spectrum_program(dir.file("kvx.cart.dat"), &atoms);
  EXPECT_EQ(rows.size(), static_cast<std::size_t>(3 * atoms - 6));
}

const std::string atoms_differ_note = "Both frequency files must list the same atoms in the same order. Stop!\n";

INSTANTIATE_TEST_SUITE_P(
    RealStatePairs, KvxOnRealPair,
    testing::Values(
        StatePair{"divinylbenzene from Q-Chem and from NWChem, atoms in one order", "qchem/dvb_ir.out", "qchem.out",
                  "nwchem/dvb_ir.out", "nwchem.out", 0, ""},
        StatePair{"divinylbenzene from Gaussian 16 and from Turbomole, atoms in one order", "gaussian/dvb_ir.out",
                  "dvb_ir.out", "turbomole/aoforce.out", "aoforce.out", 0, ""},
        StatePair{"ammonia from GAMESS 2006 (element names) and GAMESS 2018 (symbols)",
                  "more/gamess/nh3_ts_ir_2006.out", "nh3_2006.out", "gamess/nh3_ts_ir.out", "nh3_2018.out", 0, ""},
        StatePair{"an ORCA 3 file and the same Hessian in the blocks of ORCA 4", "more/orca3/test_orca_v3.0.2.hess",
                  "orca3.hess", "more/orca3/test_orca_v3.0.2.hess", "orca4.hess", 0, ""},
        // The pair: Gaussian lists C1-C5, H6; NWChem C1-C6.
        StatePair{"divinylbenzene from Gaussian 16 and from NWChem, atoms in other orders", "gaussian/dvb_ir.out",
                  "dvb_ir.out", "nwchem/dvb_ir.out", "nwchem.out", 1,
                  "Error! Atom 6 is H (Z = 1) in state 1 (dvb_ir.out) but C (Z = 6) in state 2 (nwchem.out).\n" +
                      atoms_differ_note},
        // GAMESS 2004 lists ten carbons, then ten hydrogens; GAMESS 2018
        // six carbons, then four hydrogens.
        StatePair{"divinylbenzene from two GAMESS versions, atoms in other orders",
                  "more/gamess/ex_opt_hessian.out", "gamess2004.out", "gamess/dvb_ir.out", "gamess2018.out", 1,
                  "Error! Atom 7 is C (Z = 6) in state 1 (gamess2004.out) but H (Z = 1) in state 2 (gamess2018.out)."
                  "\n" + atoms_differ_note},
        StatePair{"a state whose checkpoint belongs to another run is refused before the pair is compared",
                  "turbomole/aoforce.out", "aoforce.out", "more/gaussian-mismatch/dvb_ir.out", "dvb_ir.out", 1,
                  "Error! The checkpoint file dvb_ir.fchk does not belong to its log dvb_ir.out: atom 1 stands at"
                  " (0.269481, 1.410087, 0.000000) angstrom in the log, at (0.269480, -1.410090, 0.000000) in the"
                  " checkpoint.\nThe Hessian is read from the checkpoint, in the frame of the checkpoint's own"
                  " geometry; both files must come from the same calculation. Stop!\n"}),
    [](const testing::TestParamInfo<StatePair>& info) { return "pair" + std::to_string(info.index); });

TEST(KvxOnRealOrca, BothBlockWidthsOfOneHessianGiveTheSameResults) {
  // ORCA 3's six columns and ORCA 4's five, as state 1 and state 2: the same
  // frequencies row by row and no displacement.
  test_support::ScratchDir dir;
  const std::string orca3 = kvx_test::read_file(real("more/orca3/test_orca_v3.0.2.hess"));
  dir.write("orca3.hess", orca3);
  dir.write("orca4.hess", in_blocks_of_five(orca3));
  ASSERT_NE(dir.read("orca4.hess").find("\n          0          1          2          3          4\n"),
            std::string::npos);
  dir.write("kvx.inp", "&kvx\n  ffreq = 'orca3.hess', 'orca4.hess'\n/\n");
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = dir.read("kvx.out");
  EXPECT_EQ(frequency_block(report, "Projected freq", 1), frequency_block(report, "Projected freq", 2));
  const auto rows = kvx_test::read_like_the_spectrum_program(dir.file("kvx.cart.dat"));
  ASSERT_EQ(rows.size(), 9u);
  for (const auto& row : rows) {
    EXPECT_EQ(row.freq[0], row.freq[1]);
    EXPECT_EQ(std::fabs(row.d[0]), 0.0);
  }
}

TEST(KvxOnRealGaussian, ALogWrittenWithTabsForBlanksGivesTheResultsOfTheLogWithBlanks) {
  // Every blank of the Gaussian 16 log a tab (its checkpoint as it is): the
  // report and the result file as from the log itself.
  const auto run = [](const std::string& log) {
    test_support::ScratchDir dir;
    dir.write("dvb_ir.out", log);
    kvx_test::copy_into(dir, real("gaussian/dvb_ir.fchk"), "dvb_ir.fchk");
    dir.write("kvx.inp", "&kvx\n  ffreq = 'dvb_ir.out', 'dvb_ir.out'\n/\n");
    const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return std::pair{dir.read("kvx.out"), dir.read("kvx.cart.dat")};
  };
  const std::string log = kvx_test::read_file(real("gaussian/dvb_ir.out"));
  std::string tabbed = log;
  for (char& c : tabbed)
    if (c == ' ') c = '\t';
  const auto plain = run(log);
  const auto with_tabs = run(tabbed);
  EXPECT_EQ(with_tabs.first, plain.first);
  EXPECT_EQ(with_tabs.second, plain.second);
}

TEST(KvxOnRealGaussian, ACheckpointWrittenByCsPrintfGivesTheResultsOfGaussiansOwn) {
  // The Gaussian 16 log with its checkpoint as Gaussian wrote it, then as a
  // program written in C writes it ("%16.8e", the round-off zeros of its
  // coordinates and Hessian with three-digit exponents touching the value
  // before them): the report and the result file as from Gaussian's own.
  const auto run = [](const std::string& fchk) {
    test_support::ScratchDir dir;
    kvx_test::copy_into(dir, real("gaussian/dvb_ir.out"), "dvb_ir.out");
    dir.write("dvb_ir.fchk", fchk);
    dir.write("kvx.inp", "&kvx\n  ffreq = 'dvb_ir.out', 'dvb_ir.out'\n/\n");
    const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return std::pair{dir.read("kvx.out"), dir.read("kvx.cart.dat")};
  };
  const std::string gaussian = kvx_test::read_file(real("gaussian/dvb_ir.fchk"));
  const test_support::CWrittenCheckpoint c = test_support::c_written_checkpoint(gaussian);
  ASSERT_GT(c.touching, 0);
  const auto own = run(gaussian);
  const auto c_written = run(c.text);
  EXPECT_EQ(c_written.first, own.first);
  EXPECT_EQ(c_written.second, own.second);
}

struct CutQchem {
  const char* what;
  int lines;              // water_ir.out cut after this many lines; 0: whole
  const char* drop;       // a heading removed from the file, or ""
  int status;
  std::string out, err;   // what the run prints
};

void PrintTo(const CutQchem& c, std::ostream* os) { *os << c.what; }

class KvxOnDamagedQchem : public testing::TestWithParam<CutQchem> {};

TEST_P(KvxOnDamagedQchem, SaysWhatWasBeingReadAndWhatWasLookedFor) {
  const CutQchem& c = GetParam();
  std::string text = kvx_test::read_file(real("qchem/water_ir.out"));
  if (c.lines > 0) {
    std::size_t at = 0;
    for (int k = 0; k < c.lines; ++k) at = text.find('\n', at) + 1;
    text.resize(at);
  }
  if (*c.drop != '\0') text.replace(text.find(c.drop), std::string(c.drop).size(), "Hessian dropped");
  test_support::ScratchDir dir;
  dir.write("w.out", text);
  dir.write("kvx.inp", "&kvx\n  ffreq = 'w.out', 'w.out'\n/\n");
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  EXPECT_EQ(r.status, c.status) << r.out << r.err;
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
}

// water_ir.out: "Hessian of the SCF Energy" on line 268, its two blocks of
// six and three columns on lines 269 to 288, the masses ("Atom 1 Element O
// Has Mass 15.99491") on lines 320 to 322.
INSTANTIATE_TEST_SUITE_P(
    QchemWaterCut, KvxOnDamagedQchem,
    testing::Values(
        CutQchem{"cut after the Hessian, before the masses", 291, "", 1,
                 "Error! No atomic masses found in the frequency file w.out (QCHEM).\nLooked for in the lines \"Atom 1"
                 " Element ... Has Mass ...\" of the vibrational analysis, which Q-Chem prints after the Hessian. Does"
                 " the file end early? Stop!\n",
                 ""},
        // The masses are read before the Hessian (the Hessian's own message
        // is the reader's, tests/lib/qm/real_outputs_test.cpp).
        CutQchem{"cut inside the Hessian", 275, "", 1,
                 "Error! No atomic masses found in the frequency file w.out (QCHEM).\nLooked for in the lines \"Atom 1"
                 " Element ... Has Mass ...\" of the vibrational analysis, which Q-Chem prints after the Hessian. Does"
                 " the file end early? Stop!\n",
                 ""},
        CutQchem{"without a Hessian", 0, "Hessian of the SCF Energy", 1,
                 "  Can not find Final Hessian in w.out\n  nor \"Hessian of the SCF Energy\": the file holds no"
                 " Hessian.\n",
                 ""}),
    [](const testing::TestParamInfo<CutQchem>& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace real_outputs_test

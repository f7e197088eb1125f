// Whole runs of kvx on the NWChem formaldehyde pair with a dipole-derivative
// file, a coupling file or the four-point energies: the dipole file
// kvx.cart.dip, the coupling file kvx.cart.nac and the energy block of
// kvx.cart.dat.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "formaldehyde_run.hpp"
#include "process.hpp"
#include "scratch_dir.hpp"
#include "text_files.hpp"
#include "state_fixtures.hpp"

namespace dipole_program_test {
namespace {

using kvx_test::copy_into;
using kvx_test::nwchem_file;

std::string dipole_file(const std::string& name) { return std::string(KVX_DIPOLE_DATA) + "/" + name; }

std::vector<std::vector<double>> numbers_per_line(const std::string& text) {
  std::vector<std::vector<double>> rows;
  for (const std::string& line : test_support::lines_of(text)) {
    std::istringstream words(line);
    std::vector<double> row;
    for (double v; words >> v;) row.push_back(v);
    rows.push_back(row);
  }
  return rows;
}

// What NWChem printed as the projected infrared intensities of modes 7-12
// (atomic units, e^2/amu) for the derivatives these files carry.
constexpr double s0_intensities[6] = {0.001484, 0.012917, 0.006600, 0.101258, 0.057407, 0.168931};
constexpr double d0_intensities[6] = {0.000017, 0.036734, 0.102403, 0.000050, 0.174568, 0.169302};

// The dipole file of a run: the reference dipole (its length is kept by the
// frame steps), then the derivatives along modes 7-12, whose squared length
// per electron mass is NWChem's intensity per atomic mass unit.
void expect_dipole_file(const std::string& text, double dip0_length, const double (&intensities)[6]) {
  const std::vector<std::vector<double>> rows = numbers_per_line(text);
  ASSERT_EQ(rows.size(), 7u) << text;
  for (int i = 0; i < 7; ++i) {
    ASSERT_EQ(rows[i].size(), 4u) << text;
    EXPECT_EQ(rows[i][0], i);
  }
  EXPECT_NEAR(std::hypot(rows[0][1], rows[0][2], rows[0][3]), dip0_length, 2e-7);
  for (int m = 1; m <= 6; ++m) {
    const double squared = rows[m][1] * rows[m][1] + rows[m][2] * rows[m][2] + rows[m][3] * rows[m][3];
    EXPECT_NEAR(squared * 1822.88853, intensities[m - 1], 4e-6) << "mode " << m + 6;
  }
}

TEST(KvxDipoleRun, TheGroundStateFileGivesNWChemsInfraredIntensities) {
  std::string first;
  for (const char* file : {"h2co_s0_tdipd.out", "h2co_s0_tdipd_moved.out"}) {
    SCOPED_TRACE(file);
    test_support::ScratchDir dir;
    kvx_test::prepare_formaldehyde_run(dir, "  ftdipd = 'dip.out'\n");
    copy_into(dir, dipole_file(file), "dip.out");
    const auto result = kvx_test::run_kvx(dir);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, kvx_test::formaldehyde_pairing_warning);
    const std::string dip = dir.read("kvx.cart.dip");
    expect_dipole_file(dip, std::sqrt(0.14), s0_intensities);
    // A turned and moved copy of the file gives the same file.
    if (first.empty())
      first = dip;
    else
      EXPECT_EQ(dip, first);
  }
}

TEST(KvxDipoleRun, TheCationFileBelongsToState2) {
  test_support::ScratchDir dir;
  kvx_test::prepare_formaldehyde_run(dir, "  ftdipd = 'dip.out'\n  proj_tdipd = 1\n");
  copy_into(dir, dipole_file("h2co_cation_tdipd.out"), "dip.out");
  const auto result = kvx_test::run_kvx(dir);
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.out, kvx_test::formaldehyde_pairing_warning);
  expect_dipole_file(dir.read("kvx.cart.dip"), std::hypot(0.05, 0.4), d0_intensities);
}

TEST(KvxDipoleRun, AFileMatchingNeitherStateStopsUnlessProjTdipdNamesOne) {
  // The turned and moved ground-state file with its carbon moved by 0.01
  // bohr along x: its frame is not the state's.
  std::string moved = kvx_test::read_file(dipole_file("h2co_s0_tdipd_moved.out"));
  const std::size_t at = moved.find("1.657763448274");
  ASSERT_NE(at, std::string::npos);
  moved.replace(at, 14, "1.667763448274");
  const std::string message = "Error! The coordiantes from dip.out are different from two states!\n";
  {
    SCOPED_TRACE("proj_tdipd left at 0");
    test_support::ScratchDir dir;
    kvx_test::prepare_formaldehyde_run(dir, "  ftdipd = 'dip.out'\n");
    dir.write("dip.out", moved);
    const auto result = kvx_test::run_kvx(dir);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out.substr(0, message.size()), message) << result.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("kvx.cart.dip")));
  }
  {
    SCOPED_TRACE("proj_tdipd = 1: the message, then the file turned into state 1's frame");
    test_support::ScratchDir dir;
    kvx_test::prepare_formaldehyde_run(dir, "  ftdipd = 'dip.out'\n  proj_tdipd = 1\n");
    dir.write("dip.out", moved);
    const auto result = kvx_test::run_kvx(dir);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out.substr(0, message.size()), message);
    EXPECT_NE(result.out.find("proj_tdipd = 1: the file is used with state 1, its geometry and data turned into "
                              "that state's frame.\n"),
              std::string::npos)
        << result.out;
    // The data in state 1's frame: those of the unmoved file up to the
    // small turn the moved carbon brings (mode 7 (0, 0, 0.0009022) there;
    // in the file's own frame it would be (0.00049, 0.00338, -0.00629)).
    test_support::ScratchDir reference;
    kvx_test::prepare_formaldehyde_run(reference, "  ftdipd = 'dip.out'\n");
    copy_into(reference, dipole_file("h2co_s0_tdipd.out"), "dip.out");
    ASSERT_EQ(kvx_test::run_kvx(reference).status, 0);
    const auto forced = numbers_per_line(dir.read("kvx.cart.dip"));
    const auto right = numbers_per_line(reference.read("kvx.cart.dip"));
    ASSERT_EQ(forced.size(), 7u);
    ASSERT_EQ(right.size(), 7u);
    for (int c = 1; c <= 3; ++c) {
      // The reference dipole keeps its length; its direction follows the turn.
      EXPECT_NEAR(std::abs(forced[0][c]), std::abs(right[0][c]), 1e-3) << "reference dipole " << c;
      for (int m = 1; m <= 6; ++m) EXPECT_NEAR(std::abs(forced[m][c]), std::abs(right[m][c]), 5e-5) << m << " " << c;
    }
  }
}

TEST(KvxDipoleRun, AFileOfAnotherMoleculeStopsWithExit1) {
  test_support::ScratchDir dir;
  kvx_test::prepare_formaldehyde_run(dir, "  ftdipd = 'dip.out'\n");
  copy_into(dir, std::string(KVX_QM_DATA) + "/numforce_dipole.out", "dip.out");
  const auto result = kvx_test::run_kvx(dir);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "  The number of atoms in file h2co_s0.out is not equal to that in the file dip.out\n  4  2\n  Stop!\n");
}

TEST(KvxDipoleRun, AMissingDipoleFileIsARunTimeErrorNamingIt) {
  test_support::ScratchDir dir;
  kvx_test::prepare_formaldehyde_run(dir, "  ftdipd = 'missing.out'\n");
  const auto result = kvx_test::run_kvx(dir);
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("missing.out"), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("kvx.cart.dip")));
}

// The coupling file of a run: every mode, translations and rotations
// included, whatever start_mode says; its couplings are those of the
// report's mode table.
TEST(KvxNacRun, TheCouplingFileListsAllModesOfTheStateItBelongsTo) {
  test_support::ScratchDir dir;
  kvx_test::prepare_formaldehyde_run(dir, "  fnacme = 'nacme.out'\n");
  copy_into(dir, std::string(KVX_COUPLING_DATA) + "/h2co_s0_nacme.out", "nacme.out");
  const auto result = kvx_test::run_kvx(dir);
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  const std::vector<std::string> lines = test_support::lines_of(dir.read("kvx.cart.nac"));
  ASSERT_EQ(lines.size(), 30u + 12u + 1u);
  EXPECT_EQ(lines[1], "    N3:      12");
  // 0.125 hartree, the file's excitation energy.
  EXPECT_EQ(lines[5], "   0.1250000000 a.u. =    3.4014245213 eV =  27434.32883750 cm-1");
  EXPECT_EQ(lines.back(), " End");

  // The report's mode table: mode, n, frequency, coupling as read and in the
  // state's frame (the latter is the file's).
  const std::string report = dir.read("kvx.out");
  for (int m = 7; m <= 12; ++m) {
    SCOPED_TRACE("mode " + std::to_string(m));
    const std::string& row = lines[29 + m];
    EXPECT_EQ(std::stoi(row.substr(0, 6)), m);
    char head[32];
    std::snprintf(head, sizeof head, "\n%5d%5d", m, m - 6);
    const std::size_t at = report.find(head);
    ASSERT_NE(at, std::string::npos);
    std::istringstream words(report.substr(at + 11, 60));
    double freq = 0, as_read = 0, turned = 0;
    words >> freq >> as_read >> turned;
    EXPECT_NEAR(std::stod(row.substr(18, 12)), freq, 0.006);
    EXPECT_NEAR(std::stod(row.substr(30, 18)), turned, 6e-10);
  }
}

// A four-point run: state 1 the NWChem ground state, state 2 the hand-made
// Gaussian cation log with its checkpoint file and the excited-state lines
// of a calculation at its geometry, and td_s0.log the same excited state at
// state 1's geometry, whose ground-state energy is scf.
void write_four_point_run(const test_support::ScratchDir& dir, const std::string& scf) {
  copy_into(dir, nwchem_file("h2co_s0.out"), "h2co_s0.out");
  copy_into(dir, kvx_test::gaussian_file("h2co_cation.fchk"), "h2co_cation.fchk");
  dir.write("h2co_cation.log",
            kvx_test::read_file(kvx_test::gaussian_file("h2co_cation.log")) +
                kvx_test::gaussian_excited_state_lines("-114.390000000", "-114.243000000", "     0.0000      0.6000      0.8000"));
  dir.write("td_s0.log", kvx_test::gaussian_banner +
                             kvx_test::gaussian_excited_state_lines(scf, "-114.250000000",
                                                                    "     0.3000      0.0000      0.4000"));
  dir.write("kvx.inp", "&kvx\n  ffreq = 'h2co_s0.out', 'h2co_cation.log'\n  finit_final = 'td_s0.log'\n/\n");
}

TEST(KvxFourPointRun, TheEnergyBlockHoldsBothReorganizationEnergies) {
  test_support::ScratchDir dir;
  write_four_point_run(dir, "-114.400000000");
  const auto result = kvx_test::run_kvx(dir);
  ASSERT_EQ(result.status, 0) << result.out << result.err;

  // By hand: state 1's E_g(x2) - E_g(x1) = 0.01 hartree = 2194.746307 cm-1;
  // state 2's E_e(x1) - E_e(x2) = -0.007 hartree = -1536.322415 cm-1; the
  // adiabatic energy E_e(x2) - E_g(x1) = 0.157 hartree = 34457.517020 cm-1;
  // the dipoles 0.5 and 1.0 au are 1.270790 and 2.541580 debye long.
  const std::string dat = dir.read("kvx.cart.dat");
  const std::string block =
      "  energy (state 1)                   (au):         -114.400000       -114.250000\n"
      "  energy (state 2)                   (au):         -114.390000       -114.243000\n" +
      std::string(136, '-') +
      "\n"
      "  Total reorganization energy (QM) (cm-1):         2194.746307      -1536.322415\n"
      "  Adiabatic energy                 (cm-1):        34457.517020\n" +
      std::string(136, '-') +
      "\n"
      "  Transition dipole moment (1) (Debye) (x, y, z, norm)\n"
      "          0.762474          0.000000          1.016632            1.270790\n"
      "  Transition dipole moment (2) (Debgy) (x, y, z, norm)\n"
      "          0.000000          1.524948          2.033264            2.541580\n";
  EXPECT_NE(dat.find(block), std::string::npos) << dat;
}

// Damaged or absurd numbers in the dipole, coupling and four-point files:
// each stops the run with a message naming the file and what it holds, or
// the result and the input value that led there, and every earlier result
// file stays as it was.
TEST(KvxDataFiles, RefuseNumbersThatAreNoNumbersAndKeepEarlierResults) {
  struct Case {
    std::string what;
    std::string keys;  // the input group's extra lines; none for a four-point run
    std::function<void(const test_support::ScratchDir&)> files;
    int status;
    std::vector<std::string> printed;  // on standard output (status 1) or standard error (status 2)
  };
  const auto damaged = [](const std::string& source, const std::string& from, const std::string& to,
                          const std::string& as) {
    return [=](const test_support::ScratchDir& dir) {
      dir.write(as, test_support::replaced(kvx_test::read_file(source), from, to));
    };
  };
  const std::string moved = dipole_file("h2co_s0_tdipd_moved.out");
  const std::string coupling = std::string(KVX_COUPLING_DATA) + "/h2co_s0_nacme.out";
  const std::vector<Case> cases = {
      {"NaN in a derivative row", "  ftdipd = 'dip.out'\n", damaged(moved, "0.874506603964", "NaN", "dip.out"), 1,
       {"  Error! The dipole-derivative file dip.out gives the x component of the derivative of atom 1 along x as "
        "NaN, not a number.\n  Stop!\n"}},
      {"Infinity in the reference dipole", "  ftdipd = 'dip.out'\n",
       damaged(moved, "0.310530254631", "Infinity", "dip.out"), 1,
       {"  Error! The dipole-derivative file dip.out gives the x component of the reference dipole as Infinity, not a "
        "number.\n"}},
      {"1e308 in a derivative row", "  ftdipd = 'dip.out'\n", damaged(moved, "0.874506603964", "1e308", "dip.out"),
       1,
       {"Error! kvx.cart.dip: the x component of the derivative along mode 7 is ",
        "It comes from the derivatives of 'dip.out', the largest of which is 1.00000000E+308 (component x along x of "
        "atom 1).\nStop!\n"}},
      {"a decimal comma in a derivative row", "  ftdipd = 'dip.out'\n",
       damaged(moved, "0.874506603964", "7,8", "dip.out"), 2,
       {"transition dipole derivatives of 'dip.out': more than four words and three numbers in \"   d   atom   1   x  "
        "     7,8      0.171612985041      0.144673416002\" (a decimal comma?)"}},
      {"NaN in a coupling row", "  fnacme = 'nacme.out'\n", damaged(coupling, "-0.0400000", "       NaN", "nacme.out"),
       1, {"  Error! The coupling file nacme.out gives the coupling y of atom 2 as NaN, not a number.\n  Stop!\n"}},
      {"a NaN energy in the four-point file", "",
       [](const test_support::ScratchDir& dir) { write_four_point_run(dir, "NaN"); }, 1,
       {" Error! td_s0.log gives the ground-state energy as NaN, not a number. Stop!\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::ScratchDir dir;
    if (!c.keys.empty()) kvx_test::prepare_formaldehyde_run(dir, c.keys);
    c.files(dir);
    for (const char* result : {"kvx.cart.dip", "kvx.cart.nac", "kvx.cart.dat"}) dir.write(result, "earlier\n");
    const auto result = kvx_test::run_kvx(dir);
    EXPECT_EQ(result.status, c.status) << result.out << result.err;
    for (const std::string& part : c.printed)
      EXPECT_NE((c.status == 1 ? result.out : result.err).find(part), std::string::npos) << result.out << result.err;
    for (const char* result_file : {"kvx.cart.dip", "kvx.cart.nac", "kvx.cart.dat"})
      EXPECT_EQ(dir.read(result_file), "earlier\n") << result_file;
  }
}

}  // namespace
}  // namespace dipole_program_test

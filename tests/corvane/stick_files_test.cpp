// The stick file and the product-state file of a transition type, and the
// broadened-spectrum file, against text written by hand (the ES15.6 and
// ES18.9 fields as C's correctly rounded %.6E and %.9E print them).
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "corvane/spec_file.hpp"
#include "corvane/spectrum.hpp"
#include "corvane/stick_files.hpp"
#include "corvane_fixtures.hpp"
#include "rt/units.hpp"
#include "termination.hpp"

namespace stick_files_test {
namespace {

// The fixed part is 98 characters, 8 for the row number and six value columns of 15. The mode-list
// title adds 30, which gives the 128 characters checked below.
const std::string stick_header =
    "       n     energy(au)   energy(cm-1)     energy(eV)     energy(nm)            FC2           spec  |  v(mode, "
    "original index) >";
// The same 98 characters without the mode list. The product-state file continues this line with
// the mode positions 1, 2, ..., so the tests append those themselves.
const std::string value_header =
    "       n     energy(au)   energy(cm-1)     energy(eV)     energy(nm)            FC2           spec";

// The six values of the rows below, in hartree, cm-1, eV and nm, F and the
// intensity.
const std::string row_a = "   1.000000E-01   2.194746E+04   2.721140E+00   4.556335E+02   5.000000E-01   1.250000E-09";
const std::string row_b = "   9.500000E-02   2.085009E+04   2.585083E+00   4.796142E+02   2.500000E-01   3.500000E-10";
const std::string row_c = "   8.000000E-02   1.755797E+04   2.176912E+00   5.695419E+02   1.250000E-01   1.000000E-12";
const std::string row_d = "   7.000000E-02   1.536322E+04   1.904798E+00   6.509050E+02   6.250000E-02   0.000000E+00";
// The wavelength is proportional to 1/E, so energy 0 prints as the word Infinity, right-aligned in
// its 15 columns, and the row keeps its width.
const std::string row_zero = "   0.000000E+00   0.000000E+00   0.000000E+00       Infinity   1.000000E+00   2.000000E+00";
// The minus signs take one of the three leading blanks, so negative values do not shift the
// columns. The wavelength carries the sign of the energy.
const std::string row_negative = "  -1.000000E-02  -2.194746E+03  -2.721140E-01  -4.556335E+03   5.000000E-01   2.500000E-01";

using corvane_test::in_directory;
using corvane_test::order;

TEST(CorvaneStickFiles, ThreeExcitedModesAtMost) {
  test_support::ScratchDir dir;
  // Result-file mode numbers 7, 12 and 30; states (0,0,0), (1,0,0), (0,1,2)
  // and (1,1,2).
  const std::vector<int> vj = {0, 0, 0, 1, 0, 0, 0, 1, 2, 1, 1, 2};
  const std::vector<double> ene = {0.1, 0.095, 0.08, 0.07}, fc2 = {0.5, 0.25, 0.125, 0.0625},
                            spec = {1.25e-9, 3.5e-10, 1e-12, 0.0};
  // The writer uses fixed file names relative to the current folder, so it has to run inside the
  // scratch directory.
  in_directory(dir, [&] {
    corvane::write_trans(4, 3, vj.data(), ene.data(), fc2.data(), spec.data(), order({7, 12, 30}), "emi");
  });
  // A row lists only modes with a quantum number above 0, as quantum number and original mode
  // number, and is padded to the type's largest number of excited modes, here three. State 3 is
  // (0,1,2), so mode 1 is left out and modes 2 and 3 appear as 12 and 30. The vibrationless state
  // prints a single 0.
  EXPECT_EQ(dir.read("spec.sums.emi.dirac.dat"),
            stick_header + "\n\n"
            "       1" + row_a + "  |  0                       >\n"
            "       2" + row_b + "  |  1(  7)                  >\n"
            "       3" + row_c + "  |  1( 12), 2( 30)          >\n"
            "       4" + row_d + "  |  1(  7), 1( 12), 2( 30)  >\n");
  // The 75 blanks bring the 23 characters of the label to 98, which puts the original mode numbers
  // above the quantum-number columns, 4 characters per mode. Unlike the stick file, zeros are
  // printed here.
  EXPECT_EQ(dir.read("spec.sums.emi.dat"),
            "        Original order:" + std::string(75, ' ') + "   7  12  30\n" + value_header + "   1   2   3\n\n"
            "       1" + row_a + "   0   0   0\n"
            "       2" + row_b + "   1   0   0\n"
            "       3" + row_c + "   0   1   2\n"
            "       4" + row_d + "   1   1   2\n");
}

TEST(CorvaneStickFiles, OneExcitedModeAZeroAndANegativeEnergy) {
  test_support::ScratchDir dir;
  // Two states of two modes, stored state by state: (0,0) and (0,2). Only mode 2 is ever excited,
  // so the stick rows have room for one entry although there are two modes.
  const std::vector<int> vj = {0, 0, 0, 2};
  const std::vector<double> ene = {0.0, -0.01}, fc2 = {1.0, 0.5}, spec = {2.0, 0.25};
  in_directory(dir, [&] {
    corvane::write_trans(2, 2, vj.data(), ene.data(), fc2.data(), spec.data(), order({3, 7}), "abs");
  });
  const auto lines = corvane_test::lines_of(dir.read("spec.sums.abs.dirac.dat"));
  // The header, the empty line and two rows. The check is fatal because the lines are indexed
  // below.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].size(), 128u);
  EXPECT_EQ(lines[2], "       1" + row_zero + "  |  0       >");
  EXPECT_EQ(lines[3], "       2" + row_negative + "  |  2(  7)  >");
  // 98 characters of values, 4 for the bar, 7 for the one entry and 3 for the closing mark make
  // 112.
  EXPECT_EQ(lines[3].size(), 112u);
}

TEST(CorvaneStickFiles, ATypeWithoutStatesWritesTheHeadersOnly) {
  test_support::ScratchDir dir;
  // With a count of 0 the null arrays must not be read. The mode order is still needed, for the
  // first line of the product-state file.
  in_directory(dir, [&] { corvane::write_trans(0, 2, nullptr, nullptr, nullptr, nullptr, order({7, 8}), "emi"); });
  EXPECT_EQ(dir.read("spec.sums.emi.dirac.dat"), stick_header + "\n\n");
  EXPECT_EQ(dir.read("spec.sums.emi.dat"),
            "        Original order:" + std::string(75, ' ') + "   7   8\n" + value_header + "   1   2\n\n");
}

TEST(CorvaneStickFiles, FieldsWidenWhereTheirValuesWouldNotFit) {
  // 10^8 product states and more, a mode number of 1000 and more, a quantum
  // number of 100 and more: the row number takes 9 columns, the mode number
  // 4, the quantum number 3, and the product-state columns 5.
  test_support::ScratchDir dir;
  const std::vector<int> vj = {120, 0, 3};
  const double ene = 0.1, fc2 = 0.5, spec = 1.25e-9;
  in_directory(dir, [&] {
    // The column widths follow from the totals given here, not from the rows added later: one row
    // is written, yet its number takes the 9 columns of 123456789. The last argument is the
    // largest quantum number, the one before the mode order the most modes excited in a state.
    corvane::StickFiles files("emi", 3, 123456789, 2, order({1001, 2, 3}), 120);
    files.add(1, vj.data(), &ene, &fc2, &spec);
    files.close();
  });
  const auto stick = corvane_test::lines_of(dir.read("spec.sums.emi.dirac.dat"));
  // The ninth column of the row number moves the whole header right by one blank.
  EXPECT_EQ(stick[0], " " + stick_header);
  // Mode 2 has quantum number 0 and is skipped, so the entries are modes 1 and 3, whose original
  // numbers are 1001 and 3.
  EXPECT_EQ(stick[2], "        1" + row_a + "  | 120(1001),  3(   3)  >");
  const auto states = corvane_test::lines_of(dir.read("spec.sums.emi.dat"));
  EXPECT_EQ(states[0], "         Original order:" + std::string(75, ' ') + " 1001    2    3");
  EXPECT_EQ(states[1], " " + value_header + "    1    2    3");
  EXPECT_EQ(states[3], "        1" + row_a + "  120    0    3");
}

TEST(CorvaneStickFiles, BlocksWrittenOneAfterAnotherGiveTheWholeFile) {
  test_support::ScratchDir whole, blocks;
  const std::vector<int> vj = {0, 0, 0, 1, 0, 0, 0, 1, 2, 1, 1, 2};
  const std::vector<double> ene = {0.1, 0.095, 0.08, 0.07}, fc2 = {0.5, 0.25, 0.125, 0.0625},
                            spec = {1.25e-9, 3.5e-10, 1e-12, 0.0};
  in_directory(whole, [&] {
    corvane::write_trans(4, 3, vj.data(), ene.data(), fc2.data(), spec.data(), order({7, 12, 30}), "emi");
  });
  in_directory(blocks, [&] {
    // The totals describe the whole type, 4 states with at most 3 excited modes and quantum
    // numbers up to 2, so that the first block already gets the widths of the complete file.
    corvane::StickFiles files("emi", 3, 4, 3, order({7, 12, 30}), 2);
    files.add(1, vj.data(), ene.data(), fc2.data(), spec.data());
    // Nothing is in place before the type is complete.
    EXPECT_FALSE(std::filesystem::exists("spec.sums.emi.dirac.dat"));
    // The first argument is the number of states in the block. The quantum numbers advance by 3
    // per state and the other arrays by 1, and the row numbers must carry on from the first block.
    files.add(3, vj.data() + 3, ene.data() + 1, fc2.data() + 1, spec.data() + 1);
    files.close();
  });
  for (const char* name : {"spec.sums.emi.dirac.dat", "spec.sums.emi.dat"}) EXPECT_EQ(blocks.read(name), whole.read(name));
}

// A spectrum of n points from w0 in steps of dw with intensities f0, 2 f0, ...
corvane::ClassSpec spectrum(int n, double w0, double dw, double f0) {
  corvane::ClassSpec s;
  // The point count has to be set before the allocation, which is handed nothing but the spectrum.
  s.n = n;
  corvane::mod_class::allocate_spec(s);
  for (int i = 1; i <= n; ++i) {
    s.w(i) = w0 + (i - 1) * dw;
    s.fw(i) = i * f0;
    // Scaled by the last and largest intensity, so the value is i / n: 1/3 at the first of three
    // points. f0 must not be 0.
    s.fwn(i) = i * f0 / (n * f0);
  }
  return s;
}

TEST(CorvaneSpectrumFile, TheShorterSpectrumIsPaddedWithDashes) {
  test_support::ScratchDir dir;
  corvane::InputFile keys;
  keys.ilog = 20;
  // Widths and steps are held in hartree, hence the division. 21.2330 cm-1 is a full width at half
  // maximum of 50 cm-1 over 2.35482.
  keys.degauss = 21.233045007200477 / 219474.6307;
  keys.dw = 10 / 219474.6307;
  keys.if_cal_isc = true;
  const corvane::ClassSpec absorption = spectrum(3, 0.1, 0.05, 1.0);
  const corvane::ClassSpec emission = spectrum(5, 0.05, 0.05, 0.5);
  // The writer reports the broadening on this unit, so it is opened first, and closed before the
  // log is read back.
  rt::open_write(keys.ilog, dir.file("log"), rt::WriteMode::replace);
  // Emission is passed first, but the table prints the absorption columns on the left.
  in_directory(dir, [&] { corvane::write_spec(emission, absorption, keys); });
  rt::close(keys.ilog);

  const std::string dash(16, ' '), dashes = std::string(6, ' ');
  // Six blank columns of 18 characters, each ending in two dashes: one spectrum's half of a row.
  const std::string none = []() {
    std::string s;
    for (int i = 0; i < 6; ++i) s += std::string(16, ' ') + "--";
    return s;
  }();
  const auto table = corvane_test::lines_of(dir.read("spec.sums.spec.dat"));
  ASSERT_EQ(table.size(), 6u);
  EXPECT_EQ(table[0],
            "       n       abs_ene(au)       abs_ene(eV)     abs_ene(cm-1)       abs_ene(nm)          abs_spec     "
            "abs_spec_norm       emi_ene(au)       emi_ene(eV)     emi_ene(cm-1)       emi_ene(nm)          emi_spec     "
            "emi_spec_norm");
  // Row 1: absorption at 0.1 hartree, emission at 0.05.
  EXPECT_EQ(table[1],
            "       1   1.000000000E-01   2.721139617E+00   2.194746307E+04   4.556335267E+02   1.000000000E+00   "
            "3.333333333E-01   5.000000000E-02   1.360569809E+00   1.097373154E+04   9.112670533E+02   5.000000000E-01   "
            "2.000000000E-01");
  // 8 + 12 x 18 = 224 characters. Row 5, half of it dashes, must have the same width.
  EXPECT_EQ(table[1].size(), 224u);
  // Absorption has 3 points and emission 5, so the left half is dashes from row 4 on.
  EXPECT_EQ(table[4].substr(0, 8 + 6 * 18), "       4" + none);
  EXPECT_EQ(table[5].size(), 224u);

  // The intersystem-crossing file: the emission energies negated.
  const auto isc = corvane_test::lines_of(dir.read("spec.sums.isc.dat"));
  ASSERT_EQ(isc.size(), 6u);
  EXPECT_EQ(isc[2].substr(0, 8 + 6 * 18), table[2].substr(0, 8 + 6 * 18));
  // Emission point 2 lies at 0.05 + 0.05 = 0.1 hartree. Its energies and wavelength change sign,
  // while the intensity 2 x 0.5 and the normalized 2/5 do not.
  EXPECT_EQ(isc[2].substr(8 + 6 * 18),
            "  -1.000000000E-01  -2.721139617E+00  -2.194746307E+04  -4.556335267E+02   1.000000000E+00   "
            "4.000000000E-01");
  EXPECT_EQ(dir.read("log"),
            "\n  Broadening degauss =         21.2330 cm-1\n  dw                 =         10.0000 cm-1\n\n");
}

TEST(CorvaneSpectrumFile, AGridPointWhoseValuesAreNotFiniteStopsTheRunBeforeTheFileIsWritten) {
  // A grid point at energy 0 has an infinite wavelength; an intensity may
  // have run out of range. Either stops the run with exit 1, naming the
  // spectrum, the point and the column.
  struct Case {
    const char* what;
    corvane::ClassSpec emission, absorption;
    const char* message;
  };
  corvane::ClassSpec infinite_intensity = spectrum(3, 0.1, 0.05, 1.0);
  // Point 2 lies at 0.15 hartree, the 3.2921E+04 cm-1 of the expected message.
  infinite_intensity.fw(2) = std::numeric_limits<double>::infinity();
  Case cases[] = {
      {"an emission grid point at 0", spectrum(5, 0.0, 0.05, 0.5), spectrum(3, 0.1, 0.05, 1.0),
       "grid point 1 of the emission spectrum (0.0000E+00 cm-1): emi_ene(nm) = Infinity is not a finite number."},
      {"an infinite absorption intensity", spectrum(5, 0.05, 0.05, 0.5), std::move(infinite_intensity),
       "grid point 2 of the absorption spectrum (3.2921E+04 cm-1): abs_spec = Infinity is not a finite number."},
  };
  for (const Case& c : cases) {
    test_support::ScratchDir dir;
    corvane::InputFile keys;
    keys.ilog = 20;
    std::pair<std::string, int> result;
    in_directory(dir, [&] {
      // The stop is caught here with its output and exit status, so the loop can go on to the next
      // case.
      result = test_support::printed_and_status([&] { corvane::write_spec(c.emission, c.absorption, keys); });
    });
    const auto& [out, status] = result;
    EXPECT_EQ(status, 1) << c.what;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.what << "\n" << out;
    // The values must be checked before the file is put in place, so a stopped run leaves no table
    // behind.
    EXPECT_FALSE(corvane_test::exists(dir, "spec.sums.spec.dat")) << c.what;
  }
}

TEST(CorvaneSpectrumFile, EmptySpectraGiveTheHeaderAlone) {
  test_support::ScratchDir dir;
  corvane::InputFile keys;
  keys.ilog = 20;
  corvane::ClassSpec empty;
  // Allocated without setting a point count, so the writer gets spectra that have no grid points.
  corvane::mod_class::allocate_spec(empty);
  rt::open_write(keys.ilog, dir.file("log"), rt::WriteMode::replace);
  in_directory(dir, [&] { corvane::write_spec(empty, empty, keys); });
  rt::close(keys.ilog);
  EXPECT_EQ(corvane_test::lines_of(dir.read("spec.sums.spec.dat")).size(), 1u);
  // The intersystem-crossing file depends on if_cal_isc, which this test leaves at its default.
  EXPECT_FALSE(corvane_test::exists(dir, "spec.sums.isc.dat"));
}

}  // namespace
}  // namespace stick_files_test

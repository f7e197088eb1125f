// nimbrel run as a user runs it, its answers piped in, each run in a
// directory of its own: on small Turbomole and Gaussian frequency outputs in
// the printed layouts, on the real Turbomole and Gaussian outputs of
// tests/data/real, and on answers and files it cannot use.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "damaged_rows.hpp"
#include "long_paths.hpp"
#include "process.hpp"
#include "scratch_dir.hpp"
#include "text_files.hpp"

namespace {

using test_support::run_process;
using test_support::ScratchDir;

constexpr double amu = 1822.88853;

const std::string prompts =
    " Input gaussian force file (g)  or  turbomole force file (t)\n"
    " Input the guassian ground state force output file:\n"
    " Input the guassian transition electric field output file:\n";

std::string fmt(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

std::string log_row(int k, double vif, double freq) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%5d  %13.8f   %10.4f\n", k, vif, freq);
  return buf;
}

std::string norm_line(double norm) { return "norm = " + fmt("%18.14f", norm) + "\n"; }

// The transition electric field at the nuclei, in the layout of a Gaussian
// electrostatic-property run: the heading, five records, one row per atom.
std::string field_text(const std::vector<std::array<double, 3>>& field) {
  std::string t =
      " Excitation energies and oscillator strengths:\n\n"
      "              Electrostatic Properties (Atomic Units)\n\n"
      " -----------------------------------------------------------------\n"
      "    Center     Electric         -------- Electric Field --------\n"
      "               Potential          X             Y             Z\n"
      " -----------------------------------------------------------------\n";
  char buf[96];
  for (std::size_t i = 0; i < field.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%5zu Atom     -1.000000%14.6f%14.6f%14.6f\n", i + 1, field[i][0], field[i][1],
                  field[i][2]);
    t += buf;
  }
  return t + " -----------------------------------------------------------------\n";
}

// A Turbomole vibrational-analysis output: the basis-set total line with the
// atom count, the atom table with its charge column, and the mode blocks of
// six (the first, translations and rotations, ends with the first "reduced
// mass" line).
struct TurbomoleAtom {
  std::string symbol;
  double charge;
};

std::string turbomole_text(const std::vector<TurbomoleAtom>& atoms, const std::vector<double>& freq,
                           const std::vector<double>& redmas, double (*coefficient)(int row, int k)) {
  const int natm = static_cast<int>(atoms.size()), ncart = 3 * natm, nmode = ncart - 6;
  char buf[160];
  std::string t = " TURBOMOLE V7-2\n\n   type   atoms  prim   cont   basis\n";
  std::snprintf(buf, sizeof buf, "   total:%5d    180     60\n\n", natm);
  t += buf;
  t += "              +--------------------------------------------------+\n"
       "              | Atomic coordinate, charge and isotop information |\n"
       "              +--------------------------------------------------+\n\n\n"
       "              atomic coordinates              atom shells charge pseudo isotop\n";
  for (int i = 0; i < natm; ++i) {
    std::snprintf(buf, sizeof buf, "%15.8f%14.8f%14.8f    %-2s     3%9.3f    0     0\n", 0.5 * i, -0.25 * i, 1.0,
                  atoms[i].symbol.c_str(), atoms[i].charge);
    t += buf;
  }
  t += "\n          NORMAL MODES and VIBRATIONAL FREQUENCIES (cm**(-1))\n\n"
       "       mode               1        2        3        4        5        6\n\n"
       "     frequency           0.00     0.00     0.00     0.00     0.00     0.00\n\n"
       "reduced mass(g/mol)     1.000    1.000    1.000    1.000    1.000    1.000\n";
  const char* axis[3] = {"x", "y", "z"};
  for (int first = 1; first <= nmode; first += 6) {
    const int last = std::min(first + 5, nmode);
    t += "\n\n       mode    \n\n     frequency      ";
    for (int k = first; k <= last; ++k) t += fmt("%9.2f", freq[k - 1]);
    t += "\n\n     symmetry\n\n        IR\n|dDIP/dQ|   (a.u.)\nintensity (km/mol)\nintensity (  %   )\n\n"
         "       RAMAN\n\n";
    for (int r = 1; r <= ncart; ++r) {
      std::snprintf(buf, sizeof buf, "%3d   %-2s          %s ", (r + 2) / 3, atoms[(r - 1) / 3].symbol.c_str(),
                    axis[(r - 1) % 3]);
      t += std::string(buf).substr(0, 20);
      for (int k = first; k <= last; ++k) t += fmt("%9.5f", coefficient(r, k));
      t += "\n";
    }
    t += "\nreduced mass(g/mol) ";
    for (int k = first; k <= last; ++k) t += fmt("%9.3f", redmas[k - 1]);
    t += "\n";
  }
  return t + "\n\n   ****  force : all done  ****\n";
}

// 5 atoms, 9 modes: a block of six and one of three. The field acts on the x
// of atom 1 and the y of atom 2 only, where the coefficients of mode k are
// 0.1 k and 0.02 k; every reduced mass is 4, so vif(k) = (6 * 1.0 * 0.1 k +
// 8 * 0.5 * 0.02 k) / 2 = 0.34 k.
double five_atom_coefficient(int row, int k) {
  if (row == 1) return 0.1 * k;
  if (row == 5) return 0.02 * k;
  return 0.3;  // meets a zero field
}

TEST(Nimbrel, TurbomoleFiveAtomsReadsBlocksOfSixAndThree) {
  ScratchDir dir;
  const std::vector<double> freq = {101.5, 202.25, 303.0, 404.75, 505.5, 606.25, 707.0, 808.75, 909.5};
  dir.write("aoforce.out", turbomole_text({{"c", 6.0}, {"o", 8.0}, {"h", 1.0}, {"h", 1.0}, {"n", 7.0}}, freq,
                                          std::vector<double>(9, 4.0), five_atom_coefficient));
  dir.write("field.log", field_text({{1.0, 0.0, 0.0}, {0.0, 0.5, 0.0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
  const auto r = run_process(NIMBREL_PROGRAM, {}, dir.path(), "turbomole\naoforce.out\nfield.log\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::string log;
  double sum = 0;
  for (int k = 1; k <= 9; ++k) {
    log += log_row(k, 0.34 * k, freq[k - 1]);
    sum += 0.34 * k * 0.34 * k;
  }
  EXPECT_EQ(dir.read("nimbrel.log"), log);
  // A Turbomole file prints neither the atom count nor the charge line.
  EXPECT_EQ(r.out, prompts + norm_line(std::sqrt(sum / amu)));
}

// What a Gaussian frequency run was asked to print besides the modes.
struct GaussianOptions {
  // freq=hpmodes: the modes to five figures in blocks of five first, under
  // a heading of their own, each coefficient here off by 0.00123 from the
  // three-figure one, so that a log made from them shows it.
  bool hpmodes = false;
  // freq=raman: the Raman activity and the two depolarization ratios of
  // each mode, in rows between the IR intensities and the atoms.
  bool raman = false;
  // Further property rows of each block, after the IR intensities.
  std::string more_rows = {};
};

// A property row of a three-figure block in Gaussian's columns: the label
// in 14 columns after a blank, then the block's values in F11.4 and two
// F23.4 fields. A value too wide for its field is printed as asterisks
// across the whole field, as a Fortran F edit descriptor prints it.
std::string gaussian_property_row(const std::string& label, const std::array<double, 3>& values) {
  std::string row = " " + label;
  for (std::size_t k = 0; k < values.size(); ++k) {
    const std::size_t width = k == 0 ? 11 : 23;
    const std::string field = fmt(k == 0 ? "%11.4f" : "%23.4f", values[k]);
    row += field.size() > width ? std::string(width, '*') : field;
  }
  return row + "\n";
}

constexpr double high_precision_offset = 0.00123;

const char* const gaussian_heading =
    " Harmonic frequencies (cm**-1), IR intensities (KM/Mole), Raman scattering\n"
    " activities (A**4/AMU), depolarization ratios for plane and unpolarized\n"
    " incident light, reduced masses (AMU), force constants (mDyne/A),\n"
    " and normal coordinates:\n";

// The five-figure blocks of freq=hpmodes, in the columns Gaussian 16 prints
// them (as in tests/data/real/gaussian/dvb_ir.out): a row per Cartesian
// coordinate, labelled by axis, atom and atomic number.
std::string high_precision_blocks(const std::vector<int>& z, const std::vector<double>& freq,
                                  const std::vector<double>& redmas, double (*coefficient)(int row, int k)) {
  const int natm = static_cast<int>(z.size()), nmode = 3 * natm - 6;
  char buf[64];
  std::string t = gaussian_heading;
  for (int first = 1; first <= nmode; first += 5) {
    const int last = std::min(first + 4, nmode);
    const auto row = [&](const char* label, const std::vector<double>& values) {
      std::string r = label;
      for (int k = first; k <= last; ++k) r += fmt(k == first ? "%11.4f" : "%10.4f", values[k - 1]);
      return r + "\n";
    };
    t += "                  ";
    for (int k = first; k <= last; ++k) t += fmt("%10.0f", k);
    t += "\n                  ";
    for (int k = first; k <= last; ++k) t += "         A";
    t += "\n" + row("       Frequencies ---", freq) + row("    Reduced masses ---", redmas) +
         row("   Force constants ---", std::vector<double>(freq.size(), 1.0)) +
         row("    IR Intensities ---", std::vector<double>(freq.size(), 2.0)) + " Coord Atom Element:\n";
    for (int i = 1; i <= natm; ++i)
      for (int x = 1; x <= 3; ++x) {
        std::snprintf(buf, sizeof buf, "%4d%6d%6d", x, i, z[i - 1]);
        t += buf;
        for (int k = first; k <= last; ++k)
          t += fmt(k == first ? "%17.5f" : "%10.5f", coefficient(3 * (i - 1) + x, k) + high_precision_offset);
        t += "\n";
      }
  }
  return t;
}

// A Gaussian frequency output in the standard layout: the "Charge =" line,
// the orientation table with the atomic numbers, "NAtoms=", and the blocks of
// three modes.
std::string gaussian_text(const std::vector<int>& z, const std::vector<double>& freq, const std::vector<double>& redmas,
                          double (*coefficient)(int row, int k), GaussianOptions options = {}) {
  const int natm = static_cast<int>(z.size()), nmode = 3 * natm - 6;
  char buf[200];
  std::string t = " Entering Gaussian System\n #p freq b3lyp/6-31g(d)\n Symbolic Z-matrix:\n"
                  " Charge =  0 Multiplicity = 1\n C   0. 0. 0.\n\n"
                  "                          Input orientation:\n"
                  " ---------------------------------------------------------------------\n"
                  " Center     Atomic      Atomic             Coordinates (Angstroms)\n"
                  " Number     Number       Type             X           Y           Z\n"
                  " ---------------------------------------------------------------------\n";
  for (int i = 0; i < natm; ++i) {
    std::snprintf(buf, sizeof buf, "%7d%11d%12d%16.6f%12.6f%12.6f\n", i + 1, z[i], 0, 0.1 * i, 0.0, -0.2 * i);
    t += buf;
  }
  std::snprintf(buf, sizeof buf,
                " ---------------------------------------------------------------------\n"
                " NAtoms=%7d NActive=%7d NUniq=%7d SFac= 1.00D+00\n",
                natm, natm, natm);
  t += buf;
  if (options.hpmodes) t += high_precision_blocks(z, freq, redmas, coefficient);
  t += gaussian_heading;
  for (int first = 1; first <= nmode; first += 3) {
    std::snprintf(buf, sizeof buf, "%22d%23d%23d\n", first, first + 1, first + 2);
    t += buf;
    t += "                     A                      A                      A\n";
    t += " Frequencies --" + fmt("%11.4f", freq[first - 1]) + fmt("%23.4f", freq[first]) +
         fmt("%23.4f", freq[first + 1]) + "\n";
    t += " Red. masses -- " + fmt("%.5f", redmas[first - 1]) + "  " + fmt("%.5f", redmas[first]) + "  " +
         fmt("%.5f", redmas[first + 1]) + "\n";
    t += " Frc consts  --     1.0000                 1.0000                 1.0000\n"
         " IR Inten    --     1.0000                 1.0000                 1.0000\n";
    if (options.raman)
      t += " Raman Activ --     7.1234                12.0561                 0.0000\n"
           " Depolar (P) --     0.7500                 0.3417                 0.7500\n"
           " Depolar (U) --     0.8571                 0.5093                 0.8571\n";
    t += options.more_rows;
    t += "  Atom  AN      X      Y      Z        X      Y      Z        X      Y      Z\n";
    for (int i = 1; i <= natm; ++i) {
      std::snprintf(buf, sizeof buf, "%6d%4d  ", i, z[i - 1]);
      t += buf;
      for (int k = first; k <= first + 2; ++k) {
        for (int x = 1; x <= 3; ++x) t += fmt("%7.2f", coefficient(3 * (i - 1) + x, k));
        t += "  ";
      }
      t += "\n";
    }
  }
  return t + " Normal termination of Gaussian 09\n";
}

// 4 atoms, 6 modes in two blocks. Mode 1 moves only the x of atom 3 (a
// hydrogen), with a reduced mass of 1822.88853 amu and a field of 1822.88853
// there: its coupling squared is 1822.88853 and every other mode's coupling is
// 0, so the norm is 1.
double four_atom_coefficient(int row, int k) { return row == 7 && k == 1 ? 1.0 : (row == 7 ? 0.0 : 0.5); }

TEST(Nimbrel, GaussianFourAtomsPrintsTheAtomCountAndANormOfOne) {
  ScratchDir dir;
  const std::vector<double> freq = {1198.45, 1279.59, 1563.1, 1849.95, 2916.63, 2967.66};
  dir.write("h2co.log",
            gaussian_text({6, 8, 1, 1}, freq, {1822.88853, 1.1, 2.2, 3.3, 4.4, 5.5}, four_atom_coefficient));
  dir.write("field.log", field_text({{0, 0, 0}, {0, 0, 0}, {1822.88853, 0, 0}, {0, 0, 0}}));
  const auto r = run_process(NIMBREL_PROGRAM, {}, dir.path(), "g\nh2co.log\n'field.log'\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, prompts + "Number of atoms :           4\nCharge of atoms :  \n" +
                       "norm =   1.00000000000000\n");
  std::string log = log_row(1, std::sqrt(1822.88853), freq[0]);
  for (int k = 2; k <= 6; ++k) log += log_row(k, 0.0, freq[k - 1]);
  EXPECT_EQ(dir.read("nimbrel.log"), log);
}

// Every mode of a four-atom log couples: the coefficients run over
// -0.25..0.25 in steps of 0.05 (exact in the log's two decimals).
double spread_coefficient(int row, int k) { return ((row * 7 + k * 3) % 11 - 5) * 0.05; }

// The rows of nimbrel.log as numbers: mode, coupling, frequency.
std::vector<std::array<double, 3>> log_numbers(const std::string& log) {
  std::vector<std::array<double, 3>> rows;
  std::istringstream in(log);
  for (std::array<double, 3> row; in >> row[0] >> row[1] >> row[2];) rows.push_back(row);
  return rows;
}

// A log written with freq=hpmodes (the five-figure blocks first, under a
// heading of their own), with freq=raman (three more rows above each
// block's atoms) or with both, and a log with other property rows there (a
// first value overflowed to asterisks or filling its field, a name closed
// by one dash, a dash inside a name) gives the couplings of the
// three-figure modes, those of the plain log: each worked out here from the coefficients,
// reduced masses, atomic numbers and field the fixture prints, as
// vif(k) = sum_i Z_i F_i . L_ik / sqrt(mu_k), to the log's eight decimals.
TEST(Nimbrel, GaussianLogsWithHighPrecisionModesOrFurtherPropertyRowsReadAsThePlainLog) {
  const std::vector<int> z = {6, 8, 1, 1};
  const std::vector<double> freq = {1198.45, 1279.59, 1563.1, 1849.95, 2916.63, 2967.66};
  const std::vector<double> redmas = {1.1, 2.2, 3.3, 4.4, 5.5, 6.6};
  const std::vector<std::array<double, 3>> field = {{0.25, -0.5, 0.125}, {1.5, 0.75, -2.0}, {0.0, 3.0, 1.0},
                                                    {-1.25, 0.5, 0.25}};
  double sum = 0;
  std::vector<double> vif(6, 0.0);
  for (int k = 1; k <= 6; ++k) {
    for (int i = 1; i <= 4; ++i)
      for (int x = 1; x <= 3; ++x)
        vif[k - 1] += z[i - 1] * field[i - 1][x - 1] * spread_coefficient(3 * (i - 1) + x, k) / std::sqrt(redmas[k - 1]);
    sum += vif[k - 1] * vif[k - 1];
  }
  struct Case {
    const char* sentence;
    GaussianOptions options;
  };
  // The rows of a Gaussian 03 Raman log whose activity overflowed its
  // F11.4 field (asterisks against the dashes), and of one that fills it.
  const std::string overflowed_raman = gaussian_property_row("Raman Activ --", {1234567.0, 12.0561, 0.0}) +
                                       gaussian_property_row("Depolar (P) --", {0.75, 0.3417, 0.75}) +
                                       gaussian_property_row("Depolar (U) --", {0.8571, 0.5093, 0.8571});
  ASSERT_EQ(overflowed_raman.substr(0, 27), " Raman Activ --*********** ");
  const std::string full_raman = gaussian_property_row("Raman Activ --", {123456.7891, 12.0561, 0.0});
  ASSERT_EQ(full_raman.substr(0, 26), " Raman Activ --123456.7891");
  const std::vector<Case> cases = {
      {"the plain log", {}},
      {"a log written with freq=hpmodes", {.hpmodes = true}},
      {"a log written with freq=raman", {.raman = true}},
      {"a log written with freq=(hpmodes,raman)", {.hpmodes = true, .raman = true}},
      {"a Gaussian 03 Raman log whose first activity overflowed to asterisks", {.more_rows = overflowed_raman}},
      {"a Raman log whose first activity fills its field against the dashes", {.more_rows = full_raman}},
      {"a Gaussian 09 log at a point of a reaction path, with the coupling of each mode to the path",
       {.more_rows = gaussian_property_row("IRC Coupling -", {-0.0123, 0.4567, 0.0})}},
      {"a VCD log, whose angle row holds a dash in its name",
       {.more_rows = gaussian_property_row("Dip. str.   --", {12.5, 0.25, 3.0}) +
                     gaussian_property_row("Rot. str.   --", {-1.25, 0.5, 0.0}) +
                     gaussian_property_row("E-M angle   --", {95.5, 12.0, 90.0})}},
  };
  std::string plain_log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sentence);
    ScratchDir dir;
    dir.write("h2co.log", gaussian_text(z, freq, redmas, spread_coefficient, c.options));
    dir.write("field.log", field_text(field));
    const auto r = run_process(NIMBREL_PROGRAM, {}, dir.path(), "g\nh2co.log\nfield.log\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string log = dir.read("nimbrel.log");
    const auto rows = log_numbers(log);
    ASSERT_EQ(rows.size(), 6u) << log;
    for (int k = 1; k <= 6; ++k) {
      EXPECT_EQ(rows[k - 1][0], k);
      EXPECT_NEAR(rows[k - 1][1], vif[k - 1], 6e-9) << "mode " << k;
      EXPECT_NEAR(rows[k - 1][2], freq[k - 1], 6e-5) << "mode " << k;
    }
    const std::size_t norm_at = r.out.find("norm = ");
    ASSERT_NE(norm_at, std::string::npos) << r.out;
    EXPECT_NEAR(std::stod(r.out.substr(norm_at + 7)), std::sqrt(sum / amu), 6e-15);
    if (plain_log.empty()) plain_log = log;
    EXPECT_EQ(log, plain_log);
  }
}

// The real Gaussian 16 log written with freq=hpmodes (divinylbenzene, 20
// atoms, 54 modes) gives the couplings of its three-figure blocks, worked out
// here by hand for the modes its first atom moves in with a field there of
// (0.25, 0.5, 1.0); the whole log is that of the same file without the
// five-figure blocks.
TEST(Nimbrel, ReadsTheThreeFigureModesOfARealHighPrecisionLog) {
  const std::string output = test_support::read_file(REAL_DATA "/gaussian/dvb_ir.out");
  const std::string heading = " Harmonic frequencies (cm**-1)";
  const std::size_t high_precision = output.find(heading);
  const std::size_t three_figures = output.find(heading, high_precision + 1);
  ASSERT_NE(three_figures, std::string::npos);
  ASSERT_NE(output.find("Frequencies ---", high_precision), std::string::npos);
  std::vector<std::array<double, 3>> field(20, {0.0, 0.0, 0.0});
  field[0] = {0.25, 0.5, 1.0};
  const auto log_of = [&](const std::string& text) {
    ScratchDir dir;
    dir.write("dvb.log", text);
    dir.write("field.log", field_text(field));
    const auto r = run_process(NIMBREL_PROGRAM, {}, dir.path(), "g\ndvb.log\nfield.log\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return dir.read("nimbrel.log");
  };
  const std::string log = log_of(output);
  const auto rows = log_numbers(log);
  ASSERT_EQ(rows.size(), 54u) << log;
  // Atom 1 (carbon) in modes 1 to 6 and its reduced masses, as the
  // three-figure blocks print them.
  const std::vector<std::pair<int, double>> by_hand = {
      {1, 6.0 * (0.00 * 0.25 + 0.00 * 0.5 - 0.08 * 1.0) / std::sqrt(3.2266)},
      {2, 6.0 * (-0.00 * 0.25 + 0.00 * 0.5 + 0.09 * 1.0) / std::sqrt(2.4837)},
      {3, 6.0 * (-0.00 * 0.25 - 0.00 * 0.5 - 0.03 * 1.0) / std::sqrt(2.0822)},
      {4, 6.0 * (-0.10 * 0.25 - 0.02 * 0.5 + 0.00 * 1.0) / std::sqrt(3.3848)},
      {5, 6.0 * (0.12 * 0.25 - 0.05 * 0.5 + 0.00 * 1.0) / std::sqrt(3.2244)},
  };
  for (const auto& [k, vif] : by_hand) EXPECT_NEAR(rows[k - 1][1], vif, 6e-9) << "mode " << k;
  EXPECT_NEAR(rows[0][2], 53.1981, 6e-5);
  EXPECT_NEAR(rows[53][2], 3548.3320, 6e-5);
  EXPECT_EQ(log_of(output.substr(0, high_precision) + output.substr(three_figures)), log);
}

// A row between a block's reduced masses and its atoms that is neither a
// property row (a name closed by dashes and the block's three values, each a
// number or the asterisks of an overflowed field) nor the column heading is
// refused where it stands, as a line from elsewhere.
TEST(Nimbrel, RefusesAStrayLineAboveTheAtomsOfAGaussianBlock) {
  struct Case {
    const char* sentence;
    std::string row;
  };
  const std::vector<Case> cases = {
      {"an atom's row", "     1   6     0.00   0.00   0.00\n"},
      {"an atom's row whose dash is a minus sign", "     1   6    -0.10   0.00   0.00\n"},
      {"a rule of dashes", " ---------------------------------------------------------------------\n"},
      {"a property row without its dashes",
       " Raman Activ       7.1234                12.0561                 0.0000\n"},
      {"a property row that lost a value", " Raman Activ --     7.1234                12.0561\n"},
      {"a property row with a word among its values",
       " IRC Coupling -    0.0123                    n/a                 0.0000\n"},
      {"a property row with a fourth value",
       " IRC Coupling -    0.0123                 0.4567                 0.0000                 1.0000\n"},
  };
  const std::string text = gaussian_text({6, 8, 1, 1}, {1198.45, 1279.59, 1563.1, 1849.95, 2916.63, 2967.66},
                                         {1.1, 2.2, 3.3, 4.4, 5.5, 6.6}, spread_coefficient, {.raman = true});
  const std::string depolar = " Depolar (U) --";
  const std::size_t at = text.find(depolar);
  ASSERT_NE(at, std::string::npos);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sentence);
    ScratchDir dir;
    dir.write("h2co.log", text.substr(0, at) + c.row + text.substr(at));
    dir.write("field.log", field_text({{0, 0, 0}, {0, 0, 0}, {1.0, 0, 0}, {0, 0, 0}}));
    const auto r = run_process(NIMBREL_PROGRAM, {}, dir.path(), "g\nh2co.log\nfield.log\n");
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("'h2co.log', line 30: this row stands where a property row"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("nimbrel.log")));
  }
}

// Files in a project folder whose relative path runs to more than 100
// characters (here 200) are read by the whole names answered (in quotes, as
// every name with a slash).
TEST(Nimbrel, FilesNamedByLongPathsAreReadByTheirWholeNames) {
  ScratchDir dir;
  const std::string folder = test_support::long_folder(4);
  std::filesystem::create_directories(dir.file(folder));
  const std::vector<double> freq = {1198.45, 1279.59, 1563.1, 1849.95, 2916.63, 2967.66};
  dir.write(folder + "h2co.log",
            gaussian_text({6, 8, 1, 1}, freq, {1822.88853, 1.1, 2.2, 3.3, 4.4, 5.5}, four_atom_coefficient));
  dir.write(folder + "field.log", field_text({{0, 0, 0}, {0, 0, 0}, {1822.88853, 0, 0}, {0, 0, 0}}));
  const auto r = run_process(NIMBREL_PROGRAM, {}, dir.path(), "g\n'" + folder + "h2co.log'\n'" + folder + "field.log'\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("norm =   1.00000000000000\n"), std::string::npos) << r.out;
}

TEST(Nimbrel, ReadsTheRealTurbomoleAndGaussianOutputs) {
  struct Case {
    std::string what;
    std::string answers;
    int natm;
    // (mode, vif) pairs worked out by hand from the coefficients and
    // reduced masses the file prints; the field is (1.0, 0.5, 0) at atom 1.
    // The answers quote the names, since they hold slashes.
    std::vector<std::pair<int, double>> vif;
    std::string first_log_columns;  // the frequency column of mode 1
  };
  const std::vector<Case> cases = {
      {"Turbomole 5.9 aoforce, divinylbenzene (carbon 1 has the charge 6.000)",
       "t\n'" REAL_DATA "/turbomole/aoforce.out'\nfield.log\n",
       20,
       {{1, 6.0 * (0.00000 + 0.5 * -0.08246) / std::sqrt(3.315)},
        {4, 6.0 * (-0.01968 + 0.5 * -0.00010) / std::sqrt(3.358)},
        {5, 6.0 * (-0.04257 + 0.5 * 0.00000) / std::sqrt(3.191)}},
       fmt("   %10.4f", 53.33)},
      {"Gaussian 09 methanol (carbon 1 has the atomic number 6)",
       "g\n'" REAL_DATA "/gaussian/ch3oh-freq.g09'\nfield.log\n",
       6,
       {{1, 6.0 * (0.00 + 0.5 * 0.00) / std::sqrt(1.0692)},
        {2, 6.0 * (0.21 + 0.5 * 0.05) / std::sqrt(2.2411)},
        {3, 6.0 * (0.17 + 0.5 * -0.09) / std::sqrt(1.6376)},
        {4, 6.0 * (0.00 + 0.5 * 0.00) / std::sqrt(1.2667)},
        {5, 6.0 * (0.03 + 0.5 * 0.12) / std::sqrt(1.2812)}},
       fmt("   %10.4f", 346.5014)},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    std::vector<std::array<double, 3>> field(static_cast<std::size_t>(c.natm), {0.0, 0.0, 0.0});
    field[0] = {1.0, 0.5, 0.0};
    dir.write("field.log", field_text(field));
    const auto r = run_process(NIMBREL_PROGRAM, {}, dir.path(), c.answers);
    ASSERT_EQ(r.status, 0) << c.what << "\n" << r.out << r.err;
    std::vector<std::string> rows;
    const std::string log = dir.read("nimbrel.log");
    for (std::size_t b = 0, e; (e = log.find('\n', b)) != std::string::npos; b = e + 1)
      rows.push_back(log.substr(b, e - b));
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(3 * c.natm - 6)) << c.what;
    for (const auto& [k, vif] : c.vif)
      EXPECT_EQ(rows[k - 1].substr(0, 20), log_row(k, vif, 0).substr(0, 20)) << c.what << " mode " << k;
    EXPECT_EQ(rows[0].substr(20), c.first_log_columns) << c.what;
  }
}

// The answers and the outputs as other editors save them give the log of
// the files themselves: answers with a byte-order mark and CRLF line ends
// (Notepad), and the real Gaussian and Turbomole outputs with tabs at their
// tab stops in place of blanks.
TEST(Nimbrel, AnswersAndOutputsSavedWithOtherEditorsGiveTheSameLog) {
  struct Case {
    std::string kind, output, field;
    int natm;
  };
  const std::vector<Case> cases = {{"g", REAL_DATA "/gaussian/ch3oh-freq.g09", "field.log", 6},
                                   {"t", REAL_DATA "/turbomole/aoforce.out", "field.log", 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    std::vector<std::array<double, 3>> field(static_cast<std::size_t>(c.natm), {0.0, 0.0, 0.0});
    field[0] = {1.0, 0.5, 0.0};
    field[1] = {-0.25, 0.0, 0.125};
    const std::string output = test_support::read_file(c.output);
    const auto log_of = [&](const std::string& answers, const std::string& output_text) {
      ScratchDir dir;
      dir.write("field.log", field_text(field));
      dir.write("freq.out", output_text);
      const auto r = run_process(NIMBREL_PROGRAM, {}, dir.path(), answers);
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      return dir.read("nimbrel.log");
    };
    const std::string answers = c.kind + "\nfreq.out\nfield.log\n";
    const std::string expected = log_of(answers, output);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(log_of("\xEF\xBB\xBF" + c.kind + "\r\nfreq.out\r\nfield.log\r\n", output), expected);
    const std::string tabbed = test_support::with_tabs_at_tab_stops(output);
    ASSERT_NE(tabbed, output);
    EXPECT_EQ(log_of(answers, tabbed), expected);
  }
}

// Nothing of nimbrel.log changes when a run fails.
TEST(Nimbrel, AsksAgainForTheKindAndLeavesTheLogAloneOnFailure) {
  ScratchDir dir;
  dir.write("aoforce.out", turbomole_text({{"c", 6.0}, {"o", 8.0}, {"h", 1.0}, {"h", 1.0}, {"n", 7.0}},
                                          std::vector<double>(9, 100.0), std::vector<double>(9, 4.0),
                                          five_atom_coefficient));
  dir.write("field.log", field_text({{1.0, 0.0, 0.0}, {0.0, 0.5, 0.0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
  dir.write("nofield.log", " no field here\n");
  struct Case {
    std::string what;
    std::string answers;
    int status;
    std::string printed;  // part of standard output for status 0 and 1, of standard error for 2
  };
  const std::string again = " Please answer g (Gaussian) or t (Turbomole).\n";
  const std::string first_prompt = " Input gaussian force file (g)  or  turbomole force file (t)\n";
  const std::vector<Case> cases = {
      {"a wrong answer, then t", "x\nt\naoforce.out\nfield.log\n", 0, first_prompt + again + first_prompt},
      {"upper case counts as wrong three times", "T\nG\nTurbo\n", 1,
       first_prompt + again + first_prompt + again + first_prompt +
           " Error! The kind of the force file must be g or t. Stop!\n"},
      {"a missing frequency output", "t\nnothere.out\nfield.log\n", 2, "nothere.out"},
      {"a field output without the field", "t\naoforce.out\nnofield.log\n", 2, "Electrostatic Properties"},
      {"a Gaussian reader on a Turbomole file", "g\naoforce.out\nfield.log\n", 2, "NAtoms="},
      {"no answers at all", "", 2, "end of file"},
  };
  for (const Case& c : cases) {
    dir.write("nimbrel.log", "earlier\n");
    const auto r = run_process(NIMBREL_PROGRAM, {}, dir.path(), c.answers);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out << r.err;
    EXPECT_NE((c.status == 2 ? r.err : r.out).find(c.printed), std::string::npos) << c.what << "\n" << r.out << r.err;
    if (c.status == 0)
      EXPECT_NE(dir.read("nimbrel.log"), "earlier\n") << c.what;
    else
      EXPECT_EQ(dir.read("nimbrel.log"), "earlier\n") << c.what;
  }
}

// A file an answer names may not be nimbrel.log: the run stops with status
// 1 as soon as that answer is read (before any file is read or the next
// question asked), naming the question and both files, and every file stays
// as it was.
TEST(Nimbrel, AnAnswerNamingTheLogStopsTheRunAsItIsRead) {
  struct Row {
    const char* sentence;
    const char* answers;
    const char* field_name;  // where the field output is put
    const char* question;
    const char* message_file;
    bool third_question_asked;
  };
  const std::string field_question = "Input the guassian transition electric field output file:";
  const std::string force_question = "Input the guassian ground state force output file:";
  const std::vector<Row> rows = {
      {"the field output answered as nimbrel.log", "g\nh2co.log\nnimbrel.log\n", "nimbrel.log", field_question.c_str(),
       "'nimbrel.log' is the file nimbrel.log", true},
      {"the force output answered as ./nimbrel.log", "g\n'./nimbrel.log'\nfield.log\n", "field.log",
       force_question.c_str(), "'./nimbrel.log' is the file nimbrel.log", false},
      {"the field output a link to nimbrel.log", "g\nh2co.log\nlink.log\n", "nimbrel.log", field_question.c_str(),
       "'link.log' is the file nimbrel.log", true},
  };
  const std::vector<double> freq = {1198.45, 1279.59, 1563.1, 1849.95, 2916.63, 2967.66};
  for (const Row& row : rows) {
    ScratchDir dir;
    dir.write("h2co.log",
              gaussian_text({6, 8, 1, 1}, freq, {1822.88853, 1.1, 2.2, 3.3, 4.4, 5.5}, four_atom_coefficient));
    dir.write(row.field_name, field_text({{0, 0, 0}, {0, 0, 0}, {1822.88853, 0, 0}, {0, 0, 0}}));
    if (std::string(row.answers).find("link.log") != std::string::npos)
      std::filesystem::create_symlink("nimbrel.log", dir.file("link.log"));
    const auto before = test_support::directory_snapshot(dir.path());
    const auto r = run_process(NIMBREL_PROGRAM, {}, dir.path(), row.answers);
    EXPECT_EQ(r.status, 1) << row.sentence << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find("Error! The answer to \"" + std::string(row.question) + "\" " + row.message_file +
                         " that this run writes"),
              std::string::npos)
        << row.sentence << "\n" << r.out;
    EXPECT_EQ(r.out.find(field_question) != std::string::npos, row.third_question_asked) << row.sentence;
    EXPECT_EQ(r.out.find("Number of atoms"), std::string::npos) << row.sentence << ": no file was read";
    EXPECT_EQ(test_support::directory_snapshot(dir.path()), before) << row.sentence;
  }
}

// A blank line inserted into the atom table of the real Turbomole output
// would put every charge one atom off (the couplings all change, silently):
// the run ends naming the file and the line. A file whose last line the end
// of the file cuts right after a blank (the field of the last atom, or the
// last reduced-mass record) is refused as cut; so is a Gaussian log cut after
// a blank in the row of its last atom.
TEST(Nimbrel, RefusesABlankLineInTheAtomTableAndAFileCutAfterABlank) {
  struct Case {
    std::string what;
    std::string kind;   // the first answer: t or g
    std::string file;   // the file damaged, by replacing from with to ...
    std::string from, to;
    bool cut_after;     // ... and ending the file there
    std::string printed;
  };
  const std::string real_table_row1 = "    -2.69176330   -0.00007129   -0.44712612    c      3    6.000    0     0\n";
  const std::vector<Case> cases = {
      {"a blank line after the first row of the real atom table", "t", "aoforce.out", real_table_row1,
       real_table_row1 + "\n", false,
       "'aoforce.out', line 60: a blank line stands where the row of atom 2 of the atom table belongs"},
      {"the field of the last atom cut after a blank", "t", "field.log", "      0.000000      0.000000\n -----",
       "      ", true,
       "'field.log', line 13: the file ends inside this line, without a line end, after 44 characters, and the "
       "fields read from it reach column 66"},
      {"the last reduced-mass record cut after a blank", "t", "aoforce.out", "    4.000    4.000    4.000\n\n\n",
       "    4.000    4.000 ", true,
       "'aoforce.out', line 88: the file ends inside this line, without a line end, after 39 characters, and the "
       "fields read from it reach column 47"},
      {"a Gaussian log cut after a blank in the row of its last atom", "g", "h2co.log",
       "   0.50   0.50   0.50  \n Normal termination", "   0.50   ", true,
       "'h2co.log', line 43: the file ends inside this line, without a line end, after 68 characters, and the read "
       "needs more than it holds"},
  };
  const std::vector<double> freq = {101.5, 202.25, 303.0, 404.75, 505.5, 606.25, 707.0, 808.75, 909.5};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    if (c.file == "aoforce.out" && !c.cut_after) {
      dir.write("aoforce.out", test_support::read_file(REAL_DATA "/turbomole/aoforce.out"));
      dir.write("field.log", field_text(std::vector<std::array<double, 3>>(20, {1.0, 0.5, 0.0})));
    } else if (c.kind == "g") {
      dir.write("h2co.log", gaussian_text({6, 8, 1, 1}, {1198.45, 1279.59, 1563.1, 1849.95, 2916.63, 2967.66},
                                          {1.1, 1.1, 2.2, 3.3, 4.4, 5.5}, four_atom_coefficient));
      dir.write("field.log", field_text({{0, 0, 0}, {0, 0, 0}, {1.0, 0, 0}, {0, 0, 0}}));
    } else {
      dir.write("aoforce.out", turbomole_text({{"c", 6.0}, {"o", 8.0}, {"h", 1.0}, {"h", 1.0}, {"n", 7.0}}, freq,
                                              std::vector<double>(9, 4.0), five_atom_coefficient));
      dir.write("field.log", field_text({{1.0, 0.0, 0.0}, {0.0, 0.5, 0.0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
    }
    const std::string text = dir.read(c.file);
    const std::size_t at = text.rfind(c.from);
    ASSERT_NE(at, std::string::npos);
    dir.write(c.file,
              c.cut_after ? text.substr(0, at) + c.to : text.substr(0, at) + c.to + text.substr(at + c.from.size()));
    dir.write("nimbrel.log", "earlier\n");
    const std::string freq_file = c.kind == "g" ? "h2co.log" : "aoforce.out";
    const auto r = run_process(NIMBREL_PROGRAM, {}, dir.path(), c.kind + "\n" + freq_file + "\nfield.log\n");
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find(c.printed), std::string::npos) << r.err;
    EXPECT_EQ(dir.read("nimbrel.log"), "earlier\n");
  }
}

// Damaged inputs: a line inserted in a mode block, a reduced mass of zero,
// an absurd field. Each stops with exit 1 and a message naming the file and
// the line, or the quantity and its inputs (a blank line among the rows of
// the modes, which no row may be, with exit 2 as an unreadable row), and the
// earlier log stays.
TEST(Nimbrel, RefusesDamagedFilesAndResultsThatAreNoNumbers) {
  struct Case {
    std::string what;
    std::string file, from, to;
    std::string printed;
    int status = 1;
  };
  const std::vector<Case> cases = {
      {"a blank line inside the first mode block", "aoforce.out", "     symmetry\n", "\n     symmetry\n",
       "Error: 'aoforce.out', line 40: a blank line stands where the row of atom 1, x of the block of modes 1 to 6 "
       "belongs", 2},
      {"a blank line before the frequencies", "aoforce.out", "       mode    \n", "       mode    \n\n",
       " Error! aoforce.out, line 29: the frequency record of modes 1 to 6 should stand here, but the line reads ''."},
      {"a reduced mass of zero", "aoforce.out", "reduced mass(g/mol)     4.000    4.000    4.000",
       "reduced mass(g/mol)     4.000    4.000    0.000",
       " Error! Mode 3 has the reduced mass 0.00000000E+00 amu in 'aoforce.out'; its coupling is divided by the "
       "square root of a positive reduced mass. Stop!\n"},
      {"a field of 1e300", "field.log", "      1.000000", "       1.0e300",
       "Error! nimbrel.log: the coupling of mode 1 is 3.00000000E+299, which cannot be written as a number in its "
       "F13.8 field.\nIts reduced mass is 4.00000000E+00 amu. It comes from the charges and modes of 'aoforce.out' "
       "and the field of 'field.log'.\nStop!\n"},
      {"a field that is NaN", "field.log", "      1.000000", "           NaN",
       "Error! nimbrel.log: the coupling of mode 1 is NaN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::vector<double> freq = {101.5, 202.25, 303.0, 404.75, 505.5, 606.25, 707.0, 808.75, 909.5};
    dir.write("aoforce.out", turbomole_text({{"c", 6.0}, {"o", 8.0}, {"h", 1.0}, {"h", 1.0}, {"n", 7.0}}, freq,
                                            std::vector<double>(9, 4.0), five_atom_coefficient));
    dir.write("field.log", field_text({{1.0, 0.0, 0.0}, {0.0, 0.5, 0.0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
    dir.write(c.file, test_support::replaced(dir.read(c.file), c.from, c.to));
    dir.write("nimbrel.log", "earlier\n");
    const auto r = run_process(NIMBREL_PROGRAM, {}, dir.path(), "t\naoforce.out\nfield.log\n");
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    if (c.status == 1)
      EXPECT_NE(r.out.find(prompts + c.printed), std::string::npos) << r.out;
    else
      EXPECT_NE(r.err.find(c.printed), std::string::npos) << r.err;
    EXPECT_EQ(dir.read("nimbrel.log"), "earlier\n");
  }
}

// The tables nimbrel reads by fixed columns, damaged as hand edits, copies
// and transfers damage files, at their first, an inner and their last row
// (the charges of the atom table, the frequencies, the rows of a mode block
// and its reduced masses of the Turbomole output; the field of the Gaussian
// output), and every file with CRLF line ends: each copy gives the log and
// the norm of the whole files, or is refused naming the file and the
// damaged line, the earlier log kept.
TEST(Nimbrel, ADamagedRowIsReadAsTheWholeFileOrRefusedNamingItsLine) {
  const std::vector<double> freq = {101.5, 202.25, 303.0, 404.75, 505.5, 606.25, 707.0, 808.75, 909.5};
  const std::string aoforce = turbomole_text({{"c", 6.0}, {"o", 8.0}, {"h", 1.0}, {"h", 1.0}, {"n", 7.0}}, freq,
                                             std::vector<double>(9, 4.0), five_atom_coefficient);
  const std::string field = field_text({{1.0, 0.0, 0.0}, {0.0, 0.5, 0.0}, {0, 0, 0}, {0, 0, 0}, {0.25, 0, 0}});
  // The log and the norm, or nothing when the earlier log stays.
  const auto run = [](const std::string& aoforce_text, const std::string& field_text_) {
    ScratchDir dir;
    dir.write("aoforce.out", aoforce_text);
    dir.write("field.log", field_text_);
    dir.write("nimbrel.log", "earlier\n");
    const auto r = run_process(NIMBREL_PROGRAM, {}, dir.path(), "t\naoforce.out\nfield.log\n");
    const std::string log = dir.read("nimbrel.log");
    return test_support::Outcome{r.status, r.out + r.err, log == "earlier\n" ? "" : log + r.out};
  };
  const test_support::Outcome whole = run(aoforce, field);
  ASSERT_EQ(whole.status, 0) << whole.said;

  using test_support::line_holding;
  const int atoms = line_holding(aoforce, "atomic coordinates") + 1;
  const int frequencies = line_holding(aoforce, "     frequency", line_holding(aoforce, "     frequency") + 1);
  const int modes = line_holding(aoforce, "RAMAN", frequencies) + 2;
  const int masses = line_holding(aoforce, "reduced mass(g/mol)", frequencies);
  std::vector<int> aoforce_lines = test_support::table_places(atoms, atoms + 4);
  aoforce_lines.push_back(frequencies);
  for (const int line : test_support::table_places(modes, modes + 14)) aoforce_lines.push_back(line);
  aoforce_lines.push_back(masses);
  const int fields = line_holding(field, "Potential") + 2;
  int refused = test_support::expect_read_whole_or_refused(
      aoforce, "aoforce.out", aoforce_lines, whole, [&](const std::string& copy) { return run(copy, field); });
  refused += test_support::expect_read_whole_or_refused(field, "field.log", test_support::table_places(fields, fields + 4),
                                                        whole, [&](const std::string& copy) { return run(aoforce, copy); });
  EXPECT_GE(refused, 30);
  // Rows doubled, dropped and swapped, numbers split, values blanked,
  // decimal commas: in the atom table (rows without labels), a block of
  // modes (rows labelled by atom and axis) and the field (by atom).
  const auto with_field = [&](const std::string& copy) { return run(copy, field); };
  refused += test_support::expect_words_read_whole_or_refused(aoforce, "aoforce.out", atoms, atoms + 4, false, whole,
                                                              with_field);
  refused += test_support::expect_words_read_whole_or_refused(aoforce, "aoforce.out", modes, modes + 14, true, whole,
                                                              with_field);
  refused += test_support::expect_words_read_whole_or_refused(
      field, "field.log", fields, fields + 4, true, whole, [&](const std::string& copy) { return run(aoforce, copy); });
  EXPECT_GE(refused, 60);
  for (const test_support::Damage d : {test_support::Damage::crlf, test_support::Damage::cr_cr_lf}) {
    SCOPED_TRACE(test_support::damage_name(d));
    const test_support::Outcome o =
        run(test_support::damaged(aoforce, 1, d).text, test_support::damaged(field, 1, d).text);
    EXPECT_EQ(o.status, 0) << o.said;
    EXPECT_EQ(o.results, whole.results);
  }
}

// A mode coefficient or a reduced mass that no file can mean stops the run
// (exit 1) naming the file, the line or the mode, and the value.
TEST(Nimbrel, RefusesAModeCoefficientOrReducedMassOfInfinityOr1e308) {
  const std::vector<double> freq = {101.5, 202.25, 303.0, 404.75, 505.5, 606.25, 707.0, 808.75, 909.5};
  struct Case {
    const char* what;
    std::string from, to, printed;
  };
  const Case cases[] = {
      {"a coefficient of Infinity", "  0.10000  0.20000", "  0.10000 Infinity",
       " Error! 'aoforce.out', line 40: coefficient 1 of mode 2 reads Infinity; a coefficient of a normal mode is a "
       "number within 10000 in size (normalised ones are at most 1). Stop!\n"},
      {"a coefficient of 1e308", "  0.10000  0.20000", "  0.10000 1.0E+308",
       " Error! 'aoforce.out', line 40: coefficient 1 of mode 2 reads 1.00000000E+308;"},
      {"a reduced mass of 1e308", "reduced mass(g/mol)     4.000", "reduced mass(g/mol)  1.0E+308",
       " Error! 'aoforce.out': the reduced mass of mode 1, in amu reads 1.00000000E+308; an atomic mass is a number "
       "above 0 and at most 1e+10 amu. Stop!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string aoforce = turbomole_text({{"c", 6.0}, {"o", 8.0}, {"h", 1.0}, {"h", 1.0}, {"n", 7.0}}, freq,
                                               std::vector<double>(9, 4.0), five_atom_coefficient);
    dir.write("aoforce.out", test_support::replaced(aoforce, c.from, c.to));
    dir.write("field.log", field_text({{1.0, 0.0, 0.0}, {0.0, 0.5, 0.0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
    dir.write("nimbrel.log", "earlier\n");
    const auto r = run_process(NIMBREL_PROGRAM, {}, dir.path(), "t\naoforce.out\nfield.log\n");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(c.printed), std::string::npos) << r.out;
    EXPECT_EQ(dir.read("nimbrel.log"), "earlier\n");
  }
}

}  // namespace

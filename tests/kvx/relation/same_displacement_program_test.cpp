// corvane's dsame on whole runs of kvx: each mode's two displacements enter
// as two sizes of one displacement, whatever sign each result file gives
// state 2's. kvx.cart.dat writes state 2's displacement from the other side
// (D2 = -D1 for a pure shift), kvx.dint.dat with state 1's sign, and where
// the modes carry their eigensolver's phases either sign may come; the rate
// with dsame must be the molecule's alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../corvane/corvane_fixtures.hpp"
#include "lapack_oracle.hpp"
#include "nwchem_copies.hpp"
#include "process.hpp"
#include "result_rows.hpp"
#include "scratch_dir.hpp"
#include "text_files.hpp"

namespace same_displacement_program_test {
namespace {

using test_support::TableRow;

constexpr double amu_in_me = 1822.888486;             // electron masses per atomic mass unit
constexpr double bohr_in_angstrom = 0.529177249;      // angstrom per bohr
constexpr double hartree_in_cm = 219474.6307;         // cm-1 per hartree
constexpr double emission_prefactor = 5.181245921993817e-07;  // 4 / (3 c^3), atomic units
constexpr double debye_in_au = 2.541580252938;        // debye per atomic unit of dipole
constexpr double au_time_s = 2.4188843265e-17;        // s per atomic unit of time

// corvane's emission rate in s-1 as its log prints it ("Emission rate is:
// ... s-1"), 0 where the log holds none.
double emission_rate(const test_support::ScratchDir& dir) {
  for (const std::string& line : test_support::lines_of(dir.read("log")))
    if (line.find("Emission rate is") != std::string::npos && line.find(" s-1") != std::string::npos) {
      std::istringstream in(line.substr(line.find(':') + 1));
      double rate = 0.0;
      in >> rate;
      return rate;
    }
  return 0.0;
}

// corvane on dsfile of dir with the given keys, plain and with dsame.
struct Rates {
  double plain = 0, same = 0;
};

Rates rates_of(const test_support::ScratchDir& dir, const std::string& dsfile, const std::string& keys) {
  Rates r;
  for (bool same : {false, true}) {
    dir.write("corvane.inp", "&spec_sums\n  dsfile = " + dsfile + "\n" + keys + (same ? "  dsame = .true.\n" : "") +
                                 "/\n");
    const auto corvane = corvane_test::run_corvane(dir, "corvane.inp", 0, 120);
    EXPECT_EQ(corvane.status, 0) << dsfile << (same ? " (dsame)\n" : "\n") << corvane.out << corvane.err;
    (same ? r.same : r.plain) = emission_rate(dir);
  }
  return r;
}

// Runs kvx on the two outputs in dir with the extra keys.
void run_kvx(const test_support::ScratchDir& dir, const std::string& state1, const std::string& state2,
             const std::string& keys = "") {
  dir.write("s1.out", state1);
  dir.write("s2.out", state2);
  dir.write("kvx.inp", "&kvx\n  ffreq = 's1.out', 's2.out'\n" + keys + "/\n");
  const auto kvx = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  ASSERT_EQ(kvx.status, 0) << kvx.out << kvx.err;
}

// State 1 of formaldehyde as NWChem wrote it, moved along one normal mode
// of its own mass-weighted Hessian: the geometry shifted by q (atomic units
// of mass-weighted length, sqrt(m_e) bohr) along mode `mode` (counted from 0
// in rising eigenvalue, the rigid motions first), the Hessian kept. Such a
// state 2 differs from state 1 by a pure shift: one displaced mode, the
// same frequencies. omega: the mode's frequency in hartree.
std::string shifted_along_mode(const std::string& text, int mode, double q, double& omega) {
  using namespace kvx_test::nwchem_copy_detail;
  std::vector<std::string> lines = split_lines(text);
  const HessianRows h = hessian_rows(lines);
  const std::vector<std::vector<double>> m = read_hessian(lines, h);
  rt::Array<double, 2> a("mass-weighted Hessian", h.n, h.n);
  for (int i = 0; i < h.n; ++i)
    for (int j = 0; j < h.n; ++j) a(i + 1, j + 1) = m[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
  const auto [values, vectors] = test_support::lapack_eigen(a);
  // Hartree per bohr^2 per 1000 amu.
  omega = std::sqrt(values[static_cast<std::size_t>(mode)] / (1000.0 * amu_in_me));

  const std::vector<std::size_t> atoms = table_rows(lines, "Atom information", 3, 1).back();
  const std::vector<std::size_t> geometry = table_rows(lines, "Output coordinates in angstroms", 4, 0).back();
  char field[40];
  for (std::size_t k = 0; k < geometry.size(); ++k) {
    const double mass = fortran_number(words(lines[atoms[k]])[5]) * amu_in_me;
    const std::vector<std::string> w = words(lines[geometry[k]]);
    std::string line = lines[geometry[k]].substr(0, 33) + "     ";
    for (int c = 0; c < 3; ++c) {
      const double shift = vectors(static_cast<int>(3 * k) + c + 1, mode + 1) / std::sqrt(mass) * q;
      std::snprintf(field, sizeof field, "%15.8f", std::stod(w[3 + static_cast<std::size_t>(c)]) + shift * bohr_in_angstrom);
      line += field;
    }
    lines[geometry[k]] = line;
  }
  return joined(lines);
}

// The rate of one mode of frequency omega displaced with Huang-Rhys factor
// s, the same in both states, from e00 = ead: the Poisson progression
// e^-s s^v / v! of lines at ead - v omega, each of intensity
// 4/(3 c^3) mu^2 E^3, mu = 1 debye, summed over v = 0..maxvib; in s-1.
double shift_rate(double s, double omega, double ead, int maxvib) {
  double sum = 0.0, weight = std::exp(-s);
  for (int v = 0; v <= maxvib; ++v) {
    if (v > 0) weight *= s / v;
    const double e = ead - v * omega;
    sum += weight * e * e * e;
  }
  const double mu = 1.0 / debye_in_au;
  return emission_prefactor * mu * mu * sum / au_time_s;
}

// A pure shift of q = 15 along formaldehyde's CO stretch (1849.95 cm-1,
// Huang-Rhys factor 0.949): kvx.cart.dat writes D2 = -D1 on its row,
// kvx.dint.dat D2 with D1's sign (each state's own internal coordinates
// give sizes 0.5 % apart). From either file the rate with dsame is the rate
// of the shift: the Poisson sum by hand over the mean size of the row's two
// displacements, and from kvx.cart.dat the plain rate. A signed mean of D1
// and -D1 made it the rate of no displacement, a quarter off.
TEST(SameDisplacementProgram, APureShiftKeepsItsRateWithDsameFromEitherResultFile) {
  const std::string s0 = test_support::read_file(std::string(KVX_NWCHEM_DATA) + "/h2co_s0.out");
  constexpr int stretch = 9;  // the fourth of the six vibrations
  constexpr double q = 15.0;
  double omega = 0.0;
  const std::string moved = shifted_along_mode(s0, stretch, q, omega);
  ASSERT_NEAR(omega * hartree_in_cm, 1849.95, 0.1);  // NWChem's printed frequency

  test_support::ScratchDir dir;
  run_kvx(dir, s0, moved);
  ASSERT_TRUE(std::filesystem::exists(dir.file("kvx.dint.dat")));
  const struct {
    const char* file;
    double sign;  // of D2 against D1 on the shifted mode's row
  } files[] = {{"kvx.cart.dat", -1.0}, {"kvx.dint.dat", 1.0}};
  // The shifted mode alone (seps), nine levels.
  const std::string keys = "  ead = 0.1\n  maxvib = 8\n  seps = 0.01\n  freqeps = 1.0\n";
  double rates[2] = {0.0, 0.0};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(files[k].file);
    std::vector<TableRow> displaced;
    for (const TableRow& r : test_support::mode_table(dir.read(files[k].file)))
      if (r.m > 0 && std::fabs(r.hr[0]) >= 0.01) displaced.push_back(r);
    ASSERT_EQ(displaced.size(), 1u);
    const TableRow& r = displaced[0];
    EXPECT_NEAR(r.freq[0], 1849.95, 0.1);
    EXPECT_NEAR(r.freq[1], r.freq[0], 0.011);
    EXPECT_NEAR(std::fabs(r.d[0]), q, 0.01 * q);
    EXPECT_GT(files[k].sign * r.d[0] * r.d[1], 0.0) << r.d[0] << " " << r.d[1];
    EXPECT_NEAR(std::fabs(r.d[1]), std::fabs(r.d[0]), 0.01 * q);
    const double size = (std::fabs(r.d[0]) + std::fabs(r.d[1])) / 2.0;
    const double by_hand = shift_rate(omega * size * size / 2.0, omega, 0.1, 8);
    const Rates rate = rates_of(dir, files[k].file, keys);
    EXPECT_NEAR(rate.same, by_hand, 2e-4 * by_hand);
    if (k == 0) {
      EXPECT_NEAR(rate.same, rate.plain, 1e-6 * rate.plain);
    }
    // Without any displacement: the single 0-0 line.
    EXPECT_GT(std::fabs(shift_rate(0.0, omega, 0.1, 8) / rate.same - 1.0), 0.2);
    rates[k] = rate.same;
  }
  // The two files' rates as close as their displacements.
  EXPECT_NEAR(rates[1] / rates[0], 1.0, 0.01);
}

// Methyl fluoride (C3v, its E pairs a degenerate set whose basis the
// eigensolver picks) against its cation (Cs, every mode apart): the rate
// with dsame is one value over the pair as written, turned rigidly and
// numbered anew, with and without the sign fix-ups positive_diag and
// proper_rotation, from kvx.cart.dat and from kvx.dint.dat, and the two
// files' rates are as close as their displacements.
TEST(SameDisplacementProgram, OneDsameRateOverTurnsNumberingsAndSignFixUps) {
  const std::string dir_qc = std::string(KVX_QC_DATA) + "/degenerate_sets_nwchem/";
  const std::string s1 = test_support::read_file(dir_qc + "ch3f_s0.out");
  const std::string s2 = test_support::read_file(dir_qc + "ch3f_cation.out");
  const std::vector<int> numbering = {3, 1, 4, 0, 2};
  std::vector<kvx_test::PairCopy> copies = kvx_test::pair_copies(s1, s2, numbering);
  copies.push_back({"turned and renumbered",
                    kvx_test::nwchem_turned(kvx_test::nwchem_renumbered(s1, numbering), kvx_test::turning(2.9, -0.6, 1.3)),
                    kvx_test::nwchem_turned(kvx_test::nwchem_renumbered(s2, numbering), kvx_test::turning(0.3, 2.6, -0.8))});
  // The displaced modes (Huang-Rhys factor 0.5 or more), up to three quanta.
  const std::string keys = "  ead = 0.1\n  maxvib = 3\n  seps = 0.5\n  freqeps = 1.0\n";
  double reference[2] = {0.0, 0.0};
  for (const char* fix : {"", "  positive_diag = t\n", "  proper_rotation = t\n"}) {
    for (const auto& copy : copies) {
      const std::string what = copy.name + ", " + (*fix ? fix : "no sign fix-up\n");
      SCOPED_TRACE(what);
      test_support::ScratchDir dir;
      run_kvx(dir, copy.state1, copy.state2, fix);
      const char* files[] = {"kvx.cart.dat", "kvx.dint.dat"};
      for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(std::filesystem::exists(dir.file(files[k]))) << files[k];
        const double same = rates_of(dir, files[k], keys).same;
        ASSERT_GT(same, 0.0) << files[k];
        if (reference[k] == 0.0) reference[k] = same;
        // To the printed digits, a unit either way for each copy's rounding.
        EXPECT_NEAR(same, reference[k], 2e-6 * reference[k]) << files[k];
      }
    }
  }
  // The two files' displacements differ by the internal coordinates'
  // curvature; with dsame their rates lie within 2 % (1.4465e6 and 1.4703e6
  // s-1), while the plain rates, which take each state's own displacement,
  // lie 18 % apart.
  EXPECT_NEAR(reference[1] / reference[0], 1.0, 0.05);
}

}  // namespace
}  // namespace same_displacement_program_test

// The rigid modes of a state are its translations and rotations wherever
// their eigenvalues fall; the vibrations follow in ascending order, an
// imaginary one (a transition state's) first with its negative frequency,
// and the run names it. Expected values: the frequencies GAMESS and NWChem
// printed, GAMESS's own list of its rigid modes, and an independent python
// computation of the ammonia pair's displacements
// (tests/data/qc/modes_nwchem/modes_reference.py, its output beside it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "kvx/state/inertial_frame.hpp"
#include "kvx/state/normal_modes.hpp"
#include "kvx/state/point_group_modes.hpp"
#include "kvx/state/symmetry_enforcement.hpp"
#include "process.hpp"
#include "scratch_dir.hpp"
#include "state_fixtures.hpp"

namespace rigid_modes_test {
namespace {

constexpr double cm = 219474.6307;

std::string real(const std::string& name) { return std::string(KVX_REAL_DATA) + "/" + name; }
std::string modes_data(const std::string& name) { return std::string(KVX_MODES_DATA) + "/" + name; }

// GAMESS's ammonia transition state (AM1): its vibrations as it printed them,
// the imaginary one negative, and its unprojected frequencies of the modes
// it "TAKEN AS ROTATIONS AND TRANSLATIONS" (modes 2 to 7). An independent
// re-read reproduces the vibrations to 0.014 cm-1 (tests/data/real/README.md).
const std::vector<double> gamess_ts_vibrations = {-825.176, 1691.242, 1691.286, 3639.715, 3639.78, 3661.48};
constexpr double gamess_recheck = 0.014 + 0.01;

// A state of the GAMESS file, its modes formed as a run forms them.
file_class::states ts_state(int proj_hessian) {
  file_class::states st = kvx_test::read_state(real("gamess/nh3_ts_ir.out"));
  st.symm_tol = 0.01;
  file_class::get_inertial(st);
  file_class::get_enforce_symm(st, false);
  file_class::get_proj_hessian(st, proj_hessian);
  file_class::get_freq(st);
  return st;
}

TEST(RigidModes, ATransitionStatesRigidModesComeFirstAndItsImaginaryModeIsVibrationOne) {
  for (int proj : {1, 3, 0}) {
    SCOPED_TRACE("proj_hessian " + std::to_string(proj));
    file_class::states st = ts_state(proj);
    for (std::size_t v = 0; v < gamess_ts_vibrations.size(); ++v)
      EXPECT_NEAR(st.freq(static_cast<int>(v) + 7) * cm, gamess_ts_vibrations[v], gamess_recheck) << "mode " << v + 7;
    std::vector<double> rigid;
    for (int i = 1; i <= 6; ++i) rigid.push_back(st.freq(i) * cm);
    std::sort(rigid.begin(), rigid.end());
    if (proj != 0) {
      // Projected out: zero but for rounding, and the projected frequencies
      // of the report stand in the same places.
      for (double f : rigid) EXPECT_LE(std::fabs(f), 0.005);
      for (int i = 1; i <= st.n3; ++i) EXPECT_NEAR(st.freq1(i) * cm, st.freq(i) * cm, 1e-6) << "mode " << i;
    } else {
      // Not projected, the rigid motions keep the frequencies of the
      // unprojected Hessian: GAMESS's three largest, 46.872 and twice 69.449
      // cm-1, far from zero and above the imaginary mode, are still rigid.
      for (double f : rigid) EXPECT_LT(std::fabs(f), 70.0);
      EXPECT_NEAR(rigid[3], 46.872, gamess_recheck);
      EXPECT_NEAR(rigid[4], 69.449, gamess_recheck);
      EXPECT_NEAR(rigid[5], 69.449, gamess_recheck);
    }
  }

  // The symmetry-blocked modes put them in the same places, each label and
  // the species' mode numbers going along.
  file_class::states st = ts_state(1);
  file_class::get_enforce_symm(st, false);
  file_class::get_point_group(st);
  for (std::size_t v = 0; v < gamess_ts_vibrations.size(); ++v)
    EXPECT_NEAR(st.freq(static_cast<int>(v) + 7) * cm, gamess_ts_vibrations[v], gamess_recheck) << "mode " << v + 7;
  for (int i = 1; i <= 6; ++i) EXPECT_LE(std::fabs(st.freq(i) * cm), 0.005) << "mode " << i;
  for (int ir = 1; ir <= st.nrep; ++ir)
    for (int r = st.nr_lw(ir); r >= 1 && r <= st.nr_hi(ir); ++r)
      EXPECT_EQ(st.irrep(st.ir_idx(r, ir)), rt::fit(st.ir_name(ir), file_class::irrep_len)) << r << ", " << ir;
}

TEST(RigidModes, TheModesOfAMinimumAreTheEigensolversOwnBitForBit) {
  // A bent and a linear molecule (five rigid modes) at their minima.
  for (const std::string& file : {std::string(KVX_NWCHEM_DATA) + "/h2co_s0.out",
                                 std::string(KVX_QC_DATA) + "/linear_nwchem/co2_scf.out"}) {
    SCOPED_TRACE(file);
    file_class::states st = kvx_test::read_state(file);
    st.symm_tol = 0.01;
    file_class::get_inertial(st);
    file_class::get_enforce_symm(st, false);
    file_class::get_proj_hessian(st, 1);
    rt::Array<double, 1> freq("freq", st.n3);
    rt::Array<double, 2> modes("modes", st.n3, st.n3);
    file_class::diagonalise_frequencies(st.n3, st.fcm, freq, modes);
    file_class::get_freq(st);
    EXPECT_TRUE(file_class::rigid_first_order(st).empty());
    for (int j = 1; j <= st.n3; ++j) {
      EXPECT_EQ(st.freq(j), freq(j)) << j;
      for (int i = 1; i <= st.n3; ++i) ASSERT_EQ(st.cm(i, j), modes(i, j)) << i << ", " << j;
    }
  }
}

// --- whole runs ---------------------------------------------------------------

struct TableRow {
  int n = 0, m = 0;
  double freq1 = 0, lam1 = 0, freq2 = 0, lam2 = 0;
};

// The 3N rows of the mode table of a result file, split at blanks.
std::vector<TableRow> mode_table(const std::string& text) {
  std::istringstream in(text.substr(text.find("  BEGIN_OUTPUT_1")));
  std::string line;
  for (int i = 0; i < 4; ++i) std::getline(in, line);
  std::vector<TableRow> rows;
  while (std::getline(in, line) && line.find("---") == std::string::npos) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.size() < 14) break;
    rows.push_back({std::stoi(w[0]), std::stoi(w[1]), std::stod(w[3]), std::stod(w[7]), std::stod(w[9]),
                    std::stod(w[13])});
  }
  return rows;
}

// The number after the first occurrence of label.
double number_after(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  EXPECT_NE(at, std::string::npos) << label;
  return at == std::string::npos ? 0.0 : std::stod(text.substr(at + label.size()));
}

std::vector<double> numbers_after(const std::string& text, const std::string& label, int count) {
  std::istringstream in(text.substr(text.find(label) + label.size()));
  std::vector<double> v(static_cast<std::size_t>(count));
  for (double& x : v) in >> x;
  return v;
}

const std::string imaginary_note =
    "Its geometry is no minimum: the result files list such a mode as a vibration with a negative frequency, "
    "which corvane does not take.\n";

TEST(RigidModesProgram, TheGamessTransitionStateWithItselfHasSixRigidRowsAndItsImaginaryModeAsVibrationOne) {
  test_support::ScratchDir dir;
  kvx_test::copy_into(dir, real("gamess/nh3_ts_ir.out"), "ts.out");
  dir.write("kvx.inp", "&kvx\n  ffreq = 'ts.out', 'ts.out'\n/\n");
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string named = "Warning! State 1 (ts.out) has an imaginary mode: mode 7 (vibration 1), -825.17 cm-1.\n" +
                            imaginary_note +
                            "Warning! State 2 (ts.out) has an imaginary mode: mode 7 (vibration 1), -825.17 cm-1.\n" +
                            imaginary_note;
  EXPECT_EQ(r.out, named);
  EXPECT_NE(dir.read("kvx.out").find(named), std::string::npos);

  for (const char* file : {"kvx.cart.dat", "kvx.dint.dat"}) {
    SCOPED_TRACE(file);
    const std::string text = dir.read(file);
    const std::vector<TableRow> rows = mode_table(text);
    ASSERT_EQ(rows.size(), 12u);
    for (int i = 0; i < 12; ++i) {
      EXPECT_EQ(rows[i].n, i + 1);
      EXPECT_EQ(rows[i].m, i < 6 ? 0 : i - 5);
      if (i < 6) {
        EXPECT_EQ(std::fabs(rows[i].freq1), 0.0) << "row " << i + 1;
        EXPECT_EQ(std::fabs(rows[i].freq2), 0.0) << "row " << i + 1;
      } else {
        EXPECT_NEAR(rows[i].freq1, gamess_ts_vibrations[i - 6], gamess_recheck) << "row " << i + 1;
        EXPECT_EQ(rows[i].freq2, rows[i].freq1) << "row " << i + 1;
      }
    }
    // Identical states: nothing to reorganize; the zero-point energy is half
    // the sum of GAMESS's six vibrations, the imaginary one by its size.
    const std::vector<double> totals = numbers_after(text, "Total reorganization energy      (cm-1):", 2);
    EXPECT_EQ(std::fabs(totals[0]), 0.0);
    EXPECT_EQ(std::fabs(totals[1]), 0.0);
    double zpe = 0.0;
    for (double f : gamess_ts_vibrations) zpe += std::fabs(f) / 2.0;
    EXPECT_NEAR(number_after(text, "ZPE1 (Ground ) :"), zpe, 3 * gamess_recheck);
    EXPECT_NEAR(number_after(text, "ZPE2 (Excited) :"), zpe, 3 * gamess_recheck);
  }
}

// modes_reference.py: the pyramidal minimum (state "py") and the planar
// transition state ("pl"). Their totals, zero-point energies and the
// umbrella's frequency and reorganization energy in each.
struct AmmoniaState {
  const char* file;
  double total, zpe, umbrella, umbrella_lambda;
};
const AmmoniaState pyramidal{"nh3_py.out", 9505.645245, 8121.102969, 1208.88, 7371.136485};
const AmmoniaState planar{"nh3_pl.out", -2669.595983, 8187.992718, -974.08, -4797.337790};

TEST(RigidModesProgram, AmmoniaAgainstItsPlanarTransitionStateInEitherOrderPairsTheUmbrellaInRowSeven) {
  const struct {
    AmmoniaState one, two;
    int imaginary_state;
  } orders[] = {{pyramidal, planar, 2}, {planar, pyramidal, 1}};
  for (const auto& o : orders)
    for (const char* cart : {".true.", ".false."}) {
      SCOPED_TRACE(std::string(o.one.file) + " and " + o.two.file + ", set_cart = " + cart);
      test_support::ScratchDir dir;
      for (const char* f : {"nh3_py.out", "nh3_pl.out"}) kvx_test::copy_into(dir, modes_data(f), f);
      dir.write("kvx.inp", std::string("&kvx\n  ffreq = '") + o.one.file + "', '" + o.two.file +
                               "'\n  set_cart = " + cart + "\n/\n");
      const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      const std::string named = "Warning! State " + std::to_string(o.imaginary_state) +
                                " (nh3_pl.out) has an imaginary mode: mode 7 (vibration 1), -974.08 cm-1.\n" +
                                imaginary_note;
      EXPECT_NE(r.out.find(named), std::string::npos) << r.out;
      EXPECT_EQ(r.out.find("State " + std::to_string(3 - o.imaginary_state) + " ("), std::string::npos) << r.out;
      EXPECT_NE(dir.read("kvx.out").find(named), std::string::npos);

      const std::string text = dir.read("kvx.cart.dat");
      const std::vector<TableRow> rows = mode_table(text);
      ASSERT_EQ(rows.size(), 12u);
      for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(rows[i].m, 0);
        EXPECT_EQ(std::fabs(rows[i].freq1), 0.0) << "row " << i + 1;
        EXPECT_EQ(std::fabs(rows[i].freq2), 0.0) << "row " << i + 1;
        EXPECT_EQ(std::fabs(rows[i].lam1), 0.0) << "row " << i + 1;
        EXPECT_EQ(std::fabs(rows[i].lam2), 0.0) << "row " << i + 1;
      }
      // Row 7 pairs the umbrella of the minimum with the imaginary mode of
      // the transition state; lambda is printed to two decimals, or to one
      // where its F8.2 column is full.
      EXPECT_EQ(rows[6].m, 1);
      EXPECT_NEAR(rows[6].freq1, o.one.umbrella, 0.006);
      EXPECT_NEAR(rows[6].freq2, o.two.umbrella, 0.006);
      EXPECT_NEAR(rows[6].lam1, o.one.umbrella_lambda, 0.06);
      EXPECT_NEAR(rows[6].lam2, o.two.umbrella_lambda, 0.06);
      // The totals and zero-point energies. NWChem's masses and the suite's
      // differ by up to 3e-7 of a mass (N 14.003070 against 14.003074008),
      // and its Hessian is printed to six digits: 1e-6 of a total.
      const std::vector<double> totals = numbers_after(text, "Total reorganization energy      (cm-1):", 2);
      EXPECT_NEAR(totals[0], o.one.total, 1e-6 * std::fabs(o.one.total));
      EXPECT_NEAR(totals[1], o.two.total, 1e-6 * std::fabs(o.two.total));
      EXPECT_NEAR(number_after(text, "ZPE1 (Ground ) :"), o.one.zpe, 1e-6 * o.one.zpe);
      EXPECT_NEAR(number_after(text, "ZPE2 (Excited) :"), o.two.zpe, 1e-6 * o.two.zpe);
    }
}

}  // namespace

// A lone atom (neon, NWChem 7.0.2, tests/data/qc/ne_atom_nwchem) has three
// rigid modes and no vibration. The Cartesian run and the default one
// (internal coordinates) alike refuse it with status 1, naming the state and
// its file, whichever state it is, before any result file; the report holds
// no section.
TEST(RigidModesProgram, ALoneAtomHasNoVibrationAndIsRefusedNamingTheStateAndItsFile) {
  const std::string atom = std::string(KVX_QC_DATA) + "/ne_atom_nwchem/ne_atom.out";
  const std::string water = std::string(KVX_QC_DATA) + "/h2o_nwchem/h2o_s0.out";
  const struct {
    const char* what;
    const char* files;  // ffreq
    const char* keys;
    const char* says;
  } cases[] = {
      {"the Cartesian run", "'ne.out', 'ne.out'", "set_cart = .true.", "State 1, read from ne.out"},
      {"the default run", "'ne.out', 'ne.out'", "", "State 1, read from ne.out"},
      {"the atom as state 2 beside a molecule", "'h2o.out', 'ne.out'", "set_cart = .true.",
       "State 2, read from ne.out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::ScratchDir dir;
    kvx_test::copy_into(dir, atom, "ne.out");
    kvx_test::copy_into(dir, water, "h2o.out");
    dir.write("kvx.inp", std::string("&kvx\n  ffreq = ") + c.files + "\n  " + c.keys + "\n/\n");
    const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.out, std::string("Error! ") + c.says +
                         ", is a single atom, and one atom has no vibration: its three coordinates move it whole, so "
                         "there is no normal mode to analyse.\nGive the frequency files of a molecule of two or more "
                         "atoms. Stop!\n");
    EXPECT_EQ(dir.read("kvx.out"), "");
    for (const char* file : {"kvx.cart.dat", "kvx.cart.abs", "kvx.dint.dat", "kvx.dx.x.xyz", "kvx.vib1.xyz"})
      EXPECT_FALSE(std::filesystem::exists(dir.file(file))) << file;
  }
}
}  // namespace rigid_modes_test

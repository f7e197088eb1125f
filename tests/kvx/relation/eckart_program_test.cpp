// The Eckart step in whole runs: the results of a state pair must not depend
// on how either input was turned or shifted. Shown on the real NWChem
// formaldehyde and naphthalene pairs (each state rigidly turned and shifted
// in memory) and on a real Gaussian divinylbenzene run written a second time
// in another orientation (data/eckart, made by make_turned_copy.py): the two
// runs give the reorganization energy of a molecule with itself, 0, where
// without the Eckart step the displacements come out as large as the
// molecule. Symmetric and spherical tops (two or three equal moments of
// inertia, so that each state's principal axes within the plane of equal
// moments are the eigensolver's choice) are shown on a real ORCA file of
// chloromethane and an exactly tetrahedral methane, each against copies
// turned about its axis and about other axes (data/symtop, made by
// make_turned_tops.py), and on a real NWChem methane pair with one state
// turned, against an independent least-squares alignment.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "kvx/relation/duschinsky.hpp"
#include "kvx/relation/eckart.hpp"
#include "kvx/state/inertial_frame.hpp"
#include "kvx/state/normal_modes.hpp"
#include "kvx/state/symmetry_enforcement.hpp"
#include "process.hpp"
#include "result_file_fixtures.hpp"
#include "result_rows.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"
#include "state_fixtures.hpp"
#include "turned_copy.hpp"

namespace {

// The run's steps from the frames to the Duschinsky results, as the main
// program takes them. frame_turn, when given, turns state 2 about its centre
// right after its frame step: principal-axis frames that disagree by that
// turn, as those of a top may whose equal moments are split by rounding.
rt::Array<file_class::states, 1> analyse(const file_class::states& s1, const file_class::states& s2,
                                         const kvx_test::M3* frame_turn = nullptr) {
  parameters::Run run;
  run.state(1) = s1;
  run.state(2) = s2;
  run.natom = s1.natom;
  run.n3 = s1.n3;
  const input_data::InputData keys = kvx_test::default_keys();
  for (int i = 1; i <= 2; ++i) {
    file_class::get_inertial(run.state(i));
    if (i == 2 && frame_turn != nullptr) kvx_test::turn_and_shift(run.state(2), *frame_turn, {0.0, 0.0, 0.0});
    file_class::get_enforce_symm(run.state(i), keys.enforce_symm);
    file_class::get_proj_hessian(run.state(i), keys.proj_hessian);
  }
  test_support::ScratchDir dir;
  const int fout = 141;
  rt::open_write(fout, dir.file("report"), rt::WriteMode::replace);
  kvx::do_eckart(run, keys, fout);
  rt::close(fout);
  for (int i = 1; i <= 2; ++i) file_class::get_freq(run.state(i));
  file_class::get_kvx(run.state, false);
  return run.state;
}

// Modes whose frequencies lie apart from their neighbours' (a degenerate
// pair may mix under any rounding).
bool separated(const rt::Array<double, 1>& freq, int i) {
  const auto apart = [&](int j) {
    return j < 1 || j > freq.extent(1) || std::fabs(freq(i) - freq(j)) > 1e-6 * std::fabs(freq(i));
  };
  return apart(i - 1) && apart(i + 1);
}

void expect_same_results(const rt::Array<file_class::states, 1>& a, const rt::Array<file_class::states, 1>& b,
                         const std::string& what) {
  const int n3 = a(1).n3;
  for (int st = 1; st <= 2; ++st) {
    const file_class::states& p = a(st);
    const file_class::states& q = b(st);
    EXPECT_NEAR(p.lamt, q.lamt, 1e-9 * std::fabs(p.lamt) + 1e-14) << what << ", state " << st;
    for (int i = 7; i <= n3; ++i) {
      EXPECT_NEAR(p.freq(i), q.freq(i), 1e-9 * std::fabs(p.freq(i))) << what << ", state " << st << ", mode " << i;
      if (!separated(p.freq, i)) continue;
      EXPECT_NEAR(std::fabs(p.d(i)), std::fabs(q.d(i)), 1e-6 * std::fabs(p.d(i)) + 1e-9) << what << ", mode " << i;
      EXPECT_NEAR(p.hr(i), q.hr(i), 1e-6 * p.hr(i) + 1e-12) << what << ", mode " << i;
      EXPECT_NEAR(p.lam(i), q.lam(i), 1e-6 * p.lam(i) + 1e-15) << what << ", mode " << i;
      for (int j = 7; j <= n3; ++j) {
        if (!separated(a(3 - st).freq, j)) continue;
        EXPECT_NEAR(std::fabs(p.s(i, j)), std::fabs(q.s(i, j)), 1e-7) << what << ", S(" << i << "," << j << ")";
      }
    }
  }
}

TEST(EckartRuns, TurningOrShiftingEitherRealInputChangesNoResult) {
  const std::string naphthalene = std::string(KVX_NAPHTHALENE_DATA) + "/";
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {kvx_test::nwchem_file("h2co_s0.out"), kvx_test::nwchem_file("h2co_cation.out")},
      {naphthalene + "naph_s0.out", naphthalene + "naph_cation.out"},
  };
  for (const auto& [first, second] : pairs) {
    const file_class::states s0 = kvx_test::read_state(first);
    const file_class::states d0 = kvx_test::read_state(second);
    const auto untouched = analyse(s0, d0);
    for (const kvx_test::M3& r : {kvx_test::turning(), kvx_test::turning(2.9, 0.4, 1.3)}) {
      file_class::states turned_s0 = s0, turned_d0 = d0;
      kvx_test::turn_and_shift(turned_s0, r);
      kvx_test::turn_and_shift(turned_d0, r, {-2.0, 0.5, 7.5});
      expect_same_results(untouched, analyse(turned_s0, d0), first + ", state 1 turned");
      expect_same_results(untouched, analyse(s0, turned_d0), first + ", state 2 turned");
    }
  }
}

struct RunResult {
  int status;
  std::string out;
  std::vector<kvx_test::ReadRow> rows;
  std::string total;   // the line of the total reorganization energy
  std::string report;  // kvx.out
};

RunResult run_pair(const std::string& second, int eckart_rot) {
  test_support::ScratchDir dir;
  const std::string real = std::string(KVX_REAL_DATA) + "/gaussian/";
  for (const char* name : {"dvb_ir.out", "dvb_ir.fchk"}) kvx_test::copy_into(dir, real + name, name);
  for (const char* name : {"dvb_ir_turned.out", "dvb_ir_turned.fchk"})
    kvx_test::copy_into(dir, std::string(KVX_ECKART_DATA) + "/" + name, name);
  dir.write("kvx.inp", "&kvx ffreq = 'dvb_ir.out', '" + second + "', eckart_rot = " + std::to_string(eckart_rot) +
                           " /\n");
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  RunResult result{r.status, r.out, {}, "", dir.read("kvx.out")};
  if (r.status != 0) return result;
  result.rows = kvx_test::read_like_the_spectrum_program(dir.file("kvx.cart.dat"));
  for (const std::string& line : kvx_test::lines_of(dir.read("kvx.cart.dat")))
    if (line.starts_with("  Total reorganization energy")) result.total = line;
  return result;
}

TEST(EckartRuns, AGaussianRunInAnotherOrientationIsTheSameMoleculeAgain) {
  // The molecule with itself: no displacement, no reorganization.
  const RunResult same = run_pair("dvb_ir.out", 2);
  ASSERT_EQ(same.status, 0) << same.out;
  EXPECT_EQ(same.total, "  Total reorganization energy      (cm-1):            0.000000          0.000000");

  // The turned copy against the untouched one: the same frequencies up to
  // the rounding of the six-decimal coordinate table, no displacement.
  const auto expect_the_molecule_again = [&](const RunResult& r, const char* what) {
    ASSERT_EQ(r.status, 0) << what << "\n" << r.out;
    ASSERT_EQ(r.rows.size(), 54u) << what;
    for (std::size_t k = 0; k < r.rows.size(); ++k) {
      for (int st = 0; st < 2; ++st)
        EXPECT_NEAR(r.rows[k].freq[st], same.rows[k].freq[st], 0.011) << what << ", row " << k + 7;
      EXPECT_LT(std::fabs(r.rows[k].d[0]), 1e-3) << what << ", row " << k + 7;
    }
    EXPECT_TRUE(r.total.starts_with("  Total reorganization energy      (cm-1):            0.00000")) << what << r.total;
  };
  // The Eckart step after the projection (the default) ...
  const RunResult turned = run_pair("dvb_ir_turned.out", 2);
  expect_the_molecule_again(turned, "eckart_rot 2");
  // ... or after the modes and the internal coordinates, turning state 1's
  // modes with it.
  const RunResult late = run_pair("dvb_ir_turned.out", 1);
  expect_the_molecule_again(late, "eckart_rot 1");
  // Where the Eckart blocks stand in the report.
  const auto at = [](const std::string& report, const std::string& text) { return report.find(text); };
  const std::string eckart = "Eckart   Coordinate (Angstrom) for state 1";
  EXPECT_LT(at(turned.report, eckart), at(turned.report, "Inertial Coordinate (Angstrom) for state 1"));
  EXPECT_GT(at(late.report, eckart), at(late.report, "Projected freq"));
  EXPECT_NE(at(late.report, eckart), std::string::npos);

  // Without it the two orientations meet as they are: displacements of the
  // size of the molecule, too wide for their columns (written narrower, in
  // them); and no Eckart block. The run says why the numbers grew and which
  // key aligns the states.
  const RunResult unaligned = run_pair("dvb_ir_turned.out", 0);
  EXPECT_EQ(unaligned.status, 0);
  EXPECT_EQ(unaligned.rows.size(), same.rows.size()) << "every row reads back";
  const std::size_t column = unaligned.out.find("is too wide for its");
  EXPECT_NE(column, std::string::npos) << unaligned.out;
  EXPECT_NE(unaligned.out.find("\nThe states were not aligned (eckart_rot = 0): if they lie in different orientations, "
                               "the turn between them shows as displacement; eckart_rot = 2 aligns them.\n",
                               column),
            std::string::npos)
      << unaligned.out;
  EXPECT_EQ(at(unaligned.report, "Do Eckart rotation"), std::string::npos);
}

// Every pairing of a molecule with a rigidly turned copy of itself must
// give no displacement: in the default run (Cartesian and internal
// coordinates) and in the Cartesian run alike.
TEST(EckartRuns, ATopWithATurnedCopyOfItselfHasNoDisplacement) {
  const std::string orca = std::string(KVX_REAL_DATA) + "/more/orca3/";
  const std::string tops = std::string(KVX_SYMTOP_DATA) + "/";
  const std::string chloromethane = orca + "CH3Cl_SymmProl.hess";
  const std::string methane = tops + "CH4_exact.hess";
  const struct {
    const char* what;
    std::string first, second;
  } cases[] = {
      {"chloromethane with itself", chloromethane, chloromethane},
      {"chloromethane turned by 10 degrees about its C-Cl axis", chloromethane, tops + "CH3Cl_turned10.hess"},
      {"chloromethane turned by 30 degrees about its C-Cl axis", chloromethane, tops + "CH3Cl_axis30.hess"},
      {"chloromethane turned by 73 degrees about its C-Cl axis", chloromethane, tops + "CH3Cl_axis73.hess"},
      {"chloromethane turned by 90 degrees about its C-Cl axis", chloromethane, tops + "CH3Cl_axis90.hess"},
      {"chloromethane turned about another axis and moved", chloromethane, tops + "CH3Cl_tilted.hess"},
      {"the turned chloromethane as state 1", tops + "CH3Cl_axis73.hess", chloromethane},
      {"exactly tetrahedral methane with itself", methane, methane},
      {"exactly tetrahedral methane turned by 30 degrees", methane, tops + "CH4_exact_turned.hess"},
  };
  const std::string zero_total = "  Total reorganization energy      (cm-1):            0.000000          0.000000";
  for (const auto& c : cases)
    for (const bool cartesian : {false, true}) {
      const std::string what = std::string(c.what) + (cartesian ? ", set_cart" : ", default run");
      test_support::ScratchDir dir;
      kvx_test::copy_into(dir, c.first, "one.hess");
      kvx_test::copy_into(dir, c.second, "two.hess");
      dir.write("kvx.inp", std::string("&kvx ffreq = 'one.hess', 'two.hess'") +
                               (cartesian ? ", set_cart = .true." : "") + " /\n");
      const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
      ASSERT_EQ(r.status, 0) << what << "\n" << r.out << r.err;
      std::vector<std::string> files = {"kvx.cart.dat"};
      if (!cartesian) files.push_back("kvx.dint.dat");
      for (const std::string& file : files) {
        const test_support::PrintedDisplacements p = test_support::printed_displacements(dir.read(file));
        EXPECT_EQ(p.total, zero_total) << what << ", " << file;
        EXPECT_TRUE(p.nonzero.empty()) << what << ", " << file << ": " << p.nonzero.front();
      }
    }
}

// A real two-state pair of a spherical top: methane from SCF and from B3LYP
// (NWChem, hydrogens on the corners of a cube in both), state 2 turned by
// 30 degrees about (1, 2, 3) as another program's orientation would have it,
// and also with that turn between the two principal-axis frames (which the
// frame step gives an exact top no room for, but a top whose moments are
// split by rounding). The reorganization energies and displacements are those
// of a mass-weighted least-squares (Kabsch) alignment computed apart from the
// suite (tests/data/qc/ch4_nwchem/kabsch_reference.py, README there): the
// whole displacement lies along the symmetric stretch, mode 12.
TEST(EckartRuns, ARealMethanePairWithOneStateTurnedIsAlignedByLeastSquares) {
  const std::string dir = std::string(KVX_METHANE_DATA) + "/";
  const file_class::states scf = kvx_test::read_state(dir + "ch4_scf.out");
  const file_class::states b3lyp = kvx_test::read_state(dir + "ch4_dft.out");
  const double pi = std::acos(-1.0), t = 30.0 * pi / 180.0, c = std::cos(t), s = std::sin(t);
  const double n = std::sqrt(14.0), x = 1.0 / n, y = 2.0 / n, z = 3.0 / n;
  const kvx_test::M3 turn = {{{c + x * x * (1 - c), x * y * (1 - c) - z * s, x * z * (1 - c) + y * s},
                              {y * x * (1 - c) + z * s, c + y * y * (1 - c), y * z * (1 - c) - x * s},
                              {z * x * (1 - c) - y * s, z * y * (1 - c) + x * s, c + z * z * (1 - c)}}};
  file_class::states turned_b3lyp = b3lyp;
  kvx_test::turn_and_shift(turned_b3lyp, turn);
  const double total[2] = {65.029700, 59.585269};  // cm-1
  const double stretch = 1.676540;                 // |D| of mode 12 in both states
  for (const auto& [what, r] : {std::pair{"input turned", analyse(scf, turned_b3lyp)},
                                std::pair{"frames turned", analyse(scf, b3lyp, &turn)}})
    for (int st = 1; st <= 2; ++st) {
      const file_class::states& p = r(st);
      EXPECT_NEAR(p.lamt * 219474.6307, total[st - 1], 1e-4) << what << ", state " << st;
      for (int i = 7; i <= p.n3; ++i)
        if (i == 12)
          EXPECT_NEAR(std::fabs(p.d(i)), stretch, 2e-6) << what << ", state " << st;
        else
          EXPECT_LT(std::fabs(p.d(i)), 1e-5) << what << ", state " << st << ", mode " << i;
    }
}

}  // namespace

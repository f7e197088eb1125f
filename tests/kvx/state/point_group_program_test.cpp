// The point group steps as a user meets them: kvx run on the real NWChem
// formaldehyde pair with the key point_group, each run in its own directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "process.hpp"
#include "scratch_dir.hpp"
#include "state_fixtures.hpp"

namespace point_group_program_test {
namespace {

struct Row {
  std::string irrep;
  double nosymm;
  double symm;
};

struct Section {
  std::string group;
  std::vector<Row> rows;
};

// The point-group sections of a report, in order.
std::vector<Section> point_group_sections(const std::string& report) {
  std::vector<Section> sections;
  std::istringstream in(report);
  std::string line;
  const std::string rule(80, '-');
  while (std::getline(in, line)) {
    if (line.rfind("Point group:  ", 0) != 0) continue;
    Section s;
    s.group = line.substr(14);
    int rules = 0;
    while (rules < 3 && std::getline(in, line)) {
      if (line == rule) {
        ++rules;
        continue;
      }
      if (rules != 2) continue;
      std::istringstream row(line);
      Row r;
      row >> r.irrep >> r.nosymm >> r.symm;
      s.rows.push_back(r);
    }
    sections.push_back(s);
  }
  return sections;
}

std::map<std::string, int> label_counts(const Section& s) {
  std::map<std::string, int> count;
  for (const Row& r : s.rows) ++count[r.irrep];
  return count;
}

test_support::ProcessResult run_kvx(const test_support::ScratchDir& dir, const std::string& keys,
                                    const std::string& cation_text = "") {
  kvx_test::copy_into(dir, kvx_test::nwchem_file("h2co_s0.out"), "h2co_s0.out");
  if (cation_text.empty())
    kvx_test::copy_into(dir, kvx_test::nwchem_file("h2co_cation.out"), "h2co_cation.out");
  else
    dir.write("h2co_cation.out", cation_text);
  dir.write("kvx.inp", "&kvx\n  ffreq = 'h2co_s0.out', 'h2co_cation.out'\n  " + keys + "\n/\n");
  return test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
}

void expect_formaldehyde_sections(const std::vector<Section>& sections, double nwchem_tol) {
  ASSERT_EQ(sections.size(), 2u);
  for (int s = 0; s < 2; ++s) {
    const Section& sec = sections[s];
    EXPECT_EQ(sec.group, "C2V(x)") << "state " << s + 1 << ": the CO axis has the smallest moment";
    ASSERT_EQ(sec.rows.size(), 6u) << "state " << s + 1;
    const double* nwchem = s == 0 ? kvx_test::s0_projected : kvx_test::d0_projected;
    for (int i = 0; i < 6; ++i) {
      EXPECT_NEAR(sec.rows[i].symm, sec.rows[i].nosymm, 0.01) << "state " << s + 1 << ", mode " << i + 7;
      EXPECT_NEAR(sec.rows[i].symm, nwchem[i], nwchem_tol) << "state " << s + 1 << ", mode " << i + 7;
    }
    // Vibrations of a planar C2v molecule in the plane z = 0: three A1, two
    // in-plane B1 (even under that plane), one out-of-plane B2, no A2.
    EXPECT_EQ(label_counts(sec), (std::map<std::string, int>{{"A1", 3}, {"B1", 2}, {"B2", 1}})) << "state " << s + 1;
  }
  // The neutral molecule's modes in NWChem's order: out-of-plane wag,
  // CH2 rock, scissors, CO stretch, symmetric and antisymmetric CH stretch.
  const std::vector<std::string> s0 = {"B2", "B1", "A1", "A1", "A1", "B1"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(sections[0].rows[i].irrep, s0[i]) << "mode " << i + 7;
}

TEST(PointGroupProgram, TheNWChemPairGivesC2vSectionsWhoseBlockedFrequenciesAreThePlainOnes) {
  test_support::ScratchDir dir;
  const auto r = run_kvx(dir, "point_group = .true.");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, kvx_test::formaldehyde_pairing_warning);
  const std::string report = dir.read("kvx.out");
  EXPECT_EQ(report.find("Warning: frequences"), std::string::npos);
  expect_formaldehyde_sections(point_group_sections(report), 0.05);
  EXPECT_NE(report.find("  Number of atoms    :                   4\n"), std::string::npos);
}

// HCN (tests/data/qc/linear_nwchem), linear in both states: its mode 6 is
// a vibration, so each state's section lists both components of the bend,
// B1 and B2 of C2v, at NWChem's frequencies (989.77 and 900.23 cm-1), then
// the two A1 stretches.
TEST(PointGroupProgram, ALinearMoleculesSectionsListBothComponentsOfItsBend) {
  test_support::ScratchDir dir;
  const std::string data = std::string(KVX_QC_DATA) + "/linear_nwchem/";
  for (const char* name : {"hcn_scf.out", "hcn_dft.out"}) kvx_test::copy_into(dir, data + name, name);
  dir.write("kvx.inp", "&kvx\n  ffreq = 'hcn_scf.out', 'hcn_dft.out'\n  point_group = .true.\n/\n");
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<Section> sections = point_group_sections(dir.read("kvx.out"));
  ASSERT_EQ(sections.size(), 2u);
  const double nwchem[2][4] = {{989.77, 989.77, 2394.80, 3691.27}, {900.23, 900.23, 2175.53, 3497.24}};
  for (int s = 0; s < 2; ++s) {
    ASSERT_EQ(sections[s].rows.size(), 4u) << "state " << s + 1;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(sections[s].rows[i].symm, nwchem[s][i], 0.011) << "state " << s + 1;
    EXPECT_EQ(label_counts(sections[s]), (std::map<std::string, int>{{"A1", 2}, {"B1", 1}, {"B2", 1}}));
  }
}

TEST(PointGroupProgram, EnforcedSymmetryKeepsTheFrequenciesOfTheNWChemPair) {
  test_support::ScratchDir dir;
  const auto r = run_kvx(dir, "point_group = .true., enforce_symm = .true.");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, kvx_test::formaldehyde_pairing_warning) << "nothing deviates, nothing is forbidden";
  expect_formaldehyde_sections(point_group_sections(dir.read("kvx.out")), 0.05);
}

// The species of a section's modes, those of modes within 0.01 cm-1 of each
// other (a degenerate set) gathered in alphabetical order.
std::vector<std::vector<std::string>> species_by_level(const Section& s) {
  std::vector<std::vector<std::string>> levels;
  for (std::size_t i = 0; i < s.rows.size(); ++i) {
    if (i == 0 || std::fabs(s.rows[i].symm - s.rows[i - 1].symm) > 0.01) levels.emplace_back();
    levels.back().push_back(s.rows[i].irrep);
  }
  for (auto& level : levels) std::sort(level.begin(), level.end());
  return levels;
}

// A top's axes within the plane of its equal moments are open; the frame
// fixes them by its atoms, so that a copy turned about any axis gets the same
// group and its modes the same species, with the symmetry enforced or not
// (chloromethane from a real ORCA file and an exactly tetrahedral methane,
// against turned copies in data/symtop).
TEST(PointGroupProgram, ATopAndATurnedCopyOfItGetTheSameGroupAndSpecies) {
  const std::string orca = std::string(KVX_REAL_DATA) + "/more/orca3/";
  const std::string tops = std::string(KVX_SYMTOP_DATA) + "/";
  const struct {
    std::string first, second;
  } pairs[] = {
      {orca + "CH3Cl_SymmProl.hess", tops + "CH3Cl_turned10.hess"},
      {orca + "CH3Cl_SymmProl.hess", tops + "CH3Cl_tilted.hess"},
      {tops + "CH4_exact.hess", tops + "CH4_exact_turned.hess"},
  };
  for (const auto& p : pairs)
    for (const char* enforce : {".false.", ".true."}) {
      SCOPED_TRACE(p.second + ", enforce_symm = " + enforce);
      test_support::ScratchDir dir;
      kvx_test::copy_into(dir, p.first, "one.hess");
      kvx_test::copy_into(dir, p.second, "two.hess");
      dir.write("kvx.inp", std::string("&kvx\n  ffreq = 'one.hess', 'two.hess'\n  set_cart = .true.\n") +
                               "  point_group = .true.\n  enforce_symm = " + enforce + "\n/\n");
      const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      const std::vector<Section> sections = point_group_sections(dir.read("kvx.out"));
      ASSERT_EQ(sections.size(), 2u);
      EXPECT_NE(sections[0].group.substr(0, 2), "C1");
      EXPECT_EQ(sections[1].group, sections[0].group);
      // Within a degenerate pair the order of the two species is the
      // eigensolver's, in either state.
      EXPECT_EQ(species_by_level(sections[1]), species_by_level(sections[0]));
    }
}

// NWChem's ammonia (C3v: vibrations A1 twice and E twice), its cation (D3h:
// A1', A2" and E' twice) and boron trifluoride at two levels (D3h), with
// rigidly turned copies, 8 decimals (data/symtop_nwchem; the Gaussian-style
// log is the turned copy). The D2h subgroup a frame along the atoms
// finds is Cs(y) for the pyramid, whose first hydrogen's mirror plane is xz
// (A1 -> A', E -> A' + A"), and C2v(x) for the planar tops in the xy plane,
// their first atom off the axis on x (A1' -> A1, E' -> A1 + B1, A2" -> B2 by
// the characters of E, C2x, sigma(xy), sigma(xz)): the same in any
// orientation and in both states.
std::string symtop_nwchem(const std::string& name) { return std::string(KVX_SYMTOP_NWCHEM_DATA) + "/" + name; }

struct TopPair {
  const char* one;
  const char* two;
  const char* group1;
  const char* group2;
};

const std::map<std::string, int> pyramid_species = {{"A'", 4}, {"A\"", 2}};
const std::map<std::string, int> planar_species = {{"A1", 3}, {"B1", 2}, {"B2", 1}};

// The files of a pair in a directory of their own (a Gaussian log with its
// checkpoint), and kvx run there with the keys.
test_support::ProcessResult run_top_pair(const test_support::ScratchDir& dir, const TopPair& p,
                                         const std::string& keys) {
  for (const char* f : {p.one, p.two}) {
    kvx_test::copy_into(dir, symtop_nwchem(f), f);
    const std::string name(f);
    if (name.size() > 4 && name.substr(name.size() - 4) == ".log") {
      const std::string fchk = name.substr(0, name.size() - 4) + ".fchk";
      kvx_test::copy_into(dir, symtop_nwchem(fchk), fchk);
    }
  }
  dir.write("kvx.inp", std::string("&kvx\n  ffreq = '") + p.one + "', '" + p.two + "'\n  set_cart = .true.\n" +
                           keys + "/\n");
  return test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
}

// The rows of the mode table from row 7 on: the two labels, the two
// frequencies and the mode numbers g and e, as printed.
std::vector<std::string> pairing_rows(const std::string& result) {
  std::istringstream in(result.substr(result.find("  BEGIN_OUTPUT_1")));
  std::string line;
  std::vector<std::string> rows;
  for (int i = 0; i < 4; ++i) std::getline(in, line);
  while (std::getline(in, line) && line.find("---") == std::string::npos) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string t; words >> t;) w.push_back(t);
    if (w.size() >= 16 && w[1] != "0") rows.push_back(w[2] + " " + w[3] + " " + w[8] + " " + w[9] + " " + w[14] + " " + w[15]);
  }
  return rows;
}

TEST(PointGroupProgram, NWChemTopsAndTurnedCopiesGetOneGroupAndOneSetOfSpeciesInBothStates) {
  const TopPair pairs[] = {
      {"nh3_s0.out", "nh3_s0_turned.log", "CS(y) ", "CS(y) "},
      {"nh3_s0.out", "nh3_s0_turned_a.out", "CS(y) ", "CS(y) "},
      {"nh3_s0.out", "nh3_cation.out", "CS(y) ", "C2V(x)"},
      {"nh3_s0_turned.log", "nh3_cation_turned_a.out", "CS(y) ", "C2V(x)"},
      {"bf3_b3lyp.out", "bf3_pbe0.out", "C2V(x)", "C2V(x)"},
      {"bf3_b3lyp.out", "bf3_pbe0_turned12.out", "C2V(x)", "C2V(x)"},
      {"bf3_b3lyp_turned_b.out", "bf3_pbe0_turned_a.out", "C2V(x)", "C2V(x)"},
  };
  for (const TopPair& p : pairs)
    for (const char* enforce : {".false.", ".true."}) {
      SCOPED_TRACE(std::string(p.one) + " and " + p.two + ", enforce_symm = " + enforce);
      test_support::ScratchDir dir;
      const auto r = run_top_pair(dir, p, std::string("  point_group = .true.\n  enforce_symm = ") + enforce + "\n");
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      const std::vector<Section> sections = point_group_sections(dir.read("kvx.out"));
      ASSERT_EQ(sections.size(), 2u);
      EXPECT_EQ(sections[0].group, p.group1);
      EXPECT_EQ(sections[1].group, p.group2);
      for (int s = 0; s < 2; ++s)
        EXPECT_EQ(label_counts(sections[s]), sections[s].group == "CS(y) " ? pyramid_species : planar_species)
            << "state " << s + 1;
    }

  // Paired by their species and overlaps, the modes of a pair and of its
  // turned copies stand in the same rows with the same labels.
  const struct {
    TopPair plain, turned;
  } copies[] = {
      {{"nh3_s0.out", "nh3_cation.out", "", ""}, {"nh3_s0_turned_a.out", "nh3_cation_turned_a.out", "", ""}},
      {{"bf3_b3lyp.out", "bf3_pbe0.out", "", ""}, {"bf3_b3lyp_turned_b.out", "bf3_pbe0_turned_a.out", "", ""}},
  };
  for (const auto& c : copies) {
    SCOPED_TRACE(std::string(c.turned.one) + " and " + c.turned.two);
    test_support::ScratchDir plain_dir, turned_dir;
    const std::string keys = "  point_group = .true.\n  if_symm = .true.\n  sort_mode = 1\n";
    ASSERT_EQ(run_top_pair(plain_dir, c.plain, keys).status, 0);
    ASSERT_EQ(run_top_pair(turned_dir, c.turned, keys).status, 0);
    const std::vector<std::string> plain = pairing_rows(plain_dir.read("kvx.cart.dat"));
    EXPECT_EQ(plain.size(), 6u);
    EXPECT_EQ(pairing_rows(turned_dir.read("kvx.cart.dat")), plain);
  }
}

// The atoms' positions of a state as the report prints them after a title.
std::vector<double> printed_coordinates(const std::string& report, const std::string& title, int natom) {
  std::istringstream in(report.substr(report.find(title)));
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  std::vector<double> x;
  for (int a = 0; a < natom; ++a) {
    std::getline(in, line);
    std::istringstream words(line);
    std::string n, symbol;
    double mass = 0, c[3] = {0, 0, 0};
    words >> n >> symbol >> mass >> c[0] >> c[1] >> c[2];
    x.insert(x.end(), c, c + 3);
  }
  return x;
}

// Boron trifluoride, state 2 turned: the frame along the atoms and the
// symmetry elements found make the enforced symmetry change nothing beyond
// the files' rounding: the symmetric geometry is the printed one, and the
// frequencies and reorganization energies are those of the run without
// enforce_symm (once 8.690 and 8.854 cm-1 where 8.6416 and 8.8066 are
// right). symm_tol 0.05 bohr accepts a frame that stands 0.01 rad off.
TEST(PointGroupProgram, EnforcedSymmetryLeavesBoronTrifluorideAsTheRunWithoutIt) {
  for (const char* two : {"bf3_pbe0.out", "bf3_pbe0_turned12.out", "bf3_pbe0_turned_a.out"})
    for (const char* tol : {"0.01", "0.05"}) {
      SCOPED_TRACE(std::string(two) + ", symm_tol " + tol);
      const TopPair p{"bf3_b3lyp.out", two, "", ""};
      test_support::ScratchDir plain_dir, enforced_dir;
      const std::string keys = std::string("  point_group = .true.\n  symm_tol = ") + tol + "\n";
      ASSERT_EQ(run_top_pair(plain_dir, p, keys).status, 0);
      const auto r = run_top_pair(enforced_dir, p, keys + "  enforce_symm = .true.\n");
      ASSERT_EQ(r.status, 0) << r.out;
      const std::string plain = plain_dir.read("kvx.cart.dat"), enforced = enforced_dir.read("kvx.cart.dat");
      std::istringstream plain_totals(plain.substr(plain.find("Total reorganization energy      (cm-1):") + 41));
      std::istringstream enforced_totals(enforced.substr(enforced.find("Total reorganization energy      (cm-1):") + 41));
      double p1 = 0, p2 = 0, e1 = 0, e2 = 0;
      plain_totals >> p1 >> p2;
      enforced_totals >> e1 >> e2;
      EXPECT_NEAR(p1, 8.6416, 5e-5);
      EXPECT_NEAR(p2, 8.8066, 5e-5);
      // NWChem prints its Hessian to six digits, which the symmetrisation
      // evens out: a few parts in 1e6 of the totals, well inside the four
      // decimals at which the distorted runs differed.
      EXPECT_NEAR(e1, p1, 5e-5);
      EXPECT_NEAR(e2, p2, 5e-5);
      const std::vector<Section> plain_sections = point_group_sections(plain_dir.read("kvx.out"));
      const std::vector<Section> enforced_sections = point_group_sections(enforced_dir.read("kvx.out"));
      ASSERT_EQ(enforced_sections.size(), 2u);
      for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(enforced_sections[s].group, "C2V(x)");
        ASSERT_EQ(enforced_sections[s].rows.size(), 6u);
        for (int i = 0; i < 6; ++i) {
          EXPECT_EQ(enforced_sections[s].rows[i].irrep, plain_sections[s].rows[i].irrep);
          EXPECT_NEAR(enforced_sections[s].rows[i].symm, plain_sections[s].rows[i].symm, 0.0101);
        }
      }
      // State 2, which the Eckart step does not turn: the symmetric
      // geometry is the one read, to the report's seven decimals and the
      // file's eight. The frame is the atoms' up to the directions of its
      // axes (each the eigensolver's), which the symmetric geometry's frame
      // step may choose anew.
      const std::string title = "Inertial Coordinate (Angstrom) for state 2";
      const std::vector<double> x = printed_coordinates(plain_dir.read("kvx.out"), title, 4);
      const std::vector<double> xs = printed_coordinates(enforced_dir.read("kvx.out"), title, 4);
      for (int axis = 0; axis < 3; ++axis) {
        double overlap = 0.0;
        for (int a = 0; a < 4; ++a) overlap += x[3 * a + axis] * xs[3 * a + axis];
        for (int a = 0; a < 4; ++a)
          EXPECT_NEAR(overlap < 0.0 ? -xs[3 * a + axis] : xs[3 * a + axis], x[3 * a + axis], 2e-7)
              << "atom " << a + 1 << ", axis " << axis + 1;
      }
    }
}

TEST(PointGroupProgram, WithoutThePointGroupKeyTheReportHasNoSection) {
  test_support::ScratchDir dir;
  const auto r = run_kvx(dir, "enforce_symm = .false.");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(point_group_sections(dir.read("kvx.out")).empty());
}

TEST(PointGroupProgram, StateOneTurnedOntoADistortedStateTwoStillBlocksWithoutAWarning) {
  // One hydrogen of the cation moved 0.1 angstrom within the molecular
  // plane: state 2 keeps only that plane (Cs), and its principal axes turn
  // within it. The Eckart rotation (default eckart_rot 2) then turns state 1
  // by that angle after its group was found, so its blocking must use the
  // symmetry basis turned along, or it would cut real couplings.
  std::string cation = kvx_test::read_file(kvx_test::nwchem_file("h2co_cation.out"));
  const std::string h3 = "    3 H                    1.0000     0.00000000     0.97067923    -1.10174457";
  const std::size_t at = cation.rfind(h3);
  ASSERT_NE(at, std::string::npos);
  cation.replace(at, h3.size(), "    3 H                    1.0000     0.00000000     1.07067923    -1.10174457");
  test_support::ScratchDir dir;
  const auto r = run_kvx(dir, "point_group = .true.", cation);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = dir.read("kvx.out");
  const std::vector<Section> sections = point_group_sections(report);
  ASSERT_EQ(sections.size(), 2u) << report;
  EXPECT_EQ(sections[0].group, "C2V(x)");
  EXPECT_EQ(sections[1].group.substr(0, 3), "CS(");
  for (const Section& s : sections)
    for (const Row& row : s.rows) EXPECT_NEAR(row.symm, row.nosymm, 0.01) << s.group;
  EXPECT_EQ(report.find("Warning: frequences"), std::string::npos);
}

// Nearly symmetric tops (tests/data/qc/near_top_nwchem): cyclopropane
// (NWChem, D3h) stretched by 2.5e-4 along one twofold axis, a C2v molecule
// whose two smaller moments differ by 2.4e-4 of the largest, and methane
// with two hydrogens of 1.008825 amu (C2v, its moments 2.5e-4 apart), each
// unturned and turned about random axes, written to 5, 6 and 8 decimals.
// Rounding to five decimals turns the principal axes of the nearly equal
// moments by tenths of a degree off the symmetry elements, where the
// symmetry test found CS(z) or C1. Every copy gets the group of the molecule
// and the species of its vibrations that the character tables give:
// cyclopropane's 3A1' + A2' + 4E' + A1'' + 2A2'' + 3E'' of D3h become
// 7A1 + 4A2 + 5B1 + 5B2 of C2v (the twofold axis x, the ring in the xy
// plane), methane's A1 + E + 2T2 of Td become 4A1 + A2 + 2B1 + 2B2.
// Methane with one hydrogen 3e-4 or 3e-3 amu heavier is a symmetric top,
// C3v, nearly spherical (its unique moment, the smaller, 1e-4 and 1e-3 of
// the others apart): its A1 + E + 2T2 become 3A1 + 3E of C3v and 6A' + 3A''
// of the mirror that D2h holds, the plane of the top's axis and one
// hydrogen, whose normal goes to z (the axis of a prolate top to x, the
// hydrogen's direction to y) in every copy, whichever hydrogen is heavier.
TEST(PointGroupProgram, NearlySymmetricTopsGetOneGroupAndOneSetOfSpeciesInEveryOrientationAndPrecision) {
  const std::string folder = std::string(KVX_QC_DATA) + "/near_top_nwchem/";
  const struct {
    const char* stem;
    const char* group;
    std::map<std::string, int> species;
    const char* keys;
  } molecules[] = {
      {"cyclopropane_stretched", "C2V(x)", {{"A1", 7}, {"A2", 4}, {"B1", 5}, {"B2", 5}}, ""},
      {"ch4", "C2V(y)", {{"A1", 4}, {"A2", 1}, {"B1", 2}, {"B2", 2}},
       "  if_isotope = .true.\n  mass_atom(2) = 1.008825\n  mass_atom(3) = 1.008825\n"},
      {"ch4", "CS(z) ", {{"A'", 6}, {"A\"", 3}}, "  if_isotope = .true.\n  mass_atom(2) = 1.008125\n"},
      {"ch4", "CS(z) ", {{"A'", 6}, {"A\"", 3}}, "  if_isotope = .true.\n  mass_atom(4) = 1.008125\n"},
      {"ch4", "CS(z) ", {{"A'", 6}, {"A\"", 3}}, "  if_isotope = .true.\n  mass_atom(5) = 1.010825\n"},
  };
  for (const auto& m : molecules) {
    std::vector<std::string> files = {std::string(m.stem) + "_d5.out"};
    for (int d : {5, 6, 8})
      for (int t = 1; t <= 3; ++t)
        files.push_back(std::string(m.stem) + "_d" + std::to_string(d) + "_turned" + std::to_string(t) + ".out");
    for (const std::string& f : files)
      for (const char* enforce : {".false.", ".true."}) {
        SCOPED_TRACE(f + ", enforce_symm = " + enforce);
        test_support::ScratchDir dir;
        kvx_test::copy_into(dir, folder + f, f);
        dir.write("kvx.inp", "&kvx\n  ffreq = '" + f + "', '" + f + "'\n  set_cart = .true.\n  point_group = .true.\n" +
                                 "  enforce_symm = " + enforce + "\n" + m.keys + "/\n");
        const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::vector<Section> sections = point_group_sections(dir.read("kvx.out"));
        ASSERT_EQ(sections.size(), 2u);
        for (int s = 0; s < 2; ++s) {
          EXPECT_EQ(sections[static_cast<std::size_t>(s)].group, m.group) << "state " << s + 1;
          EXPECT_EQ(label_counts(sections[static_cast<std::size_t>(s)]), m.species) << "state " << s + 1;
        }
      }
  }
}

}  // namespace
}  // namespace point_group_program_test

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

}  // namespace

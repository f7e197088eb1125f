// Linear bends in whole runs on NWChem outputs (tests/data/qc/ketene_nwchem,
// hn3_nwchem, near_straight_nwchem): a straight unit that bends out of every
// plane holding another atom keeps both components, and a user's linear bend
// means the same whichever end it names first; an entry that is not applied
// is named, with the reason.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "nwchem_copies.hpp"
#include "text_files.hpp"
#include "process.hpp"
#include "scratch_dir.hpp"
#include "state_fixtures.hpp"

namespace user_int_coord_program_test {
namespace {

const std::string ketene = std::string(KVX_QC_DATA) + "/ketene_nwchem/";

// Runs kvx on the two files (text), numbered anew by order (new atom k + 1
// is old atom order[k] + 1; empty: as written), with the extra keys.
test_support::ProcessResult run_pair(const test_support::ScratchDir& dir, const std::string& one,
                                     const std::string& two, const std::vector<int>& order,
                                     const std::string& keys) {
  const auto numbered = [&order](const std::string& text) {
    return order.empty() ? text : kvx_test::nwchem_renumbered(text, order);
  };
  dir.write("s1.out", numbered(test_support::read_file(one)));
  dir.write("s2.out", numbered(test_support::read_file(two)));
  dir.write("kvx.inp", "&kvx\n  ffreq = 's1.out', 's2.out'\n" + keys + "/\n");
  return test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
}

std::vector<std::string> words_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

// The mode table of a result file: per row its frequencies, D, delta, HR and
// lam of both states (the words that do not name the row or its pairing),
// without their signs: the sign of each mode is the eigensolver's, which
// the numbering of the atoms may turn.
std::vector<std::vector<std::string>> mode_values(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  bool table = false;
  int skip = 0;
  for (std::string line; std::getline(in, line);) {
    if (line == "  BEGIN_OUTPUT_1") {
      table = true;
      skip = 3;
      continue;
    }
    if (!table) continue;
    if (skip > 0) {
      --skip;
      continue;
    }
    const std::vector<std::string> w = words_of(line);
    if (w.size() != 17) break;
    std::vector<std::string> values;
    for (std::size_t k : {3, 4, 5, 6, 7, 9, 10, 11, 12, 13})
      values.push_back(w[k].front() == '-' ? w[k].substr(1) : w[k]);
    rows.push_back(values);
  }
  return rows;
}

// The total reorganization energies line of a result file.
std::string totals(const std::string& text) {
  const std::size_t at = text.find("Total reorganization energy");
  return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
}

// The linear-bend rows of both states' listings in the report: their atoms
// (end, centre, other end, reference), as the report names them.
std::vector<std::string> linear_bend_rows(const std::string& report) {
  std::vector<std::string> rows;
  std::istringstream in(report);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "  2. linear angle") {
      inside = true;
      continue;
    }
    if (line == "  3. normal angle") inside = false;
    if (!inside) continue;
    const std::size_t bar = line.find('|');
    const std::size_t ang = line.find("Ang");
    if (bar != std::string::npos && ang != std::string::npos) rows.push_back(line.substr(ang + 3, bar - ang - 3));
  }
  return rows;
}

// Ketene S0 (straight C=C=O) against the triplet of C-C-O 124 degrees bent
// in the mirror plane across the CH2 group (a Cs structure, NWChem B3LYP/
// 3-21G) and against its cation with O turned 12 degrees out of the CH2
// plane (frequencies at that geometry), and methyl isocyanide S0 against its T1 bent at N out of the
// planes of the methyl hydrogens: no atom but the bend's own end lies in
// the bending plane. Each linear bend keeps both components in both states
// (3N-6 non-redundant coordinates each, status 0), its planes pass through
// a hydrogen, never its own end, and the numbering of the hydrogens (two
// alike ones exchanged, or all atoms in reverse) gives the same result
// files.
TEST(KvxLinearBends, AUnitBentOutOfEveryPlaneHoldingAnotherAtomKeepsBothComponents) {
  const struct {
    const char* what;
    std::string one, two;
    int non_redundant;
    std::vector<std::vector<int>> numberings;
  } cases[] = {
      {"ketene S0 and its T1 bent across the CH2 plane", ketene + "ketene_s0.out", ketene + "ketene_t1.out", 9,
       {{}, {0, 1, 2, 4, 3}, {4, 3, 2, 1, 0}}},
      {"ketene S0 and its cation bent 12 degrees out of the CH2 plane", ketene + "ketene_s0.out",
       ketene + "ketene_cation_oop12.out", 9, {{}, {0, 1, 2, 4, 3}, {4, 3, 2, 1, 0}}},
      {"methyl isocyanide S0 and T1", std::string(KVX_QC_DATA) + "/near_straight_nwchem/mecnc_t1/mecnc_s0.out",
       std::string(KVX_QC_DATA) + "/near_straight_nwchem/mecnc_t1/mecnc_t1.out", 12,
       {{}, {0, 1, 2, 4, 5, 3}, {0, 1, 2, 5, 3, 4}}},
  };
  for (const auto& c : cases) {
    std::vector<std::vector<std::string>> first[2];
    std::string first_totals[2];
    for (const std::vector<int>& order : c.numberings) {
      SCOPED_TRACE(std::string(c.what) + ", numbering " + std::to_string(&order - c.numberings.data()));
      test_support::ScratchDir dir;
      const auto r = run_pair(dir, c.one, c.two, order, "");
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      const std::string report = dir.read("kvx.out");
      char line[80];
      std::snprintf(line, sizeof line, "  nber non-redundant internal coords =%11d\n", c.non_redundant);
      std::size_t found = 0;
      for (std::size_t p = report.find(line); p != std::string::npos; p = report.find(line, p + 1)) ++found;
      EXPECT_EQ(found, 2u) << report;
      const std::vector<std::string> bends = linear_bend_rows(report);
      ASSERT_EQ(bends.size(), 4u) << report;  // two components in each state
      for (const std::string& b : bends) {
        const std::vector<std::string> atoms = words_of(b);
        ASSERT_EQ(atoms.size(), 7u) << b;  // end - centre - other end - reference
        EXPECT_EQ(atoms[6].substr(0, 2), "H(") << b;
      }
      const char* files[2] = {"kvx.cart.dat", "kvx.dint.dat"};
      for (int f = 0; f < 2; ++f) {
        const std::string text = dir.read(files[f]);
        if (first[f].empty()) {
          first[f] = mode_values(text);
          first_totals[f] = totals(text);
          ASSERT_FALSE(first[f].empty());
          continue;
        }
        EXPECT_EQ(totals(text), first_totals[f]) << files[f];
        EXPECT_EQ(mode_values(text), first[f]) << files[f];
      }
    }
  }
}

// Ketene S0 and its cation, each at the S0 minimum with O bent 4 degrees in
// the CH2 plane, to opposite sides (NWChem frequencies at those fixed
// geometries): the triple C1-C2-O3 is bent beyond the linear bends' 0.05 rad
// in both, so only the user's "l" makes it a linear bend. Written from
// either end it gives the same set and the same result files; without it
// the pair has no linear bend. An "l" at the CH2 carbon (three bonds) is
// not applied, and the run says so on the console and in the report.
TEST(KvxUserIntCoords, ALinearBendWrittenFromEitherEndGivesOneResultAndOneNotAppliedIsNamed) {
  const std::string one = ketene + "ketene_bent4.out", two = ketene + "ketene_cation_bent4.out";
  const auto keys = [](const char* a, const char* b, const char* c) {
    return std::string("  if_add_int_coord = t\n  def_add_int_coord_c(:,1) = 'l', '") + a + "', '" + b + "', '" + c +
           "', '0'\n";
  };
  std::string cart, dint, bends;
  for (const auto& entry : {std::vector<const char*>{"1", "2", "3"}, std::vector<const char*>{"3", "2", "1"}}) {
    SCOPED_TRACE(std::string("l ") + entry[0] + " " + entry[1] + " " + entry[2]);
    test_support::ScratchDir dir;
    const auto r = run_pair(dir, one, two, {}, keys(entry[0], entry[1], entry[2]));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("not applied"), std::string::npos) << r.out;
    const std::vector<std::string> rows = linear_bend_rows(dir.read("kvx.out"));
    ASSERT_EQ(rows.size(), 4u);
    std::string joined;
    for (const std::string& row : rows) joined += row + "\n";
    if (cart.empty()) {
      cart = dir.read("kvx.cart.dat");
      dint = dir.read("kvx.dint.dat");
      bends = joined;
      continue;
    }
    EXPECT_EQ(joined, bends);
    EXPECT_EQ(dir.read("kvx.cart.dat"), cart);
    EXPECT_EQ(dir.read("kvx.dint.dat"), dint);
  }
  {
    test_support::ScratchDir dir;
    const auto r = run_pair(dir, one, two, {}, "");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(linear_bend_rows(dir.read("kvx.out")).empty());
  }
  {
    test_support::ScratchDir dir;
    const auto r = run_pair(dir, one, two, {}, keys("2", "1", "4"));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string said =
        "Warning! The internal coordinate of entry 1 of def_add_int_coord (\"l\" 2 1 4) is not applied: its centre, "
        "atom 1, has 3 bonds (to atoms 2, 4, 5), and a linear bend needs a centre of at most two (its longest other "
        "bond, 1-";
    EXPECT_NE(r.out.find(said), std::string::npos) << r.out;
    EXPECT_NE(dir.read("kvx.out").find(said), std::string::npos);
    EXPECT_TRUE(linear_bend_rows(dir.read("kvx.out")).empty());
  }
}

// HN3 (NWChem B3LYP/3-21G) against itself: its hydrogen stands 1.896
// angstrom from N2, so N2 has a third bond and the linear bend N1-N2-N3
// that the user asks for is not applied; the run names the entry, the
// reason and the bond to delete. With that bond deleted (written 4 2), the
// same linear bend written from its other end is applied: two components
// in each state, nothing said.
TEST(KvxUserIntCoords, ALinearBendAtACentreWithAThirdBondIsNamedWithTheBondToDelete) {
  const std::string hn3 = std::string(KVX_QC_DATA) + "/hn3_nwchem/hn3_s0.out";
  {
    test_support::ScratchDir dir;
    const auto r = run_pair(dir, hn3, hn3, {},
                            "  if_add_int_coord = t\n  def_add_int_coord_c(:,1) = 'l', '1', '2', '3', '0'\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string said =
        "Warning! The internal coordinate of entry 1 of def_add_int_coord (\"l\" 1 2 3) is not applied: its centre, "
        "atom 2, has 3 bonds (to atoms 1, 3, 4), and a linear bend needs a centre of at most two (its longest other "
        "bond, 2-4 of 1.90 angstrom, can be deleted with def_del_int_coord).\n";
    EXPECT_EQ(r.out, said);
    EXPECT_NE(dir.read("kvx.out").find(said), std::string::npos);
    EXPECT_TRUE(linear_bend_rows(dir.read("kvx.out")).empty());
  }
  {
    test_support::ScratchDir dir;
    const auto r = run_pair(dir, hn3, hn3, {},
                            "  if_add_int_coord = t\n  def_add_int_coord_c(:,1) = 'l', '3', '2', '1', '0'\n"
                            "  if_del_int_coord = t\n  def_del_int_coord(:,1) = 4, 2, 0, 0\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("not applied"), std::string::npos) << r.out;
    EXPECT_EQ(linear_bend_rows(dir.read("kvx.out")).size(), 4u);
  }
}

}  // namespace
}  // namespace user_int_coord_program_test

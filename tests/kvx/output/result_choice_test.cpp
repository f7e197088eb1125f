// The closing lines of kvx: which result file corvane should read, named
// where the two files' total reorganization energies part, on the console
// alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "kvx/output/result_choice.hpp"
#include "process.hpp"
#include "scratch_dir.hpp"
#include "text_files.hpp"

namespace result_choice_test {
namespace {

using kvx::ResultChoice;

// Totals in cm-1, state 1 then state 2. The example's are those of its
// result files (kvx.cart.dat 226.89 and 167.02, kvx.dint.dat 229.17 and
// 164.13); formyl fluoride's T1 those of tests/data/qc/hfco_nwchem; the
// biphenyl-like row a twisted pair's Cartesian 11,963 against 3,776 cm-1 with
// four-point energies of 4,457 cm-1.
TEST(KvxResultChoice, TheFileIsNamedWhereTheTotalsPartByATenthAndMoreThanABandWidth) {
  const struct Case {
    const char* what;
    double cart[2], dint[2];
    bool four_point_given;
    double four_point[2];
    ResultChoice choice;
  } cases[] = {
      {"the example's totals agree within 2 %", {226.89, 167.02}, {229.17, 164.13}, false, {0, 0},
       ResultChoice::either},
      {"a pyramidal T1: state 2 parts by 31 %", {24451.3, 15189.2}, {20469.8, 10478.6}, false, {0, 0},
       ResultChoice::internal},
      {"the internal total the larger one parts all the same", {866.9, 824.5}, {837.0, 984.7}, false, {0, 0},
       ResultChoice::internal},
      {"12 % apart but by 40 cm-1, less than a band's width", {300.0, 200.0}, {340.0, 200.0}, false, {0, 0},
       ResultChoice::either},
      {"10 % apart exactly", {1000.0, 200.0}, {900.0, 200.0}, false, {0, 0}, ResultChoice::either},
      {"a total of 0 (one file as both states)", {0.0, 0.0}, {1e-9, 0.0}, false, {0, 0}, ResultChoice::either},
      {"a negative total (an imaginary mode)", {9505.6, -2669.6}, {8813.0, -4056.1}, false, {0, 0},
       ResultChoice::either},
      {"four-point energies nearer the internal totals", {11963.0, 11000.0}, {3776.0, 3500.0}, true,
       {4457.0, 4000.0}, ResultChoice::internal},
      {"four-point energies nearer the Cartesian totals", {5000.0, 4000.0}, {3000.0, 2500.0}, true,
       {4800.0, 3900.0}, ResultChoice::cartesian},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kvx::choose_result_file(c.cart, c.dint, c.four_point_given ? c.four_point : nullptr), c.choice)
        << c.what;
}

// The total reorganization energy line under a result file's mode table:
// its two numbers.
std::vector<double> totals(const std::string& file) {
  std::istringstream in(file);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("  Total reorganization energy      (cm-1):", 0) == 0) {
      std::istringstream numbers(line.substr(line.find(':') + 1));
      double a = 0, b = 0;
      numbers >> a >> b;
      return {a, b};
    }
  return {};
}

// Formyl fluoride S0 against its pyramidal T1 (NWChem): the totals of the
// two result files part in state 2, so kvx's last lines show both files'
// totals as the files hold them and name kvx.dint.dat; kvx.out does not hold
// them. With set_cart there is no second file and nothing is said.
TEST(KvxResultChoice, APairThatTwistsEndsWithBothTotalsAndTheFileToTake) {
  test_support::ScratchDir dir;
  for (const char* name : {"hfco_s0.out", "hfco_t1.out"})
    dir.write(name, test_support::read_file(std::string(KVX_QC_DATA) + "/hfco_nwchem/" + name));
  dir.write("kvx.inp", "&kvx\n  ffreq = 'hfco_s0.out', 'hfco_t1.out'\n/\n");
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<double> cart = totals(dir.read("kvx.cart.dat")), dint = totals(dir.read("kvx.dint.dat"));
  ASSERT_EQ(cart.size(), 2u);
  ASSERT_EQ(dint.size(), 2u);
  char rows[2][160];
  std::snprintf(rows[0], sizeof rows[0], "%-40s%14.1f%14.1f\n", "  kvx.cart.dat (Cartesian coordinates)", cart[0],
                cart[1]);
  std::snprintf(rows[1], sizeof rows[1], "%-40s%14.1f%14.1f\n", "  kvx.dint.dat (internal coordinates)", dint[0],
                dint[1]);
  const std::string expected =
      std::string("The total reorganization energies of the two result files differ by more than 10 %:\n") +
      "  (cm-1)                                       state 1       state 2\n" + rows[0] + rows[1] +
      "Where the two part, a state moves along a torsion, an inversion or a large bend, which Cartesian "
      "displacements, straight lines, describe poorly: give corvane dsfile = kvx.dint.dat.\n";
  ASSERT_GE(r.out.size(), expected.size()) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - expected.size()), expected) << r.out;
  EXPECT_EQ(dir.read("kvx.out").find("differ by more than"), std::string::npos);

  dir.write("kvx.inp", "&kvx\n  ffreq = 'hfco_s0.out', 'hfco_t1.out'\n  set_cart = .true.\n/\n");
  const auto cartesian = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  ASSERT_EQ(cartesian.status, 0) << cartesian.out << cartesian.err;
  EXPECT_EQ(cartesian.out.find("differ by more than"), std::string::npos) << cartesian.out;
}

}  // namespace
}  // namespace result_choice_test

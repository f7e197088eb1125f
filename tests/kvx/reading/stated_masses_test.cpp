// A frequency file that states the masses its Hessian was computed with
// (NWChem's vibrational analysis, run with "mass" lines for deuterium) is
// analysed with them, the report says so, and the isotope keys still work on
// top. Expected values: the frequencies NWChem printed (its three-decimal
// table) and those of tests/data/qc/modes_nwchem/modes_reference.py.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "process.hpp"
#include "scratch_dir.hpp"
#include "state_fixtures.hpp"

namespace {

std::string deuterated_file(const std::string& name) { return std::string(KVX_MODES_DATA) + "/" + name; }

// The vibrations (modes 7 to 12) of the "Projected freq" block of state mol.
std::vector<double> projected_vibrations(const std::string& report, int mol) {
  const std::string head = "  Projected freq\n  Mol  " + std::to_string(mol) + "    Frequency (cm^-1)\n";
  std::istringstream in(report.substr(report.find(head) + head.size()));
  std::vector<double> v(12);
  for (double& x : v) in >> x;
  return std::vector<double>(v.begin() + 6, v.end());
}

struct Expected {
  std::vector<double> s0, cation;
};

// What NWChem printed for the two deuterated files ("Normal Eigenvalue"
// table), and the python reference with hydrogen put back on atoms 3 and 4.
const Expected nwchem_printed{{1072.137, 1092.426, 1223.496, 1957.753, 2322.643, 2413.048},
                              {845.434, 1014.549, 1074.886, 1699.353, 2314.775, 2498.259}};
const Expected with_hydrogen{{1335.9705, 1383.2578, 1679.6715, 2027.7882, 3160.0817, 3231.7597},
                             {1076.7292, 1275.5056, 1468.6817, 1744.4698, 3192.7546, 3343.1787}};

const std::string stated_lines(const std::string& file) {
  return "The frequency file " + file +
         " (NWCHEM) states the masses its Hessian was computed with; these differ from the elements' and are "
         "used:\n"
         "  atom     3   H     2.0141018 amu (the element:     1.0078250 amu)\n"
         "  atom     4   H     2.0141018 amu (the element:     1.0078250 amu)\n";
}

TEST(StatedMasses, TheDeuteratedFormaldehydePairHasTheFrequenciesNWChemPrintedAndIsotopeKeysWorkOnTop) {
  const struct {
    const char* says;
    std::string keys;
    const Expected& expected;
  } cases[] = {
      {"the masses of the files", "", nwchem_printed},
      {"hydrogen on atoms 3 and 4 by the isotope keys", "  if_isotope = .true.\n  mass_atom = 0, 0, 1.007825037, "
                                                        "1.007825037\n",
       with_hydrogen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    test_support::ScratchDir dir;
    for (const char* f : {"ch2o_s0_d.out", "ch2o_cat_d.out"}) kvx_test::copy_into(dir, deuterated_file(f), f);
    dir.write("kvx.inp", "&kvx\n  ffreq = 'ch2o_s0_d.out', 'ch2o_cat_d.out'\n  set_cart = .true.\n" + c.keys + "/\n");
    const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string said = stated_lines("ch2o_s0_d.out") + stated_lines("ch2o_cat_d.out");
    EXPECT_EQ(r.out.substr(0, said.size()), said);
    const std::string report = dir.read("kvx.out");
    EXPECT_NE(report.find(said), std::string::npos);
    const std::vector<double> s0 = projected_vibrations(report, 1), cation = projected_vibrations(report, 2);
    for (std::size_t k = 0; k < 6; ++k) {
      // The reference values have three or four decimals, the report two.
      EXPECT_NEAR(s0[k], c.expected.s0[k], 0.0051 + 0.0005) << "state 1, mode " << k + 7;
      EXPECT_NEAR(cation[k], c.expected.cation[k], 0.0051 + 0.0005) << "state 2, mode " << k + 7;
    }
  }
}

}  // namespace

// kvx on one SCF/3-21G water that NWChem 7.0.2 computed from inputs that
// write its geometry in every way NWChem takes (tests/data/qc/
// water_units_nwchem): in angstrom, au, bohr, pm or nm, with tagged atoms,
// as one of two named geometries, and with the line ends of a Windows
// program or copy. Expected values: the frequencies NWChem printed, the
// same for every input ("P.Frequency" 1814.60 3949.45 4056.43 cm-1).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "damaged_rows.hpp"
#include "process.hpp"
#include "report_blocks.hpp"
#include "scratch_dir.hpp"
#include "state_fixtures.hpp"

namespace nwchem_water_program_test {
namespace {

std::string water(const std::string& name) { return std::string(KVX_QC_DATA) + "/water_units_nwchem/" + name; }

struct KvxRun {
  int status = 0;
  std::string out, report;
};

// kvx with the text as the frequency file of both states.
KvxRun run_kvx(const std::string& text) {
  test_support::ScratchDir dir;
  dir.write("w.out", text);
  dir.write("kvx.inp", "&kvx\n  ffreq = 'w.out', 'w.out'\n/\n");
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  KvxRun run{r.status, r.out, ""};
  if (r.status == 0) run.report = dir.read("kvx.out") + dir.read("kvx.cart.dat");
  return run;
}

std::string with_line_ends(const std::string& text, const std::string& end) {
  return test_support::joined(test_support::split_lines(text), end);
}

TEST(KvxOnNwchemWater, EveryUnitTagsNamedGeometriesAndLineEndsGiveTheFrequenciesNwchemPrinted) {
  struct Case {
    const char* what;
    std::string text;
  };
  const auto read = [](const std::string& name) { return kvx_test::read_file(water(name)); };
  const std::vector<Case> cases = {
      {"geometry in angstrom", read("w_angstrom.out")},
      {"geometry in au", read("w_au.out")},
      {"geometry in bohr", read("w_bohr.out")},
      {"geometry in pm", read("w_pm.out")},
      {"geometry in nm", read("w_nm.out")},
      {"atoms tagged O1, H_a, H_b", read("w_tags.out")},
      {"atoms tagged O, H1, H2", read("w_tags2.out")},
      {"two named geometries, set geometry a1", read("w_named.out")},
      {"the same with CRLF line ends (perl, as unix2dos)", read("w_named_crlf.out")},
      {"the same with CR CR LF line ends", with_line_ends(read("w_named.out"), "\r\r\n")},
      {"a1 in au with tagged atoms, a2 in angstrom, set geometry a1", read("w_named_au.out")},
      {"the same with CRLF line ends", with_line_ends(read("w_named_au.out"), "\r\n")},
  };
  const std::vector<double> printed = {1814.60, 3949.45, 4056.43};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const KvxRun r = run_kvx(c.text);
    ASSERT_EQ(r.status, 0) << r.out;
    // The masses are the elements' (NWChem's own to its six decimals): no
    // atom is said to carry one of its own.
    EXPECT_EQ(r.out.find("states the masses"), std::string::npos) << r.out;
    for (int mol = 1; mol <= 2; ++mol) {
      const std::vector<double> projected = kvx_test::frequency_block(r.report, "Projected freq", mol);
      ASSERT_EQ(projected.size(), 9u);
      for (std::size_t m = 0; m < 3; ++m)
        EXPECT_NEAR(projected[6 + m], printed[m], 0.01) << "state " << mol << ", mode " << m + 7;
    }
  }
  // A file with CRLF line ends gives the report and the result file of its
  // LF copy, byte for byte.
  EXPECT_EQ(run_kvx(read("w_named_crlf.out")).report, run_kvx(read("w_named.out")).report);
  EXPECT_EQ(run_kvx(with_line_ends(read("w_named_au.out"), "\r\n")).report, run_kvx(read("w_named_au.out")).report);
}

// A ghost atom (Bq, with basis functions and no nucleus) in the frequency
// task: NWChem gives it the mass 0 and prints two imaginary modes; no
// state of a molecule can be made of it, and the run says which atom.
TEST(KvxOnNwchemWater, AGhostAtomInTheFrequencyTaskStopsTheRunNamingIt) {
  const KvxRun r = run_kvx(kvx_test::read_file(water("w_ghost.out")));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(" Error! Atom 4 of w.out (line 110), tagged Bq with nuclear charge 0.0000, is a ghost atom (Bq) "
                       "or a dummy centre (X), no element."),
            std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace nwchem_water_program_test

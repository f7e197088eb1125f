// The internal-coordinate treatment in a run of the program on the NWChem
// formaldehyde pair (neutral S0 and cation D0).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process.hpp"
#include "scratch_dir.hpp"
#include "state_fixtures.hpp"

namespace {

// Runs kvx on the example pair with the extra keys in the group.
test_support::ProcessResult run_example(const test_support::ScratchDir& dir, const std::string& extra_keys) {
  for (const char* f : {"h2co_s0.out", "h2co_cation.out"})
    kvx_test::copy_into(dir, std::string(KVX_EXAMPLE_DIR) + "/" + f, f);
  dir.write("kvx.inp", "&kvx\n  ffreq = 'h2co_s0.out', 'h2co_cation.out'\n" + extra_keys + "/\n");
  return test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
}

// Positions of each occurrence of text in report.
std::vector<std::size_t> occurrences(const std::string& report, const std::string& text) {
  std::vector<std::size_t> at;
  for (std::size_t p = report.find(text); p != std::string::npos; p = report.find(text, p + 1)) at.push_back(p);
  return at;
}

TEST(KvxIntCoords, ReportsBothStatesSetsTheirGBlocksAndTheComparisonInRunOrder) {
  // Formaldehyde: C bonded to O and both H, so three stretches, three bends
  // and, with one atom carrying all branching, the improper O-C-H-H; six
  // internal motions (3N - 6).
  test_support::ScratchDir dir;
  const auto r = run_example(dir, "");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  const std::string report = dir.read("kvx.out");
  const auto listings = occurrences(report, "  ! The information of internal coordinates\n"
                                            "  nber bond                    =         3\n"
                                            "  nber proper bend             =         3\n"
                                            "  nber linear bend             =         0\n"
                                            "  nber proper torsion          =         0\n"
                                            "  nber improper torsion        =         1\n"
                                            "  nber improper torsion linear =         0\n"
                                            "  nber tot redundant int       =         7\n");
  const auto g_blocks = occurrences(report, "  3N-6                               =          6\n"
                                            "  nber non-redundant internal coords =          6\n");
  const auto comparison = occurrences(report, "Large changes in internal coords:\n");
  ASSERT_EQ(listings.size(), 2u) << report;
  ASSERT_EQ(g_blocks.size(), 2u);
  ASSERT_EQ(comparison.size(), 1u);
  EXPECT_LT(listings[1], g_blocks[0]);
  EXPECT_LT(g_blocks[1], comparison[0]);
  EXPECT_LT(report.find("Projected freq"), listings[0]);
  EXPECT_NE(report.find("    5      5  57.2958", comparison[0]), std::string::npos) << "the improper's row";
}

TEST(KvxIntCoords, SetCartSkipsTheWholeTreatment) {
  test_support::ScratchDir dir;
  const auto r = run_example(dir, "  set_cart = t\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = dir.read("kvx.out");
  EXPECT_EQ(report.find("internal coordinates"), std::string::npos);
  EXPECT_EQ(report.find("G cut"), std::string::npos);
  EXPECT_EQ(report.find("Large changes"), std::string::npos);
}

}  // namespace

// The ONIOM high-layer selection of a state: where each high-layer atom
// stands among the atoms of the frequency file, and the files that cannot
// give it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvx/reading/oniom_index.hpp"
#include "kvx/reading/state_allocation.hpp"
#include "rt/text.hpp"
#include "scratch_dir.hpp"
#include "state_fixtures.hpp"

namespace {

using kvx_test::printed_and_status;

// A seven-atom ONIOM log whose atom lines carry the given layers.
std::string oniom_log(const std::vector<const char*>& layers) {
  // The atom list must come after a "Charge =" line; the reader reports its absence in those
  // words.
  std::string log = kvx_test::gaussian_banner +
                    " Charge =  0 Multiplicity = 1 for low   level calculation on real  system.\n"
                    " Charge =  0 Multiplicity = 1 for high  level calculation on model system.\n";
  // Every atom line has the same label and zero coordinates, so only the layer letter and the
  // place in the list tell the atoms apart.
  for (const char* layer : layers)
    log += std::string(" C-CA--0.1             0    0.000000    0.000000    0.000000 ") + layer + "\n";
  return log;
}

// An ONIOM state counts two sets of atoms: natom is the high layer alone and sizes n3, while nqmmm
// is the whole list, seven here to match the logs. The counts are set before kvx_allocate is
// called.
file_class::states oniom_state(const std::string& ffreq, int natom) {
  file_class::states st;
  st.ifoniom = true;
  st.natom = natom;
  st.n3 = 3 * natom;
  st.nqmmm = 7;
  st.ffreq = rt::fit(ffreq, file_class::file_name_len);
  file_class::kvx_allocate(st);
  return st;
}

TEST(GetOniomIndex, HighLayerAtoms2And5And6OfSevenSpreadOverTheirCoordinates) {
  test_support::ScratchDir dir;
  file_class::states st =
      oniom_state(dir.write("seven.log", oniom_log({"L", "H", "L", "M", "H", "H", "L"})), 3);
  kvx::get_oniom_index(st);
  const std::vector<int> iqm = {2, 5, 6};
  // Atom j owns coordinates 3j-2 to 3j, so atom 5 gives 13, 14, 15. The M atom, number 4, is not
  // selected.
  const std::vector<int> iqm3 = {4, 5, 6, 13, 14, 15, 16, 17, 18};
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(st.iqm(i), iqm[i - 1]);
  for (int j = 1; j <= 9; ++j) EXPECT_EQ(st.iqm3(j), iqm3[j - 1]);

  // A state without the flag reads no file, not even a missing one.
  file_class::states plain;
  // This state never went through kvx_allocate, so an unallocated iqm shows that the call returned
  // before touching it.
  plain.ffreq = rt::fit(dir.file("missing.log"), file_class::file_name_len);
  const auto [out, status] = printed_and_status([&] { kvx::get_oniom_index(plain); });
  // Status -1 means the call returned without stopping the program; a stop on error gives 1.
  EXPECT_EQ(status, -1);
  EXPECT_FALSE(plain.iqm.allocated());
}

TEST(GetOniomIndex, AFileThatDoesNotPlaceEveryHighLayerAtomStopsNamingIt) {
  test_support::ScratchDir dir;
  struct Row {
    const char* what;
    std::string file;
    std::string second_line;
  };
  // The first file has H only at atoms 2 and 6, one short of the three the state asks for.
  const std::vector<Row> rows = {
      {"fewer high-layer atoms than the state counts",
       dir.write("two.log", oniom_log({"L", "H", "L", "M", "L", "H", "L"})), "  2 high-layer atoms were found"},
      {"a Gaussian log without the ONIOM atom list", dir.write("plain.log", kvx_test::gaussian_banner + " NAtoms=  7\n"),
       "  no atom list after a \"Charge =\" line was found"},
      {"another program's output", kvx_test::nwchem_file("h2co_s0.out"),
       "  no atom list after a \"Charge =\" line was found"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    file_class::states st = oniom_state(row.file, 3);
    const auto [out, status] = printed_and_status([&] { kvx::get_oniom_index(st); });
    EXPECT_EQ(status, 1);
    // The whole output is compared, so the path must print exactly as row.file, with nothing after
    // it; 3 is natom and 7 is nqmmm.
    EXPECT_EQ(out, "  Error! The ONIOM layers in file " + row.file +
                       " do not give the positions of 3 high-layer atoms among 7:\n" + row.second_line +
                       "\n  Stop!\n");
  }
}

}  // namespace

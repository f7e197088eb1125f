// The size of a run's work before its enumeration: the bytes of the stick,
// product-state and spectrum files against the files the writers write for
// the same states, sizes beyond the 64-bit range, and the refusal of a run
// whose files exceed the free space.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "corvane/input.hpp"
#include "corvane/spec_file.hpp"
#include "corvane/spectrum.hpp"
#include "corvane/stick_files.hpp"
#include "corvane/transitions.hpp"
#include "corvane/fc_tables.hpp"
#include "corvane/francon.hpp"
#include "corvane/modes.hpp"
#include "corvane/work_size.hpp"
#include "corvane_fixtures.hpp"
#include "termination.hpp"

namespace {

using corvane_test::in_directory;
using corvane_test::order;

// A transition type's states as the writer takes them: the quantum numbers
// of nmd modes per state, and some values.
struct States {
  const char* what;
  int nmd;
  std::vector<int> vj;
  std::vector<int> ord;
};

TEST(CorvaneWorkSize, TheStickAndProductStateFilesHaveTheBytesTheWriterWrites) {
  const States cases[] = {
      {"three modes, up to three excited", 3, {0, 0, 0, 1, 0, 0, 0, 1, 2, 1, 1, 2}, {7, 12, 30}},
      {"the vibrationless state alone", 2, {0, 0}, {7, 8}},
      {"one excited mode at most", 2, {0, 0, 1, 0, 0, 3}, {9, 10}},
      {"a quantum number of 120 and a mode number of 1001", 3, {0, 0, 0, 120, 0, 3, 5, 7, 0}, {1001, 2, 3}},
      {"a mode number of 12345", 1, {0, 1}, {12345}},
      {"no product state", 2, {}, {7, 8}},
  };
  for (const States& c : cases) {
    const std::int64_t npt = static_cast<std::int64_t>(c.vj.size()) / c.nmd;
    const std::vector<double> ene(static_cast<std::size_t>(npt), 0.1), fc2(ene.size(), 0.5), spec(ene.size(), 1e-9);
    test_support::ScratchDir dir;
    in_directory(dir, [&] {
      corvane::write_trans(npt, c.nmd, c.vj.data(), ene.data(), fc2.data(), spec.data(), order(c.ord), "abs");
    });
    int largest_n = 0, largest_quantum = 0;
    for (std::int64_t s = 0; s < npt; ++s) {
      int excited = 0;
      for (int m = 0; m < c.nmd; ++m) {
        const int q = c.vj[static_cast<std::size_t>(s * c.nmd + m)];
        excited += q > 0 ? 1 : 0;
        largest_quantum = std::max(largest_quantum, q);
      }
      largest_n = std::max(largest_n, excited);
    }
    const int largest_mode = *std::max_element(c.ord.begin(), c.ord.end());
    const corvane::ByteCount sticks = corvane::stick_file_bytes(npt, largest_n, largest_quantum, largest_mode);
    const corvane::ByteCount states = corvane::product_file_bytes(npt, c.nmd, largest_mode);
    EXPECT_FALSE(sticks.exceeds || states.exceeds) << c.what;
    EXPECT_EQ(sticks.bytes, static_cast<std::int64_t>(std::filesystem::file_size(dir.file("spec.sums.abs.dirac.dat"))))
        << c.what;
    EXPECT_EQ(states.bytes, static_cast<std::int64_t>(std::filesystem::file_size(dir.file("spec.sums.abs.dat"))))
        << c.what;
  }
}

// A spectrum of n points from 0.1 hartree.
corvane::ClassSpec spectrum(int n) {
  corvane::ClassSpec s;
  s.n = n;
  corvane::mod_class::allocate_spec(s);
  for (int i = 1; i <= n; ++i) {
    s.w(i) = 0.1 + 0.01 * i;
    s.fw(i) = i;
    s.fwn(i) = 1.0 / i;
  }
  return s;
}

TEST(CorvaneWorkSize, TheSpectrumFileHasARecordPerPointOfTheLongerGrid) {
  const int grids[][2] = {{3, 5}, {5, 3}, {0, 0}, {7, 0}};
  for (const auto& g : grids) {
    test_support::ScratchDir dir;
    corvane::InputFile keys;
    keys.ilog = 20;
    rt::open_write(keys.ilog, dir.file("log"), rt::WriteMode::replace);
    in_directory(dir, [&] { corvane::write_spec(spectrum(g[0]), spectrum(g[1]), keys); });
    rt::close(keys.ilog);
    EXPECT_EQ(corvane::spectrum_file_bytes(g[0], g[1]).bytes,
              static_cast<std::int64_t>(std::filesystem::file_size(dir.file("spec.sums.spec.dat"))))
        << g[0] << " and " << g[1] << " points";
  }
}

TEST(CorvaneWorkSize, SizesBeyondTheSixtyFourBitRangeAreMarkedAsSuch) {
  // 2^62 product states of 150 bytes and more.
  const std::int64_t many = std::int64_t{1} << 62;
  EXPECT_TRUE(corvane::stick_file_bytes(many, 54, 1, 60).exceeds);
  EXPECT_TRUE(corvane::product_file_bytes(many, 54, 60).exceeds);
  EXPECT_EQ(corvane::product_file_bytes(many, 54, 60).bytes, std::numeric_limits<std::int64_t>::max());
  // 10^15 states need a 16-column row number: rows of 16 + 90 + 4 + 1
  // bytes, two header lines as long and an empty line.
  EXPECT_EQ(corvane::product_file_bytes(1000000000000000, 1, 7).bytes, 2 * 111 + 1 + 1000000000000000 * 111);
}

// A run's keys with the log open in dir.
struct Keys {
  test_support::ScratchDir dir;
  corvane::Run run;
  Keys() {
    int iunit = 0;
    corvane::init(run.keys, run.vib, run.fc, iunit);
    run.keys.maxvib = 4;
    run.keys.fc_eps_emi = 1e-3;
    run.keys.fc_eps_abs = 2e-3;
    run.keys.seps = 0.5;
    run.keys.freqeps = 0.25;
    rt::open_write(run.keys.ilog, dir.file("log"), rt::WriteMode::replace);
  }
  ~Keys() { rt::close_all(false); }
};

corvane::WorkSize three_files(std::int64_t each) {
  corvane::WorkSize w;
  w.npoints[0] = 1000;
  w.npoints[1] = 2000;
  for (const char* name : {"spec.sums.emi.dirac.dat", "spec.sums.abs.dirac.dat", "spec.sums.spec.dat"})
    w.files.push_back({name, {each, false}});
  w.total = {3 * each, false};
  return w;
}

// The memory lines of a work without memory parts (three_files), one rank.
const std::string no_memory =
    "  Bytes of memory of the run on this node (1 rank):\n"
    "  All memory                        :                   0\n";

TEST(CorvaneWorkSize, FilesBeyondTheFreeSpaceWithItsMarginStopTheRunWithTheCountsTheSizesAndTheKeys) {
  const std::string report =
      "  Product states of emission        :                1000\n"
      "  Product states of absorption      :                2000\n"
      "  Bytes of the result files of the run:\n"
      "    spec.sums.emi.dirac.dat         :                 500\n"
      "    spec.sums.abs.dirac.dat         :                 500\n"
      "    spec.sums.spec.dat              :                 500\n"
      "  All result files                  :                1500\n";
  // 1500 bytes of files leave a margin of 100 MB: 100001500 bytes must be
  // free.
  {
    Keys k;
    const auto [out, status] =
        test_support::printed_and_status([&] { corvane::check_work_size(k.run, three_files(500), 100001499); });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, report +
                       "  Bytes free in the output folder   :           100001499\n" + no_memory +
                       "  Bytes of memory available         : unknown\n"
                       "  ERROR : the result files of this run need 1.5000E+03 bytes and a margin of 1.0000E+08 "
                       "bytes (2 % of their size, at least 100 MB) for other writers of the disk, but the output "
                       "folder has 1.0000E+08 bytes free.\n"
                       "  The run has 1000 emission and 2000 absorption product states.\n"
                       "  Fewer product states: lower maxvib (now 4), raise fc_eps_emi (now 1.0000E-03) and "
                       "fc_eps_abs (now 2.0000E-03),\n"
                       "  or select fewer modes with seps (now 5.0000E-01) and freqeps (now 2.5000E-01). A larger "
                       "dw makes the spectrum file smaller.\n");
    rt::close_all(false);
    // The log holds the same after a rule line.
    EXPECT_EQ(k.dir.read("log"), std::string(136, '=') + "\n" + out);
  }
  {
    // Exactly the files and the margin, an unknown free space: no stop. A
    // test run takes the run's checks: it stops where the run would.
    Keys k;
    EXPECT_EQ(test_support::printed_and_status([&] { corvane::check_work_size(k.run, three_files(500), 100001500); }).second, -1);
    const auto [out, status] =
        test_support::printed_and_status([&] { corvane::check_work_size(k.run, three_files(500), std::nullopt); });
    EXPECT_EQ(status, -1);
    EXPECT_EQ(out, report + "  Bytes free in the output folder   : unknown\n" + no_memory +
                       "  Bytes of memory available         : unknown\n");
    k.run.keys.test = true;
    EXPECT_EQ(test_support::printed_and_status([&] { corvane::check_work_size(k.run, three_files(500), 0, 0); }).second, 1);
    EXPECT_EQ(test_support::printed_and_status([&] { corvane::check_work_size(k.run, three_files(500), 100001500); }).second, -1);
  }
  {
    // A size beyond 64 bits is beyond any free space.
    Keys k;
    corvane::WorkSize w = three_files(500);
    w.files[0].size = {std::numeric_limits<std::int64_t>::max(), true};
    w.total = w.files[0].size;
    const auto [out, status] = test_support::printed_and_status(
        [&] { corvane::check_work_size(k.run, w, std::numeric_limits<std::uintmax_t>::max()); });
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("    spec.sums.emi.dirac.dat         : more than 9223372036854775807\n"), std::string::npos) << out;
    EXPECT_NE(out.find("need more than 9.223E+18 bytes"), std::string::npos) << out;
  }
}

TEST(CorvaneWorkSize, TheMarginIsTwoPercentOfTheFilesAndAtLeastOneHundredMegabytes) {
  const struct {
    std::int64_t files;
    std::int64_t margin;
  } rows[] = {{0, 100000000}, {1500, 100000000}, {5000000000, 100000000}, {5000000050, 100000001},
              {64700000000, 1294000000}};
  for (const auto& r : rows) EXPECT_EQ(corvane::free_space_margin({r.files, false}), r.margin) << r.files;
}

// A run prepared from an input file as the program prepares it, up to its
// work-size check: the keys, the formaldehyde result file, the selected
// modes and the Franck-Condon tables, on one rank.
struct PreparedRun {
  test_support::ScratchDir dir;
  corvane::Run run;
  explicit PreparedRun(const std::vector<std::string>& keys) {
    dir.write("kvx.cart.dat", corvane_test::read_file(std::string(CORVANE_DATA) + "/h2co.kvx.cart.dat"));
    std::vector<std::string> lines = {"dsfile = kvx.cart.dat", "ead = 3.5 eV"};
    lines.insert(lines.end(), keys.begin(), keys.end());
    dir.write("corvane.inp", corvane_test::input_block(lines));
    int iunit = 0;
    corvane::init(run.keys, run.vib, run.fc, iunit);
    in_directory(dir, [&] {
      corvane::readinput("corvane.inp", run.keys);
      corvane::check_input(run.keys);
      if (run.keys.degauss == 0.0) run.keys.degauss = run.keys.fwhm / 2.3548200450309493;
      corvane::read_atom(iunit, run.keys.dsfile, run.vib.natom);
      run.vib.nmode = 3 * run.vib.natom - 6;
      rt::open_write(run.keys.ilog, dir.file("log"), rt::WriteMode::replace);
      corvane::allocate_before_dush(run);
      corvane::read_dush(iunit, run.keys, run.vib, run.cal);
      corvane::allocate_before_cal_dush(run);
      corvane::get_cal_dush(run.keys, run.vib, run.cal);
      corvane::get_factorial(run.keys.maxvib, run.factorial);
      corvane::get_fc(run.keys, run.cal, run.factorial, run.vib, run.fc);
    });
    run.node.numprocs = 1;
    run.node.blocks = std::min(run.keys.blocksize, std::max(run.fc.npoints(1), run.fc.npoints(2)));
  }
  ~PreparedRun() { rt::close_all(false); }
};

std::int64_t part(const corvane::WorkSize& w, const std::string& name) {
  for (const corvane::MemoryPart& m : w.memory)
    if (m.name == name) return m.size.bytes;
  ADD_FAILURE() << "no memory part " << name;
  return -1;
}

// The broadening kernel holds the Gaussian at every step dw within ten full
// widths: fwhm = 1e7 cm-1 in steps of 0.05 cm-1 are 2e9 steps, 2e9 + 1
// values of 8 bytes, 16 GB. The run stops before it allocates them when the
// memory given to the check is less, naming the width, dw and the keys that
// make the run smaller; with enough memory it goes on.
TEST(CorvaneWorkSize, AKernelBeyondTheMemoryAvailableStopsTheRunNamingTheKeysThatMakeItSmaller) {
  PreparedRun p({"maxvib = 2", "fwhm = 1e7 cm-1", "dw = 0.05 cm-1"});
  const corvane::WorkSize w = corvane::work_size(p.run);
  EXPECT_NEAR(static_cast<double>(part(w, "broadening kernel")), 16e9, 16.0);
  EXPECT_GT(w.memory_total.bytes, part(w, "broadening kernel"));

  const std::uintmax_t eight_gb = 8000000000;
  const auto [out, status] = test_support::printed_and_status(
      [&] { corvane::check_work_size(p.run, w, std::numeric_limits<std::uintmax_t>::max(), eight_gb); });
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("  Bytes of memory of the run on this node (1 rank):\n    program and libraries           :"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("    broadening kernel               :" +
                     rt::format_to_string(rt::Format("(I20)"), part(w, "broadening kernel")) + "\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  Bytes of memory available         :          8000000000\n"), std::string::npos) << out;
  // The grids of so wide a Gaussian reach ten standard deviations, 4.2466e7
  // cm-1, beyond the highest line: 8.49e8 points of three reals for each
  // spectrum, 4.08e10 bytes, beside the kernel's 1.6e10.
  EXPECT_NEAR(static_cast<double>(part(w, "spectrum grids")), 4.08e10, 0.01e10);
  EXPECT_NE(out.find("  ERROR : this run needs 5.6"), std::string::npos) << out;
  EXPECT_NE(out.find(" of memory on this node, but 8.0000E+09 bytes are available.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("(the full width now 1.0000E+07 cm-1) in steps of dw (now 5.0000E-02 cm-1)"), std::string::npos)
      << out;
  EXPECT_NE(out.find("a smaller fwhm or degauss, or a larger dw"), std::string::npos) << out;
  EXPECT_NE(out.find("lower maxvib (now 2)"), std::string::npos) << out;
  EXPECT_NE(out.find("or lower blocksize (now 10000)"), std::string::npos) << out;

  // Enough memory, or none known: no stop.
  for (const std::optional<std::uintmax_t> memory : {std::optional<std::uintmax_t>(w.memory_total.bytes),
                                                     std::optional<std::uintmax_t>()})
    EXPECT_EQ(test_support::printed_and_status([&] {
                corvane::check_work_size(p.run, w, std::numeric_limits<std::uintmax_t>::max(), memory);
              }).second,
              -1);
}

// The memory of a plain run, by hand: each rank's program and libraries as
// given; the spectrum grids hold three reals per grid point of both
// spectra, the kernel 8 bytes per step and one, the gathered block of one
// rank a quantum number per mode and three reals per state and the text of
// its rows (a stick row of 105 + 8 L bytes, L the most modes a state
// excites, and a product-state row of 99 + 4 n for n modes, the longer
// type's). On two ranks of one node the second rank holds its share of a
// block, the whole block and the text of its piece of the block: once when
// it writes its rows into the files itself, twice when it sends them, and
// then rank 0 holds it once as well.
TEST(CorvaneWorkSize, TheMemoryOfTheProgramTheGridsTheKernelAndTheBlocks) {
  PreparedRun p({"maxvib = 3"});
  const std::int64_t base = 20000000;
  const corvane::WorkSize one = corvane::work_size(p.run, {1, base, true});
  const std::int64_t n = p.run.cal.cal_nmode;
  const std::int64_t longest = std::max(one.npoints[0], one.npoints[1]);
  ASSERT_EQ(p.run.node.blocks, longest);  // fewer states than the blocksize 10000
  const std::int64_t state = 4 * n + 24;
  std::int64_t points = 0, row = 0;
  for (int k = 1; k <= 2; ++k) {
    corvane::TransitionEvaluator e(p.run.keys, p.run.vib, p.run.cal.cal_nmode, p.run.fc, k);
    double lowest = 0, highest = 0;
    ASSERT_TRUE(e.energy_range(lowest, highest));
    // The grid runs 1000 cm-1 beyond the lines on either side.
    points += std::llround((highest - lowest + 2 * 1000 / 219474.6307) / p.run.keys.dw);
    row = std::max<std::int64_t>(row, 105 + 8 * e.largest_excited() + 99 + 4 * n);
  }
  EXPECT_EQ(part(one, "program and libraries"), base);
  EXPECT_EQ(part(one, "spectrum grids"), 24 * points);
  // The default broadening: fwhm 50 cm-1 in steps of 10 cm-1 reach 500 cm-1
  // in 50 steps (the kernel's 51 values).
  EXPECT_EQ(part(one, "broadening kernel"), 51 * 8);
  EXPECT_EQ(part(one, "product-state blocks"), longest * (state + row));

  p.run.node.numprocs = 2;
  const corvane::WorkSize in_place = corvane::work_size(p.run, {2, base, true});
  const corvane::WorkSize sent = corvane::work_size(p.run, {2, base, false});
  EXPECT_EQ(in_place.node_ranks, 2);
  EXPECT_EQ(part(in_place, "program and libraries"), 2 * base);
  EXPECT_EQ(part(in_place, "spectrum grids"), part(one, "spectrum grids"));
  EXPECT_EQ(part(in_place, "broadening kernel"), part(one, "broadening kernel"));
  const std::int64_t share = (longest + 1) / 2;
  EXPECT_EQ(part(in_place, "product-state blocks"), longest * state + (share + longest) * state + longest * row);
  EXPECT_EQ(part(sent, "product-state blocks"),
            longest * state + longest * row + (share + longest) * state + 2 * longest * row);
}

// A block of a million states on one rank: its four arrays are large and
// take whole 2 MiB pages (a quantum number per mode: 4 n MB; each of the
// three reals: 8 MB, four pages), and its rows are formatted a megabyte at
// a time: as many whole rows as a mebibyte holds.
TEST(CorvaneWorkSize, ALargeBlockCountsItsArraysInWholePagesAndItsRowsAMegabyteAtATime) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "under AddressSanitizer the arrays come from its allocator, in their bytes";
#endif
  PreparedRun p({"maxvib = 3"});
  p.run.node.blocks = 1000000;
  const corvane::WorkSize w = corvane::work_size(p.run);
  const std::int64_t n = p.run.cal.cal_nmode;
  std::int64_t row = 0;
  for (int k = 1; k <= 2; ++k) {
    corvane::TransitionEvaluator e(p.run.keys, p.run.vib, p.run.cal.cal_nmode, p.run.fc, k);
    row = std::max<std::int64_t>(row, 105 + 8 * e.largest_excited() + 99 + 4 * n);
  }
  const std::int64_t page = 2 << 20;
  const std::int64_t quantum_numbers = (4 * n * 1000000 + page - 1) / page * page;
  EXPECT_EQ(part(w, "product-state blocks"), quantum_numbers + 3 * 4 * page + (1 << 20) / row * row);
}

}  // namespace

// The size of a run's work before its enumeration: the bytes of the stick,
// product-state and spectrum files against the files the writers write for
// the same states, sizes beyond the 64-bit range, and the refusal of a run
// whose files exceed the free space.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "corvane/input.hpp"
#include "corvane/spec_file.hpp"
#include "corvane/spectrum.hpp"
#include "corvane/stick_files.hpp"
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

TEST(CorvaneWorkSize, FilesBeyondTheFreeSpaceStopTheRunWithTheCountsTheSizesAndTheKeys) {
  const std::string report =
      "  Product states of emission        :                1000\n"
      "  Product states of absorption      :                2000\n"
      "  Bytes of the result files of the run:\n"
      "    spec.sums.emi.dirac.dat         :                 500\n"
      "    spec.sums.abs.dirac.dat         :                 500\n"
      "    spec.sums.spec.dat              :                 500\n"
      "  All result files                  :                1500\n";
  {
    Keys k;
    const auto [out, status] =
        test_support::printed_and_status([&] { corvane::check_work_size(k.run, three_files(500), 1499); });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, report +
                       "  Bytes free in the output folder   :                1499\n"
                       "  ERROR : the result files of this run need 1.5000E+03 bytes, but the output folder has "
                       "1.4990E+03 bytes free.\n"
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
    // Exactly the free space, an unknown free space, a test run: no stop.
    Keys k;
    EXPECT_EQ(test_support::printed_and_status([&] { corvane::check_work_size(k.run, three_files(500), 1500); }).second, -1);
    const auto [out, status] =
        test_support::printed_and_status([&] { corvane::check_work_size(k.run, three_files(500), std::nullopt); });
    EXPECT_EQ(status, -1);
    EXPECT_EQ(out, report + "  Bytes free in the output folder   : unknown\n");
    k.run.keys.test = true;
    EXPECT_EQ(test_support::printed_and_status([&] { corvane::check_work_size(k.run, three_files(500), 0); }).second, -1);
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

}  // namespace

// The result files and viewer files of the real example (examples/h2co_nwchem,
// formaldehyde S0 and its cation), written by the kvx program as a user runs
// it and read back by the rules of their readers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "appending_loop.hpp"
#include "diatomic_pair.hpp"
#include "formaldehyde_run.hpp"
#include "process.hpp"
#include "processes.hpp"
#include "result_file_fixtures.hpp"
#include "scratch_dir.hpp"
#include "synthetic_pair.hpp"
#include "text_files.hpp"
#include "state_fixtures.hpp"
#include "xyz_reader.hpp"

namespace {

using kvx_test::lines_of;

void copy_example(const test_support::ScratchDir& dir) {
  for (const char* name : {"kvx.inp", "h2co_s0.out", "h2co_cation.out"})
    kvx_test::copy_into(dir, std::string(KVX_EXAMPLE_DIR) + "/" + name, name);
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  std::string s;
  while (in >> s) w.push_back(s);
  return w;
}

TEST(ResultFilesProgram, TheExampleWritesAResultFileWhoseReorganizationEnergiesAddUp) {
  test_support::ScratchDir dir;
  copy_example(dir);
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(kvx_test::file_names(dir.path()),
            (std::vector<std::string>{"h2co_cation.out", "h2co_s0.out", "kvx.cart.abs", "kvx.cart.dat", "kvx.dint.abs",
                                      "kvx.dint.dat", "kvx.dx.v.xyz", "kvx.dx.x.com", "kvx.dx.x.xyz", "kvx.inp",
                                      "kvx.out", "kvx.vib1.xyz", "kvx.vib2.xyz"}));

  const std::vector<std::string> l = lines_of(dir.read("kvx.cart.dat"));
  const int table = kvx_test::line_index(l, "  BEGIN_OUTPUT_1");
  ASSERT_GE(table, 0);
  // HR times the frequency, summed over the vibrations 7-12, against the
  // printed total. The tolerance is what the printed digits allow: HR to
  // 0.5e-5, the frequency to 0.005 cm-1, and the external modes' lam, each
  // printed as 0.00 in magnitude, below 0.005 cm-1.
  double sum[2] = {0, 0}, tolerance[2] = {0.5e-6 + 6 * 0.005, 0.5e-6 + 6 * 0.005};
  for (int i = 1; i <= 12; ++i) {
    const std::vector<std::string> w = words(l[static_cast<std::size_t>(table + 3 + i)]);
    ASSERT_EQ(w.size(), 17u) << "row " << i;
    for (int s = 0; s < 2; ++s) {
      const double freq = std::stod(w[static_cast<std::size_t>(3 + 6 * s)]);
      const double hr = std::stod(w[static_cast<std::size_t>(6 + 6 * s)]);
      if (i <= 6) {
        EXPECT_LT(std::fabs(std::stod(w[static_cast<std::size_t>(7 + 6 * s)])), 0.005) << "lam of external mode " << i;
        continue;
      }
      sum[s] += hr * freq;
      tolerance[s] += 0.5e-5 * std::fabs(freq) + 0.005 * hr;
    }
  }
  const std::vector<std::string> total = words(l[static_cast<std::size_t>(table + 3 + 12 + 2)]);
  ASSERT_EQ(total.size(), 6u);
  EXPECT_EQ(total[0] + " " + total[1], "Total reorganization");
  for (int s = 0; s < 2; ++s) {
    const double printed = std::stod(total[static_cast<std::size_t>(4 + s)]);
    EXPECT_LT(tolerance[s], 0.1);
    EXPECT_NEAR(sum[s], printed, tolerance[s]) << "state " << s + 1;
    EXPECT_GT(printed, 100.0) << "the cation's geometry differs: the reorganization energy is not small";
  }

  // Read as the spectrum program reads it: the modes in their own order and
  // the frequencies NWChem printed.
  int natom = 0;
  const std::vector<kvx_test::ReadRow> rows = kvx_test::read_like_the_spectrum_program(dir.file("kvx.cart.dat"), &natom);
  EXPECT_EQ(natom, 4);
  ASSERT_EQ(rows.size(), 6u);
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(rows[k].g, static_cast<int>(k) + 7);
    EXPECT_EQ(rows[k].e, static_cast<int>(k) + 7);
    EXPECT_NEAR(rows[k].freq[0], kvx_test::s0_projected[k], 0.05) << "mode " << k + 7;
    EXPECT_NEAR(rows[k].freq[1], kvx_test::d0_projected[k], 0.05) << "mode " << k + 7;
  }
}

TEST(ResultFilesProgram, TheExampleWritesViewerFilesThatLoadAsXyz) {
  test_support::ScratchDir dir;
  copy_example(dir);
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  // One frame per mode (3N = 12) of the 4 atoms, one scale for the file.
  const char* element[4] = {"C", "O", "H", "H"};
  for (const char* name : {"kvx.vib1.xyz", "kvx.vib2.xyz"}) {
    const kvx_test::XyzFile f = kvx_test::read_xyz(dir.read(name));
    ASSERT_EQ(f.frames.size(), 12u) << name;
    for (const kvx_test::XyzFrame& frame : f.frames) {
      ASSERT_EQ(frame.atoms.size(), 4u) << name;
      EXPECT_EQ(frame.comment.substr(0, 8), " freq = ") << name;
      for (std::size_t a = 0; a < 4; ++a) {
        EXPECT_EQ(frame.atoms[a].label, element[a]) << name;
        EXPECT_EQ(frame.atoms[a].extra.size(), 3u) << name;
      }
    }
    EXPECT_EQ(f.largest_extra_text, "2.0000000000") << name;
  }
  // Modes 7-12 show the frequencies NWChem printed for S0.
  const kvx_test::XyzFile vib1 = kvx_test::read_xyz(dir.read("kvx.vib1.xyz"));
  for (std::size_t k = 0; k < 6; ++k)
    EXPECT_NEAR(std::stod(vib1.frames[6 + k].comment.substr(8, 11)), kvx_test::s0_projected[k], 0.05);

  const kvx_test::XyzFile overlay = kvx_test::read_xyz(dir.read("kvx.dx.x.xyz"));
  ASSERT_EQ(overlay.frames.size(), 1u);
  std::vector<std::string> overlay_labels;
  for (const auto& atom : overlay.frames[0].atoms) overlay_labels.push_back(atom.label);
  EXPECT_EQ(overlay_labels, (std::vector<std::string>{"c", "o", "h", "h", "SI", "S", "LI", "LI"}));

  const kvx_test::XyzFile displacement = kvx_test::read_xyz(dir.read("kvx.dx.v.xyz"));
  ASSERT_EQ(displacement.frames.size(), 1u);
  ASSERT_EQ(displacement.frames[0].atoms.size(), 4u);
  EXPECT_EQ(displacement.largest_extra_text, "1.000000");

  // The Gaussian overlay: the five header records, both geometries, an
  // empty record and a connectivity row per atom of each; carbon is bonded
  // to the oxygen and both hydrogens in both states.
  const std::vector<std::string> com = lines_of(dir.read("kvx.dx.x.com"));
  ASSERT_EQ(com.size(), 5u + 8u + 1u + 8u);
  EXPECT_EQ(com[0], "# hf geom=connectivity");
  EXPECT_EQ(com[13], "");
  EXPECT_EQ(com[14], "  1    2  1.0   3  1.0   4  1.0");
  EXPECT_EQ(com[18], "  5    6  1.0   7  1.0   8  1.0");
}

TEST(ResultFilesProgram, TheCompanionKeysAddTheBinaryAndResonanceRamanFiles) {
  test_support::ScratchDir dir;
  copy_example(dir);
  dir.write("kvx.inp", "&kvx ffreq = 'h2co_s0.out', 'h2co_cation.out', if_output_bin = .true., if_rrs = .true. /\n");
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  // 1 + 10 * 12 + 2 * 12^2 records; each row's frequencies as in the table.
  const std::vector<std::string> b = kvx_test::unformatted_records(dir.file("kvx.cart.bin"));
  ASSERT_EQ(b.size(), 409u);
  EXPECT_EQ(kvx_test::as_integer(b[0]), 12);
  const std::vector<kvx_test::ReadRow> rows = kvx_test::read_like_the_spectrum_program(dir.file("kvx.cart.dat"));
  ASSERT_EQ(rows.size(), 6u);
  for (std::size_t k = 0; k < 6; ++k) {
    const std::size_t rec = 1 + 10 * (6 + k);
    EXPECT_NEAR(kvx_test::as_real(b[rec]), rows[k].freq[0], 0.005);
    EXPECT_NEAR(kvx_test::as_real(b[rec + 1]), rows[k].d[0], 0.5e-5);
    EXPECT_NEAR(kvx_test::as_real(b[rec + 4]), rows[k].freq[1], 0.005);
    EXPECT_NEAR(kvx_test::as_real(b[rec + 5]), rows[k].d[1], 0.5e-5);
    EXPECT_EQ(kvx_test::as_integer(b[rec + 8]), rows[k].g);
    EXPECT_EQ(kvx_test::as_integer(b[rec + 9]), rows[k].e);
  }
  // .rrs1: 2 records for rows 1-6, 1 for rows 7-12, then 12 rows of S(e,g)
  // in 5, 5 and 2 values; .rrs2: rows 7-12, then their S(e,g) over columns
  // 7-12 in 5 and 1 values.
  EXPECT_EQ(lines_of(dir.read("kvx.cart.rrs1")).size(), 12u + 6u + 12u * 3u);
  EXPECT_EQ(lines_of(dir.read("kvx.cart.rrs2")).size(), 6u + 6u * 2u);
}

// Carbon monoxide in two states (test_support::co_state1_file and
// co_state2_file, hand-made ORCA Hessian files): a diatomic has five rigid
// motions and one vibration, which stands in row 6 as vibration 1, at the
// frequencies sqrt(k / mu) and with the displacement sqrt(mu) times the
// change of the bond length, in kvx.cart.dat and kvx.dint.dat alike (the
// one stretch holds the whole displacement); the zero-point energies are
// half the frequencies.
TEST(ResultFilesProgram, ADiatomicHasItsOneVibrationInRowSix) {
  test_support::ScratchDir dir;
  dir.write("co_1.hess", test_support::co_state1_file());
  dir.write("co_2.hess", test_support::co_state2_file());
  dir.write("kvx.inp", "&kvx ffreq = 'co_1.hess', 'co_2.hess' /\n");
  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const char* file : {"kvx.cart.dat", "kvx.dint.dat"}) {
    SCOPED_TRACE(file);
    const std::string text = dir.read(file);
    const std::vector<std::string> l = lines_of(text);
    const int table = kvx_test::line_index(l, "  BEGIN_OUTPUT_1");
    ASSERT_GE(table, 0);
    for (int i = 1; i <= 6; ++i) {
      const std::vector<std::string> w = words(l[static_cast<std::size_t>(table + 3 + i)]);
      ASSERT_EQ(w.size(), 17u) << "row " << i;
      EXPECT_EQ(w[1], i < 6 ? "0" : "1") << "row " << i;
      if (i < 6) continue;
      EXPECT_NEAR(std::stod(w[3]), test_support::co_state1_wavenumber, 0.006);
      EXPECT_NEAR(std::stod(w[9]), test_support::co_state2_wavenumber, 0.006);
      EXPECT_NEAR(std::fabs(std::stod(w[4])), test_support::co_displacement, 1e-5);
      EXPECT_NEAR(std::fabs(std::stod(w[10])), test_support::co_displacement, 1e-5);
      // delta = D sqrt(freq): in kvx.dint.dat too, where it comes through
      // the zero-point length of a vibration, not that of a rigid motion.
      for (int s = 0; s < 2; ++s) {
        const double wavenumber = s == 0 ? test_support::co_state1_wavenumber : test_support::co_state2_wavenumber;
        EXPECT_NEAR(std::fabs(std::stod(w[static_cast<std::size_t>(5 + 6 * s)])),
                    test_support::co_displacement * std::sqrt(wavenumber / 219474.6307), 1e-5);
      }
    }
    EXPECT_EQ(words(l[static_cast<std::size_t>(table + 10)])[0], std::string(136, '-'));
    const std::size_t zpe = text.find("    ZPE1 (Ground ) : ");
    ASSERT_NE(zpe, std::string::npos);
    EXPECT_NEAR(std::stod(text.substr(zpe + 21, 15)), test_support::co_state1_wavenumber / 2.0, 0.003);
  }
}

// A run that fails after some of its result files are written leaves every
// earlier result byte for byte: its files take their places together when
// the run is complete. The formaldehyde run with couplings and dipoles writes
// the coupling and dipole files first, then the kvx.cart family, the viewer
// files and the internal-coordinate family; a full disk (no file may grow
// beyond the limit, as on a disk that fills) or a target that is a directory
// stops it at one of them: a file that every such run writes is found so at
// the start, before the work, a coupling file (written only where fnacme
// is given) at the commit.
TEST(ResultFilesProgram, AFailedRunLeavesEveryEarlierResultByteForByte) {
  const std::vector<std::string> results = {"kvx.cart.dip", "kvx.cart.nac", "kvx.cart.dat", "kvx.cart.abs",
                                            "kvx.dx.x.com", "kvx.dx.x.xyz", "kvx.dx.v.xyz", "kvx.vib1.xyz",
                                            "kvx.vib2.xyz", "kvx.dint.dat", "kvx.dint.abs"};
  struct Row {
    const char* sentence;
    std::int64_t file_size_limit;  // -1: none
    const char* directory;         // an output that stands as a directory
    int status;
    const char* message;  // on standard error
  };
  const std::vector<Row> rows = {
      {"a complete run replaces every result", -1, "", 0, ""},
      // A file-size limit (ulimit -f) fails the write that would pass it, as
      // a full disk does: the report, written as the run goes, is the first
      // file to reach 4096 bytes, and no result takes its place.
      {"the disk fills while the report is written", 4096, "", 2,
       "Error: cannot write file 'kvx.out': File too large\n"},
      {"the second viewer file cannot take its place", -1, "kvx.vib2.xyz", 2,
       "Error: cannot write file 'kvx.vib2.xyz': it is a directory; this run stops here, before its work (remove or "
       "rename it, or run in a folder of your own)\n"},
      {"the internal-coordinate family cannot take its place", -1, "kvx.dint.abs", 2,
       "Error: cannot write file 'kvx.dint.abs': it is a directory; this run stops here, before its work (remove or "
       "rename it, or run in a folder of your own)\n"},
      {"the coupling file cannot take its place", -1, "kvx.cart.nac", 2,
       "Error: cannot write file 'kvx.cart.nac': it is a directory\n"},
  };
  for (const Row& row : rows) {
    test_support::ScratchDir dir;
    kvx_test::prepare_formaldehyde_run(dir, "  fnacme = 'nacme.out'\n  ftdipd = 'tdipd.out'\n");
    kvx_test::copy_into(dir, std::string(KVX_COUPLING_DATA) + "/h2co_s0_nacme.out", "nacme.out");
    kvx_test::copy_into(dir, std::string(KVX_DIPOLE_DATA) + "/h2co_s0_tdipd.out", "tdipd.out");
    for (const std::string& name : results)
      if (name == row.directory)
        std::filesystem::create_directory(dir.file(name));
      else
        dir.write(name, "earlier " + name + "\n");
    test_support::ChildProcess kvx(KVX_PROGRAM, {"kvx.inp"}, dir.path(), "", row.file_size_limit);
    const auto r = kvx.wait(300);
    EXPECT_EQ(r.status, row.status) << row.sentence << "\n" << r.out << r.err;
    EXPECT_EQ(r.err, row.message) << row.sentence;
    for (const std::string& name : results) {
      if (name == row.directory) continue;
      const bool earlier = dir.read(name) == "earlier " + name + "\n";
      EXPECT_EQ(earlier, row.status != 0) << row.sentence << ": " << name;
    }
    EXPECT_EQ(test_support::hidden_names(dir.path()), std::vector<std::string>{}) << row.sentence;
  }
}

// The report is written as the run goes; a run whose report cannot take
// what it writes (as on a full disk: here a file-size limit of 4 KiB, which
// kvx.out, 10 KiB, passes while the result files wait in their buffers)
// fails with status 2 naming the report, and its result files do not
// replace the earlier ones.
TEST(ResultFilesProgram, AReportThatCannotBeWrittenFailsTheRunAndKeepsEveryEarlierResult) {
  const std::vector<std::string> results = {"kvx.cart.dat", "kvx.cart.abs", "kvx.dint.dat", "kvx.dint.abs"};
  test_support::ScratchDir dir;
  kvx_test::prepare_formaldehyde_run(dir, "");
  for (const std::string& name : results) dir.write(name, "earlier " + name + "\n");
  const auto r = test_support::ChildProcess(KVX_PROGRAM, {"kvx.inp"}, dir.path(), "", 4096).wait();
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_EQ(r.err, "Error: cannot write file 'kvx.out': File too large\n");
  for (const std::string& name : results) EXPECT_EQ(dir.read(name), "earlier " + name + "\n") << name;
  EXPECT_EQ(test_support::hidden_names(dir.path()), std::vector<std::string>{});
}

// A run ended by SIGTERM (a batch system's time limit) or SIGINT (Ctrl-C)
// while it writes its result files leaves no temporary and ends with the
// signal; every earlier result stays. The result files are unnamed files
// (seen open in /proc) or, on a file system without them, named temporaries,
// which the run removes. A synthetic flake of 60 atoms keeps its nine result files
// open for some 0.1 s (a second under the sanitizers), a hundred times the
// pause between the test's looks, with 30 MB of memory.
TEST(ResultFilesProgram, ASignalWhileTheResultsAreWrittenLeavesNoTemporaryAndEveryEarlierResult) {
  const std::vector<std::string> results = {"kvx.cart.dat", "kvx.cart.abs", "kvx.dx.x.com", "kvx.dx.x.xyz",
                                            "kvx.dx.v.xyz", "kvx.vib1.xyz", "kvx.vib2.xyz", "kvx.dint.dat",
                                            "kvx.dint.abs"};
  for (const bool named : {false, true})
    for (const int sig : {SIGTERM, SIGINT}) {
      const test_support::WithoutUnnamedFiles temporaries(named);
      test_support::ScratchDir dir;
      bench::write_pair(dir.path(), 60);
      for (const std::string& name : results) dir.write(name, "earlier " + name + "\n");
      test_support::ChildProcess kvx(KVX_PROGRAM, {"kvx.inp"}, dir.path());
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(400);
      bool begun = false;
      while (!(begun = test_support::result_files_begun(kvx.pid(), dir.path())) && kvx.running() &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ASSERT_TRUE(begun) << "the result files were never begun";
      kvx.send(sig);
      const auto r = kvx.wait(120);
      EXPECT_EQ(r.signal, sig) << r.out << r.err;
      EXPECT_EQ(test_support::hidden_names(dir.path()), std::vector<std::string>{}) << sig;
      for (const std::string& name : results) EXPECT_EQ(dir.read(name), "earlier " + name + "\n") << sig;
    }
}

// In a folder where kvx ran, files a user made for themselves beside its
// results, named like hidden copies of them, a hard link to one, a file that
// another program appends to a line at a time, and what a kvx killed with
// SIGKILL in its commit left (the earlier results of its first three files
// and the new ones of the others under hidden names, and its record of
// them): the next kvx removes what the killed run left, says so in one line
// on standard output, puts its results in place, and leaves every file of
// the user's as it was, the appended one with every line.
TEST(ResultFilesProgram, TheNextRunRemovesWhatAKilledRunLeftAndNoFileOfTheUsers) {
  const std::vector<std::string> users = {".kvx.cart.dat.backup", ".kvx.cart.dat.bak001", ".kvx.cart.dat.old123",
                                          ".kvx.cart.abs.v2save", ".kvx.dint.dat.before", ".kvx.dint.dat.a1B2c3"};
  test_support::ScratchDir clean, dir;
  copy_example(clean);
  const auto alone = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, clean.path());
  ASSERT_EQ(alone.status, 0) << alone.err;
  copy_example(dir);
  ASSERT_EQ(test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path()).status, 0);
  for (const std::string& name : users) dir.write(name, "the user's " + name + "\n");
  ASSERT_EQ(::link(dir.file("kvx.dint.abs").c_str(), dir.file(".kvx.dint.abs.hlink1").c_str()), 0);
  const std::string linked = dir.read("kvx.dint.abs");
  test_support::AppendingLoop loop(dir.file(".kvx.vib2.xyz.append"));
  {
    const test_support::KillAtCall kill("renameat2", 4);
    EXPECT_EQ(test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path()).signal, SIGKILL);
  }
  const std::vector<std::string> left = test_support::temporaries_in(dir.path());
  const std::vector<std::string> records = test_support::records_in(dir.path());
  ASSERT_EQ(left.size(), 9u);
  ASSERT_EQ(records.size(), 1u);

  const auto r = test_support::run_process(KVX_PROGRAM, {"kvx.inp"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string said = " Removed from '.' what a killed run of this suite left: 9 temporary files (" + left[0] +
                           ", " + left[1] + ", " + left[2] + " and 6 more) and their record (" + records[0] + ")\n";
  EXPECT_EQ(r.out, alone.out + said);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int appended = loop.stop();
  EXPECT_GT(appended, 0);
  EXPECT_EQ(dir.read(".kvx.vib2.xyz.append"), test_support::AppendingLoop::text_of(appended));
  for (const std::string& name : users) EXPECT_EQ(dir.read(name), "the user's " + name + "\n") << name;
  EXPECT_EQ(dir.read(".kvx.dint.abs.hlink1"), linked);
  EXPECT_EQ(test_support::temporaries_in(dir.path()), std::vector<std::string>{});
  EXPECT_EQ(test_support::records_in(dir.path()), std::vector<std::string>{});
  for (const auto& [name, text] : test_support::directory_snapshot(clean.path())) {
    if (name.starts_with("kvx.")) {
      EXPECT_EQ(dir.read(name), text) << name;
    }
  }
}

}  // namespace

// falmont run as a user runs it, each run in a directory of its own: the
// Turbomole path on small files, the DUSH path on formaldehyde (the NWChem
// example), and the input it refuses.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "damaged_rows.hpp"
#include "geometry/elements.hpp"
#include "lapack_oracle.hpp"
#include "long_paths.hpp"
#include "process.hpp"
#include "processes.hpp"
#include "qm/qm_file.hpp"
#include "rt/array.hpp"
#include "rt/text.hpp"
#include "scratch_dir.hpp"
#include "text_files.hpp"
#include "turbomole_fixtures.hpp"

namespace falmont_test {
namespace {

namespace fs = std::filesystem;
using test_support::run_process;
using test_support::ScratchDir;
using turbomole_fixtures::Atom;

constexpr double amu = 1822.88853;

using turbomole_fixtures::Geometry;
using turbomole_fixtures::h2co;
using turbomole_fixtures::h2co_freq;
using turbomole_fixtures::h2co_redmas;
using turbomole_fixtures::lines_of;
using turbomole_fixtures::mode_coefficient;
using turbomole_fixtures::read_geometry;
using turbomole_fixtures::write_h2co_turbomole_files;

std::string input(const std::string& control, const std::string& calmodes, const std::string& inputfile,
                  const std::string& outputfile = "dfile = 'pelvark.out', flog = 'log'") {
  return turbomole_fixtures::falmont_input(control, calmodes, inputfile, outputfile);
}

const std::string turbomole_files = turbomole_fixtures::turbomole_input_files;

TEST(Falmont, TurbomolePathWritesEveryDisplacedGeometryAndTheList) {
  ScratchDir dir;
  write_h2co_turbomole_files(dir);
  const auto r = run_process(FALMONT_PROGRAM, {}, dir.path(),
                             input("workdir = ' ', fcal = 'tm', bdelta = 1, edelta = 2, delta = 0.05",
                                   "allmodes = .true., bmode = 9, emode = 10", turbomole_files));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The statement of what it writes: the bytes are those of the files the
  // run leaves beside its inputs.
  std::uintmax_t written = 0;
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.path().extension() == ".coord" || e.path().filename() == "pelvark.out") written += e.file_size();
  EXPECT_EQ(r.out, " falmont writes 25 coordinate files and their list 'pelvark.out', " + std::to_string(written) +
                       " bytes in all, into '.'.\n");

  // allmodes: modes 7 to 12, numbered 1 to 6 in two digits (those of emode).
  std::vector<std::string> expected = {
      "Begin      Mode:         1",
      "End        Mode:         6",
      "Begin      Mode:         1",
      "End        Mode:         2",
      "Delta          :   0.05000   5.0000000000000003E-02",
      "Number of atoms:         4",
      "Number of modes:         6",
      "Number of files:        25",
      "Excited   state:         1",
      "orig",
  };
  for (const std::string step : {"0.05", "0.1"})
    for (int m = 1; m <= 6; ++m) {
      expected.push_back("p0" + std::to_string(m) + "_" + step);
      expected.push_back("m0" + std::to_string(m) + "_" + step);
    }
  EXPECT_EQ(lines_of(dir.read("pelvark.out")), expected);

  const Geometry orig = read_geometry(dir.file("orig.coord"));
  ASSERT_EQ(orig.x.size(), 4u);
  for (int a = 0; a < 4; ++a) {
    EXPECT_EQ(orig.symbol[a], h2co[a].symbol);
    EXPECT_EQ(orig.x[a][0], h2co[a].x);
    EXPECT_EQ(orig.x[a][2], h2co[a].z);
  }

  // x0 + k * delta * mode / sqrt(reduced mass in electron masses)
  for (int k = 1; k <= 2; ++k)
    for (int j = 7; j <= 12; ++j) {
      const double d = 0.05 * k;
      const double scale = 1.0 / std::sqrt(h2co_redmas[1][j - 7] * amu);
      const std::string step = k == 1 ? "0.05" : "0.1";
      const std::string number = "0" + std::to_string(j - 6);
      const Geometry plus = read_geometry(dir.file("p" + number + "_" + step + ".coord"));
      const Geometry minus = read_geometry(dir.file("m" + number + "_" + step + ".coord"));
      for (int a = 0; a < 4; ++a) {
        const double x0[3] = {h2co[a].x, h2co[a].y, h2co[a].z};
        for (int c = 0; c < 3; ++c) {
          const double shift = d * mode_coefficient(3 * a + c + 1, j) * scale;
          EXPECT_NEAR(plus.x[a][c], x0[c] + shift, 1e-13) << j << " " << k << " " << a << " " << c;
          EXPECT_NEAR(minus.x[a][c], x0[c] - shift, 1e-13) << j << " " << k << " " << a << " " << c;
        }
        EXPECT_EQ(plus.symbol[a], h2co[a].symbol);
      }
    }
  // Nothing but the named files.
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) files += e.path().extension() == ".coord";
  EXPECT_EQ(files, 25);
}

// Inputs and a working folder whose relative paths run to more than 100
// characters (here 200) are named whole: the run writes what it writes
// with short names.
TEST(Falmont, InputsAndTheWorkingFolderNamedByLongPathsAreTakenWhole) {
  ScratchDir near, deep;
  write_h2co_turbomole_files(near);
  const std::string folder = test_support::long_folder(4);
  fs::create_directories(deep.file(folder + "inputs"));
  fs::create_directories(deep.file(folder + "geometries"));
  for (const char* name : {"coord", "modes", "aoforce.out"}) deep.write(folder + "inputs/" + name, near.read(name));
  const std::string control = "fcal = 'tm', bdelta = 1, edelta = 1, delta = 0.05";
  const auto short_run = run_process(FALMONT_PROGRAM, {}, near.path(),
                                     input("workdir = ' ', " + control, "allmodes = .true.", turbomole_files));
  ASSERT_EQ(short_run.status, 0) << short_run.out << short_run.err;
  const std::string in = "'" + folder + "inputs/";
  const auto long_run = run_process(
      FALMONT_PROGRAM, {}, deep.path(),
      input("workdir = '" + folder + "geometries', " + control, "allmodes = .true.",
            "fcoord = " + in + "coord', fmodes = " + in + "modes', fforce = " + in + "aoforce.out'"));
  ASSERT_EQ(long_run.status, 0) << long_run.out << long_run.err;
  for (const char* name : {"orig.coord", "p01_0.05.coord", "m06_0.05.coord"})
    EXPECT_EQ(deep.read(folder + "geometries/" + name), near.read(name)) << name;
  EXPECT_EQ(deep.read(folder + "geometries/pelvark.out"), near.read("pelvark.out"));
}

TEST(Falmont, ReducedMassFileReplacesTheAnalysisValuesAndThreeAtomsGiveOneDigit) {
  ScratchDir dir;
  const std::vector<Atom> water = {{"O", 0.0, 0.0, 0.2214, 15.99491},
                                   {"H", 0.0, 1.4309, -0.8857, 1.00797},
                                   {"H", 0.0, -1.4309, -0.8857, 1.00797}};
  dir.write("coord", turbomole_fixtures::coord_text(water));
  dir.write("modes", turbomole_fixtures::modes_text(9, mode_coefficient));
  dir.write("aoforce.out", turbomole_fixtures::aoforce_text(water, {{0, 0, 0, 0, 0, 0}, {1595.5, 3656.2, 3755.7}},
                                                            {{1, 1, 1, 1, 1, 1}, {1.082, 1.045, 1.083}}, true));
  const double redmas[9] = {1, 1, 1, 1, 1, 1, 2.25, 4.0, 6.25};
  dir.write("redmas", "$reduced masses\n 1.0 1.0 1.0 1.0 1.0 1.0\n 2.25 4.0 6.25\n");
  fs::create_directory(dir.file("out"));
  const auto r =
      run_process(FALMONT_PROGRAM, {}, dir.path(),
                  input("workdir = '  out', fcal = 'TURB', bdelta = 1, edelta = 1, delta = 0.2, ndipl = 3",
                        "allmodes = .true.", turbomole_files + ", fredmas = 'redmas'"));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto list = lines_of(dir.read("out/pelvark.out"));
  ASSERT_EQ(list.size(), 16u);
  EXPECT_EQ(list[0], "Begin      Mode:         1");
  EXPECT_EQ(list[1], "End        Mode:         3");
  EXPECT_EQ(list[6], "Number of modes:         3");
  EXPECT_EQ(list[8], "Excited   state:         3");
  EXPECT_EQ(std::vector<std::string>(list.begin() + 10, list.end()),
            (std::vector<std::string>{"p1_0.2", "m1_0.2", "p2_0.2", "m2_0.2", "p3_0.2", "m3_0.2"}));
  const Geometry p3 = read_geometry(dir.file("out/p3_0.2.coord"));
  EXPECT_EQ(p3.symbol[0], "o");  // lowercased
  EXPECT_NEAR(p3.x[1][1], 1.4309 + 0.2 * mode_coefficient(5, 9) / std::sqrt(redmas[8] * amu), 1e-13);
  EXPECT_FALSE(fs::exists(dir.file("orig.coord")));
}

// The DUSH file of formaldehyde: the final geometry and the masses of the
// NWChem ground-state run, and the mass-weighted modes from its Hessian
// diagonalised by LAPACK.
struct Dush {
  int natom = 4;
  rt::Array<double, 2> x{"x", 3, 4};
  rt::Array<double, 1> mass{"mass", 4};
  std::vector<std::string> symbol;
  rt::Array<double, 2> c{"c", 12, 12};
  std::string text;
};

Dush h2co_dush() {
  Dush d;
  const std::string out = KVX_EXAMPLE_DIR "/h2co_s0.out";
  int info = 0;
  rt::Array<int, 1> nat("nat", 4);
  rt::Array<double, 2> fc("fc", 12, 12);
  lib::qm_file_nat(out, 4, nat, info);
  lib::qm_file_coord(out, 4, d.x, info);
  lib::qm_file_mass(out, 4, d.mass, info);
  lib::qm_file_fc(out, 4, fc, info);
  EXPECT_EQ(info, 0);
  rt::Array<double, 2> fcm("fcm", 12, 12);
  for (int i = 1; i <= 12; ++i)
    for (int j = 1; j <= 12; ++j) fcm(i, j) = fc(i, j) / std::sqrt(d.mass((i + 2) / 3) * d.mass((j + 2) / 3));
  d.c = test_support::lapack_eigen(fcm).second;
  char buf[128];
  d.text = "    4\n";
  for (int a = 1; a <= 4; ++a) {
    d.symbol.push_back(std::string(lib::element_symbols[static_cast<std::size_t>(nat(a))]));
    std::snprintf(buf, sizeof buf, "%20.14f%20.14f%20.14f  %-2s %12.6f\n", d.x(1, a), d.x(2, a), d.x(3, a),
                  d.symbol.back().c_str(), d.mass(a));
    d.text += buf;
  }
  d.text += " mass-weighted normal modes\n";
  for (int i = 1; i <= 12; ++i) {
    for (int j = 1; j <= 12; ++j) {
      std::snprintf(buf, sizeof buf, "%16.10f  ", d.c(i, j));
      d.text += buf;
      d.c(i, j) = std::strtod(buf, nullptr);  // the value as the file holds it
    }
    d.text += "\n";
  }
  for (int a = 1; a <= 4; ++a) {
    // the geometry and masses as the file holds them
    std::snprintf(buf, sizeof buf, "%20.14f %20.14f %20.14f %12.6f", d.x(1, a), d.x(2, a), d.x(3, a), d.mass(a));
    std::istringstream(buf) >> d.x(1, a) >> d.x(2, a) >> d.x(3, a) >> d.mass(a);
  }
  return d;
}

TEST(Falmont, DushPathDisplacesFormaldehydeAlongItsMassWeightedModes) {
  ScratchDir dir;
  const Dush d = h2co_dush();
  dir.write("h2co.dush", d.text);
  // fcal holds four characters: DUSHIN is DUSH. Steps -1, 0 and 1.
  const auto r = run_process(FALMONT_PROGRAM, {}, dir.path(),
                             input("workdir = '.', fcal = 'DUSHIN', bdelta = -1, edelta = 1, delta = 0.05",
                                   "allmodes = .false., bmode = 7, emode = 12", "fdush = 'h2co.dush'"));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto list = lines_of(dir.read("pelvark.out"));
  ASSERT_EQ(list.size(), 10u + 36u);
  EXPECT_EQ(list[2], "Begin      Mode:        -1");
  EXPECT_EQ(list[7], "Number of files:        37");
  EXPECT_EQ(list[10], "p01_-0.05");
  EXPECT_EQ(list[11], "m01_-0.05");
  EXPECT_EQ(list[22], "p01_0.");
  EXPECT_EQ(list[45], "m06_0.05");

  for (int k = -1; k <= 1; ++k)
    for (int j = 7; j <= 12; ++j) {
      const std::string step = k == -1 ? "-0.05" : k == 0 ? "0." : "0.05";
      const std::string number = "0" + std::to_string(j - 6);
      const Geometry plus = read_geometry(dir.file("p" + number + "_" + step + ".coord"));
      const Geometry minus = read_geometry(dir.file("m" + number + "_" + step + ".coord"));
      for (int a = 1; a <= 4; ++a) {
        EXPECT_EQ(plus.symbol[a - 1], rt::to_lower(d.symbol[a - 1]));
        for (int l = 1; l <= 3; ++l) {
          const double shift = 0.05 * k * d.c(3 * (a - 1) + l, j) / std::sqrt(d.mass(a) * amu);
          EXPECT_NEAR(plus.x[a - 1][l - 1], d.x(l, a) + shift, 1e-13) << j << k << a << l;
          EXPECT_NEAR(minus.x[a - 1][l - 1], d.x(l, a) - shift, 1e-13) << j << k << a << l;
        }
      }
    }
}

TEST(Falmont, KeepsTheFullStepWhereTheListPrintsFiveDecimals) {
  ScratchDir dir;
  write_h2co_turbomole_files(dir);
  const auto r = run_process(FALMONT_PROGRAM, {}, dir.path(),
                             input("workdir = '', fcal = 'tm', bdelta = 2, edelta = 2, delta = 0.0123456789",
                                   "allmodes = .false., bmode = 8, emode = 8", turbomole_files));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto list = lines_of(dir.read("pelvark.out"));
  ASSERT_EQ(list.size(), 12u);
  // The fixed columns round; the step after them is exact (17 digits). The
  // mode number has the one digit of emode.
  EXPECT_EQ(list[4], "Delta          :   0.01235   1.2345678900000000E-02");
  EXPECT_EQ(list[10], "p2_0.0246913578");
  const Geometry plus = read_geometry(dir.file("p2_0.0246913578.coord"));
  const double shift = 2 * 0.0123456789 * mode_coefficient(9, 8) / std::sqrt(h2co_redmas[1][1] * amu);
  EXPECT_NEAR(plus.x[2][2], h2co[2].z + shift, 1e-13);
}

TEST(Falmont, AnEmptyRangeWritesTheHeaderAndTheReferenceOnly) {
  ScratchDir dir;
  write_h2co_turbomole_files(dir);
  const auto r = run_process(FALMONT_PROGRAM, {}, dir.path(),
                             input("workdir = ' ', fcal = 'tm', bdelta = 2, edelta = 1, delta = 0.05",
                                   "allmodes = .true.", turbomole_files));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto list = lines_of(dir.read("pelvark.out"));
  ASSERT_EQ(list.size(), 10u);
  EXPECT_EQ(list[7], "Number of files:         1");
  EXPECT_EQ(list[9], "orig");
  EXPECT_TRUE(fs::exists(dir.file("orig.coord")));
}

// Every refusal comes before any output: the working directory keeps only
// the inputs the test wrote.
TEST(Falmont, RefusesBadInputWithAMessageAndWritesNothing) {
  struct Case {
    std::string what;
    std::string stdin_text;
    int status;
    std::string printed;  // part of standard output, or of standard error for status 2
  };
  const std::string control = "workdir = ' ', fcal = 'tm', bdelta = 1, edelta = 1, delta = 0.05";
  const std::vector<Case> cases = {
      {"a missing key", input(control, "allmodes = .true.", turbomole_files, "flog = 'log'"), 1,
       "The key dfile (&outputfile) is not given"},
      {"a missing mode key", input(control, "bmode = 7", turbomole_files), 1, "The key emode (&calmodes) is not given"},
      {"an excited state below 1", input(control + ", ndipl = 0", "allmodes = .true.", turbomole_files), 1,
       "ndipl = 0: the excited state counts from 1"},
      {"a first mode below 7", input(control, "bmode = 3, emode = 8", turbomole_files), 1,
       "bmode = 3: the first mode must be 7 or higher"},
      {"a last mode past 3N", input(control, "bmode = 7, emode = 13", turbomole_files), 1,
       "emode = 13 is larger than the number of modes, 12"},
      {"a step too long to name",
       input("fcal = 'tm', bdelta = 1, edelta = 1, delta = 2.0e9", "allmodes = .true.", turbomole_files), 1,
       "is too large for a file name"},
      {"a missing coordinate file",
       input(control, "allmodes = .true.", "fcoord = 'nocoord', fmodes = 'modes', fforce = 'aoforce.out'"), 1,
       "\n Sorry, there is no file 'nocoord'! Stop!\n\n"},
      {"a missing DUSH file",
       input("fcal = 'DUSH', bdelta = 1, edelta = 1, delta = 0.05", "allmodes = .true.", "fdush = 'h2co.dush'"), 1,
       " Sorry, there is no file 'h2co.dush'! Stop!"},
      {"an unknown element",
       input(control, "allmodes = .true.", "fcoord = 'badcoord', fmodes = 'modes', fforce = 'aoforce.out'"), 1,
       " atomic number assignment from element symbol failed"},
      {"a workdir that does not exist",
       input("workdir = 'nodir', fcal = 'tm', bdelta = 1, edelta = 1, delta = 0.05", "allmodes = .true.",
             turbomole_files),
       2, "nodir/pelvark.out"},
      // A blank workdir is the working directory, written "./".
      {"a list in a missing folder", input(control, "allmodes = .true.", turbomole_files, "dfile = 'sub/list'"), 2,
       "'./sub/list'"},
      {"a group out of order", "&calmodes allmodes = .true. /\n&control fcal = 'tm' /\n", 2, "&calmodes"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    write_h2co_turbomole_files(dir);
    dir.write("badcoord", "$coord\n 0 0 0 c\n 0 0 1 xx\n 0 1 0 h\n 1 0 0 h\n$end\n");
    const auto r = run_process(FALMONT_PROGRAM, {}, dir.path(), c.stdin_text);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out << r.err;
    const std::string& shown = c.status == 2 ? r.err : r.out;
    EXPECT_NE(shown.find(c.printed), std::string::npos) << c.what << "\n" << r.out << r.err;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"aoforce.out", "badcoord", "coord", "modes"})) << c.what;
  }
}

// No file the run reads may be one it writes (the list, the reference or a
// displaced geometry, in workdir): the run stops with status 1 before it
// writes anything, naming the key and both files.
TEST(Falmont, AnInputThatIsAlsoAnOutputStopsTheRunBeforeAnythingIsWritten) {
  struct Row {
    const char* sentence;
    const char* moved_to;  // where the file of the key is put ("" leaves it)
    const char* key;
    const char* link;       // the key's file a link to moved_to
    std::string stdin_text;
    const char* message;
  };
  const std::string control = "workdir = ' ', fcal = 'tm', bdelta = 1, edelta = 1, delta = 0.05";
  const std::vector<Row> rows = {
      {"the list named as the coordinate file", "", "", "",
       input(control, "allmodes = .true.", turbomole_files, "dfile = 'coord'"),
       "fcoord 'coord' is the file ./coord (dfile) that"},
      {"the coordinate file named as the reference geometry", "orig.coord", "coord", "",
       input(control, "allmodes = .true.", "fcoord = 'orig.coord', fmodes = 'modes', fforce = 'aoforce.out'"),
       "fcoord 'orig.coord' is the file ./orig.coord that"},
      {"the mode file a link to a displaced geometry", "p01_0.05.coord", "modes", "modes",
       input(control, "allmodes = .true.", turbomole_files), "fmodes 'modes' is the file ./p01_0.05.coord that"},
      {"the analysis in workdir under a displaced geometry's name", "sub/m06_0.05.coord", "aoforce.out", "",
       input("workdir = 'sub', fcal = 'tm', bdelta = 1, edelta = 1, delta = 0.05", "allmodes = .true.",
             "fcoord = 'coord', fmodes = 'modes', fforce = 'sub/m06_0.05.coord'"),
       "fforce 'sub/m06_0.05.coord' is the file sub/m06_0.05.coord that"},
  };
  for (const Row& row : rows) {
    ScratchDir dir;
    write_h2co_turbomole_files(dir);
    fs::create_directory(dir.file("sub"));
    if (*row.key != '\0') fs::rename(dir.file(row.key), dir.file(row.moved_to));
    if (*row.link != '\0') fs::create_symlink(row.moved_to, dir.file(row.link));
    const auto before = test_support::directory_snapshot(dir.path());
    const auto r = run_process(FALMONT_PROGRAM, {}, dir.path(), row.stdin_text);
    EXPECT_EQ(r.status, 1) << row.sentence << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find(std::string("Error! ") + row.message + " this run writes"), std::string::npos)
        << row.sentence << "\n" << r.out;
    EXPECT_EQ(test_support::directory_snapshot(dir.path()), before) << row.sentence;
  }
}

// Two results of one run under one name (the list named as a geometry, or
// two steps too close to tell apart in the names' ten decimals): the run
// stops with status 1 before it writes anything, naming both, where it
// would have ended 0 with one of them lost.
TEST(Falmont, TwoResultsUnderOneNameStopTheRunBeforeAnythingIsWritten) {
  struct Row {
    const char* sentence;
    std::string stdin_text;
    std::string message;
  };
  const std::string control = "workdir = ' ', fcal = 'tm', bdelta = 1, edelta = 1, delta = 0.05";
  const std::vector<Row> rows = {
      {"the list named as the reference geometry",
       input(control, "allmodes = .true.", turbomole_files, "dfile = 'orig.coord'"),
       "./orig.coord (dfile) and ./orig.coord, which are one file"},
      {"the list named as a displaced geometry",
       input(control, "allmodes = .true.", turbomole_files, "dfile = 'p03_0.05.coord'"),
       "./p03_0.05.coord (dfile) and ./p03_0.05.coord, which are one file"},
      {"the list named as the reference geometry, spelled otherwise",
       input(control, "allmodes = .true.", turbomole_files, "dfile = 'sub/../orig.coord'"),
       "./sub/../orig.coord (dfile) and ./orig.coord, which are one file"},
      {"two steps whose names are alike",
       input("workdir = ' ', fcal = 'tm', bdelta = 1, edelta = 2, delta = 1.0e-11", "bmode = 7, emode = 7",
             turbomole_files),
       "./p1_0..coord and ./p1_0..coord, which are one file"},
  };
  for (const Row& row : rows) {
    ScratchDir dir;
    write_h2co_turbomole_files(dir);
    fs::create_directory(dir.file("sub"));
    const auto before = test_support::directory_snapshot(dir.path());
    const auto r = run_process(FALMONT_PROGRAM, {}, dir.path(), row.stdin_text);
    EXPECT_EQ(r.status, 1) << row.sentence << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find("Error! This run writes " + row.message + ", so one of the two would be lost.\n"
                         "Give them names of their own in the input. Stop!\n"),
              std::string::npos)
        << row.sentence << "\n" << r.out;
    EXPECT_EQ(test_support::directory_snapshot(dir.path()), before) << row.sentence;
  }
}

// A directory or a file the user may not read, named as an input, is
// refused as what it is, before anything is read or written; a missing file
// keeps its own stop (above).
TEST(Falmont, AnInputThatIsADirectoryOrUnreadableIsNamedForWhatItIs) {
  struct Row {
    const char* sentence;
    std::string stdin_text;
    const char* unreadable;  // a file the run may not read ("": none)
    std::string message;
  };
  const std::string control = "workdir = ' ', fcal = 'tm', bdelta = 1, edelta = 1, delta = 0.05";
  const std::vector<Row> rows = {
      {"a directory as the coordinate file",
       input(control, "allmodes = .true.", "fcoord = 'sub', fmodes = 'modes', fforce = 'aoforce.out'"), "",
       "fcoord names 'sub', which cannot be opened for reading: it is a directory"},
      {"a directory as the DUSH file",
       input("fcal = 'DUSH', bdelta = 1, edelta = 1, delta = 0.05", "allmodes = .true.", "fdush = 'sub'"), "",
       "fdush names 'sub', which cannot be opened for reading: it is a directory"},
      {"a mode file the user may not read", input(control, "allmodes = .true.", turbomole_files), "modes",
       "fmodes names 'modes', which cannot be opened for reading: Permission denied"},
  };
  for (const Row& row : rows) {
    ScratchDir dir;
    write_h2co_turbomole_files(dir);
    fs::create_directory(dir.file("sub"));
    const auto before = test_support::directory_snapshot(dir.path());
    const auto r = *row.unreadable == '\0'
                       ? run_process(FALMONT_PROGRAM, {}, dir.path(), row.stdin_text)
                       : test_support::run_process_unable_to_read(dir.file(row.unreadable), FALMONT_PROGRAM, {},
                                                                  dir.path(), row.stdin_text);
    EXPECT_EQ(r.status, 2) << row.sentence << "\n" << r.out << r.err;
    EXPECT_NE(r.err.find(row.message), std::string::npos) << row.sentence << "\n" << r.err;
    EXPECT_EQ(r.out, "") << row.sentence;
    EXPECT_EQ(test_support::directory_snapshot(dir.path()), before) << row.sentence;
  }
}

// A list that cannot take its place (its name is the directory itself)
// ends the run after every geometry is written: none of them replaces an
// earlier one, and no temporary is left.
TEST(Falmont, AFailedRunLeavesEveryEarlierGeometry) {
  ScratchDir dir;
  write_h2co_turbomole_files(dir);
  std::vector<std::string> geometries = {"orig.coord"};
  for (int m = 1; m <= 6; ++m)
    for (const char* sign : {"p", "m"})
      geometries.push_back(std::string(sign) + "0" + std::to_string(m) + "_0.05.coord");
  for (const std::string& name : geometries) dir.write(name, "earlier " + name + "\n");
  const auto r = run_process(FALMONT_PROGRAM, {}, dir.path(),
                             input("workdir = ' ', fcal = 'tm', bdelta = 1, edelta = 1, delta = 0.05",
                                   "allmodes = .true.", turbomole_files, "dfile = '/'"));
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  for (const std::string& name : geometries) EXPECT_EQ(dir.read(name), "earlier " + name + "\n") << name;
  EXPECT_EQ(test_support::hidden_names(dir.path()), std::vector<std::string>{});
}

// Damaged Turbomole files and absurd numbers: each refused with exit 1 and
// a message that names the file and what it found, before anything is
// written.
TEST(Falmont, RefusesDamagedFilesAndAbsurdNumbersBeforeWritingAnything) {
  struct Case {
    std::string what;
    std::function<void(const ScratchDir&)> damage;
    std::string printed;
  };
  const auto replace_in = [](const ScratchDir& dir, const std::string& file, const std::string& from,
                             const std::string& to) { dir.write(file, test_support::replaced(dir.read(file), from, to)); };
  const std::vector<Case> cases = {
      {"a blank line inside a mode block of aoforce.out",
       [&](const ScratchDir& d) { replace_in(d, "aoforce.out", "\n     symmetry", "\n\n     symmetry"); },
       "Error! aoforce.out, line 41: the reduced masses of modes 1 to 6 should stand here, 3N + 12 lines below "
       "their frequencies (line 17) for N = 4 atoms, but the line reads ''."},
      {"a coordinate file with one atom fewer",
       [](const ScratchDir& d) {
         d.write("coord", turbomole_fixtures::coord_text({h2co[0], h2co[1], h2co[2]}));
       },
       "Error! The files do not describe the same molecule: 'coord' holds 3 atoms, the normal-mode file 'modes' 4 "
       "(36 lines of mode rows), the vibrational analysis 'aoforce.out' 4 (under ATOMIC WEIGHTS). Stop!"},
      {"a normal-mode file with a line missing",
       [&](const ScratchDir& d) { replace_in(d, "modes", "$vibrational normal modes\n", "$vibrational normal modes\n\n"); },
       "the normal-mode file 'modes' 37 lines of mode rows, which fit no atom count"},
      {"a reduced mass of zero",
       [](const ScratchDir& d) {
         d.write("aoforce.out", turbomole_fixtures::aoforce_text(
                                    h2co, h2co_freq, {h2co_redmas[0], {1.366, 0.0, 2.751, 8.212, 1.046, 1.101}}, true));
       },
       "Error! Mode 8 has the reduced mass 0.00000000E+00 amu in 'aoforce.out'"},
      {"a coordinate of 1e308 bohr",
       [&](const ScratchDir& d) { replace_in(d, "coord", "    0.00000000000000", "  1.0e308"); },
       " Error! 'coord', line 2: the x coordinate of atom 1, in bohr reads 1.00000000E+308; a coordinate is a number "
       "within 1e+10 in size (no molecule spans a metre). Stop!\n"},
      {"a coordinate of 2^63 bohr",
       [&](const ScratchDir& d) { replace_in(d, "coord", "    0.00000000000000", "9223372036854775808."); },
       " Error! 'coord', line 2: the x coordinate of atom 1, in bohr reads 9.22337204E+18;"},
      {"a coordinate with a decimal comma",
       [&](const ScratchDir& d) { replace_in(d, "coord", "    0.00000000000000", "  7,8 "); },
       "Error! coord, line 2: atom 1 should be x, y, z (bohr, with decimal points) and an element symbol, but its "
       "symbol reads '-1'. Stop!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_h2co_turbomole_files(dir);
    c.damage(dir);
    const auto r = run_process(FALMONT_PROGRAM, {}, dir.path(),
                               input("workdir = ' ', fcal = 'tm', bdelta = 1, edelta = 1, delta = 0.05",
                                     "allmodes = .true.", turbomole_files));
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(c.printed), std::string::npos) << r.out << r.err;
    for (const auto& e : fs::directory_iterator(dir.path()))
      EXPECT_NE(e.path().extension(), ".coord") << e.path();
    EXPECT_FALSE(fs::exists(dir.file("pelvark.out")));
  }
}

// A normal-mode file cut inside its last record (12 coordinates: 36 records
// of mode rows after the data-group line, the last holding two values) has
// lost digits of its last coefficient, which "f15.10" would read as a
// smaller number: the run ends with a run-time error naming the file and
// line 37, before anything is written.
TEST(Falmont, ANormalModeFileCutInsideItsLastRecordIsRefused) {
  ScratchDir dir;
  write_h2co_turbomole_files(dir);
  const std::string modes = dir.read("modes");
  const std::size_t end = modes.rfind("$end");
  ASSERT_NE(end, std::string::npos);
  dir.write("modes", modes.substr(0, end - 6));  // the line end and five digits
  const auto r = run_process(FALMONT_PROGRAM, {}, dir.path(),
                             input("workdir = ' ', fcal = 'tm', bdelta = 1, edelta = 1, delta = 0.05",
                                   "allmodes = .true.", turbomole_files));
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("'modes', line 37: the file ends inside this line"), std::string::npos) << r.err;
  for (const auto& e : fs::directory_iterator(dir.path())) EXPECT_NE(e.path().extension(), ".coord") << e.path();
  EXPECT_FALSE(fs::exists(dir.file("pelvark.out")));
}

// A scan that cannot be written is refused before its first file, with the
// counts and the size: 1.6e8 steps of six modes need about 2e9 files of 324
// bytes, some 8 TB in blocks of 4 kB, more files or bytes than a test
// machine's disk holds; 2e9 steps give more files than the list can count.
TEST(Falmont, RefusesAScanTheFolderCannotHold) {
  struct Case {
    std::string edelta;
    std::string printed;
  };
  const std::vector<Case> cases = {
      // 6 x 1.6e8 x 2 + 1 files of 32 + 4 x 73 bytes, and the list's header.
      {"160000000", " Error! falmont would write 1920000001 coordinate files and their list, 622080000597 bytes ("},
      {"2000000000", " Error! falmont would write 24000000001 coordinate files and their list, 7776000000597 bytes "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edelta);
    ScratchDir dir;
    write_h2co_turbomole_files(dir);
    const auto r = run_process(FALMONT_PROGRAM, {}, dir.path(),
                               input("workdir = ' ', fcal = 'tm', bdelta = 1, edelta = " + c.edelta + ", delta = 1e-9",
                                     "allmodes = .true.", turbomole_files));
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.out.find(c.printed), 0u) << r.out;
    EXPECT_NE(r.out.find("Give fewer modes (bmode, emode) or steps (bdelta, edelta). Stop!"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.file("orig.coord")));
    EXPECT_FALSE(fs::exists(dir.file("pelvark.out")));
  }
}

// The inode and size of every file in the folder but the hidden ones, by
// name: the earlier geometries as they stand (a result file is never
// written in place).
std::map<std::string, std::pair<std::uintmax_t, std::uintmax_t>> visible_files(const ScratchDir& dir) {
  std::map<std::string, std::pair<std::uintmax_t, std::uintmax_t>> files;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    const std::string name = e.path().filename();
    struct stat st {};
    if (name[0] == '.' || ::lstat(e.path().c_str(), &st) != 0) continue;
    files[name] = {st.st_ino, static_cast<std::uintmax_t>(st.st_size)};
  }
  return files;
}

// Whether the process stands stopped (state T in /proc/PID/stat).
bool stands_stopped(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all;
  std::getline(in, all);
  const std::size_t close = all.rfind(')');
  return close != std::string::npos && close + 2 < all.size() && all[close + 2] == 'T';
}

// A scan of 3,613 geometries killed with SIGKILL while it writes them, past
// the 300th: every geometry written so far waits unnamed for the end of the
// run, so nothing of the run is left in the folder, and the earlier
// geometries stand as they were. The run is stopped (SIGSTOP) once it has
// written 300, so that it cannot go on while the folder is looked at; a
// trial in which the run had already begun to put its files in place (on a
// loaded machine the count may lag), or had ended, is made again.
TEST(Falmont, AScanOfThousandsOfGeometriesKilledWhileItWritesLeavesNothing) {
  {
    ScratchDir probe;
    if (!test_support::makes_unnamed_files(probe.path())) GTEST_SKIP() << probe.path() << " makes no unnamed files";
  }
  bool caught = false;
  for (int trial = 1; trial <= 5 && !caught; ++trial) {
    ScratchDir dir;
    write_h2co_turbomole_files(dir);
    for (const char* name : {"orig.coord", "p01_0.05.coord", "m06_-5..coord"}) dir.write(name, "earlier\n");
    const auto before = visible_files(dir);
    test_support::ChildProcess run(FALMONT_PROGRAM, {}, dir.path(),
                                   input("workdir = ' ', fcal = 'tm', bdelta = -150, edelta = 150, delta = 0.05",
                                         "allmodes = .true.", turbomole_files));
    int written = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (run.running() && written <= 300 && std::chrono::steady_clock::now() < deadline)
      written = test_support::unnamed_files(run.pid(), dir.path()).count;
    if (written <= 300) continue;  // the run ended first
    run.send(SIGSTOP);
    const auto stop_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!stands_stopped(run.pid()) && std::chrono::steady_clock::now() < stop_deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(stands_stopped(run.pid())) << "trial " << trial << ": the run did not stop";
    const bool committing = visible_files(dir) != before || !test_support::hidden_names(dir.path()).empty();
    run.send(SIGKILL);
    EXPECT_EQ(run.wait(60).signal, SIGKILL) << "trial " << trial;
    if (committing) continue;
    caught = true;
    EXPECT_EQ(visible_files(dir), before) << "trial " << trial;
    EXPECT_EQ(test_support::hidden_names(dir.path()), std::vector<std::string>{}) << "trial " << trial;
  }
  EXPECT_TRUE(caught) << "in none of five trials was the run caught while it wrote its geometries";
}

// Two runs that write the same scan into one folder at the same time (3,998
// geometries over an earlier scan, the second run started 0 to 450 ms after
// the first, at random): both end with status 0, and the folder holds one
// whole scan, that of the run that put its files in place last, and no
// hidden name. Each run reads a geometry of its own, so that every file but
// the list tells which run wrote it. (bench/concurrent_commits.sh runs
// many more trials, by hand.)
TEST(Falmont, TwoRunsThatWriteOneScanAtOnceLeaveOneWholeScan) {
  const auto scan_of = [](const std::string& coord) {
    return input("workdir = ' ', fcal = 'tm', bdelta = -166, edelta = 166, delta = 0.05", "allmodes = .true.",
                 "fcoord = '" + coord + "', fmodes = 'modes', fforce = 'aoforce.out'",
                 "dfile = 'pelvark.out', flog = 'log." + coord + "'");
  };
  const auto write_inputs = [](const ScratchDir& dir) {
    write_h2co_turbomole_files(dir);
    for (const auto& [name, shift] : {std::pair{"coord.e", 1e-8}, std::pair{"coord.a", 2e-8}, std::pair{"coord.b", 3e-8}}) {
      std::vector<Atom> moved = h2co;
      moved[0].z += shift;
      dir.write(name, turbomole_fixtures::coord_text(moved));
    }
  };
  // The scan that each run writes alone.
  const auto results_in = [](const ScratchDir& dir) {
    std::map<std::string, std::string> results;
    for (auto& [name, text] : test_support::directory_snapshot(dir.path()))
      if (name.ends_with(".coord") || name == "pelvark.out") results[name] = std::move(text);
    return results;
  };
  std::map<std::string, std::map<std::string, std::string>> alone;
  for (const char* run : {"coord.e", "coord.a", "coord.b"}) {
    ScratchDir dir;
    write_inputs(dir);
    ASSERT_EQ(run_process(FALMONT_PROGRAM, {}, dir.path(), scan_of(run)).status, 0) << run;
    alone[run] = results_in(dir);
  }
  ASSERT_EQ(alone["coord.a"].size(), 3998u);
  std::mt19937 random(75);
  std::uniform_int_distribution<int> offset_ms(0, 450);
  for (int trial = 1; trial <= 4; ++trial) {
    const int offset = offset_ms(random);
    const std::string sentence = "trial " + std::to_string(trial) + ", second run " + std::to_string(offset) + " ms after";
    ScratchDir dir;
    write_inputs(dir);
    ASSERT_EQ(run_process(FALMONT_PROGRAM, {}, dir.path(), scan_of("coord.e")).status, 0);
    test_support::ChildProcess first(FALMONT_PROGRAM, {}, dir.path(), scan_of("coord.a"));
    std::this_thread::sleep_for(std::chrono::milliseconds(offset));
    test_support::ChildProcess second(FALMONT_PROGRAM, {}, dir.path(), scan_of("coord.b"));
    const auto a = first.wait(300), b = second.wait(300);
    EXPECT_EQ(a.status, 0) << sentence << a.err;
    EXPECT_EQ(b.status, 0) << sentence << b.err;
    const auto results = results_in(dir);
    EXPECT_TRUE(results == alone["coord.a"] || results == alone["coord.b"]) << sentence << ": a mixed scan";
    EXPECT_EQ(test_support::hidden_names(dir.path()), std::vector<std::string>{}) << sentence;
  }
}

// Something of another process's (a file, a symbolic link or a hard link to
// a foreign file, a FIFO) put under a geometry's hidden name while the run
// puts its files in place, after the first of them has moved or just as one
// moves: the run ends with exit 2, naming the geometry, the geometries that
// had moved go back, so that every earlier one stands under its name as it
// was, and the stranger is left where it was put, untouched; the same on a
// file system without unnamed files.
TEST(Falmont, ATemporaryReplacedDuringTheCommitEndsTheRunAndLeavesEveryEarlierGeometry) {
  struct Row {
    bool named;
    const char* when;
    const char* what;
  };
  const Row rows[] = {{false, "between", "file"}, {false, "between", "symlink"}, {false, "between", "hardlink"},
                      {false, "between", "fifo"}, {false, "at", "file"},         {false, "at", "symlink"},
                      {false, "at", "hardlink"},  {false, "at", "fifo"},         {true, "between", "symlink"},
                      {true, "at", "file"}};
  const std::string scan = input("workdir = ' ', fcal = 'tm', bdelta = 1, edelta = 2, delta = 0.05",
                                 "allmodes = .true.", turbomole_files);
  for (const bool named : {false, true}) {
    const test_support::WithoutUnnamedFiles temporaries(named);
    ScratchDir dir;
    write_h2co_turbomole_files(dir);
    ASSERT_EQ(run_process(FALMONT_PROGRAM, {}, dir.path(), scan).status, 0);
    const std::string foreign = dir.write("foreign", "foreign\n");
    const auto earlier = visible_files(dir);
    for (const Row& row : rows) {
      if (row.named != named) continue;
      const std::string kind = row.what;
      const std::string sentence = kind + " " + row.when + (named ? ", named temporaries" : "");
      const test_support::StrangerAtCommit stranger(kind, row.when, foreign);
      const auto r = run_process(FALMONT_PROGRAM, {}, dir.path(), scan);
      EXPECT_EQ(r.status, 2) << sentence << "\n" << r.out << r.err;
      EXPECT_NE(r.err.find("cannot write file './"), std::string::npos) << sentence << "\n" << r.err;
      EXPECT_NE(r.err.find("was replaced by another file"), std::string::npos) << sentence << "\n" << r.err;
      EXPECT_EQ(visible_files(dir), earlier) << sentence;
      const std::vector<std::string> hidden = test_support::hidden_names(dir.path());
      ASSERT_EQ(hidden.size(), 1u) << sentence << ": the stranger alone";
      struct stat st {};
      ASSERT_EQ(::lstat(dir.file(hidden[0]).c_str(), &st), 0) << sentence;
      EXPECT_EQ(S_ISFIFO(st.st_mode), kind == "fifo") << sentence;
      EXPECT_EQ(S_ISLNK(st.st_mode), kind == "symlink") << sentence;
      if (kind == "file") {
        EXPECT_EQ(dir.read(hidden[0]), "stranger\n") << sentence;
      }
      fs::remove(dir.file(hidden[0]));
    }
  }
}

// The tables falmont reads by fixed columns, damaged as hand edits, copies
// and transfers damage files at their first, an inner and their last row:
// the rows of the normal-mode file, the frequency and reduced-mass records of
// the vibrational analysis (Turbomole path), the rows of the DUSH file's mode
// matrix (DUSH path); and every input, the input groups too, with CRLF line
// ends. Each copy writes the geometries and the list of the whole files, or
// is refused naming the file and the damaged line, writing nothing.
TEST(Falmont, ADamagedRowIsReadAsTheWholeFileOrRefusedNamingItsLine) {
  struct Path {
    const char* what;
    std::string groups;
    std::function<void(const ScratchDir&)> write;
  };
  const Dush d = h2co_dush();
  const Path paths[] = {
      {"Turbomole", input("workdir = ' ', fcal = 'tm', bdelta = 1, edelta = 1, delta = 0.05", "allmodes = .true.",
                          turbomole_files),
       [](const ScratchDir& dir) { write_h2co_turbomole_files(dir); }},
      {"DUSH", input("workdir = ' ', fcal = 'DUSH', bdelta = 1, edelta = 1, delta = 0.05", "allmodes = .true.",
                     "fdush = 'h2co.dush'"),
       [&](const ScratchDir& dir) { dir.write("h2co.dush", d.text); }},
  };
  // What a run leaves beside its inputs.
  const auto run = [](const Path& p, const std::string& file, const std::string& text) {
    ScratchDir dir;
    p.write(dir);
    const auto inputs = test_support::directory_snapshot(dir.path());
    if (!file.empty()) dir.write(file, text);
    const auto r = run_process(FALMONT_PROGRAM, {}, dir.path(), p.groups);
    std::string written;
    for (const auto& [name, content] : test_support::directory_snapshot(dir.path()))
      if (!inputs.count(name)) written += name + ":\n" + content;
    return test_support::Outcome{r.status, r.out + r.err, written};
  };
  for (const Path& p : paths) {
    SCOPED_TRACE(p.what);
    const test_support::Outcome whole = run(p, "", "");
    ASSERT_EQ(whole.status, 0) << whole.said;
    ASSERT_NE(whole.results.find("pelvark.out"), std::string::npos);
    ScratchDir originals;
    p.write(originals);
    // A labelled record moved off its label's columns is not found: the
    // refusal names the file and where the search for it ended. A cut mode
    // file is refused by its count of rows.
    const auto cut = [](test_support::Damage d) { return d == test_support::Damage::cut_after_blank; };
    const auto any = [](test_support::Damage) { return true; };
    const auto damaged_in = [&](const std::string& file) {
      return [&, file](const std::string& copy) { return run(p, file, copy); };
    };
    int refused = 0;
    if (std::string(p.what) == "DUSH") {
      refused += test_support::expect_read_whole_or_refused(originals.read("h2co.dush"), "h2co.dush",
                                                            test_support::table_places(7, 18), whole,
                                                            damaged_in("h2co.dush"));
      // Rows doubled, dropped, numbers split, values blanked, decimal
      // commas: in the atom rows and the rows of the mode matrix.
      refused += test_support::expect_words_read_whole_or_refused(originals.read("h2co.dush"), "h2co.dush", 2, 5,
                                                                  false, whole, damaged_in("h2co.dush"));
      refused += test_support::expect_words_read_whole_or_refused(originals.read("h2co.dush"), "h2co.dush", 7, 18,
                                                                  false, whole, damaged_in("h2co.dush"));
    } else {
      // The same in the atoms of the coordinate file, the records of the
      // mode file (labelled by row and record) and the atomic weights.
      // A coordinate file that lost a row counts one atom fewer, a mode
      // file that gained or lost a record fits no atom count, and the
      // vibrational analysis counts its weights by their numbers: each is
      // refused as a file that does not describe the molecule of the others.
      const auto counted = [](test_support::Damage d) {
        return d == test_support::Damage::row_dropped || d == test_support::Damage::row_doubled ||
               d == test_support::Damage::rows_swapped;
      };
      refused += test_support::expect_words_read_whole_or_refused(originals.read("coord"), "coord", 2, 5, false,
                                                                  whole, damaged_in("coord"), counted);
      refused += test_support::expect_words_read_whole_or_refused(originals.read("modes"), "modes", 2, 37, true,
                                                                  whole, damaged_in("modes"), counted);
      const std::string weights = originals.read("aoforce.out");
      const int first_weight = test_support::line_holding(weights, "('*' denotes") + 1;
      refused += test_support::expect_words_read_whole_or_refused(weights, "aoforce.out", first_weight,
                                                                  first_weight + 3, true, whole,
                                                                  damaged_in("aoforce.out"), counted);
      refused += test_support::expect_read_whole_or_refused(originals.read("modes"), "modes",
                                                            test_support::table_places(2, 37), whole,
                                                            damaged_in("modes"), cut);
      const std::string aoforce = originals.read("aoforce.out");
      const int frequencies = test_support::line_holding(aoforce, "     frequency",
                                                         test_support::line_holding(aoforce, "     frequency") + 1);
      refused += test_support::expect_read_whole_or_refused(
          aoforce, "aoforce.out", {frequencies, test_support::line_holding(aoforce, "reduced mass", frequencies)},
          whole, damaged_in("aoforce.out"), any);
    }
    EXPECT_GE(refused, 10);
    for (const test_support::Damage damage : {test_support::Damage::crlf, test_support::Damage::cr_cr_lf}) {
      SCOPED_TRACE(test_support::damage_name(damage));
      ScratchDir dir;
      p.write(dir);
      for (const auto& [name, content] : test_support::directory_snapshot(dir.path()))
        dir.write(name, test_support::damaged(content, 1, damage).text);
      const auto r = run_process(FALMONT_PROGRAM, {}, dir.path(), test_support::damaged(p.groups, 1, damage).text);
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      std::string written;
      const auto inputs = test_support::directory_snapshot(originals.path());
      for (const auto& [name, content] : test_support::directory_snapshot(dir.path()))
        if (!inputs.count(name)) written += name + ":\n" + content;
      EXPECT_EQ(written, whole.results);
    }
  }
}

// Something of another process's put under the hidden name where the
// first geometry's exchange moved its earlier file, and then a file under
// the second geometry's hidden name as it moves, which makes the commit
// fail: the geometries that had moved go back only where their earlier
// file is still under its hidden name. The first one's is not, so the
// first geometry keeps its new file (never the stranger, which stays
// under the hidden name, untouched), the message says so beside the
// failure, and every other geometry is the earlier one; the same with
// named temporaries on a file system that exchanges names.
TEST(Falmont, TheTakeBackOfAFailedCommitMovesOnlyTheEarlierFilesItFindsUnderTheirHiddenNames) {
  const std::string scan = input("workdir = ' ', fcal = 'tm', bdelta = 1, edelta = 2, delta = 0.05",
                                 "allmodes = .true.", turbomole_files);
  for (const bool named : {false, true}) {
    const test_support::WithoutUnnamedFiles temporaries(named);
    for (const std::string kind : {"file", "symlink", "hardlink", "fifo"}) {
      const std::string sentence = kind + (named ? ", named temporaries" : "");
      ScratchDir dir;
      write_h2co_turbomole_files(dir);
      ASSERT_EQ(run_process(FALMONT_PROGRAM, {}, dir.path(), scan).status, 0);
      const std::string foreign = dir.write("foreign", "foreign\n");
      const std::string geometry = dir.read("orig.coord");
      const auto earlier = visible_files(dir);
      const test_support::StrangerAtCommit stranger(kind, "exchanged", foreign);
      const auto r = run_process(FALMONT_PROGRAM, {}, dir.path(), scan);
      EXPECT_EQ(r.status, 2) << sentence << "\n" << r.out << r.err;
      EXPECT_NE(r.err.find("cannot write file './p01_0.05.coord': its temporary"), std::string::npos)
          << sentence << "\n" << r.err;
      EXPECT_NE(r.err.find("cannot put the earlier file './orig.coord' back: its temporary"), std::string::npos)
          << sentence << "\n" << r.err;
      EXPECT_NE(r.err.find("so the new file stays in its place"), std::string::npos) << sentence << "\n" << r.err;
      // The first geometry is a file of the run's, with the text it wrote.
      struct stat st {};
      ASSERT_EQ(::lstat(dir.file("orig.coord").c_str(), &st), 0) << sentence;
      EXPECT_TRUE(S_ISREG(st.st_mode)) << sentence;
      EXPECT_NE(st.st_ino, earlier.at("orig.coord").first) << sentence;
      EXPECT_EQ(dir.read("orig.coord"), geometry) << sentence;
      auto now = visible_files(dir);
      now.erase("orig.coord");
      auto before = earlier;
      before.erase("orig.coord");
      EXPECT_EQ(now, before) << sentence;
      EXPECT_EQ(dir.read("foreign"), "foreign\n") << sentence;
      // The two strangers, as they were put.
      const std::vector<std::string> hidden = test_support::hidden_names(dir.path());
      ASSERT_EQ(hidden.size(), 2u) << sentence;
      int planted = 0;
      for (const std::string& name : hidden) {
        ASSERT_EQ(::lstat(dir.file(name).c_str(), &st), 0) << sentence;
        if (name.rfind(".orig.coord.", 0) == 0) {
          ++planted;
          EXPECT_EQ(S_ISFIFO(st.st_mode), kind == "fifo") << sentence;
          EXPECT_EQ(S_ISLNK(st.st_mode), kind == "symlink") << sentence;
          if (kind == "file") {
            EXPECT_EQ(dir.read(name), "stranger\n") << sentence;
          }
        } else {
          EXPECT_EQ(name.rfind(".p01_0.05.coord.", 0), 0u) << sentence << ": " << name;
          EXPECT_EQ(dir.read(name), "stranger\n") << sentence;
        }
      }
      EXPECT_EQ(planted, 1) << sentence;
    }
  }
}

// A coordinate, mass or mode coefficient that no file can mean stops the run
// (exit 1) naming the file, the line and the quantity, before anything is
// written.
TEST(Falmont, RefusesAMassOrModeCoefficientOfInfinityOr1e308NamingTheLine) {
  const Dush d = h2co_dush();
  struct Case {
    const char* what;
    bool dush;
    std::string file, from, to, printed;
  };
  char first_mass[32];
  std::snprintf(first_mass, sizeof first_mass, " %12.6f\n", d.mass(1));
  char first_coefficient[32];
  std::snprintf(first_coefficient, sizeof first_coefficient, "\n%16.10f  ", d.c(1, 1));
  const Case cases[] = {
      {"a mass of Infinity in the vibrational analysis", false, "aoforce.out", "         12.01115",
       "         Infinity",
       " Error! 'aoforce.out', line 7: the mass of atom 1, in amu reads Infinity; an atomic mass is a number above 0 "
       "and at most 1e+10 amu. Stop!\n"},
      {"a mass of 1e308 in the vibrational analysis", false, "aoforce.out", "         12.01115",
       "           1e308", " Error! 'aoforce.out', line 7: the mass of atom 1, in amu reads 1.00000000E+308;"},
      {"a mode coefficient of 1e308", false, "modes",
       "  1 1" + turbomole_fixtures::printf_real("%15.10f", mode_coefficient(1, 1)), "  1 1       1.0e+308",
       " Error! 'modes', line 2: the coefficient of mode 1 on atom 1, x reads 1.00000000E+308"},
      {"a mass of 1e308 in the DUSH file", true, "h2co.dush", first_mass, "      1.0e308\n",
       " Error! 'h2co.dush', line 2: the mass of atom 1, in amu reads 1.00000000E+308;"},
      {"a mode coefficient of Infinity in the DUSH file", true, "h2co.dush", first_coefficient,
       "\n        Infinity  ", " Error! 'h2co.dush', line 7: coefficient 1 of mode 1 reads Infinity;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    if (c.dush)
      dir.write("h2co.dush", d.text);
    else
      write_h2co_turbomole_files(dir);
    dir.write(c.file, test_support::replaced(dir.read(c.file), c.from, c.to));
    const auto r =
        run_process(FALMONT_PROGRAM, {}, dir.path(),
                    input(std::string("workdir = ' ', fcal = '") + (c.dush ? "DUSH" : "tm") +
                              "', bdelta = 1, edelta = 1, delta = 0.05",
                          "allmodes = .true.", c.dush ? "fdush = 'h2co.dush'" : turbomole_files));
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(c.printed), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir.file("pelvark.out")));
  }
}

}  // namespace
}  // namespace falmont_test

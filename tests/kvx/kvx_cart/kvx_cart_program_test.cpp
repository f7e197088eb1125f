// kvx_cart run as a user runs it, in a directory of its own, on the
// Turbomole files of divinylbenzene (data/make_dvb.py): both states alike,
// state 2 turned or mirrored as a whole, and state 2 displaced along two
// normal modes by known amounts. kvx.dus is read back by the spectrum
// program's own reader of result files.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "corvane/constants.hpp"
#include "corvane/input.hpp"
#include "corvane/modes.hpp"
#include "kvx/kvx_cart/inertm.hpp"
#include "damaged_rows.hpp"
#include "long_paths.hpp"
#include "process.hpp"
#include "result_rows.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"
#include "text_files.hpp"

namespace kvx_cart_program_test {
namespace {

namespace fs = std::filesystem;
using test_support::ScratchDir;

const std::string dvb = std::string(KVX_CART_DATA) + "/dvb/";
const std::string aoforce = std::string(KVX_REAL_DATA) + "/turbomole/aoforce.out";
constexpr int natom = 20, n3 = 60;

// The frequencies Turbomole printed for modes 7 to 60.
const double printed_freq[54] = {
    53.33,   88.32,   146.85,  171.70,  251.75,  289.44,  396.93,  409.13,  450.64,  472.11,  561.47,
    633.09,  654.41,  681.46,  719.56,  780.18,  841.47,  859.88,  862.54,  927.69,  927.81,  979.25,
    995.71,  1044.13, 1067.83, 1067.94, 1072.20, 1079.74, 1173.62, 1229.47, 1261.63, 1268.21, 1355.12,
    1360.19, 1387.27, 1390.29, 1478.36, 1523.24, 1532.72, 1595.21, 1641.01, 1688.67, 1756.71, 1756.96,
    3322.41, 3323.14, 3360.77, 3360.82, 3370.96, 3374.04, 3389.97, 3392.90, 3474.66, 3474.67};

struct CartRun {
  ScratchDir dir;
  test_support::ProcessResult result;
};

// State 1 from coord-gs/modes-gs, state 2 from the files of variant, both
// with the printed vibrational analysis; extra holds more keys of the group.
void run(CartRun& r, const std::string& variant, const std::string& extra = "") {
  // The displaced state keeps state 1's modes.
  const std::string coord2 = variant;
  const std::string modes2 = variant == "disp" ? "gs" : variant;
  fs::copy_file(dvb + "coord-gs", r.dir.file("coord-gs"));
  fs::copy_file(dvb + "modes-gs", r.dir.file("modes-gs"));
  fs::copy_file(dvb + "coord-" + coord2, r.dir.file("coord-2"), fs::copy_options::overwrite_existing);
  fs::copy_file(dvb + "modes-" + modes2, r.dir.file("modes-2"), fs::copy_options::overwrite_existing);
  fs::copy_file(aoforce, r.dir.file("force-gs"));
  fs::copy_file(aoforce, r.dir.file("force-es"));
  r.result = test_support::run_process(
      KVX_CART_PROGRAM, {}, r.dir.path(),
      "&control fcoord = 'coord-gs', 'coord-2', fmodes(2) = 'modes-2' " + extra + " /\n");
}

// One vibration of kvx.dus as the spectrum program takes it: frequencies in
// cm-1 (its hartree times 219474.6307, sign dropped), displacements, and the
// two mode numbers.
struct ReadRow {
  double freq[2] = {0, 0};
  double d[2] = {0, 0};
  int g = 0, e = 0;
};

// The atom count and the 3N - 6 vibrations of the result file, read by the
// spectrum program's reader with its default keys (its log in dir).
std::vector<ReadRow> read_like_the_spectrum_program(const ScratchDir& dir, int* atoms = nullptr) {
  corvane::Run run;
  int iunit = 0;
  corvane::init(run.keys, run.vib, run.fc, iunit);
  run.keys.dsfile = rt::fit(dir.file("kvx.dus"), corvane::file_name_len);
  corvane::read_atom(corvane::result_unit, run.keys.dsfile, run.vib.natom);
  if (atoms != nullptr) *atoms = run.vib.natom;
  run.vib.nmode = 3 * run.vib.natom - 6;
  corvane::allocate_before_dush(run);
  rt::open_write(run.keys.ilog, dir.file("spectrum.log"), rt::WriteMode::replace);
  corvane::read_dush(corvane::result_unit, run.keys, run.vib, run.cal);
  rt::close(run.keys.ilog);
  std::vector<ReadRow> rows;
  for (int i = 1; i <= run.vib.nmode; ++i) {
    ReadRow r;
    for (int k = 1; k <= 2; ++k) {
      r.freq[k - 1] = run.vib.freq(i, k) * 219474.6307;
      r.d[k - 1] = run.vib.d(i, k);
    }
    r.g = run.vib.idx_g(i);
    r.e = run.vib.idx_e(i);
    rows.push_back(r);
  }
  return rows;
}

std::vector<std::vector<double>> matrix_file(const std::string& text, int block) {
  std::istringstream in(text);
  std::vector<std::vector<double>> m;
  std::string line;
  int seen = 0;
  while (std::getline(in, line)) {
    if (line[0] == '#') {
      ++seen;
      continue;
    }
    if (seen != block) continue;
    std::istringstream values(line);
    std::vector<double> row;
    for (double v; values >> v;) row.push_back(v);
    m.push_back(row);
  }
  return m;
}

double max_off_orthogonality(const std::vector<std::vector<double>>& s) {
  double worst = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i)
    for (std::size_t j = 0; j < s.size(); ++j) {
      double p = 0.0;
      for (std::size_t k = 0; k < s.size(); ++k) p += s[i][k] * s[j][k];
      worst = std::max(worst, std::abs(p - (i == j ? 1.0 : 0.0)));
    }
  return worst;
}

// The two coordinate sets of kvx.com (angstrom), 3 x natom each.
std::vector<std::vector<double>> com_coordinates(const std::string& text, int set) {
  std::istringstream in(text);
  std::vector<std::vector<double>> x;
  std::string line;
  for (int i = 0; i < 5; ++i) std::getline(in, line);
  for (int a = 0; a < 2 * natom; ++a) {
    std::getline(in, line);
    if (a / natom != set - 1) continue;
    std::istringstream w(line.substr(6));
    std::vector<double> p(3);
    w >> p[0] >> p[1] >> p[2];
    x.push_back(p);
  }
  return x;
}

// Both states from the same files: the identity is candidate 1 and is
// chosen, so both sets of kvx.com coincide; S is the unit matrix up to the
// printed modes' five decimals (their overlaps reach 3.2e-5) and every
// displacement is zero.
// Input files in a project folder whose relative path runs to more than 80
// characters (here 200) are read by their whole names: the run writes what
// it writes for the same files in the working directory.
TEST(KvxCartProgram, InputFilesNamedByLongPathsAreReadByTheirWholeNames) {
  CartRun near, deep;
  run(near, "gs");
  ASSERT_EQ(near.result.status, 0) << near.result.out << near.result.err;
  const std::string folder = test_support::long_folder(4);
  fs::create_directories(deep.dir.file(folder));
  for (const char* name : {"coord-gs", "modes-gs"}) fs::copy_file(dvb + name, deep.dir.file(folder + name));
  for (const char* name : {"force-gs", "force-es"}) fs::copy_file(aoforce, deep.dir.file(folder + name));
  const std::string f = "'" + folder;
  deep.result = test_support::run_process(KVX_CART_PROGRAM, {}, deep.dir.path(),
                                          "&control fcoord = " + f + "coord-gs', " + f + "coord-gs', fmodes = " + f +
                                              "modes-gs', " + f + "modes-gs', fforce = " + f + "force-gs', " + f +
                                              "force-es' /\n");
  ASSERT_EQ(deep.result.status, 0) << deep.result.out << deep.result.err;
  for (const char* name : {"kvx.dus", "kvx.mth", "kvx.abs"}) EXPECT_EQ(deep.dir.read(name), near.dir.read(name)) << name;
}

TEST(KvxCartProgram, TheSameFilesForBothStatesGiveUnitMatricesAndNoDisplacement) {
  CartRun r;
  run(r, "gs");
  ASSERT_EQ(r.result.status, 0) << r.result.out << r.result.err;
  EXPECT_EQ(r.result.out, "");

  int atoms = 0;
  const std::vector<ReadRow> rows = read_like_the_spectrum_program(r.dir, &atoms);
  EXPECT_EQ(atoms, natom);
  ASSERT_EQ(rows.size(), 54u);
  for (int m = 0; m < 54; ++m) {
    const ReadRow& row = rows[static_cast<std::size_t>(m)];
    EXPECT_NEAR(row.freq[0], printed_freq[m], 1e-9) << "mode " << m + 7;
    EXPECT_NEAR(row.freq[1], printed_freq[m], 1e-9) << "mode " << m + 7;
    EXPECT_EQ(std::abs(row.d[0]), 0.0) << "mode " << m + 7;
    EXPECT_EQ(std::abs(row.d[1]), 0.0) << "mode " << m + 7;
    EXPECT_EQ(row.g, m + 7);
    EXPECT_EQ(row.e, m + 7);
  }
  for (int b = 1; b <= 2; ++b) {
    const auto s = matrix_file(r.dir.read("kvx.mth"), b);
    ASSERT_EQ(s.size(), 60u);
    for (int i = 0; i < n3; ++i)
      for (int j = 0; j < n3; ++j)
        EXPECT_NEAR(s[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)], i == j ? 1.0 : 0.0, 4e-5)
            << "matrix " << b << " (" << i + 1 << "," << j + 1 << ")";
  }
  const std::string com = r.dir.read("kvx.com");
  const auto x1 = com_coordinates(com, 1), x2 = com_coordinates(com, 2);
  for (int a = 0; a < natom; ++a)
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(x1[static_cast<std::size_t>(a)][static_cast<std::size_t>(k)],
                  x2[static_cast<std::size_t>(a)][static_cast<std::size_t>(k)], 1e-12);
  EXPECT_EQ(com.substr(0, 25), "# hf geom=connectivity\n\nt");
  // Modes 1 to 6 have no label in the output: "A" in both states.
  EXPECT_NE(r.dir.read("kvx.dus").find("\n   1   0  A      0.00"), std::string::npos);
  EXPECT_NE(com.find("\nli   "), std::string::npos) << "the second set's hydrogen is written as lithium";
}

// The log holds state 1's frame trace, state 2's, then the candidates'
// block, in that order and nothing else.
TEST(KvxCartProgram, TheLogHoldsBothFrameTracesAndTheCandidateBlock) {
  CartRun r;
  run(r, "rot");
  ASSERT_EQ(r.result.status, 0) << r.result.err;
  const std::string log = r.dir.read("log");
  const std::size_t first = log.find(" c of m coords\n");
  const std::size_t second = log.find(" c of m coords\n", first + 1);
  const std::size_t block = log.find(std::string(20, ' ') + "A\n");
  EXPECT_EQ(first, 0u);
  ASSERT_NE(second, std::string::npos);
  ASSERT_NE(block, std::string::npos);
  EXPECT_LT(second, block);
  EXPECT_EQ(std::count(log.begin() + static_cast<long>(block), log.end(), '\n'), 21);
  // 1 + 20 + 1 + 3 + 1 + 3 + 1 + 20 lines per frame trace.
  EXPECT_EQ(std::count(log.begin(), log.begin() + static_cast<long>(second), '\n'), 50);
}

// Twice the mass-weighted length of the geometry's offsets from its own
// plane y = const (the printed molecule is planar within 1e-3 bohr), with the
// printed output's masses in electron masses.
double mirrored_offsets() {
  std::ifstream file(dvb + "coord-gs");
  std::string line;
  std::getline(file, line);
  std::vector<std::pair<double, double>> ym;
  for (int a = 0; a < natom; ++a) {
    std::getline(file, line);
    std::istringstream w(line);
    double x, y, z;
    std::string symbol;
    w >> x >> y >> z >> symbol;
    ym.emplace_back(y, (symbol == "c" ? 12.01115 : 1.00797) * 1822.88853);
  }
  double total = 0.0, centre = 0.0;
  for (const auto& [y, m] : ym) {
    total += m;
    centre += m * y;
  }
  centre /= total;
  double s = 0.0;
  for (const auto& [y, m] : ym) s += m * (y - centre) * (y - centre);
  return 2.0 * std::sqrt(s);
}

// State 2 the same molecule turned, or mirrored, as a whole: S is
// orthogonal and the displacements vanish but for what no proper rotation
// can undo. The turned copy is the molecule again (its frame, of the other
// handedness than state 1's, is made to agree): no displacement. The
// mirrored copy is the mirror image; the molecule being planar but for
// offsets of up to 1e-3 bohr, the proper candidates leave exactly those
// offsets mirrored: the displacement vector is no longer than twice their
// mass-weighted length (0.21), against displacements of the size of the
// molecule (hundreds) for a wrong frame.
TEST(KvxCartProgram, ATurnedOrMirroredStateTwoGivesAnOrthogonalSAndNoDisplacement) {
  const double bound = mirrored_offsets();
  for (const char* variant : {"rot", "refl"}) {
    CartRun r;
    run(r, variant);
    ASSERT_EQ(r.result.status, 0) << variant << r.result.err;
    for (int b = 1; b <= 2; ++b)
      EXPECT_LT(max_off_orthogonality(matrix_file(r.dir.read("kvx.mth"), b)), 2e-4) << variant << " matrix " << b;
    const std::vector<ReadRow> rows = read_like_the_spectrum_program(r.dir);
    ASSERT_EQ(rows.size(), 54u) << variant;
    double dg = 0.0, de = 0.0;
    for (const ReadRow& row : rows) {
      dg += row.d[0] * row.d[0];
      de += row.d[1] * row.d[1];
    }
    const double allowed = std::string(variant) == "rot" ? 1e-4 : 1.01 * bound + 1e-3;
    EXPECT_LT(std::sqrt(dg), allowed) << variant;
    EXPECT_LT(std::sqrt(de), allowed) << variant;
  }
}

// State 2 displaced along the unit mass-weighted modes 7 and 20 by 5 and -3
// (make_dvb.py): Dg carries those amounts and De the opposite, every other
// vibration next to nothing.
TEST(KvxCartProgram, AStateTwoDisplacedAlongTwoModesGivesThoseDisplacements) {
  CartRun r;
  run(r, "disp");
  ASSERT_EQ(r.result.status, 0) << r.result.err;
  const std::vector<ReadRow> rows = read_like_the_spectrum_program(r.dir);
  ASSERT_EQ(rows.size(), 54u);
  for (const ReadRow& row : rows) {
    const double expected = row.g == 7 ? 5.0 : row.g == 20 ? -3.0 : 0.0;
    EXPECT_NEAR(row.d[0], expected, 0.02) << "mode " << row.g;
    EXPECT_NEAR(row.d[1], -expected, 0.02) << "mode " << row.g;
  }
}

// The keys that have no effect change no output.
TEST(KvxCartProgram, KeysWithoutEffectChangeNoOutput) {
  CartRun plain, keyed;
  run(plain, "rot");
  run(keyed, "rot", ", fgauss = 'a.com', 'b.com', isorder = .true., issymm = T");
  ASSERT_EQ(keyed.result.status, 0) << keyed.result.err;
  for (const char* name : {"kvx.dus", "kvx.mth", "kvx.abs", "kvx.com", "log"})
    EXPECT_EQ(keyed.dir.read(name), plain.dir.read(name)) << name;
}

// Difluoromethane, which is not planar (data/make_ch2f2.py from NWChem's
// frequency output): geometry, modes and the vibrational-analysis output.
const std::string ch2f2 = std::string(KVX_CART_DATA) + "/ch2f2/";
constexpr int ch2f2_atoms = 5;

using Turn = std::array<std::array<double, 3>, 3>;

// A proper rotation drawn uniformly from a unit quaternion (three uniform
// numbers, each a 32-bit output of the generator over 2^32, so the draw is
// the same on every platform).
Turn random_turn(std::mt19937& gen) {
  const auto uniform = [&gen] { return static_cast<double>(gen()) / 4294967296.0; };
  const double u1 = uniform(), u2 = uniform(), u3 = uniform();
  const double two_pi = 6.283185307179586;
  const double x = std::sqrt(1 - u1) * std::sin(two_pi * u2), y = std::sqrt(1 - u1) * std::cos(two_pi * u2);
  const double z = std::sqrt(u1) * std::sin(two_pi * u3), w = std::sqrt(u1) * std::cos(two_pi * u3);
  return {{{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
           {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
           {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}}};
}

std::array<double, 3> turned(const Turn& t, const double* v) {
  std::array<double, 3> r{};
  for (int i = 0; i < 3; ++i) r[i] = t[i][0] * v[0] + t[i][1] * v[1] + t[i][2] * v[2];
  return r;
}

// The molecule as its files give it: positions (bohr) with symbols, and the
// mode matrix row by row (n3 rows of n3 values).
struct PlainMolecule {
  std::vector<std::array<double, 3>> x;
  std::vector<std::string> symbols;
  std::vector<std::vector<double>> rows;
};

PlainMolecule read_ch2f2() {
  PlainMolecule m;
  std::ifstream coord(ch2f2 + "coord-gs");
  std::string line;
  std::getline(coord, line);
  for (int a = 0; a < ch2f2_atoms; ++a) {
    std::getline(coord, line);
    std::istringstream w(line);
    std::array<double, 3> p{};
    std::string s;
    w >> p[0] >> p[1] >> p[2] >> s;
    m.x.push_back(p);
    m.symbols.push_back(s);
  }
  const int n3 = 3 * ch2f2_atoms;
  std::ifstream modes(ch2f2 + "modes-gs");
  std::getline(modes, line);
  for (int r = 0; r < n3; ++r) {
    std::vector<double> row;
    while (static_cast<int>(row.size()) < n3) {
      std::getline(modes, line);
      for (std::size_t p = 5; p + 15 <= line.size(); p += 15) row.push_back(std::stod(line.substr(p, 15)));
    }
    m.rows.push_back(row);
  }
  return m;
}

PlainMolecule turned(const Turn& t, const PlainMolecule& m) {
  PlainMolecule r = m;
  for (std::size_t a = 0; a < m.x.size(); ++a) r.x[a] = turned(t, m.x[a].data());
  for (std::size_t k = 0; k < m.rows.size(); ++k)
    for (std::size_t a = 0; a < m.x.size(); ++a) {
      const double v[3] = {m.rows[3 * a][k], m.rows[3 * a + 1][k], m.rows[3 * a + 2][k]};
      const std::array<double, 3> u = turned(t, v);
      for (int i = 0; i < 3; ++i) r.rows[3 * a + static_cast<std::size_t>(i)][k] = u[static_cast<std::size_t>(i)];
    }
  return r;
}

// The two files in the layouts make_ch2f2.py writes.
void write_files(const ScratchDir& dir, const std::string& coord, const std::string& modes, const PlainMolecule& m) {
  std::string c = "$coord\n";
  char buf[64];
  for (std::size_t a = 0; a < m.x.size(); ++a) {
    for (double v : m.x[a]) {
      std::snprintf(buf, sizeof buf, "%20.14f  ", v);
      c += buf;
    }
    std::snprintf(buf, sizeof buf, "%6s\n", m.symbols[a].c_str());
    c += buf;
  }
  dir.write(coord, c + "$end\n");
  std::string t = "$vibrational normal modes\n";
  const std::size_t n3 = m.rows.size();
  for (std::size_t r = 0; r < n3; ++r)
    for (std::size_t k = 0; k < n3; k += 5) {
      std::snprintf(buf, sizeof buf, "%3d%2d", static_cast<int>(r + 1) % 1000, static_cast<int>(k / 5 + 1));
      t += buf;
      for (std::size_t j = k; j < std::min(k + 5, n3); ++j) {
        std::snprintf(buf, sizeof buf, "%15.10f", m.rows[r][j]);
        t += buf;
      }
      t += "\n";
    }
  dir.write(modes, t);
}

// The handedness of the principal-axis frame the program gives a geometry.
int frame_handedness(const PlainMolecule& m) {
  const int n = static_cast<int>(m.x.size());
  rt::Array<double, 2> x("x", 3, n), c("c", 3 * n, 0);
  rt::Array<int, 1> nat("nat", n);
  rt::Array<double, 1> mass("mass", n);
  for (int a = 1; a <= n; ++a) {
    for (int k = 1; k <= 3; ++k) x(k, a) = m.x[static_cast<std::size_t>(a - 1)][static_cast<std::size_t>(k - 1)];
    const std::string& s = m.symbols[static_cast<std::size_t>(a - 1)];
    nat(a) = s == "h" ? 1 : s == "c" ? 6 : 9;
    mass(a) = s == "h" ? 1.007825 : s == "c" ? 12.0 : 18.9984;
  }
  ScratchDir dir;
  const int unit = rt::get_free_fid();
  rt::open_write(unit, dir.file("log"), rt::WriteMode::replace);
  const int h = kvx_cart::inertm(x, c, n, 0, nat, mass, unit);
  rt::close(unit);
  return h;
}

// "  Total reorganization energy (cm-1):    l1    l2" of kvx.dus.
std::pair<double, double> total_reorganization(const std::string& dus) {
  const std::size_t p = dus.find("Total reorganization energy (cm-1):");
  std::istringstream w(dus.substr(p + 36, dus.find('\n', p) - p - 36));
  std::pair<double, double> l{-1.0, -1.0};
  w >> l.first >> l.second;
  return l;
}

// State 2 the same non-planar molecule turned rigidly by a proper rotation,
// twelve times at random (fixed seed): whether or not the two principal-axis
// frames come out with the same handedness (both cases occur among the
// twelve), the molecule is recognised as the same: no displacement beyond
// the printed digits, S the unit matrix to 1e-3 and no reorganization energy.
TEST(KvxCartProgram, ARigidlyTurnedNonPlanarMoleculeIsTheSameMoleculeWhateverItsFramesHandedness) {
  const PlainMolecule m = read_ch2f2();
  std::mt19937 gen(47);
  const int own = frame_handedness(m);
  int mirrored = 0;
  for (int copy = 1; copy <= 12; ++copy) {
    SCOPED_TRACE("turned copy " + std::to_string(copy));
    const PlainMolecule t = turned(random_turn(gen), m);
    if (frame_handedness(t) != own) ++mirrored;
    ScratchDir dir;
    fs::copy_file(ch2f2 + "coord-gs", dir.file("coord-gs"));
    fs::copy_file(ch2f2 + "modes-gs", dir.file("modes-gs"));
    fs::copy_file(ch2f2 + "force-gs", dir.file("force-gs"));
    fs::copy_file(ch2f2 + "force-gs", dir.file("force-es"));
    write_files(dir, "coord-es", "modes-es", t);
    const auto res = test_support::run_process(KVX_CART_PROGRAM, {}, dir.path(), "&control /\n");
    ASSERT_EQ(res.status, 0) << res.out << res.err;
    EXPECT_EQ(res.out, "");

    const std::vector<ReadRow> rows = read_like_the_spectrum_program(dir);
    ASSERT_EQ(rows.size(), 9u);
    for (const ReadRow& row : rows) {
      EXPECT_EQ(row.g, row.e);
      EXPECT_LE(std::abs(row.d[0]), 5e-6) << "mode " << row.g;
      EXPECT_LE(std::abs(row.d[1]), 5e-6) << "mode " << row.g;
    }
    const auto s = matrix_file(dir.read("kvx.mth"), 1);
    ASSERT_EQ(s.size(), 15u);
    for (std::size_t i = 0; i < 15; ++i) EXPECT_GT(std::abs(s[i][i]), 0.999) << "S(" << i + 1 << "," << i + 1 << ")";
    const auto [lam1, lam2] = total_reorganization(dir.read("kvx.dus"));
    EXPECT_EQ(lam1, 0.0);
    EXPECT_EQ(lam2, 0.0);
  }
  EXPECT_GT(mirrored, 0) << "a copy whose frame is the mirror image of state 1's";
  EXPECT_LT(mirrored, 12) << "a copy whose frame agrees with state 1's";
}

// A symmetric top (chloromethane from a real ORCA Hessian, data/make_ch3cl.py)
// against copies of itself turned about its three-fold axis and about another
// axis: within the plane of its two equal moments each state's principal
// axes are the eigensolver's choice, and whatever they are, the chosen
// candidate brings the copy back: no displacement and no reorganization
// energy at the printed digits.
TEST(KvxCartProgram, ASymmetricTopWithATurnedCopyOfItselfHasNoDisplacement) {
  const std::string ch3cl = std::string(KVX_CART_DATA) + "/ch3cl/";
  for (const char* turn : {"gs", "axis10", "axis30", "axis73", "axis90", "tilted"}) {
    SCOPED_TRACE(turn);
    ScratchDir dir;
    fs::copy_file(ch3cl + "coord-gs", dir.file("coord-gs"));
    fs::copy_file(ch3cl + "modes-gs", dir.file("modes-gs"));
    fs::copy_file(ch3cl + "force-gs", dir.file("force-gs"));
    fs::copy_file(ch3cl + "force-gs", dir.file("force-es"));
    fs::copy_file(ch3cl + "coord-" + turn, dir.file("coord-es"));
    fs::copy_file(ch3cl + "modes-" + turn, dir.file("modes-es"));
    const auto res = test_support::run_process(KVX_CART_PROGRAM, {}, dir.path(), "&control /\n");
    ASSERT_EQ(res.status, 0) << res.out << res.err;
    const test_support::PrintedDisplacements p = test_support::printed_displacements(dir.read("kvx.dus"));
    EXPECT_TRUE(p.nonzero.empty()) << p.nonzero.front();
    const auto [lam1, lam2] = total_reorganization(dir.read("kvx.dus"));
    EXPECT_EQ(lam1, 0.0);
    EXPECT_EQ(lam2, 0.0);
  }
}

// Stops: two molecules of different size (compared now, message naming both
// files), a missing file (exit 1 instead of 0), a group that cannot be read
// (exit 2, before "log" is opened).
TEST(KvxCartProgram, StopsOnDifferentMoleculesMissingFilesAndAnUnreadableGroup) {
  {
    CartRun r;
    ScratchDir& d = r.dir;
    fs::copy_file(dvb + "coord-gs", d.file("coord-gs"));
    fs::copy_file(dvb + "modes-gs", d.file("modes-gs"));
    fs::copy_file(aoforce, d.file("force-gs"));
    fs::copy_file(aoforce, d.file("force-es"));
    fs::copy_file(dvb + "modes-gs", d.file("modes-es"));
    std::string fewer = d.read("coord-gs");
    fewer.erase(fewer.rfind("   "), std::string::npos);
    fewer.erase(fewer.rfind('\n') + 1);
    d.write("coord-es", fewer + "$end\n");
    r.result = test_support::run_process(KVX_CART_PROGRAM, {}, d.path(), "&control /\n");
    EXPECT_EQ(r.result.status, 1);
    EXPECT_EQ(r.result.out,
              " The coordinate files 'coord-gs' and 'coord-es' hold different numbers of atoms: 20 and 19. Stop!\n");
    EXPECT_FALSE(fs::exists(d.file("kvx.dus")));
  }
  {
    ScratchDir d;
    const auto res = test_support::run_process(KVX_CART_PROGRAM, {}, d.path(), "&control /\n");
    EXPECT_EQ(res.status, 1);
    EXPECT_EQ(res.out, "\n Sorry, there is no file 'coord-gs'! Stop!\n\n");
  }
  {
    ScratchDir d;
    const auto res = test_support::run_process(KVX_CART_PROGRAM, {}, d.path(), "&control fcord = 'x' /\n");
    EXPECT_EQ(res.status, 2);
    EXPECT_NE(res.err.find("fcord"), std::string::npos) << res.err;
    EXPECT_FALSE(fs::exists(d.file("log")));
  }
}

// The files of a run of state 1 against state 2 displaced along two modes,
// each under the name given: coordinates, modes and vibrational analyses.
struct PlacedFiles {
  std::string coord1 = "coord-gs", coord2 = "coord-2", modes1 = "modes-gs", modes2 = "modes-2";
  std::string force1 = "force-gs", force2 = "force-es";
};

void place(const ScratchDir& dir, const PlacedFiles& f) {
  fs::copy_file(dvb + "coord-gs", dir.file(f.coord1));
  fs::copy_file(dvb + "coord-disp", dir.file(f.coord2));
  fs::copy_file(dvb + "modes-gs", dir.file(f.modes1));
  fs::copy_file(dvb + "modes-gs", dir.file(f.modes2));
  fs::copy_file(aoforce, dir.file(f.force1));
  fs::copy_file(aoforce, dir.file(f.force2));
}

std::string group_of(const PlacedFiles& f, const std::string& spelt_force2 = "") {
  return "&control fcoord = '" + f.coord1 + "', '" + f.coord2 + "', fmodes = '" + f.modes1 + "', '" + f.modes2 +
         "', fforce = '" + f.force1 + "', '" + (spelt_force2.empty() ? f.force2 : spelt_force2) + "' /\n";
}

// A directory or a file the user may not read, named as an input, is
// refused as what it is (status 2) before the trace "log" is opened, where
// it was "there is no file" after it; a missing file keeps its own stop.
TEST(KvxCartProgram, AnInputThatIsADirectoryOrUnreadableIsNamedForWhatItIsBeforeTheLog) {
  struct Row {
    const char* sentence;
    PlacedFiles files;
    const char* unreadable;  // a file the run may not read ("": none)
    const char* message;
  };
  PlacedFiles directory_modes;
  directory_modes.modes2 = "sub";
  const std::vector<Row> rows = {
      {"a directory as the mode file of state 2", directory_modes, "",
       "fmodes(2) names 'sub', which cannot be opened for reading: it is a directory"},
      {"an analysis of state 2 the user may not read", PlacedFiles{}, "force-es",
       "fforce(2) names 'force-es', which cannot be opened for reading: Permission denied"},
  };
  for (const Row& row : rows) {
    ScratchDir dir;
    fs::create_directory(dir.file("sub"));
    PlacedFiles files = row.files;
    if (files.modes2 == "sub") files.modes2 = "modes-2";
    place(dir, files);
    const auto before = test_support::directory_snapshot(dir.path());
    const auto r = *row.unreadable == '\0'
                       ? test_support::run_process(KVX_CART_PROGRAM, {}, dir.path(), group_of(row.files))
                       : test_support::run_process_unable_to_read(dir.file(row.unreadable), KVX_CART_PROGRAM, {},
                                                                  dir.path(), group_of(row.files));
    EXPECT_EQ(r.status, 2) << row.sentence << "\n" << r.out << r.err;
    EXPECT_NE(r.err.find(row.message), std::string::npos) << row.sentence << "\n" << r.err;
    EXPECT_EQ(test_support::directory_snapshot(dir.path()), before) << row.sentence;
    EXPECT_FALSE(fs::exists(dir.file("log"))) << row.sentence;
  }
}

// No file the run reads may be one it writes: the run stops with status 1
// before the trace is opened, naming the key and both files, and every file
// stays as it was.
TEST(KvxCartProgram, AnInputThatIsAlsoAnOutputStopsTheRunBeforeAnythingIsWritten) {
  struct Row {
    const char* sentence;
    PlacedFiles files;
    const char* link;  // modes-2 a link to this name, when given
    const char* spelt_force2;
    const char* message;
    const char* log_target = "";  // the trace log a link to this file, when given
  };
  PlacedFiles coord_log, coord_com, modes_link, force_abs;
  coord_log.coord1 = "log";
  coord_com.coord1 = "kvx.com";
  modes_link.modes2 = "kvx.dus";
  force_abs.force2 = "kvx.abs";
  const std::vector<Row> rows = {
      {"the first coordinate file named log", coord_log, "", "", "fcoord(1) 'log' is the file log that"},
      {"the first coordinate file named kvx.com", coord_com, "", "", "fcoord(1) 'kvx.com' is the file kvx.com that"},
      {"the second mode file a link to kvx.dus", modes_link, "kvx.dus", "",
       "fmodes(2) 'modes-2' is the file kvx.dus that"},
      {"the second vibrational analysis spelt ./kvx.abs", force_abs, "", "./kvx.abs",
       "fforce(2) './kvx.abs' is the file kvx.abs that"},
      {"the trace log a link to the first coordinate file", PlacedFiles{}, "", "",
       "fcoord(1) 'coord-gs' is the file log that", "coord-gs"},
  };
  for (const Row& row : rows) {
    ScratchDir dir;
    place(dir, row.files);
    PlacedFiles named = row.files;
    if (*row.link != '\0') {
      fs::create_symlink(row.link, dir.file("modes-2"));
      named.modes2 = "modes-2";
    }
    if (*row.log_target != '\0') fs::create_symlink(row.log_target, dir.file("log"));
    const auto before = test_support::directory_snapshot(dir.path());
    const auto r = test_support::run_process(KVX_CART_PROGRAM, {}, dir.path(), group_of(named, row.spelt_force2));
    EXPECT_EQ(r.status, 1) << row.sentence << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find(std::string("Error! ") + row.message + " this run writes"), std::string::npos)
        << row.sentence << "\n" << r.out;
    EXPECT_EQ(test_support::directory_snapshot(dir.path()), before) << row.sentence;
  }
}

// A run that fails after some of its files are written (kvx.com before the
// result family) leaves every earlier result byte for byte: the four files
// take their places together when the run is complete.
TEST(KvxCartProgram, AFailedRunLeavesEveryEarlierResultByteForByte) {
  const char* const results[] = {"kvx.com", "kvx.dus", "kvx.mth", "kvx.abs"};
  struct Row {
    const char* sentence;
    bool unreadable_row;           // state 2's last frequency 13474.67 cm-1: too wide for its column
    std::int64_t file_size_limit;  // -1: none
    int status;
  };
  const std::vector<Row> rows = {
      {"a complete run replaces every result", false, -1, 0},
      {"a mode row the spectrum program could not read", true, -1, 1},
      // kvx.com (3136 bytes) is complete when kvx.dus (89695) no longer fits.
      {"the disk fills while kvx.dus is written", false, 16384, 2},
  };
  for (const Row& row : rows) {
    ScratchDir dir;
    const PlacedFiles files;
    place(dir, files);
    if (row.unreadable_row) {
      std::string force = dir.read(files.force2);
      const std::size_t at = force.rfind("  3474.67");
      ASSERT_NE(at, std::string::npos);
      force.replace(at, 9, " 13474.67");
      dir.write(files.force2, force);
    }
    for (const char* name : results) dir.write(name, std::string("earlier ") + name + "\n");
    test_support::ChildProcess cart(KVX_CART_PROGRAM, {}, dir.path(), group_of(files), row.file_size_limit);
    const auto r = cart.wait(120);
    EXPECT_EQ(r.status, row.status) << row.sentence << "\n" << r.out << r.err;
    if (row.unreadable_row) {
      EXPECT_NE(r.out.find("could not read this row back"), std::string::npos) << r.out;
    }
    for (const char* name : results) {
      const bool earlier = dir.read(name) == std::string("earlier ") + name + "\n";
      EXPECT_EQ(earlier, row.status != 0) << row.sentence << ": " << name;
    }
    EXPECT_EQ(test_support::hidden_names(dir.path()), std::vector<std::string>{}) << row.sentence;
  }
}

// The trace "log" is written as the run goes, into a regular file alone: a
// run whose log cannot be written (here a link to /dev/full, which a log is
// never written through) fails with status 2 naming it, and its result
// files do not replace the earlier ones.
TEST(KvxCartProgram, ALogThatCannotBeWrittenFailsTheRunAndKeepsEveryEarlierResult) {
  const char* const results[] = {"kvx.com", "kvx.dus", "kvx.mth", "kvx.abs"};
  ScratchDir dir;
  const PlacedFiles files;
  place(dir, files);
  for (const char* name : results) dir.write(name, std::string("earlier ") + name + "\n");
  std::filesystem::create_symlink("/dev/full", dir.file("log"));
  const auto r = test_support::run_process(KVX_CART_PROGRAM, {}, dir.path(), group_of(files));
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_EQ(r.err,
            "Error: cannot open file 'log' for writing: it is a symbolic link, and a report or log is never written "
            "through one\n");
  for (const char* name : results) EXPECT_EQ(dir.read(name), std::string("earlier ") + name + "\n") << name;
  EXPECT_EQ(test_support::hidden_names(dir.path()), std::vector<std::string>{});
}

// Damaged files and absurd numbers in state 2's files: each stops with exit
// 1 and a message naming the file and line, or the quantity and the input
// value that led there, before any result file is written.
// State 1 from coord-gs and modes-gs, state 2 the displaced geometry with
// the same modes, both with the printed vibrational analysis, under the
// names of the group below.
void place_displaced_pair(const ScratchDir& d) {
  fs::copy_file(dvb + "coord-gs", d.file("coord-gs"));
  fs::copy_file(dvb + "modes-gs", d.file("modes-gs"));
  fs::copy_file(dvb + "coord-disp", d.file("coord-2"));
  fs::copy_file(dvb + "modes-gs", d.file("modes-2"));
  fs::copy_file(aoforce, d.file("force-gs"));
  fs::copy_file(aoforce, d.file("force-es"));
}

TEST(KvxCartProgram, RefusesDamagedFilesAndAbsurdNumbersBeforeWritingAResult) {
  struct Case {
    std::string what;
    std::string file;  // of state 2, changed as below
    std::string from, to;
    std::string printed;
  };
  const std::string x1 = "   -2.69176387587024";  // x of atom 1 in coord-disp
  const std::vector<Case> cases = {
      {"a blank line inside the second mode block of the vibrational analysis", "force-es",
       "289.44\n", "289.44\n\n",
       " Error! force-es, line 938: the symmetry labels of modes 7 to 12 should stand here, two lines below their "
       "frequencies (line 936), but the line reads ''. Stop!"},
      {"a blank line further down the block", "force-es", "        IR               YES      YES      YES",
       "\n        IR               YES      YES      YES",
       " Error! force-es, line 1008: the reduced masses of modes 7 to 12 should stand here, 3N + 12 lines below their "
       "frequencies (line 936) for N = 20 atoms, but the line reads ''."},
      {"a normal-mode file that has lost its last row", "modes-2", "\n 60 1 ", "\n$end\n 60 1 ",
       " Error! The files do not describe the same molecule: 'coord-2' holds 20 atoms, the normal-mode file 'modes-2' "
       "708 lines of mode rows, which fit no atom count, the vibrational analysis 'force-es' 20 (under ATOMIC "
       "WEIGHTS). Stop!"},
      {"a coordinate of 1e308 bohr", "coord-2", x1, "  1.0e308",
       " Error! 'coord-2', line 2: the x coordinate of atom 1, in bohr reads 1.00000000E+308; a coordinate is a "
       "number within 1e+10 in size (no molecule spans a metre). Stop!\n"},
      {"a coordinate of 2^63 bohr", "coord-2", x1, " 9223372036854775808.",
       " Error! 'coord-2', line 2: the x coordinate of atom 1, in bohr reads 9.22337204E+18;"},
      {"a coordinate with a decimal comma", "coord-2", x1, " 7,8 ",
       " Error! coord-2, line 2: atom 1 should be x, y, z (bohr, with decimal points) and an element symbol, but its "
       "symbol reads '-0'. Stop!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CartRun r;
    ScratchDir& d = r.dir;
    place_displaced_pair(d);
    d.write(c.file, test_support::replaced(d.read(c.file), c.from, c.to));
    r.result = test_support::run_process(KVX_CART_PROGRAM, {}, d.path(),
                                         "&control fcoord = 'coord-gs', 'coord-2', fmodes(2) = 'modes-2' /\n");
    EXPECT_EQ(r.result.status, 1) << r.result.out << r.result.err;
    EXPECT_NE((r.result.out + r.result.err).find(c.printed), std::string::npos) << r.result.out << r.result.err;
    for (const char* result : {"kvx.com", "kvx.dus", "kvx.mth", "kvx.abs"}) EXPECT_FALSE(fs::exists(d.file(result)));
  }
}

// A normal-mode file of the damaged-input collection, cut right after a
// blank of its last row (" 6012   0.5677700000 "): the four coefficients it
// lost used to read as zeros (S(g,e) of modes 57 and 58 0.948 instead of 1)
// and the run ended with exit 0. Now it ends with a run-time error naming
// the file and the line, and writes no result file.
TEST(KvxCartProgram, AModeFileCutAfterABlankOfItsLastRowIsRefused) {
  ScratchDir d;
  const std::string data = std::string(KVX_CART_CUT_DATA) + "/";
  for (const char* name : {"coord-gs", "coord-2", "modes-gs", "modes-2", "force-gs", "force-es"})
    fs::copy_file(data + name, d.file(name));
  const auto r = test_support::run_process(KVX_CART_PROGRAM, {}, d.path(), test_support::read_file(data + "input"));
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("'modes-gs', line 721: the file ends inside this line, without a line end, after 21 "
                       "characters, and the fields read from it reach column 80"),
            std::string::npos)
      << r.err;
  for (const char* result : {"kvx.com", "kvx.dus", "kvx.mth", "kvx.abs"}) EXPECT_FALSE(fs::exists(d.file(result)));
}

// The tables kvx_cart reads by fixed columns, damaged as hand edits, copies
// and transfers damage files at their first, an inner and their last row
// (the rows of the normal-mode file; the frequency and reduced-mass records
// of a mode block of the vibrational analysis), and every input, the input
// group too, with CRLF line ends: each copy gives the results of the whole
// files, or is refused naming the file (and the damaged line, where the
// record is no labelled one moved off its label) and writes no result.
TEST(KvxCartProgram, ADamagedRowIsReadAsTheWholeFileOrRefusedNamingItsLine) {
  const std::string group = "&control fcoord = 'coord-gs', 'coord-2', fmodes(2) = 'modes-2' /\n";
  const char* const results[] = {"kvx.com", "kvx.dus", "kvx.mth", "kvx.abs", "log"};
  // The result files (and the log of a run that wrote them).
  const auto run_with = [&](const std::string& file, const std::string& text, const std::string& input) {
    ScratchDir d;
    place_displaced_pair(d);
    if (!file.empty()) d.write(file, text);
    const auto r = test_support::run_process(KVX_CART_PROGRAM, {}, d.path(), input);
    std::string written;
    for (const char* name : results)
      if (fs::exists(d.file(name)) && (r.status == 0 || std::string(name) != "log"))
        written += std::string(name) + ":\n" + d.read(name);
    return test_support::Outcome{r.status, r.out + r.err, written};
  };
  const test_support::Outcome whole = run_with("", "", group);
  ASSERT_EQ(whole.status, 0) << whole.said;
  const std::string force = test_support::read_file(aoforce);
  const int second_block =
      test_support::line_holding(force, "     frequency", test_support::line_holding(force, "     frequency") + 1);
  const auto damaged_in = [&](const std::string& file) {
    return [&, file](const std::string& copy) { return run_with(file, copy, group); };
  };
  // A labelled record moved off its label's columns is not found, and a
  // mode file cut short is refused by its count of rows: the refusal names
  // the file.
  int refused = test_support::expect_read_whole_or_refused(
      test_support::read_file(dvb + "modes-gs"), "modes-2", test_support::table_places(2, 721), whole,
      damaged_in("modes-2"), [](test_support::Damage d) { return d == test_support::Damage::cut_after_blank; });
  refused += test_support::expect_read_whole_or_refused(
      force, "force-es", {second_block, test_support::line_holding(force, "reduced mass", second_block)}, whole,
      damaged_in("force-es"), [](test_support::Damage) { return true; });
  EXPECT_GE(refused, 12);
  // Records doubled, dropped and swapped, numbers split, values blanked
  // and decimal commas in the mode file (records labelled by row and
  // record) and the atomic weights (rows by atom). A mode file that gained
  // or lost a record fits no atom count, and one whose weights lost their
  // numbering counts other atoms: those are refused naming the file.
  const auto counted = [](test_support::Damage d) {
    return d == test_support::Damage::row_dropped || d == test_support::Damage::row_doubled ||
           d == test_support::Damage::rows_swapped;
  };
  refused = test_support::expect_words_read_whole_or_refused(test_support::read_file(dvb + "modes-gs"), "modes-2", 2,
                                                             721, true, whole, damaged_in("modes-2"), counted);
  const int weights = test_support::line_holding(force, "('*' denotes") + 1;
  refused += test_support::expect_words_read_whole_or_refused(force, "force-es", weights, weights + 19, true, whole,
                                                              damaged_in("force-es"), counted);
  EXPECT_GE(refused, 12);
  for (const test_support::Damage damage : {test_support::Damage::crlf, test_support::Damage::cr_cr_lf}) {
    SCOPED_TRACE(test_support::damage_name(damage));
    ScratchDir d;
    place_displaced_pair(d);
    for (const char* name : {"coord-gs", "modes-gs", "coord-2", "modes-2", "force-gs", "force-es"})
      d.write(name, test_support::damaged(d.read(name), 1, damage).text);
    const auto r =
        test_support::run_process(KVX_CART_PROGRAM, {}, d.path(), test_support::damaged(group, 1, damage).text);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::string written;
    for (const char* name : results) written += std::string(name) + ":\n" + d.read(name);
    EXPECT_EQ(written, whole.results);
  }
}

// A mass or a mode coefficient that no file can mean stops the run (exit 1)
// naming the file, the line and the quantity, before any result.
TEST(KvxCartProgram, RefusesAMassOrModeCoefficientOfInfinityOr1e308NamingTheLine) {
  struct Case {
    const char* what;
    std::string file, from, to, printed;
  };
  const Case cases[] = {
      {"a mass of Infinity", "force-es", "              1     c                12.01115",
       "              1     c                Infinity",
       " Error! 'force-es', line 428: the mass of atom 1, in amu reads Infinity; an atomic mass is a number above 0 "
       "and at most 1e+10 amu. Stop!\n"},
      {"a mass of 1e308", "force-es", "              2     c                12.01115",
       "              2     c                 1.0e308", " Error! 'force-es', line 429: the mass of atom 2, in amu reads "
                                                       "1.00000000E+308;"},
      {"a mode coefficient of 1e308", "modes-2", "  1 1  -0.0120100000", "  1 1  1.000000e+308",
       " Error! 'modes-2', line 2: the coefficient of mode 1 on atom 1, x reads 1.00000000E+308; a coefficient of a "
       "normal mode is a number within 10000 in size (normalised ones are at most 1). Stop!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir d;
    place_displaced_pair(d);
    d.write(c.file, test_support::replaced(d.read(c.file), c.from, c.to));
    const auto r = test_support::run_process(KVX_CART_PROGRAM, {}, d.path(),
                                             "&control fcoord = 'coord-gs', 'coord-2', fmodes(2) = 'modes-2' /\n");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(c.printed), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(d.file("kvx.dus")));
  }
}

}  // namespace
}  // namespace kvx_cart_program_test

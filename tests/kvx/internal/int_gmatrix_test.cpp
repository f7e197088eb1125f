// The non-redundant internal coordinates of a state from its G matrix, the
// report's G block, the count check, and the projection of fc onto their
// space.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "int_coord_fixtures.hpp"
#include "kvx/relation/eckart.hpp"
#include "kvx/internal/int_coord_run.hpp"
#include "kvx/internal/int_gmatrix.hpp"
#include "kvx/parameters.hpp"
#include "lapack_oracle.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"
#include "state_fixtures.hpp"

namespace int_gmatrix_test {
namespace {

using kvx_test::Molecule;
using kvx_test::Turn;
using kvx_test::turned;

// What a step wrote into a report of its own, and how it ended.
struct Reported {
  std::string report;
  int status = -1;
  std::string printed;  // on standard output
};

template <class F>
Reported reported(F&& step, int unit = 0) {
  test_support::ScratchDir dir;
  const int u = unit ? unit : rt::get_free_fid();
  rt::open_write(u, dir.file("report"), rt::WriteMode::replace);
  Reported r;
  testing::internal::CaptureStdout();
  try {
    step(u);
  } catch (const rt::Termination& t) {
    r.status = t.status();
  }
  rt::flush(rt::stdout_unit);
  r.printed = testing::internal::GetCapturedStdout();
  rt::close(u);
  r.report = dir.read("report");
  return r;
}

// The state with its internal coordinates, arrays and non-redundant set.
file_class::states gmatrix_state(const Molecule& m, const input_data::InputData& keys, std::string* report = nullptr) {
  file_class::states st = kvx_test::int_coord_state(m, keys);
  file_class::int_allocate(st);
  const Reported r = reported([&](int unit) { kvx::get_int_gmatrix(st, keys, unit); });
  EXPECT_EQ(r.status, -1) << r.report;
  if (report) *report = r.report;
  return st;
}

// G = B M^-1 B^T written out here.
rt::Array<double, 2> g_matrix(const file_class::states& st) {
  rt::Array<double, 2> g("G", st.nr, st.nr);
  for (int i = 1; i <= st.nr; ++i)
    for (int j = 1; j <= st.nr; ++j) {
      double s = 0.0;
      for (int k = 1; k <= st.n3; ++k) s += st.br(k, i) * st.br(k, j) / st.massau((k - 1) / 3 + 1);
      g(i, j) = s;
    }
  return g;
}

// G's eigenvalues as LAPACK finds them (ascending).
std::vector<double> lapack_g_eigenvalues(const file_class::states& st) {
  const auto e = test_support::lapack_eigen(g_matrix(st), false).first;
  return {e.begin(), e.end()};
}

// ga = T (n3 x nr), the combinations of redundant coordinates that make the
// non-redundant ones, as the state holds it (ga_factor C^T).
rt::Array<double, 2> ga_of(const file_class::states& st) { return kvx::redundant_to_non_redundant(st, kvx::sparse_b(st)); }

// The number of G's eigenvalues above the cut as LAPACK finds them.
int lapack_count(const file_class::states& st, double gcut) {
  int m = 0;
  for (double e : lapack_g_eigenvalues(st)) m += std::fabs(e) > gcut;
  return m;
}

// The atoms of CH3-(C#C)n-CH3 with its chain numbered alternately: first
// every other carbon along the line, then the ones between; the hydrogens
// after them.
std::vector<int> alternate_chain(int n) {
  const int carbons = 2 * n + 2;
  std::vector<int> order;
  for (int a = 1; a <= carbons; a += 2) order.push_back(a);
  for (int a = 2; a <= carbons; a += 2) order.push_back(a);
  for (int h = 1; h <= 6; ++h) order.push_back(carbons + h);
  return order;
}

TEST(GetIntGmatrix, KeepsAsManyCoordinatesAsTheMoleculeHasInternalMotions) {
  // 3N - 6 for every complete set, 3N - 5 for the straight molecules, whose
  // straight triples bend in two planes.
  const struct {
    const char* says;
    Molecule molecule;
    int m;
  } cases[] = {
      {"water", kvx_test::water, 3},
      {"ammonia", kvx_test::ammonia, 6},
      {"methane", kvx_test::methane, 9},
      {"carbon dioxide", kvx_test::carbon_dioxide, 4},
      {"straight H-C-C-H", kvx_test::acetylene, 7},
      {"dimethylacetylene", kvx_test::dimethylacetylene(), 24},
      {"2,4-hexadiyne, its chain of two triple bonds", kvx_test::methyl_polyyne(2), 30},
      {"2,4-hexadiyne numbered from the middle out",
       kvx_test::methyl_polyyne(2, {3, 4, 2, 5, 1, 6, 7, 8, 9, 10, 11, 12}), 30},
      {"CH3-(C#C)12-CH3", kvx_test::methyl_polyyne(12), 90},
      {"CH3-(C#C)11-CH3, its chain atoms numbered alternately", kvx_test::methyl_polyyne(11, alternate_chain(11)), 84},
      {"CH3-C#C-C#N-CH3, the chain through the nitrogen",
       [] {
         kvx_test::Molecule m = kvx_test::methyl_polyyne(2);
         m[4].nat = 7;
         return m;
       }(),
       30},
      {"square planar", kvx_test::xenon_tetrafluoride, 9},
      {"octahedral", kvx_test::sulfur_hexafluoride, 15},
      {"ethane", kvx_test::ethane(), 18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    std::string report;
    const file_class::states st = gmatrix_state(c.molecule, kvx_test::default_keys(), &report);
    EXPECT_EQ(st.nv, c.m);
    EXPECT_EQ(lapack_count(st, 1e-8), c.m);
    char line[80];
    std::snprintf(line, sizeof line, "  nber non-redundant internal coords = %10d\n", c.m);
    EXPECT_NE(report.find(line), std::string::npos) << report;
    EXPECT_EQ(report.find("Warning"), std::string::npos);
  }
}

TEST(GetIntGmatrix, NonRedundantCoordinatesAreOrthonormalGNormalisedAndFreeOfRigidMotion) {
  for (const Molecule& m : {kvx_test::water, kvx_test::ammonia, kvx_test::methane, kvx_test::ethane(),
                            kvx_test::sulfur_hexafluoride, kvx_test::disulfane}) {
    const file_class::states st = gmatrix_state(m, kvx_test::default_keys());
    const int n3 = st.n3, nr = st.nr, nv = st.nv;
    SCOPED_TRACE(std::to_string(st.natom) + " atoms");
    ASSERT_EQ(st.bm.extent(1), n3);
    ASSERT_EQ(st.bm.extent(2), n3);
    ASSERT_EQ(st.ga_factor.extent(1), n3);
    ASSERT_EQ(st.ga_factor.extent(2), n3);
    const rt::Array<double, 2> ga = ga_of(st);
    // bm bm^T = I over the kept rows; the other rows are zero.
    for (int i = 1; i <= n3; ++i)
      for (int j = 1; j <= n3; ++j) {
        double s = 0.0;
        for (int k = 1; k <= n3; ++k) s += st.bm(i, k) * st.bm(j, k);
        EXPECT_NEAR(s, i == j && i <= nv ? 1.0 : 0.0, 1e-12) << i << ", " << j;
      }
    // Orthogonal to the six rigid motions in mass-weighted coordinates.
    for (int motion = 0; motion < 6; ++motion) {
      std::vector<double> v(static_cast<std::size_t>(n3));
      for (int a = 1; a <= st.natom; ++a) {
        const kvx_test::P3 x = {st.x(1, a), st.x(2, a), st.x(3, a)};
        kvx_test::P3 u{};
        u[motion % 3] = 1.0;
        const kvx_test::P3 d = motion < 3 ? u : kvx_test::crossp(u, x);
        for (int c = 1; c <= 3; ++c) v[3 * (a - 1) + c - 1] = std::sqrt(st.massau(a)) * d[c - 1];
      }
      for (int i = 1; i <= nv; ++i) {
        double s = 0.0, norm = 0.0;
        for (int k = 1; k <= n3; ++k) {
          s += st.bm(i, k) * v[k - 1];
          norm += v[k - 1] * v[k - 1];
        }
        EXPECT_NEAR(s / std::sqrt(norm), 0.0, 1e-10) << "row " << i << ", rigid motion " << motion;
      }
    }
    // ga G ga^T = I; bm = ga B M^(-1/2).
    const rt::Array<double, 2> g = g_matrix(st);
    for (int a = 1; a <= nv; ++a)
      for (int b = 1; b <= nv; ++b) {
        double s = 0.0;
        for (int i = 1; i <= nr; ++i)
          for (int j = 1; j <= nr; ++j) s += ga(a, i) * g(i, j) * ga(b, j);
        EXPECT_NEAR(s, a == b ? 1.0 : 0.0, 1e-10);
      }
    for (int i = 1; i <= n3; ++i)
      for (int k = 1; k <= n3; ++k) {
        double s = 0.0;
        for (int j = 1; j <= nr; ++j) s += ga(i, j) * st.br(k, j);
        EXPECT_NEAR(s / st.sqtmass(k), st.bm(i, k), 1e-12);
      }
  }
}

// The numbers of the report's "G eigenvalues:" block.
std::vector<double> reported_eigenvalues(const std::string& report) {
  std::vector<double> values;
  std::size_t at = report.find("  G eigenvalues:\n\n");
  if (at == std::string::npos) return values;
  at += 19;
  const std::size_t end = report.find("\n\n", at);
  std::istringstream in(report.substr(at, end - at));
  for (double v; in >> v;) values.push_back(v);
  return values;
}

// Ethane with each atom moved by a few hundredths of an angstrom: no
// symmetry, so G's eigenvalues are all distinct.
Molecule distorted_ethane() {
  Molecule m = kvx_test::ethane();
  for (std::size_t a = 0; a < m.size(); ++a) {
    m[a].x += 0.031 * std::sin(1.7 * static_cast<double>(a) + 0.3);
    m[a].y += 0.027 * std::cos(2.3 * static_cast<double>(a));
    m[a].z += 0.023 * std::sin(0.9 * static_cast<double>(a) + 1.1);
  }
  return m;
}

TEST(GetIntGmatrix, HasTheEigenvaluesAndTheNonRedundantSpaceOfTheWholeGAsLapackFindsThem) {
  // G is decomposed through the 3N x 3N matrix M^-1/2 B^T B M^-1/2; LAPACK's
  // dsyev on the whole redundant G (nr x nr, formed here) is the yardstick.
  // Water and methane have fewer coordinates than 3N, ethane more; the
  // redundant eigenvalues are rounding noise or exact zeros either way.
  for (const Molecule& m : {kvx_test::water, kvx_test::ammonia, kvx_test::methane, kvx_test::ethane(),
                            kvx_test::disulfane, kvx_test::sulfur_hexafluoride, distorted_ethane()}) {
    std::string report;
    const file_class::states st = gmatrix_state(m, kvx_test::default_keys(), &report);
    SCOPED_TRACE(std::to_string(st.natom) + " atoms, " + std::to_string(st.nr) + " coordinates");
    const auto [w, v] = test_support::lapack_eigen(g_matrix(st));
    const std::vector<double> printed = reported_eigenvalues(report);
    ASSERT_EQ(printed.size(), static_cast<std::size_t>(st.nr));
    const double largest = w.back();
    int zeros = 0;
    for (int i = 0; i < st.nr; ++i) {
      if (std::fabs(w[i]) > 1e-8) {
        EXPECT_NEAR(printed[i], w[i], 1e-6 * w[i]) << i;
      } else {
        EXPECT_LE(std::fabs(printed[i]), 1e-14 * largest) << i;
        zeros += printed[i] == 0.0;
      }
    }
    EXPECT_GE(zeros, st.nr - st.n3) << "G's eigenvalues beyond 3N are exact zeros";

    // ga^T ga is G's generalised inverse over the kept space, whatever basis
    // of it the decomposition picks: sum of v v^T / lambda.
    const rt::Array<double, 2> ga = ga_of(st);
    for (int i = 1; i <= st.nr; ++i)
      for (int j = 1; j <= st.nr; ++j) {
        double inverse = 0.0, formed = 0.0;
        for (int k = 0; k < st.nr; ++k)
          if (std::fabs(w[k]) > 1e-8) inverse += v(i, k + 1) * v(j, k + 1) / w[k];
        for (int c = 1; c <= st.nv; ++c) formed += ga(c, i) * ga(c, j);
        EXPECT_NEAR(formed, inverse, 1e-9 * std::fabs(inverse) + 1e-9) << i << ", " << j;
      }
  }
}

TEST(GetIntGmatrix, EachNonRedundantCoordinateIsGsEigenvectorInAscendingOrderWithTheSignRule) {
  // Without equal eigenvalues each coordinate is one eigenvector of G over
  // the root of its eigenvalue (G1 is diagonal up to rounding), in ascending
  // order, its first element of largest magnitude non-negative. LAPACK's
  // eigenvectors, signed by that rule here, are the yardstick.
  for (const Molecule& m : {kvx_test::water, kvx_test::disulfane, distorted_ethane()}) {
    const file_class::states st = gmatrix_state(m, kvx_test::default_keys());
    SCOPED_TRACE(std::to_string(st.natom) + " atoms");
    auto [w, v] = test_support::lapack_eigen(g_matrix(st));
    const rt::Array<double, 2> ga = ga_of(st);
    int c = 0;
    for (int k = 1; k <= st.nr; ++k) {
      if (!(std::fabs(w[k - 1]) > 1e-8)) continue;
      ++c;
      // The first element within a relative 1e-8 of the largest magnitude.
      double largest = 0.0;
      for (int i = 1; i <= st.nr; ++i) largest = std::max(largest, std::fabs(v(i, k)));
      int deciding = 1;
      while (std::fabs(v(deciding, k)) < largest * (1.0 - 1e-8)) ++deciding;
      const double sign = v(deciding, k) < 0.0 ? -1.0 : 1.0;
      for (int i = 1; i <= st.nr; ++i)
        EXPECT_NEAR(ga(c, i) * std::sqrt(w[k - 1]), sign * v(i, k), 1e-8) << "coordinate " << c << ", row " << i;
    }
    EXPECT_EQ(c, st.nv);
  }
}

// Two atoms, the first of one electron mass, and one coordinate that moves
// the first alone along x: G = B M^-1 B^T is exactly 1, and so is the one
// non-zero eigenvalue of M^-1/2 B^T B M^-1/2, through which the step finds
// G's (for a stretch between two atoms of two electron masses, G is 1 but
// that eigenvalue only 1 to rounding).
file_class::states unit_diatomic() {
  file_class::states st;
  st.natom = 2;
  st.n3 = 6;
  file_class::kvx_allocate(st);
  for (int a = 1; a <= 2; ++a) {
    st.massau(a) = a == 1 ? 1.0 : 2.0;
    for (int c = 1; c <= 3; ++c) st.sqtmass(3 * (a - 1) + c) = std::sqrt(st.massau(a));
  }
  st.nr = 1;
  st.br(1, 1) = 1.0;
  file_class::int_allocate(st);
  return st;
}

// The G block of the diatomic (cut 1.00E+00 as printed), with the count m
// and the check line(s) given.
std::string g_block(const std::string& m, const std::string& check) {
  return "  G cut                              =    1.00E+00\n"
         "  3N-6                               =          0\n"
         "  nber non-redundant internal coords =          " + m + "\n"
         "\n"
         "  G eigenvalues:\n"
         "\n"
         "   1.000000E+00\n"
         "\n"
         "Check on Eigenvals of non-red overlap matrix:\n" + check;
}

TEST(GetIntGmatrix, AnEigenvalueEqualToTheCutIsRedundantAndTheBlockIsWrittenAsLaidOut) {
  // With the cut at the eigenvalue the one coordinate is dropped (0 = 3N - 6
  // of two atoms); just below it, it is kept (1 = 3N - 5). Neither warns. G1
  // of the kept coordinate is 1, so the check line shows 1.
  input_data::InputData keys = kvx_test::default_keys();
  keys.gcut = 1.0;
  file_class::states at_cut = unit_diatomic();
  Reported r = reported([&](int unit) { kvx::get_int_gmatrix(at_cut, keys, unit); });
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.report, g_block("0", "\n"));
  EXPECT_EQ(at_cut.nv, 0);

  keys.gcut = std::nextafter(1.0, 0.0);
  file_class::states below = unit_diatomic();
  r = reported([&](int unit) { kvx::get_int_gmatrix(below, keys, unit); });
  EXPECT_EQ(r.report, g_block("1", "  1.00000000\n"));
  EXPECT_EQ(below.nv, 1);
  // The coordinate's mass-weighted direction: (1, 0, 0, 0, 0, 0).
  EXPECT_EQ(below.bm(1, 1), 1.0);
  for (int k = 2; k <= 6; ++k) EXPECT_EQ(below.bm(1, k), 0.0);
  EXPECT_EQ(ga_of(below)(1, 1), 1.0);
}

TEST(GetIntGmatrix, AStraightMoleculeWithBothBendingDirectionsKeeps3NMinus5) {
  // Carbon dioxide on the x axis (bonds 2.2 bohr = 1.16418 A) with its two
  // stretches and both bending components, along y and z, written by hand.
  file_class::states st = kvx_test::molecule_state(kvx_test::carbon_dioxide);
  const double d = 1.16;
  auto row = [&](int r, std::array<double, 9> b) {
    for (int k = 1; k <= 9; ++k) st.br(k, r) = b[k - 1];
  };
  row(1, {-1, 0, 0, 1, 0, 0, 0, 0, 0});
  row(2, {0, 0, 0, -1, 0, 0, 1, 0, 0});
  row(3, {0, 1 / d, 0, 0, -2 / d, 0, 0, 1 / d, 0});
  row(4, {0, 0, 1 / d, 0, 0, -2 / d, 0, 0, 1 / d});
  st.nr = 4;
  file_class::int_allocate(st);
  const Reported r = reported([&](int unit) { kvx::get_int_gmatrix(st, kvx_test::default_keys(), unit); });
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.report.find("Warning"), std::string::npos);
  EXPECT_NE(r.report.find("  3N-6                               =          3\n"), std::string::npos);
  EXPECT_EQ(st.nv, 4) << "the four coordinates, not 3N - 6, are what the later steps run over";
}

TEST(GetIntGmatrix, ACountThatIsNeither3NMinus6Nor3NMinus5WarnsAndStopsOnRequest) {
  // Straight H-C-C-H without its triple 1-2-3: three stretches and the two
  // components of the bend 2-3-4, five coordinates for 3N - 6 = 6 and
  // 3N - 5 = 7. What is missing is a coordinate, not a small eigenvalue, so
  // the message names no gcut.
  const std::string warning = "  Warning! nv is incorrect\n  Try to set set_cart = t\n  or set\n  check_gmatrix_stop = f\n";
  const std::string message =
      "Error! The internal coordinates of the state read from molecule.log give 5 non-redundant coordinates (G "
      "eigenvalues above gcut = 1.0E-08) where 3N-6 = 6 (3N-5 = 7 for a linear molecule) are needed.\n"
      "Set set_cart = .true. for a Cartesian-only run, or check_gmatrix_stop = .false. to go on with this set. "
      "Stop!\n";
  {
    const input_data::InputData keys = kvx_test::keys_deleting({1, 2, 3, 0});
    file_class::states st = kvx_test::int_coord_state(kvx_test::acetylene, keys);
    file_class::int_allocate(st);
    const Reported r = reported([&](int unit) { kvx::get_int_gmatrix(st, keys, unit); });
    EXPECT_EQ(r.status, rt::exit_data_error);
    EXPECT_NE(r.report.find("nber non-redundant internal coords =          5\n"), std::string::npos);
    EXPECT_EQ(r.report.substr(r.report.size() - warning.size() - message.size()), warning + message);
    EXPECT_EQ(r.printed, message) << "the same message on standard output";
  }
  {
    input_data::InputData keys = kvx_test::default_keys();
    keys.check_gmatrix_stop = false;
    keys = kvx_test::keys_deleting({1, 2, 3, 0}, keys);
    file_class::states st = kvx_test::int_coord_state(kvx_test::acetylene, keys);
    file_class::int_allocate(st);
    const Reported r = reported([&](int unit) { kvx::get_int_gmatrix(st, keys, unit); });
    EXPECT_EQ(r.status, -1);
    EXPECT_NE(r.report.find(warning + "Check on Eigenvals"), std::string::npos);
    EXPECT_EQ(r.report.find("Stop!"), std::string::npos);
    EXPECT_EQ(r.printed, "");
    EXPECT_EQ(st.nv, 5);
    for (int i = 6; i <= 12; ++i)
      for (int k = 1; k <= 12; ++k) {
        EXPECT_EQ(st.bm(i, k), 0.0);
        EXPECT_EQ(st.ga_factor(i, k), 0.0);
      }
  }
}

TEST(GetIntGmatrix, ACountShortBySmallEigenvaluesNamesTheCutThatKeepsThem) {
  // Water's three coordinates with a cut between G's smallest eigenvalue
  // (LAPACK's) and the next: two kept for 3N - 6 = 3, and the message points
  // to a cut below the one that was lost, the power of ten beneath it.
  const std::vector<double> e = lapack_g_eigenvalues(kvx_test::int_coord_state(kvx_test::water));
  ASSERT_EQ(e.size(), 3u);
  input_data::InputData keys = kvx_test::default_keys();
  keys.gcut = std::sqrt(e[0] * e[1]);
  file_class::states st = kvx_test::int_coord_state(kvx_test::water, keys);
  file_class::int_allocate(st);
  const Reported r = reported([&](int unit) { kvx::get_int_gmatrix(st, keys, unit); });
  EXPECT_EQ(r.status, rt::exit_data_error);
  char lost[16], cut[16], below[16];
  std::snprintf(lost, sizeof lost, "%.1E", e[0]);
  std::snprintf(cut, sizeof cut, "%.1E", keys.gcut);
  std::snprintf(below, sizeof below, "%.1E", std::pow(10.0, std::floor(std::log10(e[0]))));
  const std::string message =
      "Error! The internal coordinates of the state read from molecule.log give 2 non-redundant coordinates (G "
      "eigenvalues above gcut = " + std::string(cut) + ") where 3N-6 = 3 (3N-5 = 4 for a linear molecule) are "
      "needed.\nIts G matrix has 1 more eigenvalue between " + lost + " and gcut: a smaller cut, such as gcut = " +
      below + ", keeps it.\nSet set_cart = .true. for a Cartesian-only run, or check_gmatrix_stop = .false. to "
      "go on with this set. Stop!\n";
  EXPECT_EQ(r.printed, message);
  EXPECT_TRUE(r.report.ends_with(message)) << r.report;
}

TEST(SetUpIntCoords, StopsAtState1sFailedCountWithoutExaminingState2) {
  parameters::Run run;
  const input_data::InputData keys = kvx_test::keys_deleting({1, 2, 3, 0});
  run.state(1) = kvx_test::molecule_state(kvx_test::acetylene, keys);
  run.state(2) = kvx_test::molecule_state(kvx_test::acetylene, keys);
  const Reported r = reported([&](int) { kvx::set_up_int_coords(keys, run); }, parameters::fout);
  EXPECT_EQ(r.status, rt::exit_data_error);
  std::size_t blocks = 0;
  for (std::size_t at = r.report.find("G cut"); at != std::string::npos; at = r.report.find("G cut", at + 1)) ++blocks;
  EXPECT_EQ(blocks, 1u);
  std::size_t listings = 0;
  for (std::size_t at = r.report.find("! The information"); at != std::string::npos;
       at = r.report.find("! The information", at + 1))
    ++listings;
  EXPECT_EQ(listings, 2u) << "both states are listed before the G step";
}

// CH3-C#C-C#N (2-butynenitrile) along z: the methyl carbon C1 at 0, C2 at
// 1.46, C3 at 2.67, C4 at 4.04 and N5 at 5.20 angstrom, the hydrogens H6, H7,
// H8 1.03 angstrom off the axis at z = -0.38, at 15, 135 and 255 degrees
// about it. The planes through the chain that hold a hydrogen lie at 15, 75
// and 135 degrees (and 180 degrees on).
kvx_test::Molecule straight_butynenitrile() {
  const double deg = 3.141592653589793 / 180.0;
  kvx_test::Molecule m = {{6, 0, 0, 0.0}, {6, 0, 0, 1.46}, {6, 0, 0, 2.67}, {6, 0, 0, 4.04}, {7, 0, 0, 5.20}};
  for (const double azimuth : {15.0, 135.0, 255.0})
    m.push_back({1, 1.03 * std::cos(azimuth * deg), 1.03 * std::sin(azimuth * deg), -0.38});
  return m;
}

// The same with N5 turned about C4 by 20 degrees towards 45 degrees about the
// axis, midway between two of those planes: N at (0.1, 0.1, 1.1) from C4
// to 0.01 angstrom, out of every plane that holds a hydrogen.
kvx_test::Molecule bent_butynenitrile() {
  const double deg = 3.141592653589793 / 180.0;
  kvx_test::Molecule m = straight_butynenitrile();
  const double across = 1.16 * std::sin(20 * deg) * std::sqrt(0.5);
  m[4] = {7, across, across, 4.04 + 1.16 * std::cos(20 * deg)};
  return m;
}

TEST(SetUpIntCoords, AChainWhoseEndBendsOutOfEveryMethylPlaneKeepsAllItsCoordinatesInEveryNumberingAndTurn) {
  // The pair straight / bent at C4: the linear bend C3-C4-N5 bends in planes
  // through a hydrogen, not through C1 or C2, which lie on the chain's line
  // with C3 (their plane is the bend's own, and in the bent state its second
  // component would hold none of N's motion out of it). Each state keeps
  // 3N-6 = 18 coordinates and the set-up completes, in either order, in
  // every numbering and turned, with one reference atom for the bend and one
  // value per row.
  const double c = std::cos(0.7), s = std::sin(0.7);
  const Turn none = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const Turn tilt = {{{c, -s * 0.6, s * 0.8}, {s, c * 0.6, -c * 0.8}, {0.0, 0.8, 0.6}}};
  const std::vector<std::vector<int>> numberings = {
      {1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}, {6, 8, 2, 4, 1, 3, 7, 5}, {4, 5, 6, 7, 8, 1, 2, 3}};
  const input_data::InputData keys = kvx_test::default_keys();
  // The bend's atoms as the first numbering names them, and each row's
  // values in both states, by its atoms in that numbering.
  std::array<int, 4> first_bend{};
  std::map<std::array<int, 5>, std::array<double, 2>> first_values;
  for (const std::vector<int>& number_of : numberings)
    for (const bool turning : {false, true})
      for (const bool straight_first : {true, false}) {
        SCOPED_TRACE("numbering " + ::testing::PrintToString(number_of) + (turning ? ", turned" : "") +
                     (straight_first ? ", straight first" : ", bent first"));
        const Turn& turn = turning ? tilt : none;
        kvx_test::Molecule one(8), two(8);
        for (std::size_t a = 0; a < 8; ++a) {
          const std::size_t n = static_cast<std::size_t>(number_of[a] - 1);
          one[n] = turned(straight_butynenitrile(), turn)[a];
          two[n] = turned(bent_butynenitrile(), turn)[a];
        }
        if (!straight_first) std::swap(one, two);
        parameters::Run run;
        run.state(1) = kvx_test::molecule_state(one, keys);
        run.state(2) = kvx_test::molecule_state(two, keys);
        run.natom = 8;
        run.n3 = 24;
        const Reported r = reported([&](int) { kvx::set_up_int_coords(keys, run); }, parameters::fout);
        ASSERT_EQ(r.status, -1) << r.printed << r.report;
        std::size_t blocks = 0;
        for (std::size_t at = r.report.find("  nber non-redundant internal coords =         18\n");
             at != std::string::npos; at = r.report.find("  nber non-redundant internal coords =", at + 1))
          ++blocks;
        EXPECT_EQ(blocks, 2u) << r.report;
        // Atom a of this numbering is atom old[a] of the first.
        std::array<int, 9> old{};
        for (int a = 1; a <= 8; ++a) old[static_cast<std::size_t>(number_of[static_cast<std::size_t>(a - 1)])] = a;
        const file_class::states& straight = run.state(straight_first ? 1 : 2);
        const file_class::states& bent = run.state(straight_first ? 2 : 1);
        for (const file_class::states* st : {&straight, &bent}) EXPECT_EQ(st->nv, 18);
        std::map<std::array<int, 5>, std::array<double, 2>> values;
        for (int row = 1; row <= straight.nr; ++row) {
          std::array<int, 5> key{straight.iztype(row), 0, 0, 0, 0};
          const auto atoms = kvx_test::row_atoms(straight, row);
          for (std::size_t p = 0; p < 4; ++p) key[p + 1] = atoms[p] == 0 ? 0 : old[static_cast<std::size_t>(atoms[p])];
          if (key[0] == 2 && key[2] == 4) {
            const std::array<int, 4> bend = {key[1], key[2], key[3], key[4]};
            EXPECT_GE(bend[3], 6) << "the plane of the bend at C4 through a hydrogen";
            if (first_bend[0] == 0) first_bend = bend;
            EXPECT_EQ(bend, first_bend);
          }
          // A stretch, a bend or an unturned linear bend read from either end, a torsion
          // from either end, is the same coordinate; the second of a linear
          // bend's two rows is told apart by its sign.
          if (key[0] == 1 && key[1] > key[2]) std::swap(key[1], key[2]);
          if ((key[0] == 3 || (key[0] == 2 && key[4] == 0)) && key[1] > key[3]) std::swap(key[1], key[3]);
          if (key[0] >= 4 && key[1] > key[4]) {
            std::swap(key[1], key[4]);
            std::swap(key[2], key[3]);
          }
          if (values.count(key) != 0) key[0] = -key[0];
          values[key] = {straight.z(row), bent.z(row)};
        }
        if (first_values.empty()) first_values = values;
        ASSERT_EQ(values.size(), first_values.size());
        for (const auto& [key, v] : first_values) {
          ASSERT_EQ(values.count(key), 1u) << ::testing::PrintToString(key);
          for (std::size_t k = 0; k < 2; ++k)
            EXPECT_NEAR(kvx_test::value_difference(std::abs(key[0]), values[key][k], v[k]), 0.0, 1e-9)
                << ::testing::PrintToString(key) << " state " << k;
        }
      }
}

TEST(GetProjF0, ProjectsFcOntoTheNonRedundantSpaceAndChangesNothingElse) {
  file_class::states st = gmatrix_state(kvx_test::methane, kvx_test::default_keys());
  const int n3 = st.n3;
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int j = 1; j <= n3; ++j)
    for (int i = j; i <= n3; ++i) st.fc(i, j) = st.fc(j, i) = u(gen);
  for (int j = 1; j <= n3; ++j)
    for (int i = 1; i <= n3; ++i) st.fcm(i, j) = u(gen);
  const rt::Array<double, 2> fc0 = st.fc, fcm0 = st.fcm;

  file_class::get_proj_f0(st, false);
  EXPECT_TRUE(std::equal(st.fc.begin(), st.fc.end(), fc0.begin()));

  file_class::get_proj_f0(st, true);
  // P = bm^T bm, formed here, and P fc P.
  rt::Array<double, 2> p("P", n3, n3), pf("P fc", n3, n3);
  for (int i = 1; i <= n3; ++i)
    for (int j = 1; j <= n3; ++j) {
      double s = 0.0;
      for (int k = 1; k <= n3; ++k) s += st.bm(k, i) * st.bm(k, j);
      p(i, j) = s;
    }
  for (int i = 1; i <= n3; ++i)
    for (int j = 1; j <= n3; ++j) {
      double s = 0.0;
      for (int k = 1; k <= n3; ++k) s += p(i, k) * fc0(k, j);
      pf(i, j) = s;
    }
  for (int i = 1; i <= n3; ++i)
    for (int j = 1; j <= n3; ++j) {
      double s = 0.0;
      for (int k = 1; k <= n3; ++k) s += pf(i, k) * p(k, j);
      EXPECT_NEAR(st.fc(i, j), s, 1e-13);
    }
  EXPECT_TRUE(std::equal(st.fcm.begin(), st.fcm.end(), fcm0.begin())) << "fcm stays";

  const rt::Array<double, 2> once = st.fc;
  file_class::get_proj_f0(st, true);
  for (int i = 1; i <= n3; ++i)
    for (int j = 1; j <= n3; ++j) EXPECT_NEAR(st.fc(i, j), once(i, j), 1e-13) << "a projector: twice is once";
}

// --- a state turned after its set-up ------------------------------------------

// The products of a state that do not depend on which basis G's
// eigen-decomposition picks among equal eigenvalues: ga^T ga (nr x nr, the
// generalised inverse of G over the kept space) and bm^T bm (n3 x n3, the
// projector onto the coordinates' mass-weighted space).
std::vector<double> basis_free_products(const file_class::states& st) {
  const rt::Array<double, 2> ga = ga_of(st);
  std::vector<double> p;
  for (int i = 1; i <= st.nr; ++i)
    for (int j = 1; j <= st.nr; ++j) {
      double s = 0.0;
      for (int k = 1; k <= st.nv; ++k) s += ga(k, i) * ga(k, j);
      p.push_back(s);
    }
  for (int i = 1; i <= st.n3; ++i)
    for (int j = 1; j <= st.n3; ++j) {
      double s = 0.0;
      for (int k = 1; k <= st.nv; ++k) s += st.bm(k, i) * st.bm(k, j);
      p.push_back(s);
    }
  return p;
}

TEST(ReformIntCoords, AStateTurnedAfterItsSetUpCarriesTheCoordinatesOfItsTurnedGeometry) {
  // The geometry turned in place after the set-up and the coordinates formed
  // again: the same definitions, values, B rows and non-redundant space as a
  // state built in the turned frame from the start; a reflection changes the
  // sign of every torsion and of nothing else.
  const double c = std::cos(0.7), s = std::sin(0.7);
  const struct {
    const char* what;
    Turn turn;
    bool reflection;
  } turns[] = {
      {"a turn by 0.7 rad about z", {{{c, -s, 0.0}, {s, c, 0.0}, {0.0, 0.0, 1.0}}}, false},
      {"a half turn about x", {{{1.0, 0.0, 0.0}, {0.0, -1.0, 0.0}, {0.0, 0.0, -1.0}}}, false},
      {"that turn and a reflection through the xy plane", {{{c, -s, 0.0}, {s, c, 0.0}, {0.0, 0.0, -1.0}}}, true},
  };
  const input_data::InputData keys = kvx_test::default_keys();
  for (const Molecule& m : {kvx_test::disulfane, kvx_test::ammonia, kvx_test::ethane()})
    for (const auto& t : turns) {
      SCOPED_TRACE(std::to_string(m.size()) + " atoms, " + t.what);
      file_class::states st = gmatrix_state(m, keys);
      const std::vector<double> z_before(&st.z(1), &st.z(1) + st.nr);
      for (int a = 1; a <= st.natom; ++a) {
        const double r[3] = {st.x(1, a), st.x(2, a), st.x(3, a)};
        for (int k = 0; k < 3; ++k) st.x(k + 1, a) = t.turn[k][0] * r[0] + t.turn[k][1] * r[1] + t.turn[k][2] * r[2];
      }
      kvx::reform_int_coords(st, keys);
      const file_class::states built = gmatrix_state(turned(m, t.turn), keys);
      ASSERT_EQ(st.nr, built.nr);
      ASSERT_EQ(st.nv, built.nv);
      for (int r = 1; r <= st.nr; ++r) {
        EXPECT_EQ(kvx_test::row_atoms(st, r), kvx_test::row_atoms(built, r)) << "row " << r;
        EXPECT_EQ(st.iztype(r), built.iztype(r));
        EXPECT_NEAR(kvx_test::value_difference(st.iztype(r), st.z(r), built.z(r)), 0.0, 1e-12) << "row " << r;
        const bool torsion = st.iztype(r) >= 4;
        const double expected = t.reflection && torsion ? -z_before[r - 1] : z_before[r - 1];
        EXPECT_NEAR(kvx_test::value_difference(st.iztype(r), st.z(r), expected), 0.0, 1e-12) << "row " << r;
        for (int k = 1; k <= st.n3; ++k) EXPECT_NEAR(st.br(k, r), built.br(k, r), 1e-12) << "row " << r;
      }
      const std::vector<double> p = basis_free_products(st), q = basis_free_products(built);
      for (std::size_t i = 0; i < p.size(); ++i) EXPECT_NEAR(p[i], q[i], 1e-9) << i;
    }
}

TEST(ReformIntCoords, AStraightState2TakesItsBendingPlaneFromState1InTheFrameTheEckartStepGivesBoth) {
  // HCN bent by 10 degrees as state 1, tilted by 60 degrees about x, and
  // HCN straight along z as state 2: state 2 bends in state 1's plane, which
  // it takes in the frame the two share. With the Eckart step after the
  // set-up (eckart_rot 1), state 1 is turned onto state 2 and state 2 takes
  // the plane again in that frame: its first component bends H towards the
  // side of state 1's H, perpendicular to its own bond.
  const double deg = 3.141592653589793 / 180.0;
  const kvx_test::Molecule straight = {{1, 0.0, 0.0, -1.07}, {6, 0.0, 0.0, 0.0}, {7, 0.0, 0.0, 1.15}};
  kvx_test::Molecule bent = straight;
  bent[0] = {1, 1.07 * std::sin(10 * deg), 0.0, -1.07 * std::cos(10 * deg)};
  const Turn tilt = {{{1.0, 0.0, 0.0}, {0.0, std::cos(60 * deg), -std::sin(60 * deg)},
                      {0.0, std::sin(60 * deg), std::cos(60 * deg)}}};
  const input_data::InputData keys = kvx_test::default_keys();
  parameters::Run run;
  run.state(1) = kvx_test::molecule_state(turned(bent, tilt), keys);
  run.state(2) = kvx_test::molecule_state(straight, keys);
  run.natom = 3;
  run.n3 = 9;
  for (int i = 1; i <= 2; ++i) file_class::get_int_coord(run.state(i), run.state(3 - i), keys);
  for (int i = 1; i <= 2; ++i) {
    file_class::int_allocate(run.state(i));
    kvx::form_non_redundant_coordinates(run.state(i), keys.gcut);
  }
  // The linear bend N-C-H (N the heavier end, its bond C-N in both planes),
  // its first plane through H, off the line in state 1 only.
  ASSERT_EQ(kvx_test::row_atoms(run.state(2), 3), (std::array<int, 4>{3, 2, 1, 1}));
  test_support::ScratchDir dir;
  rt::open_write(150, dir.file("report"), rt::WriteMode::replace);
  kvx::do_eckart(run, keys, 150);
  rt::close(150);
  // State 1's H, off its own C-N line, in the new frame.
  const auto position = [&](int s, int a) {
    return std::array<double, 3>{run.state(s).x(1, a), run.state(s).x(2, a), run.state(s).x(3, a)};
  };
  const auto h = position(1, 1), c = position(1, 2), n = position(1, 3);
  std::array<double, 3> axis{}, off{};
  for (int k = 0; k < 3; ++k) axis[k] = n[k] - c[k];
  const double al = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  double along = 0.0;
  for (int k = 0; k < 3; ++k) along += (h[k] - c[k]) * axis[k] / al;
  for (int k = 0; k < 3; ++k) off[k] = h[k] - c[k] - along * axis[k] / al;
  // Across state 2's own bond, along z: its x and y.
  const double length = std::hypot(off[0], off[1]);
  ASSERT_GT(length, 0.1);
  const file_class::states& st2 = run.state(2);
  EXPECT_NEAR(st2.br(1, 3), off[0] / length / 1.07, 1e-9);
  EXPECT_NEAR(st2.br(2, 3), off[1] / length / 1.07, 1e-9);
  EXPECT_NEAR(st2.br(3, 3), 0.0, 1e-12);
}

TEST(ReformIntCoords, DoesNothingBeforeTheSetUpOrWithSetCart) {
  file_class::states st = kvx_test::molecule_state(kvx_test::water);
  kvx::reform_int_coords(st, kvx_test::default_keys());
  EXPECT_EQ(st.nr, 0);
  file_class::states formed = gmatrix_state(kvx_test::water, kvx_test::default_keys());
  const kvx::SparseColumns br = formed.br;
  for (int a = 1; a <= 3; ++a) formed.x(1, a) += 0.1 * a;
  input_data::InputData keys = kvx_test::default_keys();
  keys.set_cart = true;
  kvx::reform_int_coords(formed, keys);
  EXPECT_TRUE(br == formed.br);
}

}  // namespace
}  // namespace int_gmatrix_test

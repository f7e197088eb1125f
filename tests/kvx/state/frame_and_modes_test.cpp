// The principal-axis frame of a state, the projection of its rigid motions
// and its normal modes, on the real NWChem formaldehyde pair and on the
// hand-made Gaussian logs that carry NWChem's unprojected Hessian.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/frames.hpp"
#include "geometry/mass_weighting.hpp"
#include "kvx/state/inertial_frame.hpp"
#include "kvx/state/normal_modes.hpp"
#include "kvx/reading/read_state.hpp"
#include "kvx/reading/state_allocation.hpp"
#include "math/vec3.hpp"
#include "rt/array.hpp"
#include "rt/text.hpp"
#include "scratch_dir.hpp"
#include "state_fixtures.hpp"

namespace frame_and_modes_test {
namespace {

using kvx_test::InDirectory;
using kvx_test::printed_and_status;
using kvx_test::wavenumber;

using M3 = std::array<std::array<double, 3>, 3>;

double det(const M3& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

M3 inverse(const M3& m) {
  const double d = det(m);
  M3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, e = (i + 2) % 3;
      r[i][j] = (m[a][c] * m[b][e] - m[a][e] * m[b][c]) / d;
    }
  return r;
}

M3 product(const M3& a, const M3& b) {
  M3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}

std::array<double, 3> atom(const rt::Array<double, 2>& x, int i) { return {x(1, i), x(2, i), x(3, i)}; }

std::array<double, 3> minus(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

std::array<double, 3> cross(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The linear map that takes the edges 1->2, 1->3 of the as-read geometry x0
// onto those of x, with a third column that is the edge 1->4 for a
// non-planar molecule and the normal of the first two otherwise; for a rigid
// motion this is its rotation.
M3 rotation_between(const file_class::states& st, bool planar) {
  const auto u1 = minus(atom(st.x0, 2), atom(st.x0, 1)), u2 = minus(atom(st.x0, 3), atom(st.x0, 1));
  const auto v1 = minus(atom(st.x, 2), atom(st.x, 1)), v2 = minus(atom(st.x, 3), atom(st.x, 1));
  const auto u3 = planar ? cross(u1, u2) : minus(atom(st.x0, 4), atom(st.x0, 1));
  const auto v3 = planar ? cross(v1, v2) : minus(atom(st.x, 4), atom(st.x, 1));
  M3 u{}, v{};
  for (int i = 0; i < 3; ++i) {
    u[i] = {u1[i], u2[i], u3[i]};
    v[i] = {v1[i], v2[i], v3[i]};
  }
  return product(v, inverse(u));
}

// The invariants of a state in its principal-axis frame: centre of mass at
// the origin, the inertia tensor diagonal with ascending moments, geometry
// and Hessian moved by one proper rotation from the as-read ones (the
// Hessian as read is fc_read), and fc and fcm agreeing through sqtmass.
void expect_principal_frame(const file_class::states& st, const rt::Array<double, 2>& fc_read, bool planar,
                            const char* what) {
  std::array<double, 3> centre{};
  double total = 0.0;
  M3 inertia{};
  for (int i = 1; i <= st.natom; ++i) {
    const double m = st.massau(i);
    total += m;
    for (int k = 0; k < 3; ++k) centre[k] += m * st.x(k + 1, i);
    const double r2 = st.x(1, i) * st.x(1, i) + st.x(2, i) * st.x(2, i) + st.x(3, i) * st.x(3, i);
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) inertia[a][b] += m * ((a == b ? r2 : 0.0) - st.x(a + 1, i) * st.x(b + 1, i));
  }
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(centre[k] / total, 0.0, 1e-12) << what << ": centre of mass";
  const double scale = inertia[0][0] + inertia[1][1] + inertia[2][2];
  EXPECT_NEAR(inertia[0][1] / scale, 0.0, 1e-13) << what;
  EXPECT_NEAR(inertia[0][2] / scale, 0.0, 1e-13) << what;
  EXPECT_NEAR(inertia[1][2] / scale, 0.0, 1e-13) << what;
  EXPECT_LE(inertia[0][0], inertia[1][1]) << what << ": moments ascending";
  EXPECT_LE(inertia[1][1], inertia[2][2]) << what << ": moments ascending";

  const M3 r = rotation_between(st, planar);
  EXPECT_NEAR(det(r), 1.0, 1e-10) << what << ": a proper rotation";
  const M3 rrt = product(r, [&] {
    M3 t{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) t[i][j] = r[j][i];
    return t;
  }());
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(rrt[i][j], i == j ? 1.0 : 0.0, 1e-10) << what << ": orthogonal";
  // Every 3 x 3 block of the Hessian turned with the geometry.
  for (int a = 0; a < st.natom; ++a)
    for (int b = 0; b < st.natom; ++b)
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          double turned = 0.0;
          for (int k = 0; k < 3; ++k)
            for (int l = 0; l < 3; ++l) turned += r[i][k] * fc_read(3 * a + k + 1, 3 * b + l + 1) * r[j][l];
          EXPECT_NEAR(st.fc(3 * a + i + 1, 3 * b + j + 1), turned, 1e-9) << what << ": fc block " << a << ", " << b;
        }
  for (int b = 1; b <= st.n3; ++b)
    for (int a = 1; a <= st.n3; ++a)
      EXPECT_NEAR(st.sqtmass(a) * st.fcm(a, b) * st.sqtmass(b), st.fc(a, b), 1e-13 * (1.0 + std::fabs(st.fc(a, b))))
          << what;
}

TEST(GetInertial, TheRealPairLandsInItsPrincipalFrameWithItsHessianTurnedAlong) {
  for (const char* file : {"h2co_s0.out", "h2co_cation.out"}) {
    file_class::states st = kvx_test::read_state(kvx_test::nwchem_file(file));
    const rt::Array<double, 2> fc_read = st.fc;
    file_class::get_inertial(st);
    expect_principal_frame(st, fc_read, true, file);
    // The rotation the frame step applies is proper for the real geometry too.
    rt::Array<double, 2> x = st.x0;
    rt::Array<double, 2> fc = fc_read;
    math::Mat3 vector{};
    lib::inertm_fc(st.natom, st.massau, x, fc, vector);
    const M3 r = {{{vector(1, 1), vector(1, 2), vector(1, 3)},
                   {vector(2, 1), vector(2, 2), vector(2, 3)},
                   {vector(3, 1), vector(3, 2), vector(3, 3)}}};
    EXPECT_NEAR(det(r), 1.0, 1e-12) << file;
    // The frequencies do not move with the frame.
    file_class::get_freq(st);
    for (int i = 7; i <= 12; ++i) EXPECT_NEAR(wavenumber(st.freq(i)), wavenumber(st.freq0(i)), 1e-6) << file;
  }
}

TEST(GetInertial, ANonPlanarMoleculeIsTurnedByAProperRotationAndFcIsRebuiltFromFcm) {
  // Four atoms out of one plane, a symmetric Hessian of no particular
  // meaning, and an fc that disagrees with fcm: the frame step starts from
  // fcm, the master copy.
  file_class::states st;
  st.natom = 4;
  st.n3 = 12;
  file_class::kvx_allocate(st);
  const double xyz[4][3] = {{0.3, -0.2, 0.1}, {2.1, 0.4, -0.3}, {-0.5, 1.9, 0.6}, {0.2, 0.5, 2.2}};
  const double masses[4] = {14.003074, 1.007825, 2.014102, 1.007825};
  for (int i = 1; i <= 4; ++i) {
    st.mass(i) = masses[i - 1];
    for (int k = 1; k <= 3; ++k) st.x(k, i) = xyz[i - 1][k - 1] + 3.0;
  }
  file_class::set_mass_weights(st);
  rt::Array<double, 2> fc_read("fc as read", 12, 12);
  for (int a = 1; a <= 12; ++a)
    for (int b = 1; b <= 12; ++b) fc_read(a, b) = (a == b ? 1.0 : 0.0) + 0.01 * std::cos(a * b + a + b);
  st.x0 = st.x;
  int info = 0;
  lib::fc_to_fcm(12, st.sqtmass, fc_read, st.fcm, 1, info);
  st.fc.fill(99.0);
  file_class::get_inertial(st);
  expect_principal_frame(st, fc_read, false, "non-planar");
}

TEST(GetInertial, CouplingAndDipoleGeometriesAreAlignedAndADeviationIsShownInAngstromBesideTheState) {
  const file_class::states read = kvx_test::read_state(kvx_test::nwchem_file("h2co_s0.out"));
  struct Row {
    const char* what;
    double displacement;  // bohr, along y of the coupling file's atom 3
    bool warned;
  };
  const std::vector<Row> rows = {
      {"the same geometry, moved and turned", 0.0, false},
      {"an atom 0.01 bohr away", 0.01, true},
  };
  for (const Row& row : rows) {
    file_class::states st = read;
    st.fnacm = rt::fit("nac.log", 200);
    st.ftdipd = rt::fit("dip.out", 200);
    st.ifnac = true;
    st.ifdip = true;
    // The other files' geometry: the state's turned a quarter about z and moved.
    for (int i = 1; i <= 4; ++i) {
      const double x = read.x0(1, i), y = read.x0(2, i), z = read.x0(3, i);
      st.x_nac(1, i) = -y + 1.0;
      st.x_nac(2, i) = x - 2.0;
      st.x_nac(3, i) = z + 0.5;
      st.nacme_x(1, i) = 0.1 * i;
    }
    st.x_nac(2, 3) += row.displacement;
    st.x_dip = st.x_nac;
    st.dip0(1) = 0.3;
    st.dip0(2) = 0.4;
    const auto [out, status] = printed_and_status([&] { file_class::get_inertial(st); });
    EXPECT_EQ(status, -1) << row.what;
    for (int i = 1; i <= 4; ++i)
      for (int k = 1; k <= 3; ++k) {
        EXPECT_NEAR(st.x_nac(k, i), st.x(k, i), 0.011) << row.what;
        EXPECT_NEAR(st.x_dip(k, i), st.x(k, i), 0.011) << row.what;
        EXPECT_EQ(st.nacme_x1(k, i), st.nacme_x(k, i)) << row.what;
      }
    EXPECT_NEAR(std::hypot(st.dip0(1), st.dip0(2), st.dip0(3)), 0.5, 1e-14) << row.what << ": turned, not moved";
    if (!row.warned) {
      EXPECT_EQ(out, "") << row.what;
      continue;
    }
    // Two blocks (coupling first, then dipole), each: the deviation and the
    // limit, the files, and four rows whose last three columns stand within
    // the displacement of the first three, both in angstrom.
    const std::string files_nac = "  The coordinate of atom in file " + std::string(rt::trim(read.ffreq)) +
                                  " is not equal to that in the file nac.log\n";
    const std::string files_dip = "  The coordinate of atom in file " + std::string(rt::trim(read.ffreq)) +
                                  " is not equal to that in the file dip.out\n";
    const std::size_t nac_at = out.find(files_nac), dip_at = out.find(files_dip);
    ASSERT_NE(nac_at, std::string::npos) << out;
    ASSERT_NE(dip_at, std::string::npos) << out;
    EXPECT_LT(nac_at, dip_at);
    std::size_t pos = nac_at + files_nac.size();
    for (int i = 1; i <= 4; ++i) {
      const std::size_t end = out.find('\n', pos);
      const std::string line = out.substr(pos, end - pos);
      ASSERT_EQ(line.size(), 90u) << line;
      for (int k = 0; k < 3; ++k) {
        const double mine = std::stod(line.substr(15 * k, 15));
        const double other = std::stod(line.substr(45 + 15 * k, 15));
        EXPECT_NEAR(mine, st.x(k + 1, i) * 0.529177249, 5e-8) << line;
        EXPECT_NEAR(other, mine, 0.01 * 0.529177249) << "atom " << i << ": " << line;
      }
      pos = end + 1;
    }
  }
}

// The states of the hand-made Gaussian pair, read in a scratch directory.
class GaussianStates : public testing::Test {
protected:
  void SetUp() override {
    for (const char* stem : {"h2co_s0", "h2co_s0_moved"}) {
      kvx_test::copy_into(dir_, kvx_test::gaussian_file(std::string(stem) + ".log"), std::string(stem) + ".log");
      kvx_test::copy_into(dir_, kvx_test::gaussian_file(std::string(stem) + ".fchk"), std::string(stem) + ".fchk");
    }
  }
  file_class::states read(const std::string& stem) {
    const InDirectory in(dir_.path());
    return kvx_test::read_state(stem + ".log");
  }
  test_support::ScratchDir dir_;
};

// Frame, projection and modes, as run steps 21, 23 and 26 take them.
void frame_project_modes(file_class::states& st, int proj_hessian) {
  file_class::get_inertial(st);
  file_class::get_proj_hessian(st, proj_hessian);
  file_class::get_freq(st);
}

TEST_F(GaussianStates, EachProjectionLeavesSixZeroFrequenciesAndTheSameVibrations) {
  // Two Hessians of the ground state: NWChem's unprojected one (the Gaussian
  // fixture, rigid-motion frequencies of 1 to 6 cm-1) and NWChem's projected
  // one (its log). Each method brings the rigid motions to zero and keeps the
  // vibrations NWChem printed after its own projection; the two
  // mass-weighted projections agree to rounding.
  struct Source {
    const char* what;
    file_class::states state;
  };
  const std::vector<Source> sources = {
      {"unprojected Hessian", read("h2co_s0")},
      {"NWChem's projected Hessian", kvx_test::read_state(kvx_test::nwchem_file("h2co_s0.out"))},
  };
  for (const Source& source : sources) {
    std::vector<std::vector<double>> vibrations;
    for (const int method : {1, 2, 3}) {
      file_class::states st = source.state;
      const auto [out, status] = printed_and_status([&] { frame_project_modes(st, method); });
      ASSERT_EQ(status, -1) << out;
      EXPECT_EQ(out, "") << "method " << method << ": a bent molecule has three independent rotations";
      for (int i = 1; i <= 6; ++i)
        EXPECT_LT(std::fabs(wavenumber(st.freq(i))), 0.05) << source.what << ", method " << method;
      std::vector<double> v;
      for (int i = 7; i <= 12; ++i) {
        v.push_back(wavenumber(st.freq(i)));
        EXPECT_NEAR(v.back(), kvx_test::s0_projected[i - 7], 0.05) << source.what << ", method " << method;
        EXPECT_EQ(st.freq1(i), st.freq(i)) << "method " << method << ": no Eckart step between";
      }
      vibrations.push_back(v);
      for (int b = 1; b <= 12; ++b)
        for (int a = 1; a <= 12; ++a) {
          EXPECT_NEAR(st.sqtmass(a) * st.fcm(a, b) * st.sqtmass(b), st.fc(a, b), 1e-13) << "method " << method;
        }
    }
    for (int i = 0; i < 6; ++i)
      EXPECT_NEAR(vibrations[2][i], vibrations[0][i], 1e-6) << source.what << ", mode " << i + 7;
  }
}

TEST_F(GaussianStates, AnyOtherMethodAndAnyOniomStateProjectNothing) {
  const file_class::states read_state = read("h2co_s0");
  struct Row {
    const char* what;
    int method;
    bool oniom;
  };
  const std::vector<Row> rows = {
      {"method 0", 0, false}, {"method 4", 4, false}, {"method -1", -1, false},
      {"ONIOM, method 1", 1, true}, {"ONIOM, method 2", 2, true}, {"ONIOM, method 3", 3, true},
  };
  for (const Row& row : rows) {
    file_class::states st = read_state;
    st.ifoniom = row.oniom;
    file_class::get_inertial(st);
    const file_class::states framed = st;
    file_class::get_proj_hessian(st, row.method);
    for (int b = 1; b <= 12; ++b)
      for (int a = 1; a <= 12; ++a) {
        EXPECT_EQ(st.fcm(a, b), framed.fcm(a, b)) << row.what;
        EXPECT_EQ(st.fc(a, b), framed.fc(a, b)) << row.what;
      }
    // freq1 holds the unprojected frequencies, rigid motions included.
    for (int i = 1; i <= 12; ++i)
      EXPECT_NEAR(wavenumber(st.freq1(i)), wavenumber(st.freq0(i)), 1e-6) << row.what << ", mode " << i;
    EXPECT_GT(std::fabs(wavenumber(st.freq1(6))), 1.0) << row.what;
  }
}

TEST_F(GaussianStates, ARigidlyMovedCopyOfTheMoleculeHasTheSameFrequencies) {
  file_class::states st = read("h2co_s0");
  file_class::states moved = read("h2co_s0_moved");
  const rt::Array<double, 2> fc_read = moved.fc;
  file_class::get_inertial(moved);
  expect_principal_frame(moved, fc_read, true, "moved copy");
  file_class::get_proj_hessian(moved, 1);
  file_class::get_freq(moved);
  frame_project_modes(st, 1);
  for (int i = 1; i <= 6; ++i) EXPECT_LT(std::fabs(wavenumber(moved.freq(i))), 0.05) << "mode " << i;
  for (int i = 7; i <= 12; ++i) EXPECT_NEAR(wavenumber(moved.freq(i)), wavenumber(st.freq(i)), 0.001) << "mode " << i;
  // Both end in the same frame, up to the sign of an axis.
  for (int i = 1; i <= 4; ++i)
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(std::fabs(moved.x(k, i)), std::fabs(st.x(k, i)), 1e-5);
}

TEST(GetFreq, FrequenciesAreSignedRootsOfTheEigenvaluesAndFcmIsLeftAlone) {
  // A diagonal mass-weighted Hessian: its eigenvalues are the diagonal.
  file_class::states st;
  st.natom = 1;
  st.n3 = 3;
  file_class::kvx_allocate(st);
  st.fcm(1, 1) = 4.0e-6;
  st.fcm(2, 2) = -9.0e-6;
  st.fcm(3, 3) = 0.0;
  const rt::Array<double, 2> before = st.fcm;
  file_class::get_freq(st);
  EXPECT_DOUBLE_EQ(st.freq(1), -3.0e-3);
  EXPECT_EQ(st.freq(2), 0.0);
  EXPECT_DOUBLE_EQ(st.freq(3), 2.0e-3);
  EXPECT_EQ(std::fabs(st.cm(2, 1)), 1.0);
  EXPECT_EQ(std::fabs(st.cm(1, 3)), 1.0);
  for (int a = 1; a <= 3; ++a)
    for (int b = 1; b <= 3; ++b) EXPECT_EQ(st.fcm(a, b), before(a, b));
}

}  // namespace
}  // namespace frame_and_modes_test

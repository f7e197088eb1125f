// The four candidate rotations of an Eckart fit: what they are for identical,
// rotated, perturbed and degenerate geometries and for symmetric and
// spherical tops, measured against LAPACK's eigenvectors and singular vectors
// and against rotations written by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "geometry/eckart.hpp"
#include "geometry_fixtures.hpp"
#include "lapack_oracle.hpp"
#include "rt/stop.hpp"

extern "C" void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a,
                        const int* lda, double* s, double* u, const int* ldu, double* vt,
                        const int* ldvt, double* work, const int* lwork, int* info,
                        std::size_t jobu_len, std::size_t jobvt_len);

namespace {

using namespace geometry_test;
using math::Mat3;

constexpr double electron_masses_per_amu = 1822.88853;

Mat3 diag(double a, double b, double c) {
  Mat3 m;
  m(1, 1) = a;
  m(2, 2) = b;
  m(3, 3) = c;
  return m;
}

Mat3 transpose(const Mat3& a) {
  Mat3 t;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) t(i, j) = a(j, i);
  return t;
}

double max_difference(const Mat3& a, const Mat3& b) {
  double d = 0.0;
  for (int e = 0; e < 9; ++e) d = std::max(d, std::abs(a.m[static_cast<std::size_t>(e)] - b.m[static_cast<std::size_t>(e)]));
  return d;
}

// The half-turn about the unit axis g: 2 g g^T - I.
Mat3 half_turn(const rt::Array<double, 2>& vectors, int k) {
  Mat3 h;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) h(i, j) = 2.0 * vectors(i, k) * vectors(j, k) - (i == j ? 1.0 : 0.0);
  return h;
}

Matrix centred(const Molecule& m) {
  Matrix x = m.x;
  double total = 0.0, c[3] = {0, 0, 0};
  for (int i = 1; i <= m.n(); ++i) {
    total += m.mass(i);
    for (int a = 1; a <= 3; ++a) c[a - 1] += m.mass(i) * m.x(a, i);
  }
  for (int i = 1; i <= m.n(); ++i)
    for (int a = 1; a <= 3; ++a) x(a, i) -= c[a - 1] / total;
  return x;
}

Matrix turned(const Matrix& x, const Mat3& r) {
  Matrix y = x;
  move_rigidly(y, r, {0.0, 0.0, 0.0});
  return y;
}

// sum_k m_k x1_k x2_k^T, written out.
rt::Array<double, 2> cross_moment(const Vector& mass, const Matrix& x1, const Matrix& x2) {
  rt::Array<double, 2> a("A", 3, 3);
  for (int k = 1; k <= static_cast<int>(mass.extent(1)); ++k)
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) a(i, j) += mass(k) * x1(i, k) * x2(j, k);
  return a;
}

rt::Array<double, 2> times_own_transpose(const rt::Array<double, 2>& a) {
  rt::Array<double, 2> b("A A^T", 3, 3);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      for (int k = 1; k <= 3; ++k) b(i, j) += a(i, k) * a(j, k);
  return b;
}

double weighted_deviation(const Vector& mass, const Mat3& t, const Matrix& x1, const Matrix& x2) {
  const Matrix y = turned(x1, t);
  double s = 0.0;
  for (int i = 1; i <= static_cast<int>(mass.extent(1)); ++i)
    for (int a = 1; a <= 3; ++a) s += mass(i) * (y(a, i) - x2(a, i)) * (y(a, i) - x2(a, i));
  return s;
}

void expect_proper_rotations(const lib::EckartCandidates& t, const std::string& what) {
  for (int c = 0; c < 4; ++c) {
    const Mat3& r = t[static_cast<std::size_t>(c)];
    EXPECT_NEAR(det3(r), 1.0, 1e-12) << what << ", candidate " << c + 1;
    EXPECT_LT(max_difference(product(transpose(r), r), diag(1, 1, 1)), 1e-12)
        << what << ", candidate " << c + 1;
  }
}

// The mass-weighted least-squares rotation of x1 onto x2 from LAPACK's
// singular value decomposition of the cross moment (with the reflection
// fixed by the sign of the determinant).
Mat3 svd_rotation(const Vector& mass, const Matrix& x1, const Matrix& x2) {
  rt::Array<double, 2> a = cross_moment(mass, x1, x2);
  const int three = 3, lwork = 64;
  double s[3], u[9], vt[9], work[64];
  int info = 0;
  dgesvd_("A", "A", &three, &three, a.data(), &three, s, u, &three, vt, &three, work, &lwork, &info, 1,
          1);
  EXPECT_EQ(info, 0);
  Mat3 um, v;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      um(i, j) = u[(i - 1) + 3 * (j - 1)];
      v(i, j) = vt[(j - 1) + 3 * (i - 1)];
    }
  const double d = det3(product(v, transpose(um))) < 0.0 ? -1.0 : 1.0;
  return product(product(v, diag(1, 1, d)), transpose(um));
}

TEST(EckartCandidates, IdenticalGeometriesGiveTheIdentityAndTheHalfTurnsAboutG3G1G2) {
  for (const Molecule& m : {water(), formaldehyde(), asymmetric_top()}) {
    const Matrix x = centred(m);
    const lib::EckartCandidates t = lib::eckart_candidates(m.n(), x, x, m.mass);
    // A is the symmetric second moment here: its eigenvectors are g1, g2, g3.
    const auto [values, g] = test_support::lapack_eigen(cross_moment(m.mass, x, x));
    ASSERT_GT(values[1] - values[0], 1e-3 * values[2]) << m.name;
    ASSERT_GT(values[2] - values[1], 1e-3 * values[2]) << m.name;
    EXPECT_LT(max_difference(t[0], diag(1, 1, 1)), 1e-12) << m.name;
    EXPECT_LT(max_difference(t[1], half_turn(g, 3)), 1e-10) << m.name;
    EXPECT_LT(max_difference(t[2], half_turn(g, 1)), 1e-10) << m.name;
    EXPECT_LT(max_difference(t[3], half_turn(g, 2)), 1e-10) << m.name;
  }
}

TEST(EckartCandidates, ZeroWeightsGiveTheIdentityAndTheHalfTurnsAboutZXY) {
  const Molecule m = asymmetric_top();
  Vector zero("zero", m.n());
  lib::EckartTrace seen;
  const lib::EckartCandidates t =
      lib::eckart_candidates(m.n(), m.x, m.x, zero, [&](const lib::EckartTrace& w) { seen = w; });
  EXPECT_EQ(seen.a, Mat3{});
  EXPECT_EQ(seen.z1, diag(1, 1, 1));
  EXPECT_EQ(seen.z2, diag(1, 1, 1));
  EXPECT_EQ(t[0], diag(1, 1, 1));
  EXPECT_EQ(t[1], diag(-1, -1, 1));
  EXPECT_EQ(t[2], diag(1, -1, -1));
  EXPECT_EQ(t[3], diag(-1, 1, -1));
}

// State 2 is state 1 turned by a random proper rotation R: R is a candidate,
// and it is candidate 1 exactly when g1 and g2 keep a positive overlap with
// their turned selves.
TEST(EckartCandidates, ARotatedCopyFindsItsRotationAmongFourProperOnes) {
  int first_seen = 0, other_seen = 0;
  for (const Molecule& m : {water(), formaldehyde(), asymmetric_top()}) {
    const Matrix x1 = centred(m);
    for (unsigned seed = 1; seed <= 12; ++seed) {
      const Mat3 r = random_rotation(seed);
      const Matrix x2 = turned(x1, r);
      const std::string what = m.name + ", seed " + std::to_string(seed);
      const lib::EckartCandidates t = lib::eckart_candidates(m.n(), x1, x2, m.mass);
      expect_proper_rotations(t, what);

      int found = -1;
      for (int c = 0; c < 4; ++c)
        if (max_difference(t[static_cast<std::size_t>(c)], r) < 1e-9) found = c;
      ASSERT_GE(found, 0) << what;
      EXPECT_LT(weighted_deviation(m.mass, t[static_cast<std::size_t>(found)], x1, x2), 1e-16)
          << what;

      const auto [values, g] = test_support::lapack_eigen(times_own_transpose(cross_moment(m.mass, x1, x2)));
      double o[2] = {0, 0};
      for (int k = 1; k <= 2; ++k)
        for (int i = 1; i <= 3; ++i)
          for (int j = 1; j <= 3; ++j) o[k - 1] += g(i, k) * r(i, j) * g(j, k);
      if (o[0] > 0.0 && o[1] > 0.0) {
        EXPECT_EQ(found, 0) << what;
        ++first_seen;
      } else {
        EXPECT_NE(found, 0) << what;
        ++other_seen;
      }
    }
  }
  // The draws reach both kinds of case.
  EXPECT_GT(first_seen, 0);
  EXPECT_GT(other_seen, 0);
}

TEST(EckartCandidates, TheClosestCandidateOfPerturbedGeometriesIsTheSvdRotation) {
  for (const Molecule& m : {water(), formaldehyde(), asymmetric_top()}) {
    const Matrix x1 = centred(m);
    std::mt19937 gen(5);
    std::normal_distribution<double> noise(0.0, 0.05);
    for (unsigned seed = 21; seed <= 28; ++seed) {
      Molecule moved = m;
      moved.x = turned(x1, random_rotation(seed));
      for (int i = 1; i <= m.n(); ++i)
        for (int a = 1; a <= 3; ++a) moved.x(a, i) += noise(gen);
      const Matrix x2 = centred(moved);
      const std::string what = m.name + ", seed " + std::to_string(seed);

      const lib::EckartCandidates t = lib::eckart_candidates(m.n(), x1, x2, m.mass);
      int best = 0;
      for (int c = 1; c < 4; ++c)
        if (weighted_deviation(m.mass, t[static_cast<std::size_t>(c)], x1, x2) <
            weighted_deviation(m.mass, t[static_cast<std::size_t>(best)], x1, x2))
          best = c;
      EXPECT_LT(max_difference(t[static_cast<std::size_t>(best)], svd_rotation(m.mass, x1, x2)), 1e-9)
          << what;
    }
  }
}

TEST(EckartCandidates, AnyCommonUnitOfTheWeightsGivesTheSameCandidates) {
  const Molecule m = asymmetric_top();
  const Matrix x1 = centred(m);
  const Matrix x2 = turned(x1, random_rotation(3));
  Vector electron_masses = m.mass;
  for (int i = 1; i <= m.n(); ++i) electron_masses(i) *= electron_masses_per_amu;
  const lib::EckartCandidates amu = lib::eckart_candidates(m.n(), x1, x2, m.mass);
  const lib::EckartCandidates me = lib::eckart_candidates(m.n(), x1, x2, electron_masses);
  for (int c = 0; c < 4; ++c)
    EXPECT_LT(max_difference(amu[static_cast<std::size_t>(c)], me[static_cast<std::size_t>(c)]), 1e-12)
        << "candidate " << c + 1;
}

// The candidate of least mass-weighted deviation.
int closest_candidate(const lib::EckartCandidates& t, const Vector& mass, const Matrix& x1, const Matrix& x2) {
  int best = 0;
  for (int c = 1; c < 4; ++c)
    if (weighted_deviation(mass, t[static_cast<std::size_t>(c)], x1, x2) <
        weighted_deviation(mass, t[static_cast<std::size_t>(best)], x1, x2))
      best = c;
  return best;
}

const struct TopTurn {
  const char* what;
  math::Vec3 axis;
  double degrees;
} top_turns[] = {
    {"none", {1, 1, 1}, 0.0},
    {"10 degrees about (1,1,1)", {1, 1, 1}, 10.0},
    {"30 degrees about (1,1,1)", {1, 1, 1}, 30.0},
    {"73 degrees about (1,1,1)", {1, 1, 1}, 73.0},
    {"90 degrees about (1,1,1)", {1, 1, 1}, 90.0},
    {"47 degrees about (0.3,-0.5,0.81)", {0.3, -0.5, 0.81}, 47.0},
    {"150 degrees about (-2,1,0.4)", {-2, 1, 0.4}, 150.0},
};

// A top and its turned copy: whichever basis of the plane of equal moments
// the eigensolver picks, one candidate is the turn, and it fits exactly.
TEST(EckartCandidates, ATopTurnedAboutAnyAxisFindsItsTurnAmongTheCandidates) {
  for (const Molecule& m : {chloromethane(), boron_trifluoride(), methane()}) {
    const Matrix x1 = centred(m);
    for (const TopTurn& turn : top_turns) {
      const std::string what = m.name + ", " + turn.what;
      const Mat3 r = rotation_about(turn.axis, turn.degrees);
      const Matrix x2 = turned(x1, r);
      const lib::EckartCandidates t = lib::eckart_candidates(m.n(), x1, x2, m.mass);
      expect_proper_rotations(t, what);
      const int best = closest_candidate(t, m.mass, x1, x2);
      EXPECT_LT(max_difference(t[static_cast<std::size_t>(best)], r), 1e-12) << what;
      EXPECT_LT(weighted_deviation(m.mass, t[static_cast<std::size_t>(best)], x1, x2), 1e-20) << what;
    }
  }
}

// Two different geometries of the same top (the off-axis atoms moved
// outwards by 4 %, the symmetry kept): the closest candidate is LAPACK's
// least-squares rotation.
TEST(EckartCandidates, TwoGeometriesOfATopAreAlignedByTheSvdRotation) {
  for (const Molecule& m : {chloromethane(), boron_trifluoride(), methane()}) {
    const Matrix x1 = centred(m);
    Molecule stretched = m;
    for (int i = 2; i <= m.n(); ++i)
      if (m.symbols[static_cast<std::size_t>(i - 1)] != "Cl")
        for (int a = 1; a <= 3; ++a) stretched.x(a, i) *= 1.04;
    const Matrix centred_stretched = centred(stretched);
    for (const TopTurn& turn : top_turns) {
      const std::string what = m.name + " stretched, " + turn.what;
      const Matrix x2 = turned(centred_stretched, rotation_about(turn.axis, turn.degrees));
      const lib::EckartCandidates t = lib::eckart_candidates(m.n(), x1, x2, m.mass);
      const int best = closest_candidate(t, m.mass, x1, x2);
      EXPECT_LT(max_difference(t[static_cast<std::size_t>(best)], svd_rotation(m.mass, x1, x2)), 1e-10) << what;
    }
  }
}

// Linear and planar geometries make A A^T singular; four proper rotations
// come back all the same.
TEST(EckartCandidates, DegenerateGeometriesStillGiveFourProperRotations) {
  for (const Molecule& m : {carbon_dioxide(), water()}) {
    const Matrix x1 = centred(m);
    const Matrix x2 = turned(x1, random_rotation(9));
    expect_proper_rotations(lib::eckart_candidates(m.n(), x1, x2, m.mass), m.name);
    expect_proper_rotations(lib::eckart_candidates(m.n(), x1, x1, m.mass), m.name + " with itself");
  }
}

// The trace holds the cross moment, both products and their decompositions
// as the eigensolver left them; only atoms 1..n of wider arrays count.
TEST(EckartCandidates, TraceShowsTheCrossMomentAndDecompositionsOfTheFirstNAtoms) {
  const Molecule m = formaldehyde();
  const Matrix x1 = centred(m);
  const Matrix x2 = turned(x1, random_rotation(4));
  // One more atom, far away and heavy, that must not count.
  Matrix w1("w1", 3, m.n() + 1), w2("w2", 3, m.n() + 1);
  Vector wm("wm", m.n() + 1);
  for (int i = 1; i <= m.n(); ++i) {
    wm(i) = m.mass(i);
    for (int a = 1; a <= 3; ++a) {
      w1(a, i) = x1(a, i);
      w2(a, i) = x2(a, i);
    }
  }
  wm(m.n() + 1) = 1e3;
  for (int a = 1; a <= 3; ++a) w1(a, m.n() + 1) = w2(a, m.n() + 1) = 50.0 * a;

  int calls = 0;
  lib::EckartTrace w;
  const lib::EckartCandidates wide =
      lib::eckart_candidates(m.n(), w1, w2, wm, [&](const lib::EckartTrace& tr) {
        w = tr;
        ++calls;
      });
  EXPECT_EQ(calls, 1);
  const lib::EckartCandidates narrow = lib::eckart_candidates(m.n(), x1, x2, m.mass);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(wide[static_cast<std::size_t>(c)], narrow[static_cast<std::size_t>(c)]);

  const rt::Array<double, 2> a = cross_moment(m.mass, x1, x2);
  rt::Array<double, 2> at("A^T", 3, 3);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      EXPECT_NEAR(w.a(i, j), a(i, j), 1e-12 * std::abs(a(i, j)) + 1e-12);
      at(i, j) = a(j, i);
    }
  const auto e1 = test_support::lapack_eigen(times_own_transpose(a));
  const auto e2 = test_support::lapack_eigen(times_own_transpose(at));
  EXPECT_EQ(w.ierr1, 0);
  EXPECT_EQ(w.ierr2, 0);
  for (int k = 1; k <= 3; ++k) {
    const double scale = e1.first[2];
    EXPECT_NEAR(w.e1[static_cast<std::size_t>(k - 1)], e1.first[static_cast<std::size_t>(k - 1)], 1e-12 * scale);
    EXPECT_NEAR(w.e2[static_cast<std::size_t>(k - 1)], e2.first[static_cast<std::size_t>(k - 1)], 1e-12 * scale);
    // Each column is its eigenvector up to sign.
    double d1 = 0.0, d2 = 0.0;
    for (int i = 1; i <= 3; ++i) {
      d1 += w.z1(i, k) * e1.second(i, k);
      d2 += w.z2(i, k) * e2.second(i, k);
    }
    EXPECT_NEAR(std::abs(d1), 1.0, 1e-9) << "Z1 column " << k;
    EXPECT_NEAR(std::abs(d2), 1.0, 1e-9) << "Z2 column " << k;
  }
  const rt::Array<double, 2> a1 = times_own_transpose(a), a2 = times_own_transpose(at);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      EXPECT_NEAR(w.a1(i, j), a1(i, j), 1e-12 * e1.first[2]);
      EXPECT_NEAR(w.a2(i, j), a2(i, j), 1e-12 * e1.first[2]);
    }
}

}  // namespace

namespace {

// N2O straight along z with atom 1 a distance off the axis (print noise of
// a file written in a general orientation), turned and paired with the bent
// anion (133.2 degrees): the cross moment is rank one whatever the noise,
// so every candidate is a rotation to rounding and the closest one is the
// least-squares rotation's turn of the axis (LAPACK's SVD on the noise-free
// pair). Without the linear decision's rank, the partner of a noise
// direction of 6e-9 of the largest singular value was a direction of
// rounding noise, and the candidates shrank the molecule.
TEST(EckartCandidates, AStraightStateWithPrintNoiseGivesRotationsThatTurnItsAxisOntoTheBentOne) {
  const double angstrom = 1.0 / 0.529177249;
  const Molecule bent = make_molecule("N2O-", {"N", "N", "O"},
                                      {{-1.0825 * angstrom, 0.2465 * angstrom, 0.0},
                                       {0.0, -0.2913 * angstrom, 0.0},
                                       {1.1231 * angstrom, 0.2126 * angstrom, 0.0}});
  const Matrix x2 = centred(bent);
  for (const double noise : {0.0, 1e-9, 1e-7, 1e-5, 1e-4}) {
    const Molecule straight =
        make_molecule("N2O", {"N", "N", "O"},
                      {{noise * angstrom, 0.0, -1.20087302 * angstrom},
                       {0.0, 0.0, -0.07109448 * angstrom},
                       {0.0, 0.0, 1.11242204 * angstrom}});
    const Matrix x1 = turned(centred(straight), random_rotation(5));
    const std::string what = "atom 1 " + std::to_string(noise) + " angstrom off the axis";
    const lib::EckartCandidates t = lib::eckart_candidates(straight.n(), x1, x2, straight.mass);
    for (const Mat3& c : t) EXPECT_LT(lib::rotation_deviation(c), 1e-12) << what;
    // The axis of state 1 (atom 3 - atom 1) goes where the least-squares
    // rotation sends it.
    const Mat3 best = t[static_cast<std::size_t>(closest_candidate(t, straight.mass, x1, x2))];
    const Mat3 svd = svd_rotation(straight.mass, x1, x2);
    double axis[3], a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
    for (int i = 1; i <= 3; ++i) axis[i - 1] = x1(i, 3) - x1(i, 1);
    for (int i = 1; i <= 3; ++i)
      for (int k = 1; k <= 3; ++k) {
        a[i - 1] += best(i, k) * axis[k - 1];
        b[i - 1] += svd(i, k) * axis[k - 1];
      }
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-6) << what;
  }
}

// A matrix that is no proper rotation stops the run (status 1) naming the
// candidate; a rotation passes.
TEST(EckartCandidates, ACandidateThatIsNoRotationStopsTheRunNamingIt) {
  EXPECT_NO_THROW(lib::require_rotation(random_rotation(2), 3));
  Mat3 shrunk = random_rotation(2);
  for (double& e : shrunk.m) e *= 0.17;
  const Mat3 reflection = diag(1, 1, -1);
  Mat3 not_a_number = random_rotation(2);
  not_a_number(2, 2) = std::nan("");
  for (const Mat3& m : {shrunk, reflection, not_a_number}) {
    try {
      lib::require_rotation(m, 2);
      ADD_FAILURE() << "no stop";
    } catch (const rt::Termination& stop) {
      EXPECT_EQ(stop.status(), 1);
      EXPECT_EQ(stop.text().rfind("Eckart rotation 2 is no rotation: ", 0), 0u) << stop.text();
    }
  }
}

}  // namespace

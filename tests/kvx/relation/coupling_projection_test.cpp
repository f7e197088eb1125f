// The couplings in mass-weighted coordinates and along the normal modes, and
// the input check that keeps start_mode inside the modes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "coupling_fixtures.hpp"
#include "kvx/reading/check.hpp"
#include "kvx/relation/coupling_projection.hpp"
#include "kvx/reading/input_data.hpp"
#include "rt/array.hpp"
#include "rt/stop.hpp"

namespace {

using kvx_test::water_state;

// Three coordinates for each of the three atoms of water; also the number of the last mode.
constexpr int n3 = 9;

// Water with its modes, the couplings in the current frame and, different,
// as read.
file_class::states coupled_water(int start_mode) {
  file_class::states st = water_state("water_nacme.out");
  st.start_mode = start_mode;
  // The projection tests rely on orthonormal columns: only then do the squared projections over
  // all modes add up to the squared length of the vector.
  st.cm = kvx_test::orthonormal_modes(n3);
  // Rows are atoms and columns x, y, z, while the state's arrays count from 1 and take the
  // coordinate first: current[1][0], 0.004, goes to nacme_x(1, 2). Each row of as_read holds the
  // same three numbers as its row in current, in another order. The two sets therefore have equal
  // norms, mass-weighted or not, and are told apart by their components and projections.
  const double current[3][3] = {{0.02, -0.01, 0.03}, {0.004, 0.0, -0.002}, {-0.003, 0.005, 0.001}};
  const double as_read[3][3] = {{-0.01, 0.03, 0.02}, {0.0, 0.004, -0.002}, {0.005, 0.001, -0.003}};
  for (int i = 1; i <= 3; ++i)
    for (int k = 1; k <= 3; ++k) {
      st.nacme_x(k, i) = current[i - 1][k - 1];
      st.nacme_x0(k, i) = as_read[i - 1][k - 1];
    }
  return st;
}

// Both ends are included, and a from above to gives 0, which the row with start_mode 10 depends
// on.
double sum_of_squares(const rt::Array<double, 1>& v, int from, int to) {
  double s = 0.0;
  for (int m = from; m <= to; ++m) s += v(m) * v(m);
  return s;
}

TEST(ProjNacm, MassWeightsTheCouplingsAndKeepsTheirLengthOverAllModes) {
  file_class::states st = coupled_water(7);
  // The first argument holds the couplings and receives the results; the second supplies the
  // modes. Here one state plays both parts.
  file_class::proj_nacm(st, st);
  double x_squares = 0.0, x0_squares = 0.0, xq_squares = 0.0, xq0_squares = 0.0;
  for (int i = 1; i <= 3; ++i) {
    // EXPECT_DOUBLE_EQ tolerates four units in the last place, so this mass factor must agree with
    // the one behind the results to almost full double precision.
    const double root = std::sqrt(kvx_test::water_mass[i - 1] * 1822.88853);
    for (int k = 1; k <= 3; ++k) {
      EXPECT_DOUBLE_EQ(st.nacme_xq(k, i), st.nacme_x(k, i) / root);
      EXPECT_DOUBLE_EQ(st.nacme_xq0(k, i), st.nacme_x0(k, i) / root);
      // The flat copy runs through x, y, z of atom 1, then atom 2, and so on: y of atom 2 is
      // element 3 * 1 + 2 = 5. This is the order of the rows of cm, so the two must change
      // together.
      EXPECT_EQ(st.nacme_xq_n3(3 * (i - 1) + k), st.nacme_xq(k, i));
      EXPECT_EQ(st.nacme_xq_n30(3 * (i - 1) + k), st.nacme_xq0(k, i));
      x_squares += st.nacme_x(k, i) * st.nacme_x(k, i);
      x0_squares += st.nacme_x0(k, i) * st.nacme_x0(k, i);
      // Summed from the input couplings and not from nacme_xq, so the expected norm does not lean
      // on the output under test.
      xq_squares += std::pow(st.nacme_x(k, i) / root, 2);
      xq0_squares += std::pow(st.nacme_x0(k, i) / root, 2);
    }
  }
  EXPECT_DOUBLE_EQ(st.nacme_x_norm, std::sqrt(x_squares));
  EXPECT_DOUBLE_EQ(st.nacme_x_norm0, std::sqrt(x0_squares));
  EXPECT_DOUBLE_EQ(st.nacme_xq_norm, std::sqrt(xq_squares));
  EXPECT_DOUBLE_EQ(st.nacme_xq_norm0, std::sqrt(xq0_squares));
  // Parseval: the modes are orthonormal, so the projections over all of them
  // add up to the mass-weighted length.
  EXPECT_NEAR(sum_of_squares(st.nacme_q, 1, n3), xq_squares, 1e-14 * xq_squares);
  EXPECT_NEAR(sum_of_squares(st.nacme_q0, 1, n3), xq0_squares, 1e-14 * xq0_squares);
  // The as-read couplings are a different vector: their projections differ.
  EXPECT_GT(std::abs(st.nacme_q(1) - st.nacme_q0(1)), 1e-6);
}

// start_mode affects the norms nacme_q_norm and nacme_q_norm0, which sum from that mode up to n3.
// With 9 a single term remains, so the norm is the size of the last projection; with 10 the sum is
// empty.
TEST(ProjNacm, StartModeChoosesTheModesOfTheNormalModeNorms) {
  struct Row {
    const char* says;
    int start_mode;
  };
  const Row rows[] = {{"start_mode 1: all modes, the mass-weighted length", 1},
                      {"start_mode 7: the vibrations only", 7},
                      {"start_mode 9: the last mode alone", 9},
                      {"start_mode above n3: no mode, 0", 10}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.says);
    file_class::states st = coupled_water(r.start_mode);
    file_class::proj_nacm(st, st);
    EXPECT_DOUBLE_EQ(st.nacme_q_norm, std::sqrt(sum_of_squares(st.nacme_q, r.start_mode, n3)));
    EXPECT_DOUBLE_EQ(st.nacme_q_norm0, std::sqrt(sum_of_squares(st.nacme_q0, r.start_mode, n3)));
    if (r.start_mode == 1) {
      EXPECT_NEAR(st.nacme_q_norm, st.nacme_xq_norm, 1e-14 * st.nacme_xq_norm);
      EXPECT_NEAR(st.nacme_q_norm0, st.nacme_xq_norm0, 1e-14 * st.nacme_xq_norm0);
    }
    if (r.start_mode > n3) {
      EXPECT_EQ(st.nacme_q_norm, 0.0);
      EXPECT_EQ(st.nacme_q_norm0, 0.0);
    }
  }
}

TEST(ProjNacm, ACouplingAlongOneModeHasThatModeAlone) {
  file_class::states st = coupled_water(7);
  // Has to lie between start_mode and n3, here 7 to 9, or the norm checked at the end would be 0
  // and not 0.5.
  const int along = 8;
  // The factor sqrt(massau) cancels the division in the mass-weighting. What remains is 0.5 times
  // column 8 of cm, whose product with column 8 is 0.5 and with every other column 0.
  for (int i = 1; i <= 3; ++i)
    for (int k = 1; k <= 3; ++k)
      st.nacme_x(k, i) = 0.5 * std::sqrt(st.massau(i)) * st.cm(3 * (i - 1) + k, along);
  file_class::proj_nacm(st, st);
  for (int m = 1; m <= n3; ++m) EXPECT_NEAR(st.nacme_q(m), m == along ? 0.5 : 0.0, 1e-15) << "mode " << m;
  EXPECT_NEAR(st.nacme_q_norm, 0.5, 1e-15);
}

TEST(ProjNacm, ProjectsOntoTheModesOfTheSecondStateAtomByAtom) {
  // A coupling on atom 2 alone: mode m gets the dot product of its mass-scaled
  // 3-vector with rows 4 to 6 of column m of the second state's modes.
  file_class::states st = water_state("water_nacme.out");
  // Only atom 2 gets couplings. The zeros expected below for atoms 1 and 3 and for nacme_q0 rest
  // on water_state leaving the other couplings at zero.
  st.start_mode = 7;
  st.nacme_x(1, 2) = 0.3;
  st.nacme_x(2, 2) = -0.2;
  st.nacme_x(3, 2) = 0.1;
  file_class::states modes = water_state("water_nacme.out");
  // The modes are set on the second state alone, so a projection that used the modes of st would
  // miss the expected values.
  modes.cm = kvx_test::orthonormal_modes(n3);
  file_class::proj_nacm(st, modes);
  const double root = std::sqrt(st.massau(2));
  for (int m = 1; m <= n3; ++m) {
    const double want = 0.3 / root * modes.cm(4, m) + -0.2 / root * modes.cm(5, m) + 0.1 / root * modes.cm(6, m);
    EXPECT_NEAR(st.nacme_q(m), want, 1e-17) << "mode " << m;
    EXPECT_EQ(st.nacme_q0(m), 0.0);
  }
  for (int i : {1, 3})
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(st.nacme_xq(k, i), 0.0);
}

TEST(Check, RejectsAStartModeBelowOneWhenCouplingsAreProjected) {
  struct Row {
    const char* says;
    bool do_nacme;
    int start_mode;
    int status;
  };
  const Row rows[] = {
      {"start_mode 0 with a coupling file: stop", true, 0, rt::exit_data_error},
      {"a negative start_mode with a coupling file: stop", true, -3, rt::exit_data_error},
      {"start_mode 1 with a coupling file: passes", true, 1, -1},
      {"start_mode 0 without a coupling file is never used: passes", false, 0, -1},
  };
  for (const Row& r : rows) {
    input_data::InputData keys;
    // The keys under test are set after init, so that init cannot overwrite them.
    input_data::init(keys);
    keys.do_nacme = r.do_nacme;
    keys.start_mode = r.start_mode;
    // -1 stands for a check that returned normally; it is replaced only when a Termination is
    // caught. An exception of another type is not caught here and fails the test.
    int status = -1;
    std::string text;
    try {
      kvx::check(keys, 3);
    } catch (const rt::Termination& t) {
      status = t.status();
      text = t.text();
    }
    EXPECT_EQ(status, r.status) << r.says;
    // The message quotes the value, so its text is compared for 0 alone; the row with -3 checks
    // just the status.
    if (r.start_mode == 0 && r.do_nacme) {
      EXPECT_EQ(text, "Error, start_mode is 0, but the modes are numbered from 1. Stop!");
    }
  }
}

}  // namespace

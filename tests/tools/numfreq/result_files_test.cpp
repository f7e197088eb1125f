// The five result files of ruvolt, record by record, on hand-made values
// whose printed form is worked out by hand.
#include "tools/numfreq/result_files.hpp"

#include <gtest/gtest.h>

#include "rt/array.hpp"
#include "scratch_dir.hpp"

namespace numfreq {
namespace {

// drkl with the zero threshold's edge cases: exactly 1e-8 and -1e-8 (zero),
// 1.1e-8 and -1.1e-8 (shown), and ordinary values.
rt::Array<double, 2> threshold_matrix() {
  rt::Array<double, 2> d("drkl", 3, 3);
  const double values[3][3] = {{1e-8, 1.1e-8, -2.5}, {-1.1e-8, -1e-8, 0.0}, {3.25e-5, -0.0, 123456.7}};
  for (int m = 1; m <= 3; ++m)
    for (int l = 1; l <= 3; ++l) d(m, l) = values[m - 1][l - 1];
  return d;
}

// Frequencies in hartree: 0.01 is 2194.746307 cm-1; a negative eigenvalue
// gives a negative frequency.
rt::Array<double, 1> frequencies() {
  rt::Array<double, 1> f("freq", 3);
  f(1) = -0.005;
  f(2) = 0.0;
  f(3) = 0.01;
  return f;
}

TEST(WriteDerivativeMatrix, PrintsAtMost1eMinus8AsAPositiveZero) {
  test_support::ScratchDir dir;
  write_derivative_matrix(dir.file("dRkl.dat"), threshold_matrix(), false);
  EXPECT_EQ(dir.read("dRkl.dat"),
            "   0.000000E+00   1.100000E-08  -2.500000E+00\n"
            "  -1.100000E-08   0.000000E+00   0.000000E+00\n"
            "   3.250000E-05   0.000000E+00   1.234567E+05\n");
  write_derivative_matrix(dir.file("dRkl_abs.dat"), threshold_matrix(), true);
  EXPECT_EQ(dir.read("dRkl_abs.dat"),
            "   0.000000E+00   1.100000E-08   2.500000E+00\n"
            "   1.100000E-08   0.000000E+00   0.000000E+00\n"
            "   3.250000E-05   0.000000E+00   1.234567E+05\n");
}

TEST(WriteDerivativeDiagonal, ModeFrequencyInWavenumbersAndTheDiagonalWithoutThreshold) {
  test_support::ScratchDir dir;
  write_derivative_diagonal(dir.file("dRkl_diag.dat"), frequencies(), threshold_matrix(), false);
  EXPECT_EQ(dir.read("dRkl_diag.dat"),
            "       1   -1097.37     1.000000E-08\n"
            "       2       0.00    -1.000000E-08\n"
            "       3    2194.75     1.234567E+05\n");
  write_derivative_diagonal(dir.file("dRkl_abs_diag.dat"), frequencies(), threshold_matrix(), true);
  EXPECT_EQ(dir.read("dRkl_abs_diag.dat"),
            "       1   -1097.37     1.000000E-08\n"
            "       2       0.00     1.000000E-08\n"
            "       3    2194.75     1.234567E+05\n");
}

TEST(WriteModeCouplings, FrequencyReferenceCouplingAndDiagonalInFixedPoint) {
  test_support::ScratchDir dir;
  rt::Array<double, 1> nacme_q("nacme_q_n3", 3);
  nacme_q(1) = 0.123456789;
  nacme_q(2) = -2.5;
  nacme_q(3) = 0.0;
  write_mode_couplings(dir.file("nacme.dat"), frequencies(), nacme_q, threshold_matrix());
  EXPECT_EQ(dir.read("nacme.dat"),
            "       1   -1097.37        0.1234568      0.0000000\n"
            "       2       0.00       -2.5000000     -0.0000000\n"
            "       3    2194.75        0.0000000 123456.7000000\n");
}

}  // namespace
}  // namespace numfreq

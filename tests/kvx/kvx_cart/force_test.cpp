// The force-constant readers: a printed Hessian of three atoms written for
// the test (odd atom count: a last block of three columns), its eigenvalues
// against LAPACK's on the same mass-weighted matrix, the stops, and the real
// Turbomole output whose printed frequencies the modes must reproduce.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "kvx/kvx_cart/force.hpp"
#include "lapack_oracle.hpp"
#include "rt/array.hpp"
#include "rt/units.hpp"
#include "scratch_dir.hpp"
#include "termination.hpp"

namespace force_test {
namespace {

using test_support::ScratchDir;

constexpr int n3 = 9;

// A symmetric 9 x 9 Hessian with seven decimals, as printed; one negative
// diagonal element makes the lowest eigenvalue negative.
double hessian(int i, int j) {
  if (i < j) std::swap(i, j);
  if (i == j) return i == 4 ? -0.3 : 0.5 + 0.0123457 * i;
  return std::round(1e7 * (0.031 * std::sin(1.3 * i + 0.7 * j))) / 1e7;
}

std::string fixed(double v, int width, int decimals) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(decimals) << std::setw(width) << v;
  return s.str();
}

// A vibrational-analysis output of water with the blocks of the printed
// lower triangle: columns 1-6 over rows 1-9, then columns 7-9 over rows 7-9.
std::string output(const std::string& hydrogen = "h", bool with_matrix = true, bool with_total = true) {
  std::string t = " some banner\n";
  if (with_total) t += "   total:    3     21     13\n";
  t += "\n              atomic coordinates              atom shells charge pseudo isotop\n";
  t += "     0.00000000    0.00000000   -0.12390000    o      3    8.000    0     0\n";
  t += "     0.00000000    1.43000000    0.98330000    " + hydrogen + "      1    1.000    0     0\n";
  t += "     0.00000000   -1.43000000    0.98330000    h      1    1.000    0     0\n\n";
  if (!with_matrix) return t;
  t += "          -------------------------------------------------\n";
  t += "          CARTESIAN FORCE CONSTANT MATRIX (hartree/bohr**2)\n";
  t += "         (translational & rotational space projected out)\n";
  t += "          -------------------------------------------------\n";
  const char* axis[3] = {"dx", "dy", "dz"};
  for (int i = 1; i <= n3; i += 6) {
    t += "\n   ATOM              header\n                  dx        dy        dz\n";
    for (int j = i; j <= n3; ++j) {
      std::string row = (j % 3 == 1 ? "   " + std::to_string((j + 2) / 3) + " x     " : std::string(11, ' ')) +
                        axis[(j - 1) % 3] + " ";
      for (int k = i; k <= std::min(j, i + 5); ++k) row += fixed(hessian(j, k), 10, 7);
      t += row + "\n";
    }
  }
  t += "\n   ****  force : all done  ****\n";
  return t;
}

TEST(Readfc, OddAtomCountGivesTheEigenvaluesOfTheMassWeightedPrintedHessian) {
  ScratchDir dir;
  const std::string path = dir.write("force.out", output());
  kvx_cart::Force f;
  kvx_cart::readatom(path, f);
  ASSERT_EQ(f.n, 3);
  ASSERT_EQ(f.n3, 9);
  kvx_cart::readfc(path, f);

  EXPECT_EQ(f.nat(1), 8);
  EXPECT_EQ(f.nat(2), 1);
  EXPECT_EQ(f.atmas(1), 15.997099876403809);
  EXPECT_EQ(f.atmas(3), 1.0079699754714966);
  EXPECT_EQ(f.x(2, 2), 1.43 / 1.8897260427474976) << "coordinates kept in angstrom";
  EXPECT_EQ(f.x(3, 1), -0.1239 / 1.8897260427474976);

  // The mass-weighted matrix and its spectrum, built here from the printed
  // numbers and the masses of the table.
  const double mass[3] = {15.997099876403809, 1.0079699754714966, 1.0079699754714966};
  rt::Array<double, 2> m("m", n3, n3);
  for (int i = 1; i <= n3; ++i)
    for (int j = 1; j <= n3; ++j)
      m(i, j) = hessian(i, j) / std::sqrt(mass[(i - 1) / 3] * 1822.88853 * mass[(j - 1) / 3] * 1822.88853);
  const auto [values, vectors] = test_support::lapack_eigen(m);
  for (int k = 1; k <= n3; ++k) {
    EXPECT_NEAR(f.eval(k), values[static_cast<std::size_t>(k - 1)], 1e-14) << k;
    const double omg = std::copysign(std::sqrt(std::abs(values[static_cast<std::size_t>(k - 1)])) * 219477.0,
                                     values[static_cast<std::size_t>(k - 1)]);
    EXPECT_NEAR(f.omg(k), omg, 1e-9 * std::abs(omg)) << k;
    double overlap = 0.0;
    for (int i = 1; i <= n3; ++i) overlap += f.c(i, k) * vectors(i, k);
    EXPECT_NEAR(std::abs(overlap), 1.0, 1e-9) << k;
    for (int j = 1; j <= n3; ++j) EXPECT_NEAR(f.fc(k, j), m(k, j), 1e-15) << k << "," << j;
  }
  // A negative eigenvalue gives a negative frequency.
  EXPECT_LT(values[0], 0.0);
  EXPECT_LT(f.omg(1), 0.0);
  kvx_cart::deallocatefc(f);
}

TEST(Readfc, StopsOnAMissingMassMarkerOrAtomCount) {
  ScratchDir dir;
  struct Case {
    const char* what;
    std::string text;
    bool count;
    std::string printed;
    std::string stop_text;
  };
  const Case cases[] = {
      {"helium has no mass in the table", output("he"), true, "", "mass not known"},
      {"no force-constant block", output("h", false), true, " No force matrix information found\n", ""},
      {"no atom count", output("h", true, false), false, "", ""},
  };
  for (const Case& c : cases) {
    const std::string path = dir.write("force.out", c.text);
    kvx_cart::Force f;
    std::string stop_text;
    const auto [out, status] = test_support::printed_and_status([&] {
      try {
        kvx_cart::readatom(path, f);
        kvx_cart::readfc(path, f);
      } catch (const rt::Termination& t) {
        stop_text = t.text();
        throw;
      }
    });
    rt::close(kvx_cart::force_output_unit);
    EXPECT_EQ(status, 1) << c.what;
    EXPECT_EQ(stop_text, c.stop_text) << c.what;
    if (c.count)
      EXPECT_EQ(out, c.printed) << c.what;
    else
      EXPECT_NE(out.find("'total:'"), std::string::npos) << c.what << ": " << out;
  }
}

// A force constant that is no number, or none a molecule has, is refused
// on its row (exit 2), naming the file, the line, the column and the value:
// carried on, it would fill every mode with NaN.
TEST(Readfc, AForceConstantThatIsNoNumberOrTooLargeIsRefusedOnItsLine) {
  ScratchDir dir;
  const std::string printed = fixed(hessian(5, 2), 10, 7);  // row 5 (atom 2, dy), column 2
  const struct {
    const char* what;
    std::string value;
    std::string said;
  } cases[] = {
      {"NaN", "       NaN", "column 2 of row 5 of the force constant matrix reads NaN"},
      {"1e300", "  1.0E+300",
       "column 2 of row 5 of the force constant matrix reads 1.00000000E+300; a force constant is "
       "a number within 1e+10 in size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = output();
    const std::size_t row = text.find("          dy ", text.find("   2 x "));
    const std::size_t at = text.find(printed, row);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, printed.size(), c.value);
    const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
    const std::string path = dir.write("force.out", text);
    kvx_cart::Force f;
    const std::string said = test_support::runtime_error_text([&] {
      kvx_cart::readatom(path, f);
      kvx_cart::readfc(path, f);
    });
    rt::close(kvx_cart::force_output_unit);
    EXPECT_NE(said.find("force.out', line " + std::to_string(line) + ": " + c.said), std::string::npos) << said;
  }
}

TEST(Readfc, AllocatingTwiceIsARuntimeErrorNamingTheArray) {
  kvx_cart::Force f;
  f.n = 2;
  f.n3 = 6;
  kvx_cart::allocatefc(f);
  EXPECT_NE(test_support::runtime_error_text([&] { kvx_cart::allocatefc(f); }).find("x"), std::string::npos);
  kvx_cart::deallocatefc(f);
  EXPECT_EQ(test_support::termination_status([&] { kvx_cart::deallocatefc(f); }), rt::exit_runtime_error);
}

// Turbomole's own output for divinylbenzene: its projected Hessian,
// mass-weighted with the table's masses (carbon 12.0 where Turbomole took
// 12.01115), gives Turbomole's printed frequencies within the mass
// difference (at most half of 0.093 %) and the printing of the matrix.
TEST(Readfc, RealTurbomoleHessianGivesThePrintedFrequencies) {
  const std::string path = std::string(KVX_REAL_DATA) + "/turbomole/aoforce.out";
  kvx_cart::Force f;
  kvx_cart::readatom(path, f);
  ASSERT_EQ(f.n, 20);
  kvx_cart::readfc(path, f);
  const double printed[54] = {53.33,   88.32,   146.85,  171.70,  251.75,  289.44,  396.93,  409.13,  450.64,
                              472.11,  561.47,  633.09,  654.41,  681.46,  719.56,  780.18,  841.47,  859.88,
                              862.54,  927.69,  927.81,  979.25,  995.71,  1044.13, 1067.83, 1067.94, 1072.20,
                              1079.74, 1173.62, 1229.47, 1261.63, 1268.21, 1355.12, 1360.19, 1387.27, 1390.29,
                              1478.36, 1523.24, 1532.72, 1595.21, 1641.01, 1688.67, 1756.71, 1756.96, 3322.41,
                              3323.14, 3360.77, 3360.82, 3370.96, 3374.04, 3389.97, 3392.90, 3474.66, 3474.67};
  for (int k = 7; k <= 60; ++k) {
    const double p = printed[k - 7];
    EXPECT_NEAR(f.omg(k), p * (1.0 + 0.00025), 0.00025 * p + 0.5) << "mode " << k;
  }
  for (int k = 1; k <= 6; ++k) EXPECT_LT(std::abs(f.omg(k)), 30.0) << "mode " << k;
  kvx_cart::deallocatefc(f);
}

}  // namespace
}  // namespace force_test

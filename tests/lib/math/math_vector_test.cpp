// Vectors, 3 x 3 matrices, rotations and the small integer routines of the
// module math.
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <complex>
#include <cstdint>
#include <functional>

#include "math/math.hpp"
#include "rt/array.hpp"
#include "rt/stop.hpp"

namespace {

using math::Mat3;
using math::Vec3;

// Compares the vector, rotation, matrix and small integer routines of math with results worked out
// by hand or built here. rows3(), plain_product() and the three about_ functions supply reference
// matrices without calling the library, and expect_mat_near() compares them element by element.
// status_of() turns a thrown rt::Termination into a number, so refused arguments can be checked in
// one expression.
constexpr double pi = 3.141592653589793;

// Reads nine values row by row, so the fourth one becomes m(2, 1).
Mat3 rows3(std::initializer_list<double> rows) {
  Mat3 m;
  auto it = rows.begin();
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m(i, j) = *it++;
  return m;
}

// The product written out for the test, apart from the library's.
Mat3 plain_product(const Mat3& a, const Mat3& b) {
  // The sums below add onto the elements of c, which therefore have to start at zero.
  Mat3 c;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      for (int k = 1; k <= 3; ++k) c(i, j) += a(i, k) * b(k, j);
  return c;
}

// Right-handed rotations by an angle in degrees, written out for the test.
Mat3 about_x(double deg) {
  const double c = std::cos(deg * pi / 180), s = std::sin(deg * pi / 180);
  return rows3({1, 0, 0, 0, c, -s, 0, s, c});
}
// The minus sign sits below the diagonal here, unlike in the other two, because a positive turn
// about y carries z towards x.
Mat3 about_y(double deg) {
  const double c = std::cos(deg * pi / 180), s = std::sin(deg * pi / 180);
  return rows3({c, 0, s, 0, 1, 0, -s, 0, c});
}
Mat3 about_z(double deg) {
  const double c = std::cos(deg * pi / 180), s = std::sin(deg * pi / 180);
  return rows3({c, -s, 0, s, c, 0, 0, 0, 1});
}

// A tolerance of 0 accepts equal values only.
void expect_mat_near(const Mat3& a, const Mat3& b, double tol) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(a(i, j), b(i, j), tol) << "(" << i << "," << j << ")";
}

// A result of -1 means that f returned normally. Exceptions of other types pass through to
// GoogleTest.
int status_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const rt::Termination& t) {
    return t.status();
  }
  return -1;
}

TEST(Angle2, PolarAngleFromZeroUpToTwoPi) {
  struct Row {
    double x, y, expected;
  };
  // In these rows a component of 1e-7 counts as zero but one of 1e-5 does not: (1, -1e-5) gives 2
  // pi - 1e-5, as the arctangent differs from 1e-5 by only about 3e-16.
  const Row rows[] = {
      {0, 0, 0},           {1e-7, 1e-7, 0},      {1, 0, 0},        {0, 1, pi / 2},
      {-1, 0, pi},         {0, -1, 3 * pi / 2},  {1, -1e-7, 0},    {1, -1e-5, 2 * pi - 1e-5},
      {-1, -1, 5 * pi / 4}, {3, 3, pi / 4},
  };
  for (const Row& r : rows) EXPECT_NEAR(math::angle2(r.x, r.y), r.expected, 1e-12) << r.x << ", " << r.y;
  EXPECT_EQ(math::angle2(1, -1e-7), 0.0);  // exactly 0, never just below 2 pi
}

TEST(Rotations, ElementaryRotationsTurnCounterClockwise) {
  Vec3 r{1, 0, 0};
  math::rotvec(r, 90, 3);
  // The cosine of the double nearest to pi / 2 is about 6e-17, not 0, hence the tolerance. The
  // component along the axis is compared exactly.
  EXPECT_NEAR(r[0], 0, 1e-16);
  EXPECT_NEAR(r[1], 1, 1e-16);
  EXPECT_EQ(r[2], 0);
  // With tolerance 0 the library has to arrive at the same doubles as the references, so a change
  // in how it converts degrees can fail here by one last bit.
  expect_mat_near(math::rotmat(90, 3), about_z(90), 0);
  expect_mat_near(math::rotmat(-35, 1), about_x(-35), 0);
  expect_mat_near(math::rotmat(200, 2), about_y(200), 0);
}

TEST(Rotations, ThreeFactorProductsTakeAnglesByAxisOrByFactor) {
  // Three different angles make a swapped assignment visible. For the sequence 3, 1, 2 rotmat3
  // turns z by 30, x by 10 and y by 20, whereas rotmat3_seq turns z by 10, x by 20 and y by 30.
  const std::array<double, 3> q{10, 20, 30};
  // rotmat3: the angle of axis k stays with axis k; seq only orders them.
  expect_mat_near(math::rotmat3(q, {3, 1, 2}), plain_product(about_z(30), plain_product(about_x(10), about_y(20))), 1e-15);
  // rotmat3_seq: factor k turns by q(k) about axis seq(k).
  expect_mat_near(math::rotmat3_seq(q, {3, 1, 2}), plain_product(about_z(10), plain_product(about_x(20), about_y(30))),
                  1e-15);
  // In the natural sequence factor k is also axis k, so both routines must give the same matrix.
  const Mat3 xyz = plain_product(about_x(10), plain_product(about_y(20), about_z(30)));
  expect_mat_near(math::rotmat3(q, {1, 2, 3}), xyz, 1e-15);
  expect_mat_near(math::rotmat3_seq(q, {1, 2, 3}), xyz, 1e-15);
}

TEST(Rotations, RejectAnAxisOutsideOneToThree) {
  EXPECT_EQ(status_of([] { math::rotmat(10, 4); }), rt::exit_runtime_error);
  EXPECT_EQ(status_of([] { math::rotmat(10, 0); }), rt::exit_runtime_error);
  EXPECT_EQ(status_of([] {
              Vec3 r{1, 2, 3};
              math::rotvec(r, 10, -1);
            }),
            rt::exit_runtime_error);
  // The bad axis stands in the second factor here and in the third below, so checking the first
  // factor alone would not be enough.
  EXPECT_EQ(status_of([] { math::rotmat3({1, 2, 3}, {1, 4, 2}); }), rt::exit_runtime_error);
  EXPECT_EQ(status_of([] { math::rotmat3_seq({1, 2, 3}, {1, 2, 0}); }), rt::exit_runtime_error);
}

TEST(ThreeVectors, CrossNormsCosineDistanceAreaVolume) {
  const Vec3 c = math::v3_cross({1, 2, 3}, {4, 5, 6});
  EXPECT_EQ(c, (Vec3{-3, 6, -3}));
  EXPECT_EQ(math::v3_norm({3, 4, 12}), 13.0);
  const Vec3 u = math::v3_normlize({0, 3, 4});
  EXPECT_NEAR(u[1], 0.6, 1e-16);
  EXPECT_NEAR(u[2], 0.8, 1e-16);
  EXPECT_NEAR(math::v2_cos({1, 0, 0}, {1, 1, 0}), 1 / std::sqrt(2.0), 1e-16);
  EXPECT_EQ(math::dis_two_point({1, 1, 1}, {4, 5, 1}), 5.0);
  EXPECT_EQ(math::area_v2({1, 0, 0}, {0, 2, 0}), 4.0);  // the square, not 2
  EXPECT_EQ(math::volume_v3(rows3({1, 0, 0, 0, 1, 0, 0, 0, 1})), 1.0);
  // Swapping two rows makes the determinant -1, yet the volume is still +1.
  EXPECT_EQ(math::volume_v3(rows3({0, 1, 0, 1, 0, 0, 0, 0, 1})), 1.0);  // left-handed
}

TEST(ThreeByThree, DeterminantAndInverse) {
  // The determinant is -24 + 40 - 15 = 1, so the inverse has whole-number entries.
  const Mat3 a = rows3({1, 2, 3, 0, 1, 4, 5, 6, 0});
  EXPECT_EQ(math::det3(a), 1.0);
  // A starting value that differs from 0 shows that success is written to info and not merely left
  // there.
  int info = -5;
  const Mat3 inv = math::inverse3(a, info);
  EXPECT_EQ(info, 0);
  expect_mat_near(inv, rows3({-24, 18, 5, 20, -15, -4, -5, 4, 1}), 1e-14);
  expect_mat_near(plain_product(a, inv), rows3({1, 0, 0, 0, 1, 0, 0, 0, 1}), 1e-13);
}

TEST(ThreeByThree, InverseReportsASingularMatrix) {
  int info = 0;
  // Two equal rows make the determinant exactly 0 in whole numbers. The nine elements of the
  // result must then be NaN.
  const Mat3 inv = math::inverse3(rows3({1, 2, 3, 1, 2, 3, 4, 5, 6}), info);
  EXPECT_EQ(info, -1);
  for (double x : inv.m) EXPECT_TRUE(std::isnan(x));
}

TEST(NVectors, NormsAndNormalisation) {
  rt::Array<double, 1> v("v", 4);
  v(1) = 1, v(2) = 2, v(3) = 2, v(4) = 4;
  EXPECT_EQ(math::vn_norm_d(4, v), 5.0);
  EXPECT_EQ(math::vn_norm_part(4, v, 2, 3), std::sqrt(8.0));
  // A first index above the last selects nothing, and the norm is 0 rather than an error.
  EXPECT_EQ(math::vn_norm_part(4, v, 3, 2), 0.0);
  // The array has a fourth element, but n is 3, and the part must end within n.
  EXPECT_EQ(status_of([&] { math::vn_norm_part(3, v, 2, 4); }), rt::exit_runtime_error);
  const auto unit = math::vn_normalize_d(4, v);
  EXPECT_DOUBLE_EQ(unit(4), 0.8);

  rt::Array<std::complex<double>, 1> z("z", 2);
  z(1) = {1, 0}, z(2) = {0, 1};
  EXPECT_EQ(math::vn_norm_z(2, z), std::complex<double>(0, 0));  // squares without conjugation
  // The unconjugated norm of this vector is 0, so the scaling has to come from the absolute
  // squares: 1 + 1 gives a length of sqrt(2).
  const auto zn = math::vn_normalize_z(2, z);
  EXPECT_NEAR(zn(1).real(), 1 / std::sqrt(2.0), 1e-16);
  EXPECT_NEAR(zn(2).imag(), 1 / std::sqrt(2.0), 1e-16);

  rt::Array<double, 2> set("v", 3, 2);
  set(1, 1) = 3, set(1, 2) = 4;
  EXPECT_EQ(math::v3n_norm(2, set), 5.0);
  EXPECT_EQ(math::v3n_norm_aver(2, set), 2.5);  // 5 / 2, not sqrt(12.5)
}

TEST(NVectors, SameDirectionMeansParallelOrAntiparallel) {
  auto vec = [](double x, double y, double z) {
    rt::Array<double, 1> v("v", 3);
    v(1) = x, v(2) = y, v(3) = z;
    return v;
  };
  EXPECT_TRUE(math::same_direction(3, vec(1, 0, 0), vec(-2, 0, 0)));
  EXPECT_TRUE(math::same_direction(3, vec(1, 2, 3), vec(2, 4, 6)));
  // A tilt of 1e-3 is already too much to count as parallel, and the zero vector in the next line
  // has no direction to share.
  EXPECT_FALSE(math::same_direction(3, vec(1, 0, 0), vec(1, 1e-3, 0)));
  EXPECT_FALSE(math::same_direction(3, vec(0, 0, 0), vec(1, 0, 0)));
}

TEST(PointSets, ExtremesAndDisplacements) {
  rt::Array<double, 2> v("v", 3, 3);
  // The second point subtracts its index, so row 2 reads 21, 18, 23: the largest value is in
  // column 3 and the smallest in column 2.
  for (int i = 1; i <= 3; ++i)
    for (int k = 1; k <= 3; ++k) v(k, i) = 10 * k + i * (i == 2 ? -1 : 1);
  EXPECT_EQ(math::v3_max(3, v, 2), 23.0);
  EXPECT_EQ(math::v3_min(3, v, 2), 18.0);
  // Without points the search returns its starting value, which any ordinary coordinate would
  // replace.
  EXPECT_EQ(math::v3_max(0, v, 1), -1e99);
  EXPECT_EQ(math::v3_min(0, v, 1), 1e99);
  EXPECT_EQ(status_of([&] { math::v3_max(3, v, 4); }), rt::exit_runtime_error);
  math::v3_disp3(2, v, {1, 2, 3});
  // The element was 30 - 2 = 28 and has moved by 3.
  EXPECT_EQ(v(3, 2), 31.0);
  EXPECT_EQ(v(3, 3), 33.0);  // column 3 is beyond n = 2
  math::v3_disp1(3, v, 1, -0.5);
  // It was 11, became 12 through the displacement by (1, 2, 3), and loses 0.5 here; row 2 keeps
  // its 23 because only row 1 is shifted.
  EXPECT_EQ(v(1, 1), 11.5);
  EXPECT_EQ(v(2, 1), 23.0);
}

TEST(DotProduct2, SumsElementProductsOfEqualShapes) {
  rt::Array<double, 2> a("a", 2, 3), b("b", 2, 3);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 3; ++j) a(i, j) = i + j, b(i, j) = i - j;
  EXPECT_EQ(math::dot_product2(a, b), 2 * 0 + 3 * -1 + 4 * -2 + 3 * 1 + 4 * 0 + 5 * -1);
  rt::Array<double, 2> e1("a", 0, 0), e2("b", 0, 0);
  EXPECT_EQ(math::dot_product2(e1, e2), 0.0);
}

TEST(Integers, FactorialUpToTen) {
  // 11! = 39916800 would still fit the result type, so the -1 marks the end of the supported
  // range, not an overflow.
  const std::pair<int, std::int64_t> rows[] = {{0, 1}, {1, 1}, {5, 120}, {10, 3628800}, {11, -1}, {-1, -1}};
  for (const auto& [n, f] : rows) EXPECT_EQ(math::factorial(n), f) << n;
}

TEST(Integers, ReductionToLowestTerms) {
  struct Row {
    int m, n, m_out, n_out;
  };
  // Equal pairs become 1:1, even 0:0 and -4:-4. The other pairs with a zero or negative member
  // come back unchanged: -4:6 is not reduced to -2:3.
  const Row rows[] = {{12, 18, 2, 3}, {6, 4, 3, 2},   {5, 5, 1, 1},   {0, 0, 1, 1},  {-4, -4, 1, 1},
                      {0, 4, 0, 4},   {-4, 6, -4, 6}, {1, 7, 1, 7},   {64, 48, 4, 3}, {90, 84, 15, 14}};
  for (const Row& r : rows) {
    // reduction overwrites its arguments, so copies are passed and the messages can still show the
    // original pair.
    int m = r.m, n = r.n;
    math::reduction(m, n);
    EXPECT_EQ(m, r.m_out) << r.m << ":" << r.n;
    EXPECT_EQ(n, r.n_out) << r.m << ":" << r.n;
  }
}

}  // namespace

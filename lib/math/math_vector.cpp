// Vectors, 3 x 3 matrices, rotations and the small integer routines of the
// module math.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <string>

#include "math/math.hpp"
#include "math/rotn.hpp"
#include "math/small_matrix.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"

namespace math {

namespace {

double dot3(const Vec3& a, const Vec3& b) {
  double s = 0.0;
  for (int k = 0; k < 3; ++k) s = s + a[k] * b[k];
  return s;
}

void require_axis(const char* routine, const char* what, int axis) {
  if (axis < 1 || axis > 3)
    rt::runtime_error(std::string(routine) + ": " + what + " " + std::to_string(axis) +
                      " is outside the axes 1:3");
}

// A work array of the size the routine needs; running out of memory ends the
// program with the message of an allocation that cannot be made.
template <class T>
rt::Array<T, 1> work_array(const char* name, int n) {
  try {
    return rt::Array<T, 1>(name, n);
  } catch (const std::bad_alloc&) {
    rt::runtime_error("Allocation would exceed memory limit");
  }
}

}  // namespace

Vec3 v3_cross(const Vec3& v1, const Vec3& v2) {
  return {v1[1] * v2[2] - v1[2] * v2[1], v1[2] * v2[0] - v1[0] * v2[2],
          v1[0] * v2[1] - v1[1] * v2[0]};
}

double v3_norm(const Vec3& v) { return std::sqrt(dot3(v, v)); }

// A zero vector gives 0/0, so its components come back as NaN.
Vec3 v3_normlize(const Vec3& v) {
  const double r = std::sqrt(dot3(v, v));
  return {v[0] / r, v[1] / r, v[2] / r};
}

double v2_cos(const Vec3& v1, const Vec3& v2) { return dot3(v1, v2) / v3_norm(v1) / v3_norm(v2); }

double dis_two_point(const Vec3& a, const Vec3& b) {
  return v3_norm({b[0] - a[0], b[1] - a[1], b[2] - a[2]});
}

double area_v2(const Vec3& v1, const Vec3& v2) {
  const Vec3 c = v3_cross(v1, v2);
  return dot3(c, c);
}

// Absolute value of the triple product of the columns, so the handedness of the three vectors is
// lost.
double volume_v3(const Mat3& a) {
  const Vec3 c1{a(1, 1), a(2, 1), a(3, 1)};
  const Vec3 c2{a(1, 2), a(2, 2), a(3, 2)};
  const Vec3 c3{a(1, 3), a(2, 3), a(3, 3)};
  return std::fabs(dot3(c1, v3_cross(c2, c3)));
}

double det3(const Mat3& a) { return lib::determinant3(a); }

Mat3 inverse3(const Mat3& a, int& info) {
  const double det = lib::determinant3(a);
  Mat3 b;
  // Only a determinant of exactly zero counts as singular; the result is then filled with NaN, so
  // a caller that ignores info cannot mistake it for an inverse.
  if (det == 0.0) {
    info = -1;
    b.m.fill(std::numeric_limits<double>::quiet_NaN());
    return b;
  }
  info = 0;
  // Element (i,j) of the adjugate is the cofactor of a(j,i).
  b(1, 1) = a(2, 2) * a(3, 3) - a(2, 3) * a(3, 2);
  b(1, 2) = a(1, 3) * a(3, 2) - a(1, 2) * a(3, 3);
  b(1, 3) = a(1, 2) * a(2, 3) - a(1, 3) * a(2, 2);
  b(2, 1) = a(2, 3) * a(3, 1) - a(2, 1) * a(3, 3);
  b(2, 2) = a(1, 1) * a(3, 3) - a(1, 3) * a(3, 1);
  b(2, 3) = a(1, 3) * a(2, 1) - a(1, 1) * a(2, 3);
  b(3, 1) = a(2, 1) * a(3, 2) - a(2, 2) * a(3, 1);
  b(3, 2) = a(1, 2) * a(3, 1) - a(1, 1) * a(3, 2);
  b(3, 3) = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
  for (double& x : b.m) x = x / det;
  return b;
}

// Angle of the point (x, y) from the positive x axis, in radians from 0 up to 2 pi. A point closer
// than 1e-6 to the origin has no usable direction and gives 0.
double angle2(double x, double y) {
  const double r = std::sqrt(x * x + y * y);
  if (r < 1e-6) return 0.0;
  const double x1 = x / r;
  const double y1 = y / r;
  // Points just below the positive x axis give 0, not a value just short of
  // 2 pi.
  if (std::fabs(x1 - 1.0) < 1e-6 && std::fabs(y1) < 1e-6) return 0.0;
  // acos covers only 0 to pi, so the lower half plane is mirrored: (0, -1) has acos 0 = pi/2 and
  // gives 2 pi - pi/2 = 3 pi/2.
  if (y1 >= 0.0) return std::acos(x1);
  return (pi + pi) - std::acos(x1);
}

// q is in degrees, and a positive angle turns counterclockwise: rotmat(90, 3) takes (1, 0, 0) to
// (0, 1, 0) within rounding.
Mat3 rotmat(double q, int ixyz) {
  require_axis("math::rotmat", "axis", ixyz);
  const double c = std::cos(q * pi / 180.0);
  const double s = std::sin(q * pi / 180.0);
  Mat3 r;
  switch (ixyz) {
    case 1:
      r(1, 1) = 1.0, r(1, 2) = 0.0, r(1, 3) = 0.0;
      r(2, 1) = 0.0, r(2, 2) = c, r(2, 3) = -s;
      r(3, 1) = 0.0, r(3, 2) = s, r(3, 3) = c;
      break;
    case 2:
      r(1, 1) = c, r(1, 2) = 0.0, r(1, 3) = s;
      r(2, 1) = 0.0, r(2, 2) = 1.0, r(2, 3) = 0.0;
      r(3, 1) = -s, r(3, 2) = 0.0, r(3, 3) = c;
      break;
    default:
      r(1, 1) = c, r(1, 2) = -s, r(1, 3) = 0.0;
      r(2, 1) = s, r(2, 2) = c, r(2, 3) = 0.0;
      r(3, 1) = 0.0, r(3, 2) = 0.0, r(3, 3) = 1.0;
      break;
  }
  return r;
}

// Each angle belongs to an axis, q3[0] to axis 1 and so on, and seq only sets the order of the
// factors. With q3 = {10, 20, 30} and seq = {3, 1, 2} the product is 30 degrees about 3, times 10
// about 1, times 20 about 2.
Mat3 rotmat3(const std::array<double, 3>& q3, const std::array<int, 3>& seq) {
  const std::array<Mat3, 3> c{rotmat(q3[0], 1), rotmat(q3[1], 2), rotmat(q3[2], 3)};
  // Must come before the product, which uses the entries of seq as subscripts into c.
  for (int k = 0; k < 3; ++k) require_axis("math::rotmat3", "seq entry", seq[k]);
  return product(c[seq[0] - 1], product(c[seq[1] - 1], c[seq[2] - 1]));
}

// Here the angles follow the positions in seq: the same q3 = {10, 20, 30} and seq = {3, 1, 2} give
// 10 degrees about 3, times 20 about 1, times 30 about 2. The rightmost factor acts on a vector
// first.
Mat3 rotmat3_seq(const std::array<double, 3>& q3, const std::array<int, 3>& seq) {
  const Mat3 c1 = rotmat(q3[0], seq[0]);
  const Mat3 c2 = rotmat(q3[1], seq[1]);
  const Mat3 c3 = rotmat(q3[2], seq[2]);
  return product(c1, product(c2, c3));
}

void rotvec(Vec3& r, double q, int ixyz) { lib::rotn(1, rotmat(q, ixyz), r.data()); }

double vn_norm_d(int n, ConstArrayRef<double, 1> v) {
  const auto x = lib::leading(v, n);
  double s = 0.0;
  for (int i = 1; i <= n; ++i) s = s + x.unchecked(i) * x.unchecked(i);
  return std::sqrt(s);
}

// Norm of elements a to b inclusive, counted from 1; a > b gives 0. The range comes from the
// caller, so the elements are read through x(i) and not unchecked.
double vn_norm_part(int n, ConstArrayRef<double, 1> v, int a, int b) {
  const auto x = lib::leading(v, n);
  double s = 0.0;
  for (int i = a; i <= b; ++i) s = s + x(i) * x(i);
  return std::sqrt(s);
}

complex vn_norm_z(int n, ConstArrayRef<complex, 1> v) {
  const auto x = lib::leading(v, n);
  complex s = 0.0;
  for (int i = 1; i <= n; ++i) s = s + x.unchecked(i) * x.unchecked(i);
  return std::sqrt(s);
}

rt::Array<double, 1> vn_normalize_d(int n, ConstArrayRef<double, 1> v) {
  const auto x = lib::leading(v, n);
  const double r = vn_norm_d(n, v);
  rt::Array<double, 1> out = work_array<double>("vn_normalize_d", n);
  for (int i = 1; i <= n; ++i) out(i) = x.unchecked(i) / r;
  return out;
}

rt::Array<complex, 1> vn_normalize_z(int n, ConstArrayRef<complex, 1> v) {
  const auto x = lib::leading(v, n);
  double s = 0.0;
  // The conjugate makes each term the squared modulus: (1, i) sums to 2, where plain squares would
  // cancel to 0.
  for (int i = 1; i <= n; ++i) s = s + (std::conj(x.unchecked(i)) * x.unchecked(i)).real();
  const double r = std::sqrt(s);
  rt::Array<complex, 1> out = work_array<complex>("vn_normalize_z", n);
  for (int i = 1; i <= n; ++i) out(i) = x.unchecked(i) / r;
  return out;
}

// Root of the sum of squares over all 3 n components, taking the n vectors as one long vector.
double v3n_norm(int n, ConstArrayRef<double, 2> v) {
  if (n < 1) return 0.0;
  lib::require_size(v, 3, n);
  double s = 0.0;
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) {
      const double x = v.unchecked(v.lbound(1) + k, v.lbound(2) + i);
      s = s + x * x;
    }
  return std::sqrt(s);
}

// The joint norm divided by n, not the mean of the lengths: two unit vectors give sqrt(2) / 2,
// about 0.707.
double v3n_norm_aver(int n, ConstArrayRef<double, 2> v) { return v3n_norm(n, v) / n; }

// True for parallel and also for opposite vectors, whatever their lengths. For a = (1, 0) and b =
// (-2, 0) the unit vectors sum to zero, so r2 = 0 passes the test.
bool same_direction(int n, ConstArrayRef<double, 1> a, ConstArrayRef<double, 1> b) {
  const rt::Array<double, 1> a1 = vn_normalize_d(n, a);
  const rt::Array<double, 1> b1 = vn_normalize_d(n, b);
  rt::Array<double, 1> c1 = work_array<double>("c1", n);
  rt::Array<double, 1> c2 = work_array<double>("c2", n);
  for (int i = 1; i <= n; ++i) {
    c1(i) = a1(i) - b1(i);
    c2(i) = a1(i) + b1(i);
  }
  const double r1 = vn_norm_d(n, c1);
  const double r2 = vn_norm_d(n, c2);
  return std::fabs(r1) < 1e-6 || std::fabs(r2) < 1e-6;
}

namespace {

// Component id (1..3) of vector i (1..n) of v, counted from v's own lower
// bounds.
template <class T>
T& component(const rt::View<T, 2>& v, int id, int i) {
  return v(v.lbound(1) + id - 1, v.lbound(2) + i - 1);
}

}  // namespace

// Largest value of component id over the n vectors; n < 1 returns the starting value -1e99.
double v3_max(int n, ConstArrayRef<double, 2> v, int id) {
  double x = -1e99;
  for (int i = 1; i <= n; ++i)
    if (component(v, id, i) > x) x = component(v, id, i);
  return x;
}

double v3_min(int n, ConstArrayRef<double, 2> v, int id) {
  double x = 1e99;
  for (int i = 1; i <= n; ++i)
    if (component(v, id, i) < x) x = component(v, id, i);
  return x;
}

// Shifts all n vectors by a in place; the size is tested once, which is what permits the unchecked
// access in the loop.
void v3_disp3(int n, ArrayRef<double, 2> v, const Vec3& a) {
  if (n < 1) return;
  lib::require_size(v, 3, n);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) {
      double& x = v.unchecked(v.lbound(1) + k, v.lbound(2) + i);
      x = x + a[k];
    }
}

void v3_disp1(int n, ArrayRef<double, 2> v, int id, double a) {
  for (int i = 1; i <= n; ++i) {
    double& x = component(v, id, i);
    x = x + a;
  }
}

double dot_product2(ConstArrayRef<double, 2> a, ConstArrayRef<double, 2> b) {
  // Only the extents have to agree. Elements are paired by position, so the two arrays may have
  // different lower bounds.
  if (a.extent(1) != b.extent(1) || a.extent(2) != b.extent(2)) {
    rt::write_line(rt::stdout_unit, " Error! Dimensions are not the same for dot_product2!");
    rt::write_line(rt::stdout_unit, " Stop");
    rt::error_exit(rt::exit_data_error);
  }
  double s = 0.0;
  for (rt::index_t i = 0; i < a.extent(1); ++i)
    for (rt::index_t j = 0; j < a.extent(2); ++j)
      s = s + a.unchecked(a.lbound(1) + i, a.lbound(2) + j) *
                  b.unchecked(b.lbound(1) + i, b.lbound(2) + j);
  return s;
}

std::int64_t factorial(int n) {
  // -1 marks an argument outside 0..10; the largest result is 10! = 3628800.
  if (n < 0 || n > 10) return -1;
  std::int64_t f = 1;
  for (int i = 2; i <= n; ++i) f = f * i;
  return f;
}

// Divides m and n by their common factors in place; equal values become 1 and 1 at once.
void reduction(int& m, int& n) {
  if (m == n) {
    m = 1;
    n = 1;
    return;
  }
  const int k = std::min(m, n);
  for (int i = 2; i <= k; ++i) {
    if (n % i == 0 && m % i == 0) {
      n = n / i;
      m = m / i;
      // Starts again from 2 on the reduced pair, so repeated factors go too: 4 and 8 become 2 and
      // 4, then 1 and 2.
      reduction(m, n);
    }
  }
}

}  // namespace math

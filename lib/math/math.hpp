// The module math: index sorting with a direction switch and the routines
// that apply an index vector to arrays and matrices; vectors, 3 x 3 matrices,
// rotations and small integer routines; and the eigensolver for general real
// matrices in complex arithmetic.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <string>

#include "math/array_ref.hpp"
#include "math/vec3.hpp"

namespace math {

using complex = std::complex<double>;
using lib::ArrayRef;
using lib::ConstArrayRef;

inline constexpr double pi = 3.141592653589793;

// --- Index sort and permutations ------------------------------------------

// Ascending order of arr(1..n) into indx by the index sort of indexx;
// itype = -1 reverses it. n <= 0 writes nothing.
void index_array(int n, ConstArrayRef<double, 1> arr, ArrayRef<int, 1> indx, int itype);

// Entry (or column) i of a becomes the old entry (or column) indx(i), for
// i = 1..n. An indx entry outside 1..n is an index error.
void sort_array_i(int n, ArrayRef<int, 1> a, ConstArrayRef<int, 1> indx);
void sort_array_d(int n, ArrayRef<double, 1> a, ConstArrayRef<int, 1> indx);
void sort_array_z(int n, ArrayRef<complex, 1> a, ConstArrayRef<int, 1> indx);
void sort_array_a(int n, ArrayRef<std::string, 1> a, ConstArrayRef<int, 1> indx);
void sort_array_d3(int n, ArrayRef<double, 2> a, ConstArrayRef<int, 1> indx);       // 3 x n
void sort_array_a3(int n, ArrayRef<std::string, 2> a, ConstArrayRef<int, 1> indx);  // 3 x n
void sort_matrix_d(int n, ArrayRef<double, 2> a, ConstArrayRef<int, 1> indx);       // n x n
void sort_matrix_z(int n, ArrayRef<complex, 2> a, ConstArrayRef<int, 1> indx);      // n x n

// a(i,j) and a(j,i) both become their mean; the diagonal stays.
void symm_matrix(int n, ArrayRef<double, 2> a);

// --- 3-vectors and 3 x 3 matrices ------------------------------------------

Vec3 v3_cross(const Vec3& v1, const Vec3& v2);
double v3_norm(const Vec3& v);
Vec3 v3_normlize(const Vec3& v);
double v2_cos(const Vec3& v1, const Vec3& v2);
double dis_two_point(const Vec3& a, const Vec3& b);
// The squared length of v1 x v2 (no square root).
double area_v2(const Vec3& v1, const Vec3& v2);
// |a(:,1) . (a(:,2) x a(:,3))|
double volume_v3(const Mat3& a);
double det3(const Mat3& a);
// The inverse by the adjugate. info is 0, or -1 for a matrix whose
// determinant is exactly 0, which has no inverse: every element is then NaN.
Mat3 inverse3(const Mat3& a, int& info);
// Polar angle of (x, y) in radians, 0 <= result < 2 pi; 0 within 1e-6 of the
// origin and of the positive x axis.
double angle2(double x, double y);

// --- Rotations (angles in degrees) ------------------------------------------

// Rotation about axis ixyz (1 = x, 2 = y, 3 = z); any other axis is an index
// error.
Mat3 rotmat(double q, int ixyz);
// rotmat(q3(k), k) for k = 1..3 multiplied as c(seq(1)) (c(seq(2)) c(seq(3))).
Mat3 rotmat3(const std::array<double, 3>& q3, const std::array<int, 3>& seq);
// rotmat(q3(k), seq(k)) for k = 1..3 multiplied as c1 (c2 c3).
Mat3 rotmat3_seq(const std::array<double, 3>& q3, const std::array<int, 3>& seq);
// r = rotmat(q, ixyz) r.
void rotvec(Vec3& r, double q, int ixyz);

// --- n-vectors and sets of 3-vectors ----------------------------------------

double vn_norm_d(int n, ConstArrayRef<double, 1> v);
// sqrt of the sum of v(i)^2 for i = a..b (within 1..n); 0 when a > b.
double vn_norm_part(int n, ConstArrayRef<double, 1> v, int a, int b);
// The principal square root of the sum of v(i)^2, without conjugation.
complex vn_norm_z(int n, ConstArrayRef<complex, 1> v);
rt::Array<double, 1> vn_normalize_d(int n, ConstArrayRef<double, 1> v);
// v divided by its Hermitian length.
rt::Array<complex, 1> vn_normalize_z(int n, ConstArrayRef<complex, 1> v);
// The length of v (3 x n) taken as one vector of 3n components.
double v3n_norm(int n, ConstArrayRef<double, 2> v);
// That length divided by n.
double v3n_norm_aver(int n, ConstArrayRef<double, 2> v);
// True when a and b are parallel or antiparallel within 1e-6 (false when
// either is zero).
bool same_direction(int n, ConstArrayRef<double, 1> a, ConstArrayRef<double, 1> b);
// Largest / smallest v(id, i), i = 1..n; -1e99 / 1e99 when n < 1.
double v3_max(int n, ConstArrayRef<double, 2> v, int id);
double v3_min(int n, ConstArrayRef<double, 2> v, int id);
// v(:,i) += a, and v(id,i) += a, for i = 1..n.
void v3_disp3(int n, ArrayRef<double, 2> v, const Vec3& a);
void v3_disp1(int n, ArrayRef<double, 2> v, int id, double a);
// Sum of a(i,j) b(i,j); arrays of different extents print an error and end
// the program with exit status 1.
double dot_product2(ConstArrayRef<double, 2> a, ConstArrayRef<double, 2> b);
// n! for 0 <= n <= 10; -1 otherwise.
std::int64_t factorial(int n);
// Reduces the ratio m : n in place (lowest terms for two positive numbers;
// equal members become 1 : 1).
void reduction(int& m, int& n);

// --- General real eigenproblem ----------------------------------------------

// Eigenvalues of the real n x n matrix t (not changed) into e, ascending by
// real part; right eigenvectors into the columns of vr, left ones into vl,
// each of Euclidean length 1, on the side(s) that job names: 'R', 'L' or 'B'
// (either case). info is the status of the last LAPACK step; an unknown job
// returns info = -2 and computes nothing. n < 1 does nothing.
void diag_dnosy(int n, char job, ConstArrayRef<double, 2> t, ArrayRef<complex, 1> e,
                ArrayRef<complex, 2> vr, ArrayRef<complex, 2> vl, int& info);

}  // namespace math

// Dense products of the internal-coordinate treatment. Every element is a
// sum over the shared index in rising order starting from zero, whatever
// the loop order used to run through memory.
#pragma once

#include <vector>

#include "kvx/states.hpp"
#include "rt/array.hpp"

namespace kvx {

// c(1:m, 1:n) = a(1:m, 1:p) b(1:p, 1:n).
void multiply(int m, int n, int p, const rt::Array<double, 2>& a, const rt::Array<double, 2>& b,
              rt::Array<double, 2>& c);
// c(1:m, 1:n) = a(1:p, 1:m)^T b(1:p, 1:n).
void multiply_transposed_left(int m, int n, int p, const rt::Array<double, 2>& a, const rt::Array<double, 2>& b,
                              rt::Array<double, 2>& c);

// The Wilson B matrix of a state's coordinates, B(i, k) = br(k, i) (i = 1..nr,
// k = 1..n3), by its non-zero elements: a coordinate's row is zero outside
// its own two to four atoms. Each element is listed by row and by column,
// in rising order, beside C(i, k) = B(i, k) / sqtmass(k), the row of
// C = B M^(-1/2).
struct SparseB {
  struct Entry {
    int index;  // k in a row's list, i in a column's list (from 1)
    double b;   // B(i, k)
    double c;   // C(i, k)
  };
  std::vector<std::vector<Entry>> rows;  // nr lists
  std::vector<std::vector<Entry>> cols;  // n3 lists
};
SparseB sparse_b(const file_class::states& st);

// Products with B or C whose terms with a zero element of B are left out
// (a zero term adds nothing to a sum that starts from +0, so each element
// is the plain loop's sum for finite numbers):
// One row of a^T B from a column a (nr numbers): c[(k-1) ldc] = sum over i
// rising of a[i-1] B(i, k), k = 1..n3 (the zero terms left out where a is
// finite, as a term with a zero factor adds nothing to a sum that starts
// from +0).
void transposed_b_row(const double* a, const SparseB& s, double* c, std::ptrdiff_t ldc);
// c(1:m, 1:n3) = a(1:m, 1:n3) C_p^T C_q, a matrix over Cartesian components
// carried through the redundant coordinates (the same set for both B
// matrices, p of one state, q of the other): for each coordinate i in
// rising order, t = sum of a(:, k) C_p(i, k) over rising k, then column l of
// c gains t C_q(i, l).
void multiply_through_coordinates(int m, const rt::Array<double, 2>& a, const SparseB& p, const SparseB& q,
                                  rt::Array<double, 2>& c);
// c(1:m, 1:n) = a(1:m, 1:p) b(1:n, 1:p)^T.
void multiply_transposed_right(int m, int n, int p, const rt::Array<double, 2>& a, const rt::Array<double, 2>& b,
                               rt::Array<double, 2>& c);

// An m x n work matrix named name, zero-filled.
rt::Array<double, 2> work_matrix(const char* name, int m, int n);

}  // namespace kvx

// Dense products of the internal-coordinate treatment. Every element is a
// sum over the shared index in rising order starting from zero, whatever
// the loop order used to run through memory.
#pragma once

#include "rt/array.hpp"

namespace kvx {

// c(1:m, 1:n) = a(1:m, 1:p) b(1:p, 1:n).
void multiply(int m, int n, int p, const rt::Array<double, 2>& a, const rt::Array<double, 2>& b,
              rt::Array<double, 2>& c);
// c(1:m, 1:n) = a(1:p, 1:m)^T b(1:p, 1:n).
void multiply_transposed_left(int m, int n, int p, const rt::Array<double, 2>& a, const rt::Array<double, 2>& b,
                              rt::Array<double, 2>& c);
// The same product for b mostly zero (a Wilson B matrix): the same sums in
// the same order, the terms with a zero factor of b left out.
void multiply_transposed_left_sparse(int m, int n, int p, const rt::Array<double, 2>& a,
                                     const rt::Array<double, 2>& b, rt::Array<double, 2>& c);
// c(1:m, 1:n) = a(1:m, 1:p) b(1:n, 1:p)^T.
void multiply_transposed_right(int m, int n, int p, const rt::Array<double, 2>& a, const rt::Array<double, 2>& b,
                               rt::Array<double, 2>& c);

// An m x n work matrix named name, zero-filled.
rt::Array<double, 2> work_matrix(const char* name, int m, int n);

}  // namespace kvx

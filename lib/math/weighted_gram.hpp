// Symmetric products of the rows of a matrix with a weight per column, in
// the arithmetic of the plain loops: element (i, j) is the sum over k
// rising, from zero, of the term of b(i,k), b(j,k) and w(k). The lower
// triangle is summed and mirrored, so the result is exactly symmetric. The
// work runs eight elements of a row at a time, each with its own sum.
#pragma once

#include <cstddef>

namespace lib {

enum class WeightedTerm {
  weight_of_product,  // w(k) (b(i,k) b(j,k)), as in B M^-1 B^T
  weighted_left,      // b(j,k) (b(i,k) w(k)), as in V diag(w) V^T
};

// c (m x m, column-major with leading dimension ldc) from rows, the m rows
// of b one after another (len numbers each), and w (len).
void weighted_gram(std::ptrdiff_t m, std::ptrdiff_t len, const double* rows, const double* w, WeightedTerm term,
                   double* c, std::ptrdiff_t ldc);

}  // namespace lib

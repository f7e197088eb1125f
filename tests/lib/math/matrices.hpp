// Small matrices for the numeric tests.
#pragma once

#include <initializer_list>
#include <random>

#include "rt/array.hpp"

namespace test_matrices {

using Matrix = rt::Array<double, 2>;

// An n x n matrix from its rows.
inline Matrix from_rows(int n, std::initializer_list<double> rows) {
  Matrix a("a", n, n);
  auto it = rows.begin();
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) a(i, j) = *it++;
  return a;
}

// A symmetric matrix with entries uniform in [-1, 1], the same for a seed.
inline Matrix random_symmetric(int n, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Matrix a("a", n, n);
  for (int j = 1; j <= n; ++j)
    for (int i = j; i <= n; ++i) a(i, j) = a(j, i) = u(gen);
  return a;
}

}  // namespace test_matrices

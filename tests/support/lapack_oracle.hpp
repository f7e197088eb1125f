// LAPACK as the outside reference for symmetric eigenproblems in the tests:
// the suite's own eigensolver is what is under test, dsyev is the oracle.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "math/lapack.hpp"
#include "rt/array.hpp"

namespace test_support {

// Eigenvalues (ascending) and, when vectors is true, eigenvectors (columns)
// of the symmetric matrix a, by LAPACK's dsyev on its lower triangle.
inline std::pair<std::vector<double>, rt::Array<double, 2>> lapack_eigen(const rt::Array<double, 2>& a,
                                                                        bool vectors = true) {
  const int n = static_cast<int>(a.extent(1));
  rt::Array<double, 2> v = a;
  std::vector<double> w(static_cast<std::size_t>(n));
  const char job = vectors ? 'V' : 'N';
  int info = 0;
  double query = 0.0;
  lapack::dsyev(job, 'L', n, v.data(), n, w.data(), &query, -1, info);
  std::vector<double> work(static_cast<std::size_t>(query));
  lapack::dsyev(job, 'L', n, v.data(), n, w.data(), work.data(), static_cast<int>(work.size()), info);
  EXPECT_EQ(info, 0);
  return {std::move(w), std::move(v)};
}

}  // namespace test_support

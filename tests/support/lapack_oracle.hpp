// LAPACK as the outside reference for symmetric eigenproblems in the tests:
// the suite's own eigensolver is what is under test, dsyev is the oracle.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <tuple>
#include <utility>
#include <vector>

#include "math/lapack.hpp"
#include "rt/array.hpp"

// The Fortran routine with its two hidden lengths of the text arguments.
extern "C" void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a,
                        const int* lda, double* s, double* u, const int* ldu, double* vt,
                        const int* ldvt, double* work, const int* lwork, int* info,
                        std::size_t jobu_len, std::size_t jobvt_len);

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

// The singular value decomposition a = U diag(s) V^T of the square matrix a,
// by LAPACK's dgesvd: U, the singular values (descending) and V^T.
inline std::tuple<rt::Array<double, 2>, std::vector<double>, rt::Array<double, 2>> lapack_svd(
    const rt::Array<double, 2>& a) {
  const int n = static_cast<int>(a.extent(1));
  rt::Array<double, 2> work_a = a, u("u", n, n), vt("vt", n, n);
  std::vector<double> s(static_cast<std::size_t>(n));
  int info = 0, lwork = -1;
  double query = 0.0;
  dgesvd_("A", "A", &n, &n, work_a.data(), &n, s.data(), u.data(), &n, vt.data(), &n, &query, &lwork, &info, 1, 1);
  lwork = static_cast<int>(query);
  std::vector<double> work(static_cast<std::size_t>(lwork));
  dgesvd_("A", "A", &n, &n, work_a.data(), &n, s.data(), u.data(), &n, vt.data(), &n, work.data(), &lwork, &info,
          1, 1);
  EXPECT_EQ(info, 0);
  return {std::move(u), std::move(s), std::move(vt)};
}

}  // namespace test_support

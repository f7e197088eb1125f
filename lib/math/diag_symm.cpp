#include "math/diag_symm.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "math/ddiag.hpp"

namespace lib {

namespace {

using idx = std::ptrdiff_t;

// The first element of an n x n view and the address just past its last.
template <class T>
std::pair<std::uintptr_t, std::uintptr_t> address_range(const rt::View<T, 2>& v, idx n) {
  const T* first = &v.unchecked(v.lbound(1), v.lbound(2));
  const T* last = &v.unchecked(v.lbound(1) + n - 1, v.lbound(2) + n - 1);
  return {reinterpret_cast<std::uintptr_t>(first), reinterpret_cast<std::uintptr_t>(last + 1)};
}

// The lower triangle of the n x n view m into z (leading dimension ld).
void copy_lower(idx n, const rt::View<const double, 2>& m, double* z, idx ld) {
  for (idx j = 0; j < n; ++j)
    for (idx i = j; i < n; ++i) z[i + j * ld] = m.unchecked(m.lbound(1) + i, m.lbound(2) + j);
}

}  // namespace

void diag_symm(int n, ConstArrayRef<double, 2> matrix, ArrayRef<double, 1> eval,
               ArrayRef<double, 2> vector, int& info) {
  rt::Workspace work;
  diag_symm(n, matrix, eval, vector, info, work);
}

void diag_symm(int n, ConstArrayRef<double, 2> matrix, ArrayRef<double, 1> eval,
               ArrayRef<double, 2> vector, int& info, rt::Workspace& work) {
  info = 0;
  if (n < 1) return;
  // One checked access at each far corner: a too small argument is an index
  // error before anything is written.
  matrix(matrix.lbound(1) + n - 1, matrix.lbound(2) + n - 1);
  eval(eval.lbound(1) + n - 1);
  vector(vector.lbound(1) + n - 1, vector.lbound(2) + n - 1);

  // The decomposition is formed in the caller's vector array when its
  // columns are contiguous, else in a work array copied out at the end. The
  // input is copied there before anything else is written, so matrix and
  // vector may be the same storage; when they are exactly that, the lower
  // triangle is there already.
  const idx N = n;
  const auto out = address_range(vector, N);
  const auto in = address_range(matrix, N);
  const bool same = in == out && matrix.stride(1) == vector.stride(1) && matrix.stride(2) == vector.stride(2);
  const bool disjoint = in.second <= out.first || out.second <= in.first;
  const bool in_place = vector.stride(1) == 1 && vector.stride(2) >= N && (same || disjoint);
  rt::Array<double, 2> decomposition("diag_symm work");
  double* z = nullptr;
  idx ld = N;
  if (in_place) {
    z = &vector.unchecked(vector.lbound(1), vector.lbound(2));
    ld = vector.stride(2);
  } else {
    decomposition = work.zeros("diag_symm work", N, N);
    z = decomposition.data();
  }
  if (!(in_place && same)) copy_lower(N, matrix, z, ld);

  std::vector<double> d(static_cast<std::size_t>(N)), e(static_cast<std::size_t>(N));
  tred2e(static_cast<int>(ld), n, z, d.data(), e.data(), z, work);
  tql2e(static_cast<int>(ld), n, d.data(), e.data(), z, info);
  sort_vec_large(n, n, z, static_cast<int>(ld));

  for (idx i = 0; i < N; ++i) eval.unchecked(eval.lbound(1) + i) = d[i];
  if (!in_place)
    for (idx j = 0; j < N; ++j)
      for (idx i = 0; i < N; ++i) vector.unchecked(vector.lbound(1) + i, vector.lbound(2) + j) = z[i + j * N];
}

void eigenvalues_symm(int n, ConstArrayRef<double, 2> matrix, ArrayRef<double, 1> eval, int& info) {
  rt::Workspace work;
  eigenvalues_symm(n, matrix, eval, info, work);
}

void eigenvalues_symm(int n, ConstArrayRef<double, 2> matrix, ArrayRef<double, 1> eval, int& info,
                      rt::Workspace& work) {
  info = 0;
  if (n < 1) return;
  matrix(matrix.lbound(1) + n - 1, matrix.lbound(2) + n - 1);
  eval(eval.lbound(1) + n - 1);
  const idx N = n;
  rt::Array<double, 1> a = work.zeros("eigenvalues_symm work", N * N);
  std::vector<double> d(static_cast<std::size_t>(N)), e(static_cast<std::size_t>(N));
  copy_lower(N, matrix, a.data(), N);
  tred2e_values(n, n, a.data(), d.data(), e.data(), a.data());
  tql2e_values(n, d.data(), e.data(), info);
  for (idx i = 0; i < N; ++i) eval.unchecked(eval.lbound(1) + i) = d[i];
}

}  // namespace lib

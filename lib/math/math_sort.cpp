// Index sort with a direction switch, and the routines that apply an index
// vector.
#include "math/index_sort.hpp"
#include "math/math.hpp"

namespace math {

void index_array(int n, ConstArrayRef<double, 1> arr, ArrayRef<int, 1> indx, int itype) {
  if (n <= 0) return;
  lib::index_sort_view(n, arr, indx, "NSTACK too small in sort_array");
  if (itype == -1) lib::reverse_order(n, indx);
}

namespace {

// Columns 1..n of a (rows x n, rows = 1 for a vector) rearranged so that
// column i receives the old column indx(i). The old columns are read from a
// copy named after the argument, so that a stray index is reported against
// the bounds 1..n.
template <class T, int R>
void permute(int n, int rows, const rt::View<T, R>& a, ConstArrayRef<int, 1> indx) {
  if (n < 1) return;
  lib::require_size(indx, n);
  rt::Array<T, 2> old("a", rows, n);
  auto at = [&](int r, int c) -> T& {
    if constexpr (R == 1)
      return a.unchecked(a.lbound(1) + c - 1);
    else
      return a.unchecked(a.lbound(1) + r - 1, a.lbound(2) + c - 1);
  };
  if constexpr (R == 1)
    lib::require_size(a, n);
  else
    lib::require_size(a, rows, n);
  for (int c = 1; c <= n; ++c)
    for (int r = 1; r <= rows; ++r) old(r, c) = at(r, c);
  for (int i = 1; i <= n; ++i) {
    const int from = indx.unchecked(indx.lbound(1) + i - 1);
    for (int r = 1; r <= rows; ++r) at(r, i) = old(r, from);
  }
}

}  // namespace

void sort_array_i(int n, ArrayRef<int, 1> a, ConstArrayRef<int, 1> indx) { permute(n, 1, a, indx); }
void sort_array_d(int n, ArrayRef<double, 1> a, ConstArrayRef<int, 1> indx) { permute(n, 1, a, indx); }
void sort_array_z(int n, ArrayRef<complex, 1> a, ConstArrayRef<int, 1> indx) { permute(n, 1, a, indx); }
void sort_array_a(int n, ArrayRef<std::string, 1> a, ConstArrayRef<int, 1> indx) {
  permute(n, 1, a, indx);
}
void sort_array_d3(int n, ArrayRef<double, 2> a, ConstArrayRef<int, 1> indx) { permute(n, 3, a, indx); }
void sort_array_a3(int n, ArrayRef<std::string, 2> a, ConstArrayRef<int, 1> indx) {
  permute(n, 3, a, indx);
}
void sort_matrix_d(int n, ArrayRef<double, 2> a, ConstArrayRef<int, 1> indx) { permute(n, n, a, indx); }
void sort_matrix_z(int n, ArrayRef<complex, 2> a, ConstArrayRef<int, 1> indx) { permute(n, n, a, indx); }

void symm_matrix(int n, ArrayRef<double, 2> a) {
  lib::require_size(a, n, n);
  const rt::index_t r0 = a.lbound(1) - 1, c0 = a.lbound(2) - 1;
  for (int i = 1; i < n; ++i) {
    for (int j = i + 1; j <= n; ++j) {
      double& upper = a.unchecked(r0 + i, c0 + j);
      upper = (upper + a.unchecked(r0 + j, c0 + i)) / 2.0;
      a.unchecked(r0 + j, c0 + i) = upper;
    }
  }
}

}  // namespace math

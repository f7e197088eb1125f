#include "kvx/legacy/matrix_kernels.hpp"

namespace legacy {

namespace {

// The nb x nb block of v must lie within the mb rows the caller declared and
// within the view itself; checked once so that the products run unchecked.
template <class T>
void require_block(const rt::View<T, 2>& v, int mb, int nb) {
  if (nb > mb) rt::detail::index_out_of_range(v.name(), 1, nb, 1, mb);
  lib::require_size(v, nb, nb);
}

template <class Term>
void product(int mb, int nb, ArrayRef<double, 2> a, ConstArrayRef<double, 2> b, ConstArrayRef<double, 2> c,
             Term term) {
  if (nb <= 0) return;
  require_block<double>(a, mb, nb);
  require_block<const double>(b, mb, nb);
  require_block<const double>(c, mb, nb);
  for (int i = 1; i <= nb; ++i)
    for (int j = 1; j <= nb; ++j) {
      double xx = 0.0;
      for (int k = 1; k <= nb; ++k) xx = xx + term(i, j, k);
      a.unchecked(i, j) = xx;
    }
}

}  // namespace

void mmult(int mb, int nb, ArrayRef<double, 2> a, ConstArrayRef<double, 2> b, ConstArrayRef<double, 2> c) {
  product(mb, nb, a, b, c, [&](int i, int j, int k) { return b.unchecked(i, k) * c.unchecked(k, j); });
}

void mmulttr(int mb, int nb, ArrayRef<double, 2> a, ConstArrayRef<double, 2> b, ConstArrayRef<double, 2> c) {
  product(mb, nb, a, b, c, [&](int i, int j, int k) { return b.unchecked(k, i) * c.unchecked(k, j); });
}

void mmultts(int mb, int nb, ArrayRef<double, 2> a, ConstArrayRef<double, 2> b, ConstArrayRef<double, 2> c) {
  product(mb, nb, a, b, c, [&](int i, int j, int k) { return b.unchecked(i, k) * c.unchecked(j, k); });
}

}  // namespace legacy

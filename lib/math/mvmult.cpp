#include <cstddef>
#include <vector>

#include "math/small_matrix.hpp"
#include "math/weighted_gram.hpp"

namespace lib {

void mvmult(int mb, int nb, ArrayRef<double, 2> a, ConstArrayRef<double, 2> b,
            ConstArrayRef<double, 1> eigval) {
  rt::Workspace work;
  mvmult(mb, nb, a, b, eigval, work);
}

void mvmult(int mb, int nb, ArrayRef<double, 2> a, ConstArrayRef<double, 2> b,
            ConstArrayRef<double, 1> eigval, rt::Workspace& work) {
  if (nb < 1) return;
  require_size(a, mb, nb);
  require_size(b, mb, nb);
  require_size(a, nb, nb);
  require_size(eigval, nb);
  // Rows of b copied into columns, so that the sums over k run through
  // memory; the terms and their order stay those of b(j,k) (b(i,k) w(k)).
  const std::size_t n = static_cast<std::size_t>(nb);
  // Every element of bt is written below.
  rt::Array<double, 1> bt = work.for_overwrite("mvmult rows", n * n);
  std::vector<double> w(n);
  for (std::size_t k = 0; k < n; ++k) {
    w[k] = eigval.unchecked(eigval.lbound(1) + k);
    for (std::size_t i = 0; i < n; ++i) bt.data()[k + i * n] = b.unchecked(b.lbound(1) + i, b.lbound(2) + k);
  }
  const rt::index_t a1 = a.lbound(1), a2 = a.lbound(2);
  if (a.stride(1) == 1) {
    weighted_gram(nb, nb, bt.data(), w.data(), WeightedTerm::weighted_left, &a.unchecked(a1, a2), a.stride(2));
    return;
  }
  const rt::Buffer<double> full = rt::zeroed_buffer<double>(n * n);
  weighted_gram(nb, nb, bt.data(), w.data(), WeightedTerm::weighted_left, full.get(), nb);
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = 0; i < n; ++i) a.unchecked(a1 + i, a2 + j) = full[i + j * n];
}

}  // namespace lib

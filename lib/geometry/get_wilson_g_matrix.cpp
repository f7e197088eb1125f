#include <cstddef>
#include <vector>

#include "geometry/mass_check.hpp"
#include "geometry/wilson_g.hpp"
#include "rt/array.hpp"

namespace lib {

void get_wilson_g_matrix(int n, int m, ConstArrayRef<double, 1> mass, ConstArrayRef<double, 2> b,
                         ArrayRef<double, 2> g) {
  if (m < 1) return;
  const int n3 = 3 * (n > 0 ? n : 0);
  require_size(b, m, n3);
  require_size(g, m, m);
  detail::require_positive_masses(n, mass, 1, "the Wilson G matrix cannot be formed.");

  rt::Array<double, 1> inverse_mass("inverse masses", n3);
  for (int i = 1; i <= n; ++i) {
    const double w = 1.0 / mass.unchecked(mass.lbound(1) + i - 1);
    for (int k = 1; k <= 3; ++k) inverse_mass.unchecked(3 * (i - 1) + k) = w;
  }

  // The rows of b copied one after another, so that each sum runs through
  // memory; the terms and their order are those of b(i,k) b(j,k).
  const std::size_t len = static_cast<std::size_t>(n3);
  std::vector<double> rows(static_cast<std::size_t>(m) * len);
  const rt::index_t b0 = b.lbound(1) - 1, b1 = b.lbound(2) - 1;
  for (int k = 1; k <= n3; ++k)
    for (int i = 1; i <= m; ++i) rows[(i - 1) * len + (k - 1)] = b.unchecked(b0 + i, b1 + k);

  const rt::index_t g0 = g.lbound(1) - 1, g1 = g.lbound(2) - 1;
  const double* w = inverse_mass.data();
  for (int i = 1; i <= m; ++i) {
    const double* bi = rows.data() + (i - 1) * len;
    for (int j = 1; j <= i; ++j) {
      const double* bj = rows.data() + (j - 1) * len;
      double gij = 0.0;
      for (std::size_t k = 0; k < len; ++k) gij = gij + w[k] * (bi[k] * bj[k]);
      g.unchecked(g0 + i, g1 + j) = gij;
      if (j != i) g.unchecked(g0 + j, g1 + i) = gij;
    }
  }
}

}  // namespace lib

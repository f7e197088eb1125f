#include "kvx/kvx_cart/eckart.hpp"

#include <algorithm>
#include <vector>

#include "kvx/kvx_cart/constants.hpp"
#include "rt/text.hpp"

namespace kvx_cart {

void eckart(std::string_view unt, int n, int n3, lib::ConstArrayRef<double, 1> ratmas,
            lib::ConstArrayRef<double, 2> x0, lib::ConstArrayRef<double, 2> x1,
            lib::ConstArrayRef<double, 2> c0, lib::ConstArrayRef<double, 2> c1,
            lib::ArrayRef<double, 2> kvx_brask, lib::ArrayRef<double, 1> d_brask,
            lib::ArrayRef<double, 3> ss, lib::ArrayRef<double, 2> dd) {
  lib::require_size(ratmas, n3);
  lib::require_size(x0, 3, n);
  lib::require_size(x1, 3, n);
  lib::require_size(c0, n3, n3);
  lib::require_size(c1, n3, n3);
  lib::require_size(kvx_brask, n3, n3);
  lib::require_size(d_brask, n3);
  lib::require_size(dd, n3, 2);
  if (n3 > 0) ss(ss.lbound(1) + n3 - 1, ss.lbound(2) + n3 - 1, ss.lbound(3) + 1);

  const auto at = [](const auto& v, rt::index_t i, rt::index_t j) -> auto& {
    return v.unchecked(v.lbound(1) + i - 1, v.lbound(2) + j - 1);
  };
  const auto at3 = [&ss](rt::index_t i, rt::index_t j, rt::index_t k) -> double& {
    return ss.unchecked(ss.lbound(1) + i - 1, ss.lbound(2) + j - 1, ss.lbound(3) + k - 1);
  };

  kvx_brask.fill(0.0);
  ss.fill(0.0);
  // S(e,g)(i, j) = sum_k c0(k, j) c1(k, i) is S(g,e)(j, i) term for term, so
  // the second matrix is the first one transposed, bit for bit.
  // Columns are walked through their first element and the views' strides
  // (checked above), so that the n3^3 loop does no index check.
  const double* p0 = &at(c0, 1, 1);
  const double* p1 = &at(c1, 1, 1);
  const rt::index_t s0 = c0.stride(1), ld0 = c0.stride(2);
  const rt::index_t s1 = c1.stride(1), ld1 = c1.stride(2);
  for (int j = 1; j <= n3; ++j)
    for (int i = 1; i <= n3; ++i) {
      const double* a = p0 + (i - 1) * ld0;
      const double* b = p1 + (j - 1) * ld1;
      double s = 0.0;
      for (int k = 0; k < n3; ++k) s += a[k * s0] * b[k * s1];
      at3(i, j, 1) = s;
      at3(j, i, 2) = s;
      at(kvx_brask, j, i) = s;
    }

  const bool angstrom = rt::fit(unt, 3) == "Ang";
  // dx holds the 3n coordinate differences; coordinates beyond them, if n3
  // asks for more, count as no difference.
  std::vector<double> dx(static_cast<std::size_t>(std::max(n3, 3 * n)));
  for (int a = 1; a <= n; ++a)
    for (int b = 1; b <= 3; ++b) {
      double d = at(x0, b, a) - at(x1, b, a);
      if (angstrom) d *= constants::angstrom_to_bohr;
      dx[static_cast<std::size_t>(3 * (a - 1) + b - 1)] = d;
    }

  d_brask.fill(0.0);
  dd.fill(0.0);
  const rt::index_t r0 = ratmas.lbound(1) - 1, b0 = d_brask.lbound(1) - 1;
  for (int i = 1; i <= n3; ++i) {
    const double* a = p0 + (i - 1) * ld0;
    const double* b = p1 + (i - 1) * ld1;
    double g = 0.0, e = 0.0;
    for (int j = 1; j <= n3; ++j) {
      const double d = dx[static_cast<std::size_t>(j - 1)];
      const double m = ratmas.unchecked(r0 + j);
      g -= d * a[(j - 1) * s0] * m;
      e += d * b[(j - 1) * s1] * m;
    }
    at(dd, i, 1) = g;
    at(dd, i, 2) = e;
    d_brask.unchecked(b0 + i) = e;
  }
}

}  // namespace kvx_cart

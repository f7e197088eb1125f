/*
 * Scores candidate geometries by a harmonic energy or a root-mean-square distance, and picks one
 * of four by its score.
 */
#include "kvx/kvx_cart/candidate_score.hpp"

#include <cmath>

#include "kvx/kvx_cart/constants.hpp"

namespace kvx_cart {

double getlambda(int n3, lib::ConstArrayRef<double, 1> eval1, lib::ConstArrayRef<double, 1> d) {
  lib::require_size(eval1, n3);
  lib::require_size(d, n3);
  constexpr double c = constants::wavenumber_to_hartree;
  // Offsets let the loop count from 1 whatever lower bounds the arrays have.
  const rt::index_t f0 = eval1.lbound(1) - 1, d0 = d.lbound(1) - 1;
  double lambda = 0.0;
  for (int i = 1; i <= n3; ++i) {
    const double w = c * std::abs(eval1.unchecked(f0 + i));
    const double di = d.unchecked(d0 + i);
    // The energy w² d² / 2 is formed in hartree, and dividing by c brings it back to wavenumbers.
    lambda += 0.5 * (w * w) * (di * di) / c;
  }
  return lambda;
}

double getcoord2(int n, lib::ConstArrayRef<double, 2> x1, lib::ConstArrayRef<double, 2> x2) {
  lib::require_size(x1, 3, n);
  lib::require_size(x2, 3, n);
  double s = 0.0;
  for (int i = 1; i <= n; ++i) {
    const auto d = [&](int k) {
      return x2.unchecked(x2.lbound(1) + k - 1, x2.lbound(2) + i - 1) -
             x1.unchecked(x1.lbound(1) + k - 1, x1.lbound(2) + i - 1);
    };
    s += d(1) * d(1) + d(2) * d(2) + d(3) * d(3);
  }
  // The mean is over atoms, not components, and n must be above zero.
  return std::sqrt(s / n);
}

// Returns 1 to 4. Each later candidate is compared with the best so far, and the earlier one stays
// unless displaces says otherwise.
int choose_candidate(const std::array<double, 4>& elamt) {
  int minj = 1;
  double elammin = elamt[0];
  for (int k = 2; k <= 4; ++k)
    if (displaces(elamt[static_cast<std::size_t>(k - 1)], elammin)) {
      minj = k;
      elammin = elamt[static_cast<std::size_t>(k - 1)];
    }
  return minj;
}

}  // namespace kvx_cart

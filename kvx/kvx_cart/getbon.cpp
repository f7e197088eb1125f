/*
 * Fills a symmetric bond table in two passes: distance rules over all ordered pairs, then extra
 * partners for hydrogens that the first pass bonded to nitrogen or oxygen. The second pass reads
 * the first one's result, so their order matters. Cost grows with the square of n, plus the
 * partner search.
 */
#include "kvx/kvx_cart/getbon.hpp"

#include <cmath>

namespace kvx_cart {

namespace {

constexpr double heavy_limit = static_cast<double>(1.8f);
constexpr double hydrogen_limit = static_cast<double>(1.3f);
constexpr double magnesium_oxygen_limit = static_cast<double>(3.8f);
constexpr double hydrogen_bond_limit = static_cast<double>(2.8f);
constexpr double metal_limit = 2.5;
constexpr double iridium_nitrogen_limit = 2.0;
// Rule c holds only in a molecule of exactly this many atoms.
constexpr int magnesium_oxygen_atom_count = 130;

constexpr int hydrogen = 1, carbon = 6, nitrogen = 7, oxygen = 8, neon = 10, magnesium = 12, iridium = 77;

}  // namespace

void getbon(lib::ConstArrayRef<double, 2> x, lib::ConstArrayRef<int, 1> nat, int n, lib::ArrayRef<bool, 2> bond) {
  lib::require_size(x, 3, n);
  lib::require_size(nat, n);
  lib::require_size(bond, n, n);
  const auto r = [&](int i, int j) {
    const double dx = x(1, i) - x(1, j), dy = x(2, i) - x(2, j), dz = x(3, i) - x(3, j);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  };

  // The pair loop reads bond(i, j) before setting it, so old contents would otherwise survive as
  // bonds.
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) bond(i, j) = false;

  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      const int zi = nat(i), zj = nat(j);
      const double d = r(i, j);
      // Each pair is visited from both ends, and either end's rule can bond it. Carbon and
      // hydrogen 1.5 apart fail the 1.3 limit seen from hydrogen but pass the 1.8 limit seen from
      // carbon.
      const bool rule = (zi >= 2 && d < heavy_limit) || (zi == hydrogen && d < hydrogen_limit) ||
                        (zi == magnesium && zj == oxygen && n == magnesium_oxygen_atom_count &&
                         d < magnesium_oxygen_limit) ||
                        (zi >= neon && zi != iridium && zj >= 2 && d < metal_limit) ||
                        (zi == iridium && zj == nitrogen && d > iridium_nitrogen_limit);
      const bool excluded = zi == magnesium && (zj == hydrogen || zj == carbon);
      bond(i, j) = i != j && (bond(i, j) || rule) && !excluded;
      bond(j, i) = bond(i, j);
    }

  const auto n_or_o = [&](int k) { return nat(k) == nitrogen || nat(k) == oxygen; };
  for (int i = 1; i <= n; ++i) {
    if (nat(i) != hydrogen) continue;
    for (int j = 1; j <= n; ++j) {
      if (!bond(i, j) || !n_or_o(j)) continue;
      // Only distance from the hydrogen counts, no angle. A water hydrogen 1.9 from a second
      // oxygen gains it as a partner. Partners added here bring in no further ones when j reaches
      // them, since this loop has already tried every k.
      for (int k = 1; k <= n; ++k)
        if (k != j && n_or_o(k) && r(i, k) < hydrogen_bond_limit) {
          bond(i, k) = true;
          bond(k, i) = true;
        }
    }
  }
}

}  // namespace kvx_cart

#include <cmath>
#include <string>

#include "geometry/bonds.hpp"
#include "geometry/elements.hpp"
#include "rt/array.hpp"
#include "rt/units.hpp"

namespace lib {

namespace {

// The element-pair bounds are single-precision values widened to double.
constexpr double any_pair_bound = static_cast<double>(1.8f);
constexpr double heavy_pair_bound = 2.0;
constexpr double hydrogen_bound = static_cast<double>(1.3f);
constexpr double magnesium_bound = static_cast<double>(3.8f);
constexpr double iridium_bound = static_cast<double>(2.2f);
constexpr double hydrogen_bond_bound = 2.0;

bool is_n_or_o(int z) { return z == 7 || z == 8; }

// Whether the ordered pair (first, second) at distance d is bonded by its
// elements alone.
bool element_pair_bonded(int first, int second, double d) {
  return (first > 1 && second > 1 && d < any_pair_bound) ||
         (first > 9 && second > 1 && d < heavy_pair_bound) ||
         (first == 1 && second > 1 && d < hydrogen_bound) ||
         (first == 12 && second > 8 && d < magnesium_bound) ||
         (first == 77 && second > 1 && d < iridium_bound);
}

}  // namespace

void get_bond(int n, ConstArrayRef<double, 2> x, ConstArrayRef<int, 1> nat,
              ArrayRef<bool, 2> bond) {
  if (n < 1) return;
  require_size(x, 3, n);
  require_size(nat, n);
  require_size(bond, n, n);
  const rt::index_t b0 = bond.lbound(1) - 1, b1 = bond.lbound(2) - 1;
  auto z = [&](int i) { return nat.unchecked(nat.lbound(1) + i - 1); };
  auto bonded = [&](int i, int j) -> bool& { return bond.unchecked(b0 + i, b1 + j); };
  auto distance = [&](int i, int j) {
    double sum = 0.0;
    for (int c = 0; c < 3; ++c) {
      const double diff = x.unchecked(x.lbound(1) + c, x.lbound(2) + i - 1) -
                          x.unchecked(x.lbound(1) + c, x.lbound(2) + j - 1);
      sum = sum + diff * diff;
    }
    return std::sqrt(sum);
  };

  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) bonded(i, j) = false;

  // The table lookup stops at the first atom it has no radius for; every atom
  // must have a defined radius, so such atoms get 0 (bonded by the element
  // rules only) and the rest keep their table radii.
  rt::Array<double, 1> radius("radius", n);
  int info = 0;
  nat_to_radius(n, nat, radius, info);
  if (info != 0) {
    for (int i = 1; i <= n; ++i) {
      const int zi = z(i);
      if (zi >= 1 && zi <= max_radius_atomic_number) {
        radius(i) = covalent_radii[static_cast<std::size_t>(zi - 1)];
      } else {
        radius(i) = 0.0;
        rt::write_line(rt::stdout_unit, " Warning! No covalent radius for atom " +
                                            std::to_string(i) + " (atomic number " +
                                            std::to_string(zi) +
                                            "): its bonds are found by distance rules only.");
      }
    }
  }

  for (int i = 1; i < n; ++i)
    for (int j = i + 1; j <= n; ++j)
      if (distance(i, j) < 1.1 * (radius(i) + radius(j))) {
        bonded(i, j) = true;
        bonded(j, i) = true;
      }

  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      if (j == i) continue;
      if (element_pair_bonded(z(i), z(j), distance(i, j))) bonded(i, j) = true;
      bonded(j, i) = bonded(i, j);
    }

  // Hydrogen bonds. The matrix is read while it changes, as the later j see
  // the bonds added for the earlier ones; the outcome is the same either way.
  for (int i = 1; i <= n; ++i) {
    if (z(i) != 1) continue;
    for (int j = 1; j <= n; ++j) {
      if (!bonded(i, j) || !is_n_or_o(z(j))) continue;
      for (int k = 1; k <= n; ++k) {
        if (k == j || !is_n_or_o(z(k))) continue;
        if (distance(i, k) < hydrogen_bond_bound) {
          bonded(i, k) = true;
          bonded(k, i) = true;
        }
      }
    }
  }
}

}  // namespace lib

#include "kvx/relation/align.hpp"

#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "rt/format.hpp"
#include "rt/list_output.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"

namespace kvx {

namespace {

const rt::Format atom_line("(i4,3f10.5)");
const rt::Format loop_line("(a,2i2)");
const rt::Format in_order_line("(a,f6.2,a,i4)");
const rt::Format pair_line("(i3,3x,3f10.6,3x,i3,3f10.6)");
const rt::Format reorder_list("(20i4)");

// The target axes of the old x, y and z components, by permutation.
constexpr int target_axes[6][3] = {{1, 2, 3}, {1, 3, 2}, {2, 1, 3}, {2, 3, 1}, {3, 1, 2}, {3, 2, 1}};

// Single-precision constants of the search, widened.
constexpr double pairing_distance2 = static_cast<double>(0.8f);
constexpr double in_order_accepted = static_cast<double>(0.3f);
constexpr double in_order_settled = 6.0;
constexpr double no_distance_yet = static_cast<double>(1.0e30f);

struct Change {
  int p = 1;  // permutation 1..6
  int s = 0;  // sign pattern 0..7
  std::array<int, 3> signs() const { return {s % 2 == 1 ? -1 : 1, s % 4 >= 2 ? -1 : 1, s % 8 >= 4 ? -1 : 1}; }
  std::array<int, 3> axes() const { return {target_axes[p - 1][0], target_axes[p - 1][1], target_axes[p - 1][2]}; }
  // The next change, or false after (6, 7), which stays the current one.
  bool next() {
    if (p == 6 && s == 7) return false;
    if (++s == 8) {
      s = 0;
      ++p;
    }
    return true;
  }
};

void write_molecule(const char* title, ConstArrayRef<double, 2> x, ConstArrayRef<int, 1> nat, int n) {
  rt::write_list(rt::stdout_unit, title);
  for (int i = 1; i <= n; ++i) rt::write(rt::stdout_unit, atom_line, nat(i), x(1, i), x(2, i), x(3, i));
}

void write_pairs(ConstArrayRef<double, 2> x1, ConstArrayRef<double, 2> x2, ConstArrayRef<int, 1> nat1,
                 ConstArrayRef<int, 1> nat2, int n2) {
  for (int j = 1; j <= n2; ++j)
    rt::write(rt::stdout_unit, pair_line, nat1(j), x1(1, j), x1(2, j), x1(3, j), nat2(j), x2(1, j), x2(2, j), x2(3, j));
}

double distance2(ConstArrayRef<double, 2> a, int i, ConstArrayRef<double, 2> b, int j) {
  double d = 0.0;
  for (int k = 1; k <= 3; ++k) d = d + (a(k, i) - b(k, j)) * (a(k, i) - b(k, j));
  return d;
}

}  // namespace

void align(ConstArrayRef<double, 2> x1, ArrayRef<double, 2> x2, ArrayRef<double, 2> x2a, ConstArrayRef<int, 1> nat1,
           ArrayRef<int, 1> nat2, ConstArrayRef<double, 1> atmas, int n1, int n2, ArrayRef<int, 1> ord,
           ArrayRef<double, 2> wk, ArrayRef<double, 2> c2, int m3, int nc2, bool map_atoms) {
  // Every atom of molecule 2 takes the place of one of molecule 1: the two
  // must be copies of one molecule.
  if (n1 != n2) {
    rt::write_list(rt::stdout_unit, "align: molecule 1 has", n1, "atoms and molecule 2 has", n2,
                   "; only two copies of one molecule can be aligned");
    rt::stop("Molecules of different sizes", rt::exit_data_error);
  }
  rt::write_list(rt::stdout_unit, "reordering atoms");
  for (int i = 1; i <= n2; ++i)
    for (int k = 1; k <= 3; ++k) x2a(k, i) = x2(k, i);
  write_molecule("initial cartes coords mol 1", x1, nat1, n1);
  write_molecule("initial cartes coords mol 2", x2, nat2, n2);

  bool pairing = true;
  double maxemin = 0.0;
  Change change, best;

  // Turns molecule 2 by the change and pairs or compares its atoms (steps
  // 3.1 to 3.5 of a trial).
  const auto try_change = [&](const Change& c) {
    rt::write(rt::stdout_unit, loop_line, " loop", c.p, c.s);
    const auto sg = c.signs();
    const auto ax = c.axes();
    for (int k = 1; k <= n2; ++k)
      for (int q = 0; q < 3; ++q) x2(ax[static_cast<std::size_t>(q)], k) = sg[static_cast<std::size_t>(q)] * x2a(q + 1, k);
    write_molecule("mod cartes coords mol 2", x2, nat2, n2);
    if (pairing) {
      for (int i = 1; i <= n2; ++i) ord(i) = 0;
      if (c.p == 1 && c.s == 0) rt::write_list(rt::stdout_unit, sg[0], sg[1], sg[2]);
      for (int i = 1; i <= n2; ++i) {
        double nearest = 0.0;
        for (int j = 1; j <= n1; ++j) {
          if (nat1(j) != nat2(i) || atmas(j) != atmas(i)) continue;
          const double d2 = distance2(x2, i, x1, j);
          if (d2 < pairing_distance2 && (ord(i) == 0 || d2 < nearest)) {
            ord(i) = j;
            nearest = d2;
          }
        }
      }
    } else {
      double largest = 0.0;
      int jmax = 1;
      for (int i = 1; i <= n2; ++i) {
        ord(i) = i;
        const double d2 = distance2(x2, i, x1, i);
        if (i == 1 || d2 > largest) {
          largest = d2;
          jmax = i;
        }
      }
      const double maxerr = std::sqrt(largest);
      rt::write(rt::stdout_unit, in_order_line, " read in order, maxerr=", maxerr, " for atom", jmax);
      if (maxemin > maxerr) {
        maxemin = maxerr;
        best = c;
      }
    }
  };

  for (;;) {
    try_change(change);
    // Acceptance: every atom paired (pairing), or a change within 0.3 found
    // (in order).
    bool accepted = true;
    for (int i = 1; i <= n2 && accepted; ++i) {
      if (maxemin <= in_order_accepted && ord(i) != 0) continue;
      accepted = false;
      if (ord(i) == 0) rt::write_list(rt::stdout_unit, "UNMAPPED #2 atom ", i, nat2(i));
    }
    if (accepted) break;
    if (change.next()) continue;

    if (pairing) {
      rt::write_list(rt::stdout_unit, "TRYING LOCATION ONLY--- READ IN ORDER");
      std::vector<int> order(static_cast<std::size_t>(n2));
      for (int i = 1; i <= n2; ++i) order[static_cast<std::size_t>(i - 1)] = ord(i) = i;
      rt::write_list(rt::stdout_unit, "Order=", order);
      bool same_elements = true;
      for (int j = 1; j <= n2; ++j) same_elements = same_elements && nat1(j) == nat2(j);
      if (!same_elements) {
        rt::write_list(rt::stdout_unit, "ORDER ERROR in atomic numbers");
        write_pairs(x1, x2, nat1, nat2, n2);
      }
      pairing = false;
      maxemin = no_distance_yet;
      change = Change{};
      continue;
    }
    if (maxemin > in_order_settled) {
      write_pairs(x1, x2, nat1, nat2, n2);
      if (map_atoms) rt::stop("Unmapped atom", rt::exit_data_error);
      // Without map_atoms every remaining atom fails the test in turn, and the
      // last change tried is taken with the atoms in order.
      for (int i = 2; i <= n2; ++i) write_pairs(x1, x2, nat1, nat2, n2);
      break;
    }
    change = best;
    rt::write_list(rt::stdout_unit, "settling for map=", change.s, " swap=", change.p, " maxerr=", maxemin);
    maxemin = 0.0;
    try_change(change);
    break;
  }

  // The accepted change and pairing.
  const auto sg = change.signs();
  const auto ax = change.axes();
  rt::write_list(rt::stdout_unit, "final axis swaps:", sg[0], sg[1], sg[2]);
  rt::write_list(rt::stdout_unit, "final xyz swap pattern=", change.p);
  rt::write_list(rt::stdout_unit, "reorder list:");
  std::vector<int> order(static_cast<std::size_t>(n2));
  for (int i = 1; i <= n2; ++i) order[static_cast<std::size_t>(i - 1)] = ord(i);
  rt::write(rt::stdout_unit, reorder_list, order);

  // Two atoms of molecule 2 paired with one atom of molecule 1 would leave
  // another place empty.
  std::vector<int> taken(static_cast<std::size_t>(n2) + 1, 0);
  for (int i = 1; i <= n2; ++i) {
    int& first = taken[static_cast<std::size_t>(ord(i))];
    if (first != 0) {
      rt::write_list(rt::stdout_unit, "align: atoms", first, "and", i, "of molecule 2 both pair with atom", ord(i),
                     "of molecule 1");
      rt::stop("Atom pairing not one-to-one", rt::exit_data_error);
    }
    first = i;
  }

  for (int i = 1; i <= n2; ++i)
    for (int k = 1; k <= 3; ++k) wk(k, ord(i)) = x2(k, i);
  for (int i = 1; i <= n2; ++i)
    for (int k = 1; k <= 3; ++k) x2(k, i) = wk(k, i);
  for (int i = 1; i <= n2; ++i) wk(1, ord(i)) = nat2(i);
  for (int i = 1; i <= n2; ++i) nat2(i) = static_cast<int>(std::lround(wk(1, i)));

  if (nc2 != 0) {
    rt::write_list(rt::stdout_unit, "axis signs=", sg[0], sg[1], sg[2]);
    if (3 * n2 > m3) rt::detail::index_out_of_range(c2.name(), 1, 3 * n2, 1, m3);
    for (int j = 1; j <= nc2; ++j) {
      for (int i = 1; i <= n2; ++i) {
        const int i1 = ord(i);
        for (int q = 0; q < 3; ++q)
          wk(3 * (i1 - 1) + ax[static_cast<std::size_t>(q)], j) = sg[static_cast<std::size_t>(q)] * c2(3 * i - 2 + q, j);
      }
      for (int r = 1; r <= 3 * n2; ++r) c2(r, j) = wk(r, j);
    }
  }
}

}  // namespace kvx

#include <cmath>

#include "math/rotn.hpp"
#include "symmetry/counted_view.hpp"
#include "symmetry/point_group.hpp"
#include "symmetry/symmetry1.hpp"

namespace lib {

using symmetry_views::counted_view;

namespace {

// Each operation of D2h is its own inverse, so a true image table pairs the
// atoms off: the image of an atom's image is the atom itself. With a
// tolerance of half the smallest atom distance or more, two atoms can both
// take a third as their image; the table is then no permutation and
// symmetrisation would copy one atom onto another.
bool pairs_atoms_off(int natom, const rt::View<int, 2>& jreln, int k) {
  for (int i = 1; i <= natom; ++i) {
    const int j = jreln(i, k);
    if (j < 1 || j > natom || jreln(j, k) != i) return false;
  }
  return true;
}

}  // namespace

void search_op1(int natom, ConstArrayRef<double, 2> x_arg, ConstArrayRef<int, 1> nat_arg,
                ConstArrayRef<double, 1> mass_arg, ArrayRef<int, 2> jreln_arg, ArrayRef<int, 2> jreln3_arg,
                double tol) {
  using symmetry1::run_state;
  const auto x = counted_view(x_arg, {3, natom});
  const auto nat = counted_view(nat_arg, {natom});
  const auto mass = counted_view(mass_arg, {natom});
  const auto jreln = counted_view(jreln_arg, {natom, 8});
  const auto jreln3 = counted_view(jreln3_arg, {3 * natom, 8});

  run_state.op.fill(true);
  jreln.fill(0);
  run_state.nop = 0;

  rt::Array<double, 2> x1("x1", 3, natom);
  for (int k = 1; k <= symmetry1::n_search_ops; ++k) {
    bool& found = run_state.op[static_cast<std::size_t>(k - 1)];
    for (int i = 1; i <= natom; ++i)
      for (int c = 1; c <= 3; ++c) x1(c, i) = x(c, i);
    rotn(natom, symmetry1::symm_op(k), x1);

    for (int i = 1; i <= natom; ++i) {
      int match = 0;
      if (k == symmetry1::op_e) {
        // The image under the identity is the atom itself. Scanning would
        // name an earlier atom instead once the tolerance reaches the
        // smallest atom distance.
        match = i;
      } else {
        for (int j = 1; j <= natom; ++j) {
          const double d = std::sqrt((x1(1, i) - x(1, j)) * (x1(1, i) - x(1, j)) +
                                     (x1(2, i) - x(2, j)) * (x1(2, i) - x(2, j)) +
                                     (x1(3, i) - x(3, j)) * (x1(3, i) - x(3, j)));
          if (d <= tol && mass(j) == mass(i) && nat(j) == nat(i)) {
            match = j;
            break;
          }
        }
      }
      if (match == 0) {
        found = false;
        break;
      }
      jreln(i, k) = match;
      jreln(match, k) = i;
    }
    if (found && !pairs_atoms_off(natom, jreln, k)) found = false;
    if (!found) {
      for (int i = 1; i <= natom; ++i) jreln(i, k) = 0;
    } else {
      ++run_state.nop;
    }
  }

  search_pg(run_state.nop, run_state.op, run_state.npg);

  jreln3.fill(0);
  for (int k = 1; k <= symmetry1::n_search_ops; ++k) {
    if (!run_state.op[static_cast<std::size_t>(k - 1)]) continue;
    for (int i = 1; i <= natom; ++i) {
      for (int c = 1; c <= 3; ++c) {
        const int m = static_cast<int>(std::lround(symmetry1::symm_op(c, c, k)));
        jreln3(3 * (i - 1) + c, k) = m * (3 * (jreln(i, k) - 1) + c);
      }
    }
  }
}

void search_pg(int nop, const std::array<bool, 8>& op, int& npg) {
  // Rows of one count are tried top to bottom; the first set contained in op
  // decides.
  struct Rule {
    int count;
    std::array<int, 4> ops;
    int group;
  };
  static constexpr std::array<Rule, 14> rules = {{
      {2, {1, 5}, 2},  {2, {1, 6}, 3},  {2, {1, 7}, 4},        {2, {1, 8}, 5},
      {2, {1, 2}, 6},  {2, {1, 3}, 7},  {2, {1, 4}, 8},        {4, {1, 2, 3, 4}, 9},
      {4, {1, 2, 7, 8}, 10}, {4, {1, 3, 6, 8}, 11}, {4, {1, 4, 6, 7}, 12}, {4, {1, 2, 5, 6}, 13},
      {4, {1, 3, 5, 7}, 14}, {4, {1, 4, 5, 8}, 15},
  }};
  npg = 1;
  if (nop == 1) return;
  if (nop == 8) {
    npg = 16;
    return;
  }
  for (const Rule& rule : rules) {
    if (rule.count != nop) continue;
    bool all = true;
    for (int m = 0; m < rule.count; ++m) all = all && op[static_cast<std::size_t>(rule.ops[static_cast<std::size_t>(m)] - 1)];
    if (all) {
      npg = rule.group;
      return;
    }
  }
}

}  // namespace lib

#include <cmath>
#include <cstdlib>
#include <utility>

#include "rt/list_output.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"
#include "symmetry/counted_view.hpp"
#include "symmetry/point_group.hpp"
#include "symmetry/symmetry1.hpp"

namespace lib {

using symmetry_views::counted_view;

namespace {

bool found(int g) { return symmetry1::run_state.op[static_cast<std::size_t>(g - 1)]; }

// The representative pair of (i, j) and the operation carrying it onto
// (i, j), exactly as in_coord_basis2 finds them by scanning the registered
// pairs in registration order and each pair's operations in table order.
// Every operation search_op1 keeps pairs the atoms off, so the one pair that
// operation g can carry onto (i, j) is (jreln(i, g), jreln(j, g)); a table of
// registration numbers then replaces the scan, which would cost n^4 steps
// over a whole molecule, too many for a large ONIOM model.
struct PairRegister {
  explicit PairRegister(int n) : number("pair registration", n, n) {}

  // Registration number and operation of the representative, 0 when none.
  void find(const rt::View<const int, 2>& jreln, int i, int j, int& a, int& b, int& g) const {
    int best = 0;
    a = 0;
    b = 0;
    g = 0;
    for (int op = 1; op <= symmetry1::n_search_ops; ++op) {
      if (!found(op)) continue;
      const int ka = jreln(i, op);
      const int la = jreln(j, op);
      if (ka < 1 || la < 1 || jreln(ka, op) != i || jreln(la, op) != j) continue;
      const int s = number(ka, la);
      if (s > 0 && (best == 0 || s < best)) {
        best = s;
        a = ka;
        b = la;
        g = op;
      }
    }
  }

  void add(int i, int j) { number(i, j) = ++count; }

  rt::Array<int, 2> number;
  int count = 0;
};

void stop_on_close_atoms() {
  rt::write_list(rt::stdout_unit);
  rt::write_list(rt::stdout_unit, "Error! Wrong coordinate in subroutine point_group1");
  rt::write_list(rt::stdout_unit);
  rt::error_exit(rt::exit_data_error);
}

}  // namespace

bool find_close_atoms(int n, ConstArrayRef<double, 2> x_arg, int& i_close, int& j_close) {
  if (n < 2) return false;
  const auto x = counted_view(x_arg, {3, n});
  for (int i = 1; i <= n - 1; ++i) {
    for (int j = i + 1; j <= n; ++j) {
      const double d = std::sqrt((x(1, i) - x(1, j)) * (x(1, i) - x(1, j)) +
                                 (x(2, i) - x(2, j)) * (x(2, i) - x(2, j)) +
                                 (x(3, i) - x(3, j)) * (x(3, i) - x(3, j)));
      // Written so that a coordinate that is not a number fails as well.
      if (!(d >= min_atom_distance)) {
        i_close = i;
        j_close = j;
        return true;
      }
    }
  }
  return false;
}

void check_x(int n, ConstArrayRef<double, 2> x, int& info) {
  int i = 0, j = 0;
  info = find_close_atoms(n, x, i, j) ? -1 : 0;
}

void point_group1(int n, ConstArrayRef<double, 2> x_arg, ConstArrayRef<int, 1> nat,
                  ConstArrayRef<double, 1> mass, ArrayRef<double, 2> c, int& nr_out,
                  ArrayRef<int, 1> ir_lw, ArrayRef<int, 1> ir_hi, ArrayRef<std::string, 1> ir_name_out_arg,
                  std::string& pgrp, ArrayRef<bool, 1> mirror_arg, ArrayRef<int, 3> id3_arg,
                  ArrayRef<int, 5> id9_arg, double tol) {
  using symmetry1::run_state;
  const auto x = counted_view(x_arg, {3, n});
  const auto ir_name_out = counted_view(ir_name_out_arg, {8});
  const auto mirror = counted_view(mirror_arg, {3});
  const auto id3 = counted_view(id3_arg, {3, 3, n});

  int info = 0;
  check_x(n, x, info);
  if (info == -1) stop_on_close_atoms();
  // Not even the identity would match: a caller's error, not a molecule.
  if (!(tol >= 0.0)) rt::stop("point_group1: the symmetry tolerance must not be negative", rt::exit_data_error);

  rt::Array<int, 2> jreln("jreln", n, 8);
  rt::Array<int, 2> jreln3("jreln3", 3 * n, 8);
  search_op1(n, x, nat, mass, jreln, jreln3, tol);

  mirror(3) = found(symmetry1::op_sxy);
  mirror(2) = found(symmetry1::op_sxz);
  mirror(1) = found(symmetry1::op_syz);

  run_state.nr = symmetry1::nrep(run_state.npg);
  nr_out = run_state.nr;
  for (int ir = 1; ir <= 8; ++ir) ir_name_out(ir) = "   ";
  for (int ir = 1; ir <= run_state.nr; ++ir) ir_name_out(ir) = std::string(symmetry1::ir_name(ir, run_state.npg));

  search_op3(3 * n, jreln3, ir_lw, ir_hi, c);

  pgrp = std::string(symmetry1::pg_name(run_state.npg));

  // Coordinate images: each atom refers to the first registered
  // representative that an operation carries onto it.
  rt::Array<int, 1> idx_symm("idx_symm", n);
  int n_symm = 0;
  for (int i = 1; i <= n; ++i) {
    int a = 0, g = 0;
    in_coord_basis(n, n_symm, jreln, idx_symm, i, a, g);
    if (a == 0) {
      idx_symm(++n_symm) = i;
      for (int k = 1; k <= 3; ++k) {
        id3(1, k, i) = i;
        id3(2, k, i) = k;
        id3(3, k, i) = 1;
      }
    } else {
      for (int k = 1; k <= 3; ++k) {
        const int t = jreln3(3 * (a - 1) + k, g);
        id3(1, k, i) = a;
        id3(2, k, i) = std::abs(t) - 3 * (i - 1);
        id3(3, k, i) = t > 0 ? 1 : -1;
      }
    }
  }

  // Hessian images, pair by pair with the first atom outermost; an empty
  // table asks for none.
  if (id9_arg.size() == 0) return;
  const auto id9 = counted_view(id9_arg, {5, 3, n, 3, n});
  PairRegister pairs(n);
  const rt::View<const int, 2> jreln_view = std::as_const(jreln).view();
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      int a = 0, b = 0, g = 0;
      pairs.find(jreln_view, i, j, a, b, g);
      if (a == 0) {
        pairs.add(i, j);
        for (int k = 1; k <= 3; ++k) {
          for (int l = 1; l <= 3; ++l) {
            id9(1, l, j, k, i) = i;
            id9(2, l, j, k, i) = k;
            id9(3, l, j, k, i) = j;
            id9(4, l, j, k, i) = l;
            id9(5, l, j, k, i) = 1;
          }
        }
        continue;
      }
      for (int k = 1; k <= 3; ++k) {
        const int t = jreln3(3 * (a - 1) + k, g);
        const int sk = t > 0 ? 1 : -1;
        for (int l = 1; l <= 3; ++l) {
          const int u = jreln3(3 * (b - 1) + l, g);
          const int sl = u > 0 ? 1 : -1;
          id9(1, l, j, k, i) = a;
          id9(2, l, j, k, i) = std::abs(t) - 3 * (i - 1);
          id9(3, l, j, k, i) = b;
          id9(4, l, j, k, i) = std::abs(u) - 3 * (j - 1);
          id9(5, l, j, k, i) = sk * sl;
        }
      }
    }
  }
}

}  // namespace lib

#include <cmath>
#include <cstdlib>
#include <string>

#include "rt/stop.hpp"
#include "rt/units.hpp"
#include "symmetry/counted_view.hpp"
#include "symmetry/point_group.hpp"
#include "symmetry/symmetry1.hpp"

namespace lib {

using symmetry_views::counted_view;

namespace {

[[noreturn]] void stop_on_too_many_vectors(int n3) {
  rt::write_line(rt::stdout_unit, " Error! The symmetry images of the atoms give more symmetry-adapted vectors than"
                                  " the " + std::to_string(n3) + " coordinates:");
  rt::write_line(rt::stdout_unit,
                 " they form no group, since the symmetry tolerance reaches from one atom to another. Stop!");
  rt::error_exit(rt::exit_data_error);
}

}  // namespace

void search_op3(int n3, ConstArrayRef<int, 2> jreln3_arg, ArrayRef<int, 1> ir_lw_arg,
                ArrayRef<int, 1> ir_hi_arg, ArrayRef<double, 2> c_arg) {
  const int g = symmetry1::run_state.npg;
  const int nr = symmetry1::nrep(g);
  const auto jreln3 = counted_view(jreln3_arg, {n3, 8});
  const auto ir_lw = counted_view(ir_lw_arg, {8});
  const auto ir_hi = counted_view(ir_hi_arg, {8});
  const auto c = counted_view(c_arg, {n3, n3});

  ir_lw.fill(0);
  ir_hi.fill(0);
  int nrs = 0;
  // Each basis vector as its signed coordinate numbers: +r for a positive
  // entry in row r, -r for a negative one. The group has at most 8
  // operations, so a projection reaches at most 8 coordinates.
  rt::Array<int, 2> basis("basis", 8, n3);
  rt::Array<int, 1> nstr("nstr", n3);
  rt::Array<int, 1> bas_n3("bas_n3", n3);
  rt::Array<bool, 1> isinc("isinc", n3);

  for (int ir = 1; ir <= nr; ++ir) {
    isinc.fill(false);
    for (int i3 = 1; i3 <= n3; ++i3) {
      if (isinc(i3)) continue;
      // The projection operator of representation ir applied to the unit
      // vector of coordinate i3, with integer characters.
      bas_n3.fill(0);
      for (int ig = 1; ig <= nr; ++ig) {
        const int t = jreln3(i3, symmetry1::ir_op(ig, g));
        const int sign = t > 0 ? 1 : -1;
        bas_n3(std::abs(t)) += sign * symmetry1::ir_table(ig, ir, g);
      }
      int p = 0;
      for (int r = 1; r <= n3; ++r) {
        if (bas_n3(r) == 0) continue;
        // A group's projections span the coordinates once; a vector beyond
        // them means that the accepted images form no group (a tolerance
        // that reaches from one atom to another).
        if (nrs == n3) stop_on_too_many_vectors(n3);
        ++p;
        basis(p, nrs + 1) = bas_n3(r) > 0 ? r : -r;
        isinc(r) = true;
      }
      if (p > 0) {
        ++nrs;
        nstr(nrs) = p;
        ir_hi(ir) = nrs;
        if (ir_lw(ir) == 0) ir_lw(ir) = nrs;
      }
    }
  }

  rt::Array<double, 1> stwt("stwt", n3);
  for (int m = 1; m <= nrs; ++m) stwt(m) = std::sqrt(1.0 / nstr(m));

  c.fill(0.0);
  for (int ir = 1; ir <= nr; ++ir) {
    if (ir_lw(ir) <= 0 || ir_hi(ir) <= 0) continue;
    for (int m = ir_lw(ir); m <= ir_hi(ir); ++m) {
      for (int e = 1; e <= nstr(m); ++e) {
        const int r = basis(e, m);
        c(std::abs(r), m) = r > 0 ? stwt(m) : -stwt(m);
      }
    }
  }
}

void in_coord_basis(int n, int n_symm, ConstArrayRef<int, 2> jreln_arg, ConstArrayRef<int, 1> idx_symm_arg,
                    int iat, int& jat, int& ip) {
  jat = 0;
  if (n_symm <= 0) return;
  const auto jreln = counted_view(jreln_arg, {n, 8});
  const auto idx_symm = counted_view(idx_symm_arg, {n});
  for (int s = 1; s <= n_symm; ++s) {
    const int a = idx_symm(s);
    for (int g = 1; g <= symmetry1::n_search_ops; ++g) {
      if (!symmetry1::run_state.op[static_cast<std::size_t>(g - 1)]) continue;
      if (jreln(a, g) == iat) {
        jat = a;
        ip = g;
        return;
      }
    }
  }
}

void in_coord_basis2(int n, int n_symm2, ConstArrayRef<int, 2> jreln_arg, ConstArrayRef<int, 2> idx_symm2_arg,
                     int iat, int jat, int& kat, int& lat, int& ip) {
  kat = 0;
  lat = 0;
  if (n_symm2 <= 0) return;
  const auto jreln = counted_view(jreln_arg, {n, 8});
  const auto idx_symm2 = counted_view(idx_symm2_arg, {2, static_cast<rt::index_t>(n) * n});
  for (int s = 1; s <= n_symm2; ++s) {
    const int a = idx_symm2(1, s);
    const int b = idx_symm2(2, s);
    for (int g = 1; g <= symmetry1::n_search_ops; ++g) {
      if (!symmetry1::run_state.op[static_cast<std::size_t>(g - 1)]) continue;
      if (jreln(a, g) == iat && jreln(b, g) == jat) {
        kat = a;
        lat = b;
        ip = g;
        return;
      }
    }
  }
}

}  // namespace lib

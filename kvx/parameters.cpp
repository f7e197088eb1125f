/*
 * Creates and releases the work arrays through a single list, so both operations meet the same
 * arrays in the same order. visit_variables hands each array and its extents to a callable;
 * allocate_variables passes the extents on, while deallocate_variables drops them. An array
 * missing from the list would be neither created nor released.
 */
#include "kvx/parameters.hpp"

#include <algorithm>

#include "kvx/fixed_text.hpp"

namespace parameters {

namespace {

// Calls visit(array, extents...) for each work array in the order of
// creation.
template <class Visit>
void visit_variables(Variables& v, int natom, int n3, Visit&& visit) {
  // A negative count becomes 0, so natom = -1 gives x the extents (3, 0, 2).
  const int n = std::max(0, natom);
  const int m = std::max(0, n3);
  const int mr = file_class::int_coord_capacity;

  visit(v.x, 3, n, 2);
  visit(v.x_orig, 3, n, 2);
  visit(v.irrep, m, 2);
  visit(v.nat, n, 2);
  visit(v.symbol, n, 2);
  visit(v.atmas, n, 2);
  visit(v.new_o_atmas, n, 2);
  // Pointers, because a braced list of the arrays themselves would hold copies and the visit would
  // miss the members of v.
  for (auto* a : {&v.fc, &v.fc_orig, &v.fcm, &v.new_fcp, &v.new_fcmp, &v.new_c, &v.new_cm, &v.new_cp, &v.new_cmp,
                  &v.new_dush_cart, &v.new_dush_int})
    visit(*a, m, m, 2);
  visit(v.ratmas, m, 2);
  visit(v.new_d_cart, m, 2);
  visit(v.new_d_int, m, 2);
  visit(v.nacme_x, 3, n);
  visit(v.nacme_xq, 3, n);
  visit(v.nacme_xq_n3, m);
  visit(v.nacme_q_n3, m);
  visit(v.nacme_o_x, 3, n);
  visit(v.nacme_o_xq, 3, n);
  visit(v.nacme_o_xq_n3, m);
  visit(v.nacme_o_q_n3, m);
  visit(v.nacme_mass, n);
  visit(v.new_freq_nac, m, 2);
  visit(v.d_sign_cart, m, 2);
  visit(v.c_nac_n3, m, m, 2);
  visit(v.freq_q_n3, m, 2);
  visit(v.irrep_q_n3, m, 2);
  visit(v.nacme_coord, 3, n);
  visit(v.nacme_coord1, 3, n);
  visit(v.tranele_o, 3, n);
  visit(v.tranele, 3, n);
  visit(v.sym_num, n, 2);
  visit(v.bond_num, n);
  visit(v.bond_new, n, n);
  visit(v.trans_symm, m, m);
  visit(v.zs, mr, 2);
  visit(v.iztypes, mr, 2);
  visit(v.intdefs, 4, mr, 2);
  visit(v.scales, mr, 2);
  visit(v.brs, mr, 2);
  // Grows with the square of mr: doubling the capacity quadruples this array.
  visit(v.redtrs, mr, mr, 2);
  visit(v.bs, mr, m, 2);
  // Fixed extents, unlike bond_new, which follows the atom count.
  visit(v.bonds, 500, 500, 2);
}

}  // namespace

void allocate_variables(Variables& v, int natom, int n3) {
  visit_variables(v, natom, n3, [](auto& array, auto... extents) { array.allocate(extents...); });
  // The text arrays can be filled only once they have their extents; the lengths repeat those
  // declared in the header.
  v.irrep.fill(kvx::zero_text(6));
  v.symbol.fill(kvx::zero_text(3));
  v.irrep_q_n3.fill(kvx::zero_text(3));
  v.sym_num.fill(kvx::zero_text(10));
}

// Needs a completed allocate_variables before it; afterwards the arrays may be created again, with
// other sizes if wanted.
void deallocate_variables(Variables& v) {
  // The sizes play no part in a release.
  visit_variables(v, 0, 0, [](auto& array, auto...) { array.deallocate(); });
}

}  // namespace parameters

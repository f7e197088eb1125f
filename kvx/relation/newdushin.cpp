/*
 * Creates and releases the arrays of the block reduction in two groups, one sized by n3 and one by
 * modify_n3. kvx::get_modify_ord sets modify_n3 and fills modify_ord, so the first group must
 * exist before it runs and the second can be created only after it.
 */
#include "kvx/relation/newdushin.hpp"

#include <algorithm>

#include "kvx/fixed_text.hpp"

namespace newdushin {

namespace {

constexpr std::size_t symm_len = 4;

// One list serves both creation and release, so an array added here is handled in both.
template <class Visit>
void visit_n3_arrays(Data& nd, int n3, Visit&& visit) {
  const int m = std::max(0, n3);
  visit(nd.modify_ord, m);
  visit(nd.new_dush_n3, m, m, 2);
  visit(nd.new_d_n3, m, 2);
  visit(nd.new_freq_n3, m, 2);
  visit(nd.new_symm_n3, m, 2);
  visit(nd.new_n_n3, m);
  visit(nd.new_m_n3, m);
  visit(nd.new_g_n3, m);
  visit(nd.new_e_n3, m);
  visit(nd.new_sge_n3, m);
}

template <class Visit>
void visit_block_arrays(Data& nd, int n3, Visit&& visit) {
  const int k = std::max(0, nd.modify_n3);
  const int m = std::max(0, n3);
  for (auto* a : {&nd.new_n, &nd.new_m, &nd.new_g, &nd.new_e}) visit(*a, k);
  visit(nd.new_sge, k);
  visit(nd.new_symm, k, 2);
  for (auto* a : {&nd.new_freq, &nd.new_freq_au, &nd.new_d, &nd.new_delta, &nd.new_hr, &nd.new_lam}) visit(*a, k, 2);
  visit(nd.new_dush, k, k, 2);
  visit(nd.c_nac_block, m, k, 2);
  visit(nd.nacme_q_block, k);
  visit(nd.irrep_q_block, k, 2);
  visit(nd.freq_q_block, k, 2);
}

const auto create = [](auto& array, auto... extents) { array.allocate(extents...); };
const auto release = [](auto& array, auto...) { array.release(); };

}  // namespace

void allocate_modify_ord(Data& nd, int n3) {
  if (n3 <= 0) return;
  visit_n3_arrays(nd, n3, create);
  nd.new_symm_n3.fill(kvx::zero_text(symm_len));
}

void deallocate_modify_ord(Data& nd, int n3) {
  if (n3 <= 0) return;
  visit_n3_arrays(nd, n3, release);
}

void allocatenewdushindata(Data& nd, int n3) {
  if (nd.modify_n3 == 0) return;
  visit_block_arrays(nd, n3, create);
  nd.new_symm.fill(kvx::zero_text(symm_len));
  nd.irrep_q_block.fill(kvx::zero_text(symm_len));
}

// modify_n3 must still be nonzero here, otherwise the arrays stay allocated. The 0 passed for n3
// has no effect, as release ignores extents.
void deallocatenewdushindata(Data& nd) {
  if (nd.modify_n3 == 0) return;
  visit_block_arrays(nd, 0, release);
}

}  // namespace newdushin

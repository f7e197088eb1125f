/*
 * Carries the block-reduced basis from nd into the form the family writer takes. Blank labels are
 * repaired first, because the rows copy them. A WorkingData then receives the energies, the
 * identity pairing and pointers to the two matrix sheets. The orthogonality test runs on it before
 * write_family puts out the rows. The sheets are borrowed and not copied, so nd must stay alive
 * and keep its allocation until write_family returns.
 */
#include "kvx/output/write_kvx_block.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "kvx/fixed_text.hpp"
#include "kvx/output/result_family.hpp"
#include "math/small_matrix.hpp"
#include "rt/text.hpp"

namespace kvx {

namespace {

constexpr std::size_t label_len = 4;

// The block suffix of the file names.
std::string block_suffix(const input_data::InputData& keys) {
  const std::string_view way = rt::trim(keys.dush_block_diag);
  if (way == "normal mode") return "_norm";
  if (way == "set diag") return "_diag";
  return "";
}

}  // namespace

void write_kvx_block(newdushin::Data& nd, std::string_view fname, const input_data::InputData& keys, int natom) {
  using namespace result_family;
  // A negative modify_n3 counts as no modes, which keeps the allocations and the row vector at
  // size zero.
  const int m = nd.modify_n3 > 0 ? nd.modify_n3 : 0;
  // So that every row has its label as one word.
  for (int i = 1; i <= m; ++i)
    for (int p = 1; p <= 2; ++p)
      if (is_unset_or_blank(nd.new_symm(i, p))) nd.new_symm(i, p) = rt::fit("A", label_len);

  // The block basis holds cm-1 already.
  WorkingData w;
  w.n3 = m;
  w.to_wavenumber = 1.0;
  for (int k = 1; k <= 3; ++k) w.e00(k) = nd.new_e00(k);
  for (int p = 1; p <= 2; ++p) w.local_lamt(p) = nd.new_lamt(p);
  // The block basis has no pairing: both sheets stand in nd as they are
  // written.
  w.j1.allocate(m);
  w.j2.allocate(m);
  for (int i = 1; i <= m; ++i) w.j1(i) = w.j2(i) = i;
  // With no modes the sheets have no first element whose address could be taken, so the pointers
  // keep their defaults.
  if (m > 0) {
    w.sheet1 = &nd.new_dush(1, 1, 1);
    w.s2 = &nd.new_dush(1, 1, 2);
  }
  w.ld1 = w.ld2 = m;
  rt::Workspace work;
  test_orthogonality(w, Overlaps::rows, block_eps_test_orth, work);

  std::vector<ModeRow> rows(static_cast<std::size_t>(m));
  for (int i = 1; i <= m; ++i) {
    ModeRow& r = rows[static_cast<std::size_t>(i - 1)];
    r.n = nd.new_n(i);
    r.m = nd.new_m(i);
    r.sym1 = std::string(rt::trim(nd.new_symm(i, 1)));
    r.freq1 = nd.new_freq(i, 1);
    r.d1 = nd.new_d(i, 1);
    r.delta1 = nd.new_delta(i, 1);
    r.hr1 = nd.new_hr(i, 1);
    r.lam1 = nd.new_lam(i, 1);
    r.sym2 = std::string(rt::trim(nd.new_symm(i, 2)));
    r.freq2 = nd.new_freq(i, 2);
    r.d2 = nd.new_d(i, 2);
    r.delta2 = nd.new_delta(i, 2);
    r.hr2 = nd.new_hr(i, 2);
    r.lam2 = nd.new_lam(i, 2);
    r.g = nd.new_g(i);
    r.e = nd.new_e(i);
    r.sge = nd.new_sge(i);
    // The ".rrs" displacement is state 2's delta, not its d.
    r.rrs_d0 = nd.new_delta(i, 2);
  }

  write_family(Layout::block, natom, w, rows, std::string(rt::trim(fname)) + block_suffix(keys), keys);
}

void construct_fc(int n, lib::ArrayRef<double, 2> fc, lib::ConstArrayRef<double, 2> c,
                  lib::ConstArrayRef<double, 1> eigval) {
  if (n < 1) return;
  // fc is cleared before c is read, so the two must not share storage; outside the leading n x n
  // part this step leaves fc alone.
  lib::leading(rt::View<double, 2>(fc), n, n).fill(0.0);
  lib::mvmult(n, n, fc, c, eigval);
}

}  // namespace kvx

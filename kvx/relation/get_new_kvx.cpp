/*
 * Builds the reduced mode tables by copying the rows that modify_ord lists out of the full _n3
 * tables, then derives dimensionless displacements and energies. get_new_dush copies pairings,
 * labels and frequencies first, because reduce_block_displacements reads new_freq and new_freq_au.
 * That second step can run again alone when only new_d_n3 has changed.
 */
#include <cmath>
#include <string>

#include "geometry/constants.hpp"
#include "kvx/relation/block_reduction.hpp"
#include "rt/stop.hpp"

namespace kvx {

namespace {

// The first six rows of a reduced table are its translations and rotations.
constexpr int external_rows = 6;

// A list of 1 to 5 kept rows leaves no room for the six external rows that
// the reduced table starts with.
void require_external_rows(const newdushin::Data& nd) {
  if (nd.modify_n3 == 0 || nd.modify_n3 >= external_rows) return;
  rt::stop("The kept-mode list holds " + std::to_string(nd.modify_n3) +
               " modes; a reduced mode table starts with the six translations and rotations, so it needs none or "
               "at least 6. Stop!",
           rt::exit_data_error);
}

}  // namespace

void reduce_block_displacements(newdushin::Data& nd) {
  require_external_rows(nd);
  const int m = nd.modify_n3;
  nd.new_lamt.fill(0.0);
  nd.new_e00.fill(0.0);
  for (int i = 1; i <= m; ++i) {
    const int j = nd.modify_ord(i);
    for (int k = 1; k <= 2; ++k) {
      nd.new_d(i, k) = nd.new_d_n3(j, k);
      // The absolute value keeps the root real for a negative frequency. With new_delta 2 and
      // new_freq 100, new_hr is 2 and new_lam 200.
      nd.new_delta(i, k) = nd.new_d(i, k) * std::sqrt(std::fabs(nd.new_freq_au(i, k)));
      nd.new_hr(i, k) = 0.5 * nd.new_delta(i, k) * nd.new_delta(i, k);
      nd.new_lam(i, k) = nd.new_hr(i, k) * nd.new_freq(i, k);
      // The external rows get their values but stay out of both sums: of 8 kept rows only 7 and 8
      // count.
      if (i > external_rows) {
        nd.new_e00(k) += nd.new_freq(i, k);
        nd.new_lamt(k) += nd.new_lam(i, k);
      }
      for (int i1 = 1; i1 <= m; ++i1) nd.new_dush(i, i1, k) = nd.new_dush_n3(j, nd.modify_ord(i1), k);
    }
  }
  // Half the frequency sum is the zero-point energy; element 3 is still 0 here and takes the
  // difference below.
  for (int k = 1; k <= 3; ++k) nd.new_e00(k) *= 0.5;
  if (m > 0)
    for (int i = 1; i <= external_rows; ++i) nd.new_m(i) = 0;
  nd.new_e00(3) = nd.new_e00(2) - nd.new_e00(1);
}

void get_new_dush(newdushin::Data& nd) {
  require_external_rows(nd);
  for (int i = 1; i <= nd.modify_n3; ++i) {
    const int j = nd.modify_ord(i);
    nd.new_n(i) = nd.new_n_n3(j);
    nd.new_m(i) = nd.new_m_n3(j);
    nd.new_g(i) = nd.new_g_n3(j);
    nd.new_e(i) = nd.new_e_n3(j);
    nd.new_sge(i) = nd.new_sge_n3(j);
    for (int k = 1; k <= 2; ++k) {
      nd.new_symm(i, k) = nd.new_symm_n3(j, k);
      nd.new_freq(i, k) = nd.new_freq_n3(j, k);
      nd.new_freq_au(i, k) = nd.new_freq(i, k) / constants::hartree_to_wavenumber;
    }
  }
  reduce_block_displacements(nd);
}

}  // namespace kvx

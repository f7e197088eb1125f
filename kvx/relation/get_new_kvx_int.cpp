/*
 * Reloads new_d_n3 from out_d by each row's mode pair and reduces again, relying on pairings and
 * frequencies set earlier.
 */
#include "kvx/relation/block_reduction.hpp"

namespace kvx {

void get_new_dush_int(newdushin::Data& nd, int n3, int m3, lib::ConstArrayRef<float, 2> out_d) {
  const rt::View<const float, 2> mode_d = lib::leading(out_d, m3, 2);
  for (int i = 1; i <= n3; ++i) {
    nd.new_d_n3(i, 1) = mode_d(nd.new_g_n3(i), 1);
    nd.new_d_n3(i, 2) = mode_d(nd.new_e_n3(i), 2);
  }
  reduce_block_displacements(nd);
}

}  // namespace kvx

/*
 * Reads the atom index iqm of an ONIOM state from its frequency file and expands it to the
 * Cartesian index iqm3.
 */
#include "kvx/oniom_index.hpp"

#include "qm/qm_file.hpp"
#include "rt/text.hpp"

namespace kvx {

void get_oniom_index1(std::string_view fname, int natom, int nqmmm, lib::ArrayRef<int, 1> iqm,
                      lib::ArrayRef<int, 1> iqm3) {
  int info = 0;
  lib::qm_file_oniom_index(rt::trim(fname), natom, nqmmm, iqm, info);
  // With iqm(2) = 5, entries iqm3(4..6) become 13, 14, 15.
  for (int i = 1; i <= natom; ++i)
    for (int k = 1; k <= 3; ++k) iqm3(3 * (i - 1) + k) = 3 * (iqm(i) - 1) + k;
}

void get_oniom_index(file_class::states& this_) {
  if (!this_.ifoniom) return;
  get_oniom_index1(this_.ffreq, this_.natom, this_.nqmmm, this_.iqm, this_.iqm3);
}

}  // namespace kvx

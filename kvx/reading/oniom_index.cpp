#include "kvx/reading/oniom_index.hpp"

#include <string>

#include "qm/qm_file.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace kvx {

namespace {

// The number of leading entries of iqm(1..natom) that the reader filled: it
// appends the high-layer positions (1..nqmmm) in rising order to entries
// that start at 0.
int positions_found(int natom, int nqmmm, const lib::ArrayRef<int, 1>& iqm) {
  int found = 0;
  while (found < natom && iqm(found + 1) >= 1 && iqm(found + 1) <= nqmmm) ++found;
  return found;
}

}  // namespace

void get_oniom_index1(std::string_view fname, int natom, int nqmmm, lib::ArrayRef<int, 1> iqm,
                      lib::ArrayRef<int, 1> iqm3) {
  const std::string name(rt::trim(fname));
  for (int i = 1; i <= natom; ++i) iqm(i) = 0;
  int info = 0;
  lib::qm_file_oniom_index(name, natom, nqmmm, iqm, info);
  // Without a position for every high-layer atom the state would take the
  // rows of atoms that are not its own (or none at all).
  const int found = info == 0 ? positions_found(natom, nqmmm, iqm) : 0;
  if (info != 0 || found < natom) {
    rt::write_line(rt::stdout_unit, "  Error! The ONIOM layers in file " + name + " do not give the positions of " +
                                        std::to_string(natom) + " high-layer atoms among " + std::to_string(nqmmm) +
                                        ":");
    rt::write_line(rt::stdout_unit, info != 0 ? std::string("  no atom list after a \"Charge =\" line was found")
                                              : "  " + std::to_string(found) + " high-layer atoms were found");
    rt::write_line(rt::stdout_unit, "  Stop!");
    rt::error_exit(rt::exit_data_error);
  }
  for (int i = 1; i <= natom; ++i)
    for (int k = 1; k <= 3; ++k) iqm3(3 * (i - 1) + k) = 3 * (iqm(i) - 1) + k;
}

void get_oniom_index(file_class::states& this_) {
  if (!this_.ifoniom) return;
  get_oniom_index1(this_.ffreq, this_.natom, this_.nqmmm, this_.iqm, this_.iqm3);
}

}  // namespace kvx

/*
 * Converts between the two vector sets of a transition, writing through the views of a const
 * Coupling, whose constness does not reach the elements they refer to. Each conversion first runs
 * the guard for its own divisor, so the program ends before an element is written.
 */
#include "qm/coupling.hpp"

#include <string>

#include "rt/list_output.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"

namespace lib::qm {

namespace {

void require_charges(const OutputFile& file, const Coupling& c) {
  for (int a = 1; a <= c.natom; ++a) {
    if (c.charge(a) != 0.0) continue;
    rt::write_list(rt::stdout_unit, "Error! Atom " + std::to_string(a) + " of " + file.name() +
                                        " has the nuclear charge 0 (a dummy atom):");
    rt::write_list(rt::stdout_unit, "the transition field cannot be derived from the coupling. Stop!");
    rt::error_exit(rt::exit_data_error);
  }
}

void require_energy(const OutputFile& file, const Coupling& c) {
  if (c.e_vert != 0.0) return;
  rt::write_list(rt::stdout_unit, "Error! The excitation energy in " + file.name() + " is 0:");
  rt::write_list(rt::stdout_unit, "the coupling cannot be derived from the transition field. Stop!");
  rt::error_exit(rt::exit_data_error);
}

}  // namespace

void field_from_coupling(const OutputFile& file, const Coupling& c) {
  require_charges(file, c);
  for (int a = 1; a <= c.natom; ++a)
    for (int k = 1; k <= 3; ++k) c.tranele(k, a) = c.nacme(k, a) * c.e_vert / c.charge(a);
}

// Kept apart from the multiply-first form because each floating-point step rounds, so the order
// can change the last digits.
void field_from_coupling_charge_first(const OutputFile& file, const Coupling& c) {
  require_charges(file, c);
  for (int a = 1; a <= c.natom; ++a)
    for (int k = 1; k <= 3; ++k) c.tranele(k, a) = c.nacme(k, a) / c.charge(a) * c.e_vert;
}

void coupling_from_field(const OutputFile& file, const Coupling& c) {
  // The charge is a factor here, not a divisor, so a dummy atom needs no check.
  require_energy(file, c);
  for (int a = 1; a <= c.natom; ++a)
    for (int k = 1; k <= 3; ++k) c.nacme(k, a) = c.tranele(k, a) * c.charge(a) / c.e_vert;
}

}  // namespace lib::qm

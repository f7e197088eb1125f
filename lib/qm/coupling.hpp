// The two vector sets of a transition, one derived from the other with the
// nuclear charges Z and the excitation energy:
//   tranele(k, a) = nacme(k, a) * e_vert / Z(a)
//   nacme(k, a)   = tranele(k, a) * Z(a) / e_vert
// A derivation that would divide by zero (a dummy atom's charge, an energy
// of 0) ends the program with a message instead of filling the vectors with
// infinities that would pass unnoticed into every later result.
#pragma once

#include "qm/format_readers.hpp"

namespace lib::qm {

// tranele = nacme * e_vert / Z, in that order.
void field_from_coupling(const OutputFile& file, const Coupling& c);
// tranele = nacme / Z * e_vert, the order of the Molpro layout.
void field_from_coupling_charge_first(const OutputFile& file, const Coupling& c);
// nacme = tranele * Z / e_vert.
void coupling_from_field(const OutputFile& file, const Coupling& c);

}  // namespace lib::qm

// The internal coordinates of one state, built on its final bond matrix.
#include "kvx/int_coord.hpp"
#include "rt/format.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"

namespace file_class {

void get_int_coord(states& this_, const input_data::InputData& keys) {
  static const rt::Format unconnected_atom("('Atom ',i10)");
  int branched = 0;
  for (int i = 1; i <= this_.natom; ++i) {
    if (this_.bond_num(i) == 0) {
      rt::write(rt::stdout_unit, unconnected_atom, i);
      rt::stop("unconnected atom in bmatred", rt::exit_data_error);
    }
    if (this_.bond_num(i) > 1) ++branched;
  }
  // Improper torsions only where one atom carries all the branching.
  this_.impropt = this_.natom > 3 && branched == 1;
  // Only the columns of an earlier set can be non-zero: the array comes
  // zeroed, and the rest of its columns are never touched.
  for (int r = 1; r <= this_.nr; ++r)
    for (int k = 1; k <= this_.n3; ++k) this_.br(k, r) = 0.0;
  kvx::get_int_stretch(this_);
  kvx::get_int_angle(this_, keys);
}

}  // namespace file_class

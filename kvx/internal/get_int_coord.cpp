// The internal coordinates of one state, built on its final bond matrix.
#include <string>

#include "kvx/internal/int_coord.hpp"
#include "rt/format.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace file_class {

namespace {

// The checks and the set-up before the builders; partner, when given, is the
// other state of the pair, whose geometry takes part in every choice of a
// row.
void build_int_coords(states& this_, const states* partner, const input_data::InputData& keys) {
  static const rt::Format unconnected_atom("('Atom ',i10)");
  int branched = 0;
  for (int i = 1; i <= this_.natom; ++i) {
    if (this_.bond_num(i) == 0) {
      kvx::tell_int_coord_end(
          {rt::format_to_string(unconnected_atom, i),
           "Error! Atom " + std::to_string(i) + " of the state read from " + std::string(rt::trim(this_.ffreq)) +
               " has no bond, so no internal coordinate holds it.",
           "Add its bond with def_add_int_coord, or set set_cart = .true. for a Cartesian-only run."});
      rt::stop("unconnected atom in bmatred", rt::exit_data_error);
    }
    if (this_.bond_num(i) > 1) ++branched;
  }
  // Improper torsions only where one atom carries all the branching.
  this_.impropt = this_.natom > 3 && branched == 1;
  // Only the columns of an earlier set can be non-zero: the array comes
  // zeroed, and the rest of its columns are never touched.
  for (int r = 1; r <= this_.nr; ++r) this_.br.clear_column(r);
  kvx::get_int_stretch(this_);
  if (partner != nullptr)
    kvx::get_int_angle(this_, *partner, keys);
  else
    kvx::get_int_angle(this_, keys);
}

}  // namespace

void get_int_coord(states& this_, const input_data::InputData& keys) { build_int_coords(this_, nullptr, keys); }

void get_int_coord(states& this_, const states& partner, const input_data::InputData& keys) {
  build_int_coords(this_, &partner, keys);
}

}  // namespace file_class

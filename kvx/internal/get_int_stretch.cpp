// The first rows of the internal-coordinate set: one stretch per bond.
#include "kvx/internal/int_coord.hpp"

namespace kvx {

void get_int_stretch(file_class::states& this_) {
  const std::vector<math::Vec3> xa = angstrom_geometry(this_);
  int count = 0;
  for (int i = 1; i <= this_.natom - 1; ++i) {
    for (int j = i + 1; j <= this_.natom; ++j) {
      if (!this_.bond(i, j)) continue;
      math::Vec3 rij;
      double dij = 0.0;
      get_r_d(xa[i - 1], xa[j - 1], rij, dij);
      // Makes room in the coordinate arrays before the writes below; count advances only for
      // bonded pairs, so rows run without gaps.
      const int r = count = next_int_coord_row(this_, count);
      this_.z(r) = dij;
      this_.iztype(r) = bond_stretch;
      this_.intdef(1, r) = i;
      this_.intdef(2, r) = j;
      this_.scales(r) = int_coord_length_scale;
      for (int c = 1; c <= 3; ++c) {
        // Atom i owns elements 3i-2 to 3i of the column: atom 2 fills 4 to 6.
        this_.br(3 * i - 3 + c, r) = rij[c - 1];
        this_.br(3 * j - 3 + c, r) = -rij[c - 1];
      }
      // Must follow the writes above, since it tests the stored value and B row.
      require_defined_int_coord(this_, r);
    }
  }
  // Both counts agree only until get_int_angle appends its rows and sets nr again.
  this_.nb = count;
  this_.nr = count;
}

}  // namespace kvx

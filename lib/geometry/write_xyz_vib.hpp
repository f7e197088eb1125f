// The normal-mode animation file (kvx.vib1.xyz, kvx.vib2.xyz): one xyz frame
// per mode, for viewers that animate a mode from its displacement columns.
#pragma once

#include <string>
#include <string_view>

#include "math/array_ref.hpp"

namespace lib {

// Writes, for each of the 3n modes i in order:
//   the atom count (i4);
//   " freq = ", 219474.6307 * freq(i) (f11.2), " cm^-1";
//   per atom j: symbol(j) (a4, right-aligned), x(:,j) * 0.529177249 and
//   v(:,j,i) / vmax * 2.0 (6f16.10),
// with vmax the largest |v| over the whole file, so that the largest
// displacement component is exactly +-2. x in bohr, freq in hartree, v
// (3 x n x 3n). All modes zero write zero displacements. The file (fxyz
// without its trailing blanks) is replaced whole; n = 0 makes it empty. A
// frequency or coordinate that would not read back as a number, or a vmax
// that is not one (rt::NumberField), stops the run (exit 1) before the file
// is opened, naming the mode or the atom.
void write_xyz_vib(std::string_view fxyz, int n, ConstArrayRef<std::string, 1> symbol,
                   ConstArrayRef<double, 2> x, ConstArrayRef<double, 3> v,
                   ConstArrayRef<double, 1> freq);
// The same for modes given mass-weighted (3n x 3n, one per column) with the
// weights that make them Cartesian: v(k, j, i) = weight(3(j-1)+k) *
// modes(3(j-1)+k, i), as c = sqtmass cm, formed where it is written, so that
// no Cartesian mode matrix is held.
void write_xyz_vib(std::string_view fxyz, int n, ConstArrayRef<std::string, 1> symbol,
                   ConstArrayRef<double, 2> x, ConstArrayRef<double, 2> modes, ConstArrayRef<double, 1> weight,
                   ConstArrayRef<double, 1> freq);

}  // namespace lib

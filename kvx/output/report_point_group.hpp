// The report's point-group section of one state: the group, each vibration's
// frequency from the plain and from the symmetry-blocked diagonalisation side
// by side, and a summary of the frequency file and the atoms.
#pragma once

#include "kvx/states.hpp"

namespace kvx {

// Writes the section of this_ into the report unit fout:
//   "Point group:  " and new_pgrp (all 6 characters); a rule of 80 "-";
//   the header (a6,2x,2a20) "irrep", "nosymm", "symm_diag"; a rule;
//   per mode i = 7..n3 (6..n3 for a linear state, whose mode 6 is a
//   vibration): (a6,2x,2f20.2) irrep(i), freq1(i) and freq(i) in
//   cm-1; a rule; when a vibration moved by more than 0.01 cm-1 (and none by
//   more than 5.0) an empty line and
//   "Warning: frequences are changed after finding symmetry!";
//   then the file type and version, the number of atoms and the atomic
//   numbers, symbols and masses, ten to a line.
// A vibration whose frequencies differ by more than 5.0 cm-1 ends the run
// once its row is in the report: on standard output
//   " Symmetric diagonalization are not same as diagonalization", the row
//   again, what it means (state state_number, its file, the group, the
//   vibration, both frequencies; the geometry within symm_tol of the group
//   while its Hessian is not, or both made symmetric when enforced, the
//   key enforce_symm given) and what runs instead (enforce_symm where it
//   was not given, or no point_group), and " Stop!", then exit status 1,
//   since the symmetry-blocked modes are then not the state's modes. A
//   difference of exactly 5.0 neither warns nor stops.
void print_point_group(const file_class::states& this_, int state_number, bool enforced, int fout);

}  // namespace kvx

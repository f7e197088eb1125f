// Passing between Cartesian and mass-weighted quantities, and moving a
// geometry to its centre of mass.
//
// A 3N index runs atom by atom, 3(i-1)+c for component c of atom i.
// sqtmass(k) is the square root of the mass of the atom of coordinate k (the
// analysis program fills it with sqrt(1822.88853 * mass in amu)).
#pragma once

#include "math/array_ref.hpp"

namespace lib {

// direction 1: cm(j,i) = c(j,i) / sqtmass(j); direction -1:
// c(j,i) = sqtmass(j) * cm(j,i); i, j = 1..n3. Only the target is written.
// info: 0 done; -1 n3 < 1; -2 direction neither 1 nor -1 (nothing written).
// Direction 1 divides by the masses: an atom whose sqtmass is not positive
// (an element without a table mass) prints a message naming the atom and ends
// the program with exit status 1 before anything is written.
void c_to_cm(int n3, ConstArrayRef<double, 1> sqtmass, ArrayRef<double, 2> c,
             ArrayRef<double, 2> cm, int direction, int& info);

// direction 1: fcm(j,i) = fc(j,i) / sqtmass(j) / sqtmass(i); direction -1:
// fc(j,i) = (fcm(j,i) * sqtmass(j)) * sqtmass(i). The source is read on and
// above its diagonal only; the target is written in full, exactly symmetric.
// Statuses and the mass check as for c_to_cm.
void fc_to_fcm(int n3, ConstArrayRef<double, 1> sqtmass, ArrayRef<double, 2> fc,
               ArrayRef<double, 2> fcm, int direction, int& info);

// Moves x (3 x n) so that its mass-weighted centre lies at the origin.
// info: 0 done (n = 0 moves nothing); -1 n < 0.
void com(int n, ConstArrayRef<double, 1> mass, ArrayRef<double, 2> x, int& info);

}  // namespace lib

// The Duschinsky relation and displacements of one Eckart candidate:
//   Qg = S(g,e) Qe + Dg,   Qe = S(e,g) Qg + De,
// with S(g,e) = C0^T C1, S(e,g) = C1^T C0, Dg = C0^T M^1/2 (x1 - x0) and
// De = C1^T M^1/2 (x0 - x1), C0 and C1 the two states' mass-weighted normal
// modes (one per column) and M^1/2 the square root of the mass of the atom
// that owns each Cartesian coordinate.
#pragma once

#include <string_view>

#include "math/array_ref.hpp"

namespace kvx_cart {

// unt: the length unit of x0 and x1; exactly "Ang" means angstrom (the
// difference is turned into bohr with 1.889726), anything else bohr.
// n atoms; n3 coordinates and modes. ratmas (n3): square roots of the masses
// per coordinate; x0, x1 (3 x n): the two geometries, state 1 already turned
// by the candidate; c0, c1 (at least n3 x n3, leading n3 x n3 used).
// Results: ss (n3 x n3 x 2) S(g,e) and S(e,g); dd (n3 x 2) Dg and De;
// kvx_brask and d_brask S(e,g) and De again in their leading n3 rows and
// columns, zero elsewhere. Displacements are in bohr times the square root of
// the unit of ratmas squared (electron masses in the program).
void eckart(std::string_view unt, int n, int n3, lib::ConstArrayRef<double, 1> ratmas,
            lib::ConstArrayRef<double, 2> x0, lib::ConstArrayRef<double, 2> x1,
            lib::ConstArrayRef<double, 2> c0, lib::ConstArrayRef<double, 2> c1,
            lib::ArrayRef<double, 2> kvx_brask, lib::ArrayRef<double, 1> d_brask,
            lib::ArrayRef<double, 3> ss, lib::ArrayRef<double, 2> dd);

}  // namespace kvx_cart

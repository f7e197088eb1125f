// Whether a Hessian belongs to a geometry: the same atoms in the same order,
// in the same frame.
//
// The energy of a free molecule does not change when the molecule is turned,
// at any point, a minimum or not. Differentiating E(R x) = E(x) twice gives,
// for the turn A_k about axis k (A_k y = e_k x y, for every atom),
//   H (A_k x) = A_k g,
// g the gradient at x. For atom i the three rows (H A_k x)_i, k = x, y, z,
// are e_k x g_i: together they form an antisymmetric 3 x 3 matrix, whatever
// the gradient, and zero where the program projected the rigid motions out
// or the point is a minimum. A Hessian whose atoms stand in another order
// than the geometry's, or whose frame is turned against it, breaks this by
// about the size of its force constants; a sound one only by its noise (a
// numerical Hessian's differences, the geometry's printed digits, a grid).
#pragma once

#include "math/array_ref.hpp"

namespace lib {

struct HessianFit {
  // The symmetric part of the matrices above, over all atoms, relative to
  // what a Hessian of that size gives on turns of that size: the root of
  // the summed squares of the symmetric parts over |A x| times the Hessian's
  // root-mean-square element scale (its Frobenius norm over sqrt(3n)). 0 for
  // a Hessian that belongs to x, about 0.1 to 1 for one of other atoms.
  double misfit = 0.0;
  // The atom whose matrix has the largest symmetric part (0 when none has).
  int worst_atom = 0;
};

// n atoms at x (3 x n, bohr), their Cartesian Hessian fc (3n x 3n). One pass
// over fc; no allocation beyond three vectors of 3n.
HessianFit hessian_fit(int n, ConstArrayRef<double, 2> x, ConstArrayRef<double, 2> fc);

// A Hessian fits its geometry up to this misfit. The real outputs of every
// format stay below 4e-3 (numerical Hessians, a transition state's,
// geometries printed to five or six decimals); divinylbenzene's Hessian
// with its atoms in Molpro's symmetry order (the same element at each
// place) gives 0.19 to 0.38.
inline constexpr double largest_hessian_misfit = 0.05;

}  // namespace lib

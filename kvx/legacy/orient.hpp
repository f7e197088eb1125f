// Molecular orientation of the legacy package: the principal-axis frame,
// the axis signs that bring a molecule closest to a reference, the Eckart
// test against that reference, and the modes and force constants carried
// into the new frame; with the two rotation helpers it uses.
#pragma once

#include "math/array_ref.hpp"
#include "math/vec3.hpp"

namespace legacy {

using lib::ArrayRef;
using lib::ConstArrayRef;

// The 3 x 3 block a (a view into a larger matrix) becomes r a r^T.
void drotn(const math::Mat3& r, ArrayRef<double, 2> a);

// Each column v(:, i), i = 1..n, becomes r^T v(:, i).
void rotntr(const math::Mat3& r, ArrayRef<double, 2> v, int n);

// Centres x (3 x n) on its centre of mass and turns it into its principal
// axes, the largest moment on x. With align, the axis signs are chosen that
// bring it closest to xref and the rotational Eckart sums against xref are
// formed from the last three rows of b (m3 x 3n; the rotations about x, y,
// z); when only the one about x is missing, 21 trial turns about x are
// reported and rot receives the last (rot is also set when the two ways of
// forming the sums disagree). A missing turn about y or z stops the program
// with "ECKART" (exit 1). With rotfc, the modes c and force constants fc
// (m3 x 3n, hartree/bohr^2 with atmas in amu) are turned with the molecule
// and the mass-weighted force constants diagonalised again, c receiving the
// new modes and the frequencies printed. Traces go to unit 16.
void orient(int m3, int n, ArrayRef<double, 2> x, ArrayRef<double, 2> rot, ConstArrayRef<double, 1> atmas, bool align,
            ConstArrayRef<double, 2> xref, ConstArrayRef<double, 2> b, bool rotfc, ArrayRef<double, 2> fc,
            ArrayRef<double, 2> c);

}  // namespace legacy

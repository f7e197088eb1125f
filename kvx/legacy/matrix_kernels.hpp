// The legacy package's dense kernels: square matrix products inside larger
// column-major arrays, Gauss-Jordan inversion with full pivoting and the
// determinant, and the linear map between two three-point frames.
//
// Every array argument is a view that carries its own bounds; mb and nmax are
// the rows the caller declared, and an order above them is an index error
// (exit 2) naming the array, as is any element outside a view.
#pragma once

#include "math/array_ref.hpp"

namespace legacy {

using lib::ArrayRef;
using lib::ConstArrayRef;

// The leading nb x nb block of a becomes b c (mmult), b^T c (mmulttr) or
// b c^T (mmultts): each element a plain sum in rising k, elements produced
// row by row. a must share storage with neither b nor c. nb <= 0 writes
// nothing.
void mmult(int mb, int nb, ArrayRef<double, 2> a, ConstArrayRef<double, 2> b, ConstArrayRef<double, 2> c);
void mmulttr(int mb, int nb, ArrayRef<double, 2> a, ConstArrayRef<double, 2> b, ConstArrayRef<double, 2> c);
void mmultts(int mb, int nb, ArrayRef<double, 2> a, ConstArrayRef<double, 2> b, ConstArrayRef<double, 2> c);

// The largest order matinv takes: it packs each pivot position as
// 4096 row + column.
inline constexpr int matinv_max_order = 4095;

// a (rows 1..n) is replaced by its inverse and, when m > 0, b (rows 1..n,
// columns 1..m) by A^-1 B, by Gauss-Jordan elimination with full pivoting;
// determ receives det A. A zero running determinant ends the elimination with
// determ = 0, and a and b then hold no inverse. pivot(i) receives the pivot
// used for column i (0 for columns never pivoted), index(i) the packed pivot
// position of step i (0 for steps never reached). b is neither read nor
// written when m <= 0, so a caller without right-hand sides may pass any
// array for it, pivot included. An order above 4095 stops with a message
// (exit 1).
void matinv(ArrayRef<double, 2> a, int n, ArrayRef<double, 2> b, int m, double& determ, int nmax,
            ArrayRef<double, 1> pivot, ArrayRef<int, 1> index);

// rot (3 x 3) receives the linear map that carries the frame of points 1..3
// of x (3 x 4, one point per column; the two edges from point 1 and their
// cross product) onto the same frame of y. For congruent triangles it is the
// rotation between them. The determinant of the frame is not examined.
void getrtr(ConstArrayRef<double, 2> x, ConstArrayRef<double, 2> y, ArrayRef<double, 2> rot);

}  // namespace legacy

// Small routines of the legacy package: distance and bond angle, the best
// turn about the x axis, the package's element-symbol lookup, the exchange
// of two arrays and the fixed reordering of one 85-atom system.
#pragma once

#include <string>

#include "math/array_ref.hpp"
#include "math/vec3.hpp"

namespace legacy {

using lib::ArrayRef;
using lib::ConstArrayRef;

// pi in single precision: the package's angles in degrees come from it.
inline constexpr double pi_single = static_cast<double>(3.14159265358979f);

double dist(const math::Vec3& x, const math::Vec3& y);
// The angle x-y-z at y, in degrees (180/pi_single times the arc cosine). The
// cosine is clamped to [-1, 1], so that collinear points give 0 or 180
// degrees rather than a non-number.
double angle(const math::Vec3& x, const math::Vec3& y, const math::Vec3& z);

// Turns x2 (3 x n) and the y and z rows of every atom in columns 1..n23 of c2
// (m3 rows) about the x axis by the angle, scanned from 0 to 360 degrees in
// steps of 0.1, that brings the y and z coordinates closest to those of x1;
// writes an "opt" line on standard output at each improvement.
void c2x(ConstArrayRef<double, 2> x1, ArrayRef<double, 2> x2, int n, ArrayRef<double, 2> c2, int m3, int n23);

// The atomic number 1..103 whose symbol the first two characters of string
// spell, after they are lowered in the caller's text (a one-letter symbol must
// be followed by a blank). No match stops the program (exit 1). The package's
// own lookup; the Turbomole file routines have another.
int getsymbol(std::string& string);

// a(1..n) and b(1..n) exchange their contents.
void swaparray(int n, ArrayRef<double, 1> a, ArrayRef<double, 1> b);

// The fixed reordering of one 85-atom system: atoms 1, 4, 8, 20, 30 first,
// the others after them in their order. Every per-atom quantity moves: nat,
// atmas, x (3 x n), ratmas (n3), the rows of c and the rows and columns of fc
// (m3 x n3). Anything but n = 85, n3 = 255 and m3 >= 255 stops with a message
// (exit 1) after the heading line.
void bchlp(int n, int n3, int m3, ArrayRef<double, 2> x, ArrayRef<double, 2> fc, ArrayRef<double, 2> c,
           ArrayRef<double, 1> wk, ArrayRef<double, 1> atmas, ArrayRef<double, 1> ratmas, ArrayRef<int, 1> nat);

}  // namespace legacy

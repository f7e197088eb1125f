// A Cartesian Hessian carried into internal coordinates, as a diagnostic:
// the eigenvalues of G times that Hessian, which are those of the
// mass-weighted Cartesian Hessian (Wilson's GF method). No step of a run
// calls it.
#pragma once

#include "rt/array.hpp"

namespace kvx {

// b (n x n3): the B matrix, one row per internal coordinate; g (n x n): their
// G matrix, B M^-1 B^T; hx (n3 x n3): the Cartesian Hessian, in the units of
// b and g. The Hessian in internal coordinates is Hs = L (P hx P) R, with
// R = B^T (B B^T)+ (the right inverse of B), L = B (B^T B)+ (which is R^T)
// and P = (B^T B)+ (B^T B), the projector onto the space the coordinates
// span; + is the generalised inverse over the eigenvalues whose magnitude
// exceeds gcut. The eigenvalues of G Hs, found as those of the symmetric
// G^(1/2) Hs G^(1/2), go into the report (unit fout) in the layout of the G
// block: "Debug: internal coordinates", the cut, 3N-6, the count of
// eigenvalues above gcut and the n eigenvalues, ten to a line; when the
// count is neither n3 - 6 nor n3 - 5, then also "Error! nv is incorrect",
// "Try to set set_cart = t" and "Stop!". The arguments are not changed and
// the run goes on.
void get_dush_int(int n3, int n, const rt::Array<double, 2>& b, const rt::Array<double, 2>& g,
                  const rt::Array<double, 2>& hx, double gcut, int fout);

}  // namespace kvx

// One-dimensional Franck-Condon overlaps of two harmonic oscillators of
// different frequency whose minima are displaced, in closed form (finite sums
// of powers and factorials), with the factorial table they read.
#pragma once

#include "rt/array.hpp"

namespace corvane {

// factorial(0) = 1, factorial(i) = i factorial(i-1) for i = 1..n (exact up
// to 22!). n below 0 is an index error (exit 2).
void get_factorial(int n, rt::Array<double, 1>& factorial);

// The lowest bit of n: 1 for odd n (negative ones included), 0 for even n.
int pr(int n);

// The overlap of level u of the oscillator of frequency freqv, displaced by
// +d, with level v of the oscillator of frequency frequ:
//   integral psi_u(x - d; freqv) psi_v(x; frequ) dx,
// psi_n(x; w) = (w/pi)^(1/4) (2^n n!)^(-1/2) H_n(sqrt(w) x) exp(-w x^2 / 2),
// with x the mass-weighted coordinate (hbar = 1). Frequencies in hartree, d
// in atomic units of mass-weighted length. Three regimes, each a closed form:
// equal frequencies (|eta| < 1e-6), a frequency change without displacement
// (|d| < 1e-6), and the general case. u and v must lie within the factorial
// table.
double francon(int u, int v, double frequ, double freqv, double d, const rt::Array<double, 1>& factorial);

}  // namespace corvane

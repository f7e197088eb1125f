// The non-adiabatic couplings of a state in mass-weighted Cartesian
// coordinates and along its normal modes, with their norms. Every quantity
// is formed twice: from the couplings in the state's current frame (nacme_x)
// and from the copy as read from the coupling file (nacme_x0, the fields
// ending in 0).
#pragma once

#include "kvx/states.hpp"

namespace file_class {

// In this_: nacme_xq(k,i) = nacme_x(k,i) / sqrt(massau(i)), nacme_xq_n3 the
// same flattened atom by atom (3(i-1)+k), nacme_q(m) = sum over l of
// nacme_xq_n3(l) cm(l,m) for every column m of this1's mass-weighted modes
// cm, and the norms: nacme_x_norm and nacme_xq_norm over all 3 natom
// components, nacme_q_norm over the modes start_mode .. n3 (0 when
// start_mode > n3); likewise the fields ending in 0 from nacme_x0. The run
// passes the same state twice; this1 is only read. start_mode must be at
// least 1 (the input check makes sure of it).
void proj_nacm(states& this_, const states& this1);

// A mass-weighted Cartesian vector along the normal modes: q(m) = sum over
// l = 1..n3 of v(l) modes(l, m), in rising l, for every column m of modes.
void project_on_modes(int n3, const rt::Array<double, 1>& v, const rt::Array<double, 2>& modes,
                      rt::Array<double, 1>& q);

}  // namespace file_class

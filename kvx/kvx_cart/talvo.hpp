// The four candidate Eckart rotations of the Cartesian program, with their
// trace block in the diagnostics file "log".
#pragma once

#include "geometry/eckart.hpp"
#include "math/array_ref.hpp"

namespace kvx_cart {

// The candidates (talvot) that carry state 1's geometry xg into the frame of
// state 2's geometry xe (both 3 x at least natom, bohr, each centred in its
// own principal-axis frame), with weights atmas in electron masses. Before
// the candidates are formed, the cross moment, its two products and their
// eigen-decompositions are written on the open unit ndbg (21 records); the
// eigenvectors of A^T A stand there as the eigensolver gave them, also where
// a repeated singular value (a symmetric top) has the construction take the
// partners A^T g of A A^T's eigenvectors in their place.
lib::EckartCandidates talvo(int natom, lib::ConstArrayRef<double, 2> xg,
                            lib::ConstArrayRef<double, 2> xe, lib::ConstArrayRef<double, 1> atmas,
                            int ndbg);

// The trace block of one construction, as talvo writes it.
void write_eckart_trace(int ndbg, const lib::EckartTrace& w);

}  // namespace kvx_cart

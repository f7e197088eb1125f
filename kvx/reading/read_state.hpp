// Reading a state: what the quantum-chemistry files say about it (atomic
// numbers, masses, geometry, Cartesian Hessian), the as-read copies, the mass
// weights, the mass-weighted Hessian and its first frequencies.
#pragma once

#include "kvx/states.hpp"
#include "rt/workspace.hpp"

namespace file_class {

// Fills the state from its frequency file (atomic numbers, masses in amu,
// geometry in bohr) and its Hessian file fhess (force constants in hartree
// per bohr squared), both as get_na chose them; the arrays must exist
// (kvx_allocate) and, for an ONIOM state, iqm and iqm3 be set
// (get_oniom_index). An ONIOM state keeps its high-layer atoms in the order
// of iqm and the block of the whole system's Hessian that couples them.
// Then symbol, sym_num, the as-read copies x0, fc0, mass0, the mass weights
// (set_mass_weights), fcm and fcm0 mass-weighted from the upper triangles of
// fc and fc0, and freq0 and cm0, the frequencies and modes of fcm0.
// Prints nothing; the readers stop the run on a file they cannot serve. A
// mass of the state's atoms that is not above 0 and within 1e10 amu, a
// coordinate that is no number or lies beyond 1e10 bohr
// (lib/geometry/usable_values.hpp), or two of its atoms closer than
// lib::min_atom_distance, stop the run (exit 1) with a message naming the
// frequency file, the atom and the value.
void get_hess(states& this_);
// The same, its large work arrays borrowed from the run's workspace.
void get_hess(states& this_, rt::Workspace& work);

// massau = mass in electron masses; sqtmass(3(i-1)+k) = sqrt(massau(i)).
void set_mass_weights(states& this_);

}  // namespace file_class

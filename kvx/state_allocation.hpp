// Creation and release of a state record's resizable arrays. The sizes come
// from the record itself (n = natom, m = n3, and nr for the
// internal-coordinate arrays), so state 2 is sized by its own counts; a
// negative count gives extent 0. Creating an array that exists already is a
// run-time error (exit 2) naming the array; releasing skips absent arrays,
// so releasing a record that was never allocated does nothing.
#pragma once

#include "kvx/states.hpp"

namespace file_class {

// Creates the 71 arrays of a state (73 when ifoniom is true: iqm and iqm3
// too). z, scales, br, iztype and intdef start at zero and every irrep as
// "A" followed by five blanks; the rest are zero-filled as well.
void kvx_allocate(states& this_);

// Creates bm (m, m), ga (m, nr) and b (m, m).
void int_allocate(states& this_);

// Releases bm, ga, b, each only if present.
void int_deallocate(states& this_);

// Releases every array that kvx_allocate creates, in the order of creation,
// each only if present. The internal-coordinate arrays are left alone.
void dush_deallocate(states& this_);

}  // namespace file_class

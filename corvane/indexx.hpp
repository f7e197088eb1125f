// The program's own index sort with 8-byte counts and indices (no step of a
// run calls it): the library's median-of-three quicksort of the indices, the
// array itself untouched.
#pragma once

#include <cstdint>

#include "rt/array.hpp"

namespace corvane {

// indx(1..n) := the permutation that lists arr(1..n) in ascending order. A
// full stack of pending ranges prints "NSTACK too small in indexx" and ends
// the run (exit 1).
void indexx(std::int64_t n, const rt::Array<double, 1>& arr, rt::Array<std::int64_t, 1>& indx);

}  // namespace corvane

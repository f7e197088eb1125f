// The greedy one-to-one pairing of the rows of a matrix with its columns:
// the elements of largest magnitude first, each row and each column in at
// most one pair. It is not an optimal assignment: an accepted pair is never
// revised.
#pragma once

#include "math/array_ref.hpp"

namespace kvx {

// Pairs the nj rows of matrix (nj x nk, both at least 1) with its nk columns
// and returns the min(nj, nk) pairs in labels: idx_j(1..nj) and idx_k(1..nk)
// come in as the labels of the rows and of the columns (distinct on each
// side), and their entries 1..min(nj, nk) go out as the row and column
// labels of the pairs; further entries keep what they held.
//
// The elements, numbered row by row (row outer, column inner), are ranked by
// magnitude through the index sort lib::indexx and walked from the largest;
// an element whose row or column is already paired is passed over. Equal
// magnitudes are walked in the reverse of their ranked order (in a block of
// up to 7 elements: from the last element backwards). The pairs are listed
//   sort_mode 1: by ascending row label;
//   sort_mode 2: by ascending column label;
//   sort_mode 3: in the order of acceptance (non-increasing magnitude).
// Any other sort_mode prints " sort_mode should be 0, 1, 2, or 3" and
// " Stop" (each after a blank) on standard output and ends the program with
// exit status 1: a caller that asks for no pairing must not call it.
void large_elements(int nj, int nk, lib::ArrayRef<int, 1> idx_j, lib::ArrayRef<int, 1> idx_k,
                    lib::ConstArrayRef<double, 2> matrix, int sort_mode);

}  // namespace kvx

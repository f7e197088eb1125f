// The pairing of the two states' normal modes: which mode of state 2 goes
// with which mode of state 1, and in which row of the result files each pair
// stands. Row i pairs mode idx1(i, 1) of state 1 with mode idx2(i, 1) of
// state 2; the result files number rows 1 to 6 as translations and
// rotations and rows 7 to n3 as vibrations 1 to n3 - 6 (for a molecule
// linear in both states rows 1 to 5 and 6 to n3).
#pragma once

#include <string>

#include "math/array_ref.hpp"

namespace kvx {

// The input keys that choose the pairing.
struct PairingKeys {
  int sort_mode = 0;   // 1, 2, 3: pair by the largest elements of S(g,e); any other value: mode i with mode i
  bool if_symm = false;  // pair within each symmetry species
  bool n3all = false;    // pair all modes as one block, rows 1 to 6 included
};

// Rewrites both pairing tables idx1, idx2 (n3 x 2) from scratch. Column 2
// holds i in row i in every case; column 1 starts so too, which stays the
// result unless keys.sort_mode is 1, 2 or 3. Otherwise the modes are paired
// by the magnitudes of s1 = S(g,e) (element (j, k) the overlap of mode j of
// state 1 with mode k of state 2) through large_elements with that
// sort_mode, in one of three layouts:
//  - split (if_symm and n3all false): rows 1 to 6 pair modes 1 to 6 row by
//    row, state 1's mode i in row i with the untaken state-2 mode among 1 to 6
//    of largest |S(i, j)| (the first of equal ones); a row whose untaken
//    candidates are all 0 takes mode i when it is untaken, else the first
//    untaken one. Rows 7 to n3 hold the greedy pairing of modes 7 to n3.
//    (With rigid_rows 5, a pair linear in both states: 5 and 6 in place of
//    6 and 7, here and in the species layout.)
//  - whole (n3all true, if_symm false): the greedy pairing of all n3 modes in
//    rows 1 to n3, the pairs of two rigid modes (modes 1 to 6 of their
//    state) first, then those of one, then the rest, each group in the order
//    large_elements lists it, so that the rigid rows hold the rigid motions
//    whatever the sort_mode.
//  - species (if_symm true): the greedy pairing of all n3 modes, put in
//    ascending order of (|freq1(g)| + |freq2(e)|) / 2 by lib::indexx, then
//    the pairs of rigid modes first as in the whole layout (call the result
//    P(1..n3)). Rows 1 to 6: the greedy pairing of the modes of P(1..6).
//    Then for each species r = 1..nrep, the modes of P(7..n3) whose
//    label (symm1 for state 1, symm2 for state 2, compared without trailing
//    blanks) is nmrep(r) are paired by the greedy pairing and the pairs fill
//    the next rows. The modes no species paired (a species with more modes in
//    one state than in the other, or in one state only, labels that name no
//    species) are paired last, by the greedy pairing among themselves, in
//    the remaining rows.
// In every layout each column of each table is a permutation of 1..n3: no
// mode is listed twice or left out, and a pair is always written to one row
// of both tables. Prints nothing and never stops.
void kvx_ord(int n3, lib::ConstArrayRef<double, 1> freq1, lib::ConstArrayRef<double, 1> freq2,
             lib::ConstArrayRef<double, 2> s1, lib::ConstArrayRef<std::string, 1> symm1,
             lib::ConstArrayRef<std::string, 1> symm2, lib::ArrayRef<int, 2> idx1, lib::ArrayRef<int, 2> idx2,
             int nrep, lib::ConstArrayRef<std::string, 1> nmrep, const PairingKeys& keys, int rigid_rows = 6);

}  // namespace kvx

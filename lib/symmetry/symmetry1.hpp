// The module symmetry1: the symmetry operations of D2h, the tables of D2h and
// its fifteen subgroups (names, operations, representation labels and
// characters), and the run state of the last point-group search.
//
// Every operation of D2h is diagonal in the Cartesian axes, so a search never
// looks for axes: it tests the eight operations in the frame the geometry is
// given in. Operations 9 to 11 are quarter turns that only the re-orientation
// routine std_orient1 uses.
//
// The tables are constants. All indices are counted from 1, as the tables are
// printed; an index outside a table is a run-time error (exit 2).
#pragma once

#include <array>
#include <string_view>

#include "math/vec3.hpp"

namespace symmetry1 {

inline constexpr int n_symm_ops = 11;   // operations in symm_op
inline constexpr int n_search_ops = 8;  // operations 1..8, those of D2h
inline constexpr int n_groups = 16;     // D2h and its subgroups
inline constexpr int max_reps = 8;      // representations of the largest group

// Operation numbers in symm_op.
inline constexpr int op_e = 1;
inline constexpr int op_c2z = 2;
inline constexpr int op_c2y = 3;
inline constexpr int op_c2x = 4;
inline constexpr int op_i = 5;
inline constexpr int op_sxy = 6;
inline constexpr int op_sxz = 7;
inline constexpr int op_syz = 8;
inline constexpr int op_c4z = 9;
inline constexpr int op_c4y = 10;
inline constexpr int op_c4x = 11;

// Operation k (1..11) as the matrix that acts on a position column vector,
// r' = M r.
const math::Mat3& symm_op(int k);
// Element (i, j) of operation k.
double symm_op(int i, int j, int k);
// Name of operation k, 3 characters, blank-padded ("E  ", "C2z", ...).
std::string_view op_name(int k);

// Name of group g (1..16), 6 characters, blank-padded ("C1    ", "C2V(z)").
std::string_view pg_name(int g);
// Number of representations of group g; equal to its number of operations,
// as every group here is abelian.
int nrep(int g);
// Operation number (1..8) of the ig-th operation of group g, ig = 1..8;
// 0 beyond nrep(g).
int ir_op(int ig, int g);
// Character (+1 or -1) of the ig-th operation of group g in its ir-th
// representation; 0 where ig or ir is beyond nrep(g).
int ir_table(int ig, int ir, int g);
// Label of the ir-th representation of group g, 3 characters, blank-padded
// (A'' is A followed by one double quote); blank beyond nrep(g).
std::string_view ir_name(int ir, int g);

// What the last point-group search found. Each search overwrites it; the
// basis construction and std_orient1 read it. One search runs at a time in a
// process.
struct RunState {
  // op[k-1]: operation k carries the molecule onto itself.
  std::array<bool, n_search_ops> op{};
  int nop = 0;  // number of operations found
  int npg = 0;  // group number, 1..16 (0 before any search)
  int nr = 0;   // nrep(npg)

  // Back to the state before any search.
  void reset() { *this = RunState{}; }
};

extern RunState run_state;

}  // namespace symmetry1

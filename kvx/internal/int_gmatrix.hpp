// From the redundant internal coordinates of a state to an orthonormalised
// non-redundant set, through the Wilson G matrix; the Hessian projection
// onto that set's space; and the Hessian carried into internal coordinates,
// a diagnostic no step of a run calls.
#pragma once

#include <span>

#include "kvx/reading/input_data.hpp"
#include "kvx/internal/int_coord_matrices.hpp"
#include "kvx/states.hpp"
#include "rt/array.hpp"
#include "rt/workspace.hpp"

namespace kvx {

// G = B M^-1 B^T over the nr coordinates (B(i, k) = br(k, i), masses massau)
// is decomposed through H = C^T C with C = B M^-1/2 (n3 x n3, the same
// non-zero eigenvalues; G itself is not formed): its m eigenvalues of
// magnitude above keys.gcut (strictly) select the non-redundant combinations
// A = C W, W = U / sqrt(lambda) for H's eigenvectors U (in ascending order,
// each column of A signed by the sign rule of the eigensolver), which
// G1^(-1/2) with G1 = (A^T B) M^-1 (A^T B)^T normalises. Stored, replacing
// their shapes:
//   bm (n3 x n3): rows 1..m G1^(-1/2) A^T B M^(-1/2) (orthonormal rows), rest 0;
//   ga_factor (n3 x n3): rows 1..m G1^(-1/2) W^T, rest 0, the factor of
//     ga = T = G1^(-1/2) A^T = ga_factor C^T (n3 x nr), the combinations of
//     redundant coordinates that make the non-redundant ones;
//   nv = m, the number of non-redundant coordinates the later steps use.
// Into the report (unit fout): the cut, 3N-6, m and the nr eigenvalues of G,
// ascending (those it shares with H, and for the rest H's rounding noise or,
// with more coordinates than n3, exact zeros); when m is neither n3 - 6 nor
// n3 - 5 the four warning lines and, with keys.check_gmatrix_stop, the end
// of the run (stop_on_int_coord_count, given those nr eigenvalues: its
// message also on standard output, exit 1); then the check line of the
// square roots of G1's powered eigenvalues.
void get_int_gmatrix(file_class::states& this_, const input_data::InputData& keys, int fout);
// The same, its large work arrays borrowed from the run's workspace.
void get_int_gmatrix(file_class::states& this_, const input_data::InputData& keys, int fout, rt::Workspace& work);

// ga = ga_factor C^T of a state (n3 x nr, rows 1..nv; the rest zero), formed
// whole for the steps that read it by element; s is the state's B
// (sparse_b). Element (c, i) sums ga_factor(c, k) C(i, k) over the row's
// non-zero elements in rising k.
rt::Array<double, 2> redundant_to_non_redundant(const file_class::states& st, const SparseB& s);

// The products of get_int_gmatrix (bm, ga_factor, nv) formed again from
// the state's current coordinates, with nothing written and no count check:
// for a state whose coordinates have been formed anew in another frame.
void form_non_redundant_coordinates(file_class::states& this_, double gcut);

// The block of the report: the cut (ES11.2), 3N-6 and the count (I10), an
// empty line, "G eigenvalues:", an empty line, the eigenvalues ten to a line
// (ES15.6) and an empty line.
void write_g_block(int fout, double gcut, int n3, int count, std::span<const double> eigenvalues);

}  // namespace kvx

namespace file_class {

// With proj_f0 true: fc = P fc P with P = bm^T bm, the projector onto the
// mass-weighted space of the non-redundant coordinates, formed as
// bm^T (bm fc bm^T) bm. Only fc changes: fcm, the modes and frequencies are
// not rebuilt from it. With proj_f0 false nothing changes.
void get_proj_f0(states& this_, bool proj_f0);

}  // namespace file_class

// Projection of the rigid motions (three translations, three rotations) out
// of a Hessian: H becomes P H P with P = I - sum of v_k v_k^T over six
// vectors of length 3n that span the rigid motions, so that they come out as
// zero eigenvalues (five for a linear molecule).
//
// The six vectors are always in the order translations x, y, z, rotations
// about x, y, z; a 3n index runs atom by atom, 3(i-1)+k. Each routine works
// on copies and leaves x and mass unchanged; info is always 0 on return.
#pragma once

#include "math/array_ref.hpp"
#include "math/vec3.hpp"
#include "rt/array.hpp"

namespace lib {

// A rigid-motion vector whose squared length is this or less is null and
// takes no part in a projection: the rotation about the axis of a molecule
// whose atoms lie exactly on one line, or every rotation of a single atom
// (masses in electron masses, lengths in bohr).
inline constexpr double null_rigid_vector = 1e-8;

// A molecule is linear when its smallest principal moment of inertia is at
// most this fraction of its largest. The ratio is about the squared distance
// of the atoms from the axis over the squared size of the molecule: atoms
// 1e-4 angstrom off the axis, as a geometry optimised without symmetry and
// printed to six decimals leaves them, give 1e-10 (HC2Cl, its H off) to
// 2e-8 (BeH2, the smallest of molecules, with every atom that far off),
// while HCN bent by 2 degrees gives 9e-5 and a chain of thirteen atoms bent
// by 2 degrees at its hydrogen still 4e-7.
inline constexpr double linear_moment_ratio = 1e-7;

// Whether the n atoms of x (3 x n) with their masses lie on one line, and
// the line's direction: the principal axis of least moment (a unit vector;
// meaningful only for a linear molecule). Linear by linear_moment_ratio;
// never for fewer than two atoms; all atoms at one point count as linear.
// This one decision serves the result files (five rigid motions, not six)
// and the three projections below, which drop the rotation about the axis
// of every molecule it calls linear and keep all three rotations otherwise.
struct Linearity {
  bool linear = false;
  math::Vec3 axis{};
};
Linearity linearity(int n, ConstArrayRef<double, 1> mass, ConstArrayRef<double, 2> x);
bool is_linear(int n, ConstArrayRef<double, 1> mass, ConstArrayRef<double, 2> x);

// The default projection (proj_hessian 1), on the mass-weighted Hessian: the
// mass-weighted vectors of the centred geometry (formtrm1), normalised but
// not orthogonalised. Exact in a principal-axis frame, where the rotation
// vectors are orthogonal. A linear molecule (linearity) that is not exactly
// straight, whose three rotation vectors formtrm1 all normalised, has its
// rotation about its axis dropped instead (drop_rotation_about_axis in
// rigid_projection.hpp), the two across it normalised. P hess P is formed
// as an update of hess in place, of order n^2 (project_rigid_motions in
// rigid_projection.hpp); hess must be symmetric, and comes out exactly so.
void projtrm_rot(int n, ConstArrayRef<double, 2> x, ConstArrayRef<double, 1> mass,
                 ArrayRef<double, 2> hess, int& info);

// v (3 x n x 6) = the six mass-weighted vectors of xc (coordinates relative
// to the centre of mass), each scaled to unit length when its squared length
// exceeds 1e-8 and left as built otherwise.
void formtrm1(int n, ConstArrayRef<double, 1> mass, ConstArrayRef<double, 2> xc,
              ArrayRef<double, 3> v);

// proj_hessian 2, on the Cartesian Hessian: unweighted vectors of x as
// passed, orthogonalised in order; a rotation vector that depends on the ones
// before it is dropped, and two lines are printed on standard output:
//   " Dependent rotation vector no." followed by its number (1, 2, 3), and
//   " found in ECKART; assuming linear geometry".
// A linear molecule (linearity, with mass) of which no rotation vector
// depends on the others, one not exactly straight, is projected with the
// rotations across its axis (drop_rotation_about_axis): the one of the axis
// nearest to the molecule's is reported as dependent.
void project_xhessian_rot(int n, ConstArrayRef<double, 2> x, ConstArrayRef<double, 1> mass,
                          ArrayRef<double, 2> hess, int& info);

// proj_hessian 3, on the mass-weighted Hessian: mass-weighted vectors of the
// centred geometry, normalised and orthogonalised in order; a dependent
// vector is dropped silently. A linear molecule of which no rotation vector
// was dropped is projected with the rotations across its axis, as above.
void project_mhessian_rot(int n, ConstArrayRef<double, 2> x, ConstArrayRef<double, 1> mass,
                          ArrayRef<double, 2> fcm, int& info);

// v (3n x 6) = the six mass-weighted vectors of x, unnormalised: for atom i
// with s = sqrt(mass(i)) and q = s x(:,i), translations (s,0,0), (0,s,0),
// (0,0,s), rotations (0,-qz,qy), (qz,0,-qx), (-qy,qx,0). info: 0, or -1 for
// n < 0 (nothing written); n = 0 writes nothing.
void get_trans_rot_vec(int n, ConstArrayRef<double, 1> mass, ConstArrayRef<double, 2> x,
                       ArrayRef<double, 2> v, int& info);

// An orthonormal basis of the rigid motions of n atoms at x (3 x n) with
// their masses, in mass-weighted coordinates: 3n x 6 (translations, then
// rotations about the centre of mass), 3n x 5 for a linear molecule
// (linearity), whose rotation about its axis is left out as the projections
// leave it out, 3 x 3 for a single atom. The space is the one the
// projections make rigid, whatever the frame of x.
rt::Array<double, 2> rigid_motion_basis(int n, ConstArrayRef<double, 1> mass, ConstArrayRef<double, 2> x);

// share(j) = the squared length of the part of unit column j of modes
// (n3 x n3) that lies in the span of basis (n3 x k, orthonormal columns):
// 1 for a rigid motion, 0 for a vibration of a projected Hessian.
rt::Array<double, 1> rigid_shares(int n3, const rt::Array<double, 2>& basis, ConstArrayRef<double, 2> modes);

// m (n x n) = a a^T.
void get_proj_matrix(int n, ConstArrayRef<double, 1> a, ArrayRef<double, 2> m);

}  // namespace lib

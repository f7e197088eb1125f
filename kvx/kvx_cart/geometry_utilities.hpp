// Stand-alone geometry routines of the Cartesian program: a Gaussian-style
// geometry writer, the angle between two planes, rotations about an axis and
// by Euler angles, the rotation of a geometry with its mode displacements,
// the rotational Eckart vector, and a writer of an XSF data grid. Geometries
// are 3 x natom; angles in radians.
#pragma once

#include <string>
#include <string_view>

#include "math/array_ref.hpp"
#include "math/vec3.hpp"

namespace kvx_cart {

// Writes fgauss (without trailing blanks) on unit igauss: an empty record,
// "title", an empty record, "0 1", then one "(a2,4x,3f19.13)" record per
// atom, coordinates x (bohr) in angstrom. Written under a temporary name and
// renamed into place when complete.
void writegaussian(lib::ConstArrayRef<double, 2> x, lib::ConstArrayRef<std::string, 1> symbol, int natom, int igauss,
                   std::string_view fgauss);

// The angle (0..pi) between the plane through a1, a2, a3 and the plane
// through b1, b2, b3, from the unit normals (a2 - a1) x (a3 - a1) and
// (b2 - b1) x (b3 - b1); their cosine is held within [-1, 1] against
// rounding. Three collinear points span no plane: a message on standard
// output and exit status 1.
double dihedral(const math::Vec3& a1, const math::Vec3& a2, const math::Vec3& a3, const math::Vec3& b1,
                const math::Vec3& b2, const math::Vec3& b3);

// Turns every atom of x (3 x natom) by -angle about the axis directed from p1
// to p2 (right-hand rule), atoms on the axis staying in place: the axis is
// turned onto +z, the rotation applied there, and the axis turned back. An
// axis along z needs no turn into the x-z plane; p1 = p2 defines no axis: a
// message on standard output and exit status 1.
void axesrot(const math::Vec3& p1, const math::Vec3& p2, lib::ArrayRef<double, 2> x, int natom, double angle);

// t = Rz(chi) Ry(theta) Rz(phi) with the frame rotations
// Rz(a) = ((c, s, 0), (-s, c, 0), (0, 0, 1)), Ry(a) = ((c, 0, -s), (0, 1, 0),
// (s, 0, c)).
math::Mat3 eulerian(double phi, double theta, double chi);

// x(:, i) = t x(:, i) for every atom, and disp(j, :, i) = t disp(j, :, i) for
// every displacement set j = 1..n3 (disp is n3 x 3 x natom).
void rotxdisp(int natom, int n3, const math::Mat3& t, lib::ArrayRef<double, 2> x, lib::ArrayRef<double, 3> disp);

// eck = sum_i m(i) a(:, i) x b(:, i), er = |eck|: zero when b meets the
// rotational Eckart condition with respect to the reference a.
void getecakrt(int natom, lib::ConstArrayRef<double, 2> a, lib::ConstArrayRef<double, 2> b,
               lib::ConstArrayRef<double, 1> m, math::Vec3& eck, double& er);

// Writes fname (without trailing blanks) on unit fid in the XSF format: one
// atom of number 0 at the origin in a cubic cell of edge 10 and the grid
// (0..enx x 0..eny x 0..enz, x fastest) as one record of values, each after
// a blank, in full precision.
void write_grid(int fid, std::string_view fname, int enx, int eny, int enz, lib::ConstArrayRef<double, 3> grid);

}  // namespace kvx_cart

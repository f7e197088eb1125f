/*
 * Rotates geometries, measures the angle between planes and the Eckart vector, and writes a
 * geometry or a grid as text. The routines keep no state between calls and can be used in any
 * order; the matrix eulerian returns has the form rotxdisp takes. axesrot and rotxdisp overwrite
 * the caller's arrays, so each keeps old and new values apart until they are no longer needed.
 * Matrices count from 1 but Vec3 components from 0, hence the index shifts. Points that define no
 * plane or axis end the program through refuse.
 */
#include "kvx/kvx_cart/geometry_utilities.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "kvx/kvx_cart/constants.hpp"
#include "math/math.hpp"
#include "rt/array.hpp"
#include "rt/format.hpp"
#include "rt/list_output.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace kvx_cart {

namespace {

const rt::Format atom_record("(a2,4x,3f19.13)");
const rt::Format grid_counts("(2x,3(i8,2x))");

// For a rotation matrix the transpose is also the inverse, which axesrot relies on to turn the
// axis back.
math::Mat3 transpose(const math::Mat3& a) {
  math::Mat3 t;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) t(i, j) = a(j, i);
  return t;
}

math::Mat3 from_rows(const math::Vec3& r1, const math::Vec3& r2, const math::Vec3& r3) {
  math::Mat3 m;
  for (int j = 1; j <= 3; ++j) {
    m(1, j) = r1[static_cast<std::size_t>(j - 1)];
    m(2, j) = r2[static_cast<std::size_t>(j - 1)];
    m(3, j) = r3[static_cast<std::size_t>(j - 1)];
  }
  return m;
}

math::Vec3 difference(const math::Vec3& a, const math::Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// Does not return, so callers go on to divide by the length they have just tested.
[[noreturn]] void refuse(const std::string& message) {
  rt::write_line(rt::stdout_unit, " " + message);
  rt::error_exit(rt::exit_data_error);
}

// The unit normal of the plane through p1, p2, p3.
math::Vec3 plane_normal(const math::Vec3& p1, const math::Vec3& p2, const math::Vec3& p3) {
  // The order of the points fixes the sign: exchanging p2 and p3 reverses the normal.
  const math::Vec3 v = math::v3_cross(difference(p2, p1), difference(p3, p1));
  const double length = math::v3_norm(v);
  // Written as a negated comparison so that a length that is not a number is refused as well as
  // zero.
  if (!(length > 0.0)) refuse("dihedral: three collinear points span no plane.");
  return {v[0] / length, v[1] / length, v[2] / length};
}

}  // namespace

void writegaussian(lib::ConstArrayRef<double, 2> x, lib::ConstArrayRef<std::string, 1> symbol, int natom, int igauss,
                   std::string_view fgauss) {
  lib::require_size(x, 3, natom);
  lib::require_size(symbol, natom);
  rt::open_write(igauss, std::string(rt::trim(fgauss)), rt::WriteMode::atomic);
  rt::write_line(igauss, "");
  rt::write_line(igauss, "title");
  rt::write_line(igauss, "");
  rt::write_line(igauss, "0 1");
  // One bohr is printed as 0.5291770100594, the single-precision factor widened and rounded to 13
  // decimals.
  const double b = constants::bohr_to_angstrom;
  for (int i = 1; i <= natom; ++i)
    rt::write(igauss, atom_record, rt::fit(symbol(i), 2), x(1, i) * b, x(2, i) * b, x(3, i) * b);
  rt::close(igauss);
}

double dihedral(const math::Vec3& a1, const math::Vec3& a2, const math::Vec3& a3, const math::Vec3& b1,
                const math::Vec3& b2, const math::Vec3& b3) {
  const math::Vec3 n1 = plane_normal(a1, a2, a3);
  const math::Vec3 n2 = plane_normal(b1, b2, b3);
  // The normals carry a direction, so one plane given twice with its points in opposite senses
  // yields c = -1 and the angle pi, not 0.
  const double c = n1[0] * n2[0] + n1[1] * n2[1] + n1[2] * n2[2];
  return std::acos(std::clamp(c, -1.0, 1.0));
}

void axesrot(const math::Vec3& p1, const math::Vec3& p2, lib::ArrayRef<double, 2> x, int natom, double angle) {
  lib::require_size(x, 3, natom);
  const math::Vec3 p = difference(p2, p1);
  const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  const double rxy = std::sqrt(p[0] * p[0] + p[1] * p[1]);
  // Must come before the divisions by r below.
  if (!(r > 0.0)) refuse("axesrot: the two points of the axis coincide; there is no axis to turn about.");
  // An axis along z lies in the x-z plane already: the first turn is none.
  const double cosa = rxy > 0.0 ? p[0] / rxy : 1.0;
  const double sina = rxy > 0.0 ? p[1] / rxy : 0.0;
  const double cosc = p[2] / r, sinc = rxy / r;
  const double cosp = std::cos(angle), sinp = std::sin(angle);

  const math::Mat3 a = from_rows({cosa, sina, 0.0}, {-sina, cosa, 0.0}, {0.0, 0.0, 1.0});
  // Turns the axis, already in the x-z plane, onto +z. For p = (3, 0, 4), r = 5 and rxy = 3, so
  // cosc = 0.8 and sinc = 0.6, and p goes to (2.4 - 2.4, 0, 1.8 + 3.2) = (0, 0, 5).
  const math::Mat3 c = from_rows({cosc, 0.0, -sinc}, {0.0, 1.0, 0.0}, {sinc, 0.0, cosc});
  // A frame rotation, hence the minus sign of the angle for the atoms: with the axis along +z and
  // angle pi/2, an atom at (1, 0, 0) goes to (0, -1, 0).
  const math::Mat3 turn = from_rows({cosp, sinp, 0.0}, {-sinp, cosp, 0.0}, {0.0, 0.0, 1.0});
  // Read from the right: a and c bring the axis onto +z, turn acts there, and the transposes undo
  // c and then a.
  const math::Mat3 rotp =
      math::product(transpose(a), math::product(transpose(c), math::product(turn, math::product(c, a))));

  // Each new component needs all three old ones, and x is overwritten one component at a time, so
  // the sums must read a copy.
  const rt::Array<double, 2> old = [&] {
    rt::Array<double, 2> copy("x", 3, natom);
    for (int i = 1; i <= natom; ++i)
      for (int k = 1; k <= 3; ++k) copy(k, i) = x(k, i);
    return copy;
  }();
  for (int i = 1; i <= natom; ++i)
    for (int k = 1; k <= 3; ++k) {
      double s = 0.0;
      // Coordinates are taken relative to p1, a point on the axis, and p1 is added back
      // afterwards; without this the axis would pass through the origin.
      for (int l = 1; l <= 3; ++l) s += rotp(k, l) * (old(l, i) - p1[static_cast<std::size_t>(l - 1)]);
      x(k, i) = p1[static_cast<std::size_t>(k - 1)] + s;
    }
}

math::Mat3 eulerian(double phi, double theta, double chi) {
  const double cf = std::cos(phi), sf = std::sin(phi);
  const double ct = std::cos(theta), st = std::sin(theta);
  const double cc = std::cos(chi), sc = std::sin(chi);
  // At theta = 0 only the sum of phi and chi matters: the first row becomes (cos(phi + chi),
  // sin(phi + chi), 0). All three angles zero give the unit matrix.
  return from_rows({cc * ct * cf - sf * sc, cc * ct * sf + cf * sc, -st * cc},
                   {-sc * ct * cf - sf * cc, -sc * ct * sf + cc * cf, st * sc}, {st * cf, st * sf, ct});
}

void rotxdisp(int natom, int n3, const math::Mat3& t, lib::ArrayRef<double, 2> x, lib::ArrayRef<double, 3> disp) {
  lib::require_size(x, 3, natom);
  // Touches the last element purely for its index check, so a disp that is too small fails before
  // x is changed; empty sizes have no such element.
  if (n3 > 0 && natom > 0) disp(n3, 3, natom);
  // New values in full-size temporaries, copied back when all are done.
  rt::Array<double, 2> xt("x", 3, natom);
  rt::Array<double, 3> dt("disp", n3, 3, natom);
  for (int i = 1; i <= natom; ++i) {
    for (int k = 1; k <= 3; ++k) xt(k, i) = t(k, 1) * x(1, i) + t(k, 2) * x(2, i) + t(k, 3) * x(3, i);
    for (int j = 1; j <= n3; ++j)
      for (int k = 1; k <= 3; ++k)
        dt(j, k, i) = t(k, 1) * disp(j, 1, i) + t(k, 2) * disp(j, 2, i) + t(k, 3) * disp(j, 3, i);
  }
  for (int i = 1; i <= natom; ++i) {
    for (int k = 1; k <= 3; ++k) x(k, i) = xt(k, i);
    for (int k = 1; k <= 3; ++k)
      for (int j = 1; j <= n3; ++j) disp(j, k, i) = dt(j, k, i);
  }
}

void getecakrt(int natom, lib::ConstArrayRef<double, 2> a, lib::ConstArrayRef<double, 2> b,
               lib::ConstArrayRef<double, 1> m, math::Vec3& eck, double& er) {
  lib::require_size(a, 3, natom);
  lib::require_size(b, 3, natom);
  lib::require_size(m, natom);
  eck = {0.0, 0.0, 0.0};
  for (int i = 1; i <= natom; ++i) {
    // An atom adds nothing where b is parallel to a. If a is measured from its centre of mass,
    // shifting all of b by one vector leaves the sum unchanged.
    const math::Vec3 c = math::v3_cross({a(1, i), a(2, i), a(3, i)}, {b(1, i), b(2, i), b(3, i)});
    for (int k = 0; k < 3; ++k) eck[static_cast<std::size_t>(k)] += m(i) * c[static_cast<std::size_t>(k)];
  }
  er = math::v3_norm(eck);
}

void write_grid(int fid, std::string_view fname, int enx, int eny, int enz, lib::ConstArrayRef<double, 3> grid) {
  const rt::index_t x0 = grid.lbound(1), y0 = grid.lbound(2), z0 = grid.lbound(3);
  // Index check on the far corner; enx, eny and enz are the last offsets, not the numbers of
  // points.
  grid(x0 + enx, y0 + eny, z0 + enz);
  std::vector<double> values;
  values.reserve(static_cast<std::size_t>(enx + 1) * static_cast<std::size_t>(eny + 1) *
                 static_cast<std::size_t>(enz + 1));
  // The nesting makes x run fastest. With enx = 2, eny = 1, enz = 0 this gives 3 * 2 * 1 = 6
  // values, the first three along x at iy = 0.
  for (int iz = 0; iz <= enz; ++iz)
    for (int iy = 0; iy <= eny; ++iy)
      for (int ix = 0; ix <= enx; ++ix) values.push_back(grid(x0 + ix, y0 + iy, z0 + iz));

  rt::open_write(fid, std::string(rt::trim(fname)), rt::WriteMode::atomic);
  const std::string_view cell[] = {"   10.0000000    0.0000000    0.0000000", "    0.0000000   10.0000000    0.0000000",
                                   "    0.0000000    0.0000000   10.0000000"};
  rt::write_line(fid, " CRYSTAL");
  rt::write_line(fid, " PRIMVEC");
  for (std::string_view line : cell) rt::write_line(fid, line);
  rt::write_line(fid, " CONVVEC");
  for (std::string_view line : cell) rt::write_line(fid, line);
  rt::write_line(fid, " PRIMCOORD");
  rt::write_line(fid, " 1 1");
  rt::write_line(fid, " 0       0.0000000     0.0000000     0.0000000");
  rt::write_line(fid, " BEGIN_BLOCK_DATAGRID_3D");
  rt::write_line(fid, "   my_first_example_of_3D_datagrid");
  rt::write_line(fid, "   BEGIN_DATAGRID_3D_this_is_3Dgrid#1");
  // These counts must agree with the number of values written below, so each is one more than its
  // last offset.
  rt::write(fid, grid_counts, enx + 1, eny + 1, enz + 1);
  rt::write_line(fid, "     0.0  0.0  0.0");
  // The three spanning vectors equal the cell edges, so the points along x lie 10/enx apart: 0.1
  // for enx = 100, whatever spacing the caller's grid had.
  rt::write_line(fid, "    10.0  0.0  0.0");
  rt::write_line(fid, "     0.0 10.0  0.0");
  rt::write_line(fid, "     0.0  0.0 10.0");
  rt::write_list(fid, std::span<const double>(values));
  rt::write_line(fid, "   END_DATAGRID_3D");
  rt::write_line(fid, " END_BLOCK_DATAGRID_3D");
  rt::close(fid);
}

}  // namespace kvx_cart

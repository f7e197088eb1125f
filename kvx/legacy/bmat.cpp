/*
 * Builds the square matrix that turns small Cartesian displacements of n atoms into changes of
 * internal coordinates plus overall translation and rotation, and then its inverse. bmat divides
 * the caller's work arrays among the needs of bmat1, which takes the connection table c1 as given
 * or reads it from standard input. The n - 1 bonds, n - 2 bends and n - 3 torsions give 3n - 6
 * rows, and six external rows complete the 3n by 3n matrix. Coincident atoms and linear angles
 * stop the run, because the derivatives divide by distances and sines.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "kvx/legacy/inertia.hpp"
#include "kvx/legacy/matrix_kernels.hpp"
#include "kvx/legacy/records.hpp"
#include "kvx/legacy/zmatrix.hpp"
#include "math/ddiag.hpp"
#include "math/math.hpp"
#include "rt/format.hpp"
#include "rt/list_input.hpp"
#include "rt/list_output.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"

namespace legacy {

void name_coordinates(int n, ConstArrayRef<double, 1> z, ConstArrayRef<double, 1> scale,
                      ConstArrayRef<int, 1> iztype, ConstArrayRef<int, 1> ic1, ConstArrayRef<int, 2> c1,
                      ConstArrayRef<int, 1> nat, int nosym, ArrayRef<std::string, 1> zname, ArrayRef<double, 1> zvar,
                      ArrayRef<int, 1> ivar);

namespace {

using math::Vec3;

const rt::Format definition_heading("(/ ' B matrix specification' / '   #  atom  con ang tor')");
const rt::Format definition_row("(i4,1x,a2,4i4)");

// The longest bond that passes without a warning: 1.6 in single precision.
constexpr double long_bond = static_cast<double>(1.6f);
// A torsion cosine this close beyond +-1 is rounding and is taken as +-1:
// 1.00001 in single precision.
constexpr double cosine_slack = static_cast<double>(1.00001f);
constexpr double pi = 3.141592653589793;

Vec3 position(ConstArrayRef<double, 2> x, int a) { return {x(1, a), x(2, a), x(3, a)}; }

double dot(const Vec3& u, const Vec3& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }

// The unit vector from atom from to atom to, and their distance; two atoms at
// one place have no direction and are refused.
Vec3 unit_vector(ConstArrayRef<double, 2> x, int from, int to, int row, double& r) {
  const Vec3 p = position(x, from), q = position(x, to);
  const Vec3 d = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
  r = std::sqrt(dot(d, d));
  // The negated test also refuses a distance that is not a number.
  if (!(r > 0.0))
    rt::stop("bmat: atoms " + std::to_string(from) + " and " + std::to_string(to) + " of Z-matrix row " +
                 std::to_string(row) + " are at one place: its B-matrix rows would not be finite",
             rt::exit_data_error);
  return {d[0] / r, d[1] / r, d[2] / r};
}

// An angle whose sine is below this is taken as linear: for exactly
// collinear atoms rounding leaves a sine of about 1e-8, and the rows, which
// divide by it or its square, would be meaningless or not finite.
constexpr double linear_sine = 1e-6;

// The sine of an angle from its cosine; a linear angle is refused.
double sine_of(double cosine, int row, const std::string& what) {
  const double s = std::sqrt(1.0 - cosine * cosine);
  // A cosine rounded past 1 gives a sine that is not a number, which the negated test refuses too;
  // a cosine that passes is therefore within the range of acos.
  if (!(s >= linear_sine))
    rt::stop("bmat: the " + what + " of Z-matrix row " + std::to_string(row) +
                 " is linear: its B-matrix row would not be finite",
             rt::exit_data_error);
  return s;
}

// Sets the three columns of one atom, for example 10 to 12 for atom 4. It assigns rather than
// adds, so the atoms of one row must differ; the distance, linearity and bond tests in bmat1 stop
// a row that repeats one.
void put(ArrayRef<double, 2> b, int row, int atom, const Vec3& v) {
  for (int k = 1; k <= 3; ++k) b(row, 3 * (atom - 1) + k) = v[static_cast<std::size_t>(k - 1)];
}

// Reads row i of the coordinate definitions from standard input and echoes it.
void read_definition_row(ArrayRef<int, 2> c1, ConstArrayRef<int, 1> nat, int i) {
  // Row 2 has two numbers, row 3 three and later rows four: the atom itself, then its bond, angle
  // and torsion partners.
  const int count = std::min(i - 1, 3) + 1;
  // The view lies over column i of c1, so the reader stores straight into the table.
  const rt::View<int, 1> row(&c1(0, i), {rt::Bounds{1, count}}, {c1.stride(1)}, c1.name());
  rt::ListReader(rt::stdin_unit).read(row);
  std::array<int, 4> values{};
  for (int k = 0; k < count; ++k) values[static_cast<std::size_t>(k)] = c1(k, i);
  rt::write(report_unit, definition_row, i, records().atsym(nat(c1(0, i))),
            std::span<const int>(values.data(), static_cast<std::size_t>(count)));
}

}  // namespace

// Each Z-matrix row adds its bond, then its bend, then its torsion, so rows 2, 3 and 4 begin at B
// rows 1, 2 and 4. For B row ni, z holds the value, iztype its kind (1 bond, 2 bend, 3 torsion)
// and ic1 the Z-matrix row it came from. The external rows follow, and the inversion comes last
// because it needs all 3n rows.
void bmat1(ConstArrayRef<double, 2> x, ArrayRef<double, 1> z, ArrayRef<double, 2> b, ArrayRef<double, 2> binv,
           int m, int n, ConstArrayRef<double, 1> atmas, ArrayRef<int, 2> c1, ConstArrayRef<int, 1> nat, int nosym,
           ArrayRef<bool, 2> bond, ArrayRef<std::string, 1> zname, ArrayRef<double, 1> scale, ArrayRef<double, 1> wk,
           ArrayRef<double, 2> xcm, ArrayRef<double, 1> zvar, ArrayRef<int, 1> ivar, ArrayRef<int, 1> iztype,
           ArrayRef<int, 1> ic1, ArrayRef<int, 1> iwk) {
  // Decided before the first read below, which overwrites c1(0, 1).
  const bool ifread = c1(0, 1) == 0;
  rt::write_list(rt::stdout_unit, "Enter bmat", c1(0, 1), ifread);
  // With fewer than three atoms the stretch row and the first translation
  // row fall on one row of B.
  if (n < 3)
    rt::stop("bmat: " + std::to_string(n) + " atoms: the B matrix needs at least 3", rt::exit_data_error);
  if (n > m) rt::detail::index_out_of_range(bond.name(), 1, n, 1, m);
  const int n3 = 3 * n;
  lib::require_size(b, n3, n3);
  for (int j = 1; j <= n3; ++j)
    for (int i = 1; i <= n3; ++i) b(i, j) = 0.0;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) bond(i, j) = false;

  if (ifread) {
    rt::write(report_unit, definition_heading);
    rt::ListReader(rt::stdin_unit).read(c1(0, 1));
    const int atom = c1(0, 1);
    rt::write(report_unit, definition_row, 1, records().atsym(nat(atom)), atom);
  }

  // Internal coordinates, row by row: the bonds of later rows do not yet
  // count for the tests of this one.
  int ni = 0;
  for (int i = 2; i <= n; ++i) {
    if (ifread) read_definition_row(c1, nat, i);
    const int a = c1(0, i), j = c1(1, i);
    bond(a, j) = true;
    bond(j, a) = true;

    double r1 = 0;
    const Vec3 e1 = unit_vector(x, j, a, i, r1);
    if (r1 > long_bond) rt::write_list(rt::stdout_unit, a, " R Caution: long bond", j, r1);
    ++ni;
    z(ni) = r1;
    iztype(ni) = 1;
    ic1(ni) = i;
    scale(ni) = 1.0;
    put(b, ni, j, {-e1[0], -e1[1], -e1[2]});
    put(b, ni, a, e1);
    if (i < 3) continue;

    const int k = c1(2, i);
    if (!bond(j, k)) rt::write_list(rt::stdout_unit, a, " ANG not bonded,", j, k);
    double r2 = 0;
    const Vec3 e2 = unit_vector(x, j, k, i, r2);
    ++ni;
    const double co = dot(e1, e2);
    const double si = sine_of(co, i, "bend " + std::to_string(a) + "-" + std::to_string(j) + "-" + std::to_string(k));
    z(ni) = std::acos(co);
    iztype(ni) = 2;
    ic1(ni) = i;
    // z stays in radians, as the derivatives do; scale carries the factor to degrees.
    scale(ni) = 180.0 / pi;
    // Moving an end atom across its bond, away from the other end, opens the angle: at a right
    // angle with r1 = 2, co is 0 and si is 1, so ba is -e2 / 2. The vertex j takes minus the sum,
    // so a common shift of all three atoms leaves the bend unchanged.
    Vec3 ba, bk, bj;
    for (std::size_t c = 0; c < 3; ++c) {
      ba[c] = (co * e1[c] - e2[c]) / (r1 * si);
      bk[c] = (co * e2[c] - e1[c]) / (r2 * si);
      bj[c] = -(ba[c] + bk[c]);
    }
    put(b, ni, a, ba);
    put(b, ni, k, bk);
    put(b, ni, j, bj);
    if (i < 4) continue;

    const int l = c1(3, i);
    // The torsion formulas follow a chain a-j-k-l. When l is bonded to j, or is a itself, the row
    // is no such chain and the run stops; a missing k-l bond only draws a caution.
    if (bond(l, j)) rt::stop("Z2CAR NOT PROGRAMMED FOR 3 CONN TO 1", rt::exit_data_error);
    if (!bond(k, l)) rt::write_list(rt::stdout_unit, a, " TOR not bonded", k, l);
    double r3 = 0;
    const Vec3 e3 = unit_vector(x, k, l, i, r3);
    ++ni;
    // e2 points from j to k, so the sign is turned to give the cosine at k between the directions
    // to j and to l.
    const double co3 = -dot(e2, e3);
    const double si3 = sine_of(co3, i, "angle " + std::to_string(j) + "-" + std::to_string(k) + "-" +
                                           std::to_string(l) + " of the torsion");
    // u and w are normal to the planes a-j-k and j-k-l and have lengths si and si3. Dividing their
    // product by both gives the torsion cosine: 1 when a and l are on the same side of j-k, -1
    // when they are opposite.
    const Vec3 u = math::v3_cross(e2, e1);
    const Vec3 w = math::v3_cross(e2, e3);
    double ct = dot(u, w) / si / si3;
    if (ct > 1.0 && ct < cosine_slack) ct = 1.0;
    if (ct < -1.0 && ct > -cosine_slack) ct = -1.0;
    z(ni) = std::acos(ct);
    // acos gives only 0 to pi, so the sense of the turn about e2 supplies the sign. With e2 along
    // x, e1 along y and e3 along z, u is along z and w along -y, and the torsion is +90 degrees.
    if (dot(math::v3_cross(u, w), e2) < 0.0) z(ni) = -z(ni);
    iztype(ni) = 3;
    ic1(ni) = i;
    scale(ni) = 180.0 / pi;
    const double s2 = si * si, s32 = si3 * si3;
    // The end atoms move the torsion along their own plane's normal, the middle atoms along both.
    // The four vectors sum to zero, so a common shift changes nothing.
    Vec3 ta, tl, tj, tk;
    for (std::size_t c = 0; c < 3; ++c) {
      ta[c] = -u[c] / (r1 * s2);
      tl[c] = w[c] / (r3 * s32);
      tj[c] = ((r2 - r1 * co) / (r1 * r2 * s2)) * u[c] - (co3 / (r2 * s32)) * w[c];
      tk[c] = (co / (r2 * s2)) * u[c] - ((r2 - r3 * co3) / (r2 * r3 * s32)) * w[c];
    }
    put(b, ni, a, ta);
    put(b, ni, l, tl);
    put(b, ni, j, tj);
    put(b, ni, k, tk);
  }

  // External coordinates: mass-weighted translations and rotations about
  // the principal axes, orthonormal in the mass metric.
  double total = 0.0;
  Vec3 centre = {0, 0, 0};
  for (int a = 1; a <= n; ++a) {
    total = total + atmas(a);
    for (std::size_t k = 0; k < 3; ++k) centre[k] = centre[k] + atmas(a) * x(static_cast<int>(k) + 1, a);
  }
  for (std::size_t k = 0; k < 3; ++k) centre[k] = centre[k] / total;
  // Measuring from the centre of mass keeps the rotation rows orthogonal to the translation rows
  // in the mass metric.
  for (int a = 1; a <= n; ++a)
    for (int k = 1; k <= 3; ++k) xcm(k, a) = x(k, a) - centre[static_cast<std::size_t>(k - 1)];
  math::Mat3 mi;
  for (int a = 1; a <= n; ++a) add_to_inertia(mi, atmas(a), xcm(1, a), xcm(2, a), xcm(3, a));
  std::array<double, 3> pmi{};
  lib::require_size(wk, 3);
  // The two calls replace the inertia tensor in mi by its eigenvectors, one to a column, and leave
  // the moments in pmi.
  lib::tred2e(3, 3, mi.data(), pmi.data(), &wk(1), mi.data());
  int ierr = 0;
  lib::tql2e(3, 3, pmi.data(), &wk(1), mi.data(), ierr);
  math::Mat3 rimi;
  // Forms the inverse square root of the inertia tensor, which normalises the rotation rows. No
  // moment is zero for positive masses, since the bend of row 3 has already refused three atoms on
  // a line.
  for (int p = 1; p <= 3; ++p)
    for (int q = 1; q <= 3; ++q)
      for (int k = 1; k <= 3; ++k) rimi(p, q) = rimi(p, q) + mi(p, k) * mi(q, k) / std::sqrt(pmi[static_cast<std::size_t>(k - 1)]);
  const double s = std::sqrt(total);
  for (int i = 1; i <= n; ++i) {
    const int a = c1(0, i);
    const int col = 3 * (a - 1);
    // Dividing by the root of the total mass normalises the row: masses 1 and 3 give 0.5 and 1.5,
    // and 0.25 / 1 + 2.25 / 3 = 1.
    for (int k = 1; k <= 3; ++k) b(n3 - 6 + k, col + k) = atmas(a) / s;
    const double r1 = xcm(1, a), r2 = xcm(2, a), r3 = xcm(3, a);
    for (int q = 1; q <= 3; ++q) {
      // The rotation row is the mass times the cross product of row q of rimi with the atom's
      // centred position.
      const double p1 = rimi(q, 1), p2 = rimi(q, 2), p3 = rimi(q, 3);
      b(n3 - 3 + q, col + 1) = atmas(a) * (p2 * r3 - p3 * r2);
      b(n3 - 3 + q, col + 2) = atmas(a) * (p3 * r1 - p1 * r3);
      b(n3 - 3 + q, col + 3) = atmas(a) * (p1 * r2 - p2 * r1);
    }
  }

  lib::require_size(binv, n3, n3);
  // matinv works on the copy, so b keeps the matrix as built.
  for (int j = 1; j <= n3; ++j)
    for (int i = 1; i <= n3; ++i) binv(i, j) = b(i, j);
  double det = 0.0;
  // No right-hand sides: the pivot work vector stands in for them.
  matinv(binv, n3, rt::matrix_view(wk.data(), n3, 1, n3, wk.name()), 0, det, 3 * m, wk, iwk);
  rt::write_list(rt::stdout_unit, "Det B=", det);
  rt::write_list(report_unit, "Det B=", det);

  name_coordinates(n, z, scale, iztype, ic1, c1, nat, nosym, zname, zvar, ivar);
}

// Columns 1, 2 and 4 of wk become scale, the scratch vector and zvar; the columns of iwk become
// ivar, iztype, ic1 and the integer scratch. Each needs 3n entries.
void bmat(ConstArrayRef<double, 2> x, ArrayRef<double, 1> z, ArrayRef<double, 2> b, ArrayRef<double, 2> binv,
          int m, int n, ConstArrayRef<double, 1> atmas, ArrayRef<int, 2> c1, ConstArrayRef<int, 1> nat, int nosym,
          ArrayRef<bool, 2> bond, ArrayRef<std::string, 1> zname, ArrayRef<double, 2> wk, ArrayRef<int, 2> iwk) {
  const int n3 = 3 * n;
  const auto column = [n3](const auto& v, int j) {
    lib::require_size(v, n3, 4);
    return lib::leading(v.column(j), n3);
  };
  // Column 3 of wk is seen as a 3 by n array without copying: xcm(1, 2) is wk(4, 3).
  const rt::View<double, 2> xcm(&wk(1, 3), {rt::Bounds{1, 3}, rt::Bounds{1, n}}, {wk.stride(1), 3 * wk.stride(1)},
                                wk.name());
  bmat1(x, z, b, binv, m, n, atmas, c1, nat, nosym, bond, zname, column(wk, 1), column(wk, 2), xcm, column(wk, 4),
        column(iwk, 1), column(iwk, 2), column(iwk, 3), column(iwk, 4));
}

}  // namespace legacy

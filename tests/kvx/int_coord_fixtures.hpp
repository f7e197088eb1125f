// What the internal-coordinate tests share: small molecules built as state
// records the way a run leaves them before the internal coordinates (atoms,
// masses, labels, geometry in bohr, bonds by the distance rules with the
// user's edits), and an evaluation of every coordinate type written from
// the geometric definitions (atan2 angles), independent of the builders, for
// values and finite-difference B rows.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/bonds.hpp"
#include "geometry/constants.hpp"
#include "geometry/elements.hpp"
#include "input_keys.hpp"
#include "kvx/internal/bond_info.hpp"
#include "kvx/reading/input_data.hpp"
#include "kvx/internal/int_coord.hpp"
#include "kvx/reading/state_allocation.hpp"
#include "kvx/states.hpp"
#include "rt/text.hpp"

namespace kvx_test {

// An atom: atomic number and position in angstrom.
struct Atom {
  int nat;
  double x, y, z;
};
using Molecule = std::vector<Atom>;

// --- Molecules (angstrom) ----------------------------------------------------

// O, H, H.
inline const Molecule water = {{8, 0.0, 0.0, 0.1173}, {1, 0.0, 0.7572, -0.4692}, {1, 0.0, -0.7572, -0.4692}};
// O, C, O on the x axis.
inline const Molecule carbon_dioxide = {{8, -1.16, 0.0, 0.0}, {6, 0.0, 0.0, 0.0}, {8, 1.16, 0.0, 0.0}};
// H, C, C, H on the x axis.
inline const Molecule acetylene = {{1, -1.66, 0.0, 0.0}, {6, -0.60, 0.0, 0.0}, {6, 0.60, 0.0, 0.0},
                                   {1, 1.66, 0.0, 0.0}};
// S, then F along +x, -x, +y, -y, +z, -z.
inline const Molecule sulfur_hexafluoride = {{16, 0, 0, 0},    {9, 1.56, 0, 0}, {9, -1.56, 0, 0}, {9, 0, 1.56, 0},
                                             {9, 0, -1.56, 0}, {9, 0, 0, 1.56}, {9, 0, 0, -1.56}};
// Xe, then F along +x, +y, -x, -y: 2 trans to 4, 3 trans to 5.
inline const Molecule xenon_tetrafluoride = {
    {54, 0, 0, 0}, {9, 1.95, 0, 0}, {9, 0, 1.95, 0}, {9, -1.95, 0, 0}, {9, 0, -1.95, 0}};

// N, H, H, H (pyramidal).
inline const Molecule ammonia = {{7, 0.0, 0.0, 0.1},
                                 {1, 0.9377, 0.0, -0.2800},
                                 {1, -0.4689, 0.8121, -0.2800},
                                 {1, -0.4689, -0.8121, -0.2800}};

// C, H, H, H, H (tetrahedral, C-H 1.09).
inline const Molecule methane = {{6, 0, 0, 0},
                                 {1, 0.6293, 0.6293, 0.6293},
                                 {1, -0.6293, -0.6293, 0.6293},
                                 {1, -0.6293, 0.6293, -0.6293},
                                 {1, 0.6293, -0.6293, -0.6293}};

// C1, C2 on the z axis, H3-H5 on C1, H6-H8 on C2 (staggered).
inline Molecule ethane() {
  Molecule m = {{6, 0, 0, 0.765}, {6, 0, 0, -0.765}};
  const double r = 1.018, h = 1.160, deg = 3.141592653589793 / 180.0;
  for (int a = 0; a < 3; ++a) m.push_back({1, r * std::cos(120.0 * a * deg), r * std::sin(120.0 * a * deg), h});
  for (int a = 0; a < 3; ++a)
    m.push_back({1, r * std::cos((120.0 * a + 60.0) * deg), r * std::sin((120.0 * a + 60.0) * deg), -h});
  return m;
}

// C1-C2-C3-C4 on the z axis, H5-H7 on C1, H8-H10 on C4.
inline Molecule dimethylacetylene() {
  Molecule m = {{6, 0, 0, -2.06}, {6, 0, 0, -0.60}, {6, 0, 0, 0.60}, {6, 0, 0, 2.06}};
  const double r = 1.02, h = 2.42, deg = 3.141592653589793 / 180.0;
  for (int a = 0; a < 3; ++a)
    m.push_back({1, r * std::cos((120.0 * a + 15.0) * deg), r * std::sin((120.0 * a + 15.0) * deg), -h});
  for (int a = 0; a < 3; ++a)
    m.push_back({1, r * std::cos((120.0 * a + 75.0) * deg), r * std::sin((120.0 * a + 75.0) * deg), h});
  return m;
}

// CH3-(C#C)n-CH3 on the z axis: the carbons 1 to 2n + 2 along the line
// (C-C 1.46, C#C 1.21, C-C between triple bonds 1.37), three hydrogens on
// the first carbon and three on the last, turned 60 degrees against them
// (staggered); n = 2 is 2,4-hexadiyne. The atoms of the result stand in the
// order `order` gives (atom a of the result is atom order[a - 1] of the
// chain numbering), all in chain order when it is empty.
inline Molecule methyl_polyyne(int n, const std::vector<int>& order = {}) {
  Molecule chain;
  double z = 0.0;
  chain.push_back({6, 0, 0, z});
  z += 1.46;
  for (int u = 0; u < n; ++u) {
    chain.push_back({6, 0, 0, z});
    z += 1.21;
    chain.push_back({6, 0, 0, z});
    z += u + 1 < n ? 1.37 : 1.46;
  }
  chain.push_back({6, 0, 0, z});
  const double r = 1.03, h = 0.38, deg = 3.141592653589793 / 180.0;
  for (int a = 0; a < 3; ++a)
    chain.push_back({1, r * std::cos((120.0 * a + 15.0) * deg), r * std::sin((120.0 * a + 15.0) * deg), -h});
  for (int a = 0; a < 3; ++a)
    chain.push_back({1, r * std::cos((120.0 * a + 75.0) * deg), r * std::sin((120.0 * a + 75.0) * deg), z + h});
  if (order.empty()) return chain;
  Molecule m;
  for (int a : order) m.push_back(chain[static_cast<std::size_t>(a - 1)]);
  return m;
}

// A skew chain H1-S2-S3-H4 (disulfane): S-S along y, both H-S-S angles 98
// degrees, the dihedral a right angle by construction.
inline const Molecule disulfane = {
    {1, 1.327, 1.2115, 0.0}, {16, 0.0, 1.025, 0.0}, {16, 0.0, -1.025, 0.0}, {1, 0.0, -1.2115, 1.327}};

// The keys with the one coordinate entry (i, j, k, l) deleted
// (def_del_int_coord): straight H-C-C-H without its triple 1-2-3 is the
// incomplete set of five coordinates, for 3N-5 = 7.
inline input_data::InputData keys_deleting(const std::array<int, 4>& entry,
                                           input_data::InputData keys = default_keys()) {
  for (int p = 1; p <= 4; ++p) keys.def_del_int_coord(p, 1) = entry[static_cast<std::size_t>(p - 1)];
  keys.n_del_int_coord = 1;
  keys.if_del_int_coord = true;
  return keys;
}

// The molecule as a state record whose bonds are final (run step 8 before
// the internal coordinates): atomic numbers, table masses, symbols and
// labels, geometry in bohr.
inline file_class::states molecule_state(const Molecule& m, const input_data::InputData& keys = default_keys(),
                                         const std::string& ffreq = "molecule.log") {
  file_class::states st;
  st.natom = static_cast<int>(m.size());
  st.n3 = 3 * st.natom;
  file_class::kvx_allocate(st);
  st.ffreq = rt::fit(ffreq, file_class::file_name_len);
  for (int a = 1; a <= st.natom; ++a) {
    const Atom& at = m[static_cast<std::size_t>(a - 1)];
    st.nat(a) = at.nat;
    st.x(1, a) = at.x / constants::bohr_to_angstrom;
    st.x(2, a) = at.y / constants::bohr_to_angstrom;
    st.x(3, a) = at.z / constants::bohr_to_angstrom;
  }
  st.symbol.fill(rt::fit("", file_class::symbol_len));
  lib::nat_to_symbol(st.natom, st.nat, st.symbol);
  lib::nat_to_mass(st.natom, st.nat, st.mass);
  lib::get_sym_num(st.natom, st.symbol, st.sym_num);
  for (int a = 1; a <= st.natom; ++a) {
    st.massau(a) = st.mass(a) * constants::amu_to_electron_mass;
    for (int c = 1; c <= 3; ++c) st.sqtmass(3 * (a - 1) + c) = std::sqrt(st.massau(a));
  }
  file_class::get_bond_info(st, keys);
  return st;
}

// The molecule's state with its internal coordinates built.
inline file_class::states int_coord_state(const Molecule& m, const input_data::InputData& keys = default_keys()) {
  file_class::states st = molecule_state(m, keys);
  file_class::get_int_coord(st, keys);
  return st;
}

// The defining atoms of row r, as many as its type uses, followed by zeros.
inline std::array<int, 4> row_atoms(const file_class::states& st, int r) {
  return {st.intdef(1, r), st.intdef(2, r), st.intdef(3, r), st.intdef(4, r)};
}

// --- Coordinates from their geometric definitions ---------------------------

using P3 = std::array<double, 3>;
inline P3 sub(const P3& a, const P3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline double dotp(const P3& a, const P3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline P3 crossp(const P3& a, const P3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double norm(const P3& a) { return std::sqrt(dotp(a, a)); }

// Positions in angstrom, atom a at [a - 1].
using Geometry = std::vector<P3>;

inline Geometry angstrom_positions(const file_class::states& st) {
  Geometry g(static_cast<std::size_t>(st.natom));
  for (int a = 1; a <= st.natom; ++a)
    for (int c = 1; c <= 3; ++c) g[a - 1][c - 1] = st.x(c, a) * constants::bohr_to_angstrom;
  return g;
}

// The angle between u and v, 0..pi, from atan2 of the sine and cosine.
inline double angle_between(const P3& u, const P3& v) { return std::atan2(norm(crossp(u, v)), dotp(u, v)); }

// The dihedral angle i-j-k-l (IUPAC sign: positive when, looking from j to
// k, the bond j-i turns clockwise onto the bond k-l).
inline double dihedral(const P3& xi, const P3& xj, const P3& xk, const P3& xl) {
  const P3 b1 = sub(xj, xi), b2 = sub(xk, xj), b3 = sub(xl, xk);
  const P3 n1 = crossp(b1, b2), n2 = crossp(b2, b3);
  return std::atan2(norm(b2) * dotp(b1, n2), dotp(n1, n2));
}

// The angle between the bond j-i and the plane of j, k, l, positive on the
// side of (k - j) x (l - j).
inline double out_of_plane(const P3& xi, const P3& xj, const P3& xk, const P3& xl) {
  P3 n = crossp(sub(xk, xj), sub(xl, xj));
  const double nn = norm(n);
  n = {n[0] / nn, n[1] / nn, n[2] / nn};
  const P3 u = sub(xi, xj);
  const double along = dotp(u, n);
  const P3 in_plane = {u[0] - along * n[0], u[1] - along * n[1], u[2] - along * n[2]};
  return std::atan2(along, norm(in_plane));
}

// The bending of a straight triple i-j-k along the direction p (unit,
// perpendicular to the reference axis e from j to i): the angles of the two
// bonds, each measured from the axis towards p, added; 0 when straight.
inline double bending_along(const P3& xi, const P3& xj, const P3& xk, const P3& e, const P3& p) {
  const P3 u = sub(xi, xj), v = sub(xk, xj);
  return std::atan2(dotp(p, u), dotp(e, u)) + std::atan2(dotp(p, v), -dotp(e, v));
}

// The value of a coordinate of the given type over the atoms at g; for a
// linear bend, the bending along p of bending_along (e and p taken from the
// reference geometry), which the set holds plus pi.
struct Coordinate {
  int type;
  std::array<int, 4> atoms;
  P3 e{}, p{};  // linear bends only
  double value(const Geometry& g) const {
    auto x = [&](int n) { return g[static_cast<std::size_t>(atoms[n] - 1)]; };
    switch (type) {
      case 1: return norm(sub(x(0), x(1)));
      case 2: return bending_along(x(0), x(1), x(2), e, p);
      case 3: return angle_between(sub(x(0), x(1)), sub(x(2), x(1)));
      case 5: return out_of_plane(x(0), x(1), x(2), x(3));
      default: return dihedral(x(0), x(1), x(2), x(3));
    }
  }
};

// Row r of the state as a Coordinate. A linear bend has two rows, one after
// the other: the first bends along p, the part of (1, 1, 0)/sqrt(2)
// perpendicular to the bond j-i, the second along e x p.
inline Coordinate coordinate_of(const file_class::states& st, int r) {
  Coordinate c{st.iztype(r), row_atoms(st, r)};
  if (c.type == 2) {
    const Geometry g = angstrom_positions(st);
    P3 e = sub(g[c.atoms[0] - 1], g[c.atoms[1] - 1]);
    const double d = norm(e);
    e = {e[0] / d, e[1] / d, e[2] / d};
    const double w = std::sqrt(0.5);
    const double along = e[0] * w + e[1] * w;
    P3 p = {w - along * e[0], w - along * e[1], -along * e[2]};
    const double pn = norm(p);
    c.e = e;
    c.p = {p[0] / pn, p[1] / pn, p[2] / pn};
    if (r > 1 && st.iztype(r - 1) == 2 && row_atoms(st, r - 1) == c.atoms) c.p = crossp(e, c.p);
  }
  return c;
}

// A 3 x 3 matrix by rows.
using Turn = std::array<std::array<double, 3>, 3>;

// The molecule with every position r replaced by turn r.
inline Molecule turned(const Molecule& m, const Turn& turn) {
  Molecule t = m;
  for (Atom& a : t) {
    const double r[3] = {a.x, a.y, a.z};
    double* out[3] = {&a.x, &a.y, &a.z};
    for (int c = 0; c < 3; ++c) *out[c] = turn[c][0] * r[0] + turn[c][1] * r[1] + turn[c][2] * r[2];
  }
  return t;
}

// The difference of two values of a coordinate; angles wrapped into
// (-pi, pi] so that a torsion near pi differentiates across the branch.
inline double value_difference(int type, double a, double b) {
  double d = a - b;
  if (type != 1) d = std::remainder(d, 2.0 * 3.141592653589793);
  return d;
}

}  // namespace kvx_test

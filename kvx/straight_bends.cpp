#include "kvx/straight_bends.hpp"

#include <cmath>
#include <vector>

#include "geometry/projection.hpp"
#include "math/diag_symm.hpp"
#include "math/math.hpp"
#include "math/vec3.hpp"

namespace file_class {

namespace {

double dot3(const math::Vec3& p, const math::Vec3& q) { return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]; }

// The displacement of atom a in mode i (mass-weighted, as cm holds it).
math::Vec3 atom_block(const states& st, int i, int a) {
  return {st.cm(3 * a - 2, i), st.cm(3 * a - 1, i), st.cm(3 * a, i)};
}

// The geometry of `other` about its centre of mass under the masses of st.
std::vector<math::Vec3> centred_positions(const states& st, const states& other) {
  const int n = st.natom;
  math::Vec3 centre{};
  double total = 0.0;
  for (int a = 1; a <= n; ++a) {
    total += st.massau(a);
    for (int c = 0; c < 3; ++c) centre[c] += st.massau(a) * other.x(c + 1, a);
  }
  std::vector<math::Vec3> p(static_cast<std::size_t>(n));
  for (int a = 1; a <= n; ++a)
    for (int c = 0; c < 3; ++c) p[static_cast<std::size_t>(a - 1)][c] = other.x(c + 1, a) - centre[c] / total;
  return p;
}

// The direction across the axis in which the atoms at p lie farthest from
// the line along axis through their centre (mass-weighted); false when they
// all lie on that line.
bool bending_direction(const states& st, const std::vector<math::Vec3>& p, const math::Vec3& axis,
                       math::Vec3& u) {
  rt::Array<double, 2> spread("spread across the axis", 3, 3);
  for (int a = 1; a <= st.natom; ++a) {
    const math::Vec3& r = p[static_cast<std::size_t>(a - 1)];
    const double along = dot3(r, axis);
    const math::Vec3 across = {r[0] - along * axis[0], r[1] - along * axis[1], r[2] - along * axis[2]};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) spread(i, j) += st.massau(a) * across[i - 1] * across[j - 1];
  }
  rt::Array<double, 1> value("spread", 3);
  rt::Array<double, 2> vector("directions", 3, 3);
  int info = 0;
  lib::diag_symm(3, spread, value, vector, info);
  if (!(value(3) > 0.0)) return false;
  u = {vector(1, 3), vector(2, 3), vector(3, 3)};
  return true;
}

// The share of mode i's (unit) length that moves the atoms along direction.
double share_along(const states& st, int i, const math::Vec3& direction) {
  double sum = 0.0;
  for (int a = 1; a <= st.natom; ++a) {
    const double t = dot3(atom_block(st, i, a), direction);
    sum += t * t;
  }
  return sum;
}

// The share of mode i turned a quarter turn about the axis that lies along
// mode j: each atom's displacement a x d, the displacement across the axis
// turned by 90 degrees about it. The two components of one bend of a
// straight molecule are each other so turned (overlap 1 but for its sign);
// modes of different bends, and stretches, have none of it.
double quarter_turn_overlap(const states& st, int i, int j, const math::Vec3& axis) {
  double sum = 0.0;
  for (int a = 1; a <= st.natom; ++a) sum += dot3(math::v3_cross(axis, atom_block(st, i, a)), atom_block(st, j, a));
  return std::fabs(sum);
}

// A signed squared frequency (an imaginary one negative) and back.
double signed_square(double f) { return f * std::fabs(f); }
double signed_root(double q) { return std::copysign(std::sqrt(std::fabs(q)), q); }

// Turns modes i and j within their plane so that mode i moves the atoms
// along v alone and mode j not at all along v. Each turned mode gets the
// frequency of its own curvature, c^T H c: cos^2 of its own eigenvalue and
// sin^2 of the other's (the two modes are eigenvectors, whose cross term is
// zero). A degenerate pair keeps its frequencies; a split one (a Hessian
// from finite differences or a run without symmetry) so carries into each
// turned mode the curvature along it, and the reorganization energy of the
// mode that carries the whole bend is that of the displacement itself.
void turn_pair_across(states& st, int i, int j, const math::Vec3& v) {
  double wii = 0.0, wjj = 0.0, wij = 0.0;
  for (int a = 1; a <= st.natom; ++a) {
    const double ti = dot3(atom_block(st, i, a), v);
    const double tj = dot3(atom_block(st, j, a), v);
    wii += ti * ti;
    wjj += tj * tj;
    wij += ti * tj;
  }
  // cos(t) mode i + sin(t) mode j has its largest share along v.
  const double t = 0.5 * std::atan2(2.0 * wij, wii - wjj);
  const double c = std::cos(t), s = std::sin(t);
  for (int k = 1; k <= st.n3; ++k) {
    const double ci = st.cm(k, i), cj = st.cm(k, j);
    st.cm(k, i) = c * ci + s * cj;
    st.cm(k, j) = -s * ci + c * cj;
  }
  if (st.freq(i) != st.freq(j)) {
    const double qi = signed_square(st.freq(i)), qj = signed_square(st.freq(j));
    st.freq(i) = signed_root(c * c * qi + s * s * qj);
    st.freq(j) = signed_root(s * s * qi + c * c * qj);
  }
  lib::sort_vec_large(st.n3, 1, &st.cm(1, i), st.n3);
  lib::sort_vec_large(st.n3, 1, &st.cm(1, j), st.n3);
}

bool one_label(const states& st) {
  for (int i = 2; i <= st.n3; ++i)
    if (st.irrep(i) != st.irrep(1)) return false;
  return true;
}

// Mode `from` becomes mode `to` (to < from), the modes between move up.
void move_mode_down(states& st, int from, int to) {
  const int n3 = st.n3;
  std::vector<double> column(static_cast<std::size_t>(n3));
  for (int k = 1; k <= n3; ++k) column[static_cast<std::size_t>(k - 1)] = st.cm(k, from);
  const double f = st.freq(from);
  const std::string label = st.irrep(from);
  for (int i = from; i > to; --i) {
    for (int k = 1; k <= n3; ++k) st.cm(k, i) = st.cm(k, i - 1);
    st.freq(i) = st.freq(i - 1);
    st.irrep(i) = st.irrep(i - 1);
  }
  for (int k = 1; k <= n3; ++k) st.cm(k, to) = column[static_cast<std::size_t>(k - 1)];
  st.freq(to) = f;
  st.irrep(to) = label;
}

}  // namespace

void orient_straight_bends(rt::Array<states, 1>& this_) {
  if (this_(1).linear == this_(2).linear) return;
  states& straight = this_(1).linear ? this_(1) : this_(2);
  const states& bent = this_(1).linear ? this_(2) : this_(1);
  const int n3 = straight.n3;
  const int first = first_vibration(straight);
  if (bent.natom != straight.natom || n3 < first + 1) return;

  const math::Vec3 axis = lib::linearity(straight.natom, straight.massau, straight.x).axis;
  const std::vector<math::Vec3> p = centred_positions(straight, bent);
  math::Vec3 u{};
  if (!bending_direction(straight, p, axis, u)) return;
  const math::Vec3 v = math::v3_normlize(math::v3_cross(axis, u));

  // The bends, in mode order; each is paired with the later bend that is
  // most nearly it turned a quarter turn about the axis, when that bend is
  // more than half so. The pairs are found by what they are, the two
  // components of one bend, not by their frequencies, which a Hessian from
  // finite differences or a run without symmetry splits by a few per cent.
  std::vector<int> bends;
  for (int i = first; i <= n3; ++i)
    if (share_along(straight, i, axis) < 0.5) bends.push_back(i);
  std::vector<bool> paired(bends.size(), false);
  std::vector<int> across;
  for (std::size_t b = 0; b < bends.size(); ++b) {
    if (paired[b]) continue;
    const int i = bends[b];
    std::size_t partner = b;
    double best = bend_partner_overlap;
    for (std::size_t c = b + 1; c < bends.size(); ++c) {
      if (paired[c]) continue;
      const double overlap = quarter_turn_overlap(straight, i, bends[c], axis);
      if (overlap > best) {
        best = overlap;
        partner = c;
      }
    }
    if (partner == b) continue;
    const int j = bends[partner];
    if (straight.irrep(i) != straight.irrep(j)) continue;
    paired[b] = paired[partner] = true;
    turn_pair_across(straight, i, j, v);
    across.push_back(i);
  }
  if (across.empty() || !one_label(straight)) return;

  // The bent state's rotation about the axis, in the straight state's
  // mass-weighted coordinates.
  std::vector<double> rotation(static_cast<std::size_t>(n3));
  double length = 0.0;
  for (int a = 1; a <= straight.natom; ++a) {
    const math::Vec3 r = math::v3_cross(axis, p[static_cast<std::size_t>(a - 1)]);
    const double s = std::sqrt(straight.massau(a));
    for (int c = 0; c < 3; ++c) {
      rotation[static_cast<std::size_t>(3 * a - 3 + c)] = s * r[c];
      length += (s * r[c]) * (s * r[c]);
    }
  }
  int nearest = across.front();
  double best = -1.0;
  for (const int i : across) {
    double overlap = 0.0;
    for (int k = 1; k <= n3; ++k) overlap += straight.cm(k, i) * rotation[static_cast<std::size_t>(k - 1)];
    overlap = std::fabs(overlap) / std::sqrt(length);
    if (overlap > best) {
      best = overlap;
      nearest = i;
    }
  }
  if (nearest != first) move_mode_down(straight, nearest, first);
}

}  // namespace file_class

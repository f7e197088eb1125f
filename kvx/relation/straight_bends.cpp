#include "kvx/relation/straight_bends.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "geometry/constants.hpp"
#include "geometry/projection.hpp"
#include "kvx/state/normal_modes.hpp"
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

// A turn about the straight axis that moves no atom farther than this
// (bohr: half a unit of the fifth decimal of an angstrom, the rounding of
// the coarsest prints) is not taken: the files cannot tell such a turn, and
// at the least the reorganization energy changes with its square.
constexpr double printed_position = 0.5e-5 / constants::bohr_to_angstrom;

math::Mat3 transposed(const math::Mat3& r) {
  math::Mat3 t;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) t(i, j) = r(j, i);
  return t;
}

math::Vec3 times(const math::Mat3& r, const math::Vec3& v) {
  math::Vec3 w{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) w[static_cast<std::size_t>(i - 1)] += r(i, j) * v[static_cast<std::size_t>(j - 1)];
  return w;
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
    paired[b] = paired[partner] = true;
    if (straight.irrep(i) == straight.irrep(j)) {
      turn_pair_across(straight, i, j, v);
      across.push_back(i);
    } else {
      across.push_back(share_along(straight, i, v) >= share_along(straight, j, v) ? i : j);
    }
  }
  if (across.empty()) return;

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
  if (nearest == first) return;
  // Mode nearest becomes mode first, the modes between move up.
  std::vector<int> order(static_cast<std::size_t>(n3));
  std::iota(order.begin(), order.end(), 1);
  std::rotate(order.begin() + (first - 1), order.begin() + (nearest - 1), order.begin() + nearest);
  reorder_modes(straight, order, false);
}

AxisTurn split_bend_turn(const rt::Array<states, 1>& this_, const math::Mat3& rot,
                         const std::optional<math::Vec3>& species) {
  AxisTurn result;
  result.rotation = rot;
  if (this_(1).linear == this_(2).linear) return result;
  const int s = this_(1).linear ? 1 : 2;
  const states& straight = this_(s);
  const states& bent = this_(3 - s);
  const int n = straight.natom, n3 = straight.n3;
  if (bent.natom != n || n < 2) return result;
  result.straight = s;

  // Both in the straight state's frame: the bent state's geometry as the
  // Eckart rotation puts it beside state 2 (the straight state 2) or as the
  // straight state 1 stands before it is turned.
  const math::Mat3 to_straight = s == 2 ? rot : transposed(rot);
  const math::Vec3 axis = lib::linearity(n, straight.massau, straight.x).axis;
  // The mass-weighted displacement d(phi) = w + cos phi q + sin phi r:
  // along the axis (w, with the straight geometry taken away), across it
  // (q) and across it a quarter turn on (r).
  std::vector<double> w(static_cast<std::size_t>(n3)), q(w.size()), r(w.size());
  std::vector<math::Vec3> bent_here(static_cast<std::size_t>(n));
  double farthest = 0.0;
  for (int a = 1; a <= n; ++a) {
    const math::Vec3 y = times(to_straight, {bent.x(1, a), bent.x(2, a), bent.x(3, a)});
    bent_here[static_cast<std::size_t>(a - 1)] = y;
    const double along = dot3(axis, y);
    const math::Vec3 turned = math::v3_cross(axis, y);
    double across2 = 0.0;
    for (int c = 1; c <= 3; ++c) {
      const std::size_t k = static_cast<std::size_t>(3 * a - 3 + c - 1);
      const double m = straight.sqtmass(3 * a - 3 + c);
      const double across = y[static_cast<std::size_t>(c - 1)] - along * axis[static_cast<std::size_t>(c - 1)];
      w[k] = m * (along * axis[static_cast<std::size_t>(c - 1)] - straight.x(c, a));
      q[k] = m * across;
      r[k] = m * turned[static_cast<std::size_t>(c - 1)];
      across2 += across * across;
    }
    farthest = std::fmax(farthest, std::sqrt(across2));
  }
  // H w, H q, H r; then the quadratic forms.
  std::vector<double> hw(w.size(), 0.0), hq(w.size(), 0.0), hr(w.size(), 0.0);
  for (int j = 1; j <= n3; ++j) {
    const std::size_t jj = static_cast<std::size_t>(j - 1);
    for (int i = 1; i <= n3; ++i) {
      const double h = straight.fcm(i, j);
      const std::size_t ii = static_cast<std::size_t>(i - 1);
      hw[ii] += h * w[jj];
      hq[ii] += h * q[jj];
      hr[ii] += h * r[jj];
    }
  }
  double ww = 0, qq = 0, rr = 0, qr = 0;
  for (std::size_t k = 0; k < w.size(); ++k) {
    ww += w[k] * hw[k];
    qq += q[k] * hq[k];
    rr += r[k] * hr[k];
    qr += 0.5 * (q[k] * hr[k] + r[k] * hq[k]);
  }
  // Twice lambda is c + 2 wq cos phi + 2 wr sin phi + s cos 2 (phi - t).
  // The first harmonic couples motion along the axis to motion across it,
  // which a straight molecule's Hessian does not (the two belong to
  // different species of every straight molecule): what is left of it is
  // rounding, and the half turn about the axis leaves lambda as it is. The
  // second is the split: the least lies at phi = t / 2 + pi / 2 and half a
  // turn on; the smaller of the two turns is taken.
  const double bending = 0.5 * (qq + rr);
  const double a2 = 0.5 * (qq - rr), b2 = qr;
  const double split = std::sqrt(a2 * a2 + b2 * b2);
  const bool splits = bending > 0.0 && split > split_bend_limit * bending;
  // The turns that lay the bent state's plane along the straight state's
  // symmetry species, each a quarter turn from the next.
  std::vector<double> onto_species;
  math::Vec3 u0{};
  if (species && bending_direction(straight, bent_here, axis, u0)) {
    const double psi = std::atan2(dot3(math::v3_cross(*species, u0), axis), dot3(*species, u0));
    for (int k = 0; k < 4; ++k) onto_species.push_back(std::remainder(-psi + 0.5 * math::pi * k, 2.0 * math::pi));
  }
  const auto turned_by = [&](double phi) {
    // Turning the bent state by phi about the straight axis is turning the
    // straight state by -phi about it.
    return s == 2 ? math::product(math::turn_about(axis, phi), rot) : math::product(rot, math::turn_about(axis, -phi));
  };
  if (!splits) {
    // The bends are alike in every direction across the axis: where the
    // straight state's modes are laid by symmetry already, the bent state
    // bends along one of its species, the smallest of the turns.
    if (onto_species.empty()) return result;
    double phi = onto_species.front();
    for (double t : onto_species)
      if (std::fabs(t) < std::fabs(phi)) phi = t;
    if (!(2.0 * std::fabs(std::sin(0.5 * phi)) * farthest > printed_position)) return result;
    result.onto_species = true;
    result.angle = phi;
    result.rotation = turned_by(phi);
    return result;
  }

  result.applies = true;
  double phi = 0.5 * (std::atan2(b2, a2) + math::pi);
  if (phi > 0.5 * math::pi) phi -= math::pi;
  // Laid by symmetry, the bent state bends along the species axis of the
  // lesser reorganization energy (of two half a turn apart, the smaller
  // turn): the Hessian keeps no coupling across the species.
  if (!onto_species.empty()) {
    const auto twice_lambda = [&](double t) { return a2 * std::cos(2.0 * t) + b2 * std::sin(2.0 * t); };
    phi = onto_species.front();
    for (double t : onto_species) {
      const double gain = twice_lambda(phi) - twice_lambda(t);
      if (gain > split_bend_limit * split || (!(gain < -split_bend_limit * split) && std::fabs(t) < std::fabs(phi)))
        phi = t;
    }
  }
  result.angle = phi;
  const double to_cm = 0.5 * constants::hartree_to_wavenumber;
  result.least = to_cm * (ww + bending - split);
  result.most = to_cm * (ww + bending + split);
  // The bent state's atoms move by 2 sin(phi / 2) times their distance from
  // the axis.
  if (!(2.0 * std::fabs(std::sin(0.5 * result.angle)) * farthest > printed_position)) {
    result.angle = 0.0;
    return result;
  }
  result.rotation = turned_by(result.angle);
  return result;
}

SplitAxes split_axes(const states& st) {
  SplitAxes result;
  const int n = st.natom;
  if (n < 2 || !st.fc.allocated()) return result;
  const math::Vec3 a = lib::linearity(n, st.massau, st.x).axis;
  result.axis = a;
  const int k = math::largest_component(a);
  math::Vec3 e{};
  e[static_cast<std::size_t>((k + 1) % 3)] = 1.0;
  const double along = dot3(e, a);
  e = math::v3_normlize({e[0] - along * a[0], e[1] - along * a[1], e[2] - along * a[2]});
  const math::Vec3 f = math::v3_cross(a, e);
  result.first = e;

  // Per atom pair the e-e, f-f and e-f elements of the mass-weighted
  // Hessian: p = |(F - E) / 2|^2, q = |C_sym|^2, r = <(F - E) / 2, C_sym>,
  // and the mean curvature |(E + F) / 2|^2 (Frobenius, over atom pairs).
  const auto h = [&st](int a1, const math::Vec3& u, int b1, const math::Vec3& w) {
    double sum = 0.0;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) {
        const int r = 3 * a1 - 3 + i, c = 3 * b1 - 3 + j;
        sum += u[static_cast<std::size_t>(i - 1)] * st.fc(r, c) / (st.sqtmass(r) * st.sqtmass(c)) *
               w[static_cast<std::size_t>(j - 1)];
      }
    return sum;
  };
  double p = 0.0, q = 0.0, r = 0.0, mean = 0.0, trace_e = 0.0, trace_f = 0.0;
  for (int a1 = 1; a1 <= n; ++a1)
    for (int b1 = 1; b1 <= n; ++b1) {
      const double ee = h(a1, e, b1, e), ff = h(a1, f, b1, f);
      const double cs = 0.5 * (h(a1, e, b1, f) + h(b1, e, a1, f));
      const double half_difference = 0.5 * (ff - ee);
      p += half_difference * half_difference;
      q += cs * cs;
      r += half_difference * cs;
      mean += 0.25 * (ee + ff) * (ee + ff);
      if (a1 == b1) {
        trace_e += ee;
        trace_f += ff;
      }
    }
  if (!(mean > 0.0)) return result;
  result.anisotropy = std::sqrt((p + q) / mean);
  result.split = result.anisotropy > split_bend_limit;
  result.coupling = std::sqrt(q / mean);
  // The coupling left after a turn by phi is |sin 2phi D + cos 2phi C|^2,
  // least at 4 phi = atan2(-2r, p - q).
  const double phi = 0.25 * std::atan2(-2.0 * r, p - q);
  result.turn = phi;
  const double c = std::cos(phi), s = std::sin(phi);
  const math::Vec3 e1 = {c * e[0] + s * f[0], c * e[1] + s * f[1], c * e[2] + s * f[2]};
  const math::Vec3 f1 = {c * f[0] - s * e[0], c * f[1] - s * e[1], c * f[2] - s * e[2]};
  // The mean curvature along e1 and f1 from the frame's own: the diagonal
  // blocks turn as c^2 E + s^2 F + 2 c s C.
  double cross = 0.0;
  for (int a1 = 1; a1 <= n; ++a1) cross += h(a1, e, a1, f);
  const double along_e1 = c * c * trace_e + s * s * trace_f + 2.0 * c * s * cross;
  const double along_f1 = s * s * trace_e + c * c * trace_f - 2.0 * c * s * cross;
  result.softer = along_f1 < along_e1 ? f1 : e1;
  return result;
}

std::optional<SpeciesAxis> blocking_direction(const rt::Array<states, 1>& this_, int i, bool aligned) {
  const states& st = this_(i);
  if (!st.linear) return std::nullopt;
  const states& other = this_(3 - i);
  if (aligned && !other.linear && other.natom == st.natom) {
    const math::Vec3 axis = lib::linearity(st.natom, st.massau, st.x).axis;
    math::Vec3 u{};
    if (bending_direction(st, centred_positions(st, other), axis, u)) return SpeciesAxis{u, plane_slack};
  }
  const SplitAxes split = split_axes(st);
  // A turn by t couples the split axes by sin 2t times the split.
  if (split.split) return SpeciesAxis{split.softer, split_axes_rounding / split.anisotropy};
  return std::nullopt;
}

std::optional<math::Vec3> species_axis(const rt::Array<states, 1>& this_, bool blocked) {
  if (this_(1).linear == this_(2).linear) return std::nullopt;
  const states& straight = this_(1).linear ? this_(1) : this_(2);
  const SplitAxes split = split_axes(straight);
  if (split.split) return split.softer;
  if (!blocked || !straight.cm.allocated()) return std::nullopt;
  const math::Vec3 axis = lib::linearity(straight.natom, straight.massau, straight.x).axis;
  for (int i = first_vibration(straight); i <= straight.n3; ++i) {
    if (!(share_along(straight, i, axis) < 0.5)) continue;
    // The atoms' moves across the axis: one direction for a mode of one
    // species.
    rt::Array<double, 2> spread("moves across the axis", 3, 3);
    for (int a = 1; a <= straight.natom; ++a) {
      const math::Vec3 d = atom_block(straight, i, a);
      const double along = dot3(d, axis);
      const math::Vec3 across = {d[0] - along * axis[0], d[1] - along * axis[1], d[2] - along * axis[2]};
      for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) spread(r, c) += across[static_cast<std::size_t>(r - 1)] * across[static_cast<std::size_t>(c - 1)];
    }
    rt::Array<double, 1> value("spread", 3);
    rt::Array<double, 2> vector("directions", 3, 3);
    int info = 0;
    lib::diag_symm(3, spread, value, vector, info);
    if (value(3) > 0.0) return math::Vec3{vector(1, 3), vector(2, 3), vector(3, 3)};
  }
  return std::nullopt;
}

}  // namespace file_class

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "math/diag_symm.hpp"
#include "math/math.hpp"
#include "math/rotn.hpp"
#include "math/vec3.hpp"
#include "rt/array.hpp"
#include "symmetry/counted_view.hpp"
#include "symmetry/point_group.hpp"
#include "symmetry/symmetry1.hpp"

namespace lib {

using symmetry_views::counted_view;

namespace {

// A pair of axes whose moments leave them free to turn far enough to move
// the farthest atom by this fraction of the tolerance is searched.
constexpr double open_fraction = 0.1;
// Two candidate frames (or turns) closer than this are one.
constexpr double same_frame = 1e-10;

double dot(const math::Vec3& a, const math::Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm(const math::Vec3& a) { return std::sqrt(dot(a, a)); }
math::Vec3 scaled(const math::Vec3& a, double f) { return {a[0] * f, a[1] * f, a[2] * f}; }
math::Vec3 cross(const math::Vec3& a, const math::Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// A direction that a symmetry element may lie along, with the error its
// atoms' positions (each within the tolerance of its symmetric place) allow.
struct Direction {
  math::Vec3 v;   // as built from the atoms, not normalised
  double error;   // the largest error of v
};

// Where a symmetry element of a molecule can lie, from its atoms: a half
// turn's axis passes through the atoms on it and through the midpoint of
// every two atoms it exchanges, a mirror's normal runs along the difference
// of every two atoms it exchanges. Two atoms can be exchanged only when they
// are of one element and mass and lie equally far from the centre (to
// twice the tolerance).
std::vector<Direction> element_directions(int n, const std::vector<math::Vec3>& r,
                                          const rt::View<const int, 1>& nat,
                                          const rt::View<const double, 1>& mass, double tol) {
  std::vector<Direction> d;
  std::vector<int> by_distance(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) by_distance[static_cast<std::size_t>(i)] = i;
  const auto dist = [&](int i) { return norm(r[static_cast<std::size_t>(i)]); };
  std::stable_sort(by_distance.begin(), by_distance.end(), [&](int a, int b) { return dist(a) < dist(b); });
  for (int i = 0; i < n; ++i)
    if (dist(i) > tol) d.push_back({r[static_cast<std::size_t>(i)], tol});
  for (std::size_t p = 0; p < by_distance.size(); ++p) {
    const int i = by_distance[p];
    for (std::size_t q = p + 1; q < by_distance.size(); ++q) {
      const int j = by_distance[q];
      if (dist(j) - dist(i) > 2.0 * tol) break;
      if (nat(i + 1) != nat(j + 1) || mass(i + 1) != mass(j + 1)) continue;
      const math::Vec3& a = r[static_cast<std::size_t>(i)];
      const math::Vec3& b = r[static_cast<std::size_t>(j)];
      const math::Vec3 mid = {0.5 * (a[0] + b[0]), 0.5 * (a[1] + b[1]), 0.5 * (a[2] + b[2])};
      const math::Vec3 diff = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
      if (norm(mid) > tol) d.push_back({mid, tol});
      if (norm(diff) > 2.0 * tol) d.push_back({diff, 2.0 * tol});
    }
  }
  return d;
}

// The order of the group that the operation search finds in the frame f
// (rows: the new axes), 1 for a set of operations that is no group. The
// search's rules, without its tables: operation D of D2h in the frame f is
// G = f^T D f in the current axes, and an atom's image can only be an atom
// of its element and mass whose distance from the centre is its own to
// within tol (its shell), tried in ascending number as the search tries
// them; the images must pair the atoms off. A frame that misses an
// operation costs a few distances per operation.
class FrameOrder {
public:
  FrameOrder(int n, const std::vector<math::Vec3>& r, const rt::View<const int, 1>& nat,
             const rt::View<const double, 1>& mass, double tol)
      : n_(n), r_(r), tol_(tol), shell_(static_cast<std::size_t>(n)), image_(static_cast<std::size_t>(n) + 1) {
    // The distances from the centre are the rotations' invariants; a little
    // beyond tol, so that rounding leaves no image outside its shell.
    const double wide = tol * (1.0 + 1e-9);
    std::vector<double> length(static_cast<std::size_t>(n));
    std::vector<int> by_length(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      length[static_cast<std::size_t>(i)] = norm(r[static_cast<std::size_t>(i)]);
      by_length[static_cast<std::size_t>(i)] = i;
    }
    std::stable_sort(by_length.begin(), by_length.end(), [&](int a, int b) {
      return length[static_cast<std::size_t>(a)] < length[static_cast<std::size_t>(b)];
    });
    for (std::size_t p = 0; p < by_length.size(); ++p) {
      const int i = by_length[p];
      std::vector<int>& shell = shell_[static_cast<std::size_t>(i)];
      for (std::size_t q = p; q-- > 0;) {
        const int j = by_length[q];
        if (length[static_cast<std::size_t>(i)] - length[static_cast<std::size_t>(j)] > wide) break;
        if (nat(i + 1) == nat(j + 1) && mass(i + 1) == mass(j + 1)) shell.push_back(j);
      }
      for (std::size_t q = p; q < by_length.size(); ++q) {
        const int j = by_length[q];
        if (length[static_cast<std::size_t>(j)] - length[static_cast<std::size_t>(i)] > wide) break;
        if (nat(i + 1) == nat(j + 1) && mass(i + 1) == mass(j + 1)) shell.push_back(j);
      }
      // Tried in ascending number, as the search tries them.
      std::sort(shell.begin(), shell.end());
    }
  }

  int operator()(const math::Mat3& f) {
    const int npg = group(f);
    return npg == 1 ? 1 : symmetry1::nrep(npg);
  }

  // The number of the group (search_pg) found in the frame f.
  int group(const math::Mat3& f) {
    std::array<bool, 8> op{};
    op[0] = true;
    int nop = 1;
    for (int k = 2; k <= symmetry1::n_search_ops; ++k) {
      const math::Mat3& d = symmetry1::symm_op(k);
      math::Mat3 g;
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
          for (int c = 1; c <= 3; ++c) g(i, j) += f(c, i) * d(c, c) * f(c, j);
      if (holds(g)) {
        op[static_cast<std::size_t>(k - 1)] = true;
        ++nop;
      }
    }
    int npg = 1;
    search_pg(nop, op, npg);
    return npg;
  }

private:
  bool holds(const math::Mat3& g) {
    std::fill(image_.begin(), image_.end(), 0);
    for (int i = 0; i < n_; ++i) {
      const math::Vec3& a = r_[static_cast<std::size_t>(i)];
      math::Vec3 p{};
      for (int c = 0; c < 3; ++c)
        p[static_cast<std::size_t>(c)] = g(c + 1, 1) * a[0] + g(c + 1, 2) * a[1] + g(c + 1, 3) * a[2];
      int match = 0;
      for (int j : shell_[static_cast<std::size_t>(i)]) {
        const math::Vec3& b = r_[static_cast<std::size_t>(j)];
        const double dist = std::sqrt((p[0] - b[0]) * (p[0] - b[0]) + (p[1] - b[1]) * (p[1] - b[1]) +
                                      (p[2] - b[2]) * (p[2] - b[2]));
        if (dist <= tol_) {
          match = j + 1;
          break;
        }
      }
      if (match == 0) return false;
      image_[static_cast<std::size_t>(i + 1)] = match;
      image_[static_cast<std::size_t>(match)] = i + 1;
    }
    for (int i = 1; i <= n_; ++i) {
      const int j = image_[static_cast<std::size_t>(i)];
      if (j < 1 || image_[static_cast<std::size_t>(j)] != i) return false;
    }
    return true;
  }

  int n_;
  const std::vector<math::Vec3>& r_;
  double tol_;
  std::vector<std::vector<int>> shell_;  // per atom: the atoms that may be its image
  std::vector<int> image_;               // the image of atom i (from 1) under one operation
};

// The order of the group that the operation search itself finds in the
// frame f.
int searched_order(int n, const rt::View<const double, 2>& x, const rt::View<const int, 1>& nat,
                   const rt::View<const double, 1>& mass, double tol, const math::Mat3& f) {
  rt::Array<double, 2> y("turned geometry", 3, n);
  for (int a = 1; a <= n; ++a)
    for (int k = 1; k <= 3; ++k) y(k, a) = x(k, a);
  rotn(n, f, y);
  rt::Array<int, 2> jreln("jreln", n, 8);
  rt::Array<int, 2> jreln3("jreln3", 3 * n, 8);
  search_op1(n, y, nat, mass, jreln, jreln3, tol);
  const int npg = symmetry1::run_state.npg;
  return npg == 1 ? 1 : symmetry1::nrep(npg);
}

// The proper frame made of the three orthonormal vectors e, each put in the
// slot of the axis it lies nearest (the permutation and signs of greatest
// trace): the frame nearest to the current one among those the vectors make.
math::Mat3 nearest_frame(const std::array<math::Vec3, 3>& e) {
  static constexpr int perms[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
  math::Mat3 best;
  double best_trace = -std::numeric_limits<double>::infinity();
  for (int p = 0; p < 6; ++p) {
    const double parity = p < 3 ? 1.0 : -1.0;
    for (int s = 0; s < 8; ++s) {
      const double sign[3] = {(s & 1) ? -1.0 : 1.0, (s & 2) ? -1.0 : 1.0, (s & 4) ? -1.0 : 1.0};
      if (sign[0] * sign[1] * sign[2] * parity < 0.0) continue;
      double trace = 0.0;
      for (int k = 0; k < 3; ++k) trace += sign[k] * e[static_cast<std::size_t>(perms[p][k])][static_cast<std::size_t>(k)];
      if (!(trace > best_trace)) continue;
      best_trace = trace;
      for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c)
          best(k + 1, c + 1) = sign[k] * e[static_cast<std::size_t>(perms[p][k])][static_cast<std::size_t>(c)];
    }
  }
  return best;
}

double trace(const math::Mat3& f) { return f(1, 1) + f(2, 2) + f(3, 3); }

bool same(const math::Mat3& a, const math::Mat3& b) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      if (std::fabs(a(i, j) - b(i, j)) > same_frame) return false;
  return true;
}

// The atoms onto which turning the atoms r about the unit axis a by a full
// turn over `fold` carries each atom (image[i], 0-based), each onto an atom
// of its element and mass within tol; empty where some atom has none, or
// two go onto one.
std::vector<int> turn_images(const std::vector<math::Vec3>& r, const rt::View<const int, 1>& nat,
                             const rt::View<const double, 1>& mass, double tol, const math::Vec3& a, int fold) {
  const math::Mat3 turn = math::turn_about(a, 2.0 * math::pi / fold);
  const std::size_t n = r.size();
  std::vector<int> image(n, -1);
  for (std::size_t i = 0; i < n; ++i) {
    math::Vec3 p{};
    for (int c = 0; c < 3; ++c)
      for (int d = 0; d < 3; ++d) p[static_cast<std::size_t>(c)] += turn(c + 1, d + 1) * r[i][static_cast<std::size_t>(d)];
    for (std::size_t j = 0; j < n && image[i] < 0; ++j) {
      const int a1 = static_cast<int>(i) + 1, b1 = static_cast<int>(j) + 1;
      if (nat(a1) != nat(b1) || mass(a1) != mass(b1)) continue;
      if (std::hypot(p[0] - r[j][0], p[1] - r[j][1], p[2] - r[j][2]) <= tol) image[i] = static_cast<int>(j);
    }
    if (image[i] < 0) return {};
  }
  // A turn carries the atoms onto one another one to one; a tolerance as
  // wide as the atoms' distances could send two onto one.
  std::vector<bool> reached(n, false);
  for (const int j : image) {
    if (reached[static_cast<std::size_t>(j)]) return {};
    reached[static_cast<std::size_t>(j)] = true;
  }
  return image;
}

bool has_turn_axis(const std::vector<math::Vec3>& r, const rt::View<const int, 1>& nat,
                   const rt::View<const double, 1>& mass, double tol, const math::Vec3& a, int fold) {
  return !turn_images(r, nat, mass, tol, a, fold).empty();
}

// The frame of a symmetric top as its atoms and masses settle it. A top
// (an axis d of three- to sixfold turns, through an atom or along an axis
// of f) has two equal moments across d: its frame's two axes across d are
// the rounding's choice, and with a nearly spherical top (a methane with
// one heavier hydrogen) even the moments' order, so a group element of D2h
// across d (a mirror's normal, a twofold axis) stands in one slot or
// another from file to file, and the group gets another label. Settled:
// d in the first slot where its moment is the smaller (a prolate top), the
// third where it is the larger; across it, in the earlier of the other two
// slots the direction towards an atom whose plane with d holds most atoms
// (a mirror plane of the top), in the later the direction across both.
// Nothing (f) where the atoms give no top, or the settled frame finds
// another group order than f.
math::Mat3 settled_top_frame(const math::Mat3& f, const std::vector<math::Vec3>& r,
                             const rt::View<const int, 1>& nat, const rt::View<const double, 1>& mass, double tol,
                             FrameOrder& order_in) {
  constexpr int most_fold = 6;
  std::vector<math::Vec3> candidates;
  for (int k = 1; k <= 3; ++k) candidates.push_back({f(k, 1), f(k, 2), f(k, 3)});
  for (const math::Vec3& x : r)
    if (norm(x) > tol) candidates.push_back(scaled(x, 1.0 / norm(x)));
  math::Vec3 d{};
  bool top = false;
  for (std::size_t c = 0; c < candidates.size() && !top; ++c)
    for (int fold = 3; fold <= most_fold && !top; ++fold)
      if (has_turn_axis(r, nat, mass, tol, candidates[c], fold)) {
        top = true;
        d = candidates[c];
      }
  if (!top) return f;

  // The moment about d against the mean of the two across it.
  const std::size_t n = r.size();
  double about_d = 0.0, total = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double m = mass(static_cast<int>(i) + 1), along = dot(r[i], d);
    about_d += m * (dot(r[i], r[i]) - along * along);
    total += m * dot(r[i], r[i]);
  }
  const double across_d = total - 0.5 * about_d;  // (trace - moment about d) / 2
  const int k = about_d <= across_d ? 0 : 2;
  const int p = k == 0 ? 1 : 0, q = k == 0 ? 2 : 1;

  // Across d: towards each atom off the axis, the plane with most atoms.
  math::Mat3 best = f;
  int most = -1;
  const int order = order_in(f);
  for (const math::Vec3& x : r) {
    const math::Vec3 across = {x[0] - dot(x, d) * d[0], x[1] - dot(x, d) * d[1], x[2] - dot(x, d) * d[2]};
    if (!(norm(across) > tol)) continue;
    const math::Vec3 u = scaled(across, 1.0 / norm(across));
    const math::Vec3 w = cross(d, u);
    int in_plane = 0;
    for (const math::Vec3& y : r) in_plane += std::fabs(dot(y, w)) <= tol;
    if (!(in_plane > most)) continue;
    // Rows: the new axes, right-handed: d x u = w, and u x w = d.
    math::Mat3 g;
    for (int c = 1; c <= 3; ++c) {
      g(k + 1, c) = d[static_cast<std::size_t>(c - 1)];
      g(p + 1, c) = u[static_cast<std::size_t>(c - 1)];
      g(q + 1, c) = w[static_cast<std::size_t>(c - 1)];
    }
    if (order_in(g) != order) continue;
    most = in_plane;
    best = g;
  }
  return best;
}

}  // namespace

math::Mat3 symmetry_frame(int n, ConstArrayRef<double, 2> x_arg, ConstArrayRef<int, 1> nat_arg,
                          ConstArrayRef<double, 1> mass_arg, double tol) {
  math::Mat3 unit;
  for (int i = 1; i <= 3; ++i) unit(i, i) = 1.0;
  if (n < 2 || !(tol > 0.0)) return unit;
  const auto x = counted_view(x_arg, {3, n});
  const auto nat = counted_view(nat_arg, {n});
  const auto mass = counted_view(mass_arg, {n});

  // The moments along the current axes and how far each pair of axes may
  // stand off the symmetry elements: moving every atom by up to tol changes
  // the inertia tensor by up to 2 sum m |r| tol, which turns the axes of two
  // moments a gap g apart by up to that over g.
  std::vector<math::Vec3> r(static_cast<std::size_t>(n));
  double moment[3] = {0.0, 0.0, 0.0};
  double spread = 0.0, farthest = 0.0;
  for (int a = 1; a <= n; ++a) {
    const math::Vec3 p = {x(1, a), x(2, a), x(3, a)};
    r[static_cast<std::size_t>(a - 1)] = p;
    for (int k = 0; k < 3; ++k) moment[k] += mass(a) * (dot(p, p) - p[static_cast<std::size_t>(k)] * p[static_cast<std::size_t>(k)]);
    spread += 2.0 * mass(a) * norm(p) * tol;
    farthest = std::max(farthest, norm(p));
  }
  double free_turn[3][3] = {};
  int open_pairs = 0, fixed_axis = -1;
  for (int k = 0; k < 3; ++k)
    for (int l = k + 1; l < 3; ++l) {
      const double gap = std::fabs(moment[k] - moment[l]);
      const double turn = gap > 0.0 ? spread / gap : std::numeric_limits<double>::infinity();
      free_turn[k][l] = free_turn[l][k] = turn;
      if (turn * farthest >= open_fraction * tol) {
        ++open_pairs;
        fixed_axis = 3 - k - l;
      }
    }
  if (open_pairs == 0) return unit;
  FrameOrder order_in(n, r, nat, mass, tol);
  const int found = order_in(unit);
  if (found == 8) return unit;

  const std::vector<Direction> dirs = element_directions(n, r, nat, mass, tol);
  // The frames to try, each with its distance from the current one: turns
  // that agree to 1e-9 count as one distance, so that frames equally far
  // (a molecule's equivalent elements) are tried in the order the atoms'
  // numbers give them, whatever the rounding of the file's orientation.
  struct Candidate {
    math::Mat3 f;
    double distance;  // 1e9 (3 - trace), rounded
  };
  std::vector<Candidate> frames;
  const auto add = [&](const math::Mat3& f) { frames.push_back({f, std::round(1e9 * (3.0 - trace(f)))}); };
  if (open_pairs == 1) {
    // The axis fixed_axis stays; the other two turn within their plane so
    // that one of them lies along a direction in that plane.
    const int m = fixed_axis, k = (m + 1) % 3, l = (m + 2) % 3;
    for (const Direction& d : dirs) {
      if (std::fabs(d.v[static_cast<std::size_t>(m)]) > d.error) continue;
      const double in_plane = std::hypot(d.v[static_cast<std::size_t>(k)], d.v[static_cast<std::size_t>(l)]);
      if (!(in_plane > d.error)) continue;
      const double phi = std::remainder(std::atan2(d.v[static_cast<std::size_t>(l)], d.v[static_cast<std::size_t>(k)]),
                                        0.5 * math::pi);
      if (std::fabs(phi) > free_turn[k][l]) continue;
      const double c = std::cos(phi), s = std::sin(phi);
      math::Mat3 f;
      f(m + 1, m + 1) = 1.0;
      f(k + 1, k + 1) = c;
      f(k + 1, l + 1) = s;
      f(l + 1, k + 1) = -s;
      f(l + 1, l + 1) = c;
      add(f);
    }
  } else {
    // All three axes may turn: frames of two perpendicular directions, each
    // no farther from an axis than the moments let that axis turn, and each
    // direction once.
    std::vector<Direction> near_axes;
    for (const Direction& d : dirs) {
      const double length = norm(d.v);
      bool near = false;
      for (int k = 0; k < 3 && !near; ++k) {
        double allowed = 0.0;
        for (int l = 0; l < 3; ++l)
          if (l != k) allowed = std::max(allowed, free_turn[k][l]);
        const double off = std::acos(std::min(1.0, std::fabs(d.v[static_cast<std::size_t>(k)]) / length));
        near = off <= allowed + d.error / length;
      }
      bool known = false;
      for (const Direction& e : near_axes)
        if ((known = std::fabs(std::fabs(dot(d.v, e.v)) / (length * norm(e.v)) - 1.0) <= same_frame)) break;
      if (near && !known) near_axes.push_back(d);
    }
    for (std::size_t p = 0; p < near_axes.size(); ++p) {
      const double lp = norm(near_axes[p].v);
      const math::Vec3 ea = scaled(near_axes[p].v, 1.0 / lp);
      for (std::size_t q = p + 1; q < near_axes.size(); ++q) {
        const math::Vec3& v = near_axes[q].v;
        const double lq = norm(v);
        const double c = dot(ea, v) / lq;
        if (std::fabs(c) > near_axes[p].error / lp + near_axes[q].error / lq) continue;
        const math::Vec3 eb = scaled({v[0] - c * lq * ea[0], v[1] - c * lq * ea[1], v[2] - c * lq * ea[2]},
                                     1.0 / std::sqrt(lq * lq * (1.0 - c * c)));
        const math::Mat3 f = nearest_frame({ea, eb, cross(ea, eb)});
        bool admissible = true;
        for (int k = 0; k < 3 && admissible; ++k)
          for (int l = 0; l < 3 && admissible; ++l)
            if (k != l && std::fabs(f(k + 1, l + 1)) > free_turn[k][l]) admissible = false;
        if (admissible) add(f);
      }
    }
  }
  std::stable_sort(frames.begin(), frames.end(),
                   [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });

  // The nearest frame of the greatest order wins; the current one on a tie.
  // The search itself confirms the frame chosen.
  math::Mat3 chosen = unit;
  int best = found;
  std::vector<const Candidate*> tried;
  for (const Candidate& c : frames) {
    // A frame met before has its distance and stands among the last tried.
    bool seen = c.distance == 0.0 && same(c.f, unit);
    for (auto t = tried.rbegin(); t != tried.rend() && !seen && (*t)->distance == c.distance; ++t)
      seen = same((*t)->f, c.f);
    if (seen) continue;
    tried.push_back(&c);
    const int order = order_in(c.f);
    if (order > best) {
      best = order;
      chosen = c.f;
      if (best == 8) break;
    }
  }
  if (best > found && searched_order(n, x, nat, mass, tol, chosen) <= found) chosen = unit;
  // A symmetric top's group keeps the label its settled frame gives it.
  const math::Mat3 settled = settled_top_frame(chosen, r, nat, mass, tol, order_in);
  if (order_in.group(settled) == order_in.group(chosen) ||
      searched_order(n, x, nat, mass, tol, settled) != order_in(settled))
    return chosen;
  return settled;
}

TopTurn top_turn(int n, ConstArrayRef<double, 2> x_arg, ConstArrayRef<int, 1> nat_arg,
                 ConstArrayRef<double, 1> mass_arg, double tol) {
  TopTurn result;
  if (n < 3 || !(tol > 0.0)) return result;
  const auto x = counted_view(x_arg, {3, n});
  const auto nat = counted_view(nat_arg, {n});
  const auto mass = counted_view(mass_arg, {n});
  math::Vec3 centre{};
  double total = 0.0;
  for (int a = 1; a <= n; ++a) {
    for (int c = 0; c < 3; ++c) centre[static_cast<std::size_t>(c)] += mass(a) * x(c + 1, a);
    total += mass(a);
  }
  if (!(total > 0.0)) return result;
  centre = scaled(centre, 1.0 / total);
  std::vector<math::Vec3> r(static_cast<std::size_t>(n));
  for (int a = 1; a <= n; ++a)
    for (int c = 0; c < 3; ++c)
      r[static_cast<std::size_t>(a - 1)][static_cast<std::size_t>(c)] = x(c + 1, a) - centre[static_cast<std::size_t>(c)];

  // The axis of a top is a principal axis; it runs through the atoms on it.
  double inertia[3][3] = {};
  for (int a = 1; a <= n; ++a) {
    const math::Vec3& p = r[static_cast<std::size_t>(a - 1)];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        inertia[i][j] += mass(a) * ((i == j ? dot(p, p) : 0.0) - p[static_cast<std::size_t>(i)] * p[static_cast<std::size_t>(j)]);
  }
  rt::Array<double, 2> tensor("top_turn%inertia", 3, 3);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) tensor(i, j) = inertia[i - 1][j - 1];
  rt::Array<double, 1> moment("top_turn%moment", 3);
  rt::Array<double, 2> axes("top_turn%axes", 3, 3);
  int info = 0;
  diag_symm(3, tensor, moment, axes, info);
  std::vector<math::Vec3> candidates;
  for (int k = 1; k <= 3; ++k) candidates.push_back({axes(1, k), axes(2, k), axes(3, k)});
  for (const math::Vec3& p : r)
    if (norm(p) > tol) candidates.push_back(scaled(p, 1.0 / norm(p)));
  for (const math::Vec3& d : candidates)
    for (int fold = 6; fold >= 3; --fold) {
      std::vector<int> image = turn_images(r, nat, mass, tol, d, fold);
      // Atoms all on the axis (a straight molecule) stay where they are.
      bool moves = false;
      for (std::size_t i = 0; i < image.size() && !moves; ++i) moves = image[i] != static_cast<int>(i);
      if (!moves) continue;
      result.axis = d;
      result.fold = fold;
      result.image = std::move(image);
      return result;
    }
  return result;
}

}  // namespace lib

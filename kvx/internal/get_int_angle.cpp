// The bends and torsions of the internal-coordinate set, appended after the
// stretches by one walk over the ordered atom triples i-j-k (centre j).
// Row order: for each candidate triple in walk order its bend row, then its
// torsions by ascending fourth atom; after the walk the torsions about the
// straight chains, by chain, then i, then l.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "kvx/internal/int_coord.hpp"
#include "kvx/state/point_group_modes.hpp"
#include "kvx/internal/user_int_coord.hpp"
#include "math/math.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"

namespace kvx {

namespace {

using math::Vec3;

// The sine of 0.05 radian: below it a triple at a centre with at most two
// bonds is straight.
constexpr double sine_straight = 0.04997916927067833;
// At a centre with more than two bonds no triple is straight, and angles
// whose sine does not exceed 0.22 (held in single precision) get no bend.
constexpr double sine_crowded = 0.2199999988079071;
// Sines below this count as collinear for torsions.
constexpr double sine_collinear = 1e-4;
// Cosines and sines of torsions that rounding put up to this far beyond 1 are
// taken as 1 (1.00001 held in single precision).
constexpr double rounding_window = 1.0000100135803223;
// Straight chains a state may hold.
constexpr int max_linear_units = 10;
// The direction along which a triple straight in both states is bent: its
// component perpendicular to the bond j-i.
constexpr Vec3 bend_reference = {0.7071067811865476, 0.7071067811865476, 0.0};
// A sine taken from the cosine of two bond directions resolves a straight
// angle only to about 1.5e-8 (the square root of the cosine's rounding);
// below this a triple is straight to rounding.
constexpr double sine_exactly_straight = 1e-7;
// An atom lies in a plane through a bond when its direction across the bond
// makes at most this sine with the plane: a position the prints give to
// 1e-5 angstrom or better, an atom an angstrom or more off the bond.
constexpr double in_plane_sine = 1e-3;
// Distances off a line that agree to this (angstrom) are alike: the
// rounding of the coarsest prints.
constexpr double printed_distance = 1e-4;
// Angles at one centre (summed over both states) that agree to this (rad)
// are alike: lengths that agree to the prints' 1e-4 angstrom over bonds of
// about an angstrom give angles that agree to some 1e-4 rad in each state.
constexpr double alike_angle = 1e-3;

// The quantities of one candidate triple i-j-k, as the torsions of the triple
// need them too.
struct Triple {
  int i = 0, j = 0, k = 0;
  Vec3 rij{}, rkj{};  // unit vectors from j to i and from j to k
  double dij = 0, dkj = 0;
  double cosphi = 0, sinphi = 0;
  double sinmin = 0;   // the straightness threshold at the centre j
  bool added = false;  // the user added the triple (or a torsion starting with it)
  // The same angle i-j-k in the partner state's geometry: straight there
  // (sine below sinmin), bent there (sine above sinmin), off the axis there
  // (sine above the collinear limit). Without a partner: bent and off the
  // axis.
  bool partner_straight = false, partner_bent = true, partner_off_axis = true;
  // The sine of the angle in the partner's geometry (0 without a partner).
  double partner_sinphi = 0;
};

// Where the two bending planes of a linear bend i-j-k come from. Both contain
// the bond j-i; the first also the direction from j to the reference atom
// (the row's fourth atom) where that atom stands off the line of the bond in
// this state, so that the planes turn with the molecule; otherwise a
// direction fixed in the frame: the other state's first plane, or (1, 1, 0)
// when no atom stands off the line in either state.
struct BendingPlanes {
  int atom = 0;                  // the reference atom, 0 for none
  bool turns = false;            // the atom stands off the line here
  Vec3 fixed = bend_reference;   // the fixed direction, when it does not
};

// The fourth atom of a torsion i-j-k-l: unit vector from k to l, its length,
// and the cosine and sine of the bend j-k-l.
struct FourthAtom {
  int l = 0;
  Vec3 rlk{};
  double dlk = 0, cosph3 = 0, sinph3 = 0;
};

// The angle of a cosine of two unit vectors, in radians; a cosine that
// rounding put beyond +-1 gives 0 or pi.
double angle_of(double cosine) {
  if (cosine >= 1.0) return 0.0;
  if (cosine <= -1.0) return math::pi;
  return std::acos(cosine);
}

// Pulls a cosine or sine that rounding put slightly beyond +-1 back to +-1.
double within_rounding(double v) {
  if (1.0 < v && v < rounding_window) return 1.0;
  if (-rounding_window < v && v < -1.0) return -1.0;
  return v;
}

// The sine of the angle a-centre-b of the geometry xa (angstrom).
double sine_of_angle(const std::vector<Vec3>& xa, int a, int centre, int b) {
  Vec3 ra{}, rb{};
  double da = 0.0, db = 0.0;
  get_r_d(xa[static_cast<std::size_t>(a - 1)], xa[static_cast<std::size_t>(centre - 1)], ra, da);
  get_r_d(xa[static_cast<std::size_t>(b - 1)], xa[static_cast<std::size_t>(centre - 1)], rb, db);
  return v3::sine_of(v3::dot(ra, rb));
}

// The distance between atoms a and b in the geometry xa (angstrom).
double distance(const std::vector<Vec3>& xa, int a, int b) {
  const Vec3 v = v3::minus(xa[static_cast<std::size_t>(a - 1)], xa[static_cast<std::size_t>(b - 1)]);
  return std::sqrt(v3::dot(v, v));
}

// Whether atom m stands off the line of the bond j-i in the geometry xa: the
// angle i-j-m is not straight (its sine above that of 0.05 rad).
bool off_line(const std::vector<Vec3>& xa, int i, int j, int m) { return sine_of_angle(xa, i, j, m) > sine_straight; }

// The unit vector perpendicular to the bond j-i towards atom m (off the line)
// in the geometry xa.
Vec3 towards_atom(const std::vector<Vec3>& xa, int i, int j, int m) {
  Vec3 rij{}, rmj{};
  double dij = 0.0, dmj = 0.0;
  get_r_d(xa[static_cast<std::size_t>(i - 1)], xa[static_cast<std::size_t>(j - 1)], rij, dij);
  get_r_d(xa[static_cast<std::size_t>(m - 1)], xa[static_cast<std::size_t>(j - 1)], rmj, dmj);
  const Vec3 p = v3::minus(rmj, v3::scaled(rij, v3::dot(rij, rmj)));
  return v3::scaled(p, 1.0 / std::sqrt(v3::dot(p, p)));
}

// How far atom m stands from the line of the bond j-i in the geometry xa
// (angstrom).
double distance_off_line(const std::vector<Vec3>& xa, int i, int j, int m) {
  Vec3 rij{};
  double dij = 0.0;
  get_r_d(xa[static_cast<std::size_t>(i - 1)], xa[static_cast<std::size_t>(j - 1)], rij, dij);
  const Vec3 r = v3::minus(xa[static_cast<std::size_t>(m - 1)], xa[static_cast<std::size_t>(j - 1)]);
  const Vec3 across = v3::minus(r, v3::scaled(rij, v3::dot(rij, r)));
  return std::sqrt(v3::dot(across, across));
}

// Whether the out-of-plane angle of the bond j-i against the plane of j, k,
// l has a derivative in the geometry xa: the bonds j-k and j-l are not
// collinear and j-i is not perpendicular to their plane.
bool improper_defined(const std::vector<Vec3>& xa, int i, int j, int k, int l) {
  Vec3 rij{}, rkj{}, rlj{};
  double dij = 0.0, dkj = 0.0, dlj = 0.0;
  get_r_d(xa[static_cast<std::size_t>(i - 1)], xa[static_cast<std::size_t>(j - 1)], rij, dij);
  get_r_d(xa[static_cast<std::size_t>(k - 1)], xa[static_cast<std::size_t>(j - 1)], rkj, dkj);
  get_r_d(xa[static_cast<std::size_t>(l - 1)], xa[static_cast<std::size_t>(j - 1)], rlj, dlj);
  const double sinkjl = v3::sine_of(v3::dot(rkj, rlj));
  if (!(sinkjl > sine_collinear)) return false;
  const double sinth = within_rounding(v3::dot(rij, math::v3_cross(rkj, rlj)) / sinkjl);
  return v3::sine_of(sinth) > sine_collinear;
}

// The walk builds the set of one state. With a partner (the other state of
// the pair) every choice of a row is made from both geometries, so that the
// two states get one set whose rows mean the same coordinates: a triple
// straight in either state is a linear bend in both, and a bend, torsion or
// improper torsion that would be straight or undefined in either state is
// left out of both. The values and B rows are the state's own.
class Walk {
public:
  Walk(file_class::states& st, const input_data::InputData& keys, const file_class::states* partner)
      : st_(st),
        oriented_(keys.n_add_int_coord + keys.n_del_int_coord > 0
                      ? std::optional<input_data::InputData>(oriented_user_entries(keys, st.bond))
                      : std::nullopt),
        keys_(oriented_ ? *oriented_ : keys),
        xa_(angstrom_geometry(st)),
        count_(st.nr) {
    if (partner != nullptr && partner != &st && partner->natom == st.natom) {
      partner_ = partner;
      partner_xa_ = angstrom_geometry(*partner);
      // The partner's best fit onto this state (both states' masses):
      // directions of one state compared with the other's geometry, so
      // that the comparison holds in whatever frames the two stand.
      rt::Array<double, 1> weight("weights of the fit", st.natom);
      for (int a = 1; a <= st.natom; ++a) weight(a) = st.mass(a) + partner->mass(a);
      to_here_ = frame_fit(st.natom, weight, partner->x, st.x);
    }
  }

  void run() {
    for (int i = 1; i <= st_.natom; ++i)
      for (int j = 1; j <= st_.natom; ++j)
        if (st_.bond(i, j)) visit_centre(i, j);
    // The chains are counted once the walk has joined every piece of each
    // line: a line whose atoms are numbered out of order is met in pieces.
    if (chain_count() > max_linear_units) stop_on_too_many_linear_units(st_, max_linear_units);
    for (int u = 1; u <= chain_count(); ++u)
      for (int p = 1; p <= 3; ++p) st_.linbon(p, u) = chain_end(p, u);
    add_linear_torsions();
    st_.nl = nl_;
    st_.na = na_;
    st_.nr = count_;
    st_.nt = nt_;
    st_.nit = nit_;
    st_.nlt = nlt_;
    st_.nlin = chain_count();
    st_.nv = st_.n3 - 6;
  }

private:
  const Vec3& at(int a) const { return xa_[static_cast<std::size_t>(a - 1)]; }
  bool has_partner() const { return !partner_xa_.empty(); }
  // The sine of the angle a-centre-b in the partner's geometry is above
  // limit (true without a partner).
  bool partner_above(int a, int centre, int b, double limit) const {
    return !has_partner() || sine_of_angle(partner_xa_, a, centre, b) > limit;
  }

  // All triples i-j-k of the bonded pair i-j.
  void visit_centre(int i, int j) {
    Triple t;
    t.i = i;
    t.j = j;
    get_r_d(at(i), at(j), t.rij, t.dij);
    for (int k = 1; k <= st_.natom; ++k) {
      const int user = def_int(keys_, 'a', i, j, k, 0);
      if (user == -1) continue;
      if (!((k != i && st_.bond(k, j)) || user == 1)) continue;
      t.k = k;
      t.added = user == 1;
      get_r_d(at(k), at(j), t.rkj, t.dkj);
      t.cosphi = v3::dot(t.rij, t.rkj);
      t.sinphi = v3::sine_of(t.cosphi);
      t.sinmin = st_.bond_num(j) <= 2 ? sine_straight : sine_crowded;
      if (has_partner()) {
        const double s = sine_of_angle(partner_xa_, i, j, k);
        t.partner_straight = s < t.sinmin;
        t.partner_bent = s > t.sinmin;
        t.partner_off_axis = s > sine_collinear;
        t.partner_sinphi = s;
      }
      add_bend(t);
      add_torsions(t);
    }
  }

  // Whether an added entry with this code names the triple (i, j, k) in this
  // order. Codes compare exactly: "L" or " l" is no "l".
  bool user_code_names(std::string_view code, const Triple& t) const {
    for (int e = 1; e <= keys_.n_add_int_coord; ++e) {
      if (rt::trim(keys_.def_add_int_coord_c(1, e)) != code) continue;
      if (keys_.def_add_int_coord(1, e) == t.i && keys_.def_add_int_coord(2, e) == t.j &&
          keys_.def_add_int_coord(3, e) == t.k)
        return true;
    }
    return false;
  }

  // Whether the triple (i < k) is a linear bend of the set: at a centre
  // with at most two bonds, straight or nearly so (sine below that of 0.05
  // rad) in either state, unless the user's "a" makes it a valence bend; or
  // made straight by the user's "l".
  bool linear(const Triple& t) const {
    const bool may_be_straight = t.i < t.k && st_.bond_num(t.j) <= 2;
    if (may_be_straight && user_code_names("l", t)) return true;
    return may_be_straight && (t.sinphi < t.sinmin || t.partner_straight) && !user_code_names("a", t);
  }

  // Whether the walk makes the triple a-centre-b (either order) a linear
  // bend: a candidate of the walk, not deleted, and linear.
  bool linear_bend_at(int a, int centre, int b) const {
    if (st_.bond_num(centre) > 2) return false;
    if (a > b) std::swap(a, b);
    const int user = def_int(keys_, 'a', a, centre, b, 0);
    if (user == -1 || !st_.bond(a, centre) || !(st_.bond(b, centre) || user == 1)) return false;
    Triple t;
    t.i = a;
    t.j = centre;
    t.k = b;
    t.sinphi = sine_of_angle(xa_, a, centre, b);
    t.sinmin = st_.bond_num(centre) <= 2 ? sine_straight : sine_crowded;
    t.partner_straight = has_partner() && sine_of_angle(partner_xa_, a, centre, b) < t.sinmin;
    return linear(t);
  }

  void add_bend(const Triple& t) {
    const bool straight = linear(t);
    // A triple straight in the partner's geometry alone is bent in this one,
    // where its B rows are the exact derivatives.
    const bool bent_here = straight && !(t.sinphi < t.sinmin) && !user_code_names("l", t);
    if (straight)
      add_linear_bend(t, bent_here);
    else if ((t.i < t.k && t.sinphi > t.sinmin && t.partner_bent) || user_code_names("a", t))
      add_valence_bend(t);
  }

  int new_row(IntCoordType type, int a1, int a2, int a3, int a4, double value) {
    const int r = count_ = next_int_coord_row(st_, count_);
    st_.z(r) = value;
    st_.iztype(r) = type;
    st_.intdef(1, r) = a1;
    st_.intdef(2, r) = a2;
    st_.intdef(3, r) = a3;
    st_.intdef(4, r) = a4;
    st_.scales(r) = int_coord_angle_scale;
    return r;
  }

  void set_b(int r, int atom, const Vec3& v) {
    for (int c = 1; c <= 3; ++c) st_.br(3 * atom - 3 + c, r) = v[c - 1];
  }
  void add_b(int r, int atom, const Vec3& v) {
    for (int c = 1; c <= 3; ++c) st_.br(3 * atom - 3 + c, r) += v[c - 1];
  }

  // The straight chain the triple belongs to. A chain is a run of straight
  // triples, each centred on an atom of the line: a known chain whose end is
  // the triple's centre, with one of its centres as one outer atom, grows to
  // the other outer atom; otherwise the triple starts a chain. Two chains
  // that the walk began apart on one line (their centres met in an order the
  // atom numbers gave, as in CH3-C#C-C#C-CH3 numbered along the line) are
  // one chain from the moment one's end is a centre of the other: the
  // earlier keeps its place and its interior atom and takes the other's far
  // end, so that the torsions about it join the groups at the line's two
  // ends however many straight units lie between them.
  void extend_linear_units(const Triple& t) {
    bool isnew = true;
    for (int u = 1; u <= chain_count(); ++u) {
      auto unit = [&](int p) -> int& { return chain_end(p, u); };
      const auto centre = [&](int a) { return is_centre_of(u, a); };
      bool grown = false;
      if (centre(t.i) && unit(1) == t.j) unit(1) = t.k, grown = true;
      if (centre(t.i) && unit(3) == t.j) unit(3) = t.k, grown = true;
      if (centre(t.k) && unit(1) == t.j) unit(1) = t.i, grown = true;
      if (centre(t.k) && unit(3) == t.j) unit(3) = t.i, grown = true;
      if (grown) {
        chain_centres_[static_cast<std::size_t>(u - 1)].push_back(t.j);
        isnew = false;
      }
    }
    if (isnew) {
      chains_.push_back({t.i, t.j, t.k});
      chain_centres_.push_back({t.j});
    }
    join_linear_units();
  }

  int chain_count() const { return static_cast<int>(chains_.size()); }

  // Atom p (1: one end, 2: the interior atom it began with, 3: the other
  // end) of chain u, as linbon holds it once the walk is done.
  int& chain_end(int p, int u) { return chains_[static_cast<std::size_t>(u - 1)][static_cast<std::size_t>(p - 1)]; }

  bool is_centre_of(int u, int a) const {
    const std::vector<int>& c = chain_centres_[static_cast<std::size_t>(u - 1)];
    return std::find(c.begin(), c.end(), a) != c.end();
  }

  // Joins every two chains of one line: chain v continues chain u when an
  // end of u is a centre of v. The joined chain runs from u's end outside v
  // to v's end outside u.
  void join_linear_units() {
    for (bool joined = true; joined;) {
      joined = false;
      for (int u = 1; u <= chain_count() && !joined; ++u)
        for (int v = u + 1; v <= chain_count() && !joined; ++v) {
          const bool u_into_v = is_centre_of(v, chain_end(1, u)) || is_centre_of(v, chain_end(3, u));
          if (!u_into_v) continue;
          const int u_end = is_centre_of(v, chain_end(1, u)) ? chain_end(3, u) : chain_end(1, u);
          const int v_end = is_centre_of(u, chain_end(1, v)) ? chain_end(3, v) : chain_end(1, v);
          // u's end outside v keeps its place in the column.
          if (u_end == chain_end(1, u))
            chain_end(3, u) = v_end;
          else
            chain_end(1, u) = v_end;
          std::vector<int>& centres = chain_centres_[static_cast<std::size_t>(u - 1)];
          for (int c : chain_centres_[static_cast<std::size_t>(v - 1)])
            if (!is_centre_of(u, c)) centres.push_back(c);
          chains_.erase(chains_.begin() + (v - 1));
          chain_centres_.erase(chain_centres_.begin() + (v - 1));
          joined = true;
        }
    }
  }

  // Whether atoms a and b are bonded in either state.
  bool bonded(int a, int b) const { return st_.bond(a, b) || (partner_ != nullptr && partner_->bond(a, b)); }

  // The atoms that may give a linear bend i-j-k its bending planes, nearest
  // first: by the number of bonds (in either state) between them and j;
  // among equally near ones the heavier first, then the one farther off the
  // line of the bond j-i (in both states together), and only among atoms
  // alike in both the lower number; atoms no bond path reaches after those,
  // and k last, whose plane is the triple's own.
  std::vector<int> reference_candidates(const Triple& t) const {
    const int n = st_.natom;
    std::vector<int> order;
    std::vector<bool> seen(static_cast<std::size_t>(n + 1), false);
    std::vector<int> layer = {t.j};
    seen[static_cast<std::size_t>(t.j)] = true;
    const auto add_layer = [&](std::vector<int> atoms) {
      std::erase_if(atoms, [&](int b) { return b == t.i || b == t.k; });
      std::stable_sort(atoms.begin(), atoms.end(), [&](int a, int b) { return placed_before(t, a, b); });
      order.insert(order.end(), atoms.begin(), atoms.end());
    };
    while (!layer.empty()) {
      std::vector<int> next;
      for (int b = 1; b <= n; ++b) {
        if (seen[static_cast<std::size_t>(b)]) continue;
        for (int a : layer)
          if (bonded(a, b)) {
            seen[static_cast<std::size_t>(b)] = true;
            next.push_back(b);
            break;
          }
      }
      add_layer(next);
      layer = std::move(next);
    }
    std::vector<int> unreached;
    for (int b = 1; b <= n; ++b)
      if (!seen[static_cast<std::size_t>(b)]) unreached.push_back(b);
    add_layer(unreached);
    order.push_back(t.k);
    return order;
  }

  // Whether atom a goes before atom b among equally near candidates: the
  // heavier first, then the one farther off the line of the bond j-i, the
  // sum of its distances in both states taken to the rounding of the prints.
  bool placed_before(const Triple& t, int a, int b) const {
    if (st_.mass(a) != st_.mass(b)) return st_.mass(a) > st_.mass(b);
    const auto off = [&](int m) {
      double d = distance_off_line(xa_, t.i, t.j, m);
      if (has_partner()) d += distance_off_line(partner_xa_, t.i, t.j, m);
      return std::round(d / printed_distance);
    };
    return off(a) > off(b);
  }

  // Whether the triple is straight to rounding in both states.
  bool straight_to_rounding(const Triple& t) const {
    return t.sinphi < sine_exactly_straight && (!has_partner() || t.partner_sinphi < sine_exactly_straight);
  }

  // The linear bend i-j-k (i < k as walked) with the end whose bond carries
  // its bending planes first: the molecule's choice, never the lower
  // number's, as the two components of a bent unit differ with it. The
  // heavier end (both states' masses), then the one farther from j (the
  // sum of both states' bond lengths, to the rounding of the prints); ends
  // alike in both keep their order. A triple straight to rounding in both
  // states bends alike from either end and keeps its order.
  Triple planes_end_first(const Triple& t) const {
    if (straight_to_rounding(t)) return t;
    const auto mass = [&](int a) { return st_.mass(a) + (has_partner() ? partner_->mass(a) : 0.0); };
    const auto length = [&](int a) {
      double d = distance(xa_, a, t.j);
      if (has_partner()) d += distance(partner_xa_, a, t.j);
      return std::round(d / printed_distance);
    };
    const bool k_first = mass(t.k) != mass(t.i) ? mass(t.k) > mass(t.i) : length(t.k) > length(t.i);
    if (!k_first) return t;
    Triple s = t;
    std::swap(s.i, s.k);
    std::swap(s.rij, s.rkj);
    std::swap(s.dij, s.dkj);
    return s;
  }

  // The direction across the bond j-i in which the unit of the linear bend
  // i-j-k bends, where it is straight in one state and bent in the other:
  // towards its nearest atom that stands on the line of the bond in one
  // state and off it in the other (k first, then the candidates in their
  // order), in the state where it stands off. Nothing where no atom does.
  struct BentUnit {
    bool found = false;
    bool here = false;  // the unit bends in this state (else in the partner's)
    Vec3 towards{};     // across the bond in that state's geometry
  };
  BentUnit bent_unit(const Triple& t, const std::vector<int>& candidates) const {
    if (!has_partner()) return {};
    const auto bends = [&](int m) { return off_line(xa_, t.i, t.j, m) != off_line(partner_xa_, t.i, t.j, m); };
    int m = bends(t.k) ? t.k : 0;
    for (std::size_t c = 0; m == 0 && c < candidates.size(); ++c)
      if (bends(candidates[c])) m = candidates[c];
    if (m == 0) return {};
    const bool here = off_line(xa_, t.i, t.j, m);
    return {true, here, towards_atom(here ? xa_ : partner_xa_, t.i, t.j, m)};
  }

  // Whether atom m lies in the bent unit's plane, the plane of the bond j-i
  // and the unit's direction across it, in both states: on the line of the
  // bond, or across it along that direction (either way) to within
  // in_plane_sine. In the state where the unit is straight the direction is
  // the bent state's, carried over by the best fit of the two geometries.
  bool in_unit_plane(const Triple& t, const BentUnit& unit, int m) const {
    for (const bool here : {true, false}) {
      const std::vector<Vec3>& g = here ? xa_ : partner_xa_;
      if (!off_line(g, t.i, t.j, m)) continue;
      Vec3 rij{};
      double dij = 0.0;
      get_r_d(g[static_cast<std::size_t>(t.i - 1)], g[static_cast<std::size_t>(t.j - 1)], rij, dij);
      Vec3 towards = unit.towards;
      if (here != unit.here) {
        // From the partner's frame into this one (to_here_), or back.
        Vec3 turned{};
        for (int r = 1; r <= 3; ++r)
          for (int c = 1; c <= 3; ++c)
            turned[static_cast<std::size_t>(r - 1)] +=
                (here ? to_here_(r, c) : to_here_(c, r)) * unit.towards[static_cast<std::size_t>(c - 1)];
        towards = turned;
      }
      const Vec3 normal = math::v3_cross(rij, towards);
      const double size = std::sqrt(v3::dot(normal, normal));
      if (!(size > 0.0) || std::fabs(v3::dot(towards_atom(g, t.i, t.j, m), normal)) > in_plane_sine * size)
        return false;
    }
    return true;
  }

  // Whether atom m can give the linear bend i-j-k its planes in the geometry
  // xa: it stands off the line of the bond j-i, and, unless it is k itself,
  // off the line of the bond j-k too. An atom on that line (a chain atom
  // beyond k, or one straight across from it) stands off the bond j-i only
  // as far as the bend takes k: its plane is the bend's own and turns with
  // it, so that the second component would hold none of the unit's bending
  // out of that plane.
  static bool gives_planes(const std::vector<Vec3>& xa, const Triple& t, int m) {
    return off_line(xa, t.i, t.j, m) && (m == t.k || off_line(xa, t.k, t.j, m));
  }

  // The bending planes of the linear bend, chosen from both geometries so
  // that both states get the same reference atom. A triple straight to
  // rounding in both states may bend in any two perpendicular planes: it
  // keeps (1, 1, 0). Where its unit is straight in one state and bent in
  // the other, its planes are those of the bent unit in both: the
  // reference is the first candidate in that plane in both states (the
  // unit's own atoms are), so that no group's turn about the line (a methyl
  // group's hydrogens, whichever is numbered first) turns the planes. A
  // candidate gives planes where it stands off the lines of both bonds
  // (gives_planes), never from the chain's line beyond k.
  // Otherwise the first candidate that gives planes in both
  // states gives both states their planes, each from its own geometry, so
  // that every component is unchanged by a rigid rotation or translation of
  // either state. Failing that, the first candidate off the line in one
  // state (a molecule straight in the other): that state takes its planes
  // from the atom, and the straight state from the bent state's first
  // plane, in the frame the two share. Without any, (1, 1, 0).
  BendingPlanes bending_planes(const Triple& t) const {
    if (straight_to_rounding(t)) return {};
    const std::vector<int> candidates = reference_candidates(t);
    const BentUnit unit = bent_unit(t, candidates);
    const auto allowed = [&](int m) { return !unit.found || in_unit_plane(t, unit, m); };
    const auto planes_here = [&](int m) { return gives_planes(xa_, t, m); };
    const auto planes_there = [&](int m) { return has_partner() && gives_planes(partner_xa_, t, m); };
    for (int m : candidates)
      if (allowed(m) && planes_here(m) && (!has_partner() || planes_there(m))) return {m, true, {}};
    for (int m : candidates) {
      if (!allowed(m)) continue;
      if (m == t.k && unit.found) break;
      if (planes_here(m)) return {m, true, {}};
      if (planes_there(m)) return {m, false, towards_atom(partner_xa_, t.i, t.j, m)};
    }
    // The unit bends out of every plane that holds another atom. Its own end
    // k would turn the planes with the bend itself, and in the bent state
    // the second component would then vanish with every motion: the planes
    // are instead those of the atom across the bond nearest the bending
    // plane (across_bend_order), from each state's own geometry where it
    // stands off the line in both, else as above.
    if (unit.found) {
      const std::vector<int> across = across_bend_order(t, unit, candidates);
      for (int m : across)
        if (planes_here(m) && planes_there(m)) return {m, true, {}};
      for (int m : across) {
        if (planes_here(m)) return {m, true, {}};
        if (planes_there(m)) return {m, false, towards_atom(partner_xa_, t.i, t.j, m)};
      }
      if (planes_here(t.k)) return {t.k, true, {}};
      if (planes_there(t.k)) return {t.k, false, towards_atom(partner_xa_, t.i, t.j, t.k)};
    }
    return {};
  }

  // The atoms other than k that may give the planes of a unit that bends
  // out of every plane holding one, in the order the molecule gives them:
  // the nearest by bonds from j first, then the heavier, then the one whose
  // plane through the bond j-i lies nearest the bending plane, in the state
  // where the unit bends (the sine of the angle between the planes, to the
  // in-plane tolerance); of two mirror images across the bending plane the
  // one a right-handed turn about the bond from j to i reaches first from
  // the direction the unit bends in; then the one farther off the line of
  // the bond (placed_before); only among atoms alike in all of these the
  // lower number. Atoms on the line in the bent state are left out.
  std::vector<int> across_bend_order(const Triple& t, const BentUnit& unit, const std::vector<int>& candidates) const {
    const std::vector<Vec3>& g = unit.here ? xa_ : partner_xa_;
    Vec3 rij{};
    double dij = 0.0;
    get_r_d(g[static_cast<std::size_t>(t.i - 1)], g[static_cast<std::size_t>(t.j - 1)], rij, dij);
    const std::vector<int> layer = bond_layers(t.j);
    struct Key {
      int atom, layer;
      double mass, across;
      bool turned_back;
    };
    std::vector<Key> keys;
    for (int m : candidates) {
      if (m == t.k || !gives_planes(g, t, m)) continue;
      const Vec3 pm = towards_atom(g, t.i, t.j, m);
      const double sine = v3::dot(rij, math::v3_cross(unit.towards, pm));
      const double mass = st_.mass(m) + (has_partner() ? partner_->mass(m) : 0.0);
      keys.push_back({m, layer[static_cast<std::size_t>(m)], mass, std::round(std::fabs(sine) / in_plane_sine),
                      sine < 0.0});
    }
    std::stable_sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
      if (a.layer != b.layer) return a.layer < b.layer;
      if (a.mass != b.mass) return a.mass > b.mass;
      if (a.across != b.across) return a.across < b.across;
      if (a.turned_back != b.turned_back) return !a.turned_back;
      return placed_before(t, a.atom, b.atom);
    });
    std::vector<int> order;
    for (const Key& k : keys) order.push_back(k.atom);
    return order;
  }

  // The number of bonds (in either state) from atom centre to each atom,
  // natom + 1 for atoms no bond path reaches.
  std::vector<int> bond_layers(int centre) const {
    const int n = st_.natom;
    std::vector<int> layer(static_cast<std::size_t>(n + 1), n + 1);
    layer[static_cast<std::size_t>(centre)] = 0;
    std::vector<int> front = {centre};
    for (int depth = 1; !front.empty(); ++depth) {
      std::vector<int> next;
      for (int b = 1; b <= n; ++b) {
        if (layer[static_cast<std::size_t>(b)] <= n) continue;
        for (int a : front)
          if (bonded(a, b)) {
            layer[static_cast<std::size_t>(b)] = depth;
            next.push_back(b);
            break;
          }
      }
      front = std::move(next);
    }
    return layer;
  }

  // Two rows: the bending of the straight triple in two perpendicular planes
  // that contain the bond j-i, the first through e, the reference
  // direction's part perpendicular to the bond, the second through
  // f = rij x e. Both turn with the bond j-i; ge and gf are the rates at
  // which rkj . e and rkj . f change with rij (per unit change of rij). With
  // a reference atom off the line here the reference direction is the unit
  // vector from j to it, and the planes turn with it too: Reference::rate
  // holds the rate of rkj . e, then of rkj . f, with that vector.
  // bent_here: the triple is straight in the partner's geometry only.
  void add_linear_bend(const Triple& walked, bool bent_here) {
    extend_linear_units(walked);
    const Triple t = planes_end_first(walked);
    const BendingPlanes planes = bending_planes(t);
    Reference atom;
    Vec3 reference = planes.fixed;
    if (planes.turns) {
      atom.atom = planes.atom;
      get_r_d(at(planes.atom), at(t.j), atom.rmj, atom.dmj);
      reference = atom.rmj;
    }
    const Vec3 p = v3::minus(reference, v3::scaled(t.rij, v3::dot(t.rij, reference)));
    const double length = std::sqrt(v3::dot(p, p));
    ++nl_;
    const int r = new_row(linear_bend, t.i, t.j, t.k, planes.atom, 0.0);
    // A bond along the reference direction leaves no direction to bend in
    // (what is left of p is rounding noise).
    if (!(length > sine_collinear)) stop_on_undefined_int_coord(st_, r);
    const Vec3 e = v3::scaled(p, 1.0 / length);
    const Vec3 f = math::v3_cross(t.rij, e);
    const double uw = v3::dot(t.rij, reference);
    const Vec3 rkj_across_e = v3::minus(t.rkj, v3::scaled(e, v3::dot(t.rkj, e)));
    const Vec3 ge =
        v3::scaled(v3::plus(v3::scaled(rkj_across_e, uw), v3::scaled(reference, t.cosphi)), -1.0 / length);
    const Vec3 vu = math::v3_cross(t.rkj, t.rij);
    const Vec3 vu_across_e = v3::minus(vu, v3::scaled(e, v3::dot(vu, e)));
    const Vec3 gf = v3::minus(math::v3_cross(e, t.rkj), v3::scaled(vu_across_e, uw / length));
    // Any plane but (1, 1, 0)'s gives exact derivatives, also where the
    // triple is straight here.
    const bool exact = bent_here || planes.atom != 0;
    if (planes.turns)
      atom.rate = v3::scaled(v3::minus(rkj_across_e, v3::scaled(t.rij, t.cosphi)), 1.0 / length);
    set_linear_component(r, t, e, ge, exact, atom);
    ++nl_;
    if (planes.turns) atom.rate = v3::scaled(vu_across_e, 1.0 / length);
    set_linear_component(new_row(linear_bend, t.i, t.j, t.k, planes.atom, 0.0), t, f, gf, exact, atom);
  }

  // The reference atom of a component whose planes turn with it: the unit
  // vector from j to it, the distance, and the rate at which rkj . a changes
  // with that vector (atom 0: none).
  struct Reference {
    int atom = 0;
    Vec3 rmj{};
    double dmj = 0;
    Vec3 rate{};
  };

  // One component of a linear bend, in the plane of the bond j-i and the
  // unit direction a perpendicular to it: the angle i-j-k in that plane,
  // z = pi + atan2(rkj . a, -rij . rkj), pi when straight and growing as i or
  // k moves along a (from 0 to 2 pi, so that the two states' difference
  // keeps its sign); ga is the rate of rkj . a with rij. A triple straight
  // here (within 0.05 rad, or forced by the user's "l") and bent along
  // (1, 1, 0) takes the B row of the straight chain, a / dij at atom i and
  // a / dkj at atom k; any other the exact derivative of z, which is that
  // row at the straight chain, with the part from the reference atom's
  // motion at that atom.
  void set_linear_component(int r, const Triple& t, const Vec3& a, const Vec3& ga, bool exact,
                            const Reference& ref) {
    const double along = v3::dot(t.rkj, a);
    const double across = -t.cosphi;
    st_.z(r) = math::pi + std::atan2(along, across);
    if (!exact) {
      const Vec3 bi = v3::scaled(a, 1.0 / t.dij);
      const Vec3 bk = v3::scaled(a, 1.0 / t.dkj);
      set_b(r, t.i, bi);
      set_b(r, t.k, bk);
      set_b(r, t.j, v3::scaled(v3::plus(bi, bk), -1.0));
      require_defined_int_coord(st_, r);
      return;
    }
    const double scale = 1.0 / (along * along + across * across);
    const Vec3 by_rij = v3::scaled(v3::plus(v3::scaled(ga, across), v3::scaled(t.rkj, along)), scale);
    const Vec3 by_rkj = v3::scaled(v3::plus(v3::scaled(a, across), v3::scaled(t.rij, along)), scale);
    // rij and rkj move only across themselves.
    const Vec3 bi = v3::scaled(v3::minus(by_rij, v3::scaled(t.rij, v3::dot(t.rij, by_rij))), 1.0 / t.dij);
    const Vec3 bk = v3::scaled(v3::minus(by_rkj, v3::scaled(t.rkj, v3::dot(t.rkj, by_rkj))), 1.0 / t.dkj);
    if (ref.atom == 0) {
      set_b(r, t.i, bi);
      set_b(r, t.k, bk);
      set_b(r, t.j, v3::scaled(v3::plus(bi, bk), -1.0));
      require_defined_int_coord(st_, r);
      return;
    }
    // The reference atom is k itself where the triple gives its own plane.
    const Vec3 by_rmj = v3::scaled(ref.rate, across * scale);
    const Vec3 bm = v3::scaled(v3::minus(by_rmj, v3::scaled(ref.rmj, v3::dot(ref.rmj, by_rmj))), 1.0 / ref.dmj);
    set_b(r, t.i, bi);
    set_b(r, t.k, bk);
    add_b(r, ref.atom, bm);
    set_b(r, t.j, v3::scaled(v3::plus(v3::plus(bi, bk), bm), -1.0));
    require_defined_int_coord(st_, r);
  }

  void add_valence_bend(const Triple& t) {
    ++na_;
    const int r = new_row(valence_bend, t.i, t.j, t.k, 0, angle_of(t.cosphi));
    const Vec3 bi = v3::scaled(v3::minus(v3::scaled(t.rij, t.cosphi), t.rkj), 1.0 / (t.dij * t.sinphi));
    const Vec3 bk = v3::scaled(v3::minus(v3::scaled(t.rkj, t.cosphi), t.rij), 1.0 / (t.dkj * t.sinphi));
    set_b(r, t.i, bi);
    set_b(r, t.k, bk);
    set_b(r, t.j, v3::scaled(v3::plus(bi, bk), -1.0));
    require_defined_int_coord(st_, r);
  }

  FourthAtom fourth_atom(const Triple& t, int l) const {
    FourthAtom f;
    f.l = l;
    get_r_d(at(l), at(t.k), f.rlk, f.dlk);
    f.cosph3 = -v3::dot(t.rkj, f.rlk);
    f.sinph3 = v3::sine_of(f.cosph3);
    return f;
  }

  // The proper torsions and improper torsions that start with the triple.
  void add_torsions(const Triple& t) {
    int triple_linear = -1;  // whether i-j-k is a linear bend, once asked
    for (int l = 1; l <= st_.natom; ++l) {
      if (l == t.i || l == t.j || l == t.k) continue;
      const int user = def_int(keys_, 'd', t.i, t.j, t.k, l);
      if (user == -1) continue;
      const bool added = user == 1;
      const bool proper = (t.sinphi > t.sinmin && t.partner_bent && t.k > t.j && st_.bond(t.k, l)) || added ||
                          (t.added && st_.bond(t.k, l));
      if (proper) {
        const FourthAtom f = fourth_atom(t, l);
        // The bend j-k-l: not straight, or at a centre k of at most two bonds
        // not collinear; in both states.
        const bool open = f.sinph3 > t.sinmin || (st_.bond_num(t.k) <= 2 && f.sinph3 > sine_collinear);
        const bool open_in_partner = partner_above(t.j, t.k, l, t.sinmin) ||
                                     (st_.bond_num(t.k) <= 2 && partner_above(t.j, t.k, l, sine_collinear));
        // No torsion runs through a linear bend, straight or nearly so in
        // either state (an alkyne's or a nitrile's C-C#C within 0.05 rad of
        // straight): where it bends to one side in one state and to the
        // other in the other, the dihedral angle jumps by pi. The torsions
        // about its straight chain, or the out-of-plane angle at the
        // chain's end, describe the turn instead.
        bool build = added;
        if (!added && open && open_in_partner) {
          if (triple_linear < 0) triple_linear = linear_bend_at(t.i, t.j, t.k) ? 1 : 0;
          build = triple_linear == 0 && !linear_bend_at(t.j, t.k, l);
        }
        if (build) add_dihedral(proper_torsion, t, f);
      } else if (st_.impropt && st_.bond(t.j, l) && stands_out_of_plane(t.j, t.i, t.k, l) &&
                 plane_atom_first(t.j, t.k, l)) {
        add_improper_torsion(t, l);
      }
    }
  }

  // Both states' masses of atom a (amu).
  double pair_mass(int a) const { return st_.mass(a) + (has_partner() ? partner_->mass(a) : 0.0); }

  // How ligand a of the centre j ranks against ligand b: the heavier above
  // (both states' masses), of equal masses the farther from j (both states'
  // bond lengths summed) above; 0 for ligands alike in both states, whose
  // lengths agree to the rounding of the prints. Atom numbers take no part.
  int ligand_rank(int j, int a, int b) const {
    const double ma = pair_mass(a), mb = pair_mass(b);
    if (ma != mb) return ma > mb ? 1 : -1;
    const double la = pair_length(j, a), lb = pair_length(j, b);
    if (std::fabs(la - lb) <= printed_distance) return 0;
    return la > lb ? 1 : -1;
  }

  // The bond length j-a summed over both states (angstrom).
  double pair_length(int j, int a) const {
    return distance(xa_, a, j) + (has_partner() ? distance(partner_xa_, a, j) : 0.0);
  }

  // The angle a-j-b summed over both states (radians).
  double pair_opening(int j, int a, int b) const {
    const auto angle = [&](const std::vector<Vec3>& g) {
      Vec3 ra{}, rb{};
      double da = 0.0, db = 0.0;
      get_r_d(g[static_cast<std::size_t>(a - 1)], g[static_cast<std::size_t>(j - 1)], ra, da);
      get_r_d(g[static_cast<std::size_t>(b - 1)], g[static_cast<std::size_t>(j - 1)], rb, db);
      return angle_of(v3::dot(ra, rb));
    };
    return angle(xa_) + (has_partner() ? angle(partner_xa_) : 0.0);
  }

  // Which of the three ligands x of the centre j stand out of the plane of
  // the other two in the set's out-of-plane angles, chosen by the molecule
  // alone. Only a ligand whose angle is defined in both states may (the
  // other two not collinear, itself not perpendicular to their plane: at a
  // square-planar centre not the one opposite a straight pair). Of those,
  // by the ligands' masses, then their bond lengths, then the angle the
  // other two open at j (each over both states): at the first of these
  // that tells them apart, the one unlike the other two stands out of their
  // plane (the O of H2CO, the F of CH3F, the hydrogen on the mirror plane
  // of a CH3 group turned Cs), so that the angle is symmetric wherever the
  // two are alike. Of three unlike (or two), the lightest, else the nearest,
  // else the one opposite the widest angle: the light ligand carries most of
  // the centre's out-of-plane motion, so that the change of its angle
  // between the states is nearest its linear estimate (the H of HFCO, S0
  // planar against T1 pyramidal: 0.01 rad off it, the O's 0.08, the F's
  // 0.09), and kvx.dint.dat nearest kvx.cart.dat. Ligands alike in all (the
  // hydrogens of CH4 or of NH3 in both states) each stand out of the plane
  // of the other two, so that no numbering decides which.
  std::array<bool, 3> out_of_plane_choice(int j, const std::array<int, 3>& x) const {
    std::vector<std::size_t> defined;
    for (std::size_t p = 0; p < 3; ++p) {
      const int i = x[p], k = x[(p + 1) % 3], l = x[(p + 2) % 3];
      if (improper_defined(xa_, i, j, k, l) && (!has_partner() || improper_defined(partner_xa_, i, j, k, l)))
        defined.push_back(p);
    }
    std::array<bool, 3> chosen{};
    for (int level = 0; level < 3 && defined.size() > 1; ++level) {
      std::array<double, 3> v{};
      double alike = 0.0;
      for (std::size_t p : defined) {
        if (level == 0) v[p] = pair_mass(x[p]);
        if (level == 1) v[p] = pair_length(j, x[p]), alike = printed_distance;
        if (level == 2) v[p] = pair_opening(j, x[(p + 1) % 3], x[(p + 2) % 3]), alike = alike_angle;
      }
      // Alike values in one class, by their gaps in rising order.
      std::vector<std::size_t> by_value = defined;
      std::sort(by_value.begin(), by_value.end(), [&](std::size_t a, std::size_t b) { return v[a] < v[b]; });
      const std::size_t n = by_value.size();
      const bool low_gap = v[by_value[1]] - v[by_value[0]] > alike;
      const bool high_gap = v[by_value[n - 1]] - v[by_value[n - 2]] > alike;
      if (!low_gap && !high_gap) continue;
      if (n == 3 && low_gap != high_gap)
        chosen[by_value[low_gap ? 0 : 2]] = true;  // the one unlike the other two
      else
        chosen[by_value[level == 2 ? n - 1 : 0]] = true;  // the lightest, the nearest, the widest
      return chosen;
    }
    for (std::size_t p : defined) chosen[p] = true;
    return chosen;
  }

  // Whether the bond j-i stands out of the plane of j, k, l in the set's
  // out-of-plane angle of the ligands i, k and l (out_of_plane_choice).
  bool stands_out_of_plane(int j, int i, int k, int l) const { return out_of_plane_choice(j, {i, k, l})[0]; }

  // Whether k comes before l among the two plane atoms of an out-of-plane
  // angle: the higher-ranked first, so that the molecule sets the angle's
  // sign; of two alike, the lower number (the sign then follows the
  // numbering, but no result does: a coordinate and its negative give the
  // same displacements).
  bool plane_atom_first(int j, int k, int l) const {
    const int rank = ligand_rank(j, k, l);
    return rank > 0 || (rank == 0 && k < l);
  }

  // The dihedral angle i-j-k-l about j-k, signed by the triple product
  // rkj . (rij x rlk) (an exactly planar trans arrangement counts as +pi).
  void add_dihedral(IntCoordType type, const Triple& t, const FourthAtom& f) {
    const Vec3 rkjij = math::v3_cross(t.rkj, t.rij);
    const Vec3 rkjlk = math::v3_cross(t.rkj, f.rlk);
    const double costor = within_rounding(v3::dot(rkjij, rkjlk) / (t.sinphi * f.sinph3));
    double value = std::acos(costor);
    if (v3::dot(t.rkj, math::v3_cross(rkjij, rkjlk)) < 0.0) value = -value;
    if (type == proper_torsion)
      ++nt_;
    else
      ++nlt_;
    const int r = new_row(type, t.i, t.j, t.k, f.l, value);
    const double sin2phi = t.sinphi * t.sinphi;
    const double sin2ph3 = f.sinph3 * f.sinph3;
    const double d1 = t.dij * t.dkj * sin2phi;
    const double d2 = f.dlk * t.dkj * sin2ph3;
    set_b(r, t.i, v3::scaled(rkjij, -1.0 / (t.dij * sin2phi)));
    set_b(r, f.l, v3::scaled(rkjlk, 1.0 / (f.dlk * sin2ph3)));
    set_b(r, t.j, v3::minus(v3::scaled(rkjij, (t.dkj - t.dij * t.cosphi) / d1),
                            v3::scaled(rkjlk, f.cosph3 / (sin2ph3 * t.dkj))));
    set_b(r, t.k, v3::minus(v3::scaled(rkjij, t.cosphi / (sin2phi * t.dkj)),
                            v3::scaled(rkjlk, (t.dkj - f.dlk * f.cosph3) / d2)));
    require_defined_int_coord(st_, r);
  }

  // The out-of-plane angle of the bond j-i against the plane of j, k, l;
  // nothing when the bonds j-k and j-l are collinear or j-i is perpendicular
  // to the plane.
  void add_improper_torsion(const Triple& t, int l) {
    Vec3 rlj;
    double dlj = 0.0;
    get_r_d(at(l), at(t.j), rlj, dlj);
    const double coskjl = v3::dot(t.rkj, rlj);
    const double sinkjl = v3::sine_of(coskjl);
    if (!(sinkjl > sine_collinear)) return;
    const Vec3 rkjlj = math::v3_cross(t.rkj, rlj);
    const double sinth = within_rounding(v3::dot(t.rij, rkjlj) / sinkjl);
    // A bond perpendicular to the plane (every improper of an octahedral
    // centre) sits where the angle has no derivative: like collinear bonds,
    // it takes no row.
    const double costh = v3::sine_of(sinth);
    if (!(costh > sine_collinear)) return;
    if (has_partner() && !improper_defined(partner_xa_, t.i, t.j, t.k, l)) return;
    ++nit_;
    const int r = new_row(improper_torsion, t.i, t.j, t.k, l, std::asin(sinth));
    const double tanth = sinth / costh;
    const double sin2kjl = sinkjl * sinkjl;
    const Vec3 rljij = math::v3_cross(rlj, t.rij);
    const Vec3 rijkj = math::v3_cross(t.rij, t.rkj);
    const Vec3 bi = v3::scaled(v3::minus(v3::scaled(rkjlj, 1.0 / (costh * sinkjl)), v3::scaled(t.rij, tanth)),
                               1.0 / t.dij);
    const Vec3 bk = v3::scaled(
        v3::minus(v3::scaled(rljij, 1.0 / (costh * sinkjl)),
                  v3::scaled(v3::minus(t.rkj, v3::scaled(rlj, coskjl)), tanth / sin2kjl)),
        1.0 / t.dkj);
    const Vec3 bl = v3::scaled(
        v3::minus(v3::scaled(rijkj, 1.0 / (costh * sinkjl)),
                  v3::scaled(v3::minus(rlj, v3::scaled(t.rkj, coskjl)), tanth / sin2kjl)),
        1.0 / dlj);
    set_b(r, t.i, bi);
    set_b(r, t.k, bk);
    set_b(r, l, bl);
    set_b(r, t.j, v3::scaled(v3::plus(v3::plus(bi, bk), bl), -1.0));
    require_defined_int_coord(st_, r);
  }

  // The torsions between a bond at one end J of a straight chain and a bond
  // at its other end K. Atoms on the chain's axis are left out unless added:
  // the chain's own atoms, which lie within 0.05 rad of it as the triples
  // that make the chain are straight, in both states. A chain without any
  // such torsion (one end bare, as the H of H-C#C-CHO) leaves the other
  // end's group free to bend out of its plane: that end's out-of-plane
  // angle follows (ends_out_of_plane).
  void add_linear_torsions() {
    for (int u = 1; u <= chain_count(); ++u) {
      const int before = count_;
      Triple t;
      t.j = st_.linbon(1, u);
      t.k = st_.linbon(3, u);
      get_r_d(at(t.k), at(t.j), t.rkj, t.dkj);
      for (int i = 1; i <= st_.natom; ++i) {
        if (!((i != t.k && st_.bond(i, t.j)) || def_int(keys_, 'a', i, t.j, t.k, 0) == 1)) continue;
        t.i = i;
        get_r_d(at(i), at(t.j), t.rij, t.dij);
        t.cosphi = v3::dot(t.rkj, t.rij);
        t.sinphi = v3::sine_of(t.cosphi);
        const bool off_axis = t.sinphi > sine_straight && partner_above(i, t.j, t.k, sine_straight);
        for (int l = 1; l <= st_.natom; ++l) {
          const int user = def_int(keys_, 'd', i, t.j, t.k, l);
          if (user == -1 || l == i || l == t.j || l == t.k) continue;
          const bool added = user == 1;
          if (!((off_axis && st_.bond(t.k, l)) || added)) continue;
          const FourthAtom f = fourth_atom(t, l);
          if ((f.sinph3 > sine_straight && partner_above(t.j, t.k, l, sine_straight)) || added)
            add_dihedral(linear_torsion, t, f);
        }
      }
      if (count_ == before && !st_.impropt) {
        add_end_out_of_plane(u, st_.linbon(1, u));
        add_end_out_of_plane(u, st_.linbon(3, u));
      }
    }
  }

  // The out-of-plane angle at an end E of straight chain u with three bonds
  // (the chain's and two more, as the C of a CHO group): the improper
  // torsion c-E-a-b of the bond to its chain neighbour c against the plane
  // of its other two, a before b as the molecule ranks them
  // (plane_atom_first), where defined in both states, so that the
  // numbering of E's neighbours leaves it the same coordinate with the same
  // sign. Its bends leave it undescribed where the three bonds are planar;
  // where they are not, the row is redundant and the G matrix drops it. A
  // user's deletion of the triple c-E-a or of the torsion removes it.
  void add_end_out_of_plane(int u, int end) {
    if (st_.bond_num(end) != 3) return;
    int chain = 0;
    std::array<int, 2> others{};
    int found = 0;
    for (int a = 1; a <= st_.natom; ++a) {
      if (!st_.bond(end, a)) continue;
      if (chain == 0 && is_centre_of(u, a))
        chain = a;
      else if (found < 2)
        others[static_cast<std::size_t>(found++)] = a;
    }
    if (chain == 0 || found != 2) return;
    if (!plane_atom_first(end, others[0], others[1])) std::swap(others[0], others[1]);
    if (def_int(keys_, 'a', chain, end, others[0], 0) == -1 ||
        def_int(keys_, 'd', chain, end, others[0], others[1]) == -1)
      return;
    Triple t;
    t.i = chain;
    t.j = end;
    t.k = others[0];
    get_r_d(at(t.i), at(t.j), t.rij, t.dij);
    get_r_d(at(t.k), at(t.j), t.rkj, t.dkj);
    t.cosphi = v3::dot(t.rij, t.rkj);
    t.sinphi = v3::sine_of(t.cosphi);
    if (!(t.sinphi > sine_collinear)) return;
    if (has_partner() && !improper_defined(partner_xa_, t.i, t.j, t.k, others[1])) return;
    add_improper_torsion(t, others[1]);
  }

  file_class::states& st_;
  // The user's entries as the walk builds them (oriented_user_entries), where
  // there are any.
  std::optional<input_data::InputData> oriented_;
  const input_data::InputData& keys_;
  std::vector<Vec3> xa_;
  const file_class::states* partner_ = nullptr;
  std::vector<Vec3> partner_xa_;  // empty without a partner
  math::Mat3 to_here_;            // the partner's directions turned into this state's frame
  // The chains met so far, as linbon will hold them, and the atoms at
  // which each is straight.
  std::vector<std::array<int, 3>> chains_;
  std::vector<std::vector<int>> chain_centres_;
  int count_ = 0;
  int nl_ = 0, na_ = 0, nt_ = 0, nit_ = 0, nlt_ = 0;
};

}  // namespace

bool takes_bending_planes_from_partner(const file_class::states& this_) {
  if (this_.nr <= 0) return false;
  const std::vector<Vec3> xa = angstrom_geometry(this_);
  for (int r = 1; r <= this_.nr; ++r)
    if (this_.iztype(r) == linear_bend && this_.intdef(4, r) != 0 &&
        !off_line(xa, this_.intdef(1, r), this_.intdef(2, r), this_.intdef(4, r)))
      return true;
  return false;
}

void get_int_angle(file_class::states& this_, const input_data::InputData& keys) {
  Walk(this_, keys, nullptr).run();
}

void get_int_angle(file_class::states& this_, const file_class::states& partner, const input_data::InputData& keys) {
  Walk(this_, keys, &partner).run();
}

}  // namespace kvx

// The bends and torsions of the internal-coordinate set, appended after the
// stretches by one walk over the ordered atom triples i-j-k (centre j).
// Row order: for each candidate triple in walk order its bend row, then its
// torsions by ascending fourth atom; after the walk the torsions about the
// straight chains, by chain, then i, then l.
#include <cmath>
#include <string_view>

#include "kvx/int_coord.hpp"
#include "kvx/user_int_coord.hpp"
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
// The direction along which a straight triple is bent: its component
// perpendicular to the bond j-i.
constexpr Vec3 bend_reference = {0.7071067811865476, 0.7071067811865476, 0.0};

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
      : st_(st), keys_(keys), xa_(angstrom_geometry(st)), count_(st.nr) {
    if (partner != nullptr && partner != &st && partner->natom == st.natom) partner_xa_ = angstrom_geometry(*partner);
  }

  void run() {
    for (int i = 1; i <= st_.natom; ++i)
      for (int j = 1; j <= st_.natom; ++j)
        if (st_.bond(i, j)) visit_centre(i, j);
    add_linear_torsions();
    st_.nl = nl_;
    st_.na = na_;
    st_.nr = count_;
    st_.nt = nt_;
    st_.nit = nit_;
    st_.nlt = nlt_;
    st_.nlin = nlin_;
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

  void add_bend(const Triple& t) {
    const bool may_be_straight = t.i < t.k && st_.bond_num(t.j) <= 2;
    const bool forced_straight = may_be_straight && user_code_names("l", t);
    const bool forced_bent = user_code_names("a", t);
    const bool straight =
        (may_be_straight && (t.sinphi < t.sinmin || t.partner_straight) && !forced_bent) || forced_straight;
    // A triple straight in the partner's geometry alone is bent in this one,
    // where its B rows are the exact derivatives.
    const bool bent_here = straight && !forced_straight && !(t.sinphi < t.sinmin);
    if (straight)
      add_linear_bend(t, bent_here);
    else if ((t.i < t.k && t.sinphi > t.sinmin && t.partner_bent) || forced_bent)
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

  // The straight chain the triple belongs to: an end of a known chain that
  // is the triple's centre, with the chain's interior atom as one outer atom,
  // moves out to the other outer atom; otherwise the triple starts a chain.
  void extend_linear_units(const Triple& t) {
    bool isnew = true;
    for (int u = 1; u <= nlin_; ++u) {
      auto unit = [&](int p) -> int& { return st_.linbon(p, u); };
      if (unit(2) == t.i && unit(1) == t.j) unit(1) = t.k, isnew = false;
      if (unit(2) == t.i && unit(3) == t.j) unit(3) = t.k, isnew = false;
      if (unit(2) == t.k && unit(1) == t.j) unit(1) = t.i, isnew = false;
      if (unit(2) == t.k && unit(3) == t.j) unit(3) = t.i, isnew = false;
    }
    if (!isnew) return;
    if (++nlin_ > max_linear_units) stop_on_too_many_linear_units(st_, max_linear_units);
    st_.linbon(1, nlin_) = t.i;
    st_.linbon(2, nlin_) = t.j;
    st_.linbon(3, nlin_) = t.k;
  }

  // Two rows: the bending of the straight triple in two perpendicular planes
  // that contain the bond j-i, the first through e, the reference
  // direction's part perpendicular to the bond, the second through
  // f = rij x e. Both turn with the bond j-i; ge and gf are the rates at
  // which rkj . e and rkj . f change with rij (per unit change of rij).
  // bent_here: the triple is straight in the partner's geometry only.
  void add_linear_bend(const Triple& t, bool bent_here) {
    extend_linear_units(t);
    const Vec3 p = v3::minus(bend_reference, v3::scaled(t.rij, v3::dot(t.rij, bend_reference)));
    const double length = std::sqrt(v3::dot(p, p));
    ++nl_;
    const int r = new_row(linear_bend, t.i, t.j, t.k, 0, 0.0);
    // A bond along the reference direction leaves no direction to bend in
    // (what is left of p is rounding noise).
    if (!(length > sine_collinear)) stop_on_undefined_int_coord(st_, r);
    const Vec3 e = v3::scaled(p, 1.0 / length);
    const Vec3 f = math::v3_cross(t.rij, e);
    const double uw = v3::dot(t.rij, bend_reference);
    const Vec3 rkj_across_e = v3::minus(t.rkj, v3::scaled(e, v3::dot(t.rkj, e)));
    const Vec3 ge =
        v3::scaled(v3::plus(v3::scaled(rkj_across_e, uw), v3::scaled(bend_reference, t.cosphi)), -1.0 / length);
    const Vec3 vu = math::v3_cross(t.rkj, t.rij);
    const Vec3 gf =
        v3::minus(math::v3_cross(e, t.rkj), v3::scaled(v3::minus(vu, v3::scaled(e, v3::dot(vu, e))), uw / length));
    set_linear_component(r, t, e, ge, bent_here);
    ++nl_;
    set_linear_component(new_row(linear_bend, t.i, t.j, t.k, 0, 0.0), t, f, gf, bent_here);
  }

  // One component of a linear bend, in the plane of the bond j-i and the
  // unit direction a perpendicular to it: the angle i-j-k in that plane,
  // z = pi + atan2(rkj . a, -rij . rkj), pi when straight and growing as i or
  // k moves along a (from 0 to 2 pi, so that the two states' difference
  // keeps its sign); ga is the rate of rkj . a with rij. A triple straight
  // here (within 0.05 rad, or forced by the user's "l") takes the B row of
  // the straight chain, a / dij at atom i and a / dkj at atom k; one bent
  // here (a unit straight in the other state only) the exact derivative of
  // z, which is that row at the straight chain.
  void set_linear_component(int r, const Triple& t, const Vec3& a, const Vec3& ga, bool exact) {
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
    set_b(r, t.i, bi);
    set_b(r, t.k, bk);
    set_b(r, t.j, v3::scaled(v3::plus(bi, bk), -1.0));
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
        if ((open && open_in_partner) || added) add_dihedral(proper_torsion, t, f);
      } else if (st_.impropt && t.sinphi > sine_collinear && t.partner_off_axis && t.i < t.k && t.k < l &&
                 st_.bond(t.j, l)) {
        add_improper_torsion(t, l);
      }
    }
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
  // at its other end K. Atoms on the chain's axis are left out unless added.
  void add_linear_torsions() {
    for (int u = 1; u <= nlin_; ++u) {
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
        const bool off_axis = t.sinphi > sine_collinear && partner_above(i, t.j, t.k, sine_collinear);
        for (int l = 1; l <= st_.natom; ++l) {
          const int user = def_int(keys_, 'd', i, t.j, t.k, l);
          if (user == -1 || l == i || l == t.j || l == t.k) continue;
          const bool added = user == 1;
          if (!((off_axis && st_.bond(t.k, l)) || added)) continue;
          const FourthAtom f = fourth_atom(t, l);
          if ((f.sinph3 > sine_collinear && partner_above(t.j, t.k, l, sine_collinear)) || added)
            add_dihedral(linear_torsion, t, f);
        }
      }
    }
  }

  file_class::states& st_;
  const input_data::InputData& keys_;
  std::vector<Vec3> xa_;
  std::vector<Vec3> partner_xa_;  // empty without a partner
  int count_ = 0;
  int nl_ = 0, na_ = 0, nt_ = 0, nit_ = 0, nlt_ = 0, nlin_ = 0;
};

}  // namespace

void get_int_angle(file_class::states& this_, const input_data::InputData& keys) {
  Walk(this_, keys, nullptr).run();
}

void get_int_angle(file_class::states& this_, const file_class::states& partner, const input_data::InputData& keys) {
  Walk(this_, keys, &partner).run();
}

}  // namespace kvx

#include "geometry/principal_frame.hpp"

#include <cmath>

#include "geometry/frames.hpp"
#include "geometry/mass_weighting.hpp"
#include "math/ddiag.hpp"
#include "math/diag_symm.hpp"
#include "math/rotn.hpp"
#include "rt/array.hpp"

namespace lib::detail {

namespace {

// Two moments whose difference is at most this fraction of the largest are
// equal. The coordinates a file prints are rounded (half a unit of the sixth
// decimal of an angstrom in the coarsest prints, 5e-7 angstrom), which
// splits the equal moments of a top by up to about 4 delta / r over the
// moments, r the molecule's radius of gyration: 6e-6 for NH3 (r = 0.32
// angstrom), the smallest of tops, 2e-8 for NH3 printed to eight decimals,
// parts in 1e5 for a top printed to five. A molecule whose moments differ
// by less is a top as far as its file can tell, and its axes within the
// plane of those moments are the rounding's choice; its atoms fix them.
constexpr double equal_moments = 1e-4;

// An atom closer than this to the top's axis (bohr), or to the centre of a
// spherical top, lies on it.
constexpr double on_axis = 1e-3;

math::Vec3 column(const rt::Array<double, 2>& e, int k) { return {e(1, k), e(2, k), e(3, k)}; }

void set_column(rt::Array<double, 2>& e, int k, const math::Vec3& v) {
  for (int i = 1; i <= 3; ++i) e(i, k) = v[static_cast<std::size_t>(i - 1)];
}

math::Vec3 cross(const math::Vec3& a, const math::Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The part of atom i's position (x centred) perpendicular to the unit vector
// u, or the whole position when u is zero.
math::Vec3 off(ConstArrayRef<double, 2> x, int i, const math::Vec3& u) {
  const rt::index_t r0 = x.lbound(1) - 1, c0 = x.lbound(2) - 1 + i;
  const math::Vec3 r{x(r0 + 1, c0), x(r0 + 2, c0), x(r0 + 3, c0)};
  const double c = r[0] * u[0] + r[1] * u[1] + r[2] * u[2];
  return {r[0] - c * u[0], r[1] - c * u[1], r[2] - c * u[2]};
}

// The first atom (lowest number) at least on_axis away from the line
// through the origin along u (from the origin itself for u = 0): the unit
// vector towards it, perpendicular to u; false when every atom lies on it.
bool first_atom_off(int n, ConstArrayRef<double, 2> x, const math::Vec3& u, math::Vec3& towards) {
  for (int i = 1; i <= n; ++i) {
    const math::Vec3 p = off(x, i, u);
    const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    if (length >= on_axis) {
      towards = {p[0] / length, p[1] / length, p[2] / length};
      return true;
    }
  }
  return false;
}

// Axes (columns of e, right-handed, moments d ascending) that the inertia
// tensor leaves open are fixed by the atoms of the centred x, so that every
// orientation of one molecule gets the same frame: for a symmetric top the
// first atom off its axis lies in the plane of the unique axis and the first
// of the two equal ones, on that axis's positive side; for a spherical top
// the first atom off the centre lies on axis 1 and the next atom off that
// line in the plane of axes 1 and 2, on the positive side of axis 2. A
// linear molecule (no atom off its axis) keeps the eigensolver's axes.
void fix_open_axes(int n, ConstArrayRef<double, 2> x, const double d[3], rt::Array<double, 2>& e) {
  const double tol = equal_moments * std::fabs(d[2]);
  const bool low_pair = std::fabs(d[1] - d[0]) <= tol;
  const bool high_pair = std::fabs(d[2] - d[1]) <= tol;
  math::Vec3 a{}, b{};
  if (low_pair && high_pair) {
    if (!first_atom_off(n, x, {0.0, 0.0, 0.0}, a) || !first_atom_off(n, x, a, b)) return;
    set_column(e, 1, a);
    set_column(e, 2, b);
    set_column(e, 3, cross(a, b));
  } else if (low_pair) {
    const math::Vec3 u = column(e, 3);
    if (!first_atom_off(n, x, u, a)) return;
    set_column(e, 1, a);
    set_column(e, 2, cross(u, a));
  } else if (high_pair) {
    const math::Vec3 u = column(e, 1);
    if (!first_atom_off(n, x, u, a)) return;
    set_column(e, 2, a);
    set_column(e, 3, cross(u, a));
  }
}

}  // namespace

rt::Array<double, 2> inertia_tensor(int n, ConstArrayRef<double, 1> mass, ConstArrayRef<double, 2> x) {
  require_size(mass, n);
  require_size(x, 3, n);
  const rt::index_t m0 = mass.lbound(1) - 1;
  const rt::index_t r0 = x.lbound(1) - 1, c0 = x.lbound(2) - 1;
  rt::Array<double, 2> inertia("inertia", 3, 3);
  for (int i = 1; i <= n; ++i) {
    const double m = mass.unchecked(m0 + i);
    const double px = x.unchecked(r0 + 1, c0 + i);
    const double py = x.unchecked(r0 + 2, c0 + i);
    const double pz = x.unchecked(r0 + 3, c0 + i);
    inertia(1, 1) = inertia(1, 1) + m * (py * py + pz * pz);
    inertia(2, 2) = inertia(2, 2) + m * (px * px + pz * pz);
    inertia(3, 3) = inertia(3, 3) + m * (px * px + py * py);
    inertia(1, 2) = inertia(1, 2) - m * px * py;
    inertia(2, 3) = inertia(2, 3) - m * py * pz;
    inertia(3, 1) = inertia(3, 1) - m * pz * px;
  }
  inertia(2, 1) = inertia(1, 2);
  inertia(3, 2) = inertia(2, 3);
  inertia(1, 3) = inertia(3, 1);
  return inertia;
}

math::Mat3 centre_and_principal_axes(int n, ConstArrayRef<double, 1> mass, ArrayRef<double, 2> x,
                                     FrameSolver solver) {
  require_size(mass, n);
  require_size(x, 3, n);

  // The frame's origin is exactly the centre com gives, so that a geometry
  // centred by either is centred the same.
  int status = 0;
  com(n, mass, x, status);

  rt::Array<double, 2> inertia = inertia_tensor(n, mass, x);

  // The eigensolver's status is not looked at: a 3 x 3 tensor converges, and
  // the frame is built from whatever it returns.
  rt::Array<double, 2> e("inertia axes", 3, 3);
  double d[3];
  if (solver == FrameSolver::tred2e_tql2e) {
    double offdiagonal[3];
    int ierr = 0;
    tred2e(3, 3, inertia.data(), d, offdiagonal, e.data());
    tql2e(3, 3, d, offdiagonal, e.data(), ierr);
  } else {
    rt::Array<double, 1> moments("moments", 3);
    int info = 0;
    diag_symm(3, inertia, moments, e, info);
    for (int k = 1; k <= 3; ++k) d[k - 1] = moments(k);
  }

  for (int k = 1; k <= 3; ++k) {
    if (max_abs(3, e.view().column(k)) < 0.0)
      for (int i = 1; i <= 3; ++i) e(i, k) = -e(i, k);
  }
  // e3 = e1 x e2 makes the frame right-handed whatever sign the eigensolver
  // gave the third axis.
  e(1, 3) = e(2, 1) * e(3, 2) - e(3, 1) * e(2, 2);
  e(2, 3) = e(3, 1) * e(1, 2) - e(1, 1) * e(3, 2);
  e(3, 3) = e(1, 1) * e(2, 2) - e(2, 1) * e(1, 2);
  fix_open_axes(n, x, d, e);

  math::Mat3 r;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) r(i, j) = e(j, i);
  return r;
}

namespace {

// The diagonals of the four sign patterns; each is a half turn (or none), so
// the frame stays right-handed.
constexpr double pattern_signs[4][3] = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};

}  // namespace

math::Mat3 with_sign_pattern(int t, const math::Mat3& r) {
  math::Mat3 s;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) s(i, j) = pattern_signs[t - 1][i - 1] * r(i, j);
  return s;
}

int closest_sign_pattern(int n, const math::Mat3& r, ConstArrayRef<double, 2> x,
                         ConstArrayRef<double, 2> x1) {
  require_size(x, 3, n);
  require_size(x1, 3, n);
  // Without a finite distance (NaN coordinates) no pattern would ever be
  // chosen; the unturned frame is the sound default.
  int chosen = 1;
  double best = 1e99;
  rt::Array<double, 2> turned("turned geometry", 3, n);
  for (int t = 1; t <= 4; ++t) {
    for (int i = 1; i <= n; ++i)
      for (int c = 1; c <= 3; ++c)
        turned(c, i) = x.unchecked(x.lbound(1) + c - 1, x.lbound(2) + i - 1);
    rotn(n, with_sign_pattern(t, r), turned);
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) {
      for (int c = 1; c <= 3; ++c) {
        const double diff = turned(c, i) - x1.unchecked(x1.lbound(1) + c - 1, x1.lbound(2) + i - 1);
        sum = sum + diff * diff;
      }
    }
    const double d = std::sqrt(sum) / n;
    if (d < best) {
      best = d;
      chosen = t;
    }
  }
  return chosen;
}

}  // namespace lib::detail

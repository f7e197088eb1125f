#include "kvx/kvx_cart/inertm.hpp"

#include <array>
#include <span>
#include <utility>

#include "math/ddiag.hpp"
#include "math/math.hpp"
#include "math/rotn.hpp"
#include "math/swap.hpp"
#include "math/vec3.hpp"
#include "rt/format.hpp"
#include "rt/units.hpp"

namespace kvx_cart {

namespace {

const rt::Format coordinate_line("(i4,3f10.6)");
const rt::Format inertia_line("(i4,3e18.8)");
const rt::Format moments_line("(1x,a,3e18.8)");
const rt::Format axis_line("(i3,3f10.5)");

void write_coordinates(int ndbg, int n, const lib::ArrayRef<double, 2>& x) {
  for (int i = 1; i <= n; ++i) rt::write(ndbg, coordinate_line, i, x(1, i), x(2, i), x(3, i));
}

}  // namespace

int inertm(lib::ArrayRef<double, 2> x, lib::ArrayRef<double, 2> c, int n, int nvec,
           lib::ConstArrayRef<int, 1> nat, lib::ConstArrayRef<double, 1> atmas, int ndbg) {
  lib::require_size(x, 3, n);
  lib::require_size(c, 3 * n, nvec);
  lib::require_size(nat, n);
  lib::require_size(atmas, n);

  // The centre leaves hydrogen out; without a heavier atom it would be 0/0,
  // so then every atom counts.
  bool heavy = false;
  for (int i = 1; i <= n; ++i) heavy = heavy || nat(i) >= 2;
  if (!heavy)
    rt::write_line(ndbg, " no atom heavier than hydrogen: the centre is the centre of mass of all atoms");
  math::Vec3 cm{0.0, 0.0, 0.0};
  double total = 0.0;
  for (int i = 1; i <= n; ++i) {
    if (heavy && nat(i) < 2) continue;
    for (int k = 1; k <= 3; ++k) cm[static_cast<std::size_t>(k - 1)] += atmas(i) * x(k, i);
    total += atmas(i);
  }
  for (double& v : cm) v /= total;
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= 3; ++k) x(k, i) -= cm[static_cast<std::size_t>(k - 1)];
  rt::write_line(ndbg, " c of m coords");
  write_coordinates(ndbg, n, x);

  // The lower triangle of the inertia tensor about the new origin.
  double r[9] = {};
  const auto at = [&r](int i, int j) -> double& { return r[(i - 1) + 3 * (j - 1)]; };
  for (int i = 1; i <= n; ++i) {
    const double m = atmas(i), px = x(1, i), py = x(2, i), pz = x(3, i);
    at(1, 1) += m * (py * py + pz * pz);
    at(2, 2) += m * (px * px + pz * pz);
    at(3, 3) += m * (px * px + py * py);
    at(2, 1) -= m * px * py;
    at(3, 1) -= m * px * pz;
    at(3, 2) -= m * py * pz;
  }
  rt::write_line(ndbg, " Full Moment of inertia matrix:");
  for (int i = 1; i <= 3; ++i) {
    std::array<double, 3> row{};
    for (int j = 1; j <= i; ++j) row[static_cast<std::size_t>(j - 1)] = at(i, j);
    rt::write(ndbg, inertia_line, i, std::span<const double>(row.data(), static_cast<std::size_t>(i)));
  }

  // The tensor is both the input and the eigenvector output; its strict
  // upper triangle is never read. The status is not examined.
  double d[3], e[3];
  int ierr = 0;
  lib::tred2e(3, 3, r, d, e, r);
  lib::tql2e(3, 3, d, e, r, ierr);
  rt::write(ndbg, moments_line, "Prin moments=", std::span<const double>(d, 3));
  for (int i = 1; i <= 3; ++i) rt::write(ndbg, axis_line, i, at(i, 1), at(i, 2), at(i, 3));

  // Largest moment first: the first and third axes change places, and the
  // transpose holds the axes as rows.
  lib::swap(&at(1, 1), &at(1, 3), 3);
  for (int i = 2; i <= 3; ++i)
    for (int j = 1; j < i; ++j) std::swap(at(i, j), at(j, i));
  math::Mat3 rot;
  for (int k = 0; k < 9; ++k) rot.m[static_cast<std::size_t>(k)] = r[k];
  lib::rotn(n, rot, x);
  // Each mode column read as n consecutive 3-vectors.
  for (int j = 1; j <= nvec; ++j)
    lib::rotn(n, rot, rt::View<double, 2>(&c(1, j), {rt::Bounds{1, 3}, rt::Bounds{1, n}},
                                          {c.stride(1), 3 * c.stride(1)}, c.name()));

  rt::write_line(ndbg, " coords after full-mass inertial transform");
  write_coordinates(ndbg, n, x);
  return math::det3(rot) < 0.0 ? -1 : 1;
}

}  // namespace kvx_cart

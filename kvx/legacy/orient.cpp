/*
 * Puts a molecule into its centre-of-mass and principal-axis frame and carries related data into
 * that frame. The eigenvectors of the inertia tensor become the rows of r, which turns the
 * coordinates; with align, their signs are matched to a reference and the Eckart sums are tested,
 * with trial turns worked on a copy. With rotfc, the same r turns the modes and the force
 * constants, which are then mass-weighted, diagonalised and unweighted again. The stages run in a
 * fixed order because each one uses the r and x left by the one before.
 */
#include "kvx/legacy/orient.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "kvx/legacy/inertia.hpp"
#include "kvx/legacy/matrix_kernels.hpp"
#include "kvx/legacy/records.hpp"
#include "math/ddiag.hpp"
#include "math/rotn.hpp"
#include "math/swap.hpp"
#include "rt/format.hpp"
#include "rt/list_output.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"

namespace legacy {

namespace {

const rt::Format coordinate_row("(i4,3f10.6)");
const rt::Format inertia_trace("(i4,4f10.5)");
const rt::Format inertia_row("(i4,3f10.4)");
const rt::Format rotation_row("(3f10.5)");
const rt::Format mode_row("(i4,16f8.4)");

constexpr double tol = 1e-8;
constexpr int printed_modes = 16;
// The angle is kk / 100 radians, so the passes run from -0.2 to 0.2 in steps of 0.02.
constexpr int trial_passes = 20;  // kk = -20, -18, ..., 20
// This package's factors: cm-1 per hartree and amu per electron mass.
constexpr double hartree_to_wavenumber = 219477.0;
constexpr double electron_mass_in_amu = 0.000548593;

void write_coordinates(ConstArrayRef<double, 2> x, int n) {
  for (int i = 1; i <= n; ++i) rt::write(report_unit, coordinate_row, i, x(1, i), x(2, i), x(3, i));
}

void write_modes(ConstArrayRef<double, 2> c, int n3) {
  std::vector<double> row;
  for (int i = 1; i <= n3; ++i) {
    row.clear();
    // At most the first 16 modes are shown, as many as mode_row has fields; later columns of c are
    // left out of the trace.
    for (int j = 1; j <= std::min(printed_modes, n3); ++j) row.push_back(c(i, j));
    rt::write(report_unit, mode_row, i, row);
  }
}

// The rotational Eckart sums of the displacement x - xref, from rows
// 3n-2..3n of b.
std::array<double, 3> full_sums(ConstArrayRef<double, 2> b, ConstArrayRef<double, 2> x, ConstArrayRef<double, 2> xref,
                                int n) {
  std::array<double, 3> d{};
  // Atom j owns columns 3j-2..3j. With n = 3 the sums use rows 7, 8 and 9, and atom 2 contributes
  // through columns 4 to 6.
  const int n3 = 3 * n;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= n; ++j)
      d[static_cast<std::size_t>(i - 1)] = d[static_cast<std::size_t>(i - 1)] +
                                           b(n3 - 3 + i, 3 * j - 2) * (x(1, j) - xref(1, j)) +
                                           b(n3 - 3 + i, 3 * j - 1) * (x(2, j) - xref(2, j)) +
                                           b(n3 - 3 + i, 3 * j) * (x(3, j) - xref(3, j));
  return d;
}

// The leading dimension the eigensolver is given must be the arrays' own.
void require_leading_dimension(const rt::View<double, 2>& v, int m3) {
  // The solver gets bare pointers and m3 as the distance between columns, so another stride would
  // make it read the wrong elements.
  if (v.stride(2) != m3)
    rt::runtime_error("orient: " + v.name() + " has leading dimension " + std::to_string(v.stride(2)) + ", not m3 = " +
                      std::to_string(m3));
}

}  // namespace

void drotn(const math::Mat3& r, ArrayRef<double, 2> a) {
  lib::require_size(a, 3, 3);
  // b collects a r^T first, since a is overwritten below while its old elements would still be
  // needed. The sums rely on b starting at zero.
  math::Mat3 b;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      for (int k = 1; k <= 3; ++k) b(i, j) = b(i, j) + a(i, k) * r(j, k);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      a(i, j) = 0.0;
      for (int k = 1; k <= 3; ++k) a(i, j) = a(i, j) + r(i, k) * b(k, j);
    }
}

void rotntr(const math::Mat3& r, ArrayRef<double, 2> v, int n) {
  if (n < 1) return;
  lib::require_size(v, 3, n);
  for (int i = 1; i <= n; ++i) {
    // All three products are formed before v is written, because each needs the old components.
    // They run down the columns of r, which is what applies the transpose.
    const double p = r(1, 1) * v(1, i) + r(2, 1) * v(2, i) + r(3, 1) * v(3, i);
    const double q = r(1, 2) * v(1, i) + r(2, 2) * v(2, i) + r(3, 2) * v(3, i);
    const double s = r(1, 3) * v(1, i) + r(2, 3) * v(2, i) + r(3, 3) * v(3, i);
    v(1, i) = p;
    v(2, i) = q;
    v(3, i) = s;
  }
}

void orient(int m3, int n, ArrayRef<double, 2> x, ArrayRef<double, 2> rot, ConstArrayRef<double, 1> atmas, bool align,
            ConstArrayRef<double, 2> xref, ConstArrayRef<double, 2> b, bool rotfc, ArrayRef<double, 2> fc,
            ArrayRef<double, 2> c) {
  const int n3 = 3 * n;
  if (n > 0) lib::require_size(x, 3, n);
  rt::write_list(report_unit, "orient: initial coords");
  write_coordinates(x, n);

  math::Vec3 cm = {0, 0, 0};
  double atmast = 0.0;
  for (int i = 1; i <= n; ++i) {
    for (int k = 1; k <= 3; ++k) cm[static_cast<std::size_t>(k - 1)] += atmas(i) * x(k, i);
    atmast = atmast + atmas(i);
  }
  // For n > 0 the masses must not sum to zero. With no atoms the quotient is undefined, but no
  // coordinate uses it.
  for (double& v : cm) v = v / atmast;
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= 3; ++k) x(k, i) = x(k, i) - cm[static_cast<std::size_t>(k - 1)];
  rt::write_list(report_unit, "c of m coords");
  write_coordinates(x, n);

  // The inertia tensor, lower triangle only.
  math::Mat3 r;
  // The centring above must come first: add_to_inertia takes positions relative to the centre of
  // mass.
  for (int i = 1; i <= n; ++i) {
    add_to_inertia(r, atmas(i), x(1, i), x(2, i), x(3, i));
    rt::write(report_unit, inertia_trace, i, atmas(i), x(2, i), x(3, i), r(3, 2));
  }
  rt::write_list(report_unit, "Moment of inertia matrix:");
  for (int i = 1; i <= 3; ++i) {
    std::vector<double> row;
    for (int j = 1; j <= i; ++j) row.push_back(r(i, j));
    rt::write(report_unit, inertia_row, i, row);
  }

  // Principal axes: the largest moment's axis becomes x.
  std::array<double, 3> d{}, e{};
  int status = 0;
  // r is both input and output: the tensor is replaced by its eigenvectors, one per column.
  lib::tred2e(3, 3, r.data(), d.data(), e.data(), r.data());
  lib::tql2e(3, 3, d.data(), e.data(), r.data(), status);
  // The eigenvalues come in ascending order, so exchanging the first and third columns puts the
  // axis of the largest moment first.
  lib::swap(&r(1, 1), &r(1, 3), 3);
  // The transpose makes each axis a row of r, so that r times a position gives its components
  // along the axes.
  for (int i = 2; i <= 3; ++i)
    for (int j = 1; j < i; ++j) std::swap(r(i, j), r(j, i));
  lib::rotn(n, r, x);
  rt::write_list(report_unit, "coords after inertial transform");
  write_coordinates(x, n);

  if (align) {
    if (n > 0) lib::require_size(xref, 3, n);
    double errmin = 1e30;
    int ixm = 1, iym = 1, izm = 1;
    // An eigenvector's sign is arbitrary, so all eight sign combinations are compared by their
    // summed squared distance to xref. The strict test below keeps the first of equal candidates,
    // starting from (-1, -1, -1).
    for (int ix = -1; ix <= 1; ix += 2)
      for (int iy = -1; iy <= 1; iy += 2)
        for (int iz = -1; iz <= 1; iz += 2) {
          double err = 0.0;
          for (int i = 1; i <= n; ++i)
            err = err + (ix * x(1, i) - xref(1, i)) * (ix * x(1, i) - xref(1, i)) +
                  (iy * x(2, i) - xref(2, i)) * (iy * x(2, i) - xref(2, i)) +
                  (iz * x(3, i) - xref(3, i)) * (iz * x(3, i) - xref(3, i));
          if (err < errmin) {
            errmin = err;
            ixm = ix;
            iym = iy;
            izm = iz;
          }
        }
    const std::array<int, 3> signs = {ixm, iym, izm};
    for (int k = 1; k <= 3; ++k) {
      // The rows of r change sign together with the coordinates, so r still maps the centred input
      // onto x; the mode and force constant turns below depend on that.
      for (int j = 1; j <= 3; ++j) r(k, j) = r(k, j) * signs[static_cast<std::size_t>(k - 1)];
      for (int i = 1; i <= n; ++i) x(k, i) = x(k, i) * signs[static_cast<std::size_t>(k - 1)];
    }
    rt::write_list(report_unit, "Orient", " rotation matrix:");
    for (int i = 1; i <= 3; ++i) rt::write(report_unit, rotation_row, r(i, 1), r(i, 2), r(i, 3));
    rt::write_line(report_unit, "");
    rt::write_list(report_unit, "coords after axis direction set");
    write_coordinates(x, n);

    if (n3 > m3) rt::detail::index_out_of_range(b.name(), 1, n3, 1, m3);
    std::array<double, 3> full = full_sums(b, x, xref, n);
    rt::write_list(report_unit, "rot S from full calc of B . dx", full);
    // The S sums leave out the element of b along each rotation's own axis. They match the full
    // sums when those elements contribute nothing, which is tested below.
    double sx = 0, sy = 0, sz = 0, tx = 0, ty = 0, tz = 0;
    for (int j = 1; j <= n; ++j) {
      const double dx = x(1, j) - xref(1, j), dy = x(2, j) - xref(2, j), dz = x(3, j) - xref(3, j);
      const double bxy = b(n3 - 2, 3 * j - 1), bxz = b(n3 - 2, 3 * j);
      const double byz = b(n3 - 1, 3 * j), byx = b(n3 - 1, 3 * j - 2);
      const double bzx = b(n3, 3 * j - 2), bzy = b(n3, 3 * j - 1);
      sx = sx + (bxy * dy + bxz * dz);
      // The T sums pair the same elements with the displacement turned by a quarter turn about the
      // axis. They are printed and do not enter the choice of angle.
      tx = tx + (bxy * dz - bxz * dy);
      sy = sy + (byz * dz + byx * dx);
      ty = ty + (byz * dx - byx * dz);
      sz = sz + (bzx * dx + bzy * dy);
      tz = tz + (bzx * dy - bzy * dx);
    }
    rt::write_list(report_unit, "Eckart S:", sx, sy, sz);
    rt::write_list(report_unit, "Eckart T:", tx, ty, tz);

    const auto store_rot = [&](const math::Mat3& m) {
      for (int q = 1; q <= 3; ++q)
        for (int p = 1; p <= 3; ++p) rot(p, q) = m(p, q);
    };
    if (std::abs(sx - full[0]) > tol || std::abs(sy - full[1]) > tol || std::abs(sz - full[2]) > tol) {
      rt::write_list(rt::stdout_unit, "S formulas disagree, no Eckart attempted");
      store_rot(r);
    } else {
      // The trial copy, sized to the molecule.
      rt::Array<double, 2> xx("xx", 3, std::max(n, 1));
      bool tried = false;
      for (int kk = -trial_passes; kk <= trial_passes; kk += 2) {
        // sx, sy and sz keep their values through the loop, so a turn missing about y or z stops
        // the program on the first pass.
        if (std::abs(sy) >= tol || std::abs(sz) >= tol) {
          rt::write_list(report_unit, "UNKNOWN: more than yz Eckart rotn doesnt work");
          rt::write_list(report_unit, sx, sy, sz);
          rt::stop("ECKART", rt::exit_data_error);
        }
        // This tests the sum before any turn, so either every pass makes a trial or none does.
        // Without trials, rot is not written here.
        if (std::abs(sx) > tol) {
          const double rota = static_cast<double>(static_cast<float>(kk) / 100.0f);
          rt::write_list(report_unit, "Eckart yz rotn by", rota);
          math::Mat3 rot2;
          rot2(1, 1) = 1.0;
          rot2(2, 2) = std::cos(rota);
          rot2(2, 3) = -std::sin(rota);
          rot2(3, 2) = std::sin(rota);
          rot2(3, 3) = std::cos(rota);
          // Each trial starts from a fresh copy, so the angles do not add up and x itself is never
          // turned.
          for (int i = 1; i <= n; ++i)
            for (int k = 1; k <= 3; ++k) xx(k, i) = x(k, i);
          lib::rotn(n, rot2, xx);
          math::Mat3 product;
          const auto view3 = [](math::Mat3& v, const char* name) { return rt::matrix_view(v.data(), 3, 3, 3, name); };
          // The trial turn is applied after r, hence rot2 on the left. The result needs storage of
          // its own, because mmult may not write into its factors.
          mmult(3, 3, view3(product, "rot"), view3(rot2, "rot2"), view3(r, "r"));
          store_rot(product);
          full = full_sums(b, xx, xref, n);
          rt::write_list(report_unit, "final rot S from full calc of B . dx", full[0]);
          tried = true;
        }
        // Without a trial turn the coordinates themselves are shown.
        rt::write_list(report_unit, "rotated coords after Eckart");
        if (tried)
          write_coordinates(xx, n);
        else
          write_coordinates(x, n);
      }
    }
  }

  if (rotfc) {
    lib::require_size(c, n3, n3);
    lib::require_size(fc, n3, n3);
    require_leading_dimension(fc, m3);
    require_leading_dimension(c, m3);
    rt::write_list(report_unit, "orig eigvecs");
    write_modes(c, n3);
    // A mode holds x, y, z of atom after atom, so its column can be turned as a 3 x n block. r is
    // used here, without any trial turn.
    for (int i = 1; i <= n3; ++i)
      lib::rotn(n, r, rt::View<double, 2>(&c(1, i), {rt::Bounds{1, 3}, rt::Bounds{1, n}}, {1, 3}, c.name()));
    rt::write_list(report_unit, "rotated eigvecs");
    write_modes(c, n3);
    for (int i = 1; i <= n3 - 2; i += 3)
      for (int j = 1; j <= n3 - 2; j += 3) drotn(r, fc.block(i, j, 3, 3));

    // Integer division maps coordinates to atoms: i = 4, 5 and 6 all give atom 2.
    const auto root_mass = [&](int i) { return std::sqrt(atmas((i - 1) / 3 + 1)); };
    for (int i = 1; i <= n3; ++i)
      for (int j = 1; j <= i; ++j) {
        // The factor converts the masses from amu to electron masses. The lower triangle is taken
        // and mirrored, so differing values in the upper one are replaced.
        fc(i, j) = fc(i, j) / root_mass(i) / root_mass(j) * electron_mass_in_amu;
        fc(j, i) = fc(i, j);
      }
    // Storage for the eigenvalues sized to the molecule.
    std::vector<double> eval(static_cast<std::size_t>(n3)), wk(static_cast<std::size_t>(n3));
    // The weighted matrix goes in through fc and the vectors come out in c. The unweighting below
    // relies on fc keeping its contents through this call.
    lib::tred2e(m3, n3, fc.data(), eval.data(), wk.data(), c.data());
    lib::tql2e(m3, n3, eval.data(), wk.data(), c.data(), status);
    // A negative eigenvalue, an imaginary frequency, is shown as a negative number: -0.0001 gives
    // -0.01 * 219477 = -2194.77.
    for (double& v : eval) v = std::copysign(std::sqrt(std::abs(v)), v) * hartree_to_wavenumber;
    rt::write_list(report_unit, "recalc eigvals", eval);
    rt::write_list(report_unit, "recalc eigvecs");
    for (int i = 1; i <= n3; ++i)
      for (int j = 1; j <= i; ++j) {
        // Reverses the mass weighting, so the caller gets the force constants in their original
        // units, in the new frame and symmetric.
        fc(i, j) = root_mass(j) * fc(i, j) * root_mass(i) / electron_mass_in_amu;
        fc(j, i) = fc(i, j);
      }
    write_modes(c, n3);
  }
}

}  // namespace legacy

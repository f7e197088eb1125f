#include "kvx/state/symmetry_enforcement.hpp"

#include <cmath>
#include <utility>

#include "geometry/frames.hpp"
#include "geometry/mass_weighting.hpp"
#include "geometry/projection.hpp"
#include "kvx/state/inertial_frame.hpp"
#include "kvx/relation/straight_bends.hpp"
#include "math/rotn.hpp"
#include "rt/format.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "symmetry/get_array.hpp"
#include "symmetry/point_group.hpp"

namespace file_class {

namespace {

// A turn that moves no atom by more than this (bohr) changes nothing that a
// frequency file states: the finest prints (eight decimals of an angstrom)
// round a position by up to 1e-8 bohr.
constexpr double printed_position = 1e-8;
// The frame stands off the symmetry elements when a turn removes at least
// three quarters of the geometry's asymmetry (halves its root mean square);
// a geometry that is itself a little off its symmetry is symmetrised in its
// own frame.
constexpr double turned_away_asymmetry = 0.25;

// Turns the state's geometry, Cartesian Hessian and coupling data by r, in
// place (fcm is rebuilt from fc by the caller).
void turn_state(states& this_, const math::Mat3& r) {
  const int n = this_.natom;
  lib::rotn(n, r, this_.x);
  lib::rot_fc(n, r, this_.fc);
  if (this_.ifnac) {
    lib::rotn(n, r, this_.x_nac);
    lib::rotn(n, r, this_.nacme_x);
  }
}

// The symmetrisation copies each atom's position from the representative
// of its class through the operations found, which are reflections in the
// coordinate planes and half turns about the axes. A frame that stands a
// little off the symmetry elements (the axes of a nearly symmetric top that
// the rounding of its coordinates chooses) would move the atoms by as much:
// the state is turned onto the elements first, its geometry, Hessian and
// coupling data alike.
void align_with_symmetry_elements(states& this_) {
  const int n = this_.natom;
  const lib::ElementTurn fit = lib::symmetry_element_turn(n, this_.x, this_.nat, this_.mass, this_.symm_tol);
  if (!(fit.after <= turned_away_asymmetry * fit.before)) return;
  const math::Mat3& r = fit.turn;
  double moved = 0.0;
  for (int a = 1; a <= n; ++a) {
    double d2 = 0.0;
    for (int i = 1; i <= 3; ++i) {
      double turned = 0.0;
      for (int j = 1; j <= 3; ++j) turned += r(i, j) * this_.x(j, a);
      d2 += (turned - this_.x(i, a)) * (turned - this_.x(i, a));
    }
    moved = std::fmax(moved, std::sqrt(d2));
  }
  if (!(moved > printed_position)) return;
  turn_state(this_, r);
}

// A straight molecule's group is searched with the atoms alone, which fix
// no axes across the molecule's own: the frame's are the principal-axis
// step's choice. Its Hessian may fix them: bends split by a Renner-Teller
// state or a calculation without the molecule's symmetry curve differently
// along two directions, and the symmetrisation (reflections in the
// coordinate planes) would drop the coupling of the frame's axes, averaging
// the split where the frame stands off those directions. The state is
// turned about its axis onto them first, its geometry, Hessian and coupling
// data alike, where its frame's own axes are coupled beyond the rounding of
// a printed Hessian.
void align_with_split_bends(states& this_) {
  if (!lib::is_linear(this_.natom, this_.massau, this_.x)) return;
  const SplitAxes split = split_axes(this_);
  if (!split.split || !(split.coupling > split_axes_rounding)) return;
  turn_state(this_, math::turn_about(split.axis, -split.turn));
}

}  // namespace

void get_enforce_symm(states& this_, bool enforce_symm, bool keep_basis) {
  rt::Workspace work;
  get_enforce_symm(this_, enforce_symm, keep_basis, work);
}

void get_enforce_symm(states& this_, bool enforce_symm, bool keep_basis, rt::Workspace& work) {
  const int n = this_.natom;
  // The Hessian image table is read only where the Hessian is made
  // symmetric: without enforce_symm it is not made (at 800 atoms it would
  // fill 115 MB per state).
  rt::Array<int, 5> no_hessian_images("states%id9", 0, 0, 0, 0, 0);
  // The group is searched in the frame, among those the atoms give, where
  // it is largest: where two moments nearly agree, the principal axes are
  // the rounding's choice within their plane. The state itself turns into
  // that frame only to be made symmetric there; otherwise the basis of the
  // group is carried into the state's frame where it is used
  // (kvx::symmetry_basis_in_current_frame).
  const math::Mat3 frame = lib::symmetry_frame(n, this_.x, this_.nat, this_.mass, this_.symm_tol);
  math::Mat3 unit;
  for (int i = 1; i <= 3; ++i) unit(i, i) = 1.0;
  if (enforce_symm && !(frame == unit)) turn_state(this_, frame);
  this_.x_pgrp = this_.x;
  if (!enforce_symm && !(frame == unit)) lib::rotn(n, frame, this_.x_pgrp);
  // The basis, n3 x n3, is kept only for the steps that read it; otherwise
  // it is made aside in the run's work storage.
  const int m = this_.n3 > 0 ? this_.n3 : 0;
  rt::Array<double, 2> basis =
      keep_basis ? rt::Array<double, 2>("states%trans_symm", m, m) : work.zeros("states%trans_symm", m, m);
  lib::point_group1(n, this_.x_pgrp, this_.nat, this_.mass, basis, this_.nrep, this_.nr_lw, this_.nr_hi,
                    this_.ir_name, this_.new_pgrp, this_.mirror, this_.id3,
                    enforce_symm ? this_.id9 : no_hessian_images, this_.symm_tol);
  if (keep_basis) this_.trans_symm = std::move(basis);
  if (!enforce_symm || rt::trim(this_.new_pgrp) == "C1") return;

  // Every operation was accepted with each atom's image within symm_tol, so
  // the geometry's own deviation from its symmetric form is below symm_tol;
  // get_array3 measures it again as it replaces the geometry.
  align_with_symmetry_elements(this_);
  align_with_split_bends(this_);
  int info = 0;
  kvx::set_mirror(n, this_.x, this_.fc, this_.mirror, this_.symm_tol);
  lib::get_array3(n, this_.id3, this_.x, this_.symm_tol, info);
  lib::get_array9(n, this_.id9, this_.fc, this_.symm_tol, info);
  if (this_.ifnac) {
    lib::get_array3(n, this_.id3, this_.x_nac, this_.symm_tol, info);
    // A coupling vector that follows neither parity stays as it was read.
    lib::get_array3s(n, this_.id3, this_.nacme_x, this_.symm_tol, info);
  }
  lib::fc_to_fcm(this_.n3, this_.sqtmass, this_.fc, this_.fcm, 1, info);
  // The symmetric geometry still lies in the frame of the basis; the frame
  // step below may turn it (a symmetric top's axes are not unique).
  this_.x_pgrp = this_.x;
  get_inertial(this_);
}

}  // namespace file_class

namespace kvx {

namespace {

// A forbidden coupling too large to be rounding noise: it is left for the
// user to judge.
const rt::Format kept_line("(\"Set mirror fc(\",i6,\" ,\",i6,\" ) = \",f15.7,\" > tol(\",f15.7,\" )\")");

}  // namespace

void set_mirror(int n, lib::ArrayRef<double, 2> x, lib::ArrayRef<double, 2> fc, lib::ConstArrayRef<bool, 1> mirror,
                double tol) {
  if (n < 1) return;
  // Range checks once, for the loops below.
  (void)x(3, n);
  (void)fc(3 * n, 3 * n);
  (void)mirror(3);

  for (int k = 1; k <= 3; ++k) {
    if (!mirror(k)) continue;
    for (int a = 1; a <= n; ++a)
      if (std::fabs(x(k, a)) < tol) x(k, a) = 0.0;
  }

  for (int k = 1; k <= 3; ++k) {
    if (!mirror(k)) continue;
    for (int a = 1; a <= n; ++a) {
      if (!(std::fabs(x(k, a)) < tol)) continue;
      for (int c = 1; c <= 3; ++c) {
        for (int b = 1; b <= n; ++b) {
          if (!(std::fabs(x(k, b)) < tol)) continue;
          for (int d = 1; d <= 3; ++d) {
            // In-plane against out-of-plane: odd under the reflection.
            if ((c == k) == (d == k)) continue;
            const int r = 3 * (a - 1) + c;
            const int s = 3 * (b - 1) + d;
            if (std::fabs(fc(r, s)) <= tol)
              fc(r, s) = 0.0;
            else
              rt::write(rt::stdout_unit, kept_line, r, s, fc(r, s), tol);
          }
        }
      }
    }
  }
}

}  // namespace kvx

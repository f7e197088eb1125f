#include "kvx/state/normal_modes.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "geometry/mass_weighting.hpp"
#include "geometry/projection.hpp"
#include "math/diag_symm.hpp"

namespace file_class {

namespace {

// Each eigenvalue replaced by its signed square root.
void signed_roots(int n3, lib::ArrayRef<double, 1> freq) {
  for (int i = 1; i <= n3; ++i) freq(i) = std::copysign(std::sqrt(std::fabs(freq(i))), freq(i));
}

// The new place of every mode in the order `order`: new_of(old).
std::vector<int> places(int n3, const std::vector<int>& order) {
  std::vector<int> new_of(static_cast<std::size_t>(n3) + 1, 0);
  for (int p = 1; p <= n3; ++p) new_of[static_cast<std::size_t>(order[static_cast<std::size_t>(p - 1)])] = p;
  return new_of;
}

}  // namespace

std::vector<int> rigid_first_order(const states& this_) {
  const int n3 = this_.n3;
  const int rigid = first_vibration(this_) - 1;
  if (this_.ifoniom || n3 <= rigid) return {};
  const rt::Array<double, 2> basis = lib::rigid_motion_basis(this_.natom, this_.massau, this_.x);
  const rt::Array<double, 1> share = lib::rigid_shares(n3, basis, this_.cm);
  // The rigid modes are the ones that lie most in the rigid space, the
  // earlier mode where two lie in it alike; a projected Hessian gives them a
  // share of 1 and every vibration 0, whatever their eigenvalues.
  std::vector<int> by_share(static_cast<std::size_t>(n3));
  std::iota(by_share.begin(), by_share.end(), 1);
  std::stable_sort(by_share.begin(), by_share.end(),
                   [&share](int a, int b) { return share(a) > share(b); });
  std::vector<bool> is_rigid(static_cast<std::size_t>(n3) + 1, false);
  bool in_place = true;
  for (int k = 0; k < rigid; ++k) {
    const int mode = by_share[static_cast<std::size_t>(k)];
    is_rigid[static_cast<std::size_t>(mode)] = true;
    if (mode > rigid) in_place = false;
  }
  if (in_place) return {};
  std::vector<int> order;
  order.reserve(static_cast<std::size_t>(n3));
  for (int m = 1; m <= n3; ++m)
    if (is_rigid[static_cast<std::size_t>(m)]) order.push_back(m);
  for (int m = 1; m <= n3; ++m)
    if (!is_rigid[static_cast<std::size_t>(m)]) order.push_back(m);
  return order;
}

void place_rigid_modes(states& this_, bool with_projected_frequencies) {
  const std::vector<int> order = rigid_first_order(this_);
  if (!order.empty()) reorder_modes(this_, order, with_projected_frequencies);
}

void reorder_modes(states& this_, const std::vector<int>& order, bool with_projected_frequencies) {
  const int n3 = this_.n3;
  const rt::Array<double, 2> cm = this_.cm;
  const rt::Array<double, 1> freq = this_.freq;
  for (int p = 1; p <= n3; ++p) {
    const int m = order[static_cast<std::size_t>(p - 1)];
    for (int k = 1; k <= n3; ++k) this_.cm(k, p) = cm(k, m);
    this_.freq(p) = freq(m);
  }
  // The projected frequencies are those of the same Hessian in the same
  // ascending order: they take the same places.
  if (with_projected_frequencies && this_.freq1.allocated()) {
    const rt::Array<double, 1> freq1 = this_.freq1;
    for (int p = 1; p <= n3; ++p) this_.freq1(p) = freq1(order[static_cast<std::size_t>(p - 1)]);
  }
  if (this_.irrep.allocated()) {
    const rt::Array<std::string, 1> irrep = this_.irrep;
    for (int p = 1; p <= n3; ++p) this_.irrep(p) = irrep(order[static_cast<std::size_t>(p - 1)]);
  }
  if (this_.ir_idx.allocated()) {
    const std::vector<int> new_of = places(n3, order);
    for (int i = 1; i <= static_cast<int>(this_.ir_idx.extent(2)); ++i)
      for (int r = 1; r <= static_cast<int>(this_.ir_idx.extent(1)); ++r) {
        const int m = this_.ir_idx(r, i);
        if (m >= 1 && m <= n3) this_.ir_idx(r, i) = new_of[static_cast<std::size_t>(m)];
      }
  }
}

void diagonalise_frequencies(int n3, lib::ConstArrayRef<double, 2> matrix, lib::ArrayRef<double, 1> freq,
                             lib::ArrayRef<double, 2> modes) {
  rt::Workspace work;
  diagonalise_frequencies(n3, matrix, freq, modes, work);
}

void diagonalise_frequencies(int n3, lib::ConstArrayRef<double, 2> matrix, lib::ArrayRef<double, 1> freq,
                             lib::ArrayRef<double, 2> modes, rt::Workspace& work) {
  // The eigensolver's status is not examined: a run goes on with what it
  // delivered.
  int info = 0;
  lib::diag_symm(n3, matrix, freq, modes, info, work);
  signed_roots(n3, freq);
}

void frequencies_only(int n3, lib::ConstArrayRef<double, 2> matrix, lib::ArrayRef<double, 1> freq,
                      rt::Workspace& work) {
  int info = 0;
  lib::eigenvalues_symm(n3, matrix, freq, info, work);
  signed_roots(n3, freq);
}

void get_proj_hessian(states& this_, int proj_hessian) {
  rt::Workspace work;
  get_proj_hessian(this_, proj_hessian, work);
}

void get_proj_hessian(states& this_, int proj_hessian, rt::Workspace& work, bool projected_frequencies) {
  int info = 0;
  // A molecule whose atoms lie on one line has one rotation fewer: its
  // modes 1 to 5 are the rigid motions and mode 6 is a vibration. The
  // projections below decide by the same rule. An ONIOM state is part of a
  // larger system and has no rigid motions of its own.
  this_.linear = !this_.ifoniom && lib::is_linear(this_.natom, this_.massau, this_.x);
  if (!this_.ifoniom) {
    switch (proj_hessian) {
      case 1:
        lib::projtrm_rot(this_.natom, this_.x, this_.massau, this_.fcm, info);
        lib::fc_to_fcm(this_.n3, this_.sqtmass, this_.fc, this_.fcm, -1, info);
        break;
      case 2:
        lib::project_xhessian_rot(this_.natom, this_.x, this_.massau, this_.fc, info);
        lib::fc_to_fcm(this_.n3, this_.sqtmass, this_.fc, this_.fcm, 1, info);
        break;
      case 3:
        lib::project_mhessian_rot(this_.natom, this_.x, this_.massau, this_.fcm, info);
        lib::fc_to_fcm(this_.n3, this_.sqtmass, this_.fc, this_.fcm, -1, info);
        break;
      default:
        break;
    }
  }
  // The snapshot of the Hessians at this point (fcm1, fc1) and its modes
  // (cm1) are read by no later step and are not kept; their frequencies are,
  // where the symmetry-blocked modes' report reads them.
  if (projected_frequencies) frequencies_only(this_.n3, this_.fcm, this_.freq1, work);
}

void get_freq(states& this_) {
  rt::Workspace work;
  get_freq(this_, work);
}

void get_freq(states& this_, rt::Workspace& work) {
  diagonalise_frequencies(this_.n3, this_.fcm, this_.freq, this_.cm, work);
  place_rigid_modes(this_, true);
}

}  // namespace file_class

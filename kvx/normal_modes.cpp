#include "kvx/normal_modes.hpp"

#include <cmath>

#include "geometry/mass_weighting.hpp"
#include "geometry/projection.hpp"
#include "math/diag_symm.hpp"

namespace file_class {

namespace {

// Each eigenvalue replaced by its signed square root.
void signed_roots(int n3, lib::ArrayRef<double, 1> freq) {
  for (int i = 1; i <= n3; ++i) freq(i) = std::copysign(std::sqrt(std::fabs(freq(i))), freq(i));
}

}  // namespace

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

void get_proj_hessian(states& this_, int proj_hessian, rt::Workspace& work) {
  int info = 0;
  // A molecule whose atoms lie on one line has one rotation fewer: its
  // modes 1 to 5 are the rigid motions and mode 6 is a vibration. The
  // projections below decide by the same rule. An ONIOM state is part of a
  // larger system and has no rigid motions of its own.
  this_.linear = !this_.ifoniom && lib::is_linear(this_.natom, this_.massau, this_.x);
  if (!this_.ifoniom) {
    switch (proj_hessian) {
      case 1:
        lib::projtrm_rot(this_.natom, this_.x, this_.massau, this_.fcm, info, work);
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
  // (cm1) are read by no later step and are not kept; their frequencies are.
  frequencies_only(this_.n3, this_.fcm, this_.freq1, work);
}

void get_freq(states& this_) {
  rt::Workspace work;
  get_freq(this_, work);
}

void get_freq(states& this_, rt::Workspace& work) {
  diagonalise_frequencies(this_.n3, this_.fcm, this_.freq, this_.cm, work);
}

}  // namespace file_class

#include "kvx/read_state.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "geometry/bonds.hpp"
#include "geometry/constants.hpp"
#include "geometry/elements.hpp"
#include "geometry/mass_weighting.hpp"
#include "kvx/normal_modes.hpp"
#include "qm/qm_file.hpp"
#include "rt/array.hpp"
#include "rt/text.hpp"

namespace file_class {

namespace {

// What the files hold for all their atoms: for an ONIOM calculation the
// whole system, of which the state keeps the high layer. Zero where a file
// type has no layout for a quantity.
struct FileData {
  rt::Array<int, 1> nat;
  rt::Array<double, 1> mass;
  rt::Array<double, 2> x;
  rt::Array<double, 2> fc;

  explicit FileData(int n1)
      : nat("nat", n1), mass("mass", n1), x("x", 3, n1), fc("fc", 3 * n1, 3 * n1) {}
};

void read_files(const states& this_, int n1, FileData& file) {
  const std::string ffreq(rt::trim(this_.ffreq));
  const std::string fhess(rt::trim(this_.fhess));
  // The readers' statuses are not examined: a reader that cannot serve a
  // file stops the run itself or leaves its output as it was.
  int info = 0;
  lib::qm_file_nat(ffreq, n1, file.nat, info);
  lib::qm_file_mass(ffreq, n1, file.mass, info);
  lib::qm_file_coord(ffreq, n1, file.x, info);
  lib::qm_file_fc(fhess, n1, file.fc, info);
}

void take_high_layer(states& this_, const FileData& file) {
  for (int i = 1; i <= this_.natom; ++i) {
    const int j = this_.iqm(i);
    this_.nat(i) = file.nat(j);
    this_.mass(i) = file.mass(j);
    for (int k = 1; k <= 3; ++k) this_.x(k, i) = file.x(k, j);
  }
  for (int k = 1; k <= this_.n3; ++k)
    for (int i = 1; i <= this_.n3; ++i) this_.fc(i, k) = file.fc(this_.iqm3(i), this_.iqm3(k));
}

// The work arrays have the state's own shapes here, so they are handed
// over rather than copied.
void take_all(states& this_, FileData& file) {
  this_.nat = std::move(file.nat);
  this_.mass = std::move(file.mass);
  this_.x = std::move(file.x);
  this_.fc = std::move(file.fc);
}

}  // namespace

void set_mass_weights(states& this_) {
  for (int i = 1; i <= this_.natom; ++i) {
    this_.massau(i) = this_.mass(i) * constants::amu_to_electron_mass;
    const double root = std::sqrt(this_.massau(i));
    for (int k = 1; k <= 3; ++k) this_.sqtmass(3 * (i - 1) + k) = root;
  }
}

void get_hess(states& this_) {
  rt::Workspace work;
  get_hess(this_, work);
}

void get_hess(states& this_, rt::Workspace& work) {
  const int n1 = this_.ifoniom ? this_.nqmmm : this_.natom;
  {
    FileData file(n1);
    read_files(this_, n1, file);
    if (this_.ifoniom) {
      take_high_layer(this_, file);
    } else {
      take_all(this_, file);
    }
  }

  lib::nat_to_symbol(this_.natom, this_.nat, this_.symbol);
  lib::get_sym_num(this_.natom, this_.symbol, this_.sym_num);

  this_.x0 = this_.x;
  this_.fc0 = this_.fc;
  this_.mass0 = this_.mass;
  set_mass_weights(this_);

  int info = 0;
  lib::fc_to_fcm(this_.n3, this_.sqtmass, this_.fc, this_.fcm, 1, info);
  lib::fc_to_fcm(this_.n3, this_.sqtmass, this_.fc0, this_.fcm0, 1, info);
  // Only the frequencies of the Hessian as read are reported; its modes,
  // cm0, are read by no step and are not formed.
  frequencies_only(this_.n3, this_.fcm0, this_.freq0, work);
}

}  // namespace file_class

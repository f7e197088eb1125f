#include "kvx/state/inertial_frame.hpp"

#include <string>
#include <string_view>

#include "geometry/bonds.hpp"
#include "geometry/constants.hpp"
#include "geometry/frames.hpp"
#include "geometry/mass_weighting.hpp"
#include "kvx/reading/get_tdipd.hpp"
#include "math/vec3.hpp"
#include "rt/format.hpp"
#include "rt/list_output.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace file_class {

namespace {

// Largest RMS deviation per coordinate (bohr) at which a coupling or dipole
// geometry still counts as the state's own without comment.
constexpr double same_geometry_tol = 0.001;

const rt::Format files_differ_line(
    "(2x,\"The coordinate of atom in file \", a,   \" is not equal to that in the file \", a)");
const rt::Format coordinates_line("(6f15.7)");

// Warns when the aligned geometry of another file (other, read from
// other_file) is not the state's own. Both geometries are printed in
// angstrom, side by side, so that they can be compared at a glance.
void compare_geometry(states& this_, rt::Array<double, 2>& other, std::string_view other_file) {
  double d = 0.0;
  int info = 0;
  lib::get_dv(this_.n3, this_.x.reshape<1>(this_.n3), other.reshape<1>(this_.n3), d, info);
  if (!(d > same_geometry_tol)) return;
  rt::write_list(rt::stdout_unit, d, same_geometry_tol);
  rt::write(rt::stdout_unit, files_differ_line, rt::trim(this_.ffreq), rt::trim(other_file));
  constexpr double a = constants::bohr_to_angstrom;
  for (int i = 1; i <= this_.natom; ++i)
    rt::write(rt::stdout_unit, coordinates_line, this_.x(1, i) * a, this_.x(2, i) * a, this_.x(3, i) * a,
              other(1, i) * a, other(2, i) * a, other(3, i) * a);
}

}  // namespace

void get_inertial(states& this_) {
  const int n = this_.natom;
  int info = 0;
  // fcm is the master copy: whatever fc held is rebuilt from it.
  lib::fc_to_fcm(this_.n3, this_.sqtmass, this_.fc, this_.fcm, -1, info);
  math::Mat3 rotation{};
  lib::inertm_fc(n, this_.massau, this_.x, this_.fc, rotation);
  lib::fc_to_fcm(this_.n3, this_.sqtmass, this_.fc, this_.fcm, 1, info);

  if (this_.ifnac) {
    lib::inertmv_ref(n, this_.mass, this_.x, this_.x_nac, this_.nacme_x);
    this_.nacme_x1 = this_.nacme_x;
    compare_geometry(this_, this_.x_nac, this_.fnacm);
  }

  if (this_.ifdip) {
    // The derivatives turn in their dipole and their coordinate index alike.
    math::Mat3 turn{};
    auto dip0 = this_.dip0.reshape<2>(3, 1);
    lib::inertmv2_ref(n, 1, 0, this_.mass, this_.x, this_.x_dip, dip0, dip0, turn);
    kvx::turn_tdipd(n, turn, this_.tdipd_x);
    this_.tdipd_x1 = this_.tdipd_x;
    compare_geometry(this_, this_.x_dip, this_.ftdipd);
  }
}

}  // namespace file_class

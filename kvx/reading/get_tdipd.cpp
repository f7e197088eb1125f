#include "kvx/reading/get_tdipd.hpp"

#include <cmath>
#include <string>
#include <string_view>

#include "kvx/reading/coupling_data.hpp"
#include "kvx/fixed_text.hpp"
#include "kvx/kvx_main.hpp"
#include "qm/qm_file.hpp"
#include "rt/array.hpp"
#include "rt/format.hpp"
#include "rt/number_field.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace kvx {

namespace {

using file_class::states;

std::string trimmed(std::string_view s) { return std::string(rt::trim(s)); }

const rt::Format atom_count_files_line("(2x,'The number of atoms in file ',a,' is not equal to that in the file ',a)");
const rt::Format atom_counts_line("(2x,i0,2x,i0)");
const rt::Format mass_files_line("(2x,'The mass of atom in file ',a,' is not equal to that in the file ',a)");
const rt::Format masses_line("(2x,i6,2x,a2,2(2x,f15.6))");

[[noreturn]] void stop_on_atom_count(const states& this_, int na_dip) {
  rt::write(rt::stdout_unit, atom_count_files_line, rt::trim(this_.ffreq), rt::trim(this_.ftdipd));
  rt::write(rt::stdout_unit, atom_counts_line, this_.natom, na_dip);
  rt::write_line(rt::stdout_unit, "  Stop!");
  rt::error_exit(rt::exit_data_error);
}

[[noreturn]] void stop_on_mass(const states& this_, int a, double mass_dip) {
  rt::write(rt::stdout_unit, mass_files_line, rt::trim(this_.ffreq), rt::trim(this_.ftdipd));
  rt::write(rt::stdout_unit, masses_line, a, this_.symbol(a), this_.mass(a), mass_dip);
  rt::write_line(rt::stdout_unit, "  Stop!");
  rt::error_exit(rt::exit_data_error);
}

// A reader that found nothing leaves its outputs as they were; the run would
// go on with masses, a geometry or derivatives the file never held.
void require_read(const states& this_, int info, std::string_view what) {
  if (info == 0) return;
  const std::string type =
      is_unset_or_blank(this_.ftdipd_type) ? std::string("not recognised") : trimmed(this_.ftdipd_type);
  rt::write_line(rt::stdout_unit, "  Error! No " + std::string(what) + " can be read from the dipole-derivative file " +
                                      trimmed(this_.ftdipd) + " (file type: " + type + ").");
  rt::write_line(rt::stdout_unit,
                 "  It must be a NUMFORCE output with the block \"Transition dipole moment derivative (Atomic unit)\".");
  rt::write_line(rt::stdout_unit, "  Stop!");
  rt::error_exit(rt::exit_data_error);
}

// A value of the file that is no number (NaN, Infinity) would spread into
// every mode's result through the turn into the state's frame.
void require_finite(const states& this_, double value, const std::string& what) {
  if (std::isfinite(value)) return;
  rt::write_line(rt::stdout_unit, "  Error! The dipole-derivative file " + trimmed(this_.ftdipd) + " gives " + what +
                                      " as " + rt::number_text(value) + ", not a number.");
  rt::write_line(rt::stdout_unit, "  Stop!");
  rt::error_exit(rt::exit_data_error);
}

void require_finite_data(const states& this_) {
  static const char* const axis[] = {"x", "y", "z"};
  for (int a = 1; a <= this_.natom; ++a)
    for (int k = 1; k <= 3; ++k)
      require_finite(this_, this_.x_dip(k, a),
                     std::string("the ") + axis[k - 1] + " coordinate of atom " + std::to_string(a));
  for (int c = 1; c <= 3; ++c)
    require_finite(this_, this_.dip0(c), std::string("the ") + axis[c - 1] + " component of the reference dipole");
  for (int a = 1; a <= this_.natom; ++a)
    for (int k = 1; k <= 3; ++k)
      for (int c = 1; c <= 3; ++c)
        require_finite(this_, this_.tdipd_x(c, k, a),
                       std::string("the ") + axis[c - 1] + " component of the derivative of atom " +
                           std::to_string(a) + " along " + axis[k - 1]);
}

}  // namespace

void get_tdipd(states& this_) {
  const std::string ftdipd = trimmed(this_.ftdipd);
  const int natom = this_.natom;
  int info = 0;
  lib::qm_file_type(ftdipd, this_.ftdipd_type, this_.ftdipd_version, info);

  int na_dip = 0;
  lib::qm_file_natom(ftdipd, na_dip, info);
  if (na_dip != natom) stop_on_atom_count(this_, na_dip);

  rt::Array<double, 1> mass_dip("mass_dip", natom);
  lib::qm_file_mass(ftdipd, natom, mass_dip, info);
  require_read(this_, info, "atomic masses");
  lib::qm_file_coord(ftdipd, natom, this_.x_dip, info);
  require_read(this_, info, "geometry");
  lib::qm_file_tdipd(ftdipd, natom, this_.dip0, this_.tdipd_x, info);
  require_read(this_, info, "transition dipole derivatives");
  require_finite_data(this_);
  this_.tdipd_x0 = this_.tdipd_x;

  for (int a = 1; a <= natom; ++a)
    if (!(std::fabs(mass_dip(a) - this_.mass(a)) <= tdipd_mass_tolerance)) stop_on_mass(this_, a, mass_dip(a));

  // The same test as for the coupling file: only ifdip changes.
  this_.ifdip = file_class::coupling_geometry_matches(natom, this_.mass, this_.x, this_.x_dip);
}

void read_dipole_data(input_data::InputData& keys, parameters::Run& run) {
  for (int i = 1; i <= 2; ++i) get_tdipd(run.state(i));
  choose_matching_state(run.state(1).ifdip, run.state(2).ifdip, keys.proj_tdipd, "proj_tdipd", keys.ftdipd);
  // A file forced onto a state it does not match is still that state's: its
  // data must be turned into the state's frame like those of a match.
  run.state(keys.proj_tdipd).ifdip = true;
}

void turn_tdipd(int natom, const math::Mat3& rot, lib::ArrayRef<double, 3> tdipd) {
  for (int a = 1; a <= natom; ++a) {
    // u = rot T, then rot T rot^T, each sum in rising index.
    math::Mat3 u;
    for (int k = 1; k <= 3; ++k)
      for (int c = 1; c <= 3; ++c) {
        double sum = 0.0;
        for (int c1 = 1; c1 <= 3; ++c1) sum += rot(c, c1) * tdipd(c1, k, a);
        u(c, k) = sum;
      }
    for (int k = 1; k <= 3; ++k)
      for (int c = 1; c <= 3; ++c) {
        double sum = 0.0;
        for (int k1 = 1; k1 <= 3; ++k1) sum += u(c, k1) * rot(k, k1);
        tdipd(c, k, a) = sum;
      }
  }
}

}  // namespace kvx

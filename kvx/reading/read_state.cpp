#include "kvx/reading/read_state.hpp"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "geometry/bonds.hpp"
#include "geometry/constants.hpp"
#include "geometry/elements.hpp"
#include "geometry/mass_weighting.hpp"
#include "geometry/usable_values.hpp"
#include "kvx/reading/frequency_file.hpp"
#include "kvx/state/normal_modes.hpp"
#include "kvx/parameters.hpp"
#include "qm/qm_file.hpp"
#include "rt/array.hpp"
#include "rt/format.hpp"
#include "rt/list_output.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/number_field.hpp"
#include "rt/units.hpp"
#include "symmetry/point_group.hpp"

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
  // The atoms whose masses the file states for its Hessian.
  std::vector<lib::StatedMass> stated;

  explicit FileData(int n1)
      : nat("nat", n1), mass("mass", n1), x("x", 3, n1), fc("fc", 3 * n1, 3 * n1) {}
};

// A reader that found no masses (no geometry) leaves zeros, which would stop
// the run later with a message about a zero mass (about the frame), not
// about the file: say what is missing and where it was looked for. A file
// cut short, such as a Q-Chem output that ends after its Hessian (the masses
// follow it), is the usual cause.
[[noreturn]] void stop_without(const states& this_, std::string_view quantity, std::string_view source) {
  const std::string file = std::string(rt::trim(this_.ffreq)) + " (" + std::string(rt::trim(this_.ffreq_type)) + ")";
  rt::write_line(rt::stdout_unit, "Error! No " + std::string(quantity) + " found in the frequency file " + file + ".");
  if (!source.empty())
    rt::write_line(rt::stdout_unit, "Looked for in " + std::string(source) + ". Does the file end early? Stop!");
  else
    rt::write_line(rt::stdout_unit, "Stop!");
  rt::error_exit(rt::exit_data_error);
}

void read_files(const states& this_, int n1, FileData& file) {
  const std::string ffreq(rt::trim(this_.ffreq));
  const std::string fhess(rt::trim(this_.fhess));
  // A reader that cannot serve a file stops the run itself, or reports
  // info -1 and leaves its output as it was (zero here).
  int info = 0;
  lib::qm_file_nat(ffreq, n1, file.nat, info);
  lib::qm_file_mass(ffreq, n1, file.mass, info, &file.stated);
  if (info != 0) stop_without(this_, "atomic masses", lib::qm_file_mass_source(this_.ffreq_type));
  lib::qm_file_coord(ffreq, n1, file.x, info);
  if (info != 0) stop_without(this_, "geometry", lib::qm_file_coord_source(this_.ffreq_type));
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

std::string element(int z) {
  if (z < 0 || z > lib::max_atomic_number) return "Z = " + std::to_string(z);
  return std::string(lib::element_symbols[static_cast<std::size_t>(z)]) + " (Z = " + std::to_string(z) + ")";
}

std::string position(double x, double y, double z) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.6f, %.6f, %.6f)", x, y, z);
  return text;
}

constexpr std::string_view checkpoint_frame =
    "The Hessian is read from the checkpoint, in the frame of the checkpoint's own geometry; both files must come "
    "from the same calculation. Stop!";

[[noreturn]] void stop_on_foreign_checkpoint(const states& this_, const std::string& difference,
                                             std::string_view why = checkpoint_frame) {
  rt::write_line(rt::stdout_unit, "Error! The checkpoint file " + std::string(rt::trim(this_.fhess)) +
                                      " does not belong to its log " + std::string(rt::trim(this_.ffreq)) + ": " +
                                      difference + ".");
  rt::write_line(rt::stdout_unit, why);
  rt::error_exit(rt::exit_data_error);
}

// Whether a log coordinate and a checkpoint coordinate (bohr) print the same
// position. The log prints angstrom with six decimals, the checkpoint bohr
// with nine significant digits, so the log is the coarser: its rounding
// (5e-7 angstrom) and the few units of its last decimal by which Gaussian's
// standard orientation may stand off the geometry it keeps (3.9e-6 angstrom
// in a Gaussian 09 methanol log) stay well inside 1e-5 angstrom, ten units
// of its last decimal. The two programs' bohr constants differ by less than
// 1e-7 of a coordinate, which is added. A checkpoint of another run, or of
// the same run in another frame, lies far outside.
bool same_position(double log_bohr, double checkpoint_bohr) {
  constexpr double printed = 1.0e-5;   // angstrom
  constexpr double relative = 1.0e-7;  // of the coordinate
  const double log_angstrom = log_bohr * constants::bohr_to_angstrom;
  const double difference = std::fabs(log_bohr - checkpoint_bohr) * constants::bohr_to_angstrom;
  return difference <= printed + relative * std::fabs(log_angstrom);
}

std::string plain_mass(double m) {
  char text[32];
  std::snprintf(text, sizeof text, "%.7f", m);
  return text;
}

// The checkpoint states the masses of the job it was written by ("Real
// atomic weights"), the log those of its last frequency job: masses that
// differ show two jobs (an isotopologue's Link1 step, say, beside the
// checkpoint of another step), whose force constants and geometry would be
// analysed together with the log's masses. They must agree
// as a mass printed to five decimals (the thermochemistry's) agrees with the
// same mass to nine digits; another isotope differs by far more
// (lib::other_isotope_fraction). A checkpoint without the weights is not
// checked.
void require_masses_of_the_checkpoint(const states& this_, int n1, const FileData& file) {
  rt::Array<double, 1> mass("mass", n1);
  int info = 0;
  lib::qm_file_mass(std::string(rt::trim(this_.fhess)), n1, mass, info);
  if (info != 0) return;
  for (int i = 1; i <= n1; ++i) {
    if (!(std::fabs(mass(i) - file.mass(i)) > lib::other_isotope_fraction * std::fabs(file.mass(i)))) continue;
    stop_on_foreign_checkpoint(this_, "atom " + std::to_string(i) + ", " + element(file.nat(i)) + ", has the mass " +
                                          plain_mass(file.mass(i)) + " amu in the log, " + plain_mass(mass(i)) +
                                          " amu in the checkpoint",
                               "The two files come from different jobs: the checkpoint's Cartesian force constants "
                               "belong to a job run with other masses than the log's last frequency job (another "
                               "isotopologue, or another run). Give kvx a log with the checkpoint of its own job "
                               "(that job's .chk file turned into " + std::string(rt::trim(this_.fhess)) +
                               " by formchk). Stop!");
  }
}

// A Gaussian log's Hessian comes from the checkpoint file named after it,
// which may hold another run: another molecule, or the same one in another
// frame (a mirror image, another orientation), whose Hessian would then be
// analysed at the log's geometry. Its atoms must be the log's, atom by atom.
void require_checkpoint_of_the_log(const states& this_, int n1, const FileData& file) {
  rt::Array<int, 1> nat("nat", n1);
  rt::Array<double, 2> x("x", 3, n1);
  int info = 0;
  lib::qm_file_checkpoint_geometry(std::string(rt::trim(this_.fhess)), n1, nat, x, info);
  if (info != 0) stop_on_foreign_checkpoint(this_, "it is no Gaussian formatted checkpoint file");
  for (int i = 1; i <= n1; ++i)
    if (nat(i) != file.nat(i))
      stop_on_foreign_checkpoint(this_, "atom " + std::to_string(i) + " is " + element(file.nat(i)) +
                                            " in the log, " + element(nat(i)) + " in the checkpoint");
  for (int i = 1; i <= n1; ++i) {
    bool same = true;
    for (int k = 1; k <= 3; ++k) same = same && same_position(file.x(k, i), x(k, i));
    if (same) continue;
    const double a = constants::bohr_to_angstrom;
    stop_on_foreign_checkpoint(this_, "atom " + std::to_string(i) + " stands at " +
                                          position(file.x(1, i) * a, file.x(2, i) * a, file.x(3, i) * a) +
                                          " angstrom in the log, at " +
                                          position(x(1, i) * a, x(2, i) * a, x(3, i) * a) + " in the checkpoint");
  }
  require_masses_of_the_checkpoint(this_, n1, file);
}

std::string plain_number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

[[noreturn]] void stop_on_geometry(const states& this_, const std::string& what) {
  rt::write_line(rt::stdout_unit, "Error! " + what + " in the frequency file " + std::string(rt::trim(this_.ffreq)) +
                                      " (" + std::string(rt::trim(this_.ffreq_type)) + ").");
  rt::write_line(rt::stdout_unit, "Every atom needs a position of its own: each coordinate a number within " +
                                      plain_number(lib::largest_coordinate) + " bohr, two atoms at least " +
                                      plain_number(lib::min_atom_distance) + " bohr apart. Stop!");
  rt::error_exit(rt::exit_data_error);
}

// A coordinate that is no number (or lies beyond a metre), or two atoms at
// one place, would stop the point-group search with a message that names
// neither, and a mass that is none would make the frame and every frequency
// wrong; the file, the atom and the value are named here, as soon as they
// are read. The atoms are the state's (an ONIOM state's high layer),
// numbered as in the file.
void require_usable_atoms(const states& this_, const FileData& file) {
  static const char* const axis[] = {"x", "y", "z"};
  const int n = this_.natom;
  const auto file_atom = [&](int i) { return this_.ifoniom ? this_.iqm(i) : i; };
  for (int i = 1; i <= n; ++i)
    lib::require_usable(lib::AtomValue::mass, file.mass(file_atom(i)),
                        "the frequency file " + std::string(rt::trim(this_.ffreq)) + " (" +
                            std::string(rt::trim(this_.ffreq_type)) + ")",
                        "the mass of atom " + std::to_string(file_atom(i)) + ", " +
                            element(file.nat(file_atom(i))) + ", in amu");
  rt::Array<double, 2> x("x", 3, n);
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= 3; ++k) {
      x(k, i) = file.x(k, file_atom(i));
      if (!lib::usable(lib::AtomValue::coordinate, x(k, i)))
        stop_on_geometry(this_, "Atom " + std::to_string(file_atom(i)) + ", " + element(file.nat(file_atom(i))) +
                                    ", has the coordinate " + axis[k - 1] + " = " + rt::number_text(x(k, i)) +
                                    " bohr");
    }
  int i = 0, j = 0;
  if (!lib::find_close_atoms(n, x, i, j)) return;
  const double a = constants::bohr_to_angstrom;
  const double d = std::sqrt((x(1, i) - x(1, j)) * (x(1, i) - x(1, j)) + (x(2, i) - x(2, j)) * (x(2, i) - x(2, j)) +
                             (x(3, i) - x(3, j)) * (x(3, i) - x(3, j)));
  char apart[32];
  std::snprintf(apart, sizeof apart, "%.6f", d);
  stop_on_geometry(this_, "Atoms " + std::to_string(file_atom(i)) + ", " + element(file.nat(file_atom(i))) +
                              ", and " + std::to_string(file_atom(j)) + ", " + element(file.nat(file_atom(j))) +
                              ", stand " + apart + " bohr apart, at " +
                              position(x(1, i) * a, x(2, i) * a, x(3, i) * a) + " and " +
                              position(x(1, j) * a, x(2, j) * a, x(3, j) * a) + " angstrom,");
}

// A file that states the masses its Hessian was computed with (other
// isotopes) is analysed with them: the report and standard output say so,
// atom by atom as the file numbers them.
void report_stated_masses(const states& this_, const FileData& file) {
  if (file.stated.empty()) return;
  static const rt::Format atom_line("(2x,'atom',i6,2x,a2,f14.7,' amu (the element:',f14.7,' amu)')");
  const std::string heading = "The frequency file " + std::string(rt::trim(this_.ffreq)) + " (" +
                              std::string(rt::trim(this_.ffreq_type)) +
                              ") states the masses its Hessian was computed with; these differ from the "
                              "elements' and are used:";
  for (const int unit : {parameters::fout, rt::stdout_unit}) {
    rt::write_line(unit, heading);
    for (const lib::StatedMass& m : file.stated) {
      const int z = file.nat(m.atom);
      const std::string symbol =
          z >= 0 && z <= lib::max_atomic_number ? std::string(lib::element_symbols[static_cast<std::size_t>(z)]) : "";
      rt::write(unit, atom_line, m.atom, symbol, m.mass, m.element_mass);
    }
  }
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
    require_whole_state_job(this_);
    require_usable_atoms(this_, file);
    lib::require_usable_force_constants(rt::trim(this_.fhess), n1, file.fc);
    report_stated_masses(this_, file);
    if (rt::trim(this_.ffreq_type) == lib::qm_type_gaussian_log) require_checkpoint_of_the_log(this_, n1, file);
    lib::require_hessian_of_geometry(rt::trim(this_.ffreq), n1, file.x, file.fc);
    if (this_.ifoniom) {
      take_high_layer(this_, file);
    } else {
      take_all(this_, file);
    }
  }

  lib::nat_to_symbol(this_.natom, this_.nat, this_.symbol);
  lib::get_sym_num(this_.natom, this_.symbol, this_.sym_num);

  this_.x0 = this_.x;
  this_.mass0 = this_.mass;
  set_mass_weights(this_);

  int info = 0;
  lib::fc_to_fcm(this_.n3, this_.sqtmass, this_.fc, this_.fcm, 1, info);
  // Only the frequencies of the Hessian as read are reported, those of fcm
  // as it stands now; its modes are read by no step and are not formed, nor
  // are copies of the Hessians as read kept (fc0, fcm0): nothing that
  // writes a result reads them.
  frequencies_only(this_.n3, this_.fcm, this_.freq0, work);
}

}  // namespace file_class

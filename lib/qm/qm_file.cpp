// The qm_file_* entry points: the frame every reader shares (atom-count
// check, type detection, opening, dispatch on the type name, closing). What a
// quantity looks like in a given program's output is in that program's file
// under formats/.
#include "qm/qm_file.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

#include "geometry/hessian_fit.hpp"
#include "geometry/usable_values.hpp"
#include "qm/force_constants.hpp"
#include "qm/format_readers.hpp"
#include "rt/format.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace lib {

namespace {

using qm::FormatReaders;

// Adding a format means adding its readers here and raising the count. The count is written out,
// so with fewer entries than it says the rest would be null pointers, which format_named
// dereferences without a test.
constexpr std::array<const FormatReaders*, 15> formats = {
    &qm::chemshell::readers,         &qm::gaussian_log::readers,  &qm::gaussian_fchk::readers,
    &qm::molpro::readers,            &qm::turbomole::readers,     &qm::numforce::readers,
    &qm::pwscf::readers,             &qm::vasp::readers,          &qm::nwchem::readers,
    &qm::cif::readers,               &qm::wien2k::potential_readers, &qm::wien2k::bands_readers,
    &qm::gamess::readers,            &qm::qchem::readers,         &qm::orca::readers,
};

// Type texts arrive padded with blanks to 200 characters, so the name is trimmed before it is
// compared. Null means that no entry has that name; each caller tests for it and treats the file
// as one without a layout.
const FormatReaders* format_named(std::string_view type) {
  for (const FormatReaders* format : formats)
    if (format->type == rt::trim(type)) return format;
  return nullptr;
}

// Every array of a run is sized by the atom count, so a count below 1 means
// the atom count could not be read: nothing sensible can follow.
void check_atom_count(int natom) {
  if (natom >= 1) return;
  // These lines go to standard output and the exit status is the data error one, unlike the
  // run-time errors that a file which cannot be opened ends in.
  rt::write_line(rt::stdout_unit, "  Error!");
  rt::write(rt::stdout_unit, rt::Format("(2x,'natom =',i20)"), natom);
  rt::write_line(rt::stdout_unit, "  Stop!");
  rt::error_exit(rt::exit_data_error);
}

// The type and version as qm_file_type names them, in 200 characters each.
struct Detected {
  std::string file_type = std::string(qm::line_length, ' ');
  std::string version = std::string(qm::line_length, ' ');
};

// The detected group is dropped on purpose of the return type: a file that no test settles keeps
// the blank file_type set above, format_named then finds nothing for it, and the reader's info
// stays -1. The two texts must have their full length before the call, since qm_file_type fits its
// values to the size it is given.
Detected detect(std::string_view fname) {
  Detected d;
  int detection_info = 0;
  qm_file_type(fname, d.file_type, d.version, detection_info);
  return d;
}

// With required, a file that cannot be opened ends the program; with optional, run_reader returns
// with info -1 and the outputs untouched.
enum class Opening { required, optional };

// Runs the format's reader on the open file; info stays -1 when the format
// has none.
template <class Reader, class... Args>
void read_with(qm::OutputFile& file, const Detected& detected, Reader FormatReaders::*reader, int& info,
               Args&&... args) {
  // Set before the lookup so that both early returns, unknown type and null reader, report -1. A
  // reader that does run receives info as its last argument and decides the value itself.
  info = -1;
  const FormatReaders* format = format_named(detected.file_type);
  if (format == nullptr || format->*reader == nullptr) return;
  // Every quantity of a state comes from the one job its Hessian belongs to.
  file.read_state_job(format->jobs);
  (format->*reader)(file, std::forward<Args>(args)..., info);
}

// Opens the file and runs the format's reader for the quantity; info stays -1
// when the format has none, or when an optional file cannot be opened.
template <class Reader, class... Args>
void run_reader(const Detected& detected, std::string_view fname, std::string_view quantity, Opening opening,
                Reader FormatReaders::*reader, int& info, Args&&... args) {
  // Needed here as well as in read_with, because the return for an optional file that did not open
  // comes before read_with is reached.
  info = -1;
  qm::OutputFile file(fname, quantity, opening == Opening::optional);
  if (!file.opened()) return;
  read_with(file, detected, reader, info, std::forward<Args>(args)...);
}

// Detects the type, opens the file and runs the format's reader.
template <class Reader, class... Args>
void run_reader(std::string_view fname, std::string_view quantity,
                Reader FormatReaders::*reader, int& info, Args&&... args) {
  // The type is detected in full before the other overload opens the file for reading. Callers
  // that need the type or version themselves call detect once and use that overload directly.
  run_reader(detect(fname), fname, quantity, Opening::required, reader, info,
             std::forward<Args>(args)...);
}

// The first three rows and natom columns, starting at the caller's own lower bounds. A reader
// therefore works on exactly 3 x natom values even when the caller's array is larger, and the
// surplus stays as it was.
rt::View<double, 2> atom_columns(const rt::View<double, 2>& x, int natom) {
  return x.block(x.lbound(1), x.lbound(2), 3, natom);
}

rt::View<double, 2> square_block(const rt::View<double, 2>& a, int n) {
  return a.block(a.lbound(1), a.lbound(2), n, n);
}

// tdipd(1..3, 1..3, 1..natom) of the caller's array, indexed from 1.
rt::View<double, 3> derivative_block(const rt::View<double, 3>& t, int natom) {
  // Touches the last element the new view will reach, for natom = 5 and lower bounds of 1 the
  // element (3, 3, 5). The view below is built straight from the data pointer and the strides, so
  // nothing there passes through the indexing of t.
  t(t.lbound(1) + 2, t.lbound(2) + 2, t.lbound(3) + natom - 1);
  return rt::View<double, 3>(t.data(), {rt::Bounds{1, 3}, rt::Bounds{1, 3}, rt::Bounds{1, natom}},
                             {t.stride(1), t.stride(2), t.stride(3)}, t.name());
}

}  // namespace

// A file of unknown type is still opened and answered for, with a default JobLayout in place of a
// format's own.
qm::FileJobs qm_file_jobs(std::string_view fname) {
  const Detected detected = detect(fname);
  qm::OutputFile file(fname, "jobs");
  const FormatReaders* format = format_named(detected.file_type);
  return qm::jobs_of(file.unit(), format == nullptr ? qm::JobLayout{} : format->jobs);
}

// Does nothing for a type that is not in the table; the unit is then read as it stands.
void qm_file_read_state_job(int unit, std::string_view file_type, std::string_view fname) {
  const FormatReaders* format = format_named(file_type);
  if (format != nullptr) qm::read_state_job(unit, format->jobs, fname);
}

std::string qm_file_state_told(std::string_view fname, std::string_view described) {
  const qm::FileJobs found = qm_file_jobs(fname);
  // The cut is tested first because it ends the program; the milder case, a file that merely lacks
  // its closing line, only yields a text for the caller to print.
  if (!found.cut.empty()) {
    rt::write_line(rt::stdout_unit, qm::refusal_message(found, described, found.cut));
    rt::write_line(rt::stdout_unit, qm::state_job_remedy);
    rt::error_exit(rt::exit_data_error);
  }
  return found.unclosed ? qm::unclosed_warning(found, described) : std::string();
}

void qm_file_natom(std::string_view fname, int& natom, int& info) {
  // Gives the caller 0 when no reader runs. The variable is forwarded by reference, so a reader
  // that does run writes the caller's count.
  natom = 0;
  run_reader(fname, "atom count", &FormatReaders::natom, info, natom);
}

void qm_file_nat(std::string_view fname, int natom, ArrayRef<int, 1> nat, int& info) {
  check_atom_count(natom);
  run_reader(fname, "atomic numbers", &FormatReaders::nat, info, natom, leading(nat, natom));
}

void qm_file_coord(std::string_view fname, int natom, ArrayRef<double, 2> x, int& info) {
  check_atom_count(natom);
  run_reader(fname, "coordinates", &FormatReaders::coord, info, natom, atom_columns(x, natom));
}

void qm_file_mass(std::string_view fname, int natom, ArrayRef<double, 1> mass, int& info,
                  std::vector<StatedMass>* stated) {
  check_atom_count(natom);
  const Detected detected = detect(fname);
  const rt::View<double, 1> masses = leading(mass, natom);
  // The masses of the Hessian, where the format states them, come from the
  // same read of the file.
  qm::OutputFile file(fname, "atomic masses");
  read_with(file, detected, &FormatReaders::mass, info, natom, masses);
  const FormatReaders* format = format_named(detected.file_type);
  // Without element masses there is nothing to compare with, and without a reader for the
  // Hessian's masses the ones just read are final.
  if (info != 0 || format == nullptr || format->hessian_masses == nullptr) return;
  rt::Array<double, 1> of_hessian("masses of the Hessian", natom);
  // A status of its own: a file that states no masses for its Hessian is an ordinary case, and
  // info must stay 0 for the masses already read.
  int found = -1;
  file.now_reading("masses of the Hessian");
  read_with(file, detected, &FormatReaders::hessian_masses, found, natom, of_hessian.view());
  if (found != 0) return;
  for (int a = 1; a <= natom; ++a) {
    const double m = of_hessian(a);
    // The difference is measured against the Hessian's mass. For oxygen, 15.994910 against
    // 15.99491464 differs by about 0.000005, below the limit of 0.0016, and the first value stays;
    // 2.0141 against 1.00783 differs by about 1.006, far above 0.0002, and is replaced. The
    // negated comparison also skips a mass that is not a number.
    if (!(std::fabs(m - masses(a)) > other_isotope_fraction * std::fabs(m))) continue;
    // Recorded before the assignment below, which overwrites the element's mass. Entries are
    // appended, so whatever the caller's vector already held remains.
    if (stated != nullptr) stated->push_back({a, masses(a), m});
    masses(a) = m;
  }
}

void qm_file_fc(std::string_view fname, int natom, ArrayRef<double, 2> fc, int& info) {
  check_atom_count(natom);
  const int n3 = 3 * natom;
  const Detected detected = detect(fname);
  // Only the NWChem layout uses the masses (to undo its mass weighting); they
  // are read for every type all the same, before the Hessian.
  rt::Array<double, 1> mass("mass", natom);
  // The info set here does not reach the caller: run_reader resets it below, so it tells only
  // whether the Hessian was read.
  qm_file_mass(fname, natom, mass, info);
  rt::Array<double, 1> sqtmass("sqtmass", n3);
  // One root per Cartesian coordinate, the three of an atom being equal: atom 2 fills entries 4, 5
  // and 6. A product of entries i and j is then sqrt(m_i m_j) for element (i, j).
  for (int a = 1; a <= natom; ++a)
    for (int k = 1; k <= 3; ++k) sqtmass(3 * (a - 1) + k) = std::sqrt(mass(a));
  run_reader(detected, fname, "force constants", Opening::required, &FormatReaders::fc, info, n3,
             sqtmass.view(), square_block(fc, n3));
}

void require_usable_force_constants(std::string_view fname, int natom, ConstArrayRef<double, 2> fc) {
  const int n3 = 3 * natom;
  const auto coordinate = [](int i) { return std::to_string(i) + " (" + qm::coordinate_name(i) + ")"; };
  // Goes down each column in turn, so the element named is the first bad one in column order.
  for (int j = 1; j <= n3; ++j)
    for (int i = 1; i <= n3; ++i) {
      const double v = fc.unchecked(fc.lbound(1) + i - 1, fc.lbound(2) + j - 1);
      // Written as the test for a good value, so that a NaN, for which the comparison is false,
      // falls through to the refusal together with values that are too large or infinite.
      if (std::fabs(v) <= largest_force_constant) continue;
      refuse_unusable(AtomValue::force_constant, v,
                      "the file " + std::string(rt::trim(fname)) + " (" +
                          std::string(rt::trim(detect(fname).file_type)) + ")",
                      "the force constant of row " + coordinate(i) + " and column " + coordinate(j));
    }
}

void require_hessian_of_geometry(std::string_view fname, int natom, ConstArrayRef<double, 2> x,
                                 ConstArrayRef<double, 2> fc) {
  const HessianFit fit = hessian_fit(natom, x, fc);
  if (!(fit.misfit > largest_hessian_misfit)) return;
  // The type is detected only now, when the fit has failed, so that a Hessian that fits costs no
  // further look at the file.
  const std::string type(rt::trim(detect(fname).file_type));
  // ChemShell's Hessian is a QM/MM one, of atoms that move in an environment
  // held fixed: turned as a whole, such a system's energy may change.
  if (type == qm_type_chemshell) return;
  const FormatReaders* format = format_named(type);
  const std::string_view geometry = format == nullptr ? std::string_view() : format->geometry_from;
  char figures[96];
  // The text is cut to 95 characters and a terminating null if the figures run long, so the buffer
  // cannot overflow.
  std::snprintf(figures, sizeof figures, "misfit %.3f, worst at atom %d; a Hessian of the geometry stays below %.2f",
                fit.misfit, fit.worst_atom, largest_hessian_misfit);
  rt::write_line(rt::stdout_unit,
                 "Error! The force constants of " + std::string(rt::trim(fname)) + " (" + type +
                     ") do not belong to the geometry read from it" +
                     (geometry.empty() ? std::string() : " (" + std::string(geometry) + ")") +
                     ": turned as a whole, the molecule's forces from that Hessian are no turn of one gradient (" +
                     figures + ").");
  rt::write_line(rt::stdout_unit,
                 "The Hessian's atoms stand in another order or another frame than the geometry's, or the two "
                 "tables come from different points of the run. Stop!");
  rt::error_exit(rt::exit_data_error);
}

void qm_file_nacme(std::string_view fname, int natom, ArrayRef<double, 2> nacme, ArrayRef<double, 2> tranele,
                   double& e_vert, int& info, NacmeVariant variant) {
  check_atom_count(natom);
  const Detected detected = detect(fname);
  rt::Array<int, 1> nat("nat", natom);
  qm_file_nat(fname, natom, nat, info);
  rt::Array<double, 1> charge("charge", natom);
  // The nuclear charges as floating-point numbers, for the conversions between coupling and
  // transition field that multiply or divide by Z.
  for (int a = 1; a <= natom; ++a) charge(a) = nat(a);
  // Nothing is copied back after the read: the results reach the caller through the views and
  // e_vert held here. The arrays nat and charge and the version text belong to this function and
  // outlive the call that uses them.
  const qm::Coupling coupling{.natom = natom,
                              .variant = variant,
                              .version = detected.version,
                              .nat = nat.view(),
                              .charge = charge.view(),
                              .nacme = atom_columns(nacme, natom),
                              .tranele = atom_columns(tranele, natom),
                              .e_vert = e_vert};
  run_reader(detected, fname, "couplings", Opening::required, &FormatReaders::nacme, info,
             coupling);
}

void qm_file_energy2(std::string_view fname, ArrayRef<double, 1> energy, ArrayRef<double, 1> dipole, int& info) {
  const rt::View<double, 1> energies = leading(energy, 2);
  // Cleared before the file is opened, so that a missing file also leaves both energies at 0. The
  // dipole is not cleared, and its values count only when info is 0.
  energies.fill(0.0);
  run_reader(detect(fname), fname, "energies and transition dipole", Opening::optional,
             &FormatReaders::energy2, info, energies, leading(dipole, 3));
}

void qm_file_tdipd(std::string_view fname, int natom, ArrayRef<double, 1> dip0, ArrayRef<double, 3> tdipd,
                   int& info) {
  check_atom_count(natom);
  run_reader(fname, "transition dipole derivatives", &FormatReaders::tdipd, info, natom,
             leading(dip0, 3), derivative_block(tdipd, natom));
}

std::string_view qm_file_mass_source(std::string_view file_type) {
  const FormatReaders* format = format_named(file_type);
  return format == nullptr ? std::string_view() : format->masses_from;
}

std::string_view qm_file_coord_source(std::string_view file_type) {
  const FormatReaders* format = format_named(file_type);
  return format == nullptr ? std::string_view() : format->geometry_from;
}

void qm_file_checkpoint_geometry(std::string_view fname, int natom, ArrayRef<int, 1> nat, ArrayRef<double, 2> x,
                                 int& info) {
  check_atom_count(natom);
  run_reader(fname, "atoms of the checkpoint", &FormatReaders::checkpoint_geometry,
             info, natom, leading(nat, natom), atom_columns(x, natom));
}

void qm_file_natom_oniom_qm(std::string_view fname, int& nqm, int& nqmmm, int& info) {
  // Only nqm is reset; nqmmm keeps the caller's value when no reader runs, so the caller must set
  // it beforehand.
  nqm = 0;
  run_reader(fname, "ONIOM layers", &FormatReaders::natom_oniom_qm, info, nqm, nqmmm);
}

// Takes the two counts that qm_file_natom_oniom_qm returns, so that call comes first. The reader
// sees exactly nqm entries of idx, and neither count is checked here.
void qm_file_oniom_index(std::string_view fname, int nqm, int nqmmm, ArrayRef<int, 1> idx, int& info) {
  run_reader(fname, "ONIOM layers", &FormatReaders::oniom_index, info, nqm, nqmmm,
             leading(idx, nqm));
}

}  // namespace lib

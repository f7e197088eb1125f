#include "kvx/reading/coupling_data.hpp"

#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

#include "file/line_search.hpp"
#include "geometry/frames.hpp"
#include "kvx/kvx_main.hpp"
#include "kvx/reading/oniom_index.hpp"
#include "qm/qm_file.hpp"
#include "rt/array.hpp"
#include "rt/format.hpp"
#include "rt/number_field.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace file_class {

namespace {

// The coupling file is searched for "oniom" in lines of this length.
constexpr std::size_t search_line_len = 200;

std::string trimmed(std::string_view s) { return std::string(rt::trim(s)); }

bool mentions_oniom(const std::string& fname) {
  int fid = 0;
  lib::get_free_fid(fid);
  rt::open_read(fid, fname);
  std::string line(search_line_len, ' ');
  const bool found = lib::search_word_free_ignorecase(fid, "oniom", line);
  rt::close(fid);
  return found;
}

// What the coupling file holds for all its atoms; for an ONIOM calculation
// the whole system, of which the state keeps the high layer.
struct CouplingFile {
  rt::Array<int, 1> nat;
  rt::Array<double, 2> x;
  rt::Array<double, 2> nacme;
  rt::Array<double, 2> tranele;

  explicit CouplingFile(int n1) : nat("nat", n1), x("x", 3, n1), nacme("nacme", 3, n1), tranele("tranele", 3, n1) {}
};

// The lines of the two mismatches that stop the run.
const rt::Format atom_count_files_line("(2x,'The number of atoms in file',a,' is not equal to that in the file ',a)");
const rt::Format atom_counts_line("(2x,i0,2x,i0)");
const rt::Format atomic_number_files_line(
    "(2x,'The atomic number of atom in file ',a,' is not equal to that in the file ',a)");
const rt::Format atomic_numbers_line("(2x,i6,2x,a,2(2x,i15))");

[[noreturn]] void stop_on_atom_count(const states& this_, int na_nac) {
  rt::write(rt::stdout_unit, atom_count_files_line, rt::trim(this_.ffreq), rt::trim(this_.fnacm));
  rt::write(rt::stdout_unit, atom_counts_line, this_.natom, na_nac);
  rt::write_line(rt::stdout_unit, "  Stop!");
  rt::error_exit(rt::exit_data_error);
}

[[noreturn]] void stop_on_atomic_number(const states& this_, int i, int nat_nac) {
  rt::write(rt::stdout_unit, atomic_number_files_line, rt::trim(this_.ffreq), rt::trim(this_.fnacm));
  rt::write(rt::stdout_unit, atomic_numbers_line, i, this_.symbol(i), this_.nat(i), nat_nac);
  rt::write_line(rt::stdout_unit, "  Stop!");
  rt::error_exit(rt::exit_data_error);
}

// A file of a type without a coupling layout leaves the couplings unread;
// going on would report zero couplings and a zero excitation energy as if
// the file had held them.
[[noreturn]] void stop_without_couplings(const states& this_) {
  rt::write_line(rt::stdout_unit, "  No non-adiabatic couplings are read from files of the type " +
                                      trimmed(this_.fnacm_type) + ":");
  rt::write_line(rt::stdout_unit, "  " + trimmed(this_.fnacm) +
                                      " must be a Gaussian log, Molpro, Turbomole, Q-Chem or NWChem output");
  rt::write_line(rt::stdout_unit, "  Stop!");
  rt::error_exit(rt::exit_data_error);
}

// A value of the file that is no number (NaN, Infinity) would spread into
// every mode's coupling through the turn into the state's frame.
void require_finite(const states& this_, double value, const std::string& what) {
  if (std::isfinite(value)) return;
  rt::write_line(rt::stdout_unit, "  Error! The coupling file " + trimmed(this_.fnacm) + " gives " + what + " as " +
                                      rt::number_text(value) + ", not a number.");
  rt::write_line(rt::stdout_unit, "  Stop!");
  rt::error_exit(rt::exit_data_error);
}

void require_finite_data(const states& this_) {
  static const char* const axis[] = {"x", "y", "z"};
  require_finite(this_, this_.e_vert, "the excitation energy");
  for (int a = 1; a <= this_.natom; ++a)
    for (int k = 1; k <= 3; ++k) {
      const std::string where = std::string(axis[k - 1]) + " of atom " + std::to_string(a);
      require_finite(this_, this_.x_nac(k, a), "the coordinate " + where);
      require_finite(this_, this_.nacme_x(k, a), "the coupling " + where);
    }
}

// The file's atoms that the state describes: for an ONIOM file the i-th
// high-layer atom goes to position i; otherwise the atoms as they stand.
void take_state_atoms(states& this_, int n1, const CouplingFile& file, rt::Array<int, 1>& nat_nac) {
  const int n = this_.natom;
  rt::Array<int, 1> index("iqm", n);
  for (int i = 1; i <= n; ++i) index(i) = i;
  if (this_.ifoniom_nacme) {
    rt::Array<int, 1> index3("iqm3", 3 * n);
    kvx::get_oniom_index1(trimmed(this_.fnacm), n, n1, index, index3);
  }
  for (int i = 1; i <= n; ++i) {
    const int k = index(i);
    nat_nac(i) = file.nat(k);
    for (int c = 1; c <= 3; ++c) {
      this_.x_nac(c, i) = file.x(c, k);
      this_.nacme_x(c, i) = file.nacme(c, k);
      this_.tranele(c, i) = file.tranele(c, k);
    }
  }
}

}  // namespace

bool coupling_geometry_matches(int natom, lib::ConstArrayRef<double, 1> mass, lib::ConstArrayRef<double, 2> x,
                               lib::ConstArrayRef<double, 2> x_nac) {
  rt::Array<double, 2> x1("x1", 3, natom);
  rt::Array<double, 2> x2("x2", 3, natom);
  rt::Array<double, 2> turned("v", 3, natom);  // inertmv_ref turns a vector set along; none is needed here
  for (int i = 1; i <= natom; ++i)
    for (int k = 1; k <= 3; ++k) {
      x1(k, i) = x(k, i);
      x2(k, i) = x_nac(k, i);
    }
  lib::inertm(natom, mass, x1);
  lib::inertmv_ref(natom, mass, x1, x2, turned);
  double sum = 0.0;
  for (int i = 1; i <= natom; ++i)
    for (int k = 1; k <= 3; ++k) {
      const double d = x1(k, i) - x2(k, i);
      sum += d * d;
    }
  return std::sqrt(sum) <= nacme_geometry_tolerance;
}

void get_nacme(states& this_) {
  const std::string fnacm = trimmed(this_.fnacm);
  if (mentions_oniom(fnacm)) this_.ifoniom_nacme = true;

  // The readers' statuses are not examined, except that of the coupling
  // reader: the others stop the run themselves on a file they cannot serve.
  int info = 0;
  lib::qm_file_type(fnacm, this_.fnacm_type, this_.fnacm_version, info);
  int na_nac = 0;
  int n1 = 0;
  if (this_.ifoniom_nacme) {
    lib::qm_file_natom_oniom_qm(fnacm, na_nac, n1, info);
  } else {
    lib::qm_file_natom(fnacm, na_nac, info);
    n1 = na_nac;
  }
  if (na_nac != this_.natom) stop_on_atom_count(this_, na_nac);

  rt::Array<int, 1> nat_nac("nat_nac", this_.natom);
  {
    CouplingFile file(n1);
    lib::qm_file_nat(fnacm, n1, file.nat, info);
    lib::qm_file_coord(fnacm, n1, file.x, info);
    info = -1;
    lib::qm_file_nacme(fnacm, n1, file.nacme, file.tranele, this_.e_vert, info);
    if (info != 0) stop_without_couplings(this_);
    take_state_atoms(this_, n1, file, nat_nac);
  }
  require_finite_data(this_);
  this_.nacme_x0 = this_.nacme_x;
  this_.tranele0 = this_.tranele;

  for (int i = 1; i <= this_.natom; ++i)
    if (nat_nac(i) != this_.nat(i)) stop_on_atomic_number(this_, i, nat_nac(i));

  // The weights are the masses as read from the frequency file: isotope
  // masses come later in the run.
  this_.ifnac = coupling_geometry_matches(this_.natom, this_.mass, this_.x, this_.x_nac);
}

}  // namespace file_class

namespace kvx {

void read_coupling_data(input_data::InputData& keys, parameters::Run& run) {
  for (int i = 1; i <= 2; ++i) file_class::get_nacme(run.state(i));
  choose_matching_state(run.state(1).ifnac, run.state(2).ifnac, keys.proj_nacme, "proj_nacme", keys.fnacme);
  // A file forced onto a state it does not match is still that state's: its
  // data must be turned into the state's frame like those of a match, and
  // its coupling file written.
  run.state(keys.proj_nacme).ifnac = true;
}

}  // namespace kvx

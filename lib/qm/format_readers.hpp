// What one output format offers: its detection test, which holds its marker
// and version rule, and one reader per quantity that the format's layout
// carries. Each format lives in one file under formats/; the qm_file_*
// entry points (qm_file.cpp) choose the format by the detected type name and
// run the reader, or report info -1 when the format has no layout for that
// quantity (a null member).
//
// Adding a quantity: a member here, an entry point in qm_file.cpp that runs
// it through run_reader, and the member filled in the formats that have it.
#pragma once

#include <string>
#include <string_view>

#include "qm/jobs.hpp"
#include "qm/output_file.hpp"
#include "qm/qm_file.hpp"
#include "rt/array.hpp"

namespace lib::qm {

// The result a detection test writes: the caller's type and version texts
// (each keeps its declared length) and the status.
struct Detection {
  std::string& file_type;
  std::string& version;
  int& info;

  void set_type(std::string_view name) const;
  void set_version(std::string_view text) const;
  // A test that ends the detection: type, version and status at once.
  bool settle(std::string_view name, std::string_view text, int status) const;
};

// A detection test runs from the first line of the file. It returns true when
// the detection ends with its result, false when the later tests run.
using DetectionTest = bool (*)(OutputFile& file, const Detection& result);

// What a coupling reader works on. charge starts as the atomic numbers that
// qm_file_nat read (nat); a layout that prints its own charges or symbols
// replaces them. version is the text qm_file_type took from the file.
struct Coupling {
  int natom;
  NacmeVariant variant;
  std::string_view version;
  rt::View<int, 1> nat;
  rt::View<double, 1> charge;
  rt::View<double, 2> nacme;
  rt::View<double, 2> tranele;
  double& e_vert;
};

// Readers. Each starts at the first line of the file, which the entry point
// opened; natom has been checked (>= 1) where it is passed; arrays are views
// of exactly natom (3 x natom) entries, indexed from 1. Each sets info to 0
// when it has read its values and leaves it at -1 otherwise.
struct FormatReaders {
  std::string_view type;  // the name qm_file_type gives the format
  void (*natom)(OutputFile& file, int& natom, int& info) = nullptr;
  void (*nat)(OutputFile& file, int natom, rt::View<int, 1> nat, int& info) = nullptr;
  void (*coord)(OutputFile& file, int natom, rt::View<double, 2> x, int& info) = nullptr;
  void (*mass)(OutputFile& file, int natom, rt::View<double, 1> mass, int& info) = nullptr;
  // The masses the file's program computed its Hessian with, where the file
  // states them apart from the masses of its atoms; info 0 where it does.
  void (*hessian_masses)(OutputFile& file, int natom, rt::View<double, 1> mass, int& info) = nullptr;
  void (*natom_oniom_qm)(OutputFile& file, int& nqm, int& nqmmm, int& info) = nullptr;
  void (*oniom_index)(OutputFile& file, int nqm, int nqmmm, rt::View<int, 1> idx, int& info) = nullptr;
  // fc is n3 x n3; sqtmass(3(a-1)+k) is the square root of atom a's mass in
  // atomic mass units, from qm_file_mass on the same file.
  void (*fc)(OutputFile& file, int n3, const rt::View<double, 1>& sqtmass, rt::View<double, 2> fc,
             int& info) = nullptr;
  void (*nacme)(OutputFile& file, const Coupling& coupling, int& info) = nullptr;
  void (*energy2)(OutputFile& file, rt::View<double, 1> energy, rt::View<double, 1> dipole, int& info) = nullptr;
  void (*tdipd)(OutputFile& file, int natom, rt::View<double, 1> dip0, rt::View<double, 3> tdipd,
                int& info) = nullptr;
  // The atoms a checkpoint's Hessian belongs to: nat(1..natom) and
  // x(1..3, 1..natom) in bohr.
  void (*checkpoint_geometry)(OutputFile& file, int natom, rt::View<int, 1> nat, rt::View<double, 2> x,
                              int& info) = nullptr;
  // Where the mass and coordinate layouts look, in words a user can find in
  // the file, for the message about a file in which they found nothing
  // (their info -1); empty where a layout stops the program itself.
  std::string_view masses_from = {};
  std::string_view geometry_from = {};
  // Where the format's jobs begin and what a frequency job holds: every
  // reader reads the last frequency job alone (jobs.hpp). Empty: a file of
  // the format holds one job.
  JobLayout jobs = {};
};

// One namespace per format file, each with its detection test(s) and its
// readers.
namespace chemshell {
bool detect(OutputFile& file, const Detection& result);
extern const FormatReaders readers;
}  // namespace chemshell
namespace gaussian_log {
bool detect(OutputFile& file, const Detection& result);
extern const FormatReaders readers;
}  // namespace gaussian_log
namespace gaussian_fchk {
bool detect(OutputFile& file, const Detection& result);
extern const FormatReaders readers;
}  // namespace gaussian_fchk
namespace molpro {
bool detect(OutputFile& file, const Detection& result);
extern const FormatReaders readers;
}  // namespace molpro
namespace turbomole {
bool detect(OutputFile& file, const Detection& result);
extern const FormatReaders readers;
}  // namespace turbomole
namespace numforce {
bool detect(OutputFile& file, const Detection& result);
extern const FormatReaders readers;
}  // namespace numforce
namespace pwscf {
bool detect(OutputFile& file, const Detection& result);
extern const FormatReaders readers;
}  // namespace pwscf
namespace vasp {
bool detect(OutputFile& file, const Detection& result);
extern const FormatReaders readers;
}  // namespace vasp
namespace nwchem {
bool detect(OutputFile& file, const Detection& result);
extern const FormatReaders readers;
}  // namespace nwchem
namespace cif {
bool detect(OutputFile& file, const Detection& result);
extern const FormatReaders readers;
}  // namespace cif
namespace wien2k {
bool detect_potential(OutputFile& file, const Detection& result);
bool detect_bands(OutputFile& file, const Detection& result);
extern const FormatReaders potential_readers;
extern const FormatReaders bands_readers;
}  // namespace wien2k
namespace gamess {
bool detect(OutputFile& file, const Detection& result);
extern const FormatReaders readers;
}  // namespace gamess
namespace qchem {
bool detect(OutputFile& file, const Detection& result);
extern const FormatReaders readers;
}  // namespace qchem
namespace orca {
bool detect(OutputFile& file, const Detection& result);
extern const FormatReaders readers;
}  // namespace orca

}  // namespace lib::qm

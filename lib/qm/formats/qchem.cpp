// Q-Chem output.
#include <algorithm>
#include <string>

#include "geometry/constants.hpp"
#include "qm/coupling.hpp"
#include "qm/force_constants.hpp"
#include "qm/format_readers.hpp"
#include "qm/rows.hpp"
#include "rt/format.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace lib::qm::qchem {

namespace {

constexpr std::string_view banner = "Inc., Pleasanton";
constexpr std::string_view orientation = "Standard Nuclear Orientation (Angstroms)";
constexpr std::string_view first_mass_line = "Atom    1 Element";
constexpr std::string_view final_hessian = "Final Hessian";
constexpr std::string_view scf_hessian = "Hessian of the SCF Energy";
constexpr std::string_view couplings = "CIS Derivative Couplings";
constexpr std::string_view coupling_rows = "with ETF";

// Each job of an input (jobs separated by "@@@") and each run appended to
// the file begins with the program's welcome and the date it begins on, and
// ends with its time (or its fatal error); a frequency job prints a Hessian,
// then its vibrational analysis.
constexpr std::string_view welcome = "Welcome to Q-Chem";
constexpr std::string_view job_starts[] = {welcome};
constexpr std::string_view hessians[] = {final_hessian, scf_hessian};
constexpr std::string_view job_ends[] = {"Total job time", "Q-Chem fatal error"};
constexpr std::string_view job_begun[] = {"Q-Chem begins on"};
constexpr std::string_view vibrational_analysis[] = {"VIBRATIONAL ANALYSIS"};

// Each job echoes its input (comments and all) under "User input:", alone on
// its line, between two rules of dashes. "User input: 2 of 5" stands between
// the jobs of one input, above the next job's welcome: no echo.
std::vector<TextRange> user_input(std::string_view text) {
  return blocks_between(text, "User input:", "--------------------", 1, Heading::alone);
}

// The Hessian is printed in full, six columns to a block.
constexpr int columns_per_block = 6;

// The orientation's rows: the atom's number, its symbol and x, y, z, up to
// the closing rule.
const AtomRows orientation_rows{.table = "the table under \"Standard Nuclear Orientation (Angstroms)\"",
                                .words = 5,
                                .described = "number, symbol, x, y, z",
                                .number = 1};

// Under the heading: the column heading and a rule, then one row per atom
// (number, symbol, x, y, z) up to the closing rule.
void natom(OutputFile& file, int& natom, int& info) {
  if (!file.find(orientation)) return;
  file.skip_lines(2);
  int count = 0;
  for (;;) {
    file.next_line();
    if (rt::adjustl(file.line()).starts_with("--")) break;
    ++count;
  }
  natom = count;
  info = 0;
}

void nat(OutputFile& file, int natom, rt::View<int, 1> nat, int& info) {
  file.require(file.find(orientation), orientation);
  file.skip_lines(2);
  read_nat_from_symbol_rows(file, natom, orientation_rows, 2, nat);
  info = 0;
}

// The heading of the Hessian fc reads (the last "Final Hessian", else the
// last "Hessian of the SCF Energy"): its line, 0 where the file has none.
int hessian_line(OutputFile& file) {
  int line = 0;
  if (file.find_last(final_hessian)) {
    line = file.line_number();
  } else {
    file.rewind();
    if (file.find_last(scf_hessian)) line = file.line_number();
  }
  file.rewind();
  return line;
}

// The geometry is the one the Hessian was computed at: the last orientation
// printed above the Hessian's heading (an optimisation prints one at every
// step, the last the final one). An anharmonic job goes on from its Hessian
// to displaced points, each printing its orientation: none of them is the
// Hessian's, whether the file holds the whole job or is cut among them. A
// file without a Hessian gives its last orientation.
void coord(OutputFile& file, int natom, rt::View<double, 2> x, int& info) {
  const int hessian = hessian_line(file);
  int tables = 0;
  if (hessian == 0) {
    if (!file.find_last(orientation)) return;
  } else {
    while (file.find(orientation) && file.line_number() < hessian) ++tables;
    file.rewind();
    if (tables == 0) {
      if (!file.find_last(orientation)) return;
    } else {
      for (int k = 0; k < tables; ++k) file.find(orientation);
    }
  }
  file.skip_lines(2);
  read_xyz_rows(file, natom, orientation_rows, 3, x);
  angstrom_to_bohr(x);
  info = 0;
}

// The vibrational analysis lists "Atom i Element X Has Mass m", one atom per
// line: the mass is word 7.
void mass(OutputFile& file, int natom, rt::View<double, 1> mass, int& info) {
  if (!file.find_blank_free(first_mass_line)) return;
  file.step_back();
  read_atom_rows(file, natom,
                 {.table = "the lines \"Atom ... Element ... Has Mass ...\"",
                  .words = 7,
                  .described = "Atom, the number, Element, the symbol, Has Mass, the mass",
                  .number = 2},
                 [&](const rt::LabelledTable& row, int i) {
                   row.require_text_label(1, "Atom", "word");
                   mass(i) = row.real(7, "the mass");
                 });
  info = 0;
}

// An optimisation followed by frequencies prints the Hessian of the SCF
// energy at every step and the final one once; the final one wins, else the
// last SCF one.
void fc(OutputFile& file, int n3, const rt::View<double, 1>& /*sqtmass*/, rt::View<double, 2> fc, int& info) {
  std::string_view heading = final_hessian;
  if (!file.find_last(final_hessian)) {
    file.rewind();
    heading = scf_hessian;
    if (!file.find_last(scf_hessian)) {
      rt::write(rt::stdout_unit, rt::Format("(2x,a,1x,a)"), "Can not find Final Hessian in", file.name());
      // Both headings were looked for.
      rt::write_line(rt::stdout_unit, "  nor \"" + std::string(scf_hessian) + "\": the file holds no Hessian.");
      rt::error_exit(rt::exit_data_error);
    }
  }
  // Each block: the line of its column numbers, then every row of the
  // matrix, led by its number.
  read_full_blocks(file, n3, columns_per_block, {},
                   "the Hessian under \"" + std::string(heading) + "\" (line " + std::to_string(file.line_number()) + ")",
                   fc);
  info = 0;
}

// The last coupling section; its energy "Ej-Ei = ..." and the coupling rows
// with the electron-translation factor (label, x, y, z per atom), which
// Q-Chem prints per angstrom.
void nacme(OutputFile& file, const Coupling& c, int& info) {
  file.require(file.find_last(couplings), couplings);
  const std::string_view energy_marker = c.variant == NacmeVariant::kvx ? "Ej-Ei" : "Ej-Ei=";
  file.require(file.find(energy_marker), energy_marker);
  file.read_from_text(after_equals(file.line()), 0, c.e_vert);
  file.require(file.find(coupling_rows), coupling_rows);
  file.skip_lines(2);
  read_xyz_rows(file, c.natom,
                {.table = "the coupling table \"with ETF\"", .words = 4, .described = "number, x, y, z", .number = 1},
                2, c.nacme);
  for (int a = 1; a <= c.natom; ++a)
    for (int k = 1; k <= 3; ++k) c.nacme(k, a) = c.nacme(k, a) * constants::bohr_to_angstrom;
  field_from_coupling(file, c);
  info = 0;
}

}  // namespace

// "Q-Chem 5.1, Q-Chem, Inc., Pleasanton, CA (2018)": word 2, commas removed.
bool detect(OutputFile& file, const Detection& result) {
  if (!file.find(banner)) return false;
  std::string word = file.word_of_line(2);
  std::erase(word, ',');
  return result.settle("QCHEM", word, 0);
}

const FormatReaders readers{.type = "QCHEM",
                            .natom = natom,
                            .nat = nat,
                            .coord = coord,
                            .mass = mass,
                            .fc = fc,
                            .nacme = nacme,
                            .masses_from = "the lines \"Atom 1 Element ... Has Mass ...\" of the vibrational "
                                           "analysis, which Q-Chem prints after the Hessian",
                            .geometry_from = "the last table under \"Standard Nuclear Orientation (Angstroms)\" "
                                             "above the Hessian",
                            .jobs = {.starts = job_starts,
                                     .frequency = hessians,
                                     .closing = job_ends,
                                     .once = job_begun,
                                     .frequency_signs = vibrational_analysis,
                                     .input_echo = user_input}};

}  // namespace lib::qm::qchem

// Gaussian log files, ONIOM layer assignments included.
#include <algorithm>
#include <initializer_list>
#include <vector>

#include "geometry/constants.hpp"
#include "geometry/elements.hpp"
#include "qm/coupling.hpp"
#include "qm/format_readers.hpp"
#include "qm/rows.hpp"
#include "rt/list_output.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "text/text_utilities.hpp"

namespace lib::qm::gaussian_log {

namespace {

constexpr std::string_view banner = "Entering Gaussian System";
constexpr std::string_view banner_rule = "*****************";
// Gaussian 03 on Windows begins its log with the line of its first link
// ("Entering Link 1 = C:\G03W\l1.exe PID= ...") and prints no banner;
// elsewhere that line stands a few lines below the banner.
constexpr std::string_view first_link = "Entering Link 1 = ";
constexpr int banner_lines = 10;
constexpr std::string_view atom_count = "NAtoms=";
constexpr std::string_view coordinate_table = "Center Atomic Atomic Coordinates";
constexpr std::string_view mulliken = "Mulliken charges";
constexpr std::string_view atomic_weights = "AtmWgt";
constexpr std::string_view thermochemistry = "Thermochemistry";
constexpr std::string_view charge_line = "Charge =";
constexpr std::string_view old_form = "old form";
constexpr std::string_view first_excited_state = "Excited State   1";
constexpr std::string_view field_table = "Electrostatic Properties (Atomic Units)";
constexpr std::string_view coupling_table = "Center Atomic Nonadiabatic Coup";
constexpr std::string_view scf_energy = "SCF Done";
constexpr std::string_view total_energy = "Total Energy";
constexpr std::string_view excited_state = "Excited State";
constexpr std::string_view transition_dipoles = "Ground to excited state transition electric dipole moments (Au)";

// A log holds a job per run of the program (runs appended one after another
// each begin with the banner, or on Windows with the line of the first
// link, which follows the banner within its first lines elsewhere) and per
// step of a Link1 input, each ended by
// its termination line; a frequency job prints its frequencies and
// thermochemistry (its Hessian is in the checkpoint file), under the
// heading of its harmonic analysis.
constexpr std::string_view next_step = "Proceeding to internal job step number";
constexpr std::string_view job_starts[] = {banner, first_link, next_step};
constexpr std::string_view frequency_analysis[] = {" Frequencies --", thermochemistry};
constexpr std::string_view step_ends[] = {"Normal termination of Gaussian", "Error termination"};
constexpr std::string_view harmonic_analysis[] = {"Harmonic frequencies"};

// A field row is "centre, Atom, potential, x, y, z": a table without the
// field (potentials only) has fewer words.
constexpr int words_of_a_field_row = 6;

constexpr std::string_view no_table_row = "no atom row under \"Center Atomic Atomic Coordinates\"";

// Gaussian prints ten atoms per line in its tables of nuclear properties.
constexpr int atoms_per_weight_line = 10;

// The coordinate table's rows: the centre's number, the atomic number, the
// atomic type and x, y, z, up to the closing rule.
const AtomRows coordinate_rows{.table = "the table under \"Center Atomic Atomic Coordinates\"",
                               .words = 6,
                               .described = "centre, atomic number, atomic type, x, y, z",
                               .number = 1};

// The first row of the next coordinate table: the first line under the
// heading whose word 1 (the centre number) is digits only.
bool find_first_table_row(OutputFile& file) {
  if (!file.find_digits_line()) return false;
  file.step_back();
  return true;
}

void natom(OutputFile& file, int& natom, int& info) {
  if (!file.find_in_columns(2, 8, atom_count)) return;
  file.read_from_line(1, natom);
  info = 0;
}

// The input orientation (the first table) keeps the atoms as the user gave
// them; a log without one still names the elements in its Mulliken charges.
void nat(OutputFile& file, int natom, rt::View<int, 1> nat, int& info) {
  if (file.find_blank_free(coordinate_table)) {
    if (!find_first_table_row(file)) file.fail(no_table_row);
    read_atomic_number_rows(file, natom, coordinate_rows, 2, nat);
  } else {
    file.rewind();
    file.require(file.find_blank_free(mulliken), mulliken);
    file.skip_lines(1);
    // The centre's number, its symbol and its charge (and spin density).
    read_nat_from_symbol_rows(file, natom,
                              {.table = "the table under \"Mulliken charges\"",
                               .words = 3,
                               .described = "centre, symbol, charge",
                               .number = 1,
                               .at_least = true},
                              2, nat);
  }
  info = 0;
}

// The last table is the geometry the frequencies were computed at, whichever
// orientation it prints.
void coord(OutputFile& file, int natom, rt::View<double, 2> x, int& info) {
  if (!file.find_last_blank_free(coordinate_table)) return;
  if (!find_first_table_row(file)) return;
  read_xyz_rows(file, natom, coordinate_rows, 4, x);
  angstrom_to_bohr(x);
  info = 0;
}

// The isotope masses the run used, ten atoms per "AtmWgt=" line; older logs
// print them only in the thermochemistry section; a log with neither gets the
// standard masses of the atomic numbers of its first coordinate table.
// The "AtmWgt=" line the file has just found, of atoms first to last: the
// word AtmWgt= and their masses. Gaussian prints it two lines under the
// line "Atom <first> ... <last>" that numbers its atoms; where the first
// line is so numbered (numbered is set by the first, first_line), each must
// be, so that a line doubled or dropped is refused where it stands.
void read_weight_line(OutputFile& file, int first, int last, bool first_line, bool& numbered,
                      rt::View<double, 1> mass) {
  const std::string what = "the \"AtmWgt=\" line of atoms " + std::to_string(first) + " to " + std::to_string(last);
  rt::LabelledTable atoms = file.table("the line \"Atom ...\" over " + what);
  const int line = file.line_number();
  bool has_atom_line = line > 2;
  if (has_atom_line) {
    for (int k = 0; k < 3; ++k) file.step_back();
    file.next_line();
    std::vector<std::string_view> words;
    rt::split_words(file.line(), words);
    has_atom_line = words.size() == static_cast<std::size_t>(2 + last - first) && words[0] == "Atom";
    if (has_atom_line) atoms.take_last_line("the line two above");
    file.skip_lines(2);
  }
  if (first_line) numbered = has_atom_line;
  if (numbered) {
    if (!has_atom_line) {
      rt::LabelledTable weights = file.table("the \"AtmWgt=\" lines");
      weights.take_last_line(what);
      weights.refuse(what + " should stand two lines under the line \"Atom " + std::to_string(first) + " ... " +
                     std::to_string(last) + "\" that numbers its atoms, as the first one does (a line doubled or "
                     "dropped?)");
    }
    for (int a = first; a <= last; ++a) atoms.require_label(2 + a - first, a, "atom");
  }
  rt::LabelledTable weights = file.table("the \"AtmWgt=\" lines");
  weights.take_last_line(what);
  weights.require_words(2 + last - first, "AtmWgt= and the mass of each of its atoms");
  for (int a = first; a <= last; ++a) mass(a) = weights.real(2 + a - first, "the mass of atom " + std::to_string(a));
}

void mass(OutputFile& file, int natom, rt::View<double, 1> mass, int& info) {
  if (file.find(atomic_weights)) {
    file.step_back();
    bool numbered = false;
    for (int first = 1; first <= natom; first += atoms_per_weight_line) {
      const int last = std::min(first + atoms_per_weight_line - 1, natom);
      if (!file.find(atomic_weights))
        file.fail("no \"AtmWgt\" line for atoms " + std::to_string(first) + " to " + std::to_string(last));
      read_weight_line(file, first, last, first == 1, numbered, mass);
    }
    info = 0;
    return;
  }
  file.rewind();
  if (file.find(thermochemistry)) {
    if (!file.find("Atom")) return;
    file.step_back();
    read_atom_rows(file, natom,
                   {.table = "the thermochemistry's atom lines",
                    .words = 9,
                    .described = "Atom, the number, has atomic number, the number, and mass, the mass",
                    .number = 2},
                   [&](const rt::LabelledTable& row, int i) {
                     row.require_text_label(1, "Atom", "word");
                     mass(i) = row.real(9, "the mass");
                   });
    info = 0;
    return;
  }
  file.rewind();
  file.require(file.find_blank_free(coordinate_table), coordinate_table);
  if (!find_first_table_row(file)) file.fail(no_table_row);
  rt::Array<int, 1> numbers("nat", natom);
  read_atomic_number_rows(file, natom, coordinate_rows, 2, numbers.view());
  nat_to_mass(natom, numbers, mass);
  info = 0;
}

// The molecule input of an ONIOM job follows its "Charge =" lines
// (one per layer and level). In the new form every atom line ends with the
// layer letter, after an optional freeze code, so the word count of the
// first atom line says where the letter stands; in the old form word 2 is a
// tag that is 0 for the high layer.
struct LayerAtoms {
  bool old_form = false;
  int words_per_line = 0;
};

bool find_atom_lines(OutputFile& file, LayerAtoms& layout) {
  if (!file.find(charge_line)) return false;
  do file.next_line();
  while (rt::trim(first_word(file.line())) == "Charge");
  layout.old_form = file.line().find(old_form) != std::string::npos;
  if (!layout.old_form) {
    layout.words_per_line = number_of_words(file.line());
    file.step_back();
  }
  return true;
}

// Reads the next atom line; true for an atom of the high layer. The index
// reader insists on a layer word made of letters.
bool read_high_layer(OutputFile& file, const LayerAtoms& layout, bool check_letters) {
  if (layout.old_form) {
    int tag = 0;
    std::string passed(line_length, ' ');
    file.read_row(1, tag, rt::chars(passed, line_length), rt::chars(passed, line_length),
                  rt::chars(passed, line_length));
    return tag == 0;
  }
  std::string layer(line_length, ' ');
  file.read_row(layout.words_per_line == 5 ? 4 : 5, rt::chars(layer, line_length));
  if (check_letters) {
    std::string letters = layer;
    if (!is_letter(letters)) {
      rt::write_line(rt::stdout_unit, "  Can not find H or L layer (oniom) information in log file");
      rt::write_line(rt::stdout_unit, "  Method has not been implemented");
      rt::write_line(rt::stdout_unit, "  Stop");
      rt::error_exit(rt::exit_data_error);
    }
  }
  return rt::trim(layer) == "H";
}

void natom_oniom_qm(OutputFile& file, int& nqm, int& nqmmm, int& info) {
  if (file.find_in_columns(2, 8, atom_count)) file.read_from_line(1, nqmmm);
  file.rewind();
  LayerAtoms layout;
  if (!find_atom_lines(file, layout)) return;
  rt::write_list(rt::stdout_unit, "File: ", file.name());
  for (int k = 1; k <= nqmmm; ++k)
    if (read_high_layer(file, layout, false)) ++nqm;
  rt::write_list(rt::stdout_unit, "Number of QM atoms = ", nqm);
  info = 0;
}

void oniom_index(OutputFile& file, int /*nqm*/, int nqmmm, rt::View<int, 1> idx, int& info) {
  LayerAtoms layout;
  if (!find_atom_lines(file, layout)) return;
  int found = 0;
  for (int k = 1; k <= nqmmm; ++k)
    if (read_high_layer(file, layout, true)) idx(++found) = k;
  info = 0;
}

// The coupling table: two rule lines under its heading, then per atom the
// centre, its atomic number and x, y, z. The field follows from it.
void read_coupling_table(OutputFile& file, const Coupling& c) {
  file.skip_lines(2);
  read_xyz_rows(file, c.natom,
                {.table = "the table under \"" + std::string(coupling_table) + "\"",
                 .words = 5,
                 .described = "centre, atomic number, x, y, z",
                 .number = 1},
                3, c.nacme);
  field_from_coupling(file, c);
}

[[noreturn]] void stop_without_couplings(std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) rt::write_line(rt::stdout_unit, line);
  rt::write_line(rt::stdout_unit, "STOP");
  rt::error_exit(rt::exit_data_error);
}

// An excited-state log prints either the transition electric field at the
// nuclei or the coupling table; the one the file has is read, the other
// derived. Without the field's x, y, z columns the analysis program falls
// back on the coupling table (see NacmeVariant).
void nacme(OutputFile& file, const Coupling& c, int& info) {
  file.require(file.find_in_columns(2, 9, charge_line), charge_line);
  std::string symbol(2, ' ');
  for (int a = 1; a <= c.natom; ++a) file.read_row(0, rt::chars(symbol, 2));
  file.require(file.find_blank_free(coordinate_table), coordinate_table);
  if (!find_first_table_row(file)) file.fail(no_table_row);
  read_atomic_number_rows(file, c.natom, coordinate_rows, 2, c.nat);
  for (int a = 1; a <= c.natom; ++a) c.charge(a) = c.nat(a);
  file.require(file.find_in_columns(2, 18, first_excited_state), first_excited_state);
  file.read_from_line(4, c.e_vert);
  c.e_vert = c.e_vert / constants::hartree_to_ev;

  if (!file.find_blank_free(field_table)) {
    file.rewind();
    if (!file.find_blank_free(coupling_table))
      stop_without_couplings({"ERROR: The segment Center Atomic Nonadiabatic Coup not found!"});
    read_coupling_table(file, c);
    info = 0;
    return;
  }
  if (!file.find_digits_line()) file.fail("no row under \"" + std::string(field_table) + "\"");
  if (c.variant == NacmeVariant::kvx && number_of_words(file.line()) < words_of_a_field_row) {
    rt::write_line(rt::stdout_unit, "WARNING: The number of columns is less then 6");
    rt::write_line(rt::stdout_unit, "         with Electrostatic Properties (Atomic Units)");
    rt::write_line(rt::stdout_unit, "INFO: Search Center Atomic Nonadiabatic Coup in " + file.name() + "...");
    file.rewind();
    if (!file.find_blank_free(coupling_table))
      stop_without_couplings({"ERROR: Both Electrostatic Properties (Atomic Units) and ",
                              "       Center Atomic Nonadiabatic Coup are NOT found!"});
    read_coupling_table(file, c);
    info = 0;
    return;
  }
  file.step_back();
  read_xyz_rows(file, c.natom,
                {.table = "the table under \"" + std::string(field_table) + "\"",
                 .words = 6,
                 .described = "centre, Atom, potential, x, y, z",
                 .number = 1},
                4, c.tranele);
  coupling_from_field(file, c);
  info = 0;
}

// The energies of the last step of an excited-state run: its SCF energy, the
// total energy of the state followed, and that state's transition dipole.
// The state is the nearest "Excited State" line above the "Total Energy" line
// (" Excited State   3:  Singlet-A1  ..." gives 3); a log without one above
// returns info -1 rather than guessing a state.
void energy2(OutputFile& file, rt::View<double, 1> energy, rt::View<double, 1> dipole, int& info) {
  if (!file.find_last(scf_energy)) return;
  file.read_from_line(4, energy(1));
  file.rewind();
  if (!file.find_last(total_energy)) return;
  file.read_from_text(after_equals(file.line()), 0, energy(2));
  // The search looks at the line after "Total Energy" first. When the file
  // ends there, it starts at the "Total Energy" line instead of failing on a
  // line that does not exist.
  if (!file.read_line()) file.step_back();
  file.step_back();
  if (!file.find_backward(excited_state)) return;
  const std::size_t colon = file.line().find(':');
  if (colon == std::string::npos) file.fail("no \":\" in the \"Excited State\" line above the last \"Total Energy\"");
  int state = 0;
  file.read_from_text(std::string_view(file.line()).substr(0, colon), 2, state);
  file.rewind();
  if (!file.find_last(transition_dipoles)) return;
  file.skip_lines(1);
  for (int row = 1; row <= state; ++row) file.read_row(1, dipole(1), dipole(2), dipole(3));
  info = 0;
}

}  // namespace

// The version is word 3 of the line under the banner's rule, after its first
// "-": ES64L-G09RevD.01 gives G09RevD.01.
bool detect(OutputFile& file, const Detection& result) {
  if (!file.read_line()) file.fail("the file is empty");
  const bool windows_log = file.line().find(first_link) != std::string::npos;
  file.step_back();
  if (!file.find(banner)) {
    if (!windows_log) return false;
    file.rewind();
  }
  result.set_type("GAUSSIAN LOG");
  if (!file.find(banner_rule)) return false;
  file.next_line();
  const std::string word = file.word_of_line(3);
  const std::size_t dash = word.find('-');
  return result.settle("GAUSSIAN LOG", dash == std::string::npos ? word : word.substr(dash + 1), 2);
}

const FormatReaders readers{.type = "GAUSSIAN LOG",
                            .natom = natom,
                            .nat = nat,
                            .coord = coord,
                            .mass = mass,
                            .natom_oniom_qm = natom_oniom_qm,
                            .oniom_index = oniom_index,
                            .nacme = nacme,
                            .energy2 = energy2,
                            .masses_from = "the \"AtmWgt=\" lines, else the thermochemistry table, else the first "
                                           "table under \"Center Atomic Atomic Coordinates\"",
                            .geometry_from = "the last table under \"Center Atomic Atomic Coordinates\"",
                            .jobs = {.starts = job_starts,
                                     .frequency = frequency_analysis,
                                     .closing = step_ends,
                                     .frequency_signs = harmonic_analysis,
                                     .beginning_lines = banner_lines}};

}  // namespace lib::qm::gaussian_log

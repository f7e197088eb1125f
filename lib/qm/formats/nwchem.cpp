// NWChem output.
#include "geometry/elements.hpp"
#include "qm/coupling.hpp"
#include "qm/force_constants.hpp"
#include "qm/format_readers.hpp"
#include "qm/rows.hpp"
#include "rt/text.hpp"

namespace lib::qm::nwchem {

namespace {

constexpr std::string_view banner = "NWChem";
constexpr std::string_view geometry = "Geometry";
constexpr std::string_view table_heading = "No.";
constexpr std::string_view coordinates = "Output coordinates in angstroms";
constexpr std::string_view projected_hessian = "MASS-WEIGHTED PROJECTED HESSIAN";
constexpr std::string_view first_root = "Root   1";
constexpr std::string_view atom_table = "Atom information";
constexpr std::string_view field_table = "Electrostatic Properties (Atomic Units)";

// Each run begins with the program's banner; runs appended one after another
// are jobs apart. The tasks of a run share its geometry, which is printed
// (under its heading 'Geometry "<name>"') when the input defines it and at
// each step of an optimisation, not by the frequency task: the part of a run
// read is the frequency task whose Hessian is the last, from the last
// geometry printed before that Hessian to the line on which the task ends.
constexpr std::string_view run_begins = "Northwest Computational Chemistry Package";
constexpr std::string_view job_starts[] = {run_begins};
constexpr std::string_view hessians[] = {projected_hessian};
constexpr std::string_view geometry_heading = "Geometry \"";
constexpr std::string_view task_ends = "Task  times";

// The Hessian is printed as a lower triangle, ten columns to a block under
// two blank lines, the column numbers and a rule; each row begins with its
// number.
constexpr int columns_per_block = 10;
constexpr int lines_before_column_numbers = 2;
constexpr int lines_after_column_numbers = 1;
// NWChem weights its Hessian with masses in units of 1000 amu (kamu).
constexpr double amu_per_kamu = 1000.0;

// Under the "No." heading of a geometry table: a rule, then one row per atom
// (number, tag, charge, x, y, z) up to a blank line.
void natom(OutputFile& file, int& natom, int& info) {
  if (!file.find(geometry) || !file.find(table_heading)) return;
  file.skip_lines(1);
  int count = 0;
  for (;;) {
    file.next_line();
    if (rt::is_blank(file.line())) break;
    ++count;
  }
  natom = count;
  info = 0;
}

// The rows of the first (last == false) or last coordinate table.
void find_coordinate_rows(OutputFile& file, bool last) {
  file.require(last ? file.find_last(coordinates) : file.find(coordinates), coordinates);
  file.require(file.find(table_heading), table_heading);
  file.skip_lines(1);
}

// Its rows: the atom's number, its tag, its charge and x, y, z, up to a
// blank line.
const AtomRows coordinate_rows{.table = "the table under \"Output coordinates in angstroms\"",
                               .words = 6,
                               .described = "number, tag, charge, x, y, z",
                               .number = 1};

// The tags are element symbols unless the user labelled the atoms.
void nat(OutputFile& file, int natom, rt::View<int, 1> nat, int& info) {
  find_coordinate_rows(file, false);
  read_nat_from_symbol_rows(file, natom, coordinate_rows, 2, nat);
  info = 0;
}

// An optimisation prints a table per step; the last is the geometry of the
// frequency task.
void coord(OutputFile& file, int natom, rt::View<double, 2> x, int& info) {
  find_coordinate_rows(file, true);
  read_xyz_rows(file, natom, coordinate_rows, 4, x);
  angstrom_to_bohr(x);
  info = 0;
}

// The masses of the elements that the tags name; a frequency task run with
// masses of its own states them in its atom table (hessian_masses), and
// qm_file_mass takes them from there.
void mass(OutputFile& file, int natom, rt::View<double, 1> mass, int& info) {
  find_coordinate_rows(file, false);
  read_masses_from_symbol_rows(file, natom, coordinate_rows, 2, mass);
  info = 0;
}

// The vibrational analysis lists the atoms with the masses it weights the
// Hessian with, those of "mass" lines in the input included: under the
// heading a column header and a rule, then per atom its tag, number, x, y, z
// and mass (eight significant digits, D exponents). The last table is the
// frequency task's, as the last Hessian is.
void hessian_masses(OutputFile& file, int natom, rt::View<double, 1> mass, int& info) {
  if (!file.find_last(atom_table)) return;
  file.skip_lines(2);
  read_mass_rows(file, natom,
                 {.table = "the table under \"Atom information\"",
                  .words = 6,
                  .described = "tag, number, x, y, z, mass",
                  .number = 2},
                 6, mass);
  info = 0;
}

// The frequency task prints only the mass-weighted, projected Hessian
// (hartree/bohr^2/kamu); the last one printed is the frequency task's. It is
// turned back into Cartesian force constants with the masses of the atoms
// that weighted it (qm_file_mass); the projection stays in it.
void fc(OutputFile& file, int n3, const rt::View<double, 1>& sqtmass, rt::View<double, 2> fc, int& info) {
  file.require_hessian(file.find_last(projected_hessian), projected_hessian);
  file.skip_lines(1);
  read_lower_triangle_blocks(file, n3, columns_per_block, lines_before_column_numbers, lines_after_column_numbers,
                             {}, "the Hessian under \"" + std::string(projected_hessian) + "\"", fc);
  for (int i = 1; i <= n3; ++i)
    for (int j = 1; j <= i; ++j) {
      fc(i, j) = fc(i, j) * sqtmass(i) * sqtmass(j);
      if (j != i) fc(j, i) = fc(i, j);
    }
  for (int j = 1; j <= n3; ++j)
    for (int i = 1; i <= n3; ++i) fc(i, j) = fc(i, j) / amu_per_kamu;
  info = 0;
}

// The charges are the atomic numbers of the tags of the first coordinate
// table; a tag that names no element keeps the number qm_file_nat gave.
void nacme(OutputFile& file, const Coupling& c, int& info) {
  find_coordinate_rows(file, false);
  rt::Array<std::string, 1> symbol("symbol", c.natom);
  read_atom_rows(file, c.natom, coordinate_rows,
                 [&](const rt::LabelledTable& row, int a) { symbol(a) = rt::fit(row.word(2), 2); });
  symbol_to_nat(c.natom, symbol, c.nat);
  for (int a = 1; a <= c.natom; ++a) c.charge(a) = c.nat(a);
  file.require(file.find(first_root), first_root);
  file.read_from_text(std::string_view(file.line()).substr(24, 31), 0, c.e_vert);
  file.require(file.find_blank_free(field_table), field_table);
  file.require(file.find_digits_line(), "first row under \"" + std::string(field_table) + "\"");
  file.step_back();
  // The field rows: the centre's number, its tag and x, y, z.
  read_xyz_rows(file, c.natom, {.table = "the table under \"" + std::string(field_table) + "\"", .words = 5,
                                .described = "centre, tag, x, y, z", .number = 1, .at_least = true},
                3, c.tranele);
  coupling_from_field(file, c);
  info = 0;
}

}  // namespace

// "Northwest Computational Chemistry Package (NWChem) 7.0.2": word 6.
bool detect(OutputFile& file, const Detection& result) {
  return file.find(banner) && result.settle("NWCHEM", file.word_of_line(6), 0);
}

const FormatReaders readers{.type = "NWCHEM",
                            .natom = natom,
                            .nat = nat,
                            .coord = coord,
                            .mass = mass,
                            .hessian_masses = hessian_masses,
                            .fc = fc,
                            .nacme = nacme,
                            .jobs = {.starts = job_starts,
                                     .frequency = hessians,
                                     .geometry = geometry_heading,
                                     .part_end = task_ends}};

}  // namespace lib::qm::nwchem

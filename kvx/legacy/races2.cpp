/*
 * Reads a finite-difference frequency job's output and prepares the data from which its Hessian is
 * rebuilt. races2 puts the reference geometry in bohr, takes the counts from the character table
 * and walks the calculations in file order, reading every block into column iq of the shared work
 * matrices and aligning it on the reference. A flagged block is read again from the fix file into
 * d2 and der2, after its first reading has moved to d1 and der1. The checked centre of the
 * symmetric pairs becomes the new reference, and races2_hessian does the rest.
 */
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kvx/relation/align.hpp"
#include "kvx/legacy/records.hpp"
#include "kvx/legacy/races2_work.hpp"
#include "kvx/legacy/scanners.hpp"
#include "rt/fixed_input.hpp"
#include "rt/format.hpp"
#include "rt/list_output.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace legacy {

namespace {

// The record layouts of the job's output.
const rt::ReadFormat species_count("(24x,i4)");
const rt::ReadFormat species_line("(20x,i3,8x,i3)");
const rt::ReadFormat calculation_count("(49x,i4)");
// The symbol sits in columns 8-9 and x in 21-35, the same columns from which the coordinate format
// takes y and z on the two lines after it.
const rt::ReadFormat symbol_and_x("(7x,a2,11x,f15.10)");
const rt::ReadFormat coordinate("(20x,f15.10)");
const rt::ReadFormat derivative_line("(8x,f16.10,f24.10,f24.10)");
const rt::Format species_echo("(a,3i5)");
const rt::Format atom_echo("(2i4,3f14.10)");
const rt::Format row_echo("(9f14.10)");

constexpr std::size_t line_len = scan_line_len;
// In bohr, since x0 is already converted when the centres are compared with it.
constexpr double displacement_check = 1e-6;

// The element-mass table: single-precision values widened.
constexpr std::array<std::pair<int, float>, 12> element_masses = {{{1, 1.00797f},
                                                                    {6, 12.0f},
                                                                    {7, 14.00307f},
                                                                    {8, 15.9971f},
                                                                    {9, 19.0f},
                                                                    {10, 20.2f},
                                                                    {11, 22.99f},
                                                                    {12, 24.31f},
                                                                    {47, 106.9f},
                                                                    {76, 190.23f},
                                                                    {77, 192.22f},
                                                                    {78, 195.08f}}};

// One line of the open unit, cut or padded to 80 characters; the end of the
// file inside the job is a run-time error.
std::string next_line(int unit) {
  std::string line;
  if (!rt::read_line(unit, line, line_len))
    rt::runtime_error("end of file on unit " + std::to_string(unit) + " (file '" + rt::unit_path(unit) +
                      "') inside a block of the frequency job");
  return line;
}

void skip_lines(int unit, int count) {
  for (int k = 0; k < count; ++k) next_line(unit);
}

// Reads the block of one calculation from unit inu into column iq of d2
// (coordinates) and der2 (derivatives), with the elements in work.nat, and
// sets its badforce flag.
void read_block(int inu, int iq, Races2Work& w) {
  const Records& rec = records();
  std::string line(line_len, ' ');
  if (!scan1(inu, 3, 13, "Cartesian C", line)) rt::stop("missing displaced coords", rt::exit_data_error);
  skip_lines(inu, 4);
  // An atom takes four lines: one dropped, then the symbol with x, then y, then z. Row 3(i-1)+k
  // holds coordinate k of atom i, so y of atom 2 goes to row 5.
  for (int i = 1; i <= w.n; ++i) {
    skip_lines(inu, 1);
    std::string symbol;
    double x = 0, y = 0, z = 0;
    rt::read_formatted(next_line(inu), symbol_and_x, rt::chars(symbol, 2), x);
    rt::read_formatted(next_line(inu), coordinate, y);
    rt::read_formatted(next_line(inu), coordinate, z);
    w.d2(3 * (i - 1) + 1, iq) = x;
    w.d2(3 * (i - 1) + 2, iq) = y;
    w.d2(3 * (i - 1) + 3, iq) = z;
    int index = -2;  // below the table: no symbol matched
    for (int k = -1; k <= max_element; ++k)
      if (rec.atsym(k) == symbol) index = k;
    rt::write_list(rt::stdout_unit, inu, " \"", symbol, "\"", index);
    if (index == -2) rt::stop("atomic symbol in disp coords", rt::exit_data_error);
    w.nat(i) = index;
  }
  if (!scan1(inu, 2, 16, "Translational i", line)) rt::stop("missing forces", rt::exit_data_error);
  // Lines blank in column 2 are passed over. The first one that is not blank there is already atom
  // 1's derivative line, so backspace returns it for the loop below to read.
  do {
    line = next_line(inu);
  } while (line[1] == ' ');
  rt::backspace(inu);
  for (int i = 1; i <= w.n; ++i) {
    double gx = 0, gy = 0, gz = 0;
    rt::read_formatted(next_line(inu), derivative_line, gx, gy, gz);
    w.der2(3 * (i - 1) + 1, iq) = gx;
    w.der2(3 * (i - 1) + 2, iq) = gy;
    w.der2(3 * (i - 1) + 3, iq) = gz;
    rt::write_list(rt::stdout_unit, inu, " der", i);
  }
  skip_lines(inu, 2);
  const std::string status = next_line(inu);
  rt::write_list(rt::stdout_unit, status);
  // Columns 1-13 decide the flag. The assignment also replaces an earlier value, so after a second
  // reading badforce(iq) reflects the fix file's block.
  w.badforce(iq) = status.compare(0, 13, "  Molecular g") == 0;
  if (w.badforce(iq)) rt::write_list(rt::stdout_unit, "BADFORCE: FOUND ROT INV FLAG");
}

void to_angstrom(ArrayRef<double, 2> x0, int n) {
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= 3; ++k) x0(k, i) = x0(k, i) * races2_bohr;
}

}  // namespace

double table_mass(int nat) {
  // An index outside 1..max_element is refused here, while an element inside that range but not
  // listed yields 0.0, which callers must test before dividing by its root.
  if (nat < 1 || nat > max_element) rt::detail::index_out_of_range("atmass", 1, nat, 1, max_element);
  for (const auto& [z, m] : element_masses)
    if (z == nat) return static_cast<double>(m);
  return 0.0;
}

std::string fix_file_name(const std::string& fname) {
  const std::string name(rt::trim(fname));
  // The extension is looked for in the file's own name, not in a directory
  // above it.
  const std::size_t slash = name.rfind('/');
  const std::size_t dot = name.rfind('.');
  static constexpr std::string_view fix_suffix = ".badfix.out";
  // Without a dot in the last path part the suffix is appended: "run.1/job" gives
  // "run.1/job.badfix.out".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + std::string(fix_suffix);
  // The suffix replaces as many characters from the "." as it has; any
  // beyond them stay.
  const std::string rest = name.size() - dot > fix_suffix.size() ? name.substr(dot + fix_suffix.size()) : "";
  // "job.out" becomes "job.badfix.out", with no rest. A long ending such as "a.abcdefghijklm" has
  // 14 characters from the dot, 3 more than the suffix, and becomes "a.badfix.outklm".
  return name.substr(0, dot) + std::string(fix_suffix) + rest;
}

bool races2(ArrayRef<double, 2> x0, ArrayRef<double, 2> fc, ConstArrayRef<int, 1> nat0, int mm, int n,
            std::string& fname, bool map_atoms) {
  if (mm != races2_coords) rt::stop("dim m is align changed", rt::exit_data_error);
  if (n < 1 || n > races2_atoms) rt::detail::index_out_of_range("x0", 2, n, 1, races2_atoms);
  // Opened before x0 is touched, so a failure here returns with the geometry still in angstrom.
  if (!rt::try_open_read(job_unit, std::string(rt::trim(fname)))) return false;

  // The work matrices: 14 MB, for the length of the call.
  auto work = std::make_unique<Races2Work>();
  Races2Work& w = *work;
  w.n = n;
  bool nobad = true;
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= 3; ++k) x0(k, i) = x0(k, i) / races2_bohr;
  for (int i = 1; i <= n; ++i) {
    const double mass = table_mass(nat0(i));
    // An element without a table mass would give no usable mass weighting.
    if (mass == 0.0)
      rt::stop("races2: element " + std::to_string(nat0(i)) + " of atom " + std::to_string(i) +
                   " has no mass in the table",
               rt::exit_data_error);
    for (int k = 1; k <= 3; ++k) w.ratmas(3 * (i - 1) + k) = std::sqrt(mass);
  }

  std::string line(line_len, ' ');
  if (!scan1(job_unit, 3, 13, "@CHRTABLE-I", line)) rt::stop("no char table", rt::exit_data_error);
  int nrep = 0;
  // The number of species stands on the heading line that scan1 has just delivered, in columns
  // 25-28.
  rt::read_formatted(line, species_count, nrep);
  if (nrep > races2_species) rt::stop("too many reps", rt::exit_data_error);
  skip_lines(job_unit, 3);
  int n3 = 0;
  for (int i = 1; i <= nrep; ++i) {
    int nsymt = 0, nsym = 0;
    rt::read_formatted(next_line(job_unit), species_line, nsymt, nsym);
    // The first species listed supplies nsym1, so the table must start with the totally symmetric
    // one.
    if (i == 1) w.nsym1 = nsym;
    n3 += nsymt;
    w.nvib += nsym;
    rt::write(rt::stdout_unit, species_echo, " rep, total, vib=", i, nsymt, nsym);
  }
  rt::write_list(rt::stdout_unit, " natoms=", n, " 3n=", n3, " nvib=", w.nvib);
  // A mismatch is only reported; the work below takes 3n from the atom count, not from the table's
  // sum.
  if (3 * n != n3) rt::write_list(rt::stdout_unit, "*** 3n not div by 3 *** ");
  w.n3 = 3 * n;

  int ncalc = 0, ncalce = 0, ncalcg = 0;
  rt::read_formatted(next_line(job_unit), calculation_count, ncalc);
  rt::read_formatted(next_line(job_unit), calculation_count, ncalce);
  rt::read_formatted(next_line(job_unit), calculation_count, ncalcg);
  // The symmetric coordinates are displaced both ways and so counted twice: with nvib 3 and nsym1
  // 2 the job must list 5 calculations.
  if (ncalc != w.nvib + w.nsym1) rt::stop("ncalc wrong", rt::exit_data_error);
  if (ncalce != 0) rt::stop("energy only calcs", rt::exit_data_error);
  if (ncalcg != ncalc) rt::stop("tot calc ne grad calc", rt::exit_data_error);

  // Scratch of the atom mapping.
  rt::Array<double, 2> x2a("x2a", 3, races2_atoms);
  rt::Array<int, 1> ord("ord", races2_atoms);
  // The mapping compares the atoms' entries of this list: the table masses
  // go by element, which the mapping compares already, so every atom gets
  // the same entry and a renumbered geometry still finds its partners.
  rt::Array<double, 1> same_mass("atmas", races2_atoms);
  same_mass.fill(1.0);
  const rt::View<const double, 2> reference = x0.block(1, 1, 3, n);

  int iq = 0;
  for (int icalc = 1; icalc <= ncalc; ++icalc) {
    rt::write_list(rt::stdout_unit, "calc nber:", icalc);
    const bool symmetric = icalc <= 2 * w.nsym1;
    // A symmetric pair shares one column, so iq advances only on its odd calculation. With nsym1 2
    // and ncalc 5, calculations 1 to 5 go to columns 1, 1, 2, 2, 3, which ends at nvib 3.
    if (!symmetric || icalc % 2 == 1) ++iq;
    if (iq > races2_coords) rt::detail::index_out_of_range("d2", 2, iq, 1, races2_coords);
    int inu = job_unit;
    for (;;) {
      read_block(inu, iq, w);
      const rt::View<double, 2> geometry(&w.d2(1, iq), {rt::Bounds{1, 3}, rt::Bounds{1, n}}, {1, 3}, "d2");
      kvx::align(reference, geometry, x2a, nat0, w.nat, same_mass, n, n, ord, w.wk, w.der2.view().block(1, iq, races2_coords, 1),
                 races2_coords, 1, map_atoms);
      // Only a flagged block from the main file is retried; one from the fix file is taken as it
      // is, which bounds the loop at two passes.
      const bool retry = w.badforce(iq) && inu == job_unit;
      // d2 and der2 are about to be overwritten, by the fix file's block or by the other half of a
      // symmetric pair, so the aligned values are saved in d1 and der1 first.
      if (retry || (symmetric && icalc % 2 == 1))
        for (int r = 1; r <= w.n3; ++r) {
          w.d1(r, iq) = w.d2(r, iq);
          w.der1(r, iq) = w.der2(r, iq);
        }
      if (!retry) break;
      // Opened once, at the first flagged block, and left open for later ones. Repeating the
      // renaming would turn "job.badfix.out" into "job.badfix.badfix.out".
      if (nobad) {
        fname = fix_file_name(fname);
        rt::write_list(rt::stdout_unit, "opening BADFORCE fix file: ", fname);
        if (!rt::try_open_read(fix_unit, fname)) {
          to_angstrom(x0, n);
          rt::close(job_unit);
          return false;
        }
        nobad = false;
      }
      inu = fix_unit;
      rt::write_list(rt::stdout_unit, "BADFORCE fix, searching for results with disp=1");
    }
  }
  if (iq != w.nvib) rt::stop("nvib or iq not correct", rt::exit_data_error);
  rt::close(job_unit);
  rt::close(fix_unit);

  // The improved reference geometry: the centres of the totally symmetric
  // displacement pairs. Without such a pair the reference stays.
  rt::write_list(rt::stdout_unit, "Improved coordinates", w.nsym1);
  for (int i = 1; i <= n; ++i) {
    rt::write(rt::stdout_unit, atom_echo, i, nat0(i), x0(1, i), x0(2, i), x0(3, i));
    for (int k = 1; k <= 3; ++k) {
      const int i1 = 3 * (i - 1) + k;
      rt::write_list(rt::stdout_unit, "coord", i, k, i1);
      std::vector<double> row;
      for (int q = 1; q <= w.nsym1; ++q) row.push_back(w.d1(i1, q));
      if (!row.empty()) rt::write(rt::stdout_unit, row_echo, row);
      row.clear();
      for (int q = 1; q <= w.nsym1; ++q) row.push_back(w.d2(i1, q));
      if (!row.empty()) rt::write(rt::stdout_unit, row_echo, row);
      double xx = x0(k, i);
      if (w.nsym1 > 0) {
        double sum = 0.0;
        for (int q = 1; q <= w.nsym1; ++q) sum = sum + (w.d1(i1, q) + w.d2(i1, q));
        xx = sum / 2 / w.nsym1;
      }
      rt::write_list(rt::stdout_unit, xx, x0(k, i));
      // Opposite displacements must cancel around the reference. A mean more than 1e-6 bohr off
      // stops the job, so a coordinate of the new reference differs from the old by no more than
      // that.
      if (std::abs(xx - x0(k, i)) > displacement_check) rt::stop("displ coords?", rt::exit_data_error);
      x0(k, i) = xx;
    }
    rt::write(rt::stdout_unit, atom_echo, i, nat0(i), x0(1, i), x0(2, i), x0(3, i));
  }

  // x0 is still in bohr here, as races2_hessian expects; it converts back to angstrom itself.
  races2_hessian(w, x0, fc);
  return true;
}

}  // namespace legacy

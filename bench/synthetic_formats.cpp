/*
 * Lays out one Molecule as text in the formats of several quantum chemistry programs, with
 * computed sections for geometry, masses and Hessian between fixed lines of text. Each writer
 * makes its own Out, builds lines from formatted pieces, and leaves the destructor to put the
 * remaining text on disk as the writer returns, so the writers share no state. They differ in
 * units, in counting from 0 or 1, in columns per block and in how much of the symmetric matrix
 * they print. The last function builds the molecule once and passes it through all of them,
 * together with the Gaussian writers.
 */
#include "synthetic_formats.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

namespace bench {

namespace {

// Bohr in angstrom, as the readers divide by it.
constexpr double bohr_in_angstrom = 0.529177249;


// Text written a line at a time through one buffer.
class Out {
public:
  // Binary mode keeps each line end a single '\n' on every platform. A file that can't be opened
  // throws here, before any text is built.
  explicit Out(const std::string& path) : out_(path, std::ios::binary) {
    if (!out_) throw std::runtime_error("cannot write " + path);
  }
  // Appends one formatted piece to the open line and returns the object, so calls chain until
  // end() closes the line. The arguments go straight to snprintf: they must match the format, and
  // a std::string has to be passed through c_str().
  template <class... A>
  Out& add(const char* format, A... args) {
    char buf[256];
    const int n = std::snprintf(buf, sizeof buf, format, args...);
    // snprintf returns the length the whole piece would have had, which can exceed the buffer. The
    // min keeps the append inside buf, so a piece longer than 255 characters is cut there.
    line_.append(buf, static_cast<std::size_t>(std::min<int>(n, sizeof buf - 1)));
    return *this;
  }
  void end() {
    line_ += '\n';
    if (line_.size() > 1 << 16) flush();
    text_ += std::move(line_);
    // After std::move the content of line_ can't be relied on, so it is cleared before the next
    // piece is added.
    line_.clear();
  }
  // Goes behind whatever add() has already put on the open line, then closes that line.
  void text(const std::string& s) {
    line_ += s;
    end();
  }
  // Runs while out_ is still open, since members are destroyed after this body. Only closed lines
  // are written: pieces added without a final end() are lost.
  ~Out() { flush(); }

private:
  void flush() {
    out_ << text_;
    text_.clear();
  }
  std::ofstream out_;
  std::string line_, text_;
};

// Everything but hydrogen counts as carbon, which is enough for flakes made of atomic numbers 1
// and 6.
const char* symbol(int z) { return z == 1 ? "H" : "C"; }
const char* lower_symbol(int z) { return z == 1 ? "h" : "c"; }
double charge(int z) { return static_cast<double>(z); }
std::size_t idx(int k) { return static_cast<std::size_t>(k); }

// Angstrom, stored atom by atom: y of the third atom (a = 2, k = 1) is x[7]. Writers that need
// bohr divide the result.
double coordinate(const Molecule& m, int a, int k) { return m.x[idx(3 * static_cast<std::size_t>(a) + k)]; }
// Stored by columns: with 4 atoms n3 is 12 and element (2, 1) sits at 2 + 1 * 12 = 14. Both
// triangles are filled, so callers may ask for i < j as well.
double hessian(const Molecule& m, int i, int j) {
  const std::size_t n3 = 3 * static_cast<std::size_t>(m.natom());
  return m.fc[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * n3];
}
double mass(const Molecule& m, int a) { return isotope_mass(m.nat[static_cast<std::size_t>(a)]); }

// "1.23456D+01", as Fortran's D edit writes it.
std::string d_value(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*E", digits, v);
  std::string s(buf);
  s[s.find('E')] = 'D';
  return s;
}

// Indexed by coordinate number modulo 3: coordinate 7 belongs to atom 7 / 3 = 2, counted from 0,
// and its axis is 7 % 3 = 1, Y.
const char axis_upper[] = "XYZ";
const char axis_lower[] = "xyz";

}  // namespace

void write_nwchem(const std::string& path, const Molecule& m) {
  Out o(path);
  const int n = m.natom(), n3 = 3 * n;
  o.text("              Northwest Computational Chemistry Package (NWChem) 7.0.2");
  o.text("");
  o.text("                             Geometry \"geometry\" -> \"\"");
  o.text("                             -------------------------");
  o.text("");
  o.text(" Output coordinates in angstroms (scale by  1.889725989 to convert to a.u.)");
  o.text("");
  o.text("  No.       Tag          Charge          X              Y              Z");
  o.text(" ---- ---------------- ---------- -------------- -------------- --------------");
  for (int a = 0; a < n; ++a)
    o.add("%5d %-16s %10.4f %14.8f %14.8f %14.8f", a + 1, symbol(m.nat[idx(a)]), charge(m.nat[idx(a)]),
          coordinate(m, a, 0), coordinate(m, a, 1), coordinate(m, a, 2))
        .end();
  o.text("");
  o.text(" ---------------------------- Atom information ----------------------------");
  o.text("     atom    #        X              Y              Z            mass");
  o.text(" --------------------------------------------------------------------------");
  for (int a = 0; a < n; ++a) {
    o.add("    %-2s %6d", symbol(m.nat[idx(a)]), a + 1);
    // Unlike the table above, this one is in bohr: 1.40 angstrom prints as 2.6456164D+00. The
    // temporary string lives until the full expression ends, by which time add() has copied it.
    for (int k = 0; k < 3; ++k) o.add(" %s", d_value(coordinate(m, a, k) / bohr_in_angstrom, 7).c_str());
    o.add(" %s", d_value(mass(m, a), 7).c_str()).end();
  }
  o.text(" --------------------------------------------------------------------------");
  o.text("");
  o.text("          MASS-WEIGHTED PROJECTED HESSIAN (Hartree/Bohr/Bohr/Kamu)");
  o.text("          --------------------------------------------------------");
  // Lower triangle in blocks of ten columns. With 12 atoms n3 is 36, and the blocks start at 0,
  // 10, 20 and 30, the last ending at 35 instead of 39. Rows above a block's first column are left
  // out, and each row stops at the diagonal or at the block's last column.
  for (int ib = 0; ib < n3; ib += 10) {
    const int ie = std::min(ib + 9, n3 - 1);
    o.text("");
    o.text("");
    o.add("     ");
    for (int j = ib; j <= ie; ++j) o.add("%13d", j + 1);
    o.end();
    o.text("   ----- ----- ----- ----- -----");
    for (int i = ib; i < n3; ++i) {
      o.add("%5d  ", i + 1);
      for (int j = ib; j <= std::min(i, ie); ++j) {
        // The factor 1000 turns "per amu" into "per 1000 amu", the Kamu of the title. Between two
        // carbons, 0.6 gives 0.6 * 1000 / 12 = 50, printed as 5.00000D+01. A reader has to undo
        // both the factor and the masses to get the plain Hessian back.
        const double v = hessian(m, i, j) * 1000.0 / std::sqrt(mass(m, i / 3) * mass(m, j / 3));
        o.add("%13s", d_value(v, 5).c_str());
      }
      o.end();
    }
  }
  o.text("");
  o.text(" Total times  cpu:        1.0s     wall:        1.0s");
}

void write_turbomole(const std::string& path, const Molecule& m) {
  Out o(path);
  const int n = m.natom(), n3 = 3 * n;
  o.text(" force (node01) : TURBOMOLE V7.2 21 Jan 2017 at 10:00:00");
  o.text("");
  o.text("              +--------------------------------------------------+");
  o.text("              | Atomic coordinate, charge and isotop information |");
  o.text("              +--------------------------------------------------+");
  o.text("");
  o.text("");
  o.text("              atomic coordinates              atom shells charge pseudo isotop");
  for (int a = 0; a < n; ++a)
    o.add("    %11.8f   %11.8f   %11.8f    %-2s     %d    %5.3f    0     0", coordinate(m, a, 0) / bohr_in_angstrom,
          coordinate(m, a, 1) / bohr_in_angstrom, coordinate(m, a, 2) / bohr_in_angstrom,
          lower_symbol(m.nat[idx(a)]), m.nat[idx(a)] == 1 ? 1 : 3, charge(m.nat[idx(a)]))
        .end();
  o.text("");
  o.text("              basis set information:");
  o.text("");
  // The last two totals are plain multiples of the atom count, not a tally of a basis: 12 atoms
  // give 12, 108 and 36.
  o.add("   total:  %4d    %4d     %4d", n, 9 * n, 3 * n).end();
  o.text("");
  o.text("            ATOMIC WEIGHTS (average over the natural occurance of isotops)");
  o.text("            ==============================================================");
  o.text("            ('*' denotes special isotop !)");
  for (int a = 0; a < n; ++a) o.add("%15d     %-2s %16.5f", a + 1, lower_symbol(m.nat[idx(a)]), mass(m, a)).end();
  o.text("");
  o.text("          CARTESIAN FORCE CONSTANT MATRIX (hartree/bohr**2)");
  o.text("         (translational & rotational space projected out)");
  o.text("          -------------------------------------------------");
  // Six columns are two whole atoms, so a block always starts on an atom's x. Each atom label
  // takes 6 + 1 + 23 = 30 characters, the width of its three value columns.
  for (int ib = 0; ib < n3; ib += 6) {
    const int ie = std::min(ib + 5, n3 - 1);
    o.text("");
    o.add("   ATOM    ");
    for (int a = ib / 3; a <= ie / 3; ++a) o.add("%6d %-23s", a + 1, lower_symbol(m.nat[idx(a)]));
    o.end();
    o.add("              ");
    for (int j = ib; j <= ie; ++j) o.add("%8s%c%c", "", 'd', axis_lower[j % 3]);
    o.end();
    // Last column of the current row. It grows by one per row up to the block's sixth column, so
    // it equals min(i, ib + 5) and never passes the diagonal: in the block at 6, row 6 has one
    // value and rows from 11 on have six.
    int je = ib;
    for (int i = ib; i < n3; ++i) {
      // Both branches fill nine characters, so the axis label and the values line up whether or
      // not the atom is named.
      if (i % 3 == 0)
        o.add("%4d %-4s", i / 3 + 1, lower_symbol(m.nat[idx(i / 3)]));
      else
        o.add("%9s", "");
      o.add("  d%c ", axis_lower[i % 3]);
      // A value such as -0.4500000 fills all ten characters, so neighbours can touch and the
      // columns are told apart by width, not by blanks.
      for (int j = ib; j <= je; ++j) o.add("%10.7f", hessian(m, i, j));
      o.end();
      je = std::min(je + 1, ib + 5);
    }
  }
  o.text("");
  o.text("    force : all done");
}

void write_orca_hessian(const std::string& path, const Molecule& m) {
  Out o(path);
  const int n = m.natom(), n3 = 3 * n;
  o.text("");
  o.text("$orca_hessian_file");
  o.text("");
  o.text("$act_atom");
  o.text("  0");
  o.text("");
  o.text("$hessian");
  o.add("%d", n3).end();
  // The full matrix in blocks of five columns: every block repeats all rows, and both row and
  // column numbers count from 0. For n3 = 12 the blocks cover columns 0-4, 5-9 and 10-11.
  for (int ib = 0; ib < n3; ib += 5) {
    const int ie = std::min(ib + 4, n3 - 1);
    o.add("%10s", "");
    for (int j = ib; j <= ie; ++j) o.add("%19d", j);
    o.end();
    for (int i = 0; i < n3; ++i) {
      o.add("%6d    ", i);
      for (int j = ib; j <= ie; ++j) o.add("%19.10E", hessian(m, i, j));
      o.end();
    }
  }
  o.text("");
  o.text("$atoms");
  o.add("%d", n).end();
  for (int a = 0; a < n; ++a)
    o.add(" %-2s %12.5f %18.12f %18.12f %18.12f", symbol(m.nat[idx(a)]), mass(m, a),
          coordinate(m, a, 0) / bohr_in_angstrom, coordinate(m, a, 1) / bohr_in_angstrom,
          coordinate(m, a, 2) / bohr_in_angstrom)
        .end();
  o.text("");
  o.text("$end");
}

void write_gamess(const std::string& path, const Molecule& m) {
  Out o(path);
  const int n = m.natom(), n3 = 3 * n;
  o.text("          ******************************************************");
  o.text("          *         GAMESS VERSION = 30 SEP 2018 (R3)         *");
  o.text("          ******************************************************");
  o.text("");
  o.text(" ATOM      ATOMIC                      COORDINATES (BOHR)");
  o.text("           CHARGE         X                   Y                   Z");
  for (int a = 0; a < n; ++a)
    o.add(" %-10s %5.1f  %17.10f   %17.10f   %17.10f", symbol(m.nat[idx(a)]), charge(m.nat[idx(a)]),
          coordinate(m, a, 0) / bohr_in_angstrom, coordinate(m, a, 1) / bohr_in_angstrom,
          coordinate(m, a, 2) / bohr_in_angstrom)
        .end();
  o.text("");
  o.add(" TOTAL NUMBER OF ATOMS                        =%5d", n).end();
  o.text("");
  o.text("          CARTESIAN FORCE CONSTANT MATRIX");
  o.text("          -------------------------------");
  // Blocks of two atoms whose rows start at the block's first column but always run to its last.
  // The first rows therefore include elements above the diagonal, which relies on both triangles
  // being stored.
  for (int ib = 0; ib < n3; ib += 6) {
    const int ie = std::min(ib + 5, n3 - 1);
    o.text("");
    o.add("%20s", "");
    for (int a = ib / 3; a <= ie / 3; ++a) o.add("%14d%13s", a + 1, "");
    o.end();
    o.add("%20s", "");
    for (int a = ib / 3; a <= ie / 3; ++a) o.add("%14s%13s", symbol(m.nat[idx(a)]), "");
    o.end();
    o.add("%20s", "");
    for (int j = ib; j <= ie; ++j) o.add("%9c", axis_upper[j % 3]);
    o.end();
    // Row labels take 20 characters in either branch, matching the blank start of the header
    // lines. The limit used for the values lies half a unit of the sixth decimal below 10, because
    // 9.9999996 would already round to 10.000000 and, with a minus sign, need ten characters.
    for (int i = ib; i < n3; ++i) {
      if (i % 3 == 0)
        o.add("%5d %-8s     %c", i / 3 + 1, symbol(m.nat[idx(i / 3)]), axis_upper[i % 3]);
      else
        o.add("%19s%c", "", axis_upper[i % 3]);
      // GAMESS prints f9.6; a value of 10 or more keeps its width with a
      // decimal less.
      for (int j = ib; j <= ie; ++j) o.add(std::fabs(hessian(m, i, j)) < 9.9999995 ? "%9.6f" : "%9.5f", hessian(m, i, j));
      o.end();
    }
  }
  o.text("");
  o.text("          ATOMIC WEIGHTS (AMU)");
  o.text("");
  for (int a = 0; a < n; ++a) o.add("%5d     %-2s %20.5f", a + 1, symbol(m.nat[idx(a)]), mass(m, a)).end();
  o.text("");
  o.text(" EXECUTION OF GAMESS TERMINATED NORMALLY");
}

void write_qchem(const std::string& path, const Molecule& m) {
  Out o(path);
  const int n = m.natom(), n3 = 3 * n;
  o.text("                  Welcome to Q-Chem");
  o.text(" Q-Chem 5.1, Q-Chem, Inc., Pleasanton, CA (2018)");
  o.text("");
  o.text("             Standard Nuclear Orientation (Angstroms)");
  o.text("    I     Atom           X                Y                Z");
  o.text(" ----------------------------------------------------------------");
  for (int a = 0; a < n; ++a)
    o.add("%5d      %-2s %16.10f %16.10f %16.10f", a + 1, symbol(m.nat[idx(a)]), coordinate(m, a, 0),
          coordinate(m, a, 1), coordinate(m, a, 2))
        .end();
  o.text(" ----------------------------------------------------------------");
  o.text("");
  o.text(" Hessian of the SCF Energy");
  // Full matrix again, with all rows in every block, but six columns wide and numbered from 1.
  for (int ib = 0; ib < n3; ib += 6) {
    const int ie = std::min(ib + 5, n3 - 1);
    o.add("     ");
    for (int j = ib; j <= ie; ++j) o.add("%12d", j + 1);
    o.end();
    for (int i = 0; i < n3; ++i) {
      o.add("%5d ", i + 1);
      for (int j = ib; j <= ie; ++j) o.add("%12.7f", hessian(m, i, j));
      o.end();
    }
  }
  o.text("");
  o.text(" **********************************************************************");
  o.text(" **                       VIBRATIONAL ANALYSIS                       **");
  o.text(" **********************************************************************");
  for (int a = 0; a < n; ++a)
    o.add("   Atom %4d Element %-2s Has Mass %10.5f", a + 1, symbol(m.nat[idx(a)]), mass(m, a)).end();
  o.text("");
}

std::vector<std::string> write_every_format(const std::string& dir, int natom) {
  // Throws for an odd natom or one below 4, before any file is opened. The second state is built
  // too and dropped.
  const Molecule m = synthetic_pair(natom).state1;
  const std::string stem = dir + "/flake" + std::to_string(natom);
  // The log and the checkpoint share a stem, which ties them together. The directory must already
  // exist, since opening a file doesn't create it.
  write_gaussian_log(stem + ".log", m);
  write_checkpoint(stem + ".fchk", m);
  write_nwchem(stem + "_nwchem.out", m);
  write_turbomole(stem + "_aoforce.out", m);
  write_orca_hessian(stem + ".hess", m);
  write_gamess(stem + "_gamess.out", m);
  write_qchem(stem + "_qchem.out", m);
  // Seven files are written but six paths returned: the .fchk is left out, as it only accompanies
  // the .log.
  return {stem + ".log", stem + "_nwchem.out", stem + "_aoforce.out", stem + ".hess", stem + "_gamess.out",
          stem + "_qchem.out"};
}

}  // namespace bench

/*
 * Writes internal coordinates as six tables, one per kind. Both entry points go through
 * write_tables, which walks the coordinate list once per kind and takes titles and row formats
 * from a Listing. print_int_coord puts the counts first and hands over the B matrix; write_bond
 * hands over a null pointer and gets the shorter rows. Listing and pointer have to agree, because
 * a row goes out as one flat run of items that its format must match in order and number.
 */
#include "kvx/internal/print_int_coord.hpp"

#include <array>
#include <string_view>
#include <vector>

#include "kvx/internal/int_coord.hpp"
#include "rt/format.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace kvx {

namespace {

constexpr double pi = 3.141592653589793;

// What tells the two listings apart.
struct Listing {
  // Indexed by kind minus one, like rows, so both arrays must keep the order of the kind codes 1
  // to 6.
  std::array<const char*, 6> titles;      // per kind, after two blanks
  std::array<rt::Format, 6> rows;         // per kind: i, k, value, labels[, B entries]
  rt::Format referenced_linear_row;       // a linear bend with its reference atom
  bool b_rows;                            // the B-matrix entries of the atoms follow the labels
};

const Listing& report_listing() {
  // Built on the first call and kept for the rest of the run, so the returned reference stays
  // valid. The last group holds three B entries per atom: 6 for two atoms, 9 for three, 12 for
  // four.
  static const rt::Format bond_row("(2i6,f10.4,2x,'Ang',a8,1(' -',a8),' | ',6f8.4)");
  static const rt::Format bend_row("(2i6,f10.4,2x,'Ang',a8,2(' -',a8),' | ',9f8.4)");
  static const rt::Format torsion_row("(2i6,f10.4,2x,'Deg',a8,3(' -',a8),' | ',12f8.4)");
  static const rt::Format referenced_linear_row("(2i6,f10.4,2x,'Ang',a8,3(' -',a8),' | ',12f8.4)");
  static const Listing listing{{"1. normal bond", "2. linear angle", "3. normal angle", "4. proper torsion angle",
                                "5. improper torsion angle", "6. torsion about linear bend"},
                               {bond_row, bend_row, bend_row, torsion_row, torsion_row, torsion_row},
                               referenced_linear_row,
                               true};
  return listing;
}

const Listing& short_listing() {
  static const rt::Format bond_row("(2i6,f11.5,2x,'Ang',a8,1('  -',a8))");
  static const rt::Format bend_row("(2i6,f11.5,2x,'Deg',a8,2('  -',a8))");
  static const rt::Format torsion_row("(2i6,f11.5,2x,'Deg',a8,3('  -',a8))");
  static const Listing listing{{"normal bond", "linear angle", "normal angle", "proper torsion angle",
                                "improper torsion angle", "torsion about lin bend"},
                               {bond_row, bend_row, bend_row, torsion_row, torsion_row, torsion_row},
                               torsion_row,
                               false};
  return listing;
}

void write_rule(int fout) { rt::write_line(fout, std::string(80, '-')); }

// The tables of every kind. br is read only when the listing has B rows.
void write_tables(int fout, const Listing& listing, const rt::Array<std::string, 1>& sym_num, int nr,
                  const rt::Array<int, 2>& intdef, const rt::Array<int, 1>& iztype, const rt::Array<double, 1>& z,
                  const kvx::SparseColumns* br) {
  std::vector<rt::Item> items;
  std::vector<std::string> labels;
  std::vector<double> b;
  for (int t = 1; t <= 6; ++t) {
    rt::write_line(fout, std::string("  ") + listing.titles[t - 1]);
    // Restarts for each kind, so a row shows its number in the whole list (i) and in its own table
    // (k).
    int k = 0;
    for (int i = 1; i <= nr; ++i) {
      if (iztype(i) != t) continue;
      ++k;
      // A linear bend's reference atom is its fourth (0 for none).
      const int atoms = t == linear_bend && intdef(4, i) != 0 ? 4 : int_coord_atom_count(t);
      // Stretches are printed as stored; the other kinds are turned from radians to degrees, so a
      // z of pi / 2 gives 90.0000.
      const double value = t == bond_stretch ? z(i) : z(i) / pi * 180.0;
      labels.clear();
      b.clear();
      for (int p = 1; p <= atoms; ++p) {
        const int a = intdef(p, i);
        labels.emplace_back(rt::trim(sym_num(a)));
        // Atom a owns three consecutive rows of B, one per Cartesian direction: atom 5 has rows
        // 13, 14 and 15. The column is the coordinate.
        if (br)
          for (int c = 1; c <= 3; ++c) b.push_back((*br)(3 * (a - 1) + c, i));
      }
      items = {rt::Item::of(i), rt::Item::of(k), rt::Item::of(value)};
      // The views point into labels, so it must be complete by now: a later push could move the
      // strings.
      for (const std::string& s : labels) items.push_back(rt::Item::of(std::string_view(s)));
      if (br) items.push_back(rt::Item::of(std::span<const double>(b)));
      // The format has to allow for as many labels as were collected, hence the separate row for a
      // linear bend with a fourth atom.
      rt::write_items(fout, atoms == 4 && t == linear_bend ? listing.referenced_linear_row : listing.rows[t - 1], items);
    }
  }
}

}  // namespace

void print_int_coord(const file_class::states& this_, int fout) {
  static const rt::Format count_line("(2x,a,i10)");
  write_rule(fout);
  rt::write_line(fout, "  ! The information of internal coordinates");
  rt::write(fout, count_line, "nber bond                    =", this_.nb);
  rt::write(fout, count_line, "nber proper bend             =", this_.na);
  rt::write(fout, count_line, "nber linear bend             =", this_.nl);
  rt::write(fout, count_line, "nber proper torsion          =", this_.nt);
  rt::write(fout, count_line, "nber improper torsion        =", this_.nit);
  rt::write(fout, count_line, "nber improper torsion linear =", this_.nlt);
  rt::write(fout, count_line, "nber tot redundant int       =", this_.nr);
  write_tables(fout, report_listing(), this_.sym_num, this_.nr, this_.intdef, this_.iztype, this_.z, &this_.br);
  write_rule(fout);
}

void write_bond(int fout, int n, const rt::Array<std::string, 1>& sym_num, int nr, const rt::Array<int, 2>& intdef,
                const rt::Array<int, 1>& iztype, const rt::Array<double, 1>& z) {
  write_rule(fout);
  rt::write_line(fout, "  The information of internal coordinates");
  // The tables and the closing rule are both left out here.
  if (nr <= 0 || n <= 0) return;
  write_tables(fout, short_listing(), sym_num, nr, intdef, iztype, z, nullptr);
  write_rule(fout);
}

}  // namespace kvx

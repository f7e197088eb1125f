/*
 * Writes the files that let a viewer show how two states' geometries differ: a Gaussian input and
 * an XYZ file with both geometries laid over each other, an XYZ file with displacement vectors,
 * and one file of modes for each state. write_file_coord forms the displacement, checks the
 * numbers, then calls the writers one after another. Atom i must be the same atom in both states,
 * since displacements are taken by index and state 1's atom count and labels serve for both. The
 * states hold bohr, and each writer must be given the unit it expects.
 */
#include "kvx/output/write_file_coord.hpp"

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "geometry/constants.hpp"
#include "geometry/write_xyz_vib.hpp"
#include "kvx/output/element_labels.hpp"
#include "rt/format.hpp"
#include "rt/number_field.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "text/text_utilities.hpp"

namespace kvx {

namespace {

constexpr std::size_t label_len = 2;

const rt::Format gjf_atom("(a2,4x,3f19.13)");
const rt::Format xyz_atom("(a4,3f16.10)");
// The first four fields equal those of xyz_atom; the three added ones carry the displacement as a
// vector on the same line as its atom.
const rt::Format xyz_displaced_atom("(a4,3f16.10,3f12.6)");
const rt::Format narrow_count("(i4)");
const rt::Format wide_count("(i0)");

// Lower-cased labels that trade places in the second geometry of the
// Gaussian overlay, so that a viewer draws it in other colours.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> exchanged_labels = {{
    {"c", "si"}, {"si", "c"}, {"h", "li"}, {"li", "h"}, {"n", "p"}, {"p", "n"}, {"o", "s"}, {"s", "o"},
}};

// The table holds both directions of each pair, so c becomes si and si becomes c. A label without
// an entry, such as cl, comes back in lower case and otherwise unchanged.
std::string exchanged_label(std::string_view label) {
  std::string lowered = rt::fit(label, label_len);
  lib::lowercase(lowered);
  for (const auto& [from, to] : exchanged_labels)
    if (rt::same_text(lowered, from)) return rt::fit(to, label_len);
  return lowered;
}

// The atom count of an XYZ file in I4, or in as many columns as it needs
// when it has more than four digits; readers take the count as a free-form
// number, never as asterisks.
void write_atom_count(int unit, int count) {
  // 9999 is the last count that fits I4. The overlay passes twice the number of atoms, so 5000
  // atoms already need the wide form.
  rt::write(unit, count <= 9999 ? narrow_count : wide_count, count);
}

// The connectivity records of one geometry: row numbers offset + i, partner
// numbers offset + j for the bonded j > i.
void write_connectivity(int unit, int natom, int offset, lib::ConstArrayRef<bool, 2> bond, const rt::Format& row_number,
                        const rt::Format& partner) {
  for (int i = 1; i <= natom; ++i) {
    // An atom without later partners still gets its record, holding just its row number, because
    // the connectivity list has one row per atom.
    std::string record = rt::format_to_string(row_number, offset + i);
    bool first = true;
    // Starting at i + 1 lists each bond once, under its lower-numbered atom; the upper triangle of
    // bond is all that is read.
    for (int j = i + 1; j <= natom; ++j) {
      if (!bond(bond.lbound(1) + i - 1, bond.lbound(2) + j - 1)) continue;
      if (first) record += ' ';
      first = false;
      // Each bond is written with order 1.0, since the logical matrix tells only whether two atoms
      // are bonded. With offset 9, atom 1 bonded to 2 and 5 gives row 10 with partners 11 and 14.
      record += rt::format_to_string(partner, offset + j, 1.0);
    }
    rt::write_line(unit, record);
  }
}

// Geometry (3 x n, bohr) in angstrom.
rt::Array<double, 2> in_angstrom(int n, lib::ConstArrayRef<double, 2> x, const char* name) {
  // The copy is indexed from 1 whatever the bounds of x are, so the element is found by its
  // distance from the lower bounds.
  rt::Array<double, 2> xa(name, 3, n);
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= 3; ++k) xa(k, i) = x(x.lbound(1) + k - 1, x.lbound(2) + i - 1) * constants::bohr_to_angstrom;
  return xa;
}

// Every coordinate of the overlay and of the two xyz files, and each
// displacement, must read back: checked before the first of the files is
// opened.
void require_numbers(const parameters::Run& run, const rt::Array<double, 2>& dx, const std::string& fgauss,
                     const std::string& fxyz_x) {
  using Described = std::pair<std::string, std::string>;
  // These descriptors must stay equal to the ones in gjf_atom and xyz_atom, or the check would
  // test another field than the one written. Both leave five columns before the decimal point,
  // sign included.
  static const rt::NumberField overlay_field("f19.13"), xyz_field("f16.10");
  for (int p = 1; p <= 2; ++p) {
    const file_class::states& st = run.state(p);
    for (int i = 1; i <= st.natom; ++i)
      for (int k = 1; k <= 3; ++k) {
        const auto what = [&] {
          // Indexing the literal picks the axis letter, y for k = 2. The std::string in front is
          // needed so that the letter is appended as text.
          return Described{std::string("the ") + "xyz"[k - 1] + " coordinate of atom " + std::to_string(i) +
                               " of state " + std::to_string(p) + " (angstrom)",
                           "It is read from " + rt::quoted(rt::trim(st.ffreq)) + " and turned into the run's frame."};
        };
        // The coordinate is tested after conversion to angstrom, the value that is written, and
        // once for each of the two fields it goes into.
        rt::require_number(fgauss, st.x(k, i) * constants::bohr_to_angstrom, overlay_field, what);
        rt::require_number(fxyz_x, st.x(k, i) * constants::bohr_to_angstrom, xyz_field, what);
      }
  }
  for (int i = 1; i <= run.state(1).natom; ++i)
    for (int k = 1; k <= 3; ++k)
      rt::require_number(fxyz_x, dx(k, i), xyz_field, [&] {
        return Described{std::string("the ") + "xyz"[k - 1] + " displacement of atom " + std::to_string(i) +
                             " from state 1 to state 2 (bohr)",
                         ""};
      });
}

}  // namespace

void write_file_coord(parameters::Run& run, const input_data::InputData& keys) {
  file_class::states& g = run.state(1);
  file_class::states& e = run.state(2);
  const int natom = g.natom;

  const std::string stem(rt::trim(keys.prefix));
  const std::string fgauss = stem + ".dx.x.com";
  const std::string fxyz_x = stem + ".dx.x.xyz";
  const std::string fxyz_v = stem + ".dx.v.xyz";
  const std::string fvib1 = stem + ".vib1.xyz";
  const std::string fvib2 = stem + ".vib2.xyz";

  rt::Array<double, 2> dx("dx", 3, natom);
  // The displacement points from state 1 to state 2 and stays in bohr; its sign gives the
  // direction of the arrows in the displacement file.
  for (int i = 1; i <= natom; ++i)
    for (int k = 1; k <= 3; ++k) dx(k, i) = e.x(k, i) - g.x(k, i);

  require_numbers(run, dx, fgauss, fxyz_x);
  // This writer converts to angstrom itself and so takes the states' bohr coordinates.
  // write_xyz_dx and write_xyz_dv write coordinates as they get them and need xg and xe;
  // exchanging the two kinds would scale a geometry twice or not at all.
  write_gjf_dx(fgauss, natom, g.x, e.x, g.bond, e.bond, g.symbol);
  const rt::Array<double, 2> xg = in_angstrom(natom, g.x, "xg");
  const rt::Array<double, 2> xe = in_angstrom(natom, e.x, "xe");
  write_xyz_dx(fxyz_x, natom, xg, xe, g.nat);
  // The mode files show Cartesian displacements, c = sqtmass cm, not
  // mass-weighted ones.
  lib::write_xyz_vib(fvib1, natom, g.symbol, g.x, g.cm, g.sqtmass, g.freq);
  // State 2 uses its own geometry, modes, masses and frequencies, but the labels of state 1.
  lib::write_xyz_vib(fvib2, natom, g.symbol, e.x, e.cm, e.sqtmass, e.freq);
  // dx may stay in bohr beside angstrom coordinates, because write_xyz_dv divides it by its
  // largest component and the unit cancels.
  write_xyz_dv(fxyz_v, natom, xg, dx, g.nat);
}

void write_gjf_dx(std::string_view fgauss, int natom, lib::ConstArrayRef<double, 2> xg,
                  lib::ConstArrayRef<double, 2> xe, lib::ConstArrayRef<bool, 2> bondg,
                  lib::ConstArrayRef<bool, 2> bonde, lib::ConstArrayRef<std::string, 1> symbol) {
  // i3 and i4 hold the atom numbers of both geometries up to 999; beyond,
  // each number gets one column more than its digits.
  const long long largest = 2LL * (natom > 0 ? natom : 0);
  const rt::Format row_number("(i" + std::to_string(rt::integer_field_width(3, largest, true)) + ")");
  const rt::Format partner("(i" + std::to_string(rt::integer_field_width(4, largest, false)) + ",1x,f4.1)");

  const int unit = rt::get_free_fid();
  rt::open_write(unit, std::string(rt::trim(fgauss)), rt::WriteMode::atomic);
  rt::write_line(unit, "# hf geom=connectivity");
  rt::write_line(unit, "");
  rt::write_line(unit, "title");
  rt::write_line(unit, "");
  rt::write_line(unit, "0 1");
  const double b = constants::bohr_to_angstrom;
  for (int i = 1; i <= natom; ++i) {
    const rt::index_t c = xg.lbound(2) + i - 1, r = xg.lbound(1);
    rt::write(unit, gjf_atom, symbol(symbol.lbound(1) + i - 1), xg(r, c) * b, xg(r + 1, c) * b, xg(r + 2, c) * b);
  }
  // The second geometry follows without a blank line, which makes both one molecule; the exchanged
  // labels are what tells them apart.
  for (int i = 1; i <= natom; ++i) {
    const rt::index_t c = xe.lbound(2) + i - 1, r = xe.lbound(1);
    rt::write(unit, gjf_atom, exchanged_label(symbol(symbol.lbound(1) + i - 1)), xe(r, c) * b, xe(r + 1, c) * b,
              xe(r + 2, c) * b);
  }
  // A blank line ends the atom list, and the connectivity that geom=connectivity asks for comes
  // after it.
  rt::write_line(unit, "");
  write_connectivity(unit, natom, 0, bondg, row_number, partner);
  // The offset natom moves rows and partners to the second geometry's numbers, so no bond joins
  // the two geometries.
  write_connectivity(unit, natom, natom, bonde, row_number, partner);
  rt::close(unit);
}

void write_xyz_dx(std::string_view fxyz_x, int n, lib::ConstArrayRef<double, 2> x1,
                  lib::ConstArrayRef<double, 2> x2, lib::ConstArrayRef<int, 1> nat) {
  // A negative n would be no valid array size; it is taken as 0 for the label arrays, and the
  // loops below do not run.
  const int count = n > 0 ? n : 0;
  rt::Array<std::string, 1> label1("label1", count), label2("label2", count);
  rt::Array<int, 1> nat1("nat1", count);
  get_element_name(n, nat, label1);
  for (std::string& s : label1) lib::lowercase(s);
  // The second labels come from the changed atomic numbers in nat1, so this call must precede the
  // second get_element_name; nat itself keeps serving the first geometry. Lower case marks the
  // first geometry and upper case the second.
  change_nat(n, nat, nat1);
  get_element_name(n, nat1, label2);
  for (std::string& s : label2) uppercase(s);

  const int unit = rt::get_free_fid();
  rt::open_write(unit, std::string(rt::trim(fxyz_x)), rt::WriteMode::atomic);
  // The count covers both geometries, since they are written as a single XYZ frame, first all
  // atoms of x1 and then all of x2.
  write_atom_count(unit, 2 * n);
  rt::write_line(unit, " title");
  for (int i = 1; i <= n; ++i) {
    const rt::index_t c = x1.lbound(2) + i - 1, r = x1.lbound(1);
    rt::write(unit, xyz_atom, label1(i), x1(r, c), x1(r + 1, c), x1(r + 2, c));
  }
  for (int i = 1; i <= n; ++i) {
    const rt::index_t c = x2.lbound(2) + i - 1, r = x2.lbound(1);
    rt::write(unit, xyz_atom, label2(i), x2(r, c), x2(r + 1, c), x2(r + 2, c));
  }
  rt::close(unit);
}

void write_xyz_dv(std::string_view fxyz_v, int n, lib::ConstArrayRef<double, 2> x,
                  lib::ConstArrayRef<double, 2> d21, lib::ConstArrayRef<int, 1> nat) {
  const int count = n > 0 ? n : 0;
  rt::Array<std::string, 1> label("label", count);
  get_element_name(n, nat, label);

  const rt::index_t r = d21.lbound(1), c0 = d21.lbound(2) - 1;
  // Finds the largest single component in size, not the longest vector. Dividing by it keeps the
  // components between -1 and 1 and the ratios between atoms: 0.02 and -0.05 become 0.4 and -1.
  double x_max = 0.0;
  for (int i = 1; i <= n; ++i)
    for (int k = 0; k < 3; ++k)
      if (std::fabs(d21(r + k, c0 + i)) > x_max) x_max = std::fabs(d21(r + k, c0 + i));

  const int unit = rt::get_free_fid();
  rt::open_write(unit, std::string(rt::trim(fxyz_v)), rt::WriteMode::atomic);
  write_atom_count(unit, n);
  rt::write_line(unit, " title");
  for (int i = 1; i <= n; ++i) {
    // x and d21 may have different lower bounds, so each is indexed from its own: c and xr for the
    // coordinates, c0 and r for the displacements.
    const rt::index_t c = x.lbound(2) + i - 1, xr = x.lbound(1);
    // Two identical geometries have no direction to show: their
    // displacements are written as zero rather than as 0/0.
    double shown[3];
    for (int k = 0; k < 3; ++k) shown[k] = x_max > 0.0 ? d21(r + k, c0 + i) / x_max : 0.0;
    rt::write(unit, xyz_displaced_atom, label(i), x(xr, c), x(xr + 1, c), x(xr + 2, c), shown[0], shown[1],
              shown[2]);
  }
  rt::close(unit);
}

}  // namespace kvx

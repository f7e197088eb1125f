/*
 * Builds a Gaussian input that places two geometries of the same atoms in one molecule.
 * Coordinates are scaled to angstrom and checked first, then the atoms of both sets are written,
 * then the bonds. The connectivity refers to atoms by their position in the list, so the order of
 * the atom records and the shift of the second set's numbers must agree.
 */
#include "kvx/kvx_cart/writegses.hpp"

#include <array>
#include <utility>

#include "kvx/kvx_cart/constants.hpp"
#include "rt/format.hpp"
#include "rt/number_field.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace kvx_cart {

namespace {

const rt::Format atom_record("(a2,4x,3f19.13)");

// Each pair stands in both directions, so exchanging twice gives the first symbol back.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> exchanged = {{
    {"h ", "li"}, {"li", "h "}, {"c ", "si"}, {"si", "c "},
    {"n ", "p "}, {"p ", "n "}, {"o ", "s "}, {"s ", "o "},
}};

}  // namespace

std::string second_set_symbol(std::string_view symbol) {
  // The table's keys are two characters wide, so a one-letter symbol such as "h" must be padded to
  // "h " to match.
  const std::string two = rt::fit(symbol, 2);
  for (const auto& [from, to] : exchanged)
    if (two == from) return std::string(to);
  return two;
}

void writegses(std::string_view unt, int natom, lib::ConstArrayRef<double, 2> xg, lib::ConstArrayRef<double, 2> xe,
               lib::ConstArrayRef<bool, 2> bondg, lib::ConstArrayRef<bool, 2> bonde,
               lib::ConstArrayRef<std::string, 1> symbol, int igauss, std::string_view fgauss,
               std::string_view cause) {
  lib::require_size(xg, 3, natom);
  lib::require_size(xe, 3, natom);
  lib::require_size(bondg, natom, natom);
  lib::require_size(bonde, natom, natom);
  lib::require_size(symbol, natom);
  // The comparison is exact: any other unit text, "ang" included, is taken as bohr.
  const double scale = rt::fit(unt, 3) == "Ang" ? 1.0 : constants::bohr_to_angstrom;

  // Every coordinate must read back, checked before the file is opened.
  static const rt::NumberField coordinate("f19.13");
  const std::string name(rt::trim(fgauss));
  for (int state = 1; state <= 2; ++state) {
    // The products tested here are the same ones written below, so a change to the scaling must be
    // made in both places.
    const lib::ConstArrayRef<double, 2>& x = state == 1 ? xg : xe;
    for (int a = 1; a <= natom; ++a)
      for (int c = 1; c <= 3; ++c)
        rt::require_number(name, x(c, a) * scale, coordinate, [&] {
          return std::pair<std::string, std::string>{
              std::string("the ") + "xyz"[c - 1] + " coordinate of atom " + std::to_string(a) + " of state " +
                  std::to_string(state) + " (angstrom)",
              std::string(cause)};
        });
  }

  rt::open_write(igauss, std::string(rt::trim(fgauss)), rt::WriteMode::atomic);
  rt::write_line(igauss, "# hf geom=connectivity");
  rt::write_line(igauss, "");
  rt::write_line(igauss, "title");
  rt::write_line(igauss, "");
  // Charge 0 and multiplicity 1 are fixed, whatever the molecule.
  rt::write_line(igauss, "0 1");
  for (int a = 1; a <= natom; ++a)
    rt::write(igauss, atom_record, rt::fit(symbol(a), 2), xg(1, a) * scale, xg(2, a) * scale, xg(3, a) * scale);
  // Following all of state 1, atom a of this set is number a + natom in the file.
  for (int a = 1; a <= natom; ++a)
    rt::write(igauss, atom_record, second_set_symbol(symbol(a)), xe(1, a) * scale, xe(2, a) * scale,
              xe(3, a) * scale);
  rt::write_line(igauss, "");

  // Each bond once, on the line of its lower-numbered atom:
  // "(i3,x,k(i4,x,f4.1))" built from its pieces, for any partner count k.
  // i3 and i4 hold the atom numbers of both geometries up to 999; beyond,
  // each number gets one column more than its digits.
  const long long largest = 2LL * (natom > 0 ? natom : 0);
  const rt::Format atom_number("(i" + std::to_string(rt::integer_field_width(3, largest, true)) + ")");
  const rt::Format partner("(i" + std::to_string(rt::integer_field_width(4, largest, false)) + ",x,f4.1)");
  // Only the part of the table with j > i is read. With natom = 3 and shift = 3, bond(1, 3) gives
  // "  4    6  1.0". An atom without a higher-numbered partner still gets a line holding just its
  // number.
  const auto connectivity = [&](const lib::ConstArrayRef<bool, 2>& bond, int shift) {
    for (int i = 1; i <= natom; ++i) {
      std::string line = rt::format_to_string(atom_number, i + shift);
      bool first = true;
      for (int j = i + 1; j <= natom; ++j) {
        if (!bond(i, j)) continue;
        if (first) line += ' ';
        first = false;
        line += rt::format_to_string(partner, j + shift, 1.0);
      }
      rt::write_line(igauss, line);
    }
  };
  connectivity(bondg, 0);
  connectivity(bonde, natom);
  rt::close(igauss);
}

}  // namespace kvx_cart

#include "kvx/check_int_coord.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/constants.hpp"
#include "rt/format.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace kvx {

namespace {

constexpr double pi = 3.141592653589793;
constexpr double two_pi = 6.283185307179586;
// A stretch that changes by more than this (angstrom) is listed.
constexpr double large_bond_change = 0.01;

// Both states must define the same coordinates, atom by atom and in number.
void require_same_definitions(const file_class::states& st1, const file_class::states& st2) {
  static const rt::Format changed("('Changed internal coordinate',i6)");
  static const rt::Format definitions("(4i6,4x,4i6)");
  static const rt::Format counts("('Error: numbers of internal coordinates are not same:',2i6)");
  const int nr = std::min(st1.nr, st2.nr);
  for (int i = 1; i <= nr; ++i) {
    for (int j = 1; j <= 4; ++j) {
      if (st1.intdef(j, i) == st2.intdef(j, i)) continue;
      rt::write(rt::stdout_unit, changed, i);
      rt::write(rt::stdout_unit, definitions, st1.intdef(1, i), st1.intdef(2, i), st1.intdef(3, i), st1.intdef(4, i),
                st2.intdef(1, i), st2.intdef(2, i), st2.intdef(3, i), st2.intdef(4, i));
      rt::write_line(rt::stdout_unit, "Error: Definitions of internal coordinates are changed!");
      rt::error_exit(rt::exit_data_error);
    }
  }
  if (st1.nr != st2.nr) {
    rt::write(rt::stdout_unit, counts, st1.nr, st2.nr);
    rt::error_exit(rt::exit_data_error);
  }
}

// The label of atom k in the list of large changes: its symbol right-aligned
// in two columns and its number in three; blanks for no atom.
std::string atom_label(const file_class::states& st, int k) {
  static const rt::Format label("(a2,i3)");
  if (k == 0) return "     ";
  return rt::format_to_string(label, rt::trim(st.symbol(k)), k);
}

// zd of both states, and the list of large bond-length changes.
void set_changes(file_class::states& st1, file_class::states& st2, int fout) {
  static const rt::Format large_change("(' zd',i5,i2,4(3x,a5),3f8.3)");
  rt::write_line(fout, "Large changes in internal coords:");
  for (int i = 1; i <= st1.nr; ++i) {
    double zd = st2.z(i) - st1.z(i);
    if (st1.scales(i) > 1.0) {
      while (zd > pi) zd -= two_pi;
      while (zd < -pi) zd += two_pi;
    }
    st1.zd(i) = zd;
    if (st1.iztype(i) == 1 && std::fabs(zd) > large_bond_change) {
      rt::write(fout, large_change, i, st1.iztype(i), atom_label(st1, st1.intdef(1, i)),
                atom_label(st1, st1.intdef(2, i)), atom_label(st1, st1.intdef(3, i)),
                atom_label(st1, st1.intdef(4, i)), st1.z(i), st2.z(i), zd);
    }
    st2.zd(i) = -st1.zd(i);
  }
}

// Each change beside its linear estimate from the Cartesian displacement and
// state 1's B rows (which refer to angstrom).
void write_comparison(const file_class::states& st1, const file_class::states& st2, int fout) {
  static const rt::Format heading("(a5,a7,a9,3a9)");
  static const rt::Format row("(i5,i7,f9.4,3f9.5,2x,4i6,2x,4i6)");
  const int n3 = st1.n3;
  const int nr = st1.nr;
  std::vector<double> rd1(static_cast<std::size_t>(n3));
  int index = 0;
  for (int a = 1; a <= st1.natom; ++a)
    for (int c = 1; c <= 3; ++c) rd1[static_cast<std::size_t>(index++)] = st2.x(c, a) - st1.x(c, a);

  rt::write_line(fout, std::string(80, '-'));
  rt::write_line(fout, "print xd and zd");
  rt::write(fout, heading, "nr", "iztype", "scale", "xd", "zd", "|xd-zd|");
  for (int i = 1; i <= nr; ++i) {
    double xd1 = 0.0;
    for (int k = 1; k <= n3; ++k) xd1 = xd1 + rd1[static_cast<std::size_t>(k - 1)] * st1.br(k, i);
    const double zzd = std::fabs(std::fabs(xd1) * constants::bohr_to_angstrom - std::fabs(st1.zd(i)));
    rt::write(fout, row, i, st1.iztype(i), st1.scales(i), xd1 * constants::bohr_to_angstrom, st1.zd(i), zzd,
              st1.intdef(1, i), st1.intdef(2, i), st1.intdef(3, i), st1.intdef(4, i), st2.intdef(1, i),
              st2.intdef(2, i), st2.intdef(3, i), st2.intdef(4, i));
  }
}

}  // namespace

void check_int_coord(rt::Array<file_class::states, 1>& this_, const input_data::InputData& keys, int fout) {
  (void)keys;
  file_class::states& st1 = this_(1);
  file_class::states& st2 = this_(2);
  require_same_definitions(st1, st2);
  set_changes(st1, st2, fout);
  write_comparison(st1, st2, fout);
}

}  // namespace kvx

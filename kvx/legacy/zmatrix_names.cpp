#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "kvx/legacy/records.hpp"
#include "kvx/legacy/zmatrix.hpp"
#include "rt/format.hpp"
#include "rt/list_output.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace legacy {

namespace {

const rt::Format fixed_torsion("(f6.0)");
const rt::Format one_digit("(i1)");
const rt::Format two_digits("(i2)");
const rt::Format three_digits("(i3)");
const rt::Format serial_name("(i4.4,4x)");
const rt::Format listing_row("(a2:,1h,,i3,2h, ,a9:,2(1h,,i3,2h, ,a9:) )");
const rt::Format length_variable("(1x,a,1h=,f10.6)");
const rt::Format angle_variable("(1x,a,1h=,f10.3)");

// A torsion this close to 0 or 180 degrees is fixed there: 0.001 in single
// precision.
constexpr double fixed_window = static_cast<double>(0.001f);
// Values closer than this share a variable.
constexpr double same_value = 1e-5;

bool is_torsion(int i) { return i % 3 == 0 && i != 3; }

// The coordinates that Z-matrix row i defines: none, the stretch, stretch
// and bend, or stretch, bend and torsion.
int first_coordinate(int i) { return i == 2 ? 1 : i == 3 ? 2 : 3 * i - 8; }
int coordinates_of_row(int i) { return i < 2 ? 0 : i == 2 ? 1 : i == 3 ? 2 : 3; }

}  // namespace

void addtostr(std::string& zname, int& ilen, int i) {
  const std::string digits = rt::format_to_string(i > 99 ? three_digits : i >= 10 ? two_digits : one_digit, i);
  if (zname.size() < static_cast<std::size_t>(ilen) + digits.size()) zname.resize(static_cast<std::size_t>(ilen) + digits.size(), ' ');
  zname.replace(static_cast<std::size_t>(ilen), digits.size(), digits);
  ilen += static_cast<int>(digits.size());
}

// Names the internal coordinates, groups them into Z-matrix variables, lists
// the molecule as a Z-matrix with those names on unit 16 and names the six
// external coordinates.
void name_coordinates(int n, ConstArrayRef<double, 1> z, ConstArrayRef<double, 1> scale,
                      ConstArrayRef<int, 1> iztype, ConstArrayRef<int, 1> ic1, ConstArrayRef<int, 2> c1,
                      ConstArrayRef<int, 1> nat, int nosym, ArrayRef<std::string, 1> zname, ArrayRef<double, 1> zvar,
                      ArrayRef<int, 1> ivar) {
  const int nint = 3 * n - 6;
  int nzname = 0, nvar = 0;
  for (int i = 1; i <= nint; ++i) {
    const double zz = scale(i) * z(i);
    if (nosym >= 0 && is_torsion(i) && (std::abs(zz) < fixed_window || std::abs(std::abs(zz) - 180.0) < fixed_window)) {
      zname(i) = rt::fit(rt::format_to_string(fixed_torsion, zz), zname_len);
      continue;
    }
    zname(i) = std::string(zname_len, ' ');
    if (nosym > 0)
      for (int v = 1; v <= nvar; ++v)
        if (std::abs(zvar(v) - zz) < same_value) zname(i) = zname(ivar(v));
    if (!rt::is_blank(zname(i))) continue;
    ++nvar;
    zvar(nvar) = zz;
    ivar(nvar) = i;
    std::string name(1, iztype(i) == 1 ? 'R' : iztype(i) == 2 ? 'A' : 'T');
    int ilen = 1;
    for (int r = 0; r <= std::min(iztype(i), 3); ++r) addtostr(name, ilen, c1(r, ic1(i)));
    // Too many digits for the name: the letter and a running number.
    if (ilen > 8) name = name.substr(0, 1) + rt::format_to_string(serial_name, ++nzname);
    zname(i) = rt::fit(name, zname_len);
  }

  const Records& rec = records();
  for (int i = 1; i <= n; ++i) {
    std::vector<rt::Item> items{rt::Item::of(std::string_view(rec.atsym(nat(i))))};
    const int first = first_coordinate(i);
    for (int q = 0; q < coordinates_of_row(i); ++q) {
      items.push_back(rt::Item::of(static_cast<std::int32_t>(c1(q + 1, i))));
      items.push_back(rt::Item::of(std::string_view(zname(first + q))));
    }
    rt::write_items(report_unit, listing_row, items);
  }
  rt::write_list(report_unit, "    Variables:");
  for (int v = 1; v <= nvar; ++v)
    rt::write(report_unit, iztype(ivar(v)) == 1 ? length_variable : angle_variable, zname(ivar(v)), zvar(v));

  for (int q = 1; q <= 3; ++q) {
    zname(nint + q) = rt::fit("TRANS", zname_len);
    zname(nint + 3 + q) = rt::fit("ROTN", zname_len);
  }
}

}  // namespace legacy

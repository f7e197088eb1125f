#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kvx/legacy/records.hpp"
#include "kvx/legacy/zmatrix.hpp"
#include "math/math.hpp"
#include "rt/list_input.hpp"
#include "rt/list_output.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace legacy {

namespace {

constexpr std::size_t file_name_len = 80;

math::Vec3 direction(ConstArrayRef<double, 2> x, int from, int to) {
  math::Vec3 d;
  for (int k = 1; k <= 3; ++k) d[static_cast<std::size_t>(k - 1)] = x(k, to) - x(k, from);
  return math::v3_normlize(d);
}

}  // namespace

void readzm(ArrayRef<int, 2> c1, int n) {
  rt::write_list(rt::stdout_unit, "Enter name of file containing spec of z matrix");
  std::string filenm;
  if (!rt::read_line(rt::stdin_unit, filenm, file_name_len))
    rt::runtime_error("end of file on standard input: no Z-matrix file name");
  rt::write_list(rt::stdout_unit, filenm);
  rt::open_read(zmatrix_unit, std::string(rt::trim(filenm)));
  for (int i = 1; i <= n; ++i) {
    const int count = std::min(i - 1, 3) + 1;
    const rt::View<int, 1> row(&c1(0, i), {rt::Bounds{1, count}}, {c1.stride(1)}, c1.name());
    rt::ListReader(zmatrix_unit).read(row);
  }
  rt::close(zmatrix_unit);
}

void z2car(ConstArrayRef<double, 1> z, ArrayRef<double, 2> x, int n, ConstArrayRef<int, 2> c1) {
  std::vector<int> first_atoms;
  for (int i = 1; i <= std::min(n, 4); ++i) first_atoms.push_back(c1(0, i));
  rt::write_list(report_unit, first_atoms);

  const int i = c1(0, 1);
  for (int k = 1; k <= 3; ++k) x(k, i) = 0.0;
  if (n < 2) return;
  const int j = c1(0, 2);
  rt::write_list(report_unit, "j=", j);
  x(1, j) = 0.0;
  x(2, j) = 0.0;
  x(3, j) = z(1);
  if (n == 2) return;

  const int k = c1(0, 3);
  x(2, k) = 0.0;
  x(1, k) = z(2) * std::sin(z(3));
  // Atom 3 is bonded to the first atom of the matrix, at the origin, or to
  // the second, on the z axis: its own row says which.
  if (c1(1, 3) == i) {
    x(3, k) = z(2) * std::cos(z(3));
  } else {
    x(3, k) = x(3, j) - z(2) * std::cos(z(3));
    rt::write_list(report_unit, "3rd atom", i, j, k, z(2), z(3), x(3, j), x(3, k));
  }

  for (int r = 4; r <= n; ++r) {
    const int a = c1(0, r), ja = c1(1, r), ka = c1(2, r), la = c1(3, r);
    const double d = z(3 * r - 8), theta = z(3 * r - 7), phi = z(3 * r - 6);
    const math::Vec3 ekl = direction(x, ka, la);
    const math::Vec3 ejk = direction(x, ja, ka);
    // The local frame: t3 from k towards j, t1 the part of the k-l bond
    // across it, t2 completing the right-handed set.
    const math::Vec3 t3 = {-ejk[0], -ejk[1], -ejk[2]};
    const double c = -(ejk[0] * ekl[0] + ejk[1] * ekl[1] + ejk[2] * ekl[2]);
    const math::Vec3 t1 = math::v3_normlize({ekl[0] + c * ejk[0], ekl[1] + c * ejk[1], ekl[2] + c * ejk[2]});
    const math::Vec3 t2 = math::v3_cross(t3, t1);
    for (int q = 1; q <= 3; ++q) {
      const std::size_t s = static_cast<std::size_t>(q - 1);
      x(q, a) = x(q, ja) + d * std::sin(theta) * std::cos(phi) * t1[s] + d * std::sin(theta) * std::sin(phi) * t2[s] -
                d * std::cos(theta) * t3[s];
    }
  }
}

double getval(std::string_view line, int n) {
  rt::write_list(rt::stdout_unit, line);
  const auto not_found = [] { rt::stop("GETVAL: value not found", rt::exit_data_error); };
  std::size_t p = 0;  // column of the equals sign, from 1
  int count = 0;
  for (std::size_t c = 0; c < line.size(); ++c)
    if (line[c] == '=' && ++count >= n) {
      p = c + 1;
      break;
    }
  if (p == 0 || p == line.size()) not_found();
  std::size_t first = p;  // 0-based: the character after the sign
  while (first < line.size() && line[first] == ' ') ++first;
  if (first == line.size()) not_found();
  // The value ends at the next blank, or at the end of the line.
  std::size_t q = line.find(' ', first);
  if (q == std::string_view::npos) q = line.size();
  ++q;  // the column of that blank, one past the line when there is none
  const std::string_view text = line.substr(p, q - 1 - p);
  rt::write_list(rt::stdout_unit, static_cast<int>(p), static_cast<int>(q), "\"", text, "\"");
  double value = 0.0;
  rt::read_list(text, value);
  return value;
}

}  // namespace legacy

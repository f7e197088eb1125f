#include "kvx/kvx_cart/force.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "file/line_search.hpp"
#include "kvx/kvx_cart/constants.hpp"
#include "kvx/kvx_cart/vibrational_analysis.hpp"
#include "math/ddiag.hpp"
#include "qm/force_constants.hpp"
#include "rt/fixed_input.hpp"
#include "rt/labelled_table.hpp"
#include "rt/list_input.hpp"
#include "rt/list_output.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace kvx_cart {

namespace force_constants {
const std::array<double, 104> atmass = [] {
  std::array<double, 104> m{};
  m[1] = static_cast<double>(1.00797f);
  m[6] = static_cast<double>(12.0f);
  m[7] = static_cast<double>(14.00307f);
  m[8] = static_cast<double>(15.9971f);
  m[9] = static_cast<double>(19.0f);
  m[10] = static_cast<double>(20.2f);
  m[11] = static_cast<double>(22.99f);
  m[12] = static_cast<double>(24.31f);
  m[47] = static_cast<double>(106.9f);
  return m;
}();
}  // namespace force_constants

namespace {

constexpr std::size_t record_length = 80;
const rt::ReadFormat hessian_row("(14x,6F10.7)");

std::string open_output(std::string_view fname) {
  const std::string name(rt::trim(fname));
  rt::open_read(force_output_unit, name);
  return name;
}

void next_record(std::string& line) {
  if (!rt::read_line(force_output_unit, line, record_length))
    rt::runtime_error("end of file in '" + rt::unit_path(force_output_unit) + "'");
}

}  // namespace

void allocatefc(Force& f) {
  const int n = f.n, n3 = f.n3;
  f.x.allocate(3, n);
  f.x1.allocate(3, n);
  f.x2.allocate(3, n);
  f.atmas.allocate(n);
  f.atmas1.allocate(n);
  f.atmas2.allocate(n);
  f.ratmas.allocate(n3);
  f.ratmas1.allocate(n3);
  f.ratmas2.allocate(n3);
  f.eval.allocate(n3);
  f.wk.allocate(n3);
  f.omg.allocate(n3);
  f.omg1.allocate(n3);
  f.omg2.allocate(n3);
  f.nat.allocate(n);
  f.c.allocate(n3, n3);
  f.c1.allocate(n3, n3);
  f.c2.allocate(n3, n3);
  f.fc.allocate(n3, n3);
  f.pbuff.allocate(n3);
  f.disp.allocate(n3);
  f.kvx.allocate(n3, n3);
}

void deallocatefc(Force& f) {
  f.x.deallocate();
  f.x1.deallocate();
  f.x2.deallocate();
  f.atmas.deallocate();
  f.atmas1.deallocate();
  f.atmas2.deallocate();
  f.ratmas.deallocate();
  f.ratmas1.deallocate();
  f.ratmas2.deallocate();
  f.eval.deallocate();
  f.wk.deallocate();
  f.omg.deallocate();
  f.omg1.deallocate();
  f.omg2.deallocate();
  f.nat.deallocate();
  f.c.deallocate();
  f.c1.deallocate();
  f.c2.deallocate();
  f.fc.deallocate();
  f.pbuff.deallocate();
  f.disp.deallocate();
  f.kvx.deallocate();
}

void readatom(std::string_view fname, Force& f) {
  const std::string name = open_output(fname);
  std::string line(record_length, ' ');
  // Without the marker the record left in the buffer is no atom count.
  if (!lib::search_word(force_output_unit, 4, 9, "total:", line)) {
    rt::write_line(rt::stdout_unit, " readatom: no line with 'total:' in columns 4-9 of " + name + ", so no atom count. Stop!");
    rt::error_exit(rt::exit_data_error);
  }
  std::string word;
  rt::read_list(line, rt::chars(word, record_length), f.n);
  f.n3 = 3 * f.n;
  allocatefc(f);
  rt::close(force_output_unit);
}

void readfc(std::string_view fname, Force& f) {
  open_output(fname);
  const int n = f.n, n3 = f.n3;
  std::string line(record_length, ' ');
  // When the marker is missing the unit stands at the end of the file and
  // the first coordinate read below is the run-time end-of-file error.
  lib::search_word(force_output_unit, 15, 32, "atomic coordinates", line);
  std::string symbol;
  // Each atom's row: x, y, z, its symbol and the columns after it; no row
  // may repeat the one above it (a line doubled).
  rt::LabelledTable atoms(force_output_unit, "the atom table");
  for (int i = 1; i <= n; ++i) {
    atoms.next("the row of atom ", i);
    atoms.require_at_least(4, "x, y, z and the element symbol");
    atoms.require_not_repeated("two atoms at one place");
    for (int k = 1; k <= 3; ++k) f.x(k, i) = atoms.real(k, std::string(1, "xyz"[k - 1]));
    symbol = rt::fit(atoms.word(4), 2);
    for (int k = 1; k <= 3; ++k) f.x(k, i) = f.x(k, i) / constants::angstrom_to_bohr;
    f.nat(i) = getsymbol(symbol);
  }
  for (int i = 1; i <= n; ++i) {
    f.atmas(i) = force_constants::atmass.at(static_cast<std::size_t>(f.nat(i)));
    if (f.atmas(i) == 0.0) rt::stop("mass not known", rt::exit_data_error);
    for (int k = 3 * i - 2; k <= 3 * i; ++k) f.ratmas(k) = std::sqrt(f.atmas(i) * force_constants::amu2au);
  }

  if (!lib::search_word(force_output_unit, 11, 41, "CARTESIAN FORCE CONSTANT MATRIX", line)) {
    rt::write_list(rt::stdout_unit, "No force matrix information found");
    rt::error_exit(rt::exit_data_error);
  }
  next_record(line);
  next_record(line);
  // The printed lower-triangle element H(j, i + k - 1) goes to the upper
  // triangle, fc(i + k - 1, j). Each row is labelled in its first 14
  // columns by its atom and axis (dx, dy, dz).
  static constexpr std::string_view axes[] = {"dx", "dy", "dz"};
  rt::LabelledTable rows(force_output_unit, "the force constant matrix");
  for (int i = 1; i <= n3; i += 6) {
    for (int k = 0; k < 3; ++k) next_record(line);
    for (int j = i; j <= n3; ++j) {
      rows.next_in_columns("row " + std::to_string(j), 1, 14);
      rows.require_coordinate_labels((j - 1) / 3 + 1, (j - 1) % 3, axes);
      const int m = std::min(j - i + 1, 6);
      rt::FixedReader::of_last_line(force_output_unit)
          .read_row(hessian_row, rt::View<double, 1>(f.pbuff.data(), {rt::Bounds{1, m}}, {1}, "pbuff"));
      for (int k = 1; k <= m; ++k)
        f.fc(i + k - 1, j) = lib::qm::usable_force_constant(rows, f.pbuff(k), "column ", i + k - 1);
    }
  }
  for (int i = 1; i <= n3; ++i)
    for (int j = 1; j <= i; ++j) {
      f.fc(j, i) = (f.fc(j, i) / f.ratmas(i)) / f.ratmas(j);
      f.fc(i, j) = f.fc(j, i);
    }

  // The eigensolver reads the lower triangle of fc and leaves fc as it is;
  // its status is not examined.
  int ierr = 0;
  lib::tred2e(n3, n3, f.fc.data(), f.eval.data(), f.wk.data(), f.c.data());
  lib::tql2e(n3, n3, f.eval.data(), f.wk.data(), f.c.data(), ierr);
  for (int i = 1; i <= n3; ++i)
    f.omg(i) = std::copysign(std::sqrt(std::abs(f.eval(i))) * force_constants::au2cm, f.eval(i));
  rt::close(force_output_unit);
}

}  // namespace kvx_cart

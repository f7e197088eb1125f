/*
 * Renumbers the atoms of a molecule of exactly 85 atoms, in place, so that five chosen ones come
 * first in the arrays handed to bchlp. One table gives the old atom for each new place, and a
 * second one derived from it does the same for the 255 Cartesian coordinates. Sizes are checked
 * before anything moves, because the moves use unchecked access. wk and the shared record fc2 are
 * scratch and lose what they held.
 */
#include <array>
#include <string>
#include <vector>

#include "kvx/legacy/records.hpp"
#include "kvx/legacy/small_routines.hpp"
#include "rt/list_output.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"

namespace legacy {

namespace {

constexpr int bchlp_atoms = 85;
constexpr int bchlp_coords = 3 * bchlp_atoms;

// Entry i names the old atom that becomes atom i: 1, 4, 8, 20 and 30 first,
// then every other atom in its order.
std::array<int, bchlp_atoms> new_order() {
  std::array<int, bchlp_atoms> ord{1, 4, 8, 20, 30};
  std::size_t k = 5;
  // Atom 1 is already placed, so the 84 candidates less the four skipped give 80, which fill
  // places 5 to 84: atoms 2, 3, 5 and so on.
  for (int a = 2; a <= bchlp_atoms; ++a)
    if (a != 4 && a != 8 && a != 20 && a != 30) ord[k++] = a;
  return ord;
}

}  // namespace

void bchlp(int n, int n3, int m3, ArrayRef<double, 2> x, ArrayRef<double, 2> fc, ArrayRef<double, 2> c,
           ArrayRef<double, 1> wk, ArrayRef<double, 1> atmas, ArrayRef<double, 1> ratmas, ArrayRef<int, 1> nat) {
  rt::write_list(rt::stdout_unit, "DOING bchlp REORDER");
  rt::write_list(report_unit, "DOING bchlp REORDER");
  if (n != bchlp_atoms) rt::stop("incorrect n for bchlp", rt::exit_data_error);
  // The reordering is written for 255 coordinates; other sizes would read
  // and write outside its tables.
  if (n3 != bchlp_coords || m3 < bchlp_coords)
    rt::stop("incorrect n3 = " + std::to_string(n3) + " or m3 = " + std::to_string(m3) +
                 " for bchlp (needs 255 and at least 255)",
             rt::exit_data_error);
  lib::require_size(x, 3, n);
  lib::require_size(fc, n3, n3);
  lib::require_size(c, n3, n3);
  lib::require_size(wk, n3);
  lib::require_size(atmas, n);
  lib::require_size(ratmas, n3);
  lib::require_size(nat, n);

  const std::array<int, bchlp_atoms> ord = new_order();
  // New atom 2 is old atom 4, so new coordinates 4, 5 and 6 come from old 10, 11 and 12.
  std::array<int, bchlp_coords> ord3{};
  for (int j = 1; j <= n; ++j)
    for (int m = 1; m <= 3; ++m) ord3[static_cast<std::size_t>(3 * (j - 1) + m - 1)] = 3 * (ord[static_cast<std::size_t>(j - 1)] - 1) + m;
  const auto old_atom = [&](int i) { return ord[static_cast<std::size_t>(i - 1)]; };
  const auto old_coord = [&](int i) { return ord3[static_cast<std::size_t>(i - 1)]; };

  std::vector<int> old_nat(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) old_nat[static_cast<std::size_t>(i - 1)] = nat.unchecked(i);
  for (int i = 1; i <= n; ++i) nat.unchecked(i) = old_nat[static_cast<std::size_t>(old_atom(i) - 1)];
  // Gathers the whole new sequence in wk before storing any of it, since a direct move would
  // overwrite old entries still to be read.
  const auto permute = [&](auto&& get, auto&& set, int count, auto&& from) {
    for (int i = 1; i <= count; ++i) wk.unchecked(i) = get(from(i));
    for (int i = 1; i <= count; ++i) set(i, wk.unchecked(i));
  };
  permute([&](int i) { return atmas.unchecked(i); }, [&](int i, double v) { atmas.unchecked(i) = v; }, n, old_atom);
  for (int k = 1; k <= 3; ++k)
    permute([&](int i) { return x.unchecked(k, i); }, [&](int i, double v) { x.unchecked(k, i) = v; }, n, old_atom);
  permute([&](int i) { return ratmas.unchecked(i); }, [&](int i, double v) { ratmas.unchecked(i) = v; }, n3, old_coord);
  // Only the rows of c follow the atoms; its columns keep their order.
  for (int j = 1; j <= n3; ++j)
    permute([&](int i) { return c.unchecked(i, j); }, [&](int i, double v) { c.unchecked(i, j) = v; }, n3, old_coord);

  rt::Array<double, 2>& fc2 = records().fc2;
  if (!fc2.allocated()) fc2.allocate(bchlp_coords, bchlp_coords);
  // Rows and columns of fc move together, so a complete second matrix is filled before fc is
  // overwritten.
  for (int j = 1; j <= n3; ++j)
    for (int i = 1; i <= n3; ++i) fc2.unchecked(i, j) = fc.unchecked(old_coord(i), old_coord(j));
  for (int j = 1; j <= n3; ++j)
    for (int i = 1; i <= n3; ++i) fc.unchecked(i, j) = fc2.unchecked(i, j);
}

}  // namespace legacy

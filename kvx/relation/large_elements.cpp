/*
 * Pairs the rows and columns of a matrix greedily by element magnitude and writes the pairs back
 * into the two label arrays. All magnitudes go into one flat array that is ranked once, and a walk
 * down from the top accepts an element when its row and column are both still free. Labels play no
 * part in that walk; they are looked up afterwards, and one listing order is applied to both sides
 * so that partners stay together.
 */
#include "kvx/relation/large_elements.hpp"

#include <cmath>
#include <vector>

#include "math/index_sort.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"

namespace kvx {

namespace {

[[noreturn]] void unknown_sort_mode() {
  rt::write_line(rt::stdout_unit, "  sort_mode should be 0, 1, 2, or 3");
  rt::write_line(rt::stdout_unit, "  Stop");
  rt::error_exit(rt::exit_data_error);
}

// Positions (0-based) of the n labels in ascending order, through the index
// sort on the labels taken as reals.
std::vector<int> ascending(const std::vector<int>& labels) {
  const int n = static_cast<int>(labels.size());
  rt::Array<double, 1> key("large_elements%key", n);
  rt::Array<int, 1> rank("large_elements%rank", n);
  // Int labels convert to double exactly, so distinct labels never become equal keys.
  for (int p = 1; p <= n; ++p) key(p) = labels[static_cast<std::size_t>(p - 1)];
  lib::indexx(n, key, rank);
  std::vector<int> order(static_cast<std::size_t>(n));
  for (int p = 1; p <= n; ++p) order[static_cast<std::size_t>(p - 1)] = rank(p) - 1;
  return order;
}

}  // namespace

void large_elements(int nj, int nk, lib::ArrayRef<int, 1> idx_j, lib::ArrayRef<int, 1> idx_k,
                    lib::ConstArrayRef<double, 2> matrix, int sort_mode) {
  lib::require_size(idx_j, nj);
  lib::require_size(idx_k, nk);
  lib::require_size(matrix, nj, nk);
  const int pairs = std::min(nj, nk);
  // An empty matrix returns before sort_mode is examined, leaving both label arrays as they came.
  if (pairs < 1) return;
  const rt::index_t j0 = idx_j.lbound(1), k0 = idx_k.lbound(1);
  const rt::index_t r0 = matrix.lbound(1), c0 = matrix.lbound(2);

  // Element e = (j - 1) nk + k, ranked by magnitude.
  const long long count = static_cast<long long>(nj) * nk;
  rt::Array<double, 1> magnitude("large_elements%magnitude", count);
  rt::Array<int, 1> rank("large_elements%rank", count);
  for (int j = 1; j <= nj; ++j)
    for (int k = 1; k <= nk; ++k)
      magnitude.unchecked(static_cast<long long>(j - 1) * nk + k) = std::fabs(matrix.unchecked(r0 + j - 1, c0 + k - 1));
  lib::indexx(static_cast<int>(count), magnitude, rank);

  // The walk from the largest. Labels are distinct on each side, so a label
  // already paired is a row or column already paired.
  std::vector<char> row_paired(static_cast<std::size_t>(nj), 0), column_paired(static_cast<std::size_t>(nk), 0);
  std::vector<int> rows, columns;  // positions (0-based), in the order of acceptance
  rows.reserve(static_cast<std::size_t>(pairs));
  columns.reserve(static_cast<std::size_t>(pairs));
  // The walk always reaches the full number of pairs: while a row and a column are both free, the
  // element where they cross has not been visited yet.
  for (long long p = count; p >= 1 && static_cast<int>(rows.size()) < pairs; --p) {
    // Undoes the numbering above: with nk = 4, rank value 7 gives e = 6, j = 1, k = 2, which is
    // row 2, column 3.
    const int e = rank.unchecked(p) - 1;
    const int j = e / nk, k = e % nk;
    if (row_paired[static_cast<std::size_t>(j)] || column_paired[static_cast<std::size_t>(k)]) continue;
    row_paired[static_cast<std::size_t>(j)] = column_paired[static_cast<std::size_t>(k)] = 1;
    rows.push_back(j);
    columns.push_back(k);
  }

  // Copied out because the final loop overwrites the arrays these labels come from.
  std::vector<int> row_labels(rows.size()), column_labels(columns.size());
  for (std::size_t q = 0; q < rows.size(); ++q) {
    row_labels[q] = idx_j.unchecked(j0 + rows[q]);
    column_labels[q] = idx_k.unchecked(k0 + columns[q]);
  }
  std::vector<int> listed;
  switch (sort_mode) {
    case 1: listed = ascending(row_labels); break;
    case 2: listed = ascending(column_labels); break;
    case 3:
      listed.resize(rows.size());
      for (std::size_t q = 0; q < rows.size(); ++q) listed[q] = static_cast<int>(q);
      break;
    default: unknown_sort_mode();
  }
  for (std::size_t q = 0; q < listed.size(); ++q) {
    idx_j.unchecked(j0 + static_cast<rt::index_t>(q)) = row_labels[static_cast<std::size_t>(listed[q])];
    idx_k.unchecked(k0 + static_cast<rt::index_t>(q)) = column_labels[static_cast<std::size_t>(listed[q])];
  }
}

}  // namespace kvx

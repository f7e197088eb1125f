/*
 * Stores each column as a list of entries in rising row order, so that a binary search finds an
 * element or the place where it belongs. allocate has to come first: the accessors test for it
 * before they look at an index, and release returns the object to the state in which allocate is
 * accepted again.
 */
#include "kvx/sparse_columns.hpp"

#include <algorithm>

namespace kvx {

void SparseColumns::allocate(rt::index_t rows, rt::index_t cols) {
  if (allocated_) rt::detail::already_allocated(name_);
  // A negative extent counts as zero: allocate(-3, 5) gives five columns of no rows, in which
  // check refuses every row.
  rows_ = std::max<rt::index_t>(0, rows);
  columns_.assign(static_cast<std::size_t>(std::max<rt::index_t>(0, cols)), {});
  allocated_ = true;
}

void SparseColumns::release() {
  allocated_ = false;
  rows_ = 0;
  columns_.clear();
  columns_.shrink_to_fit();
}

rt::index_t SparseColumns::extent(int dim) const {
  if (!allocated_) rt::detail::not_allocated(name_);
  return dim == 1 ? rows_ : static_cast<rt::index_t>(columns_.size());
}

void SparseColumns::check_column(rt::index_t r) const {
  if (!allocated_) rt::detail::not_allocated(name_);
  if (r < 1 || r > static_cast<rt::index_t>(columns_.size()))
    rt::detail::index_out_of_range(name_, 2, r, 1, static_cast<rt::index_t>(columns_.size()));
}

void SparseColumns::check(rt::index_t k, rt::index_t r) const {
  if (!allocated_) rt::detail::not_allocated(name_);
  if (k < 1 || k > rows_) rt::detail::index_out_of_range(name_, 1, k, 1, rows_);
  check_column(r);
}

double& SparseColumns::operator()(rt::index_t k, rt::index_t r) {
  check(k, r);
  std::vector<Entry>& c = columns_[static_cast<std::size_t>(r - 1)];
  const auto at = std::lower_bound(c.begin(), c.end(), k, [](const Entry& e, rt::index_t row) { return e.row < row; });
  if (at != c.end() && at->row == k) return at->value;
  // Inserting at the search position keeps the rows rising, which lower_bound relies on: with rows
  // 2 and 9 kept, a write to row 5 goes in before 9. A read through a non-const matrix comes here
  // too and leaves a zero entry.
  return c.insert(at, Entry{static_cast<int>(k), 0.0})->value;
}

double SparseColumns::operator()(rt::index_t k, rt::index_t r) const {
  check(k, r);
  const std::vector<Entry>& c = columns_[static_cast<std::size_t>(r - 1)];
  const auto at = std::lower_bound(c.begin(), c.end(), k, [](const Entry& e, rt::index_t row) { return e.row < row; });
  return at != c.end() && at->row == k ? at->value : 0.0;
}

std::span<const SparseColumns::Entry> SparseColumns::column(rt::index_t r) const {
  check_column(r);
  return columns_[static_cast<std::size_t>(r - 1)];
}

void SparseColumns::clear_column(rt::index_t r) {
  check_column(r);
  columns_[static_cast<std::size_t>(r - 1)].clear();
}

void SparseColumns::lengthen(rt::index_t cols) {
  if (!allocated_) rt::detail::not_allocated(name_);
  // A smaller cols changes nothing, so no kept element is lost.
  if (cols > static_cast<rt::index_t>(columns_.size())) columns_.resize(static_cast<std::size_t>(cols));
}

}  // namespace kvx

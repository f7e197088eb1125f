/*
 * Prints the leading n x n block of a matrix on standard output in blocks of up to ten columns,
 * under a title and with column and row numbers. The largest magnitude decides one scale for the
 * whole print, and the requested decimals are built into the row format; the matrix itself is not
 * changed.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>

#include "kvx/legacy/eckart_print.hpp"
#include "kvx/legacy/records.hpp"
#include "rt/format.hpp"
#include "rt/list_output.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"

namespace legacy {

namespace {

const rt::Format column_header("(4x,10i10)");
constexpr int columns_per_block = 10;
constexpr double small_entries = 1e-5;
constexpr double small_scale = 1e6;

}  // namespace

void pr(ConstArrayRef<double, 2> a, int m, int n, int nd, std::string_view str) {
  // The row format "(i4,10f10.7)" keeps its decimal digit between calls; a
  // number of decimals that is no single digit leaves it unusable.
  char& digit = records().pr_digit;
  digit = nd >= 0 && nd <= 9 ? static_cast<char>('0' + nd) : '*';
  if (n > 0) {
    if (n > m) rt::detail::index_out_of_range(a.name(), 1, n, 1, m);
    lib::require_size(a, n, n);
  }

  rt::write_list(rt::stdout_unit, str);
  double amax = 0.0;
  for (int l = 1; l <= n; ++l)
    for (int k = 1; k <= n; ++k) amax = std::max(amax, std::abs(a.unchecked(k, l)));
  double scale = 1.0;
  // The whole block must be small for this. A zero matrix qualifies too, and so does n <= 0, where
  // amax stays 0.
  if (amax < small_entries) {
    scale = small_scale;
    rt::write_list(rt::stdout_unit, "scaled by 10**6");
  }

  const std::string row_text = std::string("(i4,10f10.") + digit + ")";
  // A placeholder format keeps construction valid when the digit is unusable; the error follows
  // after the first column header, so n <= 0 does not raise it.
  const rt::Format row(digit == '*' ? std::string("(i4)") : row_text);
  for (int c1 = 1; c1 <= n; c1 += columns_per_block) {
    // With n = 23 the blocks cover columns 1-10, 11-20 and 21-23, so the last has count = 3.
    const int c2 = std::min(c1 + columns_per_block - 1, n);
    std::array<int, columns_per_block> numbers{};
    std::array<double, columns_per_block> values{};
    const std::size_t count = static_cast<std::size_t>(c2 - c1 + 1);
    for (std::size_t k = 0; k < count; ++k) numbers[k] = c1 + static_cast<int>(k);
    rt::write(rt::stdout_unit, column_header, std::span<const int>(numbers.data(), count));
    if (digit == '*') rt::runtime_error("pr: unusable row format " + row_text + " (nd = " + std::to_string(nd) + ")");
    for (int i = 1; i <= n; ++i) {
      for (std::size_t k = 0; k < count; ++k) values[k] = a.unchecked(i, c1 + static_cast<int>(k)) * scale;
      rt::write(rt::stdout_unit, row, i, std::span<const double>(values.data(), count));
    }
  }
  rt::write_line(rt::stdout_unit, "");
}

}  // namespace legacy

/*
 * Checks sets of modes for orthogonality and pairs the modes of two sets by their overlap. Both
 * checks compute all their products first and look for a failure before they write, so that the
 * heading appears only when a failing line follows it. tunemode instead always writes: it copies
 * its inputs, lets choose_pair pick one pair per step, prints the list and ends the program.
 */
#include "kvx/state/mode_diagnostics.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "rt/array.hpp"
#include "rt/format.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"

namespace kvx {

namespace {

// Element (i, j), both counted from 1, of a view whatever its lower bounds.
template <class T>
T& at(const rt::View<T, 2>& v, int i, int j) {
  // For a view whose bounds start at 0, at(v, 1, 1) reads v(0, 0).
  return v(v.lbound(1) + i - 1, v.lbound(2) + j - 1);
}
template <class T>
T& at(const rt::View<T, 1>& v, int i) {
  return v(v.lbound(1) + i - 1);
}

// (a^T b)(i, j) = sum over k = 1..m of a(k, i) b(k, j).
double column_dot(int m, const rt::View<const double, 2>& a, int i, const rt::View<const double, 2>& b, int j) {
  double sum = 0.0;
  for (int k = 1; k <= m; ++k) sum += at(a, k, i) * at(b, k, j);
  return sum;
}

// The greedy choice of one tunemode step among the free rows and columns
// lo..hi: the largest magnitude, the first of equal ones.
void choose_pair(const rt::View<const double, 2>& overlap, int lo, int hi, const std::vector<bool>& row_taken,
                 const std::vector<bool>& col_taken, int& row, int& col) {
  double largest = 0.0;
  row = 0;
  col = 0;
  for (int i = lo; i <= hi; ++i) {
    if (row_taken[static_cast<std::size_t>(i)]) continue;
    for (int j = lo; j <= hi; ++j) {
      if (col_taken[static_cast<std::size_t>(j)]) continue;
      // The sign of a mode is arbitrary, so an overlap of -0.9 binds two modes as firmly as 0.9.
      const double magnitude = std::fabs(at(overlap, i, j));
      // Starting from 0, the strict comparison never picks a zero element; row then stays 0, which
      // tells the code below that nothing was found.
      if (magnitude > largest) {
        largest = magnitude;
        row = i;
        col = j;
      }
    }
  }
  if (row != 0) return;
  // Nothing but zeros left: the first free row goes with the first free
  // column, so that every step still pairs two modes.
  for (int i = lo; i <= hi && row == 0; ++i)
    if (!row_taken[static_cast<std::size_t>(i)]) row = i;
  // Each earlier step took one row and one column of the same block, so a free row means that a
  // free column is left too.
  for (int j = lo; j <= hi && col == 0; ++j)
    if (!col_taken[static_cast<std::size_t>(j)]) col = j;
}

}  // namespace

void test_orth_lnmode(int ndbg, int n3, lib::ConstArrayRef<double, 2> l, lib::ConstArrayRef<double, 2> c,
                      double eps) {
  static const rt::Format mode_line("(i6,6x,f15.7)");
  static const rt::Format pair_line("(2i6,f15.7)");
  constexpr int nvec = 6;
  // a(j, i): projection of vector i on mode j.
  rt::Array<double, 2> a("a", n3, nvec);
  for (int i = 1; i <= nvec; ++i)
    for (int j = 1; j <= n3; ++j) a(j, i) = column_dot(n3, l, i, c, j);
  rt::Array<double, 1> b("b", nvec);
  for (int i = 1; i <= nvec; ++i) {
    double sum = 0.0;
    // For orthonormal vectors l this is the squared length of mode i's part in their span, 1 when
    // a normalised mode lies wholly inside. Rows 1 to 6 of a are read, so n3 must be at least 6.
    for (int j = 1; j <= nvec; ++j) sum += a(i, j) * a(i, j);
    b(i) = sum;
  }

  // With eps = 0.01, b(i) = 0.98 is off by 0.02 and fails, while 0.995 passes.
  auto mode_fails = [&](int i) { return std::fabs(std::fabs(b(i)) - 1.0) > eps; };
  auto pair_fails = [&](int j, int i) { return std::fabs(a(j, i)) > eps; };
  bool any = false;
  for (int i = 1; i <= nvec; ++i) {
    any = any || mode_fails(i);
    for (int j = nvec + 1; j <= n3; ++j) any = any || pair_fails(j, i);
  }
  if (!any) return;

  rt::write_line(ndbg, "");
  rt::write_line(ndbg, "  Begin testing normal mode");
  for (int i = 1; i <= nvec; ++i)
    if (mode_fails(i)) rt::write(ndbg, mode_line, i, b(i));
  for (int i = 1; i <= nvec; ++i)
    for (int j = nvec + 1; j <= n3; ++j)
      if (pair_fails(j, i)) rt::write(ndbg, pair_line, j, i, a(j, i));
  rt::write_line(ndbg, "  End   testing normal mode");
  rt::write_line(ndbg, "");
}

void test_orth(int ndbg, int m, int n, lib::ConstArrayRef<double, 2> a, double eps) {
  static const rt::Format element_line("(2i6,f15.7)");
  rt::Array<double, 2> b("b", n, n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) b(i, j) = column_dot(m, a, i, a, j);

  auto fails = [&](int i, int j) {
    // Reversing a column flips both factors of its diagonal product, which stays the same, and
    // only the sign of the off-diagonal ones, which fabs removes.
    return i == j ? std::fabs(std::fabs(b(i, i)) - 1.0) > eps : std::fabs(b(i, j)) > eps;
  };
  bool any = false;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) any = any || fails(i, j);
  if (!any) return;

  rt::write_line(ndbg, "");
  rt::write_line(ndbg, "  Begin testing orthogonality");
  // b is symmetric, so two columns that are not orthogonal show up twice, as (i, j) and as (j, i).
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      if (fails(i, j)) rt::write(ndbg, element_line, i, j, b(i, j));
  rt::write_line(ndbg, "  End   testing orthogonality");
  rt::write_line(ndbg, "");
}

void tunemode(int m3, int n3, lib::ConstArrayRef<double, 2> kvx_brask, lib::ArrayRef<double, 2> kvx_tune,
              lib::ConstArrayRef<double, 1> d_brask, lib::ArrayRef<double, 1> d_tune,
              lib::ConstArrayRef<double, 1> omgg_brask, lib::ArrayRef<double, 1> omgg_tune,
              lib::ConstArrayRef<double, 1> omge_brask, lib::ArrayRef<double, 1> omge_tune, int ndbg) {
  static const rt::Format pair_line("(3I10,F20.8)");
  // The copy spans m3 while the pairing below reads the first n3 rows and columns of it, so n3
  // must not exceed m3.
  for (int j = 1; j <= m3; ++j)
    for (int i = 1; i <= m3; ++i) at(kvx_tune, i, j) = at(kvx_brask, i, j);
  for (int i = 1; i <= m3; ++i) {
    at(d_tune, i) = at(d_brask, i);
    at(omgg_tune, i) = at(omgg_brask, i);
    at(omge_tune, i) = at(omge_brask, i);
  }

  // The translations and rotations are paired among themselves, the
  // vibrations among themselves.
  const int last_rigid = std::min(6, n3);
  // One slot more than there are modes lets the mode numbers from 1 serve as indices; slot 0 stays
  // unused.
  std::vector<bool> row_taken(static_cast<std::size_t>(std::max(n3, 0)) + 1, false);
  std::vector<bool> col_taken(row_taken.size(), false);
  std::vector<int> paire(row_taken.size(), 0), pairg(row_taken.size(), 0);
  const lib::ConstArrayRef<double, 2> overlap(kvx_tune);
  for (int k = 1; k <= n3; ++k) {
    // For n3 = 9, steps 1 to 6 search rows and columns 1 to 6, and steps 7 to 9 search 7 to 9. A
    // block gets as many steps as it has rows, so every mode ends up in one pair.
    const int lo = k <= last_rigid ? 1 : last_rigid + 1;
    const int hi = k <= last_rigid ? last_rigid : n3;
    int row = 0, col = 0;
    choose_pair(overlap, lo, hi, row_taken, col_taken, row, col);
    paire[static_cast<std::size_t>(k)] = row;
    pairg[static_cast<std::size_t>(k)] = col;
    // A taken row or column is never given back: once 0.9 at (7, 8) is chosen, 0.8 at (7, 7) is
    // out of reach and column 7 has to go with another row.
    row_taken[static_cast<std::size_t>(row)] = true;
    col_taken[static_cast<std::size_t>(col)] = true;
  }

  const std::string rule(80, '-');
  rt::write_line(ndbg, rule);
  for (int k = 1; k <= n3; ++k) {
    const int i = paire[static_cast<std::size_t>(k)];
    const int j = pairg[static_cast<std::size_t>(k)];
    // The element is printed with its sign, although the choice went by magnitude.
    rt::write(ndbg, pair_line, k, i, j, at(kvx_brask, i, j));
  }
  rt::write_line(ndbg, rule);
  rt::stop();
}

}  // namespace kvx

// Every numeric routine whose arguments are views must read and write the
// elements the view names, whatever its strides and lower bounds: a row of a
// matrix, a block with a leading dimension, an array indexed from 0 or -1.
// Each routine runs on the same values in three layouts; the plain one
// (contiguous, from 1) sets what the other two must give to the bit, and a
// few hand-worked cases pin the plain results themselves.
#include <gtest/gtest.h>

#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "math/diag_symm.hpp"
#include "math/index_sort.hpp"
#include "math/math.hpp"
#include "math/rotn.hpp"
#include "math/small_matrix.hpp"
#include "rt/array.hpp"

namespace view_layout_test {
namespace {

using Complex = std::complex<double>;

enum class Layout {
  plain,    // contiguous, from 1
  strided,  // a row of a matrix / a block with a larger leading dimension, from 1
  shifted,  // strided as well, indexed from 0 (vectors) or 0 and -1 (matrices)
};
// Plain is left out because it supplies the reference results.
constexpr Layout other_layouts[] = {Layout::strided, Layout::shifted};

const char* name(Layout l) { return l == Layout::plain ? "plain" : l == Layout::strided ? "strided" : "shifted"; }

// n values seen through a vector view of the layout. The storage is a matrix
// whose other rows hold a sentinel that no routine may touch.
template <class T>
struct Vec {
  rt::Array<T, 2> store;
  // Points into store, so an instance has to stay where it was built: the view in a copy would
  // still name the elements of the original.
  rt::View<T, 1> view;
  int n;

  // The plain layout is a 1 x (n + 1) store, and the others use row 2 of a 3 x (n + 1) store. With
  // n = 9 that is 30 elements, of which 9 are seen and 21 keep the sentinel. The sizes are taken
  // from values and not from n, because store is declared first and so is initialised before n.
  Vec(const std::vector<T>& values, Layout layout, T sentinel)
      : store("store", layout == Layout::plain ? 1 : 3, static_cast<int>(values.size()) + 1),
        n(static_cast<int>(values.size())) {
    store.fill(sentinel);
    const rt::index_t rows = store.extent(1);
    const rt::index_t lower = layout == Layout::shifted ? 0 : 1;
    T* first = layout == Layout::plain ? &store(1, 1) : &store(2, 1);
    // Neighbours in a row are one column apart in storage, so the stride is the row count: 1 in
    // the plain layout, 3 in the others.
    view = rt::View<T, 1>(first, {rt::Bounds{lower, lower + n - 1}}, {rows}, "v");
    for (int i = 0; i < n; ++i) view(lower + i) = values[static_cast<std::size_t>(i)];
  }
  // Reads from the view's own lower bound, so the results of all layouts line up from position 0.
  std::vector<T> values() const {
    std::vector<T> out;
    for (int i = 0; i < n; ++i) out.push_back(view(view.lbound(1) + i));
    return out;
  }
  // Every element outside the view still holds the sentinel.
  bool untouched_outside(T sentinel) const {
    int inside = 0;
    for (rt::index_t k = 0; k < store.size(); ++k) {
      // Walks the whole store in memory order and recognises the view's elements by address, so
      // the check does not depend on the index arithmetic of any layout.
      const T* p = store.data() + k;
      bool in_view = false;
      for (int i = 0; i < n; ++i)
        if (p == &view(view.lbound(1) + i)) in_view = true;
      if (in_view) {
        ++inside;
      } else if (!(*p == sentinel)) {
        return false;
      }
    }
    // Also fails if the view's elements are not n distinct places inside the store.
    return inside == n;
  }
};

// A rows x cols matrix (values column by column) seen through a view of the
// layout.
template <class T>
struct Mat {
  rt::Array<T, 2> store;
  rt::View<T, 2> view;
  int rows, cols;

  // Strided places the block at (2, 2) of an (r + 2) x (c + 1) store, with a spare row above and
  // below and a spare column on the left: a 3 x 4 matrix sits in a 5 x 5 store and starts at
  // offset 6. Shifted keeps the block contiguous and moves only the lower bounds, to 0 and -1.
  Mat(int r, int c, const std::vector<T>& values, Layout layout, T sentinel)
      : store("store", layout == Layout::strided ? r + 2 : r, layout == Layout::strided ? c + 1 : c), rows(r),
        cols(c) {
    store.fill(sentinel);
    const rt::index_t ld = store.extent(1);
    T* first = layout == Layout::strided ? &store(2, 2) : &store(1, 1);
    const rt::index_t l1 = layout == Layout::shifted ? 0 : 1, l2 = layout == Layout::shifted ? -1 : 1;
    // The first stride is 1 and the second the row count of the store, not of the matrix; in the
    // strided layout these differ by 2.
    view = rt::View<T, 2>(first, {rt::Bounds{l1, l1 + r - 1}, rt::Bounds{l2, l2 + c - 1}}, {1, ld}, "a");
    for (int j = 0; j < c; ++j)
      for (int i = 0; i < r; ++i) at(i + 1, j + 1) = values[static_cast<std::size_t>(i + j * r)];
  }
  // Takes indices from 1 in every layout and adds the view's lower bounds, so a test can set or
  // read an element without knowing the layout.
  T& at(int i, int j) const { return view(view.lbound(1) + i - 1, view.lbound(2) + j - 1); }
  std::vector<T> values() const {
    std::vector<T> out;
    for (int j = 1; j <= cols; ++j)
      for (int i = 1; i <= rows; ++i) out.push_back(at(i, j));
    return out;
  }
};

// Outside the range -3 to 3 that reals produces, so a sentinel read by mistake alters the result.
constexpr double no_value = -777.0;

// Repeatable values in sixteenths from -3 to 3, all exact in binary; seed 1 starts with 37/16 - 3
// = -0.6875. As 97 is prime, up to 97 values in a row are all different, so a sort of them has
// only one right answer.
std::vector<double> reals(int n, int seed) {
  std::vector<double> v;
  for (int i = 0; i < n; ++i) v.push_back(((seed * 37 + i * 53) % 97) / 16.0 - 3.0);
  return v;
}
// A symmetric n x n matrix, column by column, with a dominant diagonal.
std::vector<double> symmetric(int n, int seed) {
  std::vector<double> v(static_cast<std::size_t>(n * n));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i) {
      // Elements off the diagonal lie between 0 and 2.75, those on it are at least 5 + i. For seed
      // 1 the first element is 65/32 + 5 = 7.03125.
      const double x = ((seed * 31 + (i + 1) * (j + 2) * 17) % 89) / 32.0 + (i == j ? 5.0 + i : 0.0);
      v[static_cast<std::size_t>(i + j * n)] = x;
      v[static_cast<std::size_t>(j + i * n)] = x;
    }
  return v;
}
// The braces select the iterator-range constructor, since iterators do not convert to double. Each
// int is represented exactly.
std::vector<double> doubles(const std::vector<int>& v) { return {v.begin(), v.end()}; }

// What one routine gives in one layout, flattened into reals.
using Run = std::function<std::vector<double>(Layout)>;

// The name is a pointer that is not owned; the table below fills it with string literals, which
// last for the whole run.
struct Routine {
  const char* name;
  Run run;
};

// Builds the table of runs. Each lambda makes its inputs anew for the layout it is given and
// flattens all it wants compared into one list, so no run can affect another.
std::vector<Routine> routines() {
  // A constant with a constant initialiser, which lets the lambdas use its value without capturing
  // it.
  const int n = 9;
  std::vector<Routine> r;
  // Index sorts and what applies them.
  r.push_back({"indexx", [](Layout l) {
                 Vec<double> a(reals(n, 1), l, no_value);
                 // The sentinel -7 can never be a valid index, so it stands apart from anything a
                 // sort writes.
                 Vec<int> ix(std::vector<int>(n, 0), l, -7);
                 lib::indexx(n, a.view, ix.view);
                 // Equal results alone would not reveal a write between the strided elements, so
                 // the store around the index view is checked too.
                 EXPECT_TRUE(ix.untouched_outside(-7)) << name(l);
                 return doubles(ix.values());
               }});
  r.push_back({"dorder descending", [](Layout l) {
                 Vec<double> a(reals(n, 2), l, no_value);
                 Vec<int> ix(std::vector<int>(n, 0), l, -7);
                 lib::dorder(n, a.view, ix.view, -1);
                 return doubles(ix.values());
               }});
  r.push_back({"math::index_array", [](Layout l) {
                 Vec<double> a(reals(n, 3), l, no_value);
                 Vec<int> ix(std::vector<int>(n, 0), l, -7);
                 math::index_array(n, a.view, ix.view, -1);
                 return doubles(ix.values());
               }});
  r.push_back({"reverse_order", [](Layout l) {
                 Vec<int> ix({3, 1, 4, 1, 5, 9, 2}, l, -7);
                 lib::reverse_order(7, ix.view);
                 return doubles(ix.values());
               }});
  r.push_back({"math::sort_array_d and _i", [](Layout l) {
                 Vec<int> ix({4, 2, 5, 1, 3}, l, -7);
                 Vec<double> a({10, 20, 30, 40, 50}, l, no_value);
                 Vec<int> b({1, 2, 3, 4, 5}, l, -7);
                 math::sort_array_d(5, a.view, ix.view);
                 math::sort_array_i(5, b.view, ix.view);
                 std::vector<double> out = a.values();
                 for (int v : b.values()) out.push_back(v);
                 return out;
               }});
  r.push_back({"math::sort_array_z and _a", [](Layout l) {
                 Vec<int> ix({3, 1, 2}, l, -7);
                 Vec<Complex> z({{1, 2}, {3, 4}, {5, 6}}, l, Complex(no_value, 0));
                 Vec<std::string> t({"a", "b", "c"}, l, "x");
                 math::sort_array_z(3, z.view, ix.view);
                 math::sort_array_a(3, t.view, ix.view);
                 std::vector<double> out;
                 for (Complex c : z.values()) out.insert(out.end(), {c.real(), c.imag()});
                 // The strings are one letter long, so the first character carries the whole value
                 // as a number.
                 for (const std::string& s : t.values()) out.push_back(s[0]);
                 return out;
               }});
  r.push_back({"math::sort_array_d3, _a3, sort_matrix_d and _z", [](Layout l) {
                 // A cycle of three differs from its own inverse, so using the order the wrong way
                 // round gives a different arrangement.
                 Vec<int> ix({2, 3, 1}, l, -7);
                 Mat<double> p(3, 3, reals(9, 4), l, no_value);
                 Mat<std::string> t(3, 3, {"a", "b", "c", "d", "e", "f", "g", "h", "i"}, l, "x");
                 Mat<double> m(3, 3, reals(9, 5), l, no_value);
                 Mat<Complex> z(3, 3, std::vector<Complex>(9, Complex(1, -1)), l, Complex(no_value, 0));
                 // All other elements are equal, so this one shows where the rearrangement moved
                 // it.
                 z.at(2, 1) = Complex(7, 8);
                 math::sort_array_d3(3, p.view, ix.view);
                 math::sort_array_a3(3, t.view, ix.view);
                 math::sort_matrix_d(3, m.view, ix.view);
                 math::sort_matrix_z(3, z.view, ix.view);
                 std::vector<double> out = p.values();
                 for (const std::string& s : t.values()) out.push_back(s[0]);
                 for (double v : m.values()) out.push_back(v);
                 for (Complex c : z.values()) out.insert(out.end(), {c.real(), c.imag()});
                 return out;
               }});
  // Vectors and sets of 3-vectors.
  r.push_back({"math norms, normalisation and direction", [](Layout l) {
                 Vec<double> a(reals(n, 6), l, no_value);
                 Vec<double> b(reals(n, 6), l, no_value);
                 // Makes b a multiple of a with a negative factor: the same line, opposite
                 // direction.
                 for (int i = 0; i < n; ++i) b.view(b.view.lbound(1) + i) *= -2.5;
                 Vec<Complex> z({{1, 2}, {0, 1}, {-3, 0.5}}, l, Complex(no_value, 0));
                 std::vector<double> out = {math::vn_norm_d(n, a.view), math::vn_norm_part(n, a.view, 3, 7),
                                            math::vn_norm_z(3, z.view).real(), math::vn_norm_z(3, z.view).imag(),
                                            math::same_direction(n, a.view, b.view) ? 1.0 : 0.0};
                 for (double v : math::vn_normalize_d(n, a.view)) out.push_back(v);
                 for (Complex c : math::vn_normalize_z(3, z.view)) out.insert(out.end(), {c.real(), c.imag()});
                 return out;
               }});
  r.push_back({"math point sets: v3n_norm, v3_max, v3_min, v3_disp3, v3_disp1", [](Layout l) {
                 Mat<double> v(3, 4, reals(12, 7), l, no_value);
                 // Norms and extremes are taken first, because the displacements below change the
                 // points in place.
                 std::vector<double> out = {math::v3n_norm(4, v.view), math::v3n_norm_aver(4, v.view)};
                 for (int id = 1; id <= 3; ++id) {
                   out.push_back(math::v3_max(4, v.view, id));
                   out.push_back(math::v3_min(4, v.view, id));
                 }
                 math::v3_disp3(4, v.view, {0.5, -1.0, 2.0});
                 math::v3_disp1(4, v.view, 2, 10.0);
                 for (double x : v.values()) out.push_back(x);
                 return out;
               }});
  r.push_back({"math::dot_product2 and symm_matrix", [](Layout l) {
                 Mat<double> a(3, 3, reals(9, 8), l, no_value);
                 Mat<double> b(3, 3, reals(9, 9), l, no_value);
                 // The product has to be computed before symm_matrix works on a in place.
                 std::vector<double> out = {math::dot_product2(a.view, b.view)};
                 math::symm_matrix(3, a.view);
                 for (double x : a.values()) out.push_back(x);
                 return out;
               }});
  // Small matrix routines.
  r.push_back({"sprod, vscal, set_sym_matrix, set_matrix_unit, determinant3", [](Layout l) {
                 Vec<double> a(reals(n, 10), l, no_value);
                 Vec<double> b(reals(n, 11), l, no_value);
                 std::vector<double> out = {lib::sprod(n, a.view, b.view)};
                 lib::vscal(n, -1.5, a.view);
                 for (double x : a.values()) out.push_back(x);
                 Mat<double> m(3, 3, reals(9, 12), l, no_value);
                 // The order counts: the determinant needs the matrix as filled, set_sym_matrix
                 // then changes it, and set_matrix_unit finally wipes it. The values are read out
                 // between the last two.
                 out.push_back(lib::determinant3(m.view));
                 lib::set_sym_matrix(3, m.view);
                 for (double x : m.values()) out.push_back(x);
                 lib::set_matrix_unit(3, m.view);
                 for (double x : m.values()) out.push_back(x);
                 return out;
               }});
  r.push_back({"diag_symm, sort_vec_large, matrix_power, mpower, mvmult, inverse_matrix_n", [](Layout l) {
                 const int k = 4;
                 Mat<double> a(k, k, symmetric(k, 1), l, no_value);
                 Vec<double> e(std::vector<double>(k, 0.0), l, no_value);
                 Mat<double> v(k, k, std::vector<double>(k * k, 0.0), l, no_value);
                 Mat<double> ap(k, k, std::vector<double>(k * k, 0.0), l, no_value);
                 int info = 0;
                 lib::diag_symm(k, a.view, e.view, v.view, info);
                 std::vector<double> out = e.values();
                 for (double x : v.values()) out.push_back(x);
                 Mat<double> c(k, k, symmetric(k, 2), l, no_value);
                 // Each column's largest element in size is its diagonal one, so after this flip
                 // column 2 is led by a negative element and the other columns by positive ones.
                 for (int i = 1; i <= k; ++i) c.at(i, 2) = -c.at(i, 2);
                 lib::sort_vec_large(k, k, c.view);
                 for (double x : c.values()) out.push_back(x);
                 lib::matrix_power(k, -0.5, a.view, e.view, v.view, ap.view);
                 for (double x : ap.values()) out.push_back(x);
                 // A matrix of its own, since mpower overwrites its input and a is needed again
                 // for the inverse below.
                 Mat<double> a2(k, k, symmetric(k, 3), l, no_value);
                 lib::mpower(ap.view, a2.view, k, k, 0.5, e.view);
                 for (double x : ap.values()) out.push_back(x);
                 // ap receives its third result here; each one is copied to out before the next
                 // call replaces it.
                 lib::inverse_matrix_n(k, a.view, ap.view, info);
                 for (double x : ap.values()) out.push_back(x);
                 return out;
               }});
  r.push_back({"rotn with a matrix view", [](Layout l) {
                 // Given column by column: (0, 1, 0), (-1, 0, 0), (0, 0, 1). Multiplying a column
                 // vector, it takes the x axis to the y axis.
                 Mat<double> rot(3, 3, {0, 1, 0, -1, 0, 0, 0, 0, 1}, l, no_value);  // a quarter about z
                 Mat<double> v(3, 4, reals(12, 13), l, no_value);
                 lib::rotn(4, rot.view, v.view);
                 return v.values();
               }});
  return r;
}

TEST(ViewLayouts, EveryRoutineGivesTheSameResultsInEveryLayout) {
  for (const Routine& routine : routines()) {
    const std::vector<double> plain = routine.run(Layout::plain);
    for (Layout l : other_layouts) {
      const std::vector<double> got = routine.run(l);
      // Stops the test on a length mismatch, because the loop below indexes plain by the length of
      // got.
      ASSERT_EQ(got.size(), plain.size()) << routine.name << ", " << name(l);
      for (std::size_t k = 0; k < got.size(); ++k)
        EXPECT_EQ(got[k], plain[k]) << routine.name << ", " << name(l) << ", result " << k;
    }
  }
}

// Hand-worked: the ascending order of (3, 1, 4, 2) read from the second row
// of a matrix, and the extremes of component 2 of points stored from 0.
TEST(ViewLayouts, ARowOfAMatrixAndAShiftedPointSetGiveTheirOwnValues) {
  rt::Array<double, 2> m("m", 2, 4);
  const double rows[2][4] = {{9, 8, 7, 6}, {3, 1, 4, 2}};
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 4; ++j) m(i, j) = rows[i - 1][j - 1];
  // The stride 2 is the row count of m. A routine that ignored it would read 3, 8, 1, 7 from
  // storage and return the order 3, 1, 4, 2.
  const rt::View<double, 1> row2(&m(2, 1), {rt::Bounds{1, 4}}, {2}, "row");
  rt::Array<int, 1> order("order", 4);
  lib::indexx(4, row2, order);
  // Value 1 is at position 2, value 2 at 4, value 3 at 1 and value 4 at 3. Positions count from 1.
  EXPECT_EQ((std::vector<int>{order(1), order(2), order(3), order(4)}), (std::vector<int>{2, 4, 1, 3}));
  math::index_array(4, row2, order, -1);
  EXPECT_EQ((std::vector<int>{order(1), order(2), order(3), order(4)}), (std::vector<int>{3, 1, 4, 2}));

  // Points (1, 5, 0), (2, -4, 0), (3, 7, 0) in an array indexed (0:2, 0:2).
  rt::Array<double, 2> p("p", rt::Bounds{0, 2}, rt::Bounds{0, 2});
  const double pts[3][3] = {{1, 5, 0}, {2, -4, 0}, {3, 7, 0}};
  // The first index is the component and the second the point, both from 0 here. The routines
  // still number components from 1, so component 2 is first index 1.
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) p(k, i) = pts[i][k];
  EXPECT_EQ(math::v3_max(3, p, 2), 7.0);
  EXPECT_EQ(math::v3_min(3, p, 2), -4.0);
  math::v3_disp1(3, p, 2, 1.0);
  // Component 2 of the second point: -4 + 1 = -3.
  EXPECT_EQ(p(1, 1), -3.0);
  EXPECT_EQ(p(0, 1), 2.0);  // component 1 untouched
}

}  // namespace
}  // namespace view_layout_test

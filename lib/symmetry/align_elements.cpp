#include <algorithm>
#include <cmath>

#include "math/diag_symm.hpp"
#include "math/rotn.hpp"
#include "math/vec3.hpp"
#include "symmetry/counted_view.hpp"
#include "symmetry/point_group.hpp"
#include "symmetry/symmetry1.hpp"

namespace lib {

using symmetry_views::counted_view;

namespace {

// Gauss-Newton steps of the fit; each halves the digits of the error, and
// the error of a geometry within symm_tol of its group starts small.
constexpr int fit_steps = 6;
// A direction of the normal matrix whose eigenvalue is below this fraction of
// the largest is one that no operation found fixes (a turn about the axis of
// a group's only element): the fit leaves it alone.
constexpr double free_direction = 1e-10;

// The turn by |w| about w.
math::Mat3 turn_about(const math::Vec3& w) {
  const double angle = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
  if (angle == 0.0) return math::turn_about(w, 0.0);
  return math::turn_about({w[0] / angle, w[1] / angle, w[2] / angle}, angle);
}

// The sum over the operations found (the identity aside) and the atoms a of
// mass(a) |D_g y_a - y_b|^2, b the image of a.
double asymmetry(int n, const rt::Array<double, 2>& y, const rt::View<const double, 1>& mass,
                 const rt::Array<int, 2>& jreln, const symmetry1::RunState& found) {
  double sum = 0.0;
  for (int g = 1; g <= symmetry1::n_search_ops; ++g) {
    if (g == symmetry1::op_e || !found.op[static_cast<std::size_t>(g - 1)]) continue;
    const math::Mat3& d = symmetry1::symm_op(g);
    for (int a = 1; a <= n; ++a) {
      const int b = jreln(a, g);
      for (int i = 1; i <= 3; ++i) {
        const double r = d(i, i) * y(i, a) - y(i, b);
        sum += mass(a) * r * r;
      }
    }
  }
  return sum;
}

}  // namespace

ElementTurn symmetry_element_turn(int n, ConstArrayRef<double, 2> x_arg, ConstArrayRef<int, 1> nat,
                                  ConstArrayRef<double, 1> mass_arg, double tol) {
  ElementTurn result;
  math::Mat3& total = result.turn;
  for (int i = 1; i <= 3; ++i) total(i, i) = 1.0;
  if (n < 2) return result;
  const auto x = counted_view(x_arg, {3, n});
  const auto mass = counted_view(mass_arg, {n});
  rt::Array<int, 2> jreln("jreln", n, 8);
  rt::Array<int, 2> jreln3("jreln3", 3 * n, 8);
  search_op1(n, x, nat, mass, jreln, jreln3, tol);
  const symmetry1::RunState found = symmetry1::run_state;

  rt::Array<double, 2> y("turned geometry", 3, n);
  for (int a = 1; a <= n; ++a)
    for (int k = 1; k <= 3; ++k) y(k, a) = x(k, a);
  result.before = asymmetry(n, y, mass, jreln, found);
  for (int step = 0; step < fit_steps; ++step) {
    // Residual of operation g at atom a: D y_a - y_b, b the image of a; a
    // small turn w changes it by J w, J = [y_b]x - D [y_a]x.
    rt::Array<double, 2> normal("normal matrix", 3, 3);
    double rhs[3] = {0.0, 0.0, 0.0};
    for (int g = 1; g <= symmetry1::n_search_ops; ++g) {
      if (g == symmetry1::op_e || !found.op[static_cast<std::size_t>(g - 1)]) continue;
      const math::Mat3& d = symmetry1::symm_op(g);
      for (int a = 1; a <= n; ++a) {
        const int b = jreln(a, g);
        const math::Vec3 ya{y(1, a), y(2, a), y(3, a)}, yb{y(1, b), y(2, b), y(3, b)};
        const math::Mat3 ka = math::cross_matrix(ya), kb = math::cross_matrix(yb);
        math::Mat3 jac;
        double r[3];
        for (int i = 1; i <= 3; ++i) {
          r[i - 1] = d(i, i) * ya[static_cast<std::size_t>(i - 1)] - yb[static_cast<std::size_t>(i - 1)];
          for (int j = 1; j <= 3; ++j) jac(i, j) = kb(i, j) - d(i, i) * ka(i, j);
        }
        for (int p = 1; p <= 3; ++p) {
          for (int q = 1; q <= 3; ++q)
            for (int i = 1; i <= 3; ++i) normal(p, q) += mass(a) * jac(i, p) * jac(i, q);
          for (int i = 1; i <= 3; ++i) rhs[p - 1] -= mass(a) * jac(i, p) * r[i - 1];
        }
      }
    }
    rt::Array<double, 1> value("eigenvalues", 3);
    rt::Array<double, 2> vector("eigenvectors", 3, 3);
    int info = 0;
    diag_symm(3, normal, value, vector, info);
    const double largest = std::max({std::fabs(value(1)), std::fabs(value(2)), std::fabs(value(3))});
    math::Vec3 w{};
    for (int k = 1; k <= 3; ++k) {
      if (!(value(k) > free_direction * largest)) continue;
      double along = 0.0;
      for (int i = 1; i <= 3; ++i) along += vector(i, k) * rhs[i - 1];
      for (int i = 1; i <= 3; ++i) w[static_cast<std::size_t>(i - 1)] += vector(i, k) * along / value(k);
    }
    if (w[0] == 0.0 && w[1] == 0.0 && w[2] == 0.0) break;
    const math::Mat3 r = turn_about(w);
    rotn(n, r, y);
    total = math::product(r, total);
  }
  result.after = asymmetry(n, y, mass, jreln, found);
  return result;
}

}  // namespace lib

#include "kvx/relation/mode_fixups.hpp"

#include <vector>

#include "kvx/relation/duschinsky.hpp"
#include "math/diag_symm.hpp"
#include "math/lapack.hpp"

namespace file_class {

namespace {

// Reverses mode j of a state.
void reverse_mode(states& st, int n3, int j) {
  for (int k = 1; k <= n3; ++k) st.cm(k, j) = -st.cm(k, j);
}

// The matched Duschinsky element of pairing position i.
double matched_element(const states& st1, const states& st2, int i) {
  return st1.s(st1.order(i, 1), st2.order(i, 1));
}

// Determinant of the n3 x n3 matrix a from its LU factorisation; the copy is
// factorised, a is not changed. The status of the factorisation is not
// needed: an exactly zero pivot makes the product zero.
double lu_determinant(int n3, const rt::Array<double, 2>& a) {
  std::vector<double> lu(static_cast<std::size_t>(n3) * n3);
  for (int j = 1; j <= n3; ++j)
    for (int i = 1; i <= n3; ++i) lu[static_cast<std::size_t>(j - 1) * n3 + (i - 1)] = a(i, j);
  std::vector<int> pivot(static_cast<std::size_t>(n3));
  int info = 0;
  lapack::dgetrf(n3, n3, lu.data(), n3, pivot.data(), info);
  double det = 1.0;
  for (int i = 1; i <= n3; ++i) {
    det = det * lu[static_cast<std::size_t>(i - 1) * n3 + (i - 1)];
    if (pivot[static_cast<std::size_t>(i - 1)] != i) det = -det;
  }
  return det;
}

}  // namespace

void use_same_hessian(rt::Array<states, 1>& this_, int same_hessian) {
  if (same_hessian != 1 && same_hessian != 2) return;
  const states& from = this_(same_hessian);
  states& to = this_(3 - same_hessian);
  to.fcm = from.fcm;
  to.fc = from.fc;
  to.cm = from.cm;
  to.c = from.c;
}

void set_positive_diag(rt::Array<states, 1>& this_, bool positive_diag) {
  if (!positive_diag) return;
  states& st1 = this_(1);
  states& st2 = this_(2);
  const int n3 = st1.n3;

  lib::sort_vec_large(n3, n3, st1.cm);
  lib::sort_vec_large(n3, n3, st2.cm);
  get_kvx(this_, false);

  // All matched elements are taken before any mode is reversed, so that each
  // decision rests on the rephased matrix.
  std::vector<double> matched(static_cast<std::size_t>(n3));
  for (int i = 1; i <= n3; ++i) matched[static_cast<std::size_t>(i - 1)] = matched_element(st1, st2, i);
  for (int i = 1; i <= n3; ++i)
    if (matched[static_cast<std::size_t>(i - 1)] < 0.0) reverse_mode(st2, n3, st2.order(i, 1));

  get_kvx(this_, false);
}

void set_proper_rotation(rt::Array<states, 1>& this_, bool proper_rotation) {
  if (!proper_rotation) return;
  states& st1 = this_(1);
  states& st2 = this_(2);
  const int n3 = st1.n3;

  double smin = 1.0e99;
  int k1 = 0, k2 = 0;  // 0: no pair chosen yet
  for (int i = 1; i <= n3; ++i) {
    const double sij = matched_element(st1, st2, i);
    if (sij < smin) {
      smin = sij;
      k1 = st1.order(i, 1);
      k2 = st2.order(i, 1);
    }
  }

  const double det1 = lu_determinant(n3, st1.cm);
  const double det2 = lu_determinant(n3, st2.cm);
  if (det1 < 0.0 && k1 != 0) reverse_mode(st1, n3, k1);
  if (det2 < 0.0 && k2 != 0) reverse_mode(st2, n3, k2);

  get_kvx(this_, false);
}

}  // namespace file_class

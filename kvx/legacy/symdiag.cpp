/*
 * Diagonalises a symmetric matrix through the symmetry-adapted combinations held in the symtr
 * record. st1 carries the matrix into the combination basis, where it falls into one block per
 * representation; symdiag solves it whole, then block by block, prints the results and turns the
 * block eigenvectors back into the function basis. The combinations must already stand in the
 * record, each representation owning the consecutive range nslwr..nsupr. The caller's arrays
 * double as workspace: st1 is the last reader of the input in a, which then receives eigenvectors.
 */
#include <quadmath.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "geometry/constants.hpp"
#include "kvx/legacy/records.hpp"
#include "kvx/legacy/symmetry.hpp"
#include "math/ddiag.hpp"
#include "rt/format.hpp"
#include "rt/list_output.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"

namespace legacy {

namespace {

const rt::Format matrix_heading("(/'start of matrix to diagonalize:')");
const rt::Format matrix_row("(i4,12g10.3)");
// The parenthesised group repeats on new lines: ten eigenvalues give the label line, a line of
// eight and a line of two.
const rt::Format eigenvalue_lines("(' Eigenvalues of symm ',a3/ (8f10.7) )");
const rt::Format vector_numbers("(14x,8i8)");
const rt::Format vector_values("(1x,a3,12x,8f8.4)");
const rt::Format vector_row("(i5,i4,a6,8f8.4)");

// The factor of the printed wavenumbers: 4.55634e-6 hartree per cm-1.
constexpr double wavenumber_in_hartree = 4.55634e-6;
// Has to match the repeat count 8 in the three vector layouts.
constexpr int vectors_per_table = 8;
constexpr int printed_columns = 12;

int sign_of(int x) { return x >= 0 ? 1 : -1; }

// A quadruple-precision number as a list-directed record shows it: 36
// significant digits, fixed-point from 0.1 up to 1e36 followed by six blanks,
// exponent form outside, in a field of 45 columns.
std::string quad_field(__float128 v) {
  constexpr int digits = 36, width = 45, exponent_room = 6;
  char buf[128];
  quadmath_snprintf(buf, sizeof buf, "%.*Qe", digits - 1, v);
  // The exponent comes from the rounded text, so a value that rounds up to the next power of ten
  // is laid out by its new size. Infinity and NaN have no 'e': exponent 0 sends them to the
  // fixed-point branch, and e is not used as a null pointer.
  const char* e = std::strchr(buf, 'e');
  const int exponent = e != nullptr ? std::atoi(e + 1) : 0;
  std::string field;
  if (v == 0 || (exponent >= -1 && exponent < digits)) {
    // 1234.5 has exponent 3 and gets 32 decimals, 37 characters in all; two blanks before and six
    // after fill the 45 columns.
    quadmath_snprintf(buf, sizeof buf, "%.*Qf", v == 0 ? digits - 1 : digits - 1 - exponent, v);
    field = buf;
    field = std::string(static_cast<std::size_t>(std::max(0, width - exponent_room - static_cast<int>(field.size()))), ' ') +
            field + std::string(exponent_room, ' ');
  } else {
    std::string mantissa(buf, static_cast<std::size_t>(e - buf));
    char ex[16];
    std::snprintf(ex, sizeof ex, "E%c%04d", exponent < 0 ? '-' : '+', std::abs(exponent));
    field = mantissa + ex;
    field = std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(field.size()))), ' ') + field;
  }
  return field;
}

// The eigensolver addresses the arrays with the leading dimension m: they
// must have it.
void require_leading_dimension(const ArrayRef<double, 2>& v, int m) {
  if (v.stride(2) != m)
    rt::runtime_error("symdiag: " + v.name() + " has leading dimension " + std::to_string(v.stride(2)) + ", not m = " +
                      std::to_string(m));
}

}  // namespace

// Each element is a double sum over the functions of two combinations, with weight and sign on
// both sides. For u = function 1 minus function 4 with weight w, b(u,u) = w*w*(a(1,1) - a(1,4) -
// a(4,1) + a(4,4)).
void st1(int m, int n, ConstArrayRef<double, 2> a, ArrayRef<double, 2> b) {
  if (n > m) rt::detail::index_out_of_range(b.name(), 1, n, 1, m);
  // The loops below visit pairs within one representation only, so this clearing supplies the
  // zeros between representations.
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) b(i, j) = 0.0;
  const Symtr& s = records().symtr;
  for (int ir = 1; ir <= s.nr; ++ir)
    for (int u = s.nslwr(ir); u <= s.nsupr(ir); ++u)
      for (int v = u; v <= s.nsupr(ir); ++v) {
        double sum = 0.0;
        for (int t = 1; t <= s.nstr(u); ++t) {
          double inner = 0.0;
          for (int tp = 1; tp <= s.nstr(v); ++tp)
            inner = inner + s.stwt(v) * sign_of(s.istr(tp, v)) * a(std::abs(s.istr(t, u)), std::abs(s.istr(tp, v)));
          sum = sum + s.stwt(u) * sign_of(s.istr(t, u)) * inner;
        }
        b(u, v) = sum;
        // Only v >= u is computed; the mirror copy relies on a being symmetric.
        b(v, u) = sum;
      }
}

void symdiag(int m, int n, ArrayRef<double, 2> a, ArrayRef<double, 1> eval, ArrayRef<double, 1> wk,
             ArrayRef<double, 2> b, ArrayRef<double, 2> evec, ConstArrayRef<int, 1> iat,
             ConstArrayRef<std::string, 1> bftype, ArrayRef<int, 1> nsym, int iprint) {
  const Records& rec = records();
  const Symtr& s = rec.symtr;
  if (n > m) rt::detail::index_out_of_range(a.name(), 1, n, 1, m);
  if (n > 0) {
    lib::require_size(a, n, n);
    lib::require_size(b, n, n);
    lib::require_size(evec, n, n);
    lib::require_size(eval, n);
    lib::require_size(wk, n);
    require_leading_dimension(a, m);
    require_leading_dimension(b, m);
    require_leading_dimension(evec, m);
  }
  // Must precede the solver, which overwrites a. Only the lower triangle is shown, up to column
  // 12: row 3 has three values, row 20 has twelve.
  if (iprint == -1) {
    rt::write(report_unit, matrix_heading);
    std::vector<double> row;
    for (int i = 1; i <= n; ++i) {
      row.clear();
      for (int j = 1; j <= std::min(i, printed_columns); ++j) row.push_back(a(i, j));
      rt::write(report_unit, matrix_row, i, row);
    }
  }
  st1(m, n, a, b);

  // The whole blocked matrix at once; its eigenvectors stay in a.
  int status = 0;
  // b has to come through this call unchanged, because the block calls below read it again.
  lib::tred2e(m, n, b.data(), eval.data(), wk.data(), a.data());
  lib::tql2e(m, n, eval.data(), wk.data(), a.data(), status);
  for (int i = 1; i <= n; ++i)
    eval(i) = (eval(i) < 0 ? -1.0 : 1.0) * std::sqrt(std::abs(eval(i))) * constants::hartree_to_wavenumber;

  // In the start-up state nr is 0, so this loop does not run and nmrep is not indexed with group
  // 0.
  for (int ir = 1; ir <= s.nr; ++ir) {
    const int ns = s.ns(ir);
    if (ns <= 0) continue;
    const int k = s.nslwr(ir), last = s.nsupr(ir);
    // The address of element (k, k) together with the full leading dimension m lets the solver
    // work on the ns x ns block in place. It replaces eval(k..last) with the block's raw
    // eigenvalues.
    lib::tred2e(m, ns, &b(k, k), &eval(k), wk.data(), &evec(k, k));
    lib::tql2e(m, ns, &eval(k), wk.data(), &evec(k, k), status);

    rt::write_line(rt::stdout_unit, "");
    const __float128 factor = static_cast<__float128>(wavenumber_in_hartree);
    for (int i = 1; i <= ns; ++i) {
      // Only the magnitude is printed: eigenvalues of 1e-4 and -1e-4 both show about 2194.74.
      const __float128 wavenumber = sqrtq(static_cast<__float128>(std::abs(eval(k + i - 1)))) / factor;
      rt::write_line(rt::stdout_unit, rt::list_to_string("ff", ir, k + i - 1) + " " + quad_field(wavenumber));
    }
    rt::write_line(rt::stdout_unit, "");

    const std::string& label = rec.nmrep(ir, s.nptg);
    if (iprint != 0 && iprint <= 2)
      rt::write(rt::stdout_unit, eigenvalue_lines, label, std::span<const double>(&eval(k), static_cast<std::size_t>(ns)));

    // Column j holds coefficients of combinations k..last. The sum is gathered in wk because
    // writing straight into evec would destroy coefficients still to be read. Filling all n rows
    // does not disturb later blocks, which write only their own columns.
    for (int j = k; j <= last; ++j) {
      for (int i = 1; i <= n; ++i) wk(i) = 0.0;
      for (int u = k; u <= last; ++u)
        for (int t = 1; t <= s.nstr(u); ++t) {
          const int f = std::abs(s.istr(t, u));
          wk(f) = wk(f) + s.stwt(u) * sign_of(s.istr(t, u)) * evec(u, j);
        }
      for (int i = 1; i <= n; ++i) evec(i, j) = wk(i);
      nsym(j) = ir;
    }

    if (iprint >= 2) {
      for (int k1 = k; k1 <= last; k1 += vectors_per_table) {
        const int k2 = std::min(k1 + vectors_per_table - 1, last);
        const std::size_t count = static_cast<std::size_t>(k2 - k1 + 1);
        std::vector<int> numbers;
        for (int j = k1; j <= k2; ++j) numbers.push_back(j);
        rt::write(rt::stdout_unit, vector_numbers, numbers);
        rt::write(rt::stdout_unit, vector_values, label, std::span<const double>(&eval(k1), count));
        std::vector<double> row(count);
        for (int i = 1; i <= n; ++i) {
          for (int j = k1; j <= k2; ++j) row[static_cast<std::size_t>(j - k1)] = evec(i, j);
          rt::write(rt::stdout_unit, vector_row, i, iat(i), bftype(i), row);
        }
        // Level 2 stops after the first table of eight vectors; from 3 up, all tables of the
        // representation follow.
        if (iprint < 3) break;
      }
    }
  }
}

}  // namespace legacy

/*
 * Rebuilds the Cartesian Hessian from the displaced geometries and derivatives gathered in the
 * work matrices. races2_hessian fills binv with mass-weighted basis vectors, translations and
 * rotations first and displacements after them, and puts the matching derivative change in the
 * same column of fc. Both this basis and an orthogonalised one are inverted, and fc passes through
 * the orthogonal coordinates, where translations and rotations are cleared, back to Cartesians.
 * fc, wk, d1 and d2 are overwritten on the way, so a filled work set serves one call and the steps
 * must keep their order.
 */
#include <cmath>
#include <string>
#include <vector>

#include "geometry/constants.hpp"
#include "kvx/legacy/eckart_print.hpp"
#include "kvx/legacy/matrix_kernels.hpp"
#include "kvx/legacy/races2_work.hpp"
#include "rt/format.hpp"
#include "rt/list_output.hpp"
#include "rt/stop.hpp"
#include "rt/units.hpp"

namespace legacy {

namespace {

const rt::Format zero_frequency("(i3,a,f10.5)");
const rt::Format norms("(9f10.6)");
const rt::Format vector_lines("(10f11.7)");

constexpr double asymmetry_reported = 1e-4;
// The fix file's displacement is this fraction of the main file's.
constexpr double fix_fraction = 50.0;

// Column j of a work matrix as the 3 x n geometry my_eckart turns.
rt::View<double, 2> as_geometry(rt::Array<double, 2>& m, int j, int n) {
  return rt::View<double, 2>(&m(1, j), {rt::Bounds{1, 3}, rt::Bounds{1, n}}, {1, 3}, m.name());
}

double column_norm(const rt::Array<double, 2>& m, int j, int n3) {
  double s = 0.0;
  for (int k = 1; k <= n3; ++k) s = s + m(k, j) * m(k, j);
  return std::sqrt(s);
}

void write_vector(const char* label, const std::vector<double>& v) {
  rt::write_list(rt::stdout_unit, label);
  rt::write(rt::stdout_unit, vector_lines, v);
}

// Inverts m in place and prints its determinant; a singular basis would
// carry no Hessian.
void invert(rt::Array<double, 2>& m, rt::Array<double, 2>& wk, int n3, const char* label, const char* title) {
  rt::Array<int, 1> index("index", races2_coords);
  double det = 0.0;
  const rt::View<double, 1> pivot = wk.view().column(1);
  matinv(m, n3, wk, 0, det, races2_coords, pivot, index);
  rt::write_list(rt::stdout_unit, label, det);
  if (det == 0.0)
    rt::stop(std::string("races2: the displacement basis is singular (") + label + " 0): no Hessian",
             rt::exit_data_error);
  pr(m, races2_coords, n3, 5, title);
}

}  // namespace

void average_asymmetric_pairs(int n3, ArrayRef<double, 2> fc) {
  for (int i = 1; i <= n3; ++i)
    for (int j = 1; j <= i - 1; ++j) {
      // Values 0.5000 and 0.5003 are 3e-4 apart: they are printed as they were, and then both
      // become 0.50015.
      if (std::abs(fc(j, i) - fc(i, j)) > asymmetry_reported)
        rt::write_list(rt::stdout_unit, "fc asym", i, j, fc(i, j), fc(j, i));
      const double mean = (fc(j, i) + fc(i, j)) / 2;
      fc(i, j) = mean;
      fc(j, i) = mean;
    }
  rt::write_list(rt::stdout_unit, "fc symmetry tested");
}

void races2_hessian(Races2Work& w, ArrayRef<double, 2> x0, ArrayRef<double, 2> fc) {
  const int n = w.n, n3 = w.n3, nvib = w.nvib;
  // Displacement columns begin after the nrt ones: 3 atoms with nvib 3 give n3 9 and nrt 6, so
  // displacements take columns 7 to 9.
  const int nrt = n3 - nvib;
  rt::Array<double, 1> bnorm("bnorm", races2_coords);
  for (int j = 1; j <= n3; ++j)
    for (int i = 1; i <= n3; ++i) w.binv(i, j) = 0.0;

  // Translations and rotations in mass-weighted coordinates; a linear
  // molecule lies along z and has no rotation about it.
  for (int i = 1; i <= n; ++i) {
    const int r = 3 * (i - 1);
    const double s1 = w.ratmas(r + 1), s2 = w.ratmas(r + 2), s3 = w.ratmas(r + 3);
    const double x = x0(1, i), y = x0(2, i), z = x0(3, i);
    w.binv(r + 1, 1) = s1;
    w.binv(r + 2, 2) = w.binv(r + 1, 1);
    w.binv(r + 3, 3) = w.binv(r + 1, 1);
    w.binv(r + 2, 4) = s2 * z;
    w.binv(r + 3, 4) = -s3 * y;
    w.binv(r + 3, 5) = s3 * x;
    w.binv(r + 1, 5) = -s1 * z;
    // With x and y zero for all atoms, column 6 would be zero and its zero norm would later be a
    // divisor. When nrt is 5 that column belongs to the first displacement instead.
    if (nrt == 6) {
      rt::write_list(rt::stdout_unit, "non-linear molecule");
      w.binv(r + 1, 6) = s1 * y;
      w.binv(r + 2, 6) = -s2 * x;
    }
  }
  for (int i = 1; i <= nrt; ++i) bnorm(i) = column_norm(w.binv, i, n3);

  // How far the previous Hessian is from leaving translations and rotations
  // at zero frequency.
  for (int i = 1; i <= nrt; ++i) {
    // The quadratic form of column i with fc needs the Hessian passed in, so it must come before
    // fc is cleared for reuse.
    double xx = 0.0;
    for (int k = 1; k <= n3; ++k) {
      double row = 0.0;
      for (int l = 1; l <= n3; ++l) row = row + fc(k, l) * w.binv(l, i);
      xx = xx + w.binv(k, i) * row;
    }
    rt::write(rt::stdout_unit, zero_frequency, i, " zerof cm**-1=", xx / 2 * constants::hartree_to_wavenumber);
  }
  for (int j = 1; j <= n3; ++j)
    for (int i = 1; i <= n3; ++i) fc(i, j) = 0.0;

  for (int iq = 1; iq <= nvib; ++iq) {
    const int ib = nrt + iq;
    rt::write_list(rt::stdout_unit, "Eckart rotn for mode", ib);
    for (int r = 1; r <= n3; ++r) {
      w.d1(r, iq) = w.d1(r, iq) * w.ratmas(r);
      w.d2(r, iq) = w.d2(r, iq) * w.ratmas(r);
    }
    const bool central = iq <= w.nsym1;
    const bool bad = w.badforce(iq);
    const rt::View<const double, 2> reference = x0.block(1, 1, 3, n);
    if (central || bad)
      my_eckart(reference, as_geometry(w.d1, iq, n), w.ratmas, n, w.der1.view().block(1, iq, races2_coords, 1),
                races2_coords, 1);
    my_eckart(reference, as_geometry(w.d2, iq, n), w.ratmas, n, w.der2.view().block(1, iq, races2_coords, 1),
              races2_coords, 1);
    for (int r = 1; r <= n3; ++r) {
      // Splits row r into atom and axis: r = 5 gives a = 2 and k = 2.
      const int a = (r + 2) / 3;
      const int k = r - 3 * (a - 1);
      const double mass = table_mass(w.nat(a));
      if (mass == 0.0)
        rt::stop("races2: element " + std::to_string(w.nat(a)) + " of displaced atom " + std::to_string(a) +
                     " has no mass in the table",
                 rt::exit_data_error);
      const double atm = std::sqrt(mass);
      // The symmetric case comes first, so a flagged symmetric coordinate still uses the pair
      // formula. Halving the difference cancels what both ends share: 0.003 and -0.001 give 0.002,
      // which belongs to the one-sided displacement d1 stored in binv.
      if (central) {
        fc(r, ib) = ((w.der1(r, iq) - w.der2(r, iq)) / 2) / atm;
        w.binv(r, ib) = w.d1(r, iq) - x0(k, a) * atm;
      } else if (bad) {
        // The main file's result at the full displacement against the fix
        // file's at a fiftieth of it: an offset common to both cancels.
        fc(r, ib) = (((w.der1(r, iq) - w.der2(r, iq)) * fix_fraction) / (fix_fraction - 1)) / atm;
        w.binv(r, ib) = w.d1(r, iq) - x0(k, a) * atm;
      } else {
        // One-sided: the derivatives count as the change itself, with no reference value
        // subtracted.
        fc(r, ib) = w.der2(r, iq) / atm;
        w.binv(r, ib) = w.d2(r, iq) - x0(k, a) * atm;
      }
    }
    bnorm(ib) = column_norm(w.binv, ib, n3);
    rt::write_list(rt::stdout_unit, iq, " badforce flag= ", bad);
    if (bad) {
      std::vector<double> v1, v2, offset, recalc;
      for (int r = 1; r <= n3; ++r) {
        v1.push_back(w.der1(r, iq));
        v2.push_back(w.der2(r, iq));
        // The same two readings solved for the common part: (50 * 0.011 - 0.060) / 49 = 0.010.
        offset.push_back((fix_fraction * w.der2(r, iq) - w.der1(r, iq)) / (fix_fraction - 1));
        recalc.push_back(w.binv(r, ib));
      }
      write_vector("BADFORCE force no mass wt =", v1);
      write_vector("bad force no mass wt at disp=1", v2);
      write_vector("bad force no mass wt offset=", offset);
      write_vector("bad force with mass wt recalc=", recalc);
    }
  }
  pr(fc, races2_coords, n3, 7, "Hessian in mixed cartes / orig int coords");
  rt::write_list(rt::stdout_unit, "norm of original displacement vecs:");
  std::vector<double> norms_of_vib;
  for (int ib = nrt + 1; ib <= nrt + nvib; ++ib) norms_of_vib.push_back(bnorm(ib));
  if (!norms_of_vib.empty()) rt::write(rt::stdout_unit, norms, norms_of_vib);
  pr(w.binv, races2_coords, n3, 7, "Binv");

  for (int i = 1; i <= n3; ++i)
    for (int j = 1; j <= n3; ++j) {
      double s = 0.0;
      for (int k = 1; k <= n3; ++k) s = s + w.binv(k, j) * w.binv(k, i) / (bnorm(i) * bnorm(j));
      w.wk(i, j) = s;
    }
  pr(w.wk, races2_coords, n3, 7, "original orthogonality");

  // Each vector loses its projections on the original vectors before it.
  for (int ib = 1; ib <= n3; ++ib) {
    for (int k = 1; k <= n3; ++k) w.boinv(k, ib) = w.binv(k, ib);
    for (int j = 1; j <= ib - 1; ++j) {
      double xx = 0.0;
      // The coefficients come from binv, not from the reduced vector, so boinv is binv times an
      // upper triangular matrix with ones on its diagonal. The two determinants printed below
      // should therefore agree up to rounding.
      for (int k = 1; k <= n3; ++k) xx = xx + w.binv(k, ib) * w.binv(k, j) / (bnorm(j) * bnorm(j));
      for (int k = 1; k <= n3; ++k) w.boinv(k, ib) = w.boinv(k, ib) - xx * w.binv(k, j);
    }
  }
  pr(w.boinv, races2_coords, n3, 7, "BOinv");
  for (int j = 1; j <= n3; ++j)
    for (int i = 1; i <= n3; ++i) {
      // Copies, because invert works in place and boinv is needed again in the products below.
      w.b(i, j) = w.binv(i, j);
      w.bo(i, j) = w.boinv(i, j);
    }
  invert(w.b, w.wk, n3, "Det Binv=", "B");
  invert(w.bo, w.wk, n3, "Det BOinv=", "BO");

  // fc holds H times Binv, so multiplying it by D = B times BOinv gives H times BOinv. The
  // transpose of BOinv from the left then brings the rows over too. Results alternate between wk
  // and fc because each is still being read when the other is written.
  mmult(races2_coords, n3, w.d, w.b, w.boinv);
  pr(w.d, races2_coords, n3, 7, "D");
  mmult(races2_coords, n3, w.wk, fc, w.d);
  pr(w.wk, races2_coords, n3, 7, "Hessian in mixed cartes / orth int coords");
  mmulttr(races2_coords, n3, fc, w.boinv, w.wk);
  pr(fc, races2_coords, n3, 7, "Hessian in fully orth int coords");

  // Symmetric, with the translation and rotation rows and columns cleared.
  for (int i = 1; i <= n3; ++i)
    for (int j = 1; j <= n3; ++j) {
      fc(i, j) = (fc(j, i) + fc(i, j)) / 2;
      if (i <= nrt || j <= nrt) fc(i, j) = 0.0;
      fc(j, i) = fc(i, j);
    }
  // The transpose of BO from the left and BO from the right undo the step into orthogonal
  // coordinates, now without the cleared part.
  mmulttr(races2_coords, n3, w.wk, w.bo, fc);
  mmult(races2_coords, n3, fc, w.wk, w.bo);
  pr(fc, races2_coords, n3, 7, "Hessian in fully mass weighted cartesians");
  average_asymmetric_pairs(n3, fc);
  // Derivatives were divided and displacements multiplied by root masses, so the plain Cartesian
  // element needs both factors back: for masses 1 and 16 the factor is 1 * 4 = 4.
  for (int j = 1; j <= n3; ++j)
    for (int i = 1; i <= n3; ++i) fc(i, j) = fc(i, j) * (w.ratmas(i) * w.ratmas(j));
  pr(fc, races2_coords, n3, 7, "Hessian in cartesians");

  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= 3; ++k) x0(k, i) = x0(k, i) * races2_bohr;
}

}  // namespace legacy

#include "kvx/internal/check_int_coord.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "geometry/constants.hpp"
#include "kvx/internal/int_coord.hpp"
#include "kvx/internal/int_coord_matrices.hpp"
#include "kvx/internal/proj_reorg_ene.hpp"
#include "kvx/relation/degenerate_sets.hpp"
#include "math/matrix_product.hpp"
#include "rt/format.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace kvx {

namespace {

constexpr double pi = 3.141592653589793;
constexpr double two_pi = 6.283185307179586;
// An angular coordinate that changes by more than a quarter turn between the
// states is warned of: by more than 90.00 degrees as the warning prints the
// change (two decimals), so that a change of 90 degrees, which the two
// geometries give to rounding on either side of pi/2 as the atoms are
// numbered, never warns, and 90.01 always does.
constexpr double quarter_turn_degrees = 90.005;
// A stretch that changes by more than this (angstrom) is listed.
constexpr double large_bond_change = 0.01;
// A column of s_c is an overlap of unit vectors, of length near 1 for a
// vibration; one of the translations or rotations, which have no
// internal-coordinate component, is rounding noise of about 1e-16.
constexpr double negligible_column_length = 1e-8;
// A dimensionless displacement below this prints as zero in the result files
// (delta, five decimals).
constexpr double printed_zero_displacement = 5e-6;
// Below this (cm-1) a mode is a translation or rotation, whatever its number:
// an imaginary mode moves them up by one.
constexpr double rigid_mode_wavenumber = 1.0;

// Both states must define the same coordinates, atom by atom and in number.
// The set of each state was chosen from both geometries, so two sets differ
// only where the states' bonds differ. The message goes onto standard output
// and into the report, with the way on.
void require_same_definitions(const file_class::states& st1, const file_class::states& st2, int fout) {
  static const rt::Format changed("('Changed internal coordinate',i6)");
  static const rt::Format definitions("(4i6,4x,4i6)");
  static const rt::Format counts("('Error: numbers of internal coordinates are not same:',2i6)");
  const std::string why =
      "The bonds of the state read from " + std::string(rt::trim(st1.ffreq)) + " and of the state read from " +
      std::string(rt::trim(st2.ffreq)) + " differ, so their internal coordinates are not one set.";
  const std::string way_on =
      "Give both states the same bonds with def_add_int_coord or def_del_int_coord, or set set_cart = .true. for a "
      "Cartesian-only run. Stop!";
  const int nr = std::min(st1.nr, st2.nr);
  for (int i = 1; i <= nr; ++i) {
    for (int j = 1; j <= 4; ++j) {
      if (st1.intdef(j, i) == st2.intdef(j, i)) continue;
      tell_int_coord_end({rt::format_to_string(changed, i),
                          rt::format_to_string(definitions, st1.intdef(1, i), st1.intdef(2, i), st1.intdef(3, i),
                                               st1.intdef(4, i), st2.intdef(1, i), st2.intdef(2, i), st2.intdef(3, i),
                                               st2.intdef(4, i)),
                          "Error: Definitions of internal coordinates are changed!", why, way_on},
                         fout);
      rt::error_exit(rt::exit_data_error);
    }
  }
  if (st1.nr != st2.nr) {
    tell_int_coord_end({rt::format_to_string(counts, st1.nr, st2.nr), why, way_on}, fout);
    rt::error_exit(rt::exit_data_error);
  }
}

// The label of atom k in the list of large changes: its symbol right-aligned
// in two columns and its number in three; blanks for no atom.
std::string atom_label(const file_class::states& st, int k) {
  static const rt::Format label("(a2,i3)");
  if (k == 0) return "     ";
  return rt::format_to_string(label, rt::trim(st.symbol(k)), k);
}

// An angle in degrees for a message: "178.07".
std::string degrees(double radians) {
  static const rt::Format value("(f10.2)");
  return std::string(rt::trim(rt::adjustl(rt::format_to_string(value, radians * int_coord_angle_scale))));
}

// The angular coordinates that change by more than a quarter turn between
// the states, each named with both values, into the report and onto
// standard output: along such a coordinate the states lie too far apart for
// one harmonic picture.
void warn_on_large_turns(const file_class::states& st1, const file_class::states& st2, int fout) {
  bool any = false;
  const auto say = [fout](const std::string& line) {
    rt::write_line(fout, line);
    rt::write_line(rt::stdout_unit, line);
  };
  for (int i = 1; i <= st1.nr; ++i) {
    if (!(st1.scales(i) > 1.0) || !(std::fabs(st1.zd(i)) * int_coord_angle_scale > quarter_turn_degrees)) continue;
    any = true;
    say("Warning! Internal coordinate " + std::to_string(i) + " (" + int_coord_name(st1, i) + ") is " +
        degrees(st1.z(i)) + " degrees in state 1 and " + degrees(st2.z(i)) + " degrees in state 2: it changes by " +
        degrees(std::fabs(st1.zd(i))) + " degrees, more than a quarter turn.");
  }
  if (!any) return;
  say("The harmonic picture does not hold along such a coordinate: the displacements and reorganization energies "
      "of kvx.dint.dat describe this pair poorly there.");
}

// zd of both states, the list of large bond-length changes and the warning
// on coordinates that turn by more than a quarter turn.
void set_changes(file_class::states& st1, file_class::states& st2, int fout) {
  static const rt::Format large_change("(' zd',i5,i2,4(3x,a5),3f8.3)");
  rt::write_line(fout, "Large changes in internal coords:");
  for (int i = 1; i <= st1.nr; ++i) {
    double zd = st2.z(i) - st1.z(i);
    if (st1.scales(i) > 1.0) {
      while (zd > pi) zd -= two_pi;
      while (zd < -pi) zd += two_pi;
    }
    st1.zd(i) = zd;
    if (st1.iztype(i) == 1 && std::fabs(zd) > large_bond_change) {
      rt::write(fout, large_change, i, st1.iztype(i), atom_label(st1, st1.intdef(1, i)),
                atom_label(st1, st1.intdef(2, i)), atom_label(st1, st1.intdef(3, i)),
                atom_label(st1, st1.intdef(4, i)), st1.z(i), st2.z(i), zd);
    }
    st2.zd(i) = -st1.zd(i);
  }
  warn_on_large_turns(st1, st2, fout);
}

// Each change beside its linear estimate from the Cartesian displacement and
// state 1's B rows (which refer to angstrom).
void write_comparison(const file_class::states& st1, const file_class::states& st2, int fout) {
  static const rt::Format heading("(a5,a7,a9,3a9)");
  static const rt::Format row("(i5,i7,f9.4,3f9.5,2x,4i6,2x,4i6)");
  const int n3 = st1.n3;
  const int nr = st1.nr;
  std::vector<double> rd1(static_cast<std::size_t>(n3));
  int index = 0;
  for (int a = 1; a <= st1.natom; ++a)
    for (int c = 1; c <= 3; ++c) rd1[static_cast<std::size_t>(index++)] = st2.x(c, a) - st1.x(c, a);

  rt::write_line(fout, std::string(80, '-'));
  rt::write_line(fout, "print xd and zd");
  rt::write(fout, heading, "nr", "iztype", "scale", "xd", "zd", "|xd-zd|");
  for (int i = 1; i <= nr; ++i) {
    // Over the row's kept elements: a zero element's term adds nothing to a
    // sum that starts from +0 (the displacement is finite).
    double xd1 = 0.0;
    for (const kvx::SparseColumns::Entry& e : st1.br.column(i))
      xd1 = xd1 + rd1[static_cast<std::size_t>(e.row - 1)] * e.value;
    const double zzd = std::fabs(std::fabs(xd1) * constants::bohr_to_angstrom - std::fabs(st1.zd(i)));
    rt::write(fout, row, i, st1.iztype(i), st1.scales(i), xd1 * constants::bohr_to_angstrom, st1.zd(i), zzd,
              st1.intdef(1, i), st1.intdef(2, i), st1.intdef(3, i), st1.intdef(4, i), st2.intdef(1, i),
              st2.intdef(2, i), st2.intdef(3, i), st2.intdef(4, i));
  }
}

// The non-redundant coordinates the G step kept: at most one per redundant
// coordinate.
void require_non_redundant_set(const file_class::states& st, int state_number) {
  if (st.nv >= 0 && st.nv <= st.nr && st.ga_factor.allocated() && st.bm.allocated()) return;
  tell_int_coord_end({"Error! State " + std::to_string(state_number) + " has " + std::to_string(st.nv) +
                          " non-redundant internal coordinates for " + std::to_string(st.nr) +
                          " redundant ones; its G matrix step has not formed them.",
                      "Set set_cart = .true. for a Cartesian-only run. Stop!"});
  rt::error_exit(rt::exit_data_error);
}

// The modes of state q carried into the non-redundant coordinates of state
// p, ga_p B_q M_q^(-1/2) L_q (n3 x n3): first ga_p C_q = ga_factor_p C_p^T
// C_q through the redundant coordinates, then the product with the modes
// L_q = cm of state q.
void modes_in_non_redundant_coordinates(const file_class::states& p, const SparseB& bp, const file_class::states& q,
                                        const SparseB& bq, rt::Array<double, 2>& gac, rt::Array<double, 2>& result) {
  const int n3 = q.n3;
  multiply_through_coordinates(n3, p.ga_factor, bp, bq, gac);
  multiply(n3, n3, n3, gac, q.cm, result);
}

// The length of column i of s_c (n3 rows, leading dimension ld), its
// squares summed in rising row; whether it is more than rounding noise, and
// where it is not, the run told when that column's mode is a vibration (a
// mode from first on, the other state's first vibration, with a frequency,
// freq_other of the other state): that mode has no internal-coordinate
// component, and its column is left as formed.
double column_length(const double* s_c, std::ptrdiff_t ld, int n3, int i) {
  double norm = 0.0;
  for (int j = 0; j < n3; ++j) norm = norm + s_c[j + ld * (i - 1)] * s_c[j + ld * (i - 1)];
  return std::sqrt(norm);
}
bool column_counts(double length, int i, int state_number, const rt::Array<double, 1>& freq_other, int first) {
  static const rt::Format no_component(
      "(' Warning! Mode',i6,' of state',i2,' has no component in the internal coordinates of state',i2,';',"
      "' its column of the internal-coordinate Duschinsky matrix is left as formed.')");
  if (length > negligible_column_length) return true;
  const bool vibration = i >= first && std::fabs(freq_other(i)) * constants::hartree_to_wavenumber >= rigid_mode_wavenumber;
  if (vibration) rt::write(rt::stdout_unit, no_component, i, 3 - state_number, state_number);
  return false;
}

// Divides each column of s_c by its length. A column whose length is
// rounding noise (a mode of the other state without any internal-coordinate
// component, such as a translation or rotation) is left as formed: scaled to
// length 1 it would fill the matrix with noise of order 1 (column_counts).
void normalise_columns(rt::Array<double, 2>& s_c, int n3, int state_number, const rt::Array<double, 1>& freq_other,
                       int first) {
  for (int i = 1; i <= n3; ++i) {
    const double norm = column_length(s_c.data(), s_c.extent(1), n3, i);
    if (!column_counts(norm, i, state_number, freq_other, first)) continue;
    for (int j = 1; j <= n3; ++j) s_c(j, i) = s_c(j, i) / norm;
  }
}

// A column of s_c whose mode, carried into the other state's non-redundant
// coordinates, is at least this long has a length far above rounding noise:
// s_c(:, i) = cmr2^T g with cmr2 = W L, the rows of W orthonormal and L
// orthogonal (test_fc), so that its length is that of g to many digits.
constexpr double clearly_counting_length = 1e-4;

// Where s_c is not written (without dushin_int) only its columns' lengths
// count, for the run to be told of a mode without internal-coordinate
// component. The modes of state q in the coordinates of state p, g =
// ga_p B_q M_q^(-1/2) L_q, are formed a strip at a time, each element as
// modes_in_non_redundant_coordinates forms it; a column of s_c = cmr2_p^T g
// is formed, as the whole product forms it, only where g's column is not
// clearly long enough.
void check_column_lengths(const file_class::states& p, const SparseB& bp, const file_class::states& q,
                          const SparseB& bq, int state_number, rt::Workspace& work) {
  const int n3 = q.n3;
  if (n3 < 1) return;
  rt::Array<double, 2> gac = work.for_overwrite("ga B M^(-1/2)", n3, n3);
  multiply_through_coordinates(n3, p.ga_factor, bp, bq, gac);
  (void)q.cm(n3, n3);
  (void)p.cmr2(n3, n3);
  constexpr int strip = 256;
  const int width = std::min(strip, n3);
  rt::Array<double, 2> modes = work.for_overwrite("gabmc strip", n3, width);
  std::vector<double> overlap(static_cast<std::size_t>(n3));
  for (int i0 = 1; i0 <= n3; i0 += strip) {
    const int w = std::min(strip, n3 - i0 + 1);
    lib::product_nn(n3, w, n3, gac.data(), n3, q.cm.data() + static_cast<std::ptrdiff_t>(i0 - 1) * n3, n3,
                    modes.data(), n3);
    for (int i = i0; i < i0 + w; ++i) {
      const double* g = modes.data() + static_cast<std::ptrdiff_t>(i - i0) * n3;
      if (column_length(g, n3, n3, 1) > clearly_counting_length) continue;
      lib::product_tn(n3, 1, n3, p.cmr2.data(), n3, g, n3, overlap.data(), n3);
      column_counts(column_length(overlap.data(), n3, n3, 1), i, state_number, q.freq, file_class::first_vibration(q));
    }
  }
}

// The change of the redundant coordinates, dz (state 1: z2 - z1; state 2 its
// negative), in the state's own non-redundant coordinates, ga dz =
// ga_factor (C^T dz): y = C^T dz, element k summing C(j, k) dz(j) over rising
// j, then element i summing ga_factor(i, k) y(k) over rising k, for the
// state's nv coordinates.
std::vector<double> non_redundant_change(const file_class::states& st, const SparseB& b, int nr) {
  const int n3 = st.n3;
  std::vector<double> y(static_cast<std::size_t>(n3));
  for (int k = 1; k <= n3; ++k) {
    double sum = 0.0;
    for (const SparseB::Entry& e : b.cols[static_cast<std::size_t>(k - 1)]) sum = sum + e.c * st.zd(e.index);
    y[static_cast<std::size_t>(k - 1)] = sum;
  }
  std::vector<double> zd(static_cast<std::size_t>(nr), 0.0);
  for (int i = 1; i <= st.nv; ++i) {
    double sum = 0.0;
    for (int k = 1; k <= n3; ++k) sum = sum + st.ga_factor(i, k) * y[static_cast<std::size_t>(k - 1)];
    zd[static_cast<std::size_t>(i - 1)] = sum;
  }
  return zd;
}

// d_c, d0_c, hr_c, lam_c and lamt_c of each state from the change projected on
// its modes, p(i) = sum over the nv coordinates of zd(j) cmr2(j, i).
void set_displacements(file_class::states& st1, file_class::states& st2, const std::vector<double>& zd1,
                       const std::vector<double>& zd2, int n3) {
  // The rows of a turned degenerate set take its shared frequency
  // (set_frequencies), and with it their zero-point length.
  rt::Array<double, 1> freq1, freq2, length1, length2;
  for (auto [st, zd, f, length] : {std::tuple{&st1, &zd1, &freq1, &length1}, std::tuple{&st2, &zd2, &freq2, &length2}}) {
    rt::Array<double, 1> p_all("displacement along the modes", n3);
    for (int i = 1; i <= n3; ++i) {
      double p = 0.0;
      for (int j = 1; j <= st->nv; ++j) p = p + (*zd)[static_cast<std::size_t>(j - 1)] * st->cmr2(j, i);
      p_all(i) = p;
    }
    *f = file_class::set_frequencies(*st, p_all);
    *length = st->zptlen;
    for (int i = 1; i <= n3; ++i)
      if ((*f)(i) != st->freq(i)) (*length)(i) = constants::bohr_to_angstrom * std::sqrt(1.0 / std::fabs((*f)(i)));
    for (int i = 1; i <= n3; ++i) st->d0_c(i) = p_all(i) / (*length)(i);
  }
  // The modes each row of the result files pairs (the mode pairing's first
  // column of each state).
  std::vector<int> row_mode1, row_mode2;
  if (st1.order.allocated() && st2.order.allocated() && st1.order.extent(1) >= n3 && st2.order.extent(1) >= n3)
    for (int i = 1; i <= n3; ++i) {
      row_mode1.push_back(st1.order(i, 1));
      row_mode2.push_back(st2.order(i, 1));
    }
  match_signs_to_state1(n3, st1.d0_c, st2.d0_c, row_mode1, row_mode2);
  for (auto [st, f, length] : {std::tuple{&st1, &freq1, &length1}, std::tuple{&st2, &freq2, &length2}}) {
    st->lamt_c = 0.0;
    for (int i = 1; i <= n3; ++i) {
      st->d_c(i) = (*length)(i) * st->d0_c(i) / constants::bohr_to_angstrom;
      st->lam_c(i) = (*f)(i) * (st->d0_c(i) * st->d0_c(i)) / 2.0;
      st->hr_c(i) = (st->d0_c(i) * st->d0_c(i)) * 0.5;
    }
    for (int i = 1; i <= n3; ++i) st->lamt_c = st->lamt_c + st->lam_c(i);
  }
}

// A value of the result files that is no number ends the run, naming it.
void require_finite_results(const file_class::states& st, int state_number, int n3) {
  static const rt::Format not_a_number(
      "('Error! The internal-coordinate results of mode',i6,' of state',i2,' (',f10.2,' cm-1) are not numbers.')");
  for (int i = 1; i <= n3; ++i) {
    const double values[] = {st.d_c(i), st.d0_c(i), st.hr_c(i), st.lam_c(i)};
    bool finite = true;
    for (double v : values) finite = finite && std::isfinite(v);
    if (st.s_o.allocated() && st.s_c.allocated())
      for (int j = 1; j <= n3 && finite; ++j) finite = std::isfinite(st.s_o(i, j)) && std::isfinite(st.s_c(i, j));
    if (finite) continue;
    tell_int_coord_end({rt::format_to_string(not_a_number, i, state_number,
                                             st.freq(i) * constants::hartree_to_wavenumber),
                        "Set set_cart = .true. for a Cartesian-only run. Stop!"});
    rt::error_exit(rt::exit_data_error);
  }
}

// The Duschinsky relation in internal coordinates, displacements, Huang-Rhys
// factors and reorganization energies of both states.
void set_internal_results(rt::Array<file_class::states, 1>& this_, const input_data::InputData& keys,
                          rt::Workspace& work) {
  file_class::states& st1 = this_(1);
  file_class::states& st2 = this_(2);
  const int n3 = st1.n3;
  const int nr = st1.nr;
  require_non_redundant_set(st1, 1);
  require_non_redundant_set(st2, 2);

  const SparseB b1 = sparse_b(st1), b2 = sparse_b(st2);
  const std::vector<double> zd1 = non_redundant_change(st1, b1, nr);
  const std::vector<double> zd2 = non_redundant_change(st2, b2, nr);

  st1.cmr2 = work_matrix("states%cmr2", n3, n3);
  st2.cmr2 = work_matrix("states%cmr2", n3, n3);
  multiply(n3, n3, n3, st1.bm, st1.cm, st1.cmr2);
  multiply(n3, n3, n3, st2.bm, st2.cm, st2.cmr2);
  // bm has served: what follows reads its product with the modes.
  st1.bm.release();
  st2.bm.release();
  if (keys.dushin_int) {
    // The two matrices of kvx.diso and kvx.disc.
    st1.s_o = work_matrix("states%s_o", n3, n3);
    st1.s_c = work_matrix("states%s_c", n3, n3);
    st2.s_o = work_matrix("states%s_o", n3, n3);
    st2.s_c = work_matrix("states%s_c", n3, n3);
    // Each state's modes in either state's coordinates, one at a time:
    // gabmc of the modes of state q in the coordinates of state p.
    // Each product below overwrites the whole of gac and gabmc.
    rt::Array<double, 2> gac = work.for_overwrite("ga B M^(-1/2)", n3, n3);
    rt::Array<double, 2> gabmc = work.for_overwrite("gabmc", n3, n3);
    modes_in_non_redundant_coordinates(st2, b2, st2, b2, gac, gabmc);
    multiply_transposed_left(n3, n3, n3, st1.cmr2, gabmc, st1.s_o);
    modes_in_non_redundant_coordinates(st1, b1, st2, b2, gac, gabmc);
    multiply_transposed_left(n3, n3, n3, st1.cmr2, gabmc, st1.s_c);
    modes_in_non_redundant_coordinates(st1, b1, st1, b1, gac, gabmc);
    multiply_transposed_left(n3, n3, n3, st2.cmr2, gabmc, st2.s_o);
    modes_in_non_redundant_coordinates(st2, b2, st1, b1, gac, gabmc);
    multiply_transposed_left(n3, n3, n3, st2.cmr2, gabmc, st2.s_c);
    gac.release();
    gabmc.release();
    normalise_columns(st1.s_c, n3, 1, st2.freq, file_class::first_vibration(st2));
    normalise_columns(st2.s_c, n3, 2, st1.freq, file_class::first_vibration(st1));
  } else {
    check_column_lengths(st1, b1, st2, b2, 1, work);
    check_column_lengths(st2, b2, st1, b1, 2, work);
  }

  proj_reorg_ene(this_, keys);

  set_displacements(st1, st2, zd1, zd2, n3);
  if (keys.d_sign_same_to_cart) {
    take_cartesian_signs(n3, st1.d_sign_cart, st1.d_c, st1.d0_c);
    take_cartesian_signs(n3, st2.d_sign_cart, st2.d_c, st2.d0_c);
  }
  require_finite_results(st1, 1, n3);
  require_finite_results(st2, 2, n3);
}

}  // namespace

void match_signs_to_state1(int n3, const rt::Array<double, 1>& d0_1, rt::Array<double, 1>& d0_2,
                           const std::vector<int>& row_mode1, const std::vector<int>& row_mode2) {
  // A pairing that is no permutation of the modes (one not yet formed) pairs
  // mode i with mode i.
  const auto pairs_modes = [n3](const std::vector<int>& modes) {
    if (modes.size() < static_cast<std::size_t>(n3)) return false;
    std::vector<bool> seen(static_cast<std::size_t>(n3) + 1, false);
    for (int i = 0; i < n3; ++i) {
      const int m = modes[static_cast<std::size_t>(i)];
      if (m < 1 || m > n3 || seen[static_cast<std::size_t>(m)]) return false;
      seen[static_cast<std::size_t>(m)] = true;
    }
    return true;
  };
  const bool by_rows = pairs_modes(row_mode1) && pairs_modes(row_mode2);
  for (int i = 1; i <= n3; ++i) {
    const int a = by_rows ? row_mode1[static_cast<std::size_t>(i - 1)] : i;
    const int b = by_rows ? row_mode2[static_cast<std::size_t>(i - 1)] : i;
    // A displacement that prints as zero has the sign of the projection's
    // rounding, which the atom numbering sets: it gives no sign to one that
    // does not.
    if (!(std::fabs(d0_1(a)) >= printed_zero_displacement) && std::fabs(d0_2(b)) >= printed_zero_displacement)
      continue;
    if (d0_1(a) * d0_2(b) < 0.0) d0_2(b) = -d0_2(b);
  }
}

void take_cartesian_signs(int n3, const rt::Array<double, 1>& d_sign_cart, rt::Array<double, 1>& d_c,
                          rt::Array<double, 1>& d0_c) {
  for (int i = 1; i <= n3; ++i) {
    const double sign = d_sign_cart(i) < 0.0 ? -1.0 : 1.0;
    d_c(i) = sign * std::fabs(d_c(i));
    d0_c(i) = sign * std::fabs(d0_c(i));
  }
}

void check_int_coord(rt::Array<file_class::states, 1>& this_, const input_data::InputData& keys, int fout) {
  rt::Workspace work;
  check_int_coord(this_, keys, fout, work);
}

void check_int_coord(rt::Array<file_class::states, 1>& this_, const input_data::InputData& keys, int fout,
                     rt::Workspace& work) {
  file_class::states& st1 = this_(1);
  file_class::states& st2 = this_(2);
  require_same_definitions(st1, st2, fout);
  set_changes(st1, st2, fout);
  write_comparison(st1, st2, fout);
  set_internal_results(this_, keys, work);
}

}  // namespace kvx

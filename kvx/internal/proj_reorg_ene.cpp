/*
 * Spreads the reorganization energy of two states over the redundant internal coordinates and
 * writes the result as a table. For each state mode_factors builds a matrix gc, its product with
 * its own transpose gives the force constants F, and energy_parts combines F with the coordinate
 * changes zd of state 1. The two states' sums are then added, the rows put in order, and
 * write_file checks the numbers before it opens the file. The sizes n3 and nr come from state 1
 * and serve both states, so the two must share one coordinate list.
 */
#include "kvx/internal/proj_reorg_ene.hpp"

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "geometry/constants.hpp"
#include "kvx/internal/int_coord_matrices.hpp"
#include "kvx/internal/int_gmatrix.hpp"
#include "math/index_sort.hpp"
#include "rt/format.hpp"
#include "rt/number_field.hpp"
#include "rt/units.hpp"

namespace kvx {

namespace {

// gc of one state (n3 x nr): each vibration's weight on each redundant
// coordinate, scaled to the square root of an energy in cm-1. Each element is
// the sum over the non-redundant coordinates k in rising order of
// (sqrt(omega) (cmr2(k, i) ag(j, k))) / zptlen(i), ag(j, k) = ga(k, j).
// The vibrations are modes first to n3.
rt::Array<double, 2> mode_factors(const file_class::states& st, int n3, int nr, int first) {
  rt::Array<double, 2> gc = work_matrix("gc", n3, nr);
  const int nv = st.nv;
  // Reads the far corner through the ordinary accessor once, ahead of the unchecked reads in the
  // loop below.
  if (nr > 0 && nv > 0) (void)st.cmr2(nv, n3);
  // ga's rows as columns, so that the sums below run through memory.
  rt::Array<double, 2> ag = work_matrix("ag", nr, nv);
  {
    // This block lets ga go as soon as its transposed copy exists, so the two matrices are not
    // both held during the sums.
    const rt::Array<double, 2> ga = redundant_to_non_redundant(st, sparse_b(st));
    for (int j = 1; j <= nr; ++j)
      for (int k = 1; k <= nv; ++k) ag.unchecked(j, k) = ga.unchecked(k, j);
  }
  std::vector<double> row(static_cast<std::size_t>(nr));
  for (int i = first; i <= n3; ++i) {
    // The absolute value keeps the root real for a mode whose frequency is stored as negative.
    const double root = std::sqrt(constants::hartree_to_wavenumber * std::fabs(st.freq(i)));
    const double length = st.zptlen(i);
    std::fill(row.begin(), row.end(), 0.0);
    for (int k = 1; k <= nv; ++k) {
      const double c = st.cmr2.unchecked(k, i);
      // Stepping a plain pointer over j relies on the first index of ag being the contiguous one.
      const double* ag_k = &ag.unchecked(1, k);
      for (int j = 0; j < nr; ++j) row[j] = row[j] + (root * (c * ag_k[j])) / length;
    }
    // Rows before first are not filled here, yet the product in proj_reorg_ene runs over all n3
    // rows, so they have to be zero as work_matrix returns them.
    for (int j = 1; j <= nr; ++j) gc(i, j) = row[j - 1];
  }
  return gc;
}

// The per-coordinate parts of one state's energy.
struct Parts {
  std::vector<double> diagonal, off_diagonal, sum;
  double diagonal_total = 0, off_diagonal_total = 0, total = 0;
};

// Splits dz F dz / 2 by coordinate. A cross term is met once as (j, k) and once as (k, j), so each
// partner gets half of it. With F = (4 1; 1 2) and dz = (1, 2), coordinate 1 gets 2 diagonal and 1
// off-diagonal, coordinate 2 gets 4 and 1, and the total is 8.
Parts energy_parts(const rt::Array<double, 2>& f, const rt::Array<double, 1>& dz, int nr) {
  Parts p;
  p.diagonal.assign(static_cast<std::size_t>(nr), 0.0);
  p.off_diagonal.assign(static_cast<std::size_t>(nr), 0.0);
  p.sum.assign(static_cast<std::size_t>(nr), 0.0);
  for (int j = 1; j <= nr; ++j)
    for (int k = 1; k <= nr; ++k) {
      const double term = ((f(j, k) * 0.5) * dz(j)) * dz(k);
      if (k == j)
        p.diagonal[j - 1] += term;
      else
        p.off_diagonal[j - 1] += term;
    }
  for (int j = 0; j < nr; ++j) {
    p.sum[j] = p.diagonal[j] + p.off_diagonal[j];
    p.diagonal_total += p.diagonal[j];
    p.off_diagonal_total += p.off_diagonal[j];
    p.total += p.sum[j];
  }
  return p;
}

// p1, p2 and total are indexed by coordinate number minus one, while order holds the coordinate
// numbers from 1 in the sequence of the rows.
void write_file(const file_class::states& st1, const Parts& p1, const Parts& p2, const std::vector<double>& total,
                const std::vector<int>& order) {
  const ProjReorgRecords records = proj_reorg_records(st1.natom);
  // Every number must read back, checked before the file is opened.
  using Described = std::pair<std::string, std::string>;
  // These must stay the same as the number columns in proj_reorg_records; otherwise the check
  // would test another width than the one written.
  static const rt::NumberField change_field("f9.4"), part_field("f11.4"), total_field("f13.4");
  const auto energy = [&](int k, const char* what) {
    // k and what are captured by value because they are parameters of the outer lambda and are
    // gone by the time the inner one is called.
    return [&, k, what] {
      return Described{std::string(what) + " of internal coordinate " + std::to_string(k) + " (cm-1)",
                       "It comes from the coordinate's change " + rt::number_text(st1.zd(k)) + " and the modes."};
    };
  };
  for (const int k : order) {
    const std::size_t c = static_cast<std::size_t>(k - 1);
    rt::require_readable_number(proj_reorg_file, st1.zd(k), change_field, [&] {
      return Described{"the change of internal coordinate " + std::to_string(k), "It is z2 - z1 of the two states."};
    });
    for (const Parts* p : {&p1, &p2})
      for (const double v : {p->diagonal[c], p->off_diagonal[c], p->sum[c]})
        rt::require_readable_number(proj_reorg_file, v, part_field, energy(k, "a reorganization energy"));
    rt::require_readable_number(proj_reorg_file, total[c], total_field, energy(k, "the total reorganization energy"));
  }
  for (const Parts* p : {&p1, &p2})
    for (const double v : {p->diagonal_total, p->off_diagonal_total, p->total})
      rt::require_readable_number(proj_reorg_file, v, part_field, [&] {
        return Described{"a sum of the reorganization energies (cm-1)", "It adds those of every coordinate."};
      });
  rt::require_readable_number(proj_reorg_file, p1.total + p2.total, total_field, [&] {
    return Described{"the sum of both states' reorganization energies (cm-1)", "It adds those of every coordinate."};
  });

  const int u = proj_reorg_unit;
  const std::string rule(132, '-');
  // Written above and below the rows, so the totals can be read at either end of a long table.
  auto sums = [&] {
    rt::write(u, records.sum_line, "sum:", p1.diagonal_total, p1.off_diagonal_total, p1.total, p2.diagonal_total,
              p2.off_diagonal_total, p2.total, p1.total + p2.total);
  };

  rt::open_write(u, std::string(proj_reorg_file), rt::WriteMode::atomic);
  rt::write_line(u, "");
  for (int i = 1; i <= st1.natom; ++i) rt::write(u, records.atom_line, i, st1.symbol(i));
  rt::write_line(u, "");
  rt::write_line(u, "zd(i) = z2(i) - z1(i)      (Angstrom) ");
  rt::write_line(u, "");
  rt::write_line(u, rule);
  for (const char* line : {"Internal coordinate type", "1: bond stretch", "2: linear bend", "3: normal bend",
                           "4: proper dihedral angle", "5: improper dihedral angle", "6: proper torsion angle"})
    rt::write_line(u, line);
  rt::write_line(u, rule);
  rt::write(u, records.heading, "n", "type", "int-def", "zd", "Reorganization energy 1 (cm-1)",
            "Reorganization energy 2 (cm-1)", "Total (cm-1)");
  rt::write(u, records.sub_heading, "diag", "non-diag", "sum", "diag", "non-diag", "sum");
  rt::write_line(u, rule);
  sums();
  rt::write_line(u, rule);
  for (std::size_t r = 0; r < order.size(); ++r) {
    const int k = order[r];
    const std::size_t c = static_cast<std::size_t>(k - 1);
    // The first column is the row's place in the listing, not the coordinate's number k; the type
    // and the four atoms identify the coordinate.
    rt::write(u, records.row, static_cast<int>(r + 1), st1.iztype(k), st1.intdef(1, k), st1.intdef(2, k), st1.intdef(3, k),
              st1.intdef(4, k), st1.zd(k), p1.diagonal[c], p1.off_diagonal[c], p1.sum[c], p2.diagonal[c],
              p2.off_diagonal[c], p2.sum[c], total[c]);
  }
  rt::write_line(u, rule);
  sums();
  rt::close(u);
}

}  // namespace

ProjReorgRecords proj_reorg_records(int natom) {
  // Up to 999 atoms a definition column is 4 wide and the whole block 16; with 1000 atoms it is 5
  // and the block 20. The other columns have to line up across the forms as well: the opening is
  // 14 wide in the headings, the sums and the rows (6 + 6 + 2, 14, 6 + 8), and a heading of 33
  // covers three energies of 11.
  const int atom_width = rt::integer_field_width(4, natom, false);
  const std::string atoms = std::to_string(4 * atom_width);
  // Readers split the records at blanks: a value that would fill its column
  // (a sum of 37074.2384 beside -22617.1660) or overflow it takes the
  // narrower form that keeps a blank before it.
  return ProjReorgRecords{
      rt::Format("(i" + std::to_string(rt::integer_field_width(4, natom, true)) + ",a8)"),
      rt::Format("(a6,a6,2x,' |',a" + atoms + ",' |',a9,' |',a33,' |',a33,' ||',a13)"),
      rt::Format("(14x,' |'," + atoms + "x,' |',9x,' |',3a11,' |',3a11,' ||')"),
      rt::Format("(a6,8x,' |'," + atoms + "x,' |',9x,' |',3f11.4,' |',3f11.4,' ||',f13.4)",
                 rt::Format::WideValues::readable),
      rt::Format("(2i6,2x,' |',4i" + std::to_string(atom_width) + ",' |',f9.4,' |',3f11.4,' |',3f11.4,' ||',f13.4)",
                 rt::Format::WideValues::readable),
  };
}

void proj_reorg_ene(const rt::Array<file_class::states, 1>& this_, const input_data::InputData& keys) {
  if (!keys.proj_reorg) return;
  const file_class::states& st1 = this_(1);
  const int n3 = st1.n3;
  const int nr = st1.nr;

  std::array<Parts, 2> parts;
  for (int p = 0; p < 2; ++p) {
    // Each state's own vibrations: a straight state paired with a bent one
    // has one more.
    const file_class::states& st = this_(p + 1);
    // The first vibration is asked for per state, since it depends on whether that state is
    // linear.
    const rt::Array<double, 2> gc = mode_factors(st, n3, nr, file_class::first_vibration(st));
    rt::Array<double, 2> f = work_matrix("F", nr, nr);
    multiply_transposed_left(nr, nr, n3, gc, gc, f);
    // Both states are given the same change, zd of state 1, so their parts differ through F alone.
    parts[p] = energy_parts(f, st1.zd, nr);
  }

  std::vector<double> total(static_cast<std::size_t>(nr));
  for (int j = 0; j < nr; ++j) total[j] = parts[0].sum[j] + parts[1].sum[j];
  rt::Array<int, 1> order("order", nr);
  if (nr > 0) {
    // The sort gives rising order and the reversal makes it descending: totals 5, 20, 1 give 3, 1,
    // 2 and then 2, 1, 3. Both calls are skipped for an empty list.
    lib::indexx(nr, rt::View<const double, 1>(total.data(), {rt::Bounds{1, nr}}, {1}, "lam_tot"), order);
    lib::reverse_order(nr, order);
  }
  std::vector<int> listing(static_cast<std::size_t>(nr));
  for (int r = 1; r <= nr; ++r) listing[r - 1] = keys.order_int_for == 2 ? r : order(r);
  write_file(st1, parts[0], parts[1], total, listing);
}

}  // namespace kvx

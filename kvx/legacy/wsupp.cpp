/*
 * Writes the summary of one molecule's frequency run to five units: a catalogue line, the result
 * block, a report heading, the internal coordinates and the labels of the imaginary modes. wsupp
 * first collects in iwk the numbers of the modes whose magnitude exceeds f0; the mode table and
 * the imaginary line then read only iwk(1..nnz). The running number, element symbols and mass
 * factor come from the shared records, and the units must be connected before the call.
 */
#include "kvx/legacy/wsupp.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <span>

#include "kvx/legacy/records.hpp"
#include "rt/format.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"

namespace legacy {

namespace {

// The record layouts of the five summary units.
const rt::Format catalogue_line("(i3,2x,a,3(1x,a))");
const rt::Format result_heading("(1x,78(1h_) // 20x,a,1x,a/20x,43(1h_)/)");
const rt::Format report_heading("(/1x,78(1h_)/a,1x,a/1x,78(1h_)/)");
const rt::Format energy_lines("(' Optimized Energy= ',f14.6,' au,    COORDINATES:'//  10x,'x         y         z' /)");
const rt::Format atom_line("(1x,a2,3f10.6)");
const rt::Format mode_numbers("(/1x,a6,i7,8i8)");
const rt::Format mode_labels("(1x,a6,9(5x,a3))");
const rt::Format mode_frequencies("(1x,a6,9f8.1)");
const rt::Format mode_intensities("(1x,a6,9f8.2)");
// Cells are formatted singly and printed as text, so that one can stay blank without shifting its
// neighbours.
const rt::Format zero_point_cell("(f8.5)");
const rt::Format zero_point_row("(1x,a6,9a)");
const rt::Format mode_vector_row("(1x,a2,i4,1x,a1,9f8.4)");
const rt::Format internal_heading("(a,1x,a/i5)");
const rt::Format internal_length("(i5,i2,4i4,f7.3)");
const rt::Format internal_angle("(i5,i2,4i4,f7.1)");
const rt::Format imaginary_heading("(a,1x,a,i4)");

constexpr std::size_t imaginary_line_len = 80;
constexpr int imaginary_first_column = 34;  // name, group and count stand in 1..34
constexpr int imaginary_last_column = 76;   // a line is written once labels pass it
// Has to match the nine values per line in the mode layouts and sizes the buffers of
// write_mode_table.
constexpr int modes_per_block = 9;
constexpr std::array<std::string_view, 3> xyz = {"x", "y", "z"};

// The mode table of the result block, nine selected modes at a time.
void write_mode_table(int n, int nnz, ConstArrayRef<int, 1> iwk, ConstArrayRef<int, 1> nat,
                      ConstArrayRef<std::string, 1> symm, ConstArrayRef<double, 1> eval, bool isir,
                      ConstArrayRef<double, 1> fir, ConstArrayRef<double, 1> zptlen, ConstArrayRef<double, 2> c,
                      double f0) {
  const Records& rec = records();
  const double mass_factor = std::sqrt(rec.cons.amu2au);
  for (int i1 = 1; i1 <= nnz; i1 += modes_per_block) {
    // Twelve selected modes give the blocks 1..9 and 10..12; count cuts the spans, so unused
    // buffer entries are not printed.
    const int i2 = std::min(i1 + modes_per_block - 1, nnz);
    const std::size_t count = static_cast<std::size_t>(i2 - i1 + 1);
    std::array<int, modes_per_block> modes{};
    std::array<std::string, modes_per_block> labels, cells;
    std::array<double, modes_per_block> freq{}, intensity{}, column{};
    for (std::size_t k = 0; k < count; ++k) {
      const int mode = iwk(i1 + static_cast<int>(k));
      modes[k] = mode;
      labels[k] = rt::fit(symm(mode), 3);
      freq[k] = eval(mode);
      // Read even when isir is false, so fir needs an element for every selected mode; isir
      // decides only whether the row is printed.
      intensity[k] = fir(mode);
      cells[k] = std::string(8, ' ');
      if (std::abs(eval(mode)) > f0) cells[k] = rt::format_to_string(zero_point_cell, zptlen(mode) / mass_factor);
    }
    rt::write(result_unit, mode_numbers, "Mode  ", std::span<const int>(modes.data(), count));
    rt::write(result_unit, mode_labels, "Symm  ", std::span<const std::string>(labels.data(), count));
    rt::write(result_unit, mode_frequencies, "Freq  ", std::span<const double>(freq.data(), count));
    if (isir) rt::write(result_unit, mode_intensities, "IR Int", std::span<const double>(intensity.data(), count));
    rt::write(result_unit, zero_point_row, "Zpt l ", std::span<const std::string>(cells.data(), count));
    rt::write_line(result_unit, "");
    for (int r = 1; r <= 3 * n; ++r) {
      // Rows of c run x, y, z atom by atom: r = 5 gives a = 2 and k = 2, the y component of atom
      // 2.
      const int a = (r - 1) / 3 + 1;
      const int k = r - 3 * (a - 1);
      for (std::size_t m = 0; m < count; ++m) column[m] = c(r, modes[m]);
      rt::write(result_unit, mode_vector_row, rec.atsym(nat(a)), a, xyz[static_cast<std::size_t>(k - 1)],
                std::span<const double>(column.data(), count));
    }
  }
}

// The labels of the imaginary modes, eleven to a line behind the molecule's
// name, group and count.
void write_imaginary_labels(std::string_view mname, std::string_view group, int nnz, ConstArrayRef<int, 1> iwk,
                            ConstArrayRef<std::string, 1> symm, ConstArrayRef<double, 1> eval) {
  // A long name is cut at the line's 80 columns; its tail beyond column 34
  // gives way to the labels.
  std::string line = rt::fit(rt::format_to_string(imaginary_heading, mname, group, nnz), imaginary_line_len);
  // nl is the last column in use. The first label fills columns 36..38 and moves nl to 38; the
  // eleventh ends at 78, which passes 76 and writes the line. Columns 1..34 stay in the buffer, so
  // a continuation line repeats the heading.
  int nl = imaginary_first_column;
  for (int i = 1; i <= nnz; ++i) {
    const int mode = iwk(i);
    if (!(eval(mode) < 0.0)) continue;
    std::string label = rt::fit(symm(mode), 3);
    if (rt::is_blank(label)) label = "  A";
    line.replace(static_cast<std::size_t>(nl + 1), 3, label);
    nl += 4;
    if (nl > imaginary_last_column) {
      rt::write_line(imaginary_unit, std::string_view(line).substr(0, static_cast<std::size_t>(nl)));
      nl = imaginary_first_column;
    }
  }
  // Runs in every case: without imaginary modes it writes the heading columns alone, and after
  // exactly eleven it adds such a line below the full one. Cutting at nl keeps labels left from
  // the previous line out.
  rt::write_line(imaginary_unit, std::string_view(line).substr(0, static_cast<std::size_t>(nl)));
}

}  // namespace

// Looks for s in line, ignoring ASCII case and the trailing blanks of s. A match returns its
// 1-based column plus one, so "TS" in "h2o_ts" gives 6; 0 means no match, a blank s or one longer
// than the line.
int in_line(std::string_view line, std::string_view s) {
  const std::size_t len = rt::len_trim(s);
  if (len == 0 || len > line.size()) return 0;
  const auto upper = [](char ch) {
    return static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
  };
  for (std::size_t i = 0; i + len <= line.size(); ++i) {
    bool same = true;
    for (std::size_t k = 0; k < len; ++k) same = same && upper(line[i + k]) == upper(s[k]);
    if (same) return static_cast<int>(i) + 2;
  }
  return 0;
}

void wsupp(std::string_view mname, int n, int m3, ConstArrayRef<double, 2> x, ConstArrayRef<int, 1> nat,
           ConstArrayRef<std::string, 1> symm, ConstArrayRef<double, 1> eval, bool isir,
           ConstArrayRef<double, 1> fir, ConstArrayRef<double, 1> zptlen, ConstArrayRef<double, 2> c,
           double ener, std::string_view ptgrp, ArrayRef<int, 1> iwk, double f0, bool coord, int nz,
           ConstArrayRef<double, 1> z, ConstArrayRef<int, 2> intdef, ConstArrayRef<int, 1> iztype,
           ConstArrayRef<double, 1> scale) {
  Records& rec = records();
  // Both checks stand before the first write and before the counter moves, so a rejected call
  // leaves no partial summary.
  if (ptgrp.size() < 3) rt::detail::index_out_of_range("ptgrp", 1, 3, 1, static_cast<rt::index_t>(ptgrp.size()));
  if (3 * n > m3) rt::detail::index_out_of_range(eval.name(), 1, 3 * n, 1, m3);
  const std::string_view group = ptgrp.substr(0, 3);

  int nnz = 0;
  // The comparison is strict and uses the magnitude, so imaginary modes, stored as negative
  // values, are selected too. iwk may need room for all 3n numbers.
  for (int i = 1; i <= 3 * n; ++i)
    if (std::abs(eval(i)) > f0) iwk(++nnz) = i;
  ++rec.nread;

  std::string_view optt = "full";
  if (coord) {
    // Dropping the count hides the modes already put in iwk: neither the mode table nor the
    // imaginary line is written for a coordinate run.
    nnz = 0;
    // The match may lie anywhere in the name, even inside a longer word.
    if (in_line(mname, "CI") > 0 || in_line(mname, "TS") > 0) optt = "part";
  }
  std::string_view freql = "none";
  if (nnz > 0) freql = "some";
  // Comes last so that it overrides "some": with three atoms, exactly 3 selected modes read
  // "full", while 2 or 4 read "some".
  if (nnz == 3 * n - 6) freql = "full";

  rt::write(catalogue_unit, catalogue_line, rec.nread, mname, group, optt, freql);
  rt::write(result_unit, result_heading, "Results for: ", group);
  rt::write(report_unit, report_heading, " Results for: ", group);
  rt::write(result_unit, energy_lines, ener);
  for (int a = 1; a <= n; ++a) rt::write(result_unit, atom_line, rec.atsym(nat(a)), x(1, a), x(2, a), x(3, a));
  if (nnz > 0) write_mode_table(n, nnz, iwk, nat, symm, eval, isir, fir, zptlen, c, f0);

  rt::write(internal_coord_unit, internal_heading, mname, group, nz);
  for (int i = 1; i <= nz; ++i) {
    const std::array<int, 4> atoms = {intdef(1, i), intdef(2, i), intdef(3, i), intdef(4, i)};
    // Type 1 prints with three decimals, every other type with one; scale(i) brings the stored
    // value to the printed unit.
    rt::write(internal_coord_unit, iztype(i) == 1 ? internal_length : internal_angle, i, iztype(i), atoms,
              scale(i) * z(i));
  }

  if (nnz > 0) write_imaginary_labels(mname, group, nnz, iwk, symm, eval);
}

}  // namespace legacy

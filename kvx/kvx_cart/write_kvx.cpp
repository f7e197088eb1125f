#include "kvx/kvx_cart/write_kvx.hpp"

#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "kvx/kvx_cart/constants.hpp"
#include "kvx/output/result_legend.hpp"
#include "rt/array.hpp"
#include "rt/format.hpp"
#include "rt/number_field.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "text/column_words.hpp"

namespace kvx_cart {

namespace {

// The rule lines of kvx.dus.
constexpr int rule_length = 136;
// Modes 1 to 6 are translations and rotations.
constexpr int external_modes = 6;

// Records of kvx.dus, in the order they stand; those with integer fields
// (Records) are as wide as the molecule's counts need.
const rt::Format zpe_record("(a,f15.7,a)");
const rt::Format total_record("(a,2x,2f21.6)");
const rt::Format matrix_record("(10(f9.5,2x))");

const std::array<std::string_view, 17> header_titles = {"n",   "m",    "sym1",   "freq1", "D1", "delta1",
                                                        "HR1", "lam1", "sym2",   "freq2", "D2", "delta2",
                                                        "HR2", "lam2", "g",      "e",     "S(g,e)"};
// The records whose integer fields depend on the molecule's size: n and m
// I4, g and e I5, the counts and the Duschinsky row numbers I4 while their
// values fit with a blank before them, wider for a molecule of more than
// 335 atoms, whose modes are numbered from 1000 on; the spectrum program
// reads every one of them as words.
struct Records {
  std::array<std::size_t, 17> widths;
  std::array<std::string, 17> edits;
  rt::Format atom_count;
  rt::Format mode_count;
  rt::Format header;
  rt::Format mode;
  rt::Format row_number;
};

Records records_for(int n, int n3) {
  const std::string wn = std::to_string(rt::integer_field_width(4, n3, true));
  const std::string wm =
      std::to_string(rt::integer_field_width(4, n3 > external_modes ? n3 - external_modes : 0, false));
  const std::string wge = std::to_string(rt::integer_field_width(5, n3, false));
  Records r{{},
            {"i" + wn, "i" + wm, "a5", "f8.2", "f12.5", "f10.5", "f11.5", "f8.2", "a5", "f8.2", "f12.5", "f10.5",
             "f11.5", "f8.2", "i" + wge, "i" + wge, "f9.4"},
            rt::Format("(i" + std::to_string(rt::integer_field_width(4, n, true)) + ",a)"),
            rt::Format("(i" + wn + ",a)"),
            rt::Format("(a" + wn + ",a" + wm + ",2(a5,a8,3a11,a8),2a" + wge + ",a9)"),
            rt::Format("(i" + wn + ",i" + wm + ",2(a5,f8.2,f12.5,f10.5,f11.5,f8.2),2i" + wge + ",f9.4)"),
            rt::Format("(i" + wn + ")")};
  // The width of each field is the number after its edit letter.
  for (std::size_t k = 0; k < r.widths.size(); ++k)
    r.widths[k] = static_cast<std::size_t>(std::stoi(r.edits[k].substr(1)));
  return r;
}

constexpr std::array<std::string_view, 2> relation = {"  Qg = S(g,e) Qe + Dg", "  Qe = S(e,g) Qg + De"};

// One state's quantities on one row of the mode table.
struct Side {
  std::string label;
  double f = 0, d = 0, delta = 0, hr = 0, lam = 0;
};

struct Row {
  int n = 0, m = 0, g = 0, e = 0;
  Side s1, s2;
  double s = 0;
  std::string text;
};

Side side(std::string_view label, double f, double d) {
  Side x;
  x.label = rt::is_blank(label) ? "A  " : rt::fit(label, 3);
  x.f = f;
  x.d = d;
  const double w = std::abs(f) * constants::wavenumber_to_hartree;
  x.delta = d * std::sqrt(w);
  x.hr = 0.5 * (x.delta * x.delta);
  x.lam = x.hr * f;
  return x;
}

// The spectrum program reads rows 7..n3 field by field and the frequencies
// of rows 1 to 6; other readers split every row at blanks. The run stops
// before any file is written when one of them would not read back.
void require_readable(const std::vector<Row>& rows, const Records& records, std::string_view dus_name) {
  for (const Row& r : rows) {
    const int k = lib::first_unreadable_field(r.text, records.widths);
    if (k < 0) continue;
    std::size_t at = 0;
    for (int f = 0; f < k; ++f) at += records.widths[static_cast<std::size_t>(f)];
    const std::string field = r.text.substr(at, records.widths[static_cast<std::size_t>(k)]);
    rt::write_line(rt::stdout_unit, "Error! " + std::string(dus_name) + ", row " + std::to_string(r.n) +
                                        " of the mode table (mode " + std::to_string(r.g) + " of state 1, mode " +
                                        std::to_string(r.e) + " of state 2): " +
                                        std::string(header_titles[static_cast<std::size_t>(k)]) + " written as '" +
                                        field + "' does not fit its " + records.edits[static_cast<std::size_t>(k)] +
                                        " column as one word with a blank before it.");
    rt::write_line(rt::stdout_unit,
                   "The spectrum program could not read this row back, so no file of the family is written. Stop!");
    rt::error_exit(rt::exit_data_error);
  }
}

// The number fields of the file family: a side of a mode row (freq, D,
// delta, HR, lam), S(g,e) of the row, the zero-point energies, the totals
// and the matrices (kvx.mth and kvx.abs write them in the same field).
struct Fields {
  std::array<rt::NumberField, 5> side{rt::NumberField("f8.2"), rt::NumberField("f12.5"), rt::NumberField("f10.5"),
                                      rt::NumberField("f11.5"), rt::NumberField("f8.2")};
  rt::NumberField s{"f9.4"};
  rt::NumberField zpe{"f15.7"};
  rt::NumberField total{"f21.6"};
  rt::NumberField matrix{"f9.5"};
};

using Described = std::pair<std::string, std::string>;

// Every number of the family must read back as itself, in rows 1 to 6 as
// well: the run stops before any file is written, naming the quantity and
// the mode it comes from.
void require_numbers(const std::vector<Row>& rows, const std::array<double, 3>& zpe,
                     const std::array<double, 2>& total, const rt::Array<double, 3>& table, int n3,
                     std::string_view dus_name, std::string_view cause) {
  static const Fields fields;
  static constexpr std::array<std::string_view, 5> side_names = {"freq", "D", "delta", "HR", "lam"};
  for (const Row& r : rows)
    for (int state = 1; state <= 2; ++state) {
      const Side& x = state == 1 ? r.s1 : r.s2;
      const std::array<double, 5> values = {x.f, x.d, x.delta, x.hr, x.lam};
      for (std::size_t q = 0; q < values.size(); ++q)
        rt::require_number(dus_name, values[q], fields.side[q], [&] {
          const int mode = state == 1 ? r.g : r.e;
          return Described{"row " + std::to_string(r.n) + " of the mode table: " + std::string(side_names[q]) +
                               std::to_string(state) + " (mode " + std::to_string(mode) + " of state " +
                               std::to_string(state) + ")",
                           "It comes from that mode's frequency " + rt::number_text(x.f) + " cm-1 and displacement " +
                               rt::number_text(x.d) + " (atomic units)." + (cause.empty() ? "" : " ") +
                               std::string(cause)};
        });
      rt::require_number(dus_name, r.s, fields.s, [&] {
        return Described{"row " + std::to_string(r.n) + " of the mode table: S(g,e) of mode " + std::to_string(r.g) +
                             " of state 1 and mode " + std::to_string(r.e) + " of state 2",
                         std::string(cause)};
      });
    }
  static constexpr std::array<std::string_view, 3> zpe_names = {"ZPE1", "ZPE2", "ZPE2 - ZPE1"};
  for (std::size_t q = 0; q < zpe.size(); ++q)
    rt::require_number(dus_name, zpe[q], fields.zpe,
                       [&] { return Described{std::string(zpe_names[q]) + " (cm-1)", "It is a sum of frequencies."}; });
  for (std::size_t q = 0; q < total.size(); ++q)
    rt::require_number(dus_name, total[q], fields.total, [&] {
      return Described{"the total reorganization energy of state " + std::to_string(q + 1) + " (cm-1)",
                       "It is the sum of column lam" + std::to_string(q + 1) + " of the mode table."};
    });
  for (int b = 1; b <= 2; ++b)
    for (int j = 1; j <= n3; ++j)
      for (int i = 1; i <= n3; ++i)
        rt::require_number(dus_name, table(i, j, b), fields.matrix, [&] {
          return Described{std::string(b == 1 ? "S(g,e)" : "S(e,g)") + "(" + std::to_string(i) + ", " +
                               std::to_string(j) + ") of the Duschinsky matrices (kvx.mth, kvx.abs too)",
                           std::string(cause)};
        });
}

int open_result(int unit, std::string_view name) {
  rt::open_write(unit, std::string(rt::trim(name)), rt::WriteMode::atomic);
  return unit;
}

}  // namespace

void print_line(int fid, int n, std::string_view a) {
  std::string line;
  line.reserve(static_cast<std::size_t>(n > 0 ? n : 0) * a.size());
  for (int i = 0; i < n; ++i) line += a;
  rt::write_line(fid, line);
}

void write_kvx(int ikvx, std::string_view fkvx, std::string_view fmath, std::string_view fdabs, int n, int n3,
               lib::ConstArrayRef<std::string, 1> symm1, lib::ConstArrayRef<std::string, 1> symm2,
               lib::ConstArrayRef<double, 2> freq, lib::ConstArrayRef<double, 3> s, lib::ConstArrayRef<double, 2> d,
               lib::ConstArrayRef<int, 3> order, std::string_view cause) {
  const Records records = records_for(n, n3);
  // The mode table (map set 1) with its sums.
  std::vector<Row> rows(static_cast<std::size_t>(n3 > 0 ? n3 : 0));
  double total1 = 0.0, total2 = 0.0, zpe1 = 0.0, zpe2 = 0.0;
  for (int i = 1; i <= n3; ++i) {
    Row& r = rows[static_cast<std::size_t>(i - 1)];
    r.n = i;
    r.m = i <= external_modes ? 0 : i - external_modes;
    r.g = order(i, 1, 1);
    r.e = order(i, 2, 1);
    r.s1 = side(symm1(r.g), freq(r.g, 1), d(r.g, 1));
    r.s2 = side(symm2(r.e), freq(r.e, 2), d(r.e, 2));
    r.s = s(r.g, r.e, 1);
    total1 += r.s1.lam;
    total2 += r.s2.lam;
    if (i > external_modes) {
      zpe1 += std::abs(r.s1.f);
      zpe2 += std::abs(r.s2.f);
    }
    r.text = rt::format_to_string(records.mode, r.n, r.m, r.s1.label, r.s1.f, r.s1.d, r.s1.delta, r.s1.hr, r.s1.lam,
                                  r.s2.label, r.s2.f, r.s2.d, r.s2.delta, r.s2.hr, r.s2.lam, r.g, r.e, r.s);
  }
  zpe1 *= 0.5;
  zpe2 *= 0.5;

  // The two matrices in table order: S(g,e) by map set 1, S(e,g) by map set 2.
  rt::Array<double, 3> table("table", n3, n3, 2);
  for (int j = 1; j <= n3; ++j)
    for (int i = 1; i <= n3; ++i) {
      table(i, j, 1) = s(order(i, 1, 1), order(j, 2, 1), 1);
      table(i, j, 2) = s(order(i, 2, 2), order(j, 1, 2), 2);
    }

  require_numbers(rows, {zpe1, zpe2, zpe2 - zpe1}, {total1, total2}, table, n3, rt::trim(fkvx), cause);
  require_readable(rows, records, rt::trim(fkvx));

  const int u = open_result(ikvx, fkvx);
  rt::write_line(u, "BEGIN_BASIC_INFO");
  rt::write(u, records.atom_count, n, "  # num of atoms ");
  rt::write(u, records.mode_count, n3, "  # num of modes ");
  rt::write_line(u, "END_BASIC_INFO");
  rt::write_line(u, "");
  rt::write_line(u, "BEGIN_DATA_1");
  rt::write_line(u, "  BEGIN_DESCRIPTION_1");
  for (std::string_view line : kvx::older_description) rt::write_line(u, line);
  for (std::string_view line : kvx::mode_legend) rt::write_line(u, line);
  rt::write(u, zpe_record, "    ZPE1 (Ground ) : ", zpe1, " cm-1");
  rt::write(u, zpe_record, "    ZPE2 (Excited) : ", zpe2, " cm-1");
  rt::write(u, zpe_record, "    ZPE2 - ZPE1    : ", zpe2 - zpe1, " cm-1");
  rt::write_line(u, "  END_DESCRIPTION_1");
  rt::write_line(u, "  BEGIN_OUTPUT_1");
  print_line(u, rule_length, "=");
  rt::write(u, records.header, std::span<const std::string_view>(header_titles));
  print_line(u, rule_length, "-");
  for (const Row& r : rows) rt::write_line(u, r.text);
  print_line(u, rule_length, "-");
  rt::write(u, total_record, "  Total reorganization energy (cm-1):", total1, total2);
  print_line(u, rule_length, "-");
  rt::write_line(u, "  END_OUTPUT_1");
  rt::write_line(u, "END_DATA_1");
  rt::write_line(u, "");
  std::vector<double> row(static_cast<std::size_t>(n3 > 0 ? n3 : 0));
  for (int b = 1; b <= 2; ++b) {
    const std::string digit = std::to_string(b);
    rt::write_line(u, "BEGIN_DUSH_" + digit);
    rt::write_line(u, "  BEGIN_DUSH_INFORMATION" + digit);
    rt::write_line(u, relation[static_cast<std::size_t>(b - 1)]);
    rt::write_line(u, "  END_DUSH_INFORMATION" + digit);
    rt::write_line(u, "  BEGIN_DUSH_DATA_" + digit);
    print_line(u, rule_length, "-");
    for (int i = 1; i <= n3; ++i) {
      rt::write(u, records.row_number, i);
      for (int j = 1; j <= n3; ++j) row[static_cast<std::size_t>(j - 1)] = table(i, j, b);
      rt::write(u, matrix_record, row);
    }
    print_line(u, rule_length, "-");
    rt::write_line(u, "  END_DUSH_DATA_" + digit);
    rt::write_line(u, "END_DUSH_" + digit);
  }
  rt::close(u);

  // kvx.mth and kvx.abs: one record of n3 values per matrix row.
  const rt::Format plain_row = rt::Format::repeat(n3 > 0 ? n3 : 1, "2x,f9.5");
  for (const bool absolute : {false, true}) {
    const int f = open_result(matrix_file_unit, absolute ? fdabs : fmath);
    for (int b = 1; b <= 2; ++b) {
      rt::write_line(f, b == 1 ? "#DUSH1 Qg = S(g,e) Qe + Dg" : "#DUSH2 Qe = S(e,g) Qg + De");
      for (int i = 1; i <= n3; ++i) {
        for (int j = 1; j <= n3; ++j) {
          const double v = table(i, j, b);
          row[static_cast<std::size_t>(j - 1)] = absolute ? std::abs(v) : v;
        }
        rt::write(f, plain_row, row);
      }
    }
    rt::close(f);
  }
}

}  // namespace kvx_cart

#include "kvx/output/write_kvx.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "geometry/constants.hpp"
#include "kvx/output/result_family.hpp"
#include "kvx/output/result_legend.hpp"
#include "math/matrix_product.hpp"
#include "rt/format.hpp"
#include "rt/number_field.hpp"
#include "rt/stop.hpp"
#include "rt/text.hpp"
#include "rt/units.hpp"
#include "text/column_words.hpp"

namespace kvx::result_family {

namespace {

constexpr double wavenumber = constants::hartree_to_wavenumber;
constexpr double debye = constants::au_to_debye;
// Width of the rule records.
constexpr std::size_t nw = 136;
// Declared length of the file names; a longer name is cut.
constexpr std::size_t file_name_len = 200;

// ---------------------------------------------------------------------------
// Record formats of the result file, in the order the records stand.

const rt::Format data_begin("('BEGIN_DATA_',i1)");
const rt::Format description_begin("('  BEGIN_DESCRIPTION_',i1)");
const rt::Format zpe_record("(a,f15.7,' cm-1')");
const rt::Format description_end("('  END_DESCRIPTION_',i1)");
const rt::Format output_begin("('  BEGIN_OUTPUT_',i1)");
const rt::Format energy_pair("(a,2x,2f18.6)");
const rt::Format older_total("(a,2x,2f21.6)");
const rt::Format energy_single("(a,2x,f18.6)");
const rt::Format dipole_record("(3f18.6,2x,f18.6)");
const rt::Format output_end("('  END_OUTPUT_',i1)");
const rt::Format data_end("('END_DATA_',i1)");

const rt::Format dush_begin("('BEGIN_DUSH_',i1,4x,' Delta DUSH = ',f7.2,' %')");
const rt::Format dush_information_begin("('  BEGIN_DUSH_INFORMATION',i1)");
const rt::Format dush_information_end("('  END_DUSH_INFORMATION',i1)");
const rt::Format dush_data_begin("('  BEGIN_DUSH_DATA_',i1)");
const rt::Format dush_matrix_row("(10(es13.6,1x))");
const rt::Format dush_data_end("('  END_DUSH_DATA_',i1)");
const rt::Format orth_test_begin("('  BEGIN_DUSH_ORTH_TEST EPS = ',g16.6)");
const rt::Format older_orth_test_begin("('  BEGIN_DUSH_ORTH_TEST EPS = ',f13.6)");
const rt::Format dush_end("('END_DUSH_',i1)");

// The resonance-Raman side files.
const rt::Format rrs_mode_record("(3(2x,f12.6))");
const rt::Format rrs_matrix_row("(5(2x,d15.8))");


// The picture of the two potential curves with their displacements and the
// relations it stands for; the legend of the mode table is shared with the
// Cartesian program (result_legend.hpp).
constexpr std::array<std::string_view, 12> picture = {
    "                2         2",
    "                 2       2",
    "                  2     2",
    "              D2  |2   2",
    "                  | 222",
    "                  |  |",
    "                  |  |",
    "             1    |  | 1",
    "              1   |  |1",
    "               1  |  1",
    "                1 | 1  D1",
    "                 111",
};
constexpr std::array<std::string_view, 4> relations = {
    "    Q1 = S(1 <- 2) Q2 + D2",
    "    Q1 = S2        Q2 + D2",
    "    Q2 = S(2 <- 1) Q1 + D1",
    "    Q2 = S1        Q1 + D1",
};
// ---------------------------------------------------------------------------
// Which displacement set and which Duschinsky matrices a kind writes.

Selection select_kind(std::string_view wtype) {
  const std::string_view kind = rt::trim(wtype);
  Selection sel{};
  if (kind == "cart")
    sel = {&states::d, &states::d0, &states::hr, &states::lam, &states::lamt, &states::s};
  else
    sel = {&states::d_c, &states::d0_c, &states::hr_c, &states::lam_c, &states::lamt_c, &states::s};
  if (kind == "diso")
    sel.s = &states::s_o;
  else if (kind == "disc")
    sel.s = &states::s_c;
  else if (kind != "cart" && kind != "dint")
    rt::runtime_error("write_kvx: unknown result kind " + rt::quoted(wtype) + " (cart, dint, diso or disc)");
  return sel;
}

// ---------------------------------------------------------------------------
// The working data of one call from the two states.

WorkingData prepare(const rt::Array<states, 1>& this_, const Selection& sel, rt::Workspace& work) {
  const states& g = this_(1);
  const states& e = this_(2);
  WorkingData w;
  const int n3 = g.n3;
  w.n3 = n3;
  w.rigid = file_class::rigid_modes(g, e);

  w.local_d.allocate(n3, 2);
  w.local_d0.allocate(n3, 2);
  w.local_hr.allocate(n3, 2);
  w.local_lam.allocate(n3, 2);
  for (int p = 1; p <= 2; ++p) {
    const states& st = this_(p);
    for (int i = 1; i <= n3; ++i) {
      w.local_d(i, p) = (st.*sel.d)(i);
      w.local_d0(i, p) = (st.*sel.d0)(i);
      w.local_hr(i, p) = (st.*sel.hr)(i);
      w.local_lam(i, p) = (st.*sel.lam)(i);
    }
    w.local_lamt(p) = st.*sel.lamt;
  }

  // The zero-point energies come from the Cartesian frequencies in every
  // file of the family.
  w.e00(1) = 0.5 * g.freqt;
  w.e00(2) = 0.5 * e.freqt;
  w.e00(3) = w.e00(2) - w.e00(1);

  w.j1.allocate(n3);
  w.j2.allocate(n3);
  for (int i = 1; i <= n3; ++i) {
    w.j1(i) = g.order(i, 1);
    w.j2(i) = e.order(i, 1);
  }

  const Matrix& s1 = g.*sel.s;
  const Matrix& s2 = e.*sel.s;
  if (n3 > 0) {
    (void)s1(n3, n3);
    (void)s2(n3, n3);
  }
  bool in_place = true;
  for (int i = 1; i <= n3; ++i) in_place = in_place && w.j1(i) == i && w.j2(i) == i;
  if (in_place) {
    w.sheet1 = s1.data();
    w.ld1 = n3;
  } else {
    // Written whole just below.
    w.s1_order = work.for_overwrite("s1_order", n3, n3);
    for (int j = 1; j <= n3; ++j)
      for (int i = 1; i <= n3; ++i) w.s1_order(i, j) = s1(w.j1(i), w.j2(j));
    w.sheet1 = w.s1_order.data();
    w.ld1 = n3;
  }
  w.s2 = s2.data();
  w.ld2 = n3;
  w.sheet2_as_sheet1 = sel.sheet2_as_sheet1;
  return w;
}

}  // namespace

void test_orthogonality(WorkingData& w, Overlaps overlaps, double eps, rt::Workspace& work) {
  const int n3 = w.n3;
  w.listed_overlaps.clear();
  if (n3 < 1) return;
  const std::size_t n = static_cast<std::size_t>(n3);
  // O's columns are products of A's columns (A^T A) or of its rows (A A^T),
  // the rows then copied into columns.
  rt::Array<double, 1> rows("rows");
  const double* a = w.sheet1;
  std::ptrdiff_t lda = w.ld1;
  if (overlaps == Overlaps::rows) {
    rows = work.for_overwrite("rows of sheet 1", n * n);
    for (int i = 1; i <= n3; ++i)
      for (int k = 1; k <= n3; ++k) rows.data()[(i - 1) * n + (k - 1)] = sheet(w, i, k, 1);
    a = rows.data();
    lda = n3;
  }
  // O a strip of columns at a time, rows 1..j of column j: the element
  // (j, i) below the diagonal is the same sum as (i, j), so it is listed
  // with its twin.
  constexpr int strip = 256;
  rt::Array<double, 1> p = work.for_overwrite("O strip", n * static_cast<std::size_t>(std::min(strip, n3)));
  for (int j0 = 1; j0 <= n3; j0 += strip) {
    const int width = std::min(strip, n3 - j0 + 1);
    const int height = j0 + width - 1;
    lib::product_tn(height, width, n3, a, lda, a + static_cast<std::ptrdiff_t>(j0 - 1) * lda, lda, p.data(), height);
    for (int j = j0; j < j0 + width; ++j)
      for (int i = 1; i <= j; ++i) {
        const double o = p.data()[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - j0) * height];
        if (i == j) {
          if (std::fabs(std::fabs(o) - 1.0) > eps) w.listed_overlaps.push_back({i, i, o});
        } else if (std::fabs(o) > eps) {
          w.listed_overlaps.push_back({i, j, o});
          w.listed_overlaps.push_back({j, i, o});
        }
      }
  }
  std::sort(w.listed_overlaps.begin(), w.listed_overlaps.end(),
            [](const WorkingData::Overlap& x, const WorkingData::Overlap& y) {
              return x.i != y.i ? x.i < y.i : x.j < y.j;
            });

  // Without a vibration (n3 <= rigid) nothing can change: the deviation is
  // 0 rather than the 0/0 of the sum over no modes.
  if (n3 > w.rigid) {
    double diagonal = 0.0;
    for (int i = w.rigid + 1; i <= n3; ++i) diagonal += std::fabs(sheet(w, i, i, 1));
    w.delta_s = 1.0 - diagonal / static_cast<double>(n3 - w.rigid);
  }
}

namespace {

// ---------------------------------------------------------------------------
// The mode table: one row per pairing row, made and checked before any file
// is opened.

struct Column {
  std::string_view name;
  std::string edit;
  std::size_t width;
};

// The records whose integer fields depend on the molecule's size.
struct Records {
  std::array<Column, 17> columns;
  std::array<std::size_t, 17> widths;
  rt::Format mode_row;
  rt::Format column_header;
  rt::Format atom_count_record;
  rt::Format mode_count_record;
  rt::Format dush_mode_header;
  rt::Format orth_test_line;
};

// text followed by the number width ("I" and 5 make "I5").
std::string with_width(std::string_view text, int width) {
  std::string out(text);
  out += std::to_string(width);
  return out;
}

Records records_for(int natom, int n3, int rigid) {
  const ResultFieldWidths fw = result_field_widths(natom, n3, rigid);
  const std::string n = std::to_string(fw.n), m = std::to_string(fw.m), ge = std::to_string(fw.ge);
  const auto integer = [](std::string_view name, int width) {
    return Column{name, with_width("I", width), static_cast<std::size_t>(width)};
  };
  const auto fixed = [](std::string_view name, std::string_view edit, std::size_t width) {
    return Column{name, std::string(edit), width};
  };
  const std::array<Column, 17> columns = {
      integer("n", fw.n),              integer("m", fw.m),              fixed("sym1", "A5", 5),
      fixed("freq1", "F8.2", 8),       fixed("D1", "F12.5", 12),        fixed("delta1", "F10.5", 10),
      fixed("HR1", "F11.5", 11),       fixed("lam1", "F8.2", 8),        fixed("sym2", "A5", 5),
      fixed("freq2", "F8.2", 8),       fixed("D2", "F12.5", 12),        fixed("delta2", "F10.5", 10),
      fixed("HR2", "F11.5", 11),       fixed("lam2", "F8.2", 8),        integer("g", fw.ge),
      integer("e", fw.ge),             fixed("S(g,e)", "F9.4", 9),
  };
  std::array<std::size_t, 17> widths{};
  for (std::size_t k = 0; k < columns.size(); ++k) widths[k] = columns[k].width;
  return Records{
      columns,
      widths,
      rt::Format("(i" + n + ",i" + m + ",2(a5,f8.2,f12.5,f10.5,f11.5,f8.2),2i" + ge + ",f9.4)"),
      rt::Format("(a" + n + ",a" + m + ",2(a5,a8,3a11,a8),2a" + ge + ",a9)"),
      rt::Format(with_width("(i", fw.atoms) + ",'  # num of atoms ')"),
      rt::Format(with_width("(i", fw.modes) + ",'  # num of modes ')"),
      rt::Format(with_width("(2x,'MODE',2x,i", fw.mode_header) + ")"),
      rt::Format(with_width("(2i", fw.orth) + ",f13.6)"),
  };
}

std::vector<ModeRow> mode_rows(const rt::Array<states, 1>& this_, const WorkingData& w, const Selection& sel) {
  const states& g = this_(1);
  const states& e = this_(2);
  std::vector<ModeRow> rows;
  rows.reserve(static_cast<std::size_t>(w.n3 > 0 ? w.n3 : 0));
  for (int i = 1; i <= w.n3; ++i) {
    const int j1 = w.j1(i), j2 = w.j2(i);
    ModeRow r;
    r.n = i;
    r.m = i <= w.rigid ? 0 : i - w.rigid;
    r.sym1 = std::string(rt::trim(g.irrep(j1)));
    r.freq1 = g.freq(j1) * wavenumber;
    r.d1 = w.local_d(j1, 1);
    r.delta1 = w.local_d0(j1, 1);
    r.hr1 = w.local_hr(j1, 1);
    r.lam1 = w.local_lam(j1, 1) * wavenumber;
    r.sym2 = std::string(rt::trim(e.irrep(j2)));
    r.freq2 = e.freq(j2) * wavenumber;
    r.d2 = w.local_d(j2, 2);
    r.delta2 = w.local_d0(j2, 2);
    r.hr2 = w.local_hr(j2, 2);
    r.lam2 = w.local_lam(j2, 2) * wavenumber;
    r.g = j1;
    r.e = j2;
    r.sge = sheet(w, i, i, 1);
    r.rrs_d0 = (e.*sel.rrs_d0)(j2);
    r.rrs_delta = std::sqrt(std::fabs(e.freq(j2))) * w.local_d(j2, 2);
    rows.push_back(std::move(r));
  }
  return rows;
}

std::string value_text(const rt::Item& item) {
  switch (item.type()) {
    case rt::Item::Type::text: return rt::quoted(item.text(0));
    case rt::Item::Type::int32:
    case rt::Item::Type::int64: return std::to_string(item.integer(0));
    // As messages show every number: an exponent of three digits keeps its
    // letter (9.08777631E+104).
    default: return rt::number_text(item.real(0));
  }
}

// The F fields of the mode rows, parsed once; none for the integer and text
// columns.
std::array<std::optional<rt::NumberField>, 17> row_number_fields(const Records& records) {
  std::array<std::optional<rt::NumberField>, 17> fields;
  for (std::size_t k = 0; k < records.columns.size(); ++k)
    if (records.columns[k].edit[0] == 'F') fields[k].emplace(records.columns[k].edit);
  return fields;
}

// A value too wide for its column (a lambda of 28314 cm-1 fills F8.2 to its
// first column, one of 1e5 is all asterisks) keeps the column: it is written
// there with fewer decimals, or in exponent form, as NumberField's
// readable_text gives it, so that the spectrum program, and any reader that
// splits the rows at blanks, still reads the row: the rows of the rigid
// motions too (a transition state's imaginary mode of -1043.77 cm-1 beside
// its label, a displacement beside a wide Huang-Rhys factor). Only what
// could not be read back changes: a field without a blank before it, and
// any field of asterisks; every value that fits keeps its bytes. NaN and
// Infinity stay as written, for require_numbers to name.
// Returns the first value so written, as a line that names it (empty when
// none).
std::string fit_wide_values(std::vector<std::string>& texts, const std::vector<ModeRow>& rows, const Records& records,
                            const std::array<std::optional<rt::NumberField>, 17>& fields,
                            const std::string& dat_name) {
  std::string first;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    const std::array<rt::Item, 17> items = rows[row].items();
    std::size_t at = 0;
    for (std::size_t k = 0; k < items.size(); ++k) {
      const std::size_t width = records.widths[k];
      const std::size_t start = at;
      at += width;
      if (!fields[k] || start + width > texts[row].size()) continue;
      const std::string_view field = std::string_view(texts[row]).substr(start, width);
      const bool asterisks = field.find('*') != std::string_view::npos;
      const bool joined = field.front() != ' ';
      if (!asterisks && !joined) continue;
      const std::string fitted = fields[k]->readable_text(items[k].real(0));
      if (fitted.empty()) continue;
      texts[row].replace(start, width, fitted);
      if (first.empty())
        first = dat_name + ", row " + std::to_string(rows[row].n) + " of the mode table (mode " +
                std::to_string(rows[row].g) + " of state 1, mode " + std::to_string(rows[row].e) + " of state 2): " +
                std::string(records.columns[k].name) + " = " + rt::number_text(items[k].real(0)) +
                " is too wide for its " + records.columns[k].edit + " column and is written as '" +
                std::string(rt::trim(rt::adjustl(fitted))) + "'.";
    }
  }
  return first;
}

// Without the Eckart alignment (eckart_rot neither 1 nor 2) a value too
// wide for its column usually comes from two states in different
// orientations, whose turn shows as a huge displacement: the run says so.
void warn_unaligned(const std::string& wide_value, int eckart_rot) {
  if (wide_value.empty() || eckart_rot == 1 || eckart_rot == 2) return;
  rt::write_line(rt::stdout_unit, "Warning! " + wide_value);
  rt::write_line(rt::stdout_unit, "The states were not aligned (eckart_rot = " + std::to_string(eckart_rot) +
                                      "): if they lie in different orientations, the turn between them shows as "
                                      "displacement; eckart_rot = 2 aligns them.");
}

// ", read from '<frequency file of state 1>' and '<of state 2>'", where the
// states are at hand.
std::string read_from(const rt::Array<states, 1>* pair) {
  if (pair == nullptr) return {};
  return ", read from " + rt::quoted(rt::trim((*pair)(1).ffreq)) + " and " + rt::quoted(rt::trim((*pair)(2).ffreq));
}

// The spectrum program reads each vibration's row in free form, its first
// 16 fields, and the frequencies of the rows of the rigid motions (the
// first six, or five for a linear molecule); other readers split every row
// at blanks. So each field must hold one word with at least one blank
// before it (the first field starts the line). A number too wide for its field is all asterisks,
// and one that fills it exactly runs into its neighbour; either way the row
// would not read back, so fit_wide_values has given it a narrower form, and
// what still does not read back (a value beyond the two-digit exponent)
// stops the run before a file is written. S(g,e)
// is not read, but it must still begin with a blank, or its digits would
// join the value of e. Without the Eckart alignment
// (eckart_rot neither 1 nor 2) the usual cause is two states in different
// orientations, whose turn shows as a huge displacement, and the message
// says so.
void require_readable_rows(const std::vector<ModeRow>& rows, const std::vector<std::string>& texts,
                           const Records& records, const std::string& dat_name, int eckart_rot,
                           const rt::Array<states, 1>* pair) {
  for (std::size_t row = 0; row < rows.size(); ++row) {
    const ModeRow& r = rows[row];
    const int k = lib::first_unreadable_field(texts[row], records.widths);
    if (k < 0) continue;
    const Column& col = records.columns[static_cast<std::size_t>(k)];
    rt::write_line(rt::stdout_unit,
                   "Error! " + dat_name + ", row " + std::to_string(r.n) + " of the mode table (mode " +
                       std::to_string(r.g) + " of state 1, mode " + std::to_string(r.e) + " of state 2): " +
                       std::string(col.name) + " = " + value_text(r.items()[static_cast<std::size_t>(k)]) +
                       " does not fit its " + col.edit + " column as one word with a blank before it.");
    rt::write_line(rt::stdout_unit, "It comes from mode " + std::to_string(r.g) + " of state 1 (" +
                                        rt::number_text(r.freq1) + " cm-1) and mode " + std::to_string(r.e) +
                                        " of state 2 (" + rt::number_text(r.freq2) + " cm-1)" + read_from(pair) +
                                        ".");
    if (eckart_rot != 1 && eckart_rot != 2)
      rt::write_line(rt::stdout_unit, "The states were not aligned (eckart_rot = " + std::to_string(eckart_rot) +
                                          "): if they lie in different orientations, the turn between them shows as "
                                          "displacement; eckart_rot = 2 aligns them.");
    rt::write_line(rt::stdout_unit,
                   "The spectrum program could not read this row back, so no file of the family is written. Stop!");
    rt::error_exit(rt::exit_data_error);
  }
}

// Every number the family writes must read back as itself: not NaN or
// Infinity, no asterisks, an exponent with its letter. What the rows hold
// is checked in their own columns as written (rows 1 to 6 too, which the
// reader passes over but a user reads; a value too wide for its column in
// its narrower form), the rest in the fields their records give them;
// the first that fails stops the run before a file is opened, naming the
// file, the quantity and the modes it comes from.
void require_numbers(Layout layout, const input_data::InputData& keys, const WorkingData& w,
                     const std::vector<ModeRow>& rows, const std::vector<std::string>& texts, const Records& records,
                     const std::array<std::optional<rt::NumberField>, 17>& row_fields, const rt::Array<states, 1>* pair,
                     const std::string& dat_name, const std::string& abs_name, const std::string& mth_name) {
  using Described = std::pair<std::string, std::string>;
  const auto modes_of = [&](const ModeRow& r) {
    return "It comes from mode " + std::to_string(r.g) + " of state 1 (" + rt::number_text(r.freq1) +
           " cm-1) and mode " + std::to_string(r.e) + " of state 2 (" + rt::number_text(r.freq2) + " cm-1).";
  };
  for (std::size_t row = 0; row < rows.size(); ++row) {
    const ModeRow& r = rows[row];
    const std::array<rt::Item, 17> items = r.items();
    std::size_t at = 0;
    for (std::size_t k = 0; k < items.size(); ++k) {
      const std::size_t start = at;
      at += records.widths[k];
      if (!row_fields[k]) continue;
      // As written: a value too wide for its column has its narrower form
      // (fit_wide_values); only one without any keeps asterisks.
      const double v = items[k].real(0);
      const std::string_view field = std::string_view(texts[row]).substr(start, records.widths[k]);
      if (!std::isfinite(v) || field.find('*') != std::string_view::npos)
        rt::refuse_result(dat_name,
                          "row " + std::to_string(r.n) + " of the mode table: " + std::string(records.columns[k].name),
                          v, *row_fields[k], modes_of(r));
    }
    if (keys.if_rrs) {
      static const rt::NumberField rrs_field("f12.6");
      for (const double v : {r.rrs_d0, r.rrs_delta})
        rt::require_number(dat_name, v, rrs_field, [&] {
          return Described{"the dimensionless displacement of row " + std::to_string(r.n) + " (.rrs1, .rrs2)",
                           modes_of(r)};
        });
    }
  }

  static const rt::NumberField zpe_field("f15.7");
  static const std::array<std::string_view, 3> zpe_names = {"ZPE1", "ZPE2", "ZPE2 - ZPE1"};
  for (int q = 1; q <= 3; ++q)
    rt::require_number(dat_name, w.e00(q) * w.to_wavenumber, zpe_field, [&] {
      return Described{std::string(zpe_names[static_cast<std::size_t>(q - 1)]) + " (cm-1)",
                       "It is half the sum of the state's vibrational frequencies."};
    });
  static const rt::NumberField total_field("f18.6"), older_total_field("f21.6");
  for (int p = 1; p <= 2; ++p)
    rt::require_number(dat_name, w.local_lamt(p) * w.to_wavenumber,
                       layout == Layout::result ? total_field : older_total_field, [&] {
                         return Described{"the total reorganization energy of state " + std::to_string(p) + " (cm-1)",
                                          "It is the sum of the state's column lam" + std::to_string(p) + "."};
                       });
  if (layout == Layout::result && keys.if_cal_reorg && pair != nullptr) {
    const states& g = (*pair)(1);
    const states& e = (*pair)(2);
    const std::array<std::pair<std::string, double>, 15> energies = {{
        {"the energy of state 1 at geometry 1 (au)", g.qe(1)},
        {"the energy of state 1 at geometry 2 (au)", g.qe(2)},
        {"the energy of state 2 at geometry 1 (au)", e.qe(1)},
        {"the energy of state 2 at geometry 2 (au)", e.qe(2)},
        {"the four-point reorganization energy of state 1 (cm-1)", g.qe_reorg * wavenumber},
        {"the four-point reorganization energy of state 2 (cm-1)", e.qe_reorg * wavenumber},
        {"the adiabatic energy (cm-1)", (e.qe(2) - g.qe(1)) * wavenumber},
        {"the x component of transition dipole 1 (debye)", g.tdpl(1) * debye},
        {"the y component of transition dipole 1 (debye)", g.tdpl(2) * debye},
        {"the z component of transition dipole 1 (debye)", g.tdpl(3) * debye},
        {"the length of transition dipole 1 (debye)", g.tdplr * debye},
        {"the x component of transition dipole 2 (debye)", e.tdpl(1) * debye},
        {"the y component of transition dipole 2 (debye)", e.tdpl(2) * debye},
        {"the z component of transition dipole 2 (debye)", e.tdpl(3) * debye},
        {"the length of transition dipole 2 (debye)", e.tdplr * debye},
    }};
    for (const auto& [what, v] : energies)
      rt::require_number(dat_name, v, total_field, [&] {
        return Described{what, "It comes from the energies and transition dipoles of finit_final and of state 2's "
                               "frequency file."};
      });
  }

  static const rt::NumberField deviation_field("f7.2"), matrix_field("es13.6"), abs_field("f9.5"),
      orth_field("f13.6"), rrs_matrix_field("d15.8");
  rt::require_number(dat_name, 100.0 * w.delta_s, deviation_field, [&] {
    return Described{"Delta DUSH (%)", "It is 1 minus the mean diagonal of S(1 <- 2) over the vibrations."};
  });
  // Each element of both sheets in every field it is written in. The
  // matrices are gone through as they are stored first; only where an
  // element fails is the listing order taken, so that the first in it is
  // named.
  const auto holds = [&](double v) {
    return matrix_field.holds(v) && (!keys.if_rrs || rrs_matrix_field.holds(v)) && abs_field.holds(std::fabs(v)) &&
           (layout != Layout::block || abs_field.holds(v));
  };
  bool all_hold = true;
  for (int p = 1; p <= 2 && all_hold; ++p)
    for (int j = 1; j <= w.n3 && all_hold; ++j)
      for (int i = 1; i <= w.n3; ++i)
        if (!holds(sheet(w, i, j, p))) {
          all_hold = false;
          break;
        }
  for (int p = 1; p <= 2 && !all_hold; ++p)
    for (int i = 1; i <= w.n3; ++i)
      for (int j = 1; j <= w.n3; ++j) {
        const double v = sheet(w, i, j, p);
        const auto element = [&] {
          return Described{"element (" + std::to_string(i) + ", " + std::to_string(j) + ") of Duschinsky matrix " +
                               std::to_string(p),
                           modes_of(rows[static_cast<std::size_t>(i - 1)])};
        };
        rt::require_number(dat_name, v, matrix_field, element);
        if (keys.if_rrs) rt::require_number(dat_name, v, rrs_matrix_field, element);
        rt::require_number(abs_name, std::fabs(v), abs_field, element);
        if (layout == Layout::block) rt::require_number(mth_name, v, abs_field, element);
      }
  const double eps = layout == Layout::block ? block_eps_test_orth : keys.eps_test_orth;
  static const rt::NumberField eps_field("g16.6"), older_eps_field("f13.6");
  rt::require_number(dat_name, eps, layout == Layout::result ? eps_field : older_eps_field,
                     [&] { return Described{"the orthogonality tolerance eps_test_orth", "It is the input key."}; });
  for (const WorkingData::Overlap& e : w.listed_overlaps)
    rt::require_number(dat_name, e.o, orth_field, [&] {
      return Described{"the overlap (" + std::to_string(e.i) + ", " + std::to_string(e.j) +
                           ") of the orthogonality test",
                       "It is a product of two columns of Duschinsky matrix 1."};
    });
}

// ---------------------------------------------------------------------------
// Writing.

// One record of a sequential unformatted file: the item between two 4-byte
// byte counts, in the machine's byte order.
template <class T>
void write_unformatted(int unit, T value) {
  static_assert(std::is_trivially_copyable_v<T>);
  const std::int32_t length = static_cast<std::int32_t>(sizeof(T));
  char bytes[2 * sizeof(std::int32_t) + sizeof(T)];
  std::memcpy(bytes, &length, sizeof length);
  std::memcpy(bytes + sizeof length, &value, sizeof value);
  std::memcpy(bytes + sizeof length + sizeof value, &length, sizeof length);
  rt::write_text(unit, std::string_view(bytes, sizeof bytes));
}

void write_rule(int unit, char c) { rt::write_line(unit, std::string(nw, c)); }

// The units of one call; -1 for a companion that is not written.
struct Units {
  int dat = -1;
  int bin = -1;
  int rrs1 = -1;
  int rrs2 = -1;
};

// What the writers of one call read.
struct Family {
  Layout layout;
  int natom;
  const rt::Array<states, 1>* pair;  // the energy block's two states
  const input_data::InputData& keys;
  const WorkingData& w;
  const std::vector<ModeRow>& rows;
  const std::vector<std::string>& texts;  // the rows as the row format writes them
  const Records& records;
  Units u;
};

// The rows of sheet p, i rising, gathered a block of rows at a time: the
// matrices stand by columns, the files take them by rows.
class SheetRows {
public:
  SheetRows(const WorkingData& w, int p)
      : w_(w), p_(p), n_(static_cast<std::size_t>(std::max(0, w.n3))),
        rows_(n_ * static_cast<std::size_t>(std::min(block, std::max(1, w.n3)))) {}
  // Row i (from 1), all n3 elements.
  std::span<const double> row(int i) {
    if (i < first_ || i >= first_ + count_) gather(i);
    return {rows_.data() + static_cast<std::size_t>(i - first_) * n_, n_};
  }

private:
  static constexpr int block = 64;
  void gather(int i) {
    first_ = i;
    count_ = std::min(block, w_.n3 - i + 1);
    for (int j = 1; j <= w_.n3; ++j)
      for (int r = 0; r < count_; ++r)
        rows_[static_cast<std::size_t>(r) * n_ + static_cast<std::size_t>(j - 1)] = sheet(w_, i + r, j, p_);
  }
  const WorkingData& w_;
  int p_;
  std::size_t n_;
  std::vector<double> rows_;
  int first_ = 0, count_ = 0;
};

void write_basic_info(const Family& f) {
  rt::write_line(f.u.dat, "BEGIN_BASIC_INFO");
  rt::write(f.u.dat, f.records.atom_count_record, f.natom);
  rt::write(f.u.dat, f.records.mode_count_record, f.w.n3);
  if (f.u.bin >= 0) write_unformatted<std::int32_t>(f.u.bin, f.w.n3);
  rt::write_line(f.u.dat, "END_BASIC_INFO");
  rt::write_line(f.u.dat, "");
}

void write_description(const Family& f) {
  rt::write(f.u.dat, data_begin, 1);
  rt::write(f.u.dat, description_begin, 1);
  if (f.layout == Layout::result) {
    rt::write_line(f.u.dat, "");
    // Free-form records: one blank, then the text.
    for (std::string_view line : picture) {
      rt::write_text(f.u.dat, " ");
      rt::write_line(f.u.dat, line);
    }
    rt::write_line(f.u.dat, "");
    for (std::string_view line : relations) rt::write_line(f.u.dat, line);
  } else {
    for (std::string_view line : older_description) rt::write_line(f.u.dat, line);
  }
  for (std::string_view line : mode_legend) rt::write_line(f.u.dat, line);
  const double c = f.w.to_wavenumber;
  rt::write(f.u.dat, zpe_record, "    ZPE1 (Ground ) : ", f.w.e00(1) * c);
  rt::write(f.u.dat, zpe_record, "    ZPE2 (Excited) : ", f.w.e00(2) * c);
  rt::write(f.u.dat, zpe_record, "    ZPE2 - ZPE1    : ", f.w.e00(3) * c);
  rt::write(f.u.dat, description_end, 1);
}

// Per row i of the table: the side-file record with state 2's d0 (the
// Cartesian one in the result layout) before the row, the ".bin" records
// after it, then the row's dimensionless displacement of the selected set
// (".rrs1" for the rigid motions, ".rrs2" for the vibrations). The
// block layout writes its one record before the row to ".rrs1", and for the
// vibrations to ".rrs2" too.
void write_mode_row(const Family& f, const ModeRow& r, int i) {
  const int j1 = r.g, j2 = r.e;
  if (f.u.rrs1 >= 0) {
    rt::write(f.u.rrs1, rrs_mode_record, r.freq1, r.freq2, r.rrs_d0);
    if (f.layout == Layout::block && i > f.w.rigid) rt::write(f.u.rrs2, rrs_mode_record, r.freq1, r.freq2, r.rrs_d0);
  }

  rt::write_line(f.u.dat, f.texts[static_cast<std::size_t>(i - 1)]);

  if (f.u.bin >= 0) {
    // The table's row without delta, in the file's units.
    for (double v : {r.freq1, r.d1, r.hr1, r.lam1, r.freq2, r.d2, r.hr2, r.lam2}) write_unformatted(f.u.bin, v);
    write_unformatted<std::int32_t>(f.u.bin, j1);
    write_unformatted<std::int32_t>(f.u.bin, j2);
  }

  if (f.u.rrs1 >= 0 && f.layout != Layout::block)
    rt::write(i <= f.w.rigid ? f.u.rrs1 : f.u.rrs2, rrs_mode_record, r.freq1, r.freq2, r.rrs_delta);
}

void write_energy_block(const Family& f) {
  const states& g = (*f.pair)(1);
  const states& e = (*f.pair)(2);
  rt::write(f.u.dat, energy_pair, "  energy (state 1)                   (au):", g.qe(1), g.qe(2));
  rt::write(f.u.dat, energy_pair, "  energy (state 2)                   (au):", e.qe(1), e.qe(2));
  write_rule(f.u.dat, '-');
  rt::write(f.u.dat, energy_pair, "  Total reorganization energy (QM) (cm-1):", g.qe_reorg * wavenumber,
            e.qe_reorg * wavenumber);
  rt::write(f.u.dat, energy_single, "  Adiabatic energy                 (cm-1):", (e.qe(2) - g.qe(1)) * wavenumber);
  write_rule(f.u.dat, '-');
  rt::write_line(f.u.dat, "  Transition dipole moment (1) (Debye) (x, y, z, norm)");
  rt::write(f.u.dat, dipole_record, g.tdpl(1) * debye, g.tdpl(2) * debye, g.tdpl(3) * debye, g.tdplr * debye);
  rt::write_line(f.u.dat, "  Transition dipole moment (2) (Debgy) (x, y, z, norm)");
  rt::write(f.u.dat, dipole_record, e.tdpl(1) * debye, e.tdpl(2) * debye, e.tdpl(3) * debye, e.tdplr * debye);
}

void write_output(const Family& f) {
  rt::write(f.u.dat, output_begin, 1);
  write_rule(f.u.dat, '=');
  rt::write(f.u.dat, f.records.column_header, "n", "m", "sym1", "freq1", "D1", "delta1", "HR1", "lam1", "sym2", "freq2", "D2",
            "delta2", "HR2", "lam2", "g", "e", "S(g,e)");
  write_rule(f.u.dat, '-');
  for (std::size_t i = 0; i < f.rows.size(); ++i) write_mode_row(f, f.rows[i], static_cast<int>(i + 1));
  write_rule(f.u.dat, '-');
  const double lamt1 = f.w.local_lamt(1) * f.w.to_wavenumber, lamt2 = f.w.local_lamt(2) * f.w.to_wavenumber;
  if (f.layout == Layout::result) {
    const char* total_label = f.keys.print_level == 0 ? "  Total reorganization energy      (cm-1):"
                                                      : "  Total reorganization energy (NM) (cm-1):";
    rt::write(f.u.dat, energy_pair, total_label, lamt1, lamt2);
    write_rule(f.u.dat, '-');
    if (f.keys.if_cal_reorg) write_energy_block(f);
  } else {
    rt::write(f.u.dat, older_total, "  Total reorganization energy (cm-1):", lamt1, lamt2);
  }
  write_rule(f.u.dat, '-');
  rt::write(f.u.dat, output_end, 1);
  rt::write(f.u.dat, data_end, 1);
  rt::write_line(f.u.dat, "");
}

// Block 1 holds S(g,e) (sheet 1), block 2 S(e,g) (sheet 2); both show the
// deviation and the orthogonality test of sheet 1. The side files take
// block 2 (and in the block layout block 1 too).
void write_dush_block(const Family& f, int p) {
  const WorkingData& w = f.w;
  const int dat = f.u.dat;
  rt::write(dat, dush_begin, p, 100.0 * w.delta_s);
  rt::write(dat, dush_information_begin, p);
  rt::write_line(dat, p == 1 ? "  Qg = S(g,e) Qe + Dg" : "  Qe = S(e,g) Qg + De");
  rt::write(dat, dush_information_end, p);
  rt::write(dat, dush_data_begin, p);
  write_rule(dat, '-');
  SheetRows rows(w, p);
  for (int i = 1; i <= w.n3; ++i) {
    const std::span<const double> row = rows.row(i);
    if ((p == 2 || f.layout == Layout::block) && f.u.rrs1 >= 0) {
      rt::write(f.u.rrs1, rrs_matrix_row, row);
      if (i > w.rigid) rt::write(f.u.rrs2, rrs_matrix_row, row.subspan(static_cast<std::size_t>(w.rigid)));
    }
    rt::write(dat, f.records.dush_mode_header, i);
    rt::write(dat, dush_matrix_row, row);
    if (f.u.bin >= 0)
      for (double v : row) write_unformatted(f.u.bin, v);
  }
  write_rule(dat, '-');
  rt::write(dat, dush_data_end, p);

  const double eps = f.layout == Layout::block ? block_eps_test_orth : f.keys.eps_test_orth;
  rt::write(dat, f.layout == Layout::result ? orth_test_begin : older_orth_test_begin, eps);
  for (const WorkingData::Overlap& e : w.listed_overlaps) rt::write(dat, f.records.orth_test_line, e.i, e.j, e.o);
  rt::write_line(dat, "  END_DUSH_ORTH_TEST");
  rt::write(dat, dush_end, p);
}

// The Duschinsky matrices (absolute values or signed) as plain tables, one
// matrix row per record.
void write_matrices(int unit, const WorkingData& w, bool absolute) {
  // The row format holds n3 fields, so it is built from n3 (at least one
  // field, as a format needs; a record without modes is never written).
  const rt::Format abs_row = rt::Format::repeat(w.n3 > 1 ? w.n3 : 1, "2x,f9.5");
  std::vector<double> shown(static_cast<std::size_t>(std::max(0, w.n3)));
  for (int p = 1; p <= 2; ++p) {
    rt::write_line(unit, p == 1 ? "#DUSH1 Qg = S(g,e) Qe + Dg" : "#DUSH2 Qe = S(e,g) Qg + De");
    SheetRows rows(w, p);
    for (int i = 1; i <= w.n3; ++i) {
      const std::span<const double> row = rows.row(i);
      std::transform(row.begin(), row.end(), shown.begin(), [absolute](double v) { return absolute ? std::fabs(v) : v; });
      rt::write(unit, abs_row, shown);
    }
  }
}

}  // namespace

void write_family(Layout layout, int natom, const WorkingData& w, const std::vector<ModeRow>& rows,
                  std::string_view stem, const input_data::InputData& keys, const rt::Array<states, 1>* pair) {
  const std::string trimmed(rt::trim(stem));
  const auto name = [&](std::string_view ext) {
    return std::string(rt::trim(rt::fit(trimmed + std::string(ext), file_name_len)));
  };
  const std::string dat_name = name(".dat");
  const Records records = records_for(natom, w.n3, w.rigid);
  std::vector<std::string> texts;
  texts.reserve(rows.size());
  for (const ModeRow& r : rows) texts.push_back(rt::format_items_to_string(records.mode_row, r.items()));
  const std::array<std::optional<rt::NumberField>, 17> row_fields = row_number_fields(records);
  warn_unaligned(fit_wide_values(texts, rows, records, row_fields, dat_name), keys.eckart_rot);
  require_readable_rows(rows, texts, records, dat_name, keys.eckart_rot, pair);
  require_numbers(layout, keys, w, rows, texts, records, row_fields, pair, dat_name, name(".abs"), name(".mth"));

  // The family is one unit: every member is written in full before any of
  // them replaces an earlier file, so a failed run never leaves a new ".dat"
  // beside an old ".abs".
  rt::FileGroup family;
  Family f{layout, natom, pair, keys, w, rows, texts, records, {}};
  if (keys.if_rrs) {
    f.u.rrs1 = family.open(name(".rrs1"));
    f.u.rrs2 = family.open(name(".rrs2"));
  }
  f.u.dat = family.open(dat_name);
  if (layout == Layout::result && keys.if_output_bin) f.u.bin = family.open(name(".bin"));

  write_basic_info(f);
  write_description(f);
  write_output(f);
  write_dush_block(f, 1);
  write_dush_block(f, 2);
  if (layout == Layout::block) write_matrices(family.open(name(".mth")), w, false);
  write_matrices(family.open(name(".abs")), w, true);
  family.commit();
}

void write_states_family(const rt::Array<states, 1>& this_, std::string_view stem, const input_data::InputData& keys,
                         const Selection& sel, Layout layout, rt::Workspace& work) {
  WorkingData w = prepare(this_, sel, work);
  const std::vector<ModeRow> rows = mode_rows(this_, w, sel);
  test_orthogonality(w, Overlaps::columns, layout == Layout::block ? block_eps_test_orth : keys.eps_test_orth, work);
  write_family(layout, this_(1).natom, w, rows, stem, keys, &this_);
}

}  // namespace kvx::result_family

namespace kvx {

// The integer fields of the result file are as wide as their largest value
// needs: a molecule of more than 335 atoms has vibrations numbered from 1000
// on, which would fill m's I4 column and join n.
ResultFieldWidths result_field_widths(int natom, int n3, int rigid) {
  ResultFieldWidths w;
  w.n = rt::integer_field_width(4, n3, true);
  w.m = rt::integer_field_width(4, n3 > rigid ? n3 - rigid : 0, false);
  w.ge = rt::integer_field_width(5, n3, false);
  w.atoms = rt::integer_field_width(4, natom, true);
  w.modes = rt::integer_field_width(4, n3, true);
  w.mode_header = rt::integer_field_width(6, n3, true);
  w.orth = rt::integer_field_width(6, n3, false);
  return w;
}

void write_kvx(const rt::Array<file_class::states, 1>& this_, std::string_view fname, std::string_view wtype,
               const input_data::InputData& keys) {
  rt::Workspace work;
  write_kvx(this_, fname, wtype, keys, work);
}

void write_kvx(const rt::Array<file_class::states, 1>& this_, std::string_view fname, std::string_view wtype,
               const input_data::InputData& keys, rt::Workspace& work) {
  using namespace result_family;
  write_states_family(this_, fname, keys, select_kind(wtype), Layout::result, work);
}

}  // namespace kvx
